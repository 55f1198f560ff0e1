// Lookup phase: 10,000 links on 50 loopback page hosts, every reply 50 ms late. The floor
// with 100 title fetches at once is 10,000 x 50 ms / 100 = 5 s; with K fetches at once per
// host (and the engine's 10 connections per server) a host's links take their share over
// min(K, 10) at once, so the floor is the larger of the two. The rank service should see one
// request per distinct host. The process's threads are sampled while the lookups run.
//
//   build-xxx/lookup_bench [links] [delay-ms] [titles per host]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/multi_floor.h"
#include "platform/inbound_links.h"
#include "runs/query_run.h"
#include "support/sandbox_process.h"
#include "web/url_model.h"

using namespace brevink;
using Clock = std::chrono::steady_clock;

namespace {

int ThreadsNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::atoi(line.c_str() + 8);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int links = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 50;
    const int perHost = argc > 3 ? std::atoi(argv[3]) : kDefaultTitlesPerHost;
    test::SandboxOptions options;
    options.links = links;
    options.pageHosts = 50;
    options.delayMs = delayMs;
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    LinkTableState state;
    RankCache cache;
    state.TitlesDone = state.RanksDone = state.PagePhase = state.QueryRunning = true;

    Clock::time_point lookupsFrom;
    QueryRunInputs inputs;
    inputs.endpoints = sandbox.Endpoints();
    inputs.cookie = sandbox.SessionCookie();
    inputs.site = "www.example-a.com";
    inputs.titlesTicked = [&lookupsFrom] {
        lookupsFrom = Clock::now();  // read right after the last page
        return true;
    };
    inputs.ranksTicked = [] { return true; };
    inputs.lookupSettings.titlesPerHost = perHost;
    // The sampler is one thread of its own: the figure below leaves it out.
    std::atomic<bool> sampling{true};
    std::atomic<int> peakThreads{0};
    std::thread sampler([&] {
        while (sampling) {
            peakThreads = std::max(peakThreads.load(), ThreadsNow());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int threadsBefore = ThreadsNow() - 1;
    const auto start = Clock::now();
    RunQuery(state, cache, inputs);
    const auto end = Clock::now();
    sampling = false;
    sampler.join();

    std::set<std::string> hosts;
    std::map<std::string, int> linksOfHost;
    int titled = 0;
    std::vector<std::string> urls;  // the linking pages, for the measured floor
    state.LinkRecords.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            urls.push_back(row.url.str());
            hosts.emplace(rows.HostName(row.hostId));
            ++linksOfHost[std::string(rows.HostName(row.hostId))];
            titled += row.title.empty() ? 0 : 1;
        }
    });
    const double pageSeconds = std::chrono::duration<double>(lookupsFrom - start).count();
    const double lookupSeconds = std::chrono::duration<double>(end - lookupsFrom).count();
    int busiest = 0;
    for (const auto& [host, count] : linksOfHost) {
        busiest = std::max(busiest, count);
    }
    const int atOnce = std::clamp(std::min(perHost, 10), 1, kMaxTitlesPerHost);
    const double floorSeconds =
        std::max(links * (delayMs / 1000.0) / kTitleWorkers, busiest * (delayMs / 1000.0) / atOnce);
    std::printf("links %zu, delay %d ms, page hosts %zu\n", state.LinkRecords.RowCount(), delayMs,
                hosts.size());
    std::printf("page phase         %.2f s\n", pageSeconds);
    std::printf("titles per host    %d (busiest host %d links)\n", perHost, busiest);
    // Measured floor: the same pages fetched by a minimal multi loop, 100 at once, no per-host
    // cap and no rank requests (the pages answer as late as in the run).
    const auto floorStart = Clock::now();
    const int floorFailures = brevink::bench::MultiFloorFetch(urls, kTitleWorkers);
    const double measuredFloor = std::chrono::duration<double>(Clock::now() - floorStart).count();
    std::printf("measured floor     %.2f s (%d failed; lookup phase / it %.3f)\n", measuredFloor,
                floorFailures, lookupSeconds / measuredFloor);
    std::printf("lookup phase       %.2f s (floor %.2f s, ratio %.3f, target <= 1.05)\n",
                lookupSeconds, floorSeconds, lookupSeconds / floorSeconds);
    std::printf("threads            %d before the run, peak %d during it (sampler left out)\n",
                threadsBefore, peakThreads.load() - 1);
    // The sandbox serves one linking page in eight without a title.
    std::printf("titles written     %d (page requests %lld; 1 page in 8 has none)\n", titled,
                sandbox.Count("page"));
    std::printf("rank requests      %lld for %zu distinct hosts\n", sandbox.Count("rank"),
                hosts.size());
    std::fflush(stdout);
    return 0;
}
