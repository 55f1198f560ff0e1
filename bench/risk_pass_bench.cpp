// The risk pass over 1,000,000 links (target: 1 s of work after the last page; the UI's reads
// of the table wait at most 50 ms meanwhile). The table is filled as a query fills it (pages of
// 500 links; the host and domain ids are made as rows are appended), every row given a title
// as the lookups would. Ours: RunRiskPass with the shipped rules, a blocklist of 1,000 hosts
// and titles looked up. Floor: the same chunked walk over the records under the table's lock
// and the same bulk SetRisk of a constant score: everything but the scoring. The two alternate
// which goes first in each round. A reader thread takes the table's lock every millisecond, as
// the list does, and records its longest wait (the UI stall). Thread CPU time, wall time,
// min / median / max; the record's bytes and peak memory at the end.
//
//   build-xxx/bench/risk_pass_bench [links] [rounds]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "runs/risk_pass.h"
#include "web/codepage.h"
#include "web/url_model.h"

using namespace brevink;

namespace {

struct Times {
    double cpu = 0;
    double wall = 0;
    double stall = 0;  // the longest wait of the reader
};

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `work` while a reader takes the table's lock every millisecond.
template <class F>
Times Measure(const LinkTable& table, F&& work) {
    std::atomic<bool> done{false};
    double longest = 0;
    std::thread reader([&] {
        while (!done.load()) {
            const double start = Seconds(CLOCK_MONOTONIC);
            table.Read([](const LinkTable& rows) { return rows.Size(); });
            longest = std::max(longest, Seconds(CLOCK_MONOTONIC) - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wall = Seconds(CLOCK_MONOTONIC);
    work();
    Times times{Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu, Seconds(CLOCK_MONOTONIC) - wall, 0};
    done.store(true);
    reader.join();
    times.stall = longest;
    return times;
}

// Links of 50,021 sites (a third under .com.cn), 1 in 50 from a subdomain farm of 40 hosts,
// 1 in 100 an IP host; anchors and titles Chinese and English, 1 in 10 with spam words, 1 in 25
// a spam-landing URL shape.
void Fill(LinkTable& table, size_t count) {
    const std::string anchors[] = {
        Gb18030(u8"网站建设 教程"),      "seo tools",
        Gb18030(u8"优质外链"),           Gb18030(u8"澳门百家乐 在线开户"),
        Gb18030(u8"合作伙伴"),           "Best Online Casinos",
        Gb18030(u8"蜘蛛池出租"),         Gb18030(u8"首页"),
        Gb18030(u8"请问这个网站怎么样"), "nice post"};
    const std::string title = Gb18030(u8"某某网站 - 首页 - 欢迎访问");
    std::vector<InboundLink> page;
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        std::string host = "www" + std::to_string(i % 37) + ".site-" + std::to_string(i % 50021) +
                           (i % 3 == 0 ? ".com" : ".com.cn");
        if (i % 50 == 1) {
            host = "s" + std::to_string(i % 40) + ".farm-" + std::to_string(i % 97) + ".xyz";
        } else if (i % 100 == 3) {
            host = "10.0." + std::to_string(i % 250) + ".7";
        }
        std::string url = "http://" + host +
                          (i % 25 == 2 ? "/home.php?mod=space&uid=" + n
                                       : "/news/2019/0" + std::to_string(1 + i % 9) +
                                             "15/article_" + n + ".shtml");
        page.push_back({std::move(url), anchors[i % 10] + " " + n});
        if (page.size() == 500 || i + 1 == count) {
            table.Append(page);
            page.clear();
        }
    }
    for (uint32_t id = 0; id < count; ++id) {
        table.SetTitle(id, title);
    }
}

void Print(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-30s %7.1f / %7.1f / %7.1f ms\n", name, values.front() * 1000,
                values[values.size() / 2] * 1000, values.back() * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    LinkTable table;
    Fill(table, count);
    const size_t bytesBefore = table.BytesHeld();

    std::unordered_set<std::string> blocked;
    for (int i = 0; i < 1000; ++i) {
        blocked.insert("site-" + std::to_string(i * 7) + ".com");
    }
    RiskPassInputs inputs;
    inputs.scorer = std::make_shared<const RiskScorer>(ShippedRiskRules());
    inputs.blocklisted = [&](std::string_view host) {
        for (size_t dot = 0; dot != std::string_view::npos; dot = host.find('.', dot + 1)) {
            if (blocked.contains(std::string(host.substr(dot == 0 ? 0 : dot + 1)))) {
                return true;
            }
        }
        return false;
    };
    inputs.titlesLooked = true;

    auto ours = [&] { RunRiskPass(table, inputs); };
    auto floor = [&] {
        const uint64_t generation = table.Generation();
        std::vector<uint32_t> ids;
        std::vector<uint8_t> scores;
        std::vector<uint64_t> reasons;
        size_t touched = 0;
        for (size_t first = 0; first < count; first += 4096) {
            ids.clear();
            table.Read([&](const LinkTable& rows) {
                for (size_t id = first; id < std::min(count, first + 4096); ++id) {
                    const LinkRow row = rows.RowById(static_cast<uint32_t>(id));
                    touched += row.url.size() + row.anchor.size() + row.title.size() + row.hostId;
                    ids.push_back(row.id);
                }
            });
            scores.assign(ids.size(), static_cast<uint8_t>(touched & 1));
            reasons.assign(ids.size(), 0);
            table.SetRisk(ids, scores, reasons, generation);
        }
    };

    std::vector<double> oursCpu, oursWall, oursStall, floorCpu, floorWall, floorStall;
    for (int round = 0; round < rounds; ++round) {
        Times a, b;
        if (round % 2 == 0) {
            a = Measure(table, ours);
            b = Measure(table, floor);
        } else {
            b = Measure(table, floor);
            a = Measure(table, ours);
        }
        oursCpu.push_back(a.cpu);
        oursWall.push_back(a.wall);
        oursStall.push_back(a.stall);
        floorCpu.push_back(b.cpu);
        floorWall.push_back(b.wall);
        floorStall.push_back(b.stall);
        if (round == 0) {
            std::printf("first round (fresh process): ours %.0f ms CPU, floor %.0f ms CPU\n",
                        a.cpu * 1000, b.cpu * 1000);
        }
    }
    RunRiskPass(table, inputs);
    size_t scored = 0, high = 0;
    table.Read([&](const LinkTable& rows) {
        for (uint32_t id = 0; id < rows.Size(); ++id) {
            const int risk = rows.RowById(id).risk;
            scored += risk >= 0 ? 1 : 0;
            high += risk >= 60 ? 1 : 0;
        }
    });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu links on %zu hosts, %zu domains; %d rounds; scored %zu, at 60 or more %zu\n",
                count, table.Read([](const LinkTable& rows) { return rows.HostCount(); }),
                table.Read([](const LinkTable& rows) { return rows.DomainCount(); }), rounds,
                scored, high);
    std::printf("min / median / max:\n");
    Print("risk pass, thread CPU", oursCpu);
    Print("risk pass, wall", oursWall);
    Print("risk pass, longest UI wait", oursStall);
    Print("floor, thread CPU", floorCpu);
    Print("floor, wall", floorWall);
    Print("floor, longest UI wait", floorStall);
    std::printf("table bytes: %zu (%.1f per link; no change by the pass: %s); peak memory %ld MB\n",
                bytesBefore, static_cast<double>(bytesBefore) / static_cast<double>(count),
                table.BytesHeld() == bytesBefore ? "yes" : "no", usage.ru_maxrss / 1024);
    return 0;
}
