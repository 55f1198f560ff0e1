// The query history in a real brevink.db: complete queries of a changing link set (new, lost,
// counts, the rows marked new), incomplete ones that must not make links look lost, other sites
// and accounts kept apart, and a version-2 file brought up to date with every row kept.
#include "store/link_history.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "store/disavow_journal.h"
#include "store/keep_list.h"
#include "support/journal_folder.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::RawDb;

constexpr const char* kAccount = "demo";
constexpr const char* kSite = "www.example-a.com";

// The rows of a query (GBK), as the journal keeps texts.
SeenLinks Links(const std::vector<std::string>& urls) {
    SeenLinks links;
    for (const std::string& url : urls) {
        links.AddGbk(url, "anchor of " + url);
    }
    return links;
}

// A u8"..." literal as the bytes the file holds.
std::string Utf8(std::u8string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::vector<std::string> Urls(const std::vector<LostLink>& lost) {
    std::vector<std::string> urls;
    for (const LostLink& link : lost) {
        urls.push_back(link.url);
    }
    return urls;
}

class LinkHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
    }
    RecordedQuery Complete(const std::vector<std::string>& urls, const char* site = kSite,
                           const char* account = kAccount, int queriesKept = kAllQueriesKept) {
        return Record(Links(urls), site, account, queriesKept);
    }
    RecordedQuery Record(const SeenLinks& links, const char* site = kSite,
                         const char* account = kAccount, int queriesKept = kAllQueriesKept) {
        std::string why;
        std::optional<RecordedQuery> recorded =
            LinkHistory(*db_, queriesKept).RecordComplete(account, site, JournalNow(), links, &why);
        EXPECT_TRUE(recorded) << why;
        return recorded.value_or(RecordedQuery{});
    }
    std::string Column(const std::string& sql) { return RawDb(folder_.DbPath()).Column(sql); }

    test::JournalFolder folder_;
    std::unique_ptr<JournalDb> db_;
};

// Three complete queries of one site with the link set changed before each: what each finds
// new and lost, which rows it marks, and what the file keeps per link.
TEST_F(LinkHistoryTest, CompleteQueriesOfAChangingLinkSet) {
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        int64_t newCount;
        int64_t lostCount;
        std::vector<uint32_t> newRows;
        std::vector<std::string> lost;
    };
    const Case cases[] = {
        {.what = "first query: nothing to compare with, no row marked",
         .urls = {"http://a/", "http://b/", "http://c/", "http://d/"},
         .newCount = 4,
         .lostCount = 0,
         .newRows = {},
         .lost = {}},
        {.what = "b and d gone, e and f new (f twice: both rows marked, one link counted)",
         .urls = {"http://f/", "http://a/", "http://e/", "http://c/", "http://f/"},
         .newCount = 2,
         .lostCount = 2,
         .newRows = {0, 2, 4},
         .lost = {"http://b/", "http://d/"}},
        {.what = "b back (seen before: not new), e gone",
         .urls = {"http://a/", "http://b/", "http://c/", "http://f/"},
         .newCount = 0,
         .lostCount = 1,
         .newRows = {},
         .lost = {"http://e/"}},
    };
    std::string previousEnd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedQuery recorded = Complete(c.urls);
        EXPECT_EQ(recorded.newCount, c.newCount);
        EXPECT_EQ(recorded.lostCount, c.lostCount);
        EXPECT_EQ(recorded.newRows, c.newRows);
        EXPECT_EQ(recorded.previousAt, previousEnd);
        EXPECT_EQ(Urls(LinkHistory(*db_).LostLinks(recorded.id)), c.lost);
        const std::vector<HistoryQuery> queries = LinkHistory(*db_).Queries(kAccount, kSite);
        ASSERT_FALSE(queries.empty());
        EXPECT_EQ(queries.back().id, recorded.id);
        EXPECT_EQ(queries.back().linkCount, static_cast<int64_t>(c.urls.size()));
        EXPECT_EQ(queries.back().newCount, c.newCount);
        EXPECT_EQ(queries.back().lostCount, c.lostCount);
        previousEnd = queries.back().finishedAt;
    }
    // One row per link whatever the number of queries; the lost list of an older query stays.
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen"), "6");
    EXPECT_EQ(Column("SELECT first_seen_query || '-' || last_seen_query FROM link_seen"
                     " WHERE url = 'http://b/'"),
              "1-3");
    EXPECT_EQ(Urls(LinkHistory(*db_).LostLinks(2)), (std::vector<std::string>{"http://d/"}));
    const std::vector<LostLink> lost = LinkHistory(*db_).LostLinks(3);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].anchor, "anchor of http://e/");
}

