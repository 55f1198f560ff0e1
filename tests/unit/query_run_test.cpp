// The query run against the sandbox, into a link table: rows, queues, the requests the
// platform and the rank service see, what the counts do to it, and what a failed count or
// page leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/inbound_links.h"
#include "runs/query_run.h"
#include "support/link_rows.h"
#include "support/sandbox_suite.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

class QueryRunTest : public SandboxSuiteTest {
  protected:
    void SetUp() override {
        SandboxSuiteTest::SetUp();
        cookie_ = SessionCookie();
        endpoints_ = Services();
    }

    // As the click does: both flags true, the run's own flags set, then the run.
    void Run(const std::string& site, bool titles, bool ranks) {
        state.TitlesDone = true;
        state.RanksDone = true;
        state.PagePhase = true;
        state.QueryRunning = true;
        QueryRunInputs inputs;
        inputs.endpoints = endpoints_;
        inputs.cookie = cookie_;
        inputs.site = site;
        inputs.titlesTicked = [titles] { return titles; };
        inputs.ranksTicked = [ranks] { return ranks; };
        inputs.userStop = userStop.get_token();
        inputs.progress = [this](const QueryProgress& progress) {
            if (stages.empty() || stages.back() != progress.stage) {
                stages.push_back(progress.stage);
            }
            if (progress.stage == QueryStage::Lookups && !pagesEndSeen) {
                pagesEndSeen = true;
                stoppedAtPagesEnd = progress.stopped;
            }
            if (stopWhen && stopWhen(progress)) {
                userStop.request_stop();
            }
            runningAtEnd = progress.stage == QueryStage::Ended && state.QueryRunning.load();
            reportsAfterPages += progress.PagePhase() ? 0 : 1;
            last = progress;
        };
        RunQuery(state, cache, inputs);
    }

    // The stages in order, and the run's flag already down when it says it has ended (the
    // window enables its start button from that flag on that report).
    void ExpectStages(const std::vector<QueryStage>& expected) const {
        EXPECT_EQ(stages, expected);
        EXPECT_EQ(last.stage, QueryStage::Ended);
        EXPECT_FALSE(runningAtEnd);
    }

    std::vector<std::string> DetailPages() const {
        std::vector<std::string> pages;
        for (const test::SandboxRecord& record : Sandbox().Requests("detail")) {
            pages.push_back(record.target.substr(record.target.rfind("page=") + 5));
        }
        return pages;
    }

    // The rows in arrival order, numbered from the top, unticked, each link of the platform
    // once and intact.
    void ExpectRowsAreTheLinksOf(const std::string& site) const {
        const std::vector<test::SandboxLink> links = Sandbox().ExpectedLinks(site);
        ASSERT_EQ(table.RowCount(), links.size());
        table.Read([&](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                const LinkRow row = rows.Row(position);
                ASSERT_EQ(row.id, position);
                ASSERT_EQ(row.url, Gb18030(links[position].url)) << position;
                ASSERT_EQ(row.anchor, Gb18030(links[position].anchor)) << position;
                ASSERT_FALSE(row.checked());
            }
        });
        std::vector<std::string> ids;
        for (size_t n = 1; n <= links.size(); ++n) {
            ids.push_back(std::to_string(n));
        }
        EXPECT_EQ(test::ColumnOf(table, 0), ids);
    }

    std::set<std::string> HostsOfRows() const {
        std::set<std::string> hosts;
        for (size_t position = 0; position < table.RowCount(); ++position) {
            hosts.insert(UrlHost(table.Cell(position, 1)));
        }
        return hosts;
    }

    std::vector<int> Ranks() const {
        std::vector<int> ranks;
        table.Read([&](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                ranks.push_back(rows.Row(position).rank);
            }
        });
        return ranks;
    }

    std::string cookie_;
    Endpoints endpoints_;
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    RankCache cache;
    std::vector<QueryStage> stages;  // each change of stage, in order
    bool runningAtEnd = false;       // QueryRunning as the last report saw it
    QueryProgress last;
    int reportsAfterPages = 0;  // each wait for the lookups reports once more
    // The user's stop, asked for on the first report it is true of.
    std::function<bool(const QueryProgress&)> stopWhen;
    std::stop_source userStop;
    bool pagesEndSeen = false;
    bool stoppedAtPagesEnd = false;  // the report that ends the page phase said "stopped"
};

