// Body building of a reject run for 100,000 ticked rows: collecting the ticked links from the
// link table and building the batch bodies, against copying the same URL bytes into one string
// (the floor of any builder), interleaved over the rounds (min/median/max).
//
//   build-xxx/bench/reject_bodies_bench [rows] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/reject_bodies.h"
#include "table/link_table.h"
#include "table/tick_commands.h"
#include "web/codepage.h"

using namespace brevink;

namespace {

// Runs body once and returns its steady-clock duration in fractional milliseconds; results leave
// through the lambda's captures.
double Ms(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Spread {
    double min, median, max;
};

// Sorts a copy so the caller's series keeps round order; with an even count the median is the
// upper middle, e.g. 4 times give index 2. Needs at least one time, which main ensures by keeping
// rounds at 1 or more.
Spread SpreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

void Row(const char* step, const std::vector<double>& times, size_t bytes) {
    const Spread s = SpreadOf(times);
    std::printf("| %s | %.1f | %.1f | %.1f | %zu |\n", step, s.min, s.median, s.max, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // A row count of 0 or less leaves the table empty, and every step then times empty work.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    LinkTable table;
    const std::string chinese = Gb18030(u8"中文");
    std::vector<InboundLink> links;
    for (int i = 0; i < rows; ++i) {
        // Hosts repeat every 5,000 rows; each seventh row (i % 7 == 0) ends in GB18030 Chinese
        // text, a space and a tilde, so not every URL is plain ASCII.
        links.push_back({"http://www" + std::to_string(i % 5000) + ".example.com/path/" +
                             std::to_string(i) +
                             (i % 7 == 0 ? "/" + chinese + " page~x" : "/a-b_c"),
                         ""});
    }
    table.Append(links);
    // Ticks every row at the table's current generation, so TickedUrls yields all rows.
    CheckAll(table, table.Generation());

    std::vector<double> collect, build, floor;
    std::vector<std::string> urls;
    size_t bodyBytes = 0, bodies = 0, urlBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // The URLs collected in a round feed that round's build and floor, so both handle the same
        // bytes.
        collect.push_back(Ms([&] { urls = TickedUrls(table); }));
        build.push_back(Ms([&] {
            const std::vector<std::string> built = bench::RejectBodies(urls);
            bodies = built.size();
            // Reset inside the timed lambda, so the printed counts are the last round's.
            bodyBytes = 0;
            for (const std::string& body : built) {
                bodyBytes += body.size();
            }
        }));
        // Floor: the URL bytes copied once into one string, with no batching or body format.
        floor.push_back(Ms([&] {
            std::string all;
            for (const std::string& url : urls) {
                all += url;
            }
            urlBytes = all.size();
        }));
    }
    std::printf("%d ticked rows, %d rounds; link table %.1f MB\n", rows, rounds,
                static_cast<double>(table.BytesHeld()) / 1e6);
    std::printf("| step | min ms | median ms | max ms | bytes |\n|---|---|---|---|---|\n");
    Row("TickedUrls (link table)", collect, urlBytes);
    char buildName[64];
    std::snprintf(buildName, sizeof buildName, "PlanBatches + BuildRejectBody (%zu bodies)",
                  bodies);
    Row(buildName, build, bodyBytes);
    Row("floor: concatenating the URLs", floor, urlBytes);
    return 0;
}
