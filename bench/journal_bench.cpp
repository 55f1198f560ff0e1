// The disavow journal (brevink.db) at the sizes of a large run.
//
// 1. Journaling a run of 100,000 links (100 batches): the same run against the sandbox with and
//    without the journal, in alternating rounds, each journaled round into a fresh file; and
//    the journal's calls alone (BeginBatch + FinishBatch per batch, no requests), into a fresh
//    file and into one that already holds 1,000,000 links.
// 2. Marking 100,000 rows (half of them submitted) against a journal of 1,000,000 submitted
//    links: SubmittedUrls (a join with a temporary table of the URLs) against the same answer
//    from one prepared look-up per URL, and against the floor of a hash map of all submitted
//    URLs already in memory (what no journal on disk can beat), in alternating rounds.
//
//   build-xxx/bench/journal_bench [rounds] [run|mark|all] [folder for the files (default: a
//   new one in /tmp)]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/process_stats.h"
#include "platform/reject_batch.h"
#include "runs/reject_run.h"
#include "store/disavow_journal.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"

using namespace brevink;

namespace {

constexpr const char* kSite = "www.example-a.com";
constexpr size_t kRunLinks = 100000;
constexpr size_t kJournalLinks = 1000000;

// Wall time of each round and the process's CPU time in it (the sandbox is another process),
// which says more than the wall time on a machine that others load.
struct Figures {
    std::vector<double> ms;
    std::vector<double> cpu;
    void Add(const std::function<void()>& body) {
        const double cpuStart = bench::ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        cpu.push_back(bench::ProcessCpuMs() - cpuStart);
    }
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    double Median() const { return Median(ms); }
    void Print(const char* name) const {
        std::printf("| %s | %.0f | %.0f | %.0f | %.0f |\n", name,
                    *std::min_element(ms.begin(), ms.end()), Median(ms),
                    *std::max_element(ms.begin(), ms.end()), Median(cpu));
    }
};

constexpr const char* kTableHead =
    "| figure | min ms | median ms | max ms | median CPU ms |\n|---|---|---|---|---|\n";

// URLs like those of a link table: 30-120 bytes, a seventh with Chinese.
std::vector<std::string> Urls(size_t from, size_t count) {
    static const std::string chinese = Gb18030(u8"中文");
    std::vector<std::string> urls;
    urls.reserve(count);
    for (size_t i = from; i < from + count; ++i) {
        urls.push_back("http://www" + std::to_string(i % 5000) + ".example.com/path/" +
                       std::to_string(i) + (i % 7 == 0 ? "/" + chinese + " page~x" : "/a-b_c"));
    }
    return urls;
}

std::unique_ptr<JournalDb> FreshJournal(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    std::string why;
    std::unique_ptr<JournalDb> db = JournalDb::Open(path, &why);
    if (!db) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
    return db;
}

// What a run does to the journal: its batches written pending, then each marked sent.
void JournalBatches(DisavowJournal& journal, const std::vector<std::string>& urls) {
    std::vector<NewBatch> batches;
    PlanBatches(kSite, urls, 0, batches);
    for (const int64_t id : journal.BeginBatches("demo", batches)) {
        journal.FinishBatch(id, BatchState::Sent, 200, "");
    }
}

void RunBench(int rounds, const std::string& folder) {
    test::SandboxOptions options;
    options.links = 10;
    options.pageHosts = 50;
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "sandbox did not start\n");
        std::exit(1);
    }
    const RejectSession session{sandbox.Endpoints(), "demo", sandbox.SessionCookie()};
    const std::vector<std::string> urls = Urls(0, kRunLinks);
    Figures bare, journaled, alone;
    for (int round = 0; round < rounds; ++round) {
        // The floor: the run's batches posted one after the other, with no journal at all.
        bare.Add([&] {
            std::vector<NewBatch> plan;
            PlanBatches(kSite, urls, 0, plan);
            for (const NewBatch& batch : plan) {
                if (!SendRejectBatch(session.endpoints, kSite, BuildRejectBody(batch.urls),
                                     session.cookies)
                         .accepted) {
                    std::fprintf(stderr, "batch without journal failed\n");
                }
            }
        });
        FreshJournal(folder + "/run.db").reset();
        Database database(folder + "/run.db");
        journaled.Add([&] {
            if (!SubmitRejects(urls, kSite, session, database, {}).Succeeded()) {
                std::fprintf(stderr, "journaled run failed\n");
            }
        });
        std::unique_ptr<JournalDb> quiet = FreshJournal(folder + "/alone.db");
        DisavowJournal aloneJournal(*quiet);
        alone.Add([&] { JournalBatches(aloneJournal, urls); });
    }
    std::printf("\nrun of %zu links (100 batches) against the sandbox, %d rounds\n", kRunLinks,
                rounds);
    std::printf("%s", kTableHead);
    bare.Print("floor: the batches posted without journal");
    journaled.Print("run with journal (fresh file)");
    alone.Print("journal calls alone (fresh file)");
    std::printf("added to the run (median difference): %.0f ms\n",
                journaled.Median() - bare.Median());
}