TEST_F(QueryRunTest, AllLinksOfTheSiteBecomeRowsWithoutLookupTasks) {
    Run("www.example-a.com", false, false);

    ASSERT_EQ(table.RowCount(), 250u);
    ExpectRowsAreTheLinksOf("www.example-a.com");
    EXPECT_EQ(DetailPages(), (std::vector<std::string>{"1", "1", "2", "3", "4"}));
    for (int rank : Ranks()) {
        EXPECT_EQ(rank, -1);
    }
    // Link 10's anchor is empty on the platform.
    EXPECT_EQ(table.Cell(9, 2), "");
    EXPECT_EQ(table.Cell(0, 2), Gb18030(u8"优质外链1号"));
    EXPECT_EQ(test::ColumnOf(table, 3), std::vector<std::string>(250));

    // Lookups not asked for make no tasks.
    EXPECT_TRUE(state.TitleQueue.empty() && state.RankQueue.empty());
    ExpectStages({QueryStage::Started, QueryStage::Pages, QueryStage::Lookups, QueryStage::Ended});
    EXPECT_TRUE(state.TitlesDone && state.RanksDone);
    EXPECT_FALSE(state.PagePhase || state.QueryRunning);
    EXPECT_EQ(Sandbox().Count("page") + Sandbox().Count("rank"), 0);
    EXPECT_FALSE(last.stopped);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.failedPage, 0);
    EXPECT_EQ(last.pages, 3);
    EXPECT_EQ(last.links, 250);
    EXPECT_EQ(last.count, 250);
    // Without lookups the run ends right after the last page (no wait for a poll): the page
    // phase's end and the finish are its only reports after the pages.
    EXPECT_EQ(reportsAfterPages, 2);
}

TEST_F(QueryRunTest, OnlyTitlesTickedLooksUpTitlesAndMakesNoRankTask) {
    Run("www.example-a.com", true, false);

    ASSERT_EQ(table.RowCount(), 250u);
    ExpectRowsAreTheLinksOf("www.example-a.com");
    int titled = 0;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            EXPECT_EQ(row.title, Gb18030(Sandbox().ExpectedTitle(std::string(row.url)))) << row.url;
            EXPECT_EQ(row.rank, -1);
            titled += row.title.empty() ? 0 : 1;
        }
    });
    EXPECT_GT(titled, 200);
    EXPECT_EQ(test::ColumnOf(table, 4), std::vector<std::string>(250));
    EXPECT_TRUE(state.TitleQueue.empty() && state.RankQueue.empty());
    EXPECT_EQ(Sandbox().Count("page"), 250);
    EXPECT_EQ(Sandbox().Count("rank"), 0);
    EXPECT_TRUE(state.TitlesDone && state.RanksDone);
    EXPECT_EQ(last.lookups.titlesDone, 250);
    EXPECT_EQ(last.lookups.titlesTotal, 250);
    ExpectStages({QueryStage::Started, QueryStage::Pages, QueryStage::Lookups, QueryStage::Ended});
}

TEST_F(QueryRunTest, SecondRunReplacesRowsAndAsksNoRankTwice) {
    Run("www.example-a.com", false, true);
    const std::set<std::string> firstHosts = HostsOfRows();
    // One request per distinct host, however many links share it.
    EXPECT_EQ(Sandbox().Count("rank"), static_cast<long long>(firstHosts.size()));
    for (size_t position = 0; position < table.RowCount(); ++position) {
        const std::string host = UrlHost(table.Cell(position, 1));
        const int expected = (host.back() - '0') % 10;  // the rank service's rule for 127.0.1.x
        EXPECT_EQ(table.Cell(position, 4), std::to_string(expected)) << host;
    }
    EXPECT_EQ(cache.Size(), firstHosts.size());
    const uint64_t firstGeneration = table.Generation();

    ASSERT_TRUE(Sandbox().Reset());
    stages.clear();
    Run("http://shop.example-b.cn/", false, true);
    ASSERT_EQ(table.RowCount(), 120u);
    EXPECT_NE(table.Generation(), firstGeneration);
    ExpectRowsAreTheLinksOf("shop.example-b.cn");
    EXPECT_TRUE(state.TitleQueue.empty() && state.RankQueue.empty());
    std::set<std::string> newHosts;
    for (const std::string& host : HostsOfRows()) {
        if (!firstHosts.contains(host)) {
            newHosts.insert(host);
        }
    }
    EXPECT_EQ(Sandbox().Count("rank"), static_cast<long long>(newHosts.size()));
    for (int rank : Ranks()) {
        EXPECT_GE(rank, 0);
    }
    EXPECT_EQ(test::ColumnOf(table, 3), std::vector<std::string>(120));
}