// Every link reported gets the anchor it has now, whether or not its last query was the one
// before: the anchor shown in a later lost list is the one last seen.
TEST_F(LinkHistoryTest, AnchorsAreTheLastSeen) {
    const auto links = [](const std::vector<std::pair<std::string, std::string>>& rows) {
        SeenLinks seen;
        for (const auto& [url, anchor] : rows) {
            seen.AddGbk(url, Gb18030(std::u8string_view(
                                 reinterpret_cast<const char8_t*>(anchor.data()), anchor.size())));
        }
        return seen;
    };
    Record(
        links({{"http://a/", "old"}, {"http://b/", "b"}, {"http://c/", "c"}, {"http://d/", "d"}}));
    Record(links({{"http://a/", "old"}, {"http://b/", "b"}, {"http://c/", "c"}}));
    Record(links(
        {{"http://a/", "新的"}, {"http://b/", "b"}, {"http://c/", "c"}, {"http://d/", "d2"}}));
    EXPECT_EQ(Column("SELECT group_concat(anchor || ':' || last_seen_query, ' ') FROM"
                     " (SELECT * FROM link_seen ORDER BY url)"),
              Utf8(u8"新的:3 b:3 c:3 d2:3"));
    Record(links({{"http://b/", "b"}, {"http://c/", "c"}, {"http://d/", "d2"}}));
    const std::vector<LostLink> lost = LinkHistory(*db_).LostLinks(4);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].anchor, Gb18030(u8"新的"));
}

