// The query run on its own thread against a slow sandbox: stopping in either phase ends
// everything and leaves whole rows; a reader of the table during the run (as the UI is) sees
// whole cells, is told of every row the lookups wrote, and may not reorder the rows. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/inbound_links.h"
#include "runs/query_run.h"
#include "support/sandbox_process.h"
#include "support/sandbox_suite.h"
#include "table/sort_table.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLinks = 2000;

class QueryRunThreadsTest : public SandboxSuiteTest {
  protected:
    static void SetUpTestSuite() {
        StartSandbox({.links = static_cast<int>(kLinks), .delayMs = 20});
        if (Sandbox().Started()) {
            links_ = Sandbox().ExpectedLinks("www.example-a.com");
        }
    }

    void SetUp() override {
        SandboxSuiteTest::SetUp();
        ASSERT_EQ(links_.size(), kLinks);
    }

    // Starts the run on a thread of its own, as the click does.
    void Start(bool lookups) {
        state.TitlesDone = true;
        state.RanksDone = true;
        state.PagePhase = true;
        state.QueryRunning = true;
        QueryRunInputs inputs;
        inputs.endpoints = Sandbox().Endpoints();
        inputs.cookie = Sandbox().SessionCookie();
        inputs.site = "www.example-a.com";
        inputs.titlesTicked = [lookups] { return lookups; };
        inputs.ranksTicked = [lookups] { return lookups; };
        // Why a run ended short (read after the join), for the failure message.
        inputs.progress = [this](const QueryProgress& progress) {
            last = progress;
            if (progress.failed || progress.failedPage > 0) {
                failure = "page " + std::to_string(progress.failedPage) + ": " + progress.reason;
            }
        };
        thread = std::jthread(
            [this, inputs](std::stop_token stop) { RunQuery(state, cache, inputs, stop); });
    }

    // Waits until `ready` holds (30 s at most: a hang guard), then stops the run and joins it.
    // Returns how far `work` went on from just before the stop.
    size_t StopWhen(const std::function<bool()>& ready, const std::function<size_t()>& work) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!ready() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(ready());
        const size_t before = work();
        thread.request_stop();
        thread.join();
        return work() - before;
    }

    size_t Rows() const { return table.RowCount(); }

    size_t TitledAmongFirst(size_t rows) const {
        size_t titled = 0;
        for (size_t position = 0; position < rows && position < table.RowCount(); ++position) {
            titled += table.Cell(position, 3).empty() ? 0 : 1;
        }
        return titled;
    }

    // The rows are the platform's links in their order, each title whole or not yet there,
    // each rank the rank service's answer or not yet there; the run's flags are down.
    void ExpectWholeRows() const {
        table.Read([](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                const LinkRow row = rows.Row(position);
                ASSERT_EQ(row.id, position);
                ASSERT_EQ(row.url, links_[position].url);
                ASSERT_EQ(row.anchor, Gb18030(links_[position].anchor));
                const std::string title = Gb18030(Sandbox().ExpectedTitle(std::string(row.url)));
                ASSERT_TRUE(row.title.empty() || row.title == title) << row.title;
                const std::string host = UrlHost(row.url.str());
                ASSERT_TRUE(row.rank == -1 || row.rank == (host.back() - '0') % 10) << host;
            }
        });
        EXPECT_FALSE(state.QueryRunning || state.PagePhase);
        EXPECT_TRUE(state.TitlesDone && state.RanksDone);
        EXPECT_EQ(last.stage, QueryStage::Ended);
    }

    static inline std::vector<test::SandboxLink> links_;
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    RankCache cache;
    QueryProgress last;   // the run's own
    std::string failure;  // the run's own
    std::jthread thread;  // declared last: stopped and joined first
};

TEST_F(QueryRunThreadsTest, StopInThePagePhaseEndsAtTheNextPage) {
    Start(true);
    const size_t rowsAfterStop =
        StopWhen([this] { return Rows() >= 300; }, [this] { return Rows(); });
    // At most the page in flight and one that started as the stop was asked for; the run
    // would otherwise go on for 17 pages.
    EXPECT_LE(rowsAfterStop, 200u);
    EXPECT_LT(table.RowCount(), kLinks);
    EXPECT_EQ(table.RowCount() % 100, 0u);  // whole pages only
    ExpectWholeRows();
    EXPECT_TRUE(last.stopped);
    EXPECT_EQ(Sandbox().Count("page") + Sandbox().Count("rank"), 0);  // no lookups started
}

TEST_F(QueryRunThreadsTest, StopInTheLookupsEndsEveryFetch) {
    Start(true);
    const size_t fetchesAfterStop =
        StopWhen([this] { return TitledAmongFirst(300) >= 10; },
                 [] { return static_cast<size_t>(Sandbox().Count("page")); });
    // No fetch starts once the stop has come: at most those in flight reach the server.
    EXPECT_LE(fetchesAfterStop, static_cast<size_t>(kTitleWorkers));
    EXPECT_EQ(table.RowCount(), kLinks) << failure;
    ExpectWholeRows();
    EXPECT_TRUE(last.stopped);
    EXPECT_FALSE(state.TitleQueue.empty());  // tasks left untaken
    EXPECT_LT(Sandbox().Count("page"), static_cast<long long>(kLinks));
}

// What the list model does on the UI thread: waits for a note, takes the changes, reads cells.
TEST_F(QueryRunThreadsTest, AReaderSeesWholeCellsAndHearsOfEveryWrittenRow) {
    std::atomic<bool> noted{false};
    table.SetChangeListener([&noted] { noted = true; });
    std::vector<bool> told(kLinks, false);
    bool appended = false;
    const auto takeChanges = [&] {
        noted = false;
        const TableChanges changes = table.TakeChanges();
        appended = appended || changes.appended;
        for (long p = changes.firstChanged; p >= 0 && p <= changes.lastChanged; ++p) {
            told[static_cast<size_t>(p)] = true;
        }
    };
    Start(true);
    int reads = 0;
    bool reordered = false;
    while (state.QueryRunning.load()) {
        if (noted.load()) {
            takeChanges();
        }
        const size_t rows = table.RowCount();
        for (size_t row = rows; row > 0 && row + 50 > rows; --row) {
            const std::string rank = table.Cell(row - 1, 4);
            EXPECT_TRUE(rank.empty() || TextToInt(rank) == (rank[0] - '0')) << rank;
            ++reads;
        }
        // Reordering is refused while the run may still write rows.
        const HeaderClick click = OnHeaderClicked(state, 1, ApplyToTable(table));
        EXPECT_TRUE(click == HeaderClick::Refused || !state.QueryRunning.load());
        reordered = reordered || click != HeaderClick::Refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    if (reordered) {  // the run ended between the loop's check and the click: arrival order again
        OnHeaderClicked(state, kIdColumn, ApplyToTable(table));
    }
    takeChanges();
    table.SetChangeListener(nullptr);
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(appended);
    ASSERT_EQ(table.RowCount(), kLinks) << failure;
    ExpectWholeRows();
    EXPECT_FALSE(last.stopped);
    for (size_t row = 0; row < kLinks; ++row) {
        const std::string url = table.Cell(row, 1);
        ASSERT_EQ(table.Cell(row, 3), Gb18030(Sandbox().ExpectedTitle(url))) << url;
        ASSERT_NE(table.Cell(row, 4), "") << url;
        ASSERT_TRUE(told[row]) << "row " << row << " changed without a note";
    }
    EXPECT_TRUE(state.TitleQueue.empty() && state.RankQueue.empty());
}

}  // namespace
}  // namespace brevink