struct CountCase {
    const char* site;
    size_t rows;         // what the pages deliver, whatever the count says
    int detailRequests;  // the count request and the pages up to the page mismatch
};

class QueryRunCountTest : public QueryRunTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(QueryRunCountTest, RowsFollowTheDeliveredLinks) {
    const CountCase& c = GetParam();
    Run(c.site, true, true);
    EXPECT_EQ(table.RowCount(), c.rows);
    ExpectRowsAreTheLinksOf(c.site);
    EXPECT_EQ(Sandbox().Count("detail"), c.detailRequests);
    EXPECT_EQ(Sandbox().Count("page"), static_cast<long long>(c.rows));
    EXPECT_TRUE(state.TitleQueue.empty() && state.RankQueue.empty());
    EXPECT_TRUE(state.TitlesDone && state.RanksDone);
    for (int rank : Ranks()) {
        EXPECT_GE(rank, 0);
    }
    ExpectStages({QueryStage::Started, QueryStage::Pages, QueryStage::Lookups, QueryStage::Ended});
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.failedPage, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, QueryRunCountTest,
    ::testing::Values(CountCase{"empty.example-c.net", 0, 1},   // count 0: no page asked for
                      CountCase{"more.example-d.org", 180, 4},  // reports 150, delivers 180
                      CountCase{"fewer.example-e.org", 120, 4}  // reports 150, delivers 120
                      ));

// Rows of an earlier run, ticked and waiting for a title, as a failed count must leave them.
class QueryRunFailureTest : public QueryRunTest {
  protected:
    void SetUp() override {
        QueryRunTest::SetUp();
        test::AddRows(table, {{.url = "http://old.example/1", .rank = 3, .checked = true},
                              {"http://old.example/2"}});
        state.TitleQueue.push_back({1});
        generation_ = table.Generation();
    }

    void ExpectOldRowsKept() const {
        EXPECT_EQ(test::ColumnOf(table, 1),
                  (std::vector<std::string>{"http://old.example/1", "http://old.example/2"}));
        EXPECT_EQ(test::TicksOf(table), (std::vector<int>{1, 0}));
        EXPECT_EQ(table.Cell(0, 4), "3");
        EXPECT_EQ(table.Generation(), generation_);  // commands on the rows shown still apply
        ASSERT_EQ(state.TitleQueue.size(), 1u);
        EXPECT_EQ(state.TitleQueue[0].id, 1u);
    }

    void ExpectFailedAtTheCount() const {
        EXPECT_TRUE(last.failed);
        EXPECT_FALSE(last.reason.empty());
        EXPECT_EQ(last.pages, 0);
        EXPECT_EQ(Sandbox().Count("page") + Sandbox().Count("rank"), 0);  // no lookups
        EXPECT_FALSE(state.PagePhase || state.QueryRunning);
        EXPECT_TRUE(state.TitlesDone && state.RanksDone);
        // No count: the run goes from its start straight to the end of its page phase.
        ExpectStages({QueryStage::Started, QueryStage::Lookups, QueryStage::Ended});
    }

    uint64_t generation_ = 0;
};

TEST_F(QueryRunFailureTest, NotLoggedInKeepsThePreviousRows) {
    cookie_ = "BDUSS=unknown;";  // the platform answers "not logged in"
    Run("www.example-a.com", true, true);
    ExpectOldRowsKept();
    ExpectFailedAtTheCount();
    EXPECT_NE(last.reason.find("302"), std::string::npos) << last.reason;
    EXPECT_EQ(Sandbox().Count("detail"), 1);
}

TEST_F(QueryRunFailureTest, AnUnknownSiteKeepsThePreviousRows) {
    Run("unknown.example.com", true, true);
    ExpectOldRowsKept();
    ExpectFailedAtTheCount();
    EXPECT_NE(last.reason.find("404"), std::string::npos) << last.reason;
}

TEST_F(QueryRunFailureTest, ADeadPlatformKeepsThePreviousRows) {
    endpoints_.platformHost = kDeadHost;
    Run("www.example-a.com", true, true);
    ExpectOldRowsKept();
    ExpectFailedAtTheCount();
    EXPECT_EQ(Sandbox().Count("detail"), 0);
}