// With N queries kept in detail, a link last seen before the N-th latest complete query's
// predecessor goes (the lost lists of older queries with it); the links of the kept queries,
// their lost ones included, stay whole.
TEST_F(LinkHistoryTest, RetentionKeepsTheLatestQueriesLostLinks) {
    struct Case {
        int queriesKept;
        std::string rowsLeft;                        // url:first-last after the fourth query
        std::vector<std::vector<std::string>> lost;  // of the queries 2, 3, 4
    };
    const Case cases[] = {
        {.queriesKept = kAllQueriesKept,
         .rowsLeft = "a:1-1 b:1-2 c:1-3 d:1-4 e:2-4",
         .lost = {{"http://a/"}, {"http://b/"}, {"http://c/"}}},
        {.queriesKept = 2,
         .rowsLeft = "b:1-2 c:1-3 d:1-4 e:2-4",
         .lost = {{}, {"http://b/"}, {"http://c/"}}},
        {.queriesKept = 1, .rowsLeft = "c:1-3 d:1-4 e:2-4", .lost = {{}, {}, {"http://c/"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queriesKept);
        const std::string site = "site" + std::to_string(c.queriesKept) + ".example";
        const std::vector<std::vector<std::string>> queries = {
            {"http://a/", "http://b/", "http://c/", "http://d/"},
            {"http://b/", "http://c/", "http://d/", "http://e/"},
            {"http://c/", "http://d/", "http://e/"},
            {"http://d/", "http://e/"}};
        std::vector<int64_t> ids;
        for (const auto& urls : queries) {
            ids.push_back(Complete(urls, site.c_str(), kAccount, c.queriesKept).id);
        }
        EXPECT_EQ(Column("SELECT group_concat(substr(url, 8, 1) || ':' || (first_seen_query - " +
                         std::to_string(ids[0] - 1) + ") || '-' || (last_seen_query - " +
                         std::to_string(ids[0] - 1) +
                         "), ' ') FROM (SELECT * FROM link_seen"
                         " WHERE site = '" +
                         site + "' ORDER BY url)"),
                  c.rowsLeft);
        for (size_t query = 1; query < ids.size(); ++query) {
            EXPECT_EQ(Urls(LinkHistory(*db_).LostLinks(ids[query])), c.lost[query - 1]) << query;
        }
        // Every query keeps its row and counts.
        EXPECT_EQ(LinkHistory(*db_).Queries(kAccount, site).size(), 4u);
    }
}

// A process killed while it records a large query (its WAL growing: the transaction is
// writing) leaves the history as it was; the next recording compares with the query before.
TEST_F(LinkHistoryTest, AKillDuringTheRecordingKeepsTheHistoryBefore) {
    Complete({"http://a/", "http://b/"});
    const std::string before =
        "SELECT group_concat(url || first_seen_query || last_seen_query)"
        " FROM link_seen";
    const std::string rows = Column(before);
    // About 30 MB of rows: far more than the recording's page cache of 4 MB, so the pages go
    // to the WAL as they are written, long before the commit.
    SeenLinks many;
    for (int i = 0; i < 200000; ++i) {
        many.AddGbk("http://many.example/" + std::to_string(i), "anchor " + std::string(100, 'a'));
    }
    db_.reset();  // the child has the file to itself, the WAL checkpointed away
    ASSERT_TRUE(test::KillDuringRecording(folder_.DbPath(), many, kAccount, kSite))
        << "the child ended, or its WAL stayed short, before it was killed";

    db_ = folder_.Open();
    ASSERT_TRUE(db_);
    EXPECT_EQ(Column(before), rows);
    EXPECT_EQ(LinkHistory(*db_).Queries(kAccount, kSite).size(), 1u);
    const RecordedQuery next = Complete({"http://a/", "http://c/"});
    EXPECT_EQ(next.newCount, 1);
    EXPECT_EQ(next.lostCount, 1);
}

// A failed or stopped query between two complete ones is recorded with its state and moves no
// link: the next complete query compares with the last complete one.
TEST_F(LinkHistoryTest, AnIncompleteQueryLeavesNothingLost) {
    const RecordedQuery first = Complete({"http://a/", "http://b/", "http://c/"});
    for (const QueryState state : {QueryState::Failed, QueryState::Stopped}) {
        std::string why;
        EXPECT_TRUE(
            LinkHistory(*db_).RecordIncomplete(kAccount, kSite, JournalNow(), state, 1, &why))
            << why;
    }
    EXPECT_EQ(Column("SELECT group_concat(state) FROM query"), "complete,failed,stopped");
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen WHERE last_seen_query != 1"), "0");
    EXPECT_TRUE(LinkHistory(*db_).LostLinks(2).empty());

    const RecordedQuery next = Complete({"http://a/", "http://b/", "http://c/"});
    EXPECT_EQ(next.lostCount, 0);
    EXPECT_EQ(next.newCount, 0);
    EXPECT_EQ(next.previousAt, LinkHistory(*db_).Queries(kAccount, kSite)[0].finishedAt);
    EXPECT_EQ(first.id, 1);
}

// Sites and accounts each have their own history; GBK texts are kept as UTF-8 and come back.
TEST_F(LinkHistoryTest, SitesAndAccountsAreKeptApart) {
    const std::string chinese = Gb18030(u8"http://中文.example/页");
    Complete({"http://a/", chinese});
    const RecordedQuery otherSite = Complete({"http://z/"}, "shop.example-b.cn");
    EXPECT_TRUE(otherSite.previousAt.empty());
    const RecordedQuery otherAccount = Complete({"http://y/"}, kSite, "other");
    EXPECT_TRUE(otherAccount.previousAt.empty());
    const RecordedQuery again = Complete({"http://a/"});
    EXPECT_EQ(again.lostCount, 1);
    EXPECT_EQ(Urls(LinkHistory(*db_).LostLinks(again.id)), (std::vector<std::string>{chinese}));
    EXPECT_EQ(Column("SELECT url FROM link_seen WHERE url LIKE '%example/%'"),
              Utf8(u8"http://中文.example/页"));
    EXPECT_EQ(LinkHistory(*db_).Queries(kAccount, kSite).size(), 2u);
}

// A recording that cannot finish leaves the history as it was (one transaction).
TEST_F(LinkHistoryTest, AFailedRecordingChangesNothing) {
    Complete({"http://a/", "http://b/"});
    // Another program holds the write lock: the recording gives up after the busy time-out.
    RawDb other(folder_.DbPath());
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    std::string why;
    EXPECT_FALSE(LinkHistory(*db_).RecordComplete(kAccount, kSite, JournalNow(),
                                                  Links({"http://c/"}), &why));
    EXPECT_FALSE(why.empty());
    ASSERT_TRUE(other.Exec("ROLLBACK"));
    EXPECT_EQ(Column("SELECT count(*) FROM query"), "1");
    EXPECT_EQ(Column("SELECT group_concat(url) FROM link_seen"), "http://a/,http://b/");
}

// A version-2 file: its batches, links and keep-list as they were, the history tables added.
TEST(LinkHistoryMigration, AVersionTwoFileKeepsEveryRow) {
    test::JournalFolder folder;
    {
        RawDb old(folder.DbPath());
        ASSERT_TRUE(old.Exec(
            "CREATE TABLE batch(id INTEGER PRIMARY KEY, account TEXT, site TEXT, created_at TEXT,"
            " link_count INTEGER,"
            " state TEXT CHECK(state IN ('pending','sent','failed','unknown')),"
            " http_status INTEGER, reason TEXT, finished_at TEXT, retry_of INTEGER,"
            " resolved_by INTEGER);"
            "CREATE TABLE batch_link(batch_id INTEGER NOT NULL REFERENCES batch(id),"
            " url TEXT NOT NULL);"
            "CREATE INDEX batch_link_url ON batch_link(url);"
            "CREATE INDEX batch_link_batch ON batch_link(batch_id);"
            "CREATE TABLE keep(host TEXT NOT NULL,"
            " kind TEXT NOT NULL DEFAULT 'host' CHECK(kind IN ('host','domain')), added_at TEXT,"
            " PRIMARY KEY(host, kind));"
            "INSERT INTO batch VALUES(1, 'demo', 'a.com', '2026-01-01T00:00:00Z', 2, 'sent', 200,"
            " '', '2026-01-01T00:00:01Z', NULL, NULL);"
            "INSERT INTO batch VALUES(2, 'demo', 'a.com', '2026-01-02T00:00:00Z', 1, 'unknown', 0,"
            " 'reset', NULL, NULL, NULL);"
            "INSERT INTO batch_link VALUES(1, 'http://1.com/'), (1, 'http://中文.example/页'),"
            " (2, 'http://2.com/');"
            "INSERT INTO keep VALUES('kept.example', 'host', '2026-01-01T00:00:00Z'),"
            " ('kept.org', 'domain', '2026-01-01T00:00:00Z');"
            "PRAGMA user_version=2;"));
    }
    const std::string batches = "1,sent,200|2,unknown,0";
    const auto batchRows = [&](RawDb& raw) {
        return raw.Column("SELECT id || ',' || state || ',' || http_status FROM batch ORDER BY id");
    };
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(batchRows(raw), batches);
    EXPECT_EQ(raw.Column("SELECT batch_id || ' ' || url FROM batch_link ORDER BY rowid"),
              Utf8(u8"1 http://1.com/|1 http://中文.example/页|2 http://2.com/"));
    EXPECT_EQ(raw.Column("SELECT host || ':' || kind FROM keep ORDER BY host"),
              "kept.example:host|kept.org:domain");
    EXPECT_EQ(
        raw.Column("SELECT count(*) FROM query") + raw.Column("SELECT count(*) FROM link_seen"),
        "00");
    EXPECT_EQ(DisavowJournal(*db).Batches().size(), 2u);
    EXPECT_TRUE(
        LinkHistory(*db).RecordComplete("demo", "a.com", JournalNow(), Links({"http://1.com/"})));
}

}  // namespace
}  // namespace brevink
