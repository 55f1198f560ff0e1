// The disavow journal in a real brevink.db: the file as users find it with the sqlite3 tool,
// the life of a batch, and the look-up of links already submitted.
#include "store/disavow_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/keep_list.h"
#include "support/journal_folder.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using test::RawDb;

// "2026-12-12T18:34:08Z": ISO 8601, UTC, to the second.
bool IsUtcTime(const std::string& text) {
    // Each 'd' in the shape accepts any digit, and every other character must match exactly. A
    // 20-character text passes only if its dashes, T, colons and final Z sit where the shape puts
    // them.
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Each test gets a fresh folder, a connection and a journal over it. The members are destroyed in
// reverse order, so the journal goes before the connection it uses, and both go before the folder.
class DisavowJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
        journal_ = std::make_unique<DisavowJournal>(*db_);
    }

    // Begins one batch for the account "demo". It returns 0 unless the journal gave back exactly
    // one id, so a failed begin shows up as id 0.
    int64_t Begin(const std::string& site, const std::vector<std::string>& urls,
                  int64_t retryOf = 0) {
        const std::vector<int64_t> ids =
            journal_->BeginBatches("demo", std::vector<NewBatch>{{site, urls, retryOf}});
        return ids.size() == 1 ? ids[0] : 0;
    }

    test::JournalFolder folder_;
    std::unique_ptr<JournalDb> db_;
    std::unique_ptr<DisavowJournal> journal_;
};