// The user's stop: no page after the one that has just arrived, no lookups after it; the rows
// read stay, and the run says it was stopped at the end of its page phase (pages missing) or
// only at its end (lookups missing).
struct UserStopCase {
    const char* name;
    std::function<bool(const QueryProgress&)> when;
    std::vector<std::string> pagesAsked;
    size_t rows;
    bool pagesMissing;
};

class QueryRunUserStopTest : public QueryRunTest,
                             public ::testing::WithParamInterface<UserStopCase> {};

TEST_P(QueryRunUserStopTest, EndsAtThatPointAndKeepsTheRowsRead) {
    stopWhen = GetParam().when;
    Run("www.example-a.com", true, true);
    EXPECT_EQ(DetailPages(), GetParam().pagesAsked);
    EXPECT_EQ(table.RowCount(), GetParam().rows);
    EXPECT_EQ(last.links, static_cast<int>(GetParam().rows));
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.failedPage, 0);
    ASSERT_TRUE(pagesEndSeen);
    EXPECT_EQ(stoppedAtPagesEnd, GetParam().pagesMissing);
    EXPECT_TRUE(last.stopped);
    EXPECT_EQ(Sandbox().Count("page") + Sandbox().Count("rank"), 0);  // no lookup asked
    EXPECT_FALSE(state.PagePhase || state.QueryRunning);
    EXPECT_TRUE(state.TitlesDone && state.RanksDone);
}

INSTANTIATE_TEST_SUITE_P(
    Points, QueryRunUserStopTest,
    ::testing::Values(UserStopCase{"WhenTheCountArrives",
                                   [](const QueryProgress& p) {
                                       return p.stage == QueryStage::Pages && p.pages == 0;
                                   },
                                   {"1"},
                                   0,
                                   true},
                      UserStopCase{"AfterPageTwo",
                                   [](const QueryProgress& p) { return p.pages == 2; },
                                   {"1", "1", "2"},
                                   200,
                                   true},
                      UserStopCase{
                          "AfterTheLastPage",
                          [](const QueryProgress& p) { return p.stage == QueryStage::Lookups; },
                          {"1", "1", "2", "3", "4"},
                          250,
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop before the count has arrived leaves the table as it was: the earlier run's rows stay.
TEST_F(QueryRunFailureTest, AStopBeforeTheCountKeepsThePreviousRows) {
    userStop.request_stop();
    Run("www.example-a.com", true, true);
    ExpectOldRowsKept();
    EXPECT_TRUE(last.failed);
    EXPECT_TRUE(last.stopped);
    EXPECT_EQ(Sandbox().Count("detail"), 0);
    ExpectStages({QueryStage::Started, QueryStage::Lookups, QueryStage::Ended});
}

struct PageFault {
    const char* name;
    const char* fault;  // as /sandbox/fault takes it
};

class QueryRunPageFaultTest : public QueryRunTest,
                              public ::testing::WithParamInterface<PageFault> {};

// A page that does not arrive ends the page phase there: the rows before it stay, the pages
// after it are not asked for, and the lookups run on the rows that arrived.
TEST_P(QueryRunPageFaultTest, StopsAtTheFailedPageAndKeepsTheRowsBeforeIt) {
    ASSERT_TRUE(Sandbox().SetFault(GetParam().fault));
    Run("www.example-a.com", true, false);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.failedPage, 2);
    EXPECT_FALSE(last.reason.empty());
    EXPECT_EQ(last.pages, 1);
    EXPECT_EQ(last.count, 250);
    EXPECT_EQ(DetailPages(), (std::vector<std::string>{"1", "1", "2"}));
    ASSERT_EQ(table.RowCount(), 100u);
    const std::vector<test::SandboxLink> links = Sandbox().ExpectedLinks("www.example-a.com");
    EXPECT_EQ(table.Cell(99, 1), links[99].url);
    EXPECT_EQ(Sandbox().Count("page"), 100);
    EXPECT_EQ(last.lookups.titlesDone, 100);
    ExpectStages({QueryStage::Started, QueryStage::Pages, QueryStage::Lookups, QueryStage::Ended});
}

INSTANTIATE_TEST_SUITE_P(Faults, QueryRunPageFaultTest,
                         ::testing::Values(PageFault{"HttpError", "detail=http-500&page=2"},
                                           PageFault{"Refusal", "detail=refuse&page=2"},
                                           PageFault{"HtmlPage", "detail=html&page=2"},
                                           PageFault{"CutReply", "detail=cut&page=2"},
                                           PageFault{"NoPageNumber", "detail=no-count&page=2"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevink
