// The link history at 1,000,000 links: recording a complete query (all new; all seen again;
// 1% new and 1% lost) on a worker thread, with a probe that reads the table as the UI thread
// does every millisecond (its longest wait is the UI's stall on the table); marking 1,000,000
// rows new; and the size of brevink.db for 1,000,000 distinct links.
//
// The floor of a recording: the same 1,000,000 rows (account, site, URL, anchor and two query
// ids) inserted into a plain table without a key, one prepared statement in one transaction:
// what any way of putting these texts into SQLite pays. Floor and recording alternate over the
// rounds, each into a fresh file; the first round of the process counts.
//
//   build/history_bench [rounds (default 3)] [folder for the files (default: a new one in /tmp)]
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_stats.h"
#include "runs/history_recording.h"
#include "store/database.h"
#include "store/journal_db.h"
#include "web/codepage.h"

using namespace brevink;

namespace {

constexpr size_t kLinks = 1000000;
constexpr const char* kSite = "www.example-a.com";

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Links like those of a link table: URLs of 30-120 bytes (a seventh with Chinese), anchors in
// Chinese; link i is the same link in every set.
std::vector<InboundLink> Links(size_t from, size_t count) {
    static const std::string chinese = Gb18030(u8"中文");
    static const std::string anchor = Gb18030(u8"优质外链");
    std::vector<InboundLink> links;
    links.reserve(count);
    for (size_t i = from; i < from + count; ++i) {
        links.push_back({"http://www" + std::to_string(i % 5000) + ".example.com/path/" +
                             std::to_string(i) +
                             (i % 7 == 0 ? "/" + chinese + " page~x" : "/a-b_c"),
                         anchor + std::to_string(i)});
    }
    return links;
}

void Fill(LinkTable& table, const std::vector<InboundLink>& links) {
    table.Clear();
    for (size_t first = 0; first < links.size(); first += 100) {
        table.Append(std::vector<InboundLink>(
            links.begin() + static_cast<long>(first),
            links.begin() + static_cast<long>(std::min(links.size(), first + 100))));
    }
}

void Remove(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
}

// Reads the table's row count every millisecond, as the view's data() does, and keeps the
// longest wait for the lock.
class LockProbe final {
  public:
    explicit LockProbe(const LinkTable& table)
        : thread_([this, &table](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const auto start = Clock::now();
                  (void)table.RowCount();
                  const double waited = MsSince(start);
                  double seen = longest_.load();
                  while (waited > seen && !longest_.compare_exchange_weak(seen, waited)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    double Stop() {
        thread_.request_stop();
        thread_.join();
        return longest_.load();
    }

  private:
    std::atomic<double> longest_{0};
    std::jthread thread_;
};

struct Measured {
    double ms = 0;
    double cpuMs = 0;
    double stallMs = 0;
    int64_t newCount = 0;
    int64_t lostCount = 0;
    double checkpointMs = 0;
};

Measured Record(LinkTable& table, Database& database) {
    LockProbe probe(table);
    const double cpuStart = bench::ProcessCpuMs();
    const auto start = Clock::now();
    const HistoryRecording recording = RecordLinkHistory(
        table, database, {"demo", kSite, JournalNow()}, static_cast<int>(table.RowCount()));
    Measured measured{MsSince(start), bench::ProcessCpuMs() - cpuStart, probe.Stop(),
                      recording.result.newCount, recording.result.lostCount};
    // The WAL copied into the file: posted by the recording as it ends; waited for here so
    // that the next recording does not share the machine with it.
    const auto checkpointStart = Clock::now();
    database.Run([](JournalDb&) {});
    measured.checkpointMs = MsSince(checkpointStart);
    if (!recording.recorded) {
        std::fprintf(stderr, "not recorded: %s\n", recording.why.c_str());
        std::exit(1);
    }
    return measured;
}

// The floor: the same texts into a plain table, one transaction.
double Floor(const std::string& path, const std::vector<InboundLink>& links, double& cpuMs) {
    Remove(path);
    std::string why;
    std::unique_ptr<JournalDb> db = JournalDb::Open(path, &why);
    if (!db) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
    sqlite3_exec(db->Handle(), "CREATE TABLE plain(account, site, url, anchor, a, b)", nullptr,
                 nullptr, nullptr);
    const double cpuStart = bench::ProcessCpuMs();
    const auto start = Clock::now();
    std::vector<std::string> urls;
    std::vector<std::string> anchors;
    urls.reserve(links.size());
    anchors.reserve(links.size());
    for (const InboundLink& link : links) {
        urls.push_back(ToJournalText(link.url));
        anchors.push_back(ToJournalText(link.anchor));
    }
    Transaction transaction(*db);
    Statement insert(*db, "INSERT INTO plain VALUES(?1, ?2, ?3, ?4, 1, 1)");
    insert.Bind(1, std::string("demo")).Bind(2, std::string(kSite));
    for (size_t i = 0; i < urls.size(); ++i) {
        insert.Bind(3, urls[i]).Bind(4, anchors[i]).Run();
    }
    transaction.Commit();
    cpuMs = bench::ProcessCpuMs() - cpuStart;
    return MsSince(start);
}

struct Row {
    const char* name;
    std::vector<double> ms;
    void Print() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("| %s | %.0f | %.0f | %.0f |\n", name, sorted.front(),
                    sorted[sorted.size() / 2], sorted.back());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    std::string folder = argc > 2 ? argv[2] : "";
    if (folder.empty()) {
        char pattern[] = "/tmp/history-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    const std::string path = folder + "/brevink.db";
    const std::vector<InboundLink> all = Links(0, kLinks);
    // 1% of the links gone, 1% new ones.
    std::vector<InboundLink> changed = Links(kLinks / 100, kLinks - kLinks / 100);
    const std::vector<InboundLink> added = Links(kLinks, kLinks / 100);
    changed.insert(changed.end(), added.begin(), added.end());

    Row floor{"floor: 1,000,000 rows into a plain table", {}};
    Row allNew{"recording, all new", {}};
    Row seenAgain{"recording, all seen again", {}};
    Row someNew{"recording, 1% new and 1% lost", {}};
    Row floorCpu{"floor, CPU time", {}};
    Row allNewCpu{"recording, all new, CPU time (all threads)", {}};
    Row seenAgainCpu{"recording, all seen again, CPU time", {}};
    Row someNewCpu{"recording, 1% new and 1% lost, CPU time", {}};
    Row checkpoint{"checkpoint after a recording (database thread, each of the three)", {}};
    Row marking{"marking 1,000,000 rows new", {}};
    Row stall{"longest wait of the probe for the table (all three recordings)", {}};
    Row markStall{"longest wait of the probe while marking", {}};
    double sizeMb = 0;
    LinkTable table;
    for (int round = 0; round < rounds; ++round) {
        floor.ms.push_back(Floor(folder + "/floor.db", all, floorCpu.ms.emplace_back()));
        Remove(path);
        {
            Database database(path);
            Fill(table, all);
            const Measured first = Record(table, database);
            const Measured second = Record(table, database);
            Fill(table, changed);
            const Measured third = Record(table, database);
            allNew.ms.push_back(first.ms);
            seenAgain.ms.push_back(second.ms);
            someNew.ms.push_back(third.ms);
            allNewCpu.ms.push_back(first.cpuMs);
            seenAgainCpu.ms.push_back(second.cpuMs);
            someNewCpu.ms.push_back(third.cpuMs);
            checkpoint.ms.insert(checkpoint.ms.end(),
                                 {first.checkpointMs, second.checkpointMs, third.checkpointMs});
            stall.ms.push_back(std::max({first.stallMs, second.stallMs, third.stallMs}));
            if (first.newCount != static_cast<int64_t>(kLinks) || second.newCount != 0 ||
                third.newCount != static_cast<int64_t>(kLinks / 100) ||
                third.lostCount != static_cast<int64_t>(kLinks / 100)) {
                std::fprintf(stderr, "wrong counts\n");
                return 1;
            }
        }
        // Closing the connection checkpoints the WAL into the file.
        sizeMb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

        std::vector<uint32_t> ids(table.RowCount());
        for (uint32_t id = 0; id < ids.size(); ++id) {
            ids[id] = id;
        }
        const uint64_t generation = table.Generation();
        LockProbe probe(table);
        const auto start = Clock::now();
        table.SetMarkOfIds(ids, kMarkNew, true, generation);
        marking.ms.push_back(MsSince(start));
        markStall.ms.push_back(probe.Stop());
        table.TakeChanges();
    }
    std::printf("| figure (%d rounds) | min ms | median ms | max ms |\n|---|---|---|---|\n",
                rounds);
    for (const Row* row : {&floor, &allNew, &seenAgain, &someNew, &floorCpu, &allNewCpu,
                           &seenAgainCpu, &someNewCpu, &checkpoint, &marking, &stall, &markStall}) {
        row->Print();
    }
    std::printf("\nbrevink.db after 1,010,000 distinct links of one site (3 queries): %.1f MB\n",
                sizeMb);
    std::filesystem::remove_all(folder);
    return 0;
}