TEST_F(DisavowJournalTest, TheFileIsPrivateInWalModeAndVersioned) {
    struct stat info {};
    ASSERT_EQ(::stat(folder_.DbPath().c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The WAL file exists only after a write, so its mode can be checked only from here on.
    Begin("a.com", {"http://x.com/"});  // the WAL file appears with the first write
    ASSERT_EQ(::stat((folder_.DbPath() + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    RawDb raw(folder_.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.Column("PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    // Column names in declared order, joined by '|', so a column that is renamed, dropped or moved
    // fails this test.
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('batch')"),
              "id|account|site|created_at|link_count|state|http_status|reason|finished_at|"
              "retry_of|resolved_by");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('batch_link')"), "batch_id|url");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('keep')"), "host|kind|added_at");
    EXPECT_EQ(raw.Column("SELECT \"table\" FROM pragma_foreign_key_list('batch_link')"), "batch");
    // The keep table refuses a kind outside its allowed set, such as 'path'.
    EXPECT_FALSE(raw.Exec("INSERT INTO keep(host, kind) VALUES('x.com', 'path')"));
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_index_list('batch_link') ORDER BY name"),
              "batch_link_batch|batch_link_url");
    EXPECT_FALSE(raw.Exec("INSERT INTO batch(state) VALUES('done')"));  // the CHECK holds
}

TEST_F(DisavowJournalTest, ReopeningKeepsTheRowsAndANewerFileIsRefused) {
    const int64_t id = Begin("a.com", {"http://x.com/"});
    // The journal is dropped before the connection it refers to.
    journal_.reset();
    db_.reset();
    db_ = folder_.Open();
    ASSERT_TRUE(db_);
    EXPECT_EQ(DisavowJournal(*db_).BatchLinks(id), std::vector<std::string>{"http://x.com/"});
    db_.reset();

    // A file stamped one version past the program's own must be refused, not opened and possibly
    // downgraded.
    RawDb(folder_.DbPath())
        .Exec("PRAGMA user_version=" + std::to_string(kJournalSchemaVersion + 1));
    std::string why;
    EXPECT_FALSE(JournalDb::Open(folder_.DbPath(), &why));
    // The program's messages are in GB18030, so the expected words are converted before the
    // search.
    EXPECT_NE(why.find(Gb18030(u8"较新版本")), std::string::npos) << why;
}

TEST(JournalDbOpen, AFileThatCannotBeCreatedSaysWhy) {
    test::JournalFolder folder;
    // One path lies in a folder that does not exist, and the other is the folder itself. Each
    // fails, and each message names the path.
    for (const std::string& path :
         {folder.Folder() + "/missing/brevink.db", folder.Folder()}) {  // no folder; a folder
        std::string why;
        EXPECT_FALSE(JournalDb::Open(path, &why));
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
    // The journal sits next to the settings file under the fixed name brevink.db, whatever the
    // settings file is called.
    EXPECT_EQ(JournalPathBeside("/home/u/.config/brevink/" + Gb18030(u8"配置.ini")),
              "/home/u/.config/brevink/brevink.db");
}

// The links of a batch are written several to a statement: every size around that step keeps
// each link once, in its place, in its own batch.
TEST_F(DisavowJournalTest, EveryBatchKeepsItsLinksInOrderWhateverItsSize) {
    const std::string chinese = Gb18030(u8"/中文页");
    std::vector<std::vector<std::string>> urls;
    // The sizes sit on both sides of 50 and 100. A batch that ends exactly on a step, or one past
    // it, must neither lose nor repeat a link.
    for (const size_t size : {1, 49, 50, 51, 99, 100, 101, 1000}) {
        std::vector<std::string>& batch = urls.emplace_back();
        for (size_t i = 0; i < size; ++i) {
            // urls.size() is counted after emplace_back, so batches use hosts h1 to h8 and no link
            // is shared between them. Every third link ends in a GB18030 path.
            batch.push_back("http://h" + std::to_string(urls.size()) + ".example/" +
                            std::to_string(i) + (i % 3 == 0 ? chinese : ""));
        }
    }
    std::vector<NewBatch> batches;
    for (const std::vector<std::string>& batch : urls) {
        batches.push_back({"www.example-a.com", batch});
    }
    const std::vector<int64_t> ids = journal_->BeginBatches("demo", batches);
    ASSERT_EQ(ids.size(), urls.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(journal_->BatchLinks(ids[i]), urls[i]) << urls[i].size() << " links";
        EXPECT_EQ(journal_->Batch(ids[i])->linkCount, static_cast<int64_t>(urls[i].size()));
    }
}

TEST_F(DisavowJournalTest, ABatchGoesFromPendingToSentFailedOrUnknown) {
    const std::string chinese = Gb18030(u8"http://中文.example/页 ~");
    const std::vector<std::string> urls = {"http://b.com/2", chinese, "http://a.com/1"};
    // The second batch takes only the first URL, through a pointer and a count.
    const std::vector<NewBatch> batches = {{"www.example-a.com", urls},
                                           {"www.example-b.com", {urls.data(), 1}}};
    const std::vector<int64_t> ids = journal_->BeginBatches(Gb18030(u8"账号"), batches);
    ASSERT_EQ(ids.size(), 2u);

    std::optional<JournalBatch> first = journal_->Batch(ids[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, BatchState::Pending);
    EXPECT_EQ(first->account, Gb18030(u8"账号"));
    EXPECT_EQ(first->site, "www.example-a.com");
    EXPECT_EQ(first->linkCount, 3);
    EXPECT_TRUE(IsUtcTime(first->createdAt)) << first->createdAt;
    EXPECT_EQ(first->finishedAt, "");
    // Links come back in the order given, not sorted: "b.com/2" stays before "a.com/1".
    EXPECT_EQ(journal_->BatchLinks(ids[0]), urls);  // in the order they went out

    const std::string reason = Gb18030(u8"平台拒绝了这一批（status 302：not logged in）");
    EXPECT_TRUE(journal_->FinishBatch(ids[0], BatchState::Sent, 200, ""));
    EXPECT_TRUE(journal_->FinishBatch(ids[1], BatchState::Failed, 200, reason));
    // A finished batch cannot be finished again, and an id that does not exist is refused too.
    EXPECT_FALSE(journal_->FinishBatch(ids[1], BatchState::Sent, 200, ""));  // finished once only
    EXPECT_FALSE(journal_->FinishBatch(999, BatchState::Sent, 200, ""));

    const std::vector<JournalBatch> listed = journal_->Batches();
    ASSERT_EQ(listed.size(), 2u);
    // Batches() lists the newest first, and Batches(1) caps the list at one.
    EXPECT_EQ(listed[0].id, ids[1]);  // newest first
    EXPECT_EQ(listed[0].state, BatchState::Failed);
    EXPECT_EQ(listed[0].reason, reason);
    EXPECT_EQ(listed[0].httpStatus, 200);
    EXPECT_TRUE(IsUtcTime(listed[0].finishedAt)) << listed[0].finishedAt;
    EXPECT_EQ(listed[1].state, BatchState::Sent);
    EXPECT_EQ(journal_->Batches(1).size(), 1u);

    // Texts are UTF-8 in the file, for the sqlite3 tool.
    RawDb raw(folder_.DbPath());
    // The program works in GB18030, but the file holds UTF-8, so the raw reader sees the Chinese
    // text as UTF-8.
    EXPECT_EQ(raw.Column("SELECT url FROM batch_link WHERE url LIKE '%example/%'"),
              "http://中文.example/页 ~");
    EXPECT_EQ(raw.Column("SELECT reason FROM batch WHERE state = 'failed'"),
              "平台拒绝了这一批（status 302：not logged in）");
    // A batch that is not a retry stores NULL in retry_of, which shows here as '-'.
    EXPECT_EQ(raw.Column("SELECT account || ',' || link_count || ',' || ifnull(retry_of, '-')"
                         " FROM batch ORDER BY id"),
              "账号,3,-|账号,1,-");
}

TEST_F(DisavowJournalTest, ARetryNamesTheBatchItRepeats) {
    const int64_t failed = Begin("a.com", {"http://x.com/"});
    journal_->FinishBatch(failed, BatchState::Failed, 0, "no reply");
    const int64_t retry = Begin("a.com", {"http://x.com/"}, failed);
    EXPECT_EQ(journal_->Batch(retry)->retryOf, failed);
    // A batch that is not a retry reads back with retryOf 0.
    EXPECT_EQ(journal_->Batch(failed)->retryOf, 0);
}

// Before its request a batch is 'unknown' (on the disk); after the answer it is sent, failed, or
// stays unknown when the request went out and nothing came back.
TEST_F(DisavowJournalTest, ABatchInFlightIsUnknownUntilItsAnswer) {
    const int64_t a = Begin("a.com", {"http://a.com/"});
    const int64_t b = Begin("a.com", {"http://b.com/"});
    const int64_t never = Begin("a.com", {"http://c.com/"});
    RawDb raw(folder_.DbPath());
    // MarkInFlight moves a pending batch to unknown on disk before its request. A crash at that
    // point leaves it unknown, not pending.
    EXPECT_TRUE(journal_->MarkInFlight(a));
    EXPECT_FALSE(journal_->MarkInFlight(a));  // once only: it is no longer pending
    EXPECT_EQ(raw.Column("SELECT state FROM batch WHERE id = " + std::to_string(a)), "unknown");
    EXPECT_TRUE(journal_->FinishBatch(a, BatchState::Sent, 200, ""));
    EXPECT_TRUE(journal_->MarkInFlight(b));
    EXPECT_TRUE(journal_->FinishBatch(b, BatchState::Unknown, 0, "timed out"));
    // a was answered, b went out and timed out, and never was never marked, so it is still
    // pending.
    EXPECT_EQ(raw.Column("SELECT state || ':' || ifnull(reason, '') FROM batch ORDER BY id"),
              "sent:|unknown:timed out|pending:");
    EXPECT_EQ(journal_->Batch(b)->state, BatchState::Unknown);
    EXPECT_EQ(journal_->Batch(never)->state, BatchState::Pending);
    // An unknown batch can still be finished as sent once an answer turns up.
    EXPECT_TRUE(journal_->FinishBatch(b, BatchState::Sent, 200, ""));  // an answer after all
    EXPECT_EQ(journal_->Batch(b)->state, BatchState::Sent);
}

// A sent retry resolves the batches it repeats, back along a chain of retries, but not a batch
// that was sent itself; a failed retry resolves nothing.
TEST_F(DisavowJournalTest, ASentRetryResolvesTheBatchesItRepeats) {
    // The chain is original (unknown), then firstRetry (failed), then secondRetry. A failed retry
    // leaves resolvedBy at 0.
    const int64_t original = Begin("a.com", {"http://x.com/"});
    journal_->FinishBatch(original, BatchState::Unknown, 0, "reset");
    const int64_t firstRetry = Begin("a.com", {"http://x.com/"}, original);
    journal_->FinishBatch(firstRetry, BatchState::Failed, 500, "HTTP 500");
    EXPECT_EQ(journal_->Batch(original)->resolvedBy, 0);
    const int64_t secondRetry = Begin("a.com", {"http://x.com/"}, firstRetry);
    // When secondRetry is sent, resolved_by is set along its retry_of chain: on firstRetry and
    // then on original.
    EXPECT_TRUE(journal_->FinishBatch(secondRetry, BatchState::Sent, 200, ""));
    EXPECT_EQ(journal_->Batch(original)->resolvedBy, secondRetry);
    EXPECT_EQ(journal_->Batch(firstRetry)->resolvedBy, secondRetry);
    EXPECT_EQ(journal_->Batch(secondRetry)->resolvedBy, 0);
    // Resolving only names the batch that settled it; the state recorded for the original is kept.
    EXPECT_EQ(journal_->Batch(original)->state, BatchState::Unknown);  // what was known stays

    // Another sent retry of an already resolved batch does not take over resolved_by.
    const int64_t third = Begin("a.com", {"http://x.com/"}, original);  // resolved already
    journal_->FinishBatch(third, BatchState::Sent, 200, "");
    EXPECT_EQ(journal_->Batch(original)->resolvedBy, secondRetry);
    EXPECT_EQ(
        RawDb(folder_.DbPath()).Column("SELECT ifnull(resolved_by, '-') FROM batch ORDER BY id"),
        std::to_string(secondRetry) + "|" + std::to_string(secondRetry) + "|-|-");
}

// Only sent batches of the asked site count. failed, pending and otherSite add nothing for a.com,
// and URLs never sent are missing from the map.
TEST_F(DisavowJournalTest, SubmittedUrlsAreThoseTakenForThatSiteWithTheirFirstDate) {
    const std::string chinese = Gb18030(u8"http://中文.example/页");
    const int64_t old = Begin("a.com", {"http://1.com/", chinese});
    const int64_t later = Begin("a.com", {"http://1.com/", "http://2.com/"});
    const int64_t failed = Begin("a.com", {"http://3.com/"});
    const int64_t pending = Begin("a.com", {"http://4.com/"});
    const int64_t otherSite = Begin("b.com", {"http://5.com/"});
    journal_->FinishBatch(old, BatchState::Sent, 200, "");
    journal_->FinishBatch(later, BatchState::Sent, 200, "");
    journal_->FinishBatch(failed, BatchState::Failed, 200, "refused");
    journal_->FinishBatch(otherSite, BatchState::Sent, 200, "");
    (void)pending;
    RawDb raw(folder_.DbPath());
    ASSERT_TRUE(raw.Exec("UPDATE batch SET finished_at = '2026-01-02T03:04:05Z' WHERE id = " +
                         std::to_string(old)));
    const std::string laterDate = journal_->Batch(later)->finishedAt;

    // Duplicate and unknown rows are allowed in the input. The duplicate adds no second entry, and
    // the unknown row is simply absent.
    const std::vector<std::string> rows = {"http://1.com/", "http://2.com/",    "http://3.com/",
                                           "http://4.com/", "http://5.com/",    chinese,
                                           "http://1.com/", "http://never.com/"};
    const std::unordered_map<std::string, std::string> expected = {
        {"http://1.com/", "2026-01-02T03:04:05Z"},
        {"http://2.com/", laterDate},
        {chinese, "2026-01-02T03:04:05Z"}};
    EXPECT_EQ(journal_->SubmittedUrls("a.com", rows), expected);
    EXPECT_EQ(journal_->SubmittedUrls("b.com", rows).size(), 1u);
    EXPECT_TRUE(journal_->SubmittedUrls("c.com", rows).empty());
    EXPECT_TRUE(journal_->SubmittedUrls("a.com", {}).empty());
    // A second call gives the same answer, so looking up URLs does not change what the journal
    // holds.
    EXPECT_EQ(journal_->SubmittedUrls("a.com", rows), expected);  // again: the same answer
}

TEST_F(DisavowJournalTest, TwoConnectionsShareTheFile) {
    // A second connection to the same file: a batch finished through it is seen at once through
    // the first.
    std::unique_ptr<JournalDb> second = folder_.Open();
    ASSERT_TRUE(second);
    const int64_t id = Begin("a.com", {"http://x.com/"});
    EXPECT_TRUE(DisavowJournal(*second).FinishBatch(id, BatchState::Sent, 200, ""));
    EXPECT_EQ(journal_->Batch(id)->state, BatchState::Sent);
}

}  // namespace
}  // namespace brevink

namespace brevink {
namespace {

// The schema as version 1 wrote it, and rows of every kind in it.
constexpr const char* kVersion1 =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE batch(id INTEGER PRIMARY KEY, account TEXT, site TEXT, created_at TEXT,"
    " link_count INTEGER, state TEXT CHECK(state IN ('pending','sent','failed')),"
    " http_status INTEGER, reason TEXT, finished_at TEXT, retry_of INTEGER);"
    "CREATE TABLE batch_link(batch_id INTEGER NOT NULL REFERENCES batch(id),"
    " url TEXT NOT NULL);"
    "CREATE INDEX batch_link_url ON batch_link(url);"
    "CREATE INDEX batch_link_batch ON batch_link(batch_id);"
    "CREATE TABLE keep(host TEXT PRIMARY KEY, added_at TEXT);"
    "INSERT INTO batch VALUES(1, '账号', 'a.com', '2026-01-01T00:00:00Z', 2, 'sent', 200, '',"
    " '2026-01-01T00:00:01Z', NULL);"
    "INSERT INTO batch VALUES(2, 'demo', 'a.com', '2026-01-02T00:00:00Z', 1, 'failed', 500,"
    " '平台回应 HTTP 500', '2026-01-02T00:00:01Z', NULL);"
    "INSERT INTO batch VALUES(3, 'demo', 'a.com', '2026-01-03T00:00:00Z', 1, 'pending', NULL,"
    " NULL, NULL, 2);"
    "INSERT INTO batch_link VALUES(1, 'http://1.com/'), (1, 'http://中文.example/页'),"
    " (2, 'http://2.com/'), (3, 'http://2.com/');"
    "INSERT INTO keep VALUES('kept.example', '2026-01-01T00:00:00Z'),"
    " ('中文.example', '2026-01-01T00:00:00Z'), ('kept.com?x=1', '2026-01-01T00:00:00Z'),"
    " ('user@old.example', '2026-01-01T00:00:00Z');"
    "PRAGMA user_version=1;";

TEST(JournalMigration, AVersionOneFileKeepsEveryRowAndGainsTheNewColumns) {
    test::JournalFolder folder;
    {
        // This scope closes the raw connection before the program opens and migrates the file.
        test::RawDb old(folder.DbPath());
        ASSERT_TRUE(old.Exec(kVersion1));
    }
    // Every batch field as one text, taken before the migration, so it can be compared field by
    // field after it.
    const std::string before =
        test::RawDb(folder.DbPath())
            .Column(
                "SELECT group_concat(id || ',' || account || ',' || state || ',' ||"
                " ifnull(http_status, '') || ',' || ifnull(reason, '') || ',' ||"
                " ifnull(retry_of, ''), ';') FROM batch");
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    test::RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    // An empty result means no batch_link row points at a missing batch after the tables are
    // rebuilt.
    EXPECT_EQ(raw.Column("PRAGMA foreign_key_check"), "");
    // Every row as it was, but the batch version 1 left pending: it may have been in flight.
    std::string expected = before;
    // 15 is the length of "3,demo,pending,", and the replacement "3,demo,unknown," has the same
    // length.
    const size_t third = expected.find("3,demo,pending,");
    ASSERT_NE(third, std::string::npos) << before;
    expected.replace(third, 15, "3,demo,unknown,");
    EXPECT_EQ(raw.Column("SELECT group_concat(id || ',' || account || ',' || state || ',' ||"
                         " ifnull(http_status, '') || ',' || ifnull(reason, '') || ',' ||"
                         " ifnull(retry_of, ''), ';') FROM batch"),
              expected);
    EXPECT_EQ(raw.Column("SELECT count(*) FROM batch_link"), "4");
    // The new resolved_by column starts NULL on every old row.
    EXPECT_EQ(raw.Column("SELECT count(resolved_by) FROM batch"), "0");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_index_list('batch_link') ORDER BY name"),
              "batch_link_batch|batch_link_url");
    // Each version 1 row gets the kind 'host', with its stored text left as it was.
    EXPECT_EQ(raw.Column("SELECT host || ':' || kind FROM keep ORDER BY host"),
              "kept.com?x=1:host|kept.example:host|user@old.example:host|中文.example:host");

    // The new states can be written; the old rows read as they were.
    DisavowJournal journal(*db);
    // Stored UTF-8 comes back as GB18030 through the journal.
    EXPECT_EQ(journal.BatchLinks(1),
              (std::vector<std::string>{"http://1.com/", Gb18030(u8"http://中文.example/页")}));
    EXPECT_EQ(journal.Batch(3)->state, BatchState::Unknown);
    // Batch 3 has retry_of 2, so sending it resolves batch 2.
    EXPECT_TRUE(journal.FinishBatch(3, BatchState::Sent, 200, ""));
    EXPECT_EQ(journal.Batch(2)->resolvedBy, 3);
    // Foreign keys are on again for the program's connection.
    EXPECT_NE(
        sqlite3_exec(db->Handle(), "DELETE FROM batch WHERE id = 1", nullptr, nullptr, nullptr),
        SQLITE_OK);

    // The keep-list of version 1 keeps what it kept: the Unicode host in its A-label form.
    KeepRules rules;
    ASSERT_TRUE(KeepList(*db).Rules(rules));
    EXPECT_TRUE(rules.KeepsHost("kept.example"));
    // UrlHost gives the A-label form under which the migrated Unicode host is kept.
    EXPECT_TRUE(rules.KeepsHost(UrlHost(Gb18030(u8"http://中文.example/"))));
    // Version 1 kept its own cut of a URL ("kept.com?x=1") and matched rows by the same cut:
    // those hosts stay kept, and taking the host off takes the old row off.
    EXPECT_TRUE(rules.KeepsHost("kept.com"));
    EXPECT_TRUE(rules.KeepsHost("old.example"));
    size_t removed = 0;
    // Removing the host kept.com also removes the old row "kept.com?x=1", so exactly one row goes.
    ASSERT_TRUE(KeepList(*db).RemoveHosts({"kept.com"}, &removed));
    EXPECT_EQ(removed, 1u);
    ASSERT_TRUE(KeepList(*db).Rules(rules));
    EXPECT_FALSE(rules.KeepsHost("kept.com"));
    db.reset();
    // The file is now at the current version, so opening it again succeeds without another
    // migration.
    EXPECT_TRUE(folder.Open());  // opened again: nothing to migrate
}

}  // namespace
}  // namespace brevink