// The alternative to the join: one prepared, indexed look-up per URL.
size_t LookupPerUrl(JournalDb& db, const std::vector<std::string>& urls) {
    const auto lock = db.Lock();
    Statement first(db,
                    "SELECT MIN(b.finished_at) FROM batch_link l JOIN batch b ON b.id = l.batch_id"
                    " WHERE l.url = ?1 AND b.site = ?2 AND b.state = 'sent'");
    first.Bind(2, kSite);
    std::unordered_map<std::string, std::string> found;
    for (const std::string& url : urls) {
        first.Bind(1, ToJournalText(url));
        if (first.Step() == SQLITE_ROW && !first.IsNull(0)) {
            found.emplace(url, first.Text(0));
        }
        first.Reset();
    }
    return found.size();
}

void MarkBench(int rounds, const std::string& folder) {
    std::unique_ptr<JournalDb> db = FreshJournal(folder + "/big.db");
    DisavowJournal journal(*db);
    Figures fill;
    fill.Add([&] {
        for (size_t start = 0; start < kJournalLinks; start += kRunLinks) {
            JournalBatches(journal, Urls(start, kRunLinks));
        }
    });
    std::printf("\njournal of %zu sent links built in %.1f s\n", kJournalLinks, fill.ms[0] / 1000);
    // Rows of a later query: every tenth submitted link, and as many never submitted.
    std::vector<std::string> rows;
    for (size_t i = 0; i < kRunLinks / 2; ++i) {
        rows.push_back(Urls(i * 20, 1).front());
        rows.push_back(Urls(kJournalLinks + i, 1).front());
    }
    std::unordered_map<std::string, std::string> inMemory;
    for (const std::string& url : Urls(0, kJournalLinks)) {
        inMemory.emplace(url, "2026-01-01T00:00:00Z");
    }
    Figures lookup, perUrl, floor;
    size_t marked = 0, looked = 0, floorMarked = 0;
    for (int round = 0; round < rounds; ++round) {
        lookup.Add([&] { marked = journal.SubmittedUrls(kSite, rows).size(); });
        perUrl.Add([&] { looked = LookupPerUrl(*db, rows); });
        floor.Add([&] {
            std::unordered_map<std::string, std::string> found;
            for (const std::string& url : rows) {
                const auto it = inMemory.find(url);
                if (it != inMemory.end()) {
                    found.emplace(url, it->second);
                }
            }
            floorMarked = found.size();
        });
    }
    // The question before a disavow: which ticked links were sent before, and which of the
    // others got no answer (two look-ups on the database thread; the UI does not wait).
    Figures skip;
    size_t unknown = 0;
    for (int round = 0; round < rounds; ++round) {
        skip.Add([&] {
            const auto sent = journal.SubmittedUrls(kSite, rows);
            std::vector<std::string> fresh;
            for (const std::string& url : rows) {
                if (!sent.contains(url)) {
                    fresh.push_back(url);
                }
            }
            unknown = journal.UnknownUrls(kSite, fresh).size() + sent.size();
        });
    }
    std::printf("marking %zu rows against %zu submitted links, %d rounds (%zu / %zu / %zu found)\n",
                rows.size(), kJournalLinks, rounds, marked, looked, floorMarked);
    std::printf("%s", kTableHead);
    lookup.Print("SubmittedUrls (temporary table + join)");
    perUrl.Print("a prepared look-up per URL");
    floor.Print("floor: hash map in memory");
    skip.Print("skip check: SubmittedUrls + UnknownUrls of the rest");
    if (unknown != marked) {
        std::fprintf(stderr, "skip check found %zu, marking %zu\n", unknown, marked);
    }

    // The history window's reads: every batch (newest first), and one batch's 1,000 links.
    Figures list, batchLinks;
    size_t listed = 0, linked = 0;
    for (int round = 0; round < rounds; ++round) {
        list.Add([&] { listed = journal.Batches().size(); });
        batchLinks.Add(
            [&] { linked = journal.BatchLinks(static_cast<int64_t>(listed / 2)).size(); });
    }
    std::printf("\nhistory reads: %zu batches, %zu links in the batch read\n", listed, linked);
    std::printf("%s", kTableHead);
    list.Print("Batches (all, newest first)");
    batchLinks.Print("BatchLinks (one batch of 1,000)");

    const std::vector<std::string> more = Urls(kJournalLinks * 2, kRunLinks);
    Figures big;
    for (int round = 0; round < rounds; ++round) {
        big.Add([&] { JournalBatches(journal, more); });
    }
    std::printf("\njournal calls alone, 100 batches into a journal of 1,000,000+ links\n");
    std::printf("%s", kTableHead);
    big.Print("journal calls alone (large file)");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string part = argc > 2 ? argv[2] : "all";  // run, mark or all
    std::string folder = argc > 3 ? argv[3] : "";
    if (folder.empty()) {
        char pattern[] = "/tmp/journal_bench.XXXXXX";
        folder = mkdtemp(pattern);
    }
    if (part != "mark") {
        RunBench(rounds, folder);
    }
    if (part != "run") {
        MarkBench(rounds, folder);
    }
    if (argc <= 3) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
