// The disavow journal in a real brevink.db: the file as users find it with the sqlite3 tool,
// the life of a batch, and the look-up of links already submitted.
#include "table/disavow_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/journal_folder.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::RawDb;

// "2026-12-12T18:34:08Z": ISO 8601, UTC, to the second.
bool IsUtcTime(const std::string& text) {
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

class DisavowJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
        journal_ = std::make_unique<DisavowJournal>(*db_);
    }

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
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Begin("a.com", {"http://x.com/"});  // the WAL file appears with the first write
    ASSERT_EQ(::stat((folder_.DbPath() + "-wal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    RawDb raw(folder_.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.Column("PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('batch')"),
              "id|account|site|created_at|link_count|state|http_status|reason|finished_at|"
              "retry_of");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('batch_link')"), "batch_id|url");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('keep')"), "host|added_at");
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_index_list('batch_link') ORDER BY name"),
              "batch_link_batch|batch_link_url");
    EXPECT_FALSE(raw.Exec("INSERT INTO batch(state) VALUES('done')"));  // the CHECK holds
}

TEST_F(DisavowJournalTest, ReopeningKeepsTheRowsAndANewerFileIsRefused) {
    const int64_t id = Begin("a.com", {"http://x.com/"});
    journal_.reset();
    db_.reset();
    db_ = folder_.Open();
    ASSERT_TRUE(db_);
    EXPECT_EQ(DisavowJournal(*db_).BatchLinks(id), std::vector<std::string>{"http://x.com/"});
    db_.reset();

    RawDb(folder_.DbPath())
        .Exec("PRAGMA user_version=" + std::to_string(kJournalSchemaVersion + 1));
    std::string why;
    EXPECT_FALSE(JournalDb::Open(folder_.DbPath(), &why));
    EXPECT_NE(why.find(Gbk(u8"较新版本")), std::string::npos) << why;
}

TEST(JournalDbOpen, AFileThatCannotBeCreatedSaysWhy) {
    test::JournalFolder folder;
    for (const std::string& path :
         {folder.Folder() + "/missing/brevink.db", folder.Folder()}) {  // no folder; a folder
        std::string why;
        EXPECT_FALSE(JournalDb::Open(path, &why));
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
    EXPECT_EQ(JournalPathBeside("/home/u/.config/brevink/" + Gbk(u8"配置.ini")),
              "/home/u/.config/brevink/brevink.db");
}

TEST_F(DisavowJournalTest, ABatchGoesFromPendingToSentOrFailed) {
    const std::string chinese = Gbk(u8"http://中文.example/页 ~");
    const std::vector<std::string> urls = {"http://b.com/2", chinese, "http://a.com/1"};
    const std::vector<NewBatch> batches = {{"www.example-a.com", urls},
                                           {"www.example-b.com", {urls.data(), 1}}};
    const std::vector<int64_t> ids = journal_->BeginBatches(Gbk(u8"账号"), batches);
    ASSERT_EQ(ids.size(), 2u);

    std::optional<JournalBatch> first = journal_->Batch(ids[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, BatchState::Pending);
    EXPECT_EQ(first->account, Gbk(u8"账号"));
    EXPECT_EQ(first->site, "www.example-a.com");
    EXPECT_EQ(first->linkCount, 3);
    EXPECT_TRUE(IsUtcTime(first->createdAt)) << first->createdAt;
    EXPECT_EQ(first->finishedAt, "");
    EXPECT_EQ(journal_->BatchLinks(ids[0]), urls);  // in the order they went out

    const std::string reason = Gbk(u8"平台拒绝了这一批（status 302：not logged in）");
    EXPECT_TRUE(journal_->FinishBatch(ids[0], true, 200, ""));
    EXPECT_TRUE(journal_->FinishBatch(ids[1], false, 200, reason));
    EXPECT_FALSE(journal_->FinishBatch(ids[1], true, 200, ""));  // finished once only
    EXPECT_FALSE(journal_->FinishBatch(999, true, 200, ""));

    const std::vector<JournalBatch> listed = journal_->Batches();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, ids[1]);  // newest first
    EXPECT_EQ(listed[0].state, BatchState::Failed);
    EXPECT_EQ(listed[0].reason, reason);
    EXPECT_EQ(listed[0].httpStatus, 200);
    EXPECT_TRUE(IsUtcTime(listed[0].finishedAt)) << listed[0].finishedAt;
    EXPECT_EQ(listed[1].state, BatchState::Sent);
    EXPECT_EQ(journal_->Batches(1).size(), 1u);

    // Texts are UTF-8 in the file, for the sqlite3 tool.
    RawDb raw(folder_.DbPath());
    EXPECT_EQ(raw.Column("SELECT url FROM batch_link WHERE url LIKE '%example/%'"),
              "http://中文.example/页 ~");
    EXPECT_EQ(raw.Column("SELECT reason FROM batch WHERE state = 'failed'"),
              "平台拒绝了这一批（status 302：not logged in）");
    EXPECT_EQ(raw.Column("SELECT account || ',' || link_count || ',' || ifnull(retry_of, '-')"
                         " FROM batch ORDER BY id"),
              "账号,3,-|账号,1,-");
}

TEST_F(DisavowJournalTest, ARetryNamesTheBatchItRepeats) {
    const int64_t failed = Begin("a.com", {"http://x.com/"});
    journal_->FinishBatch(failed, false, 0, "no reply");
    const int64_t retry = Begin("a.com", {"http://x.com/"}, failed);
    EXPECT_EQ(journal_->Batch(retry)->retryOf, failed);
    EXPECT_EQ(journal_->Batch(failed)->retryOf, 0);
}

TEST_F(DisavowJournalTest, SubmittedUrlsAreThoseTakenForThatSiteWithTheirFirstDate) {
    const std::string chinese = Gbk(u8"http://中文.example/页");
    const int64_t old = Begin("a.com", {"http://1.com/", chinese});
    const int64_t later = Begin("a.com", {"http://1.com/", "http://2.com/"});
    const int64_t failed = Begin("a.com", {"http://3.com/"});
    const int64_t pending = Begin("a.com", {"http://4.com/"});
    const int64_t otherSite = Begin("b.com", {"http://5.com/"});
    journal_->FinishBatch(old, true, 200, "");
    journal_->FinishBatch(later, true, 200, "");
    journal_->FinishBatch(failed, false, 200, "refused");
    journal_->FinishBatch(otherSite, true, 200, "");
    (void)pending;
    RawDb raw(folder_.DbPath());
    ASSERT_TRUE(raw.Exec("UPDATE batch SET finished_at = '2026-01-02T03:04:05Z' WHERE id = " +
                         std::to_string(old)));
    const std::string laterDate = journal_->Batch(later)->finishedAt;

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
    EXPECT_EQ(journal_->SubmittedUrls("a.com", rows), expected);  // again: the same answer
}

TEST_F(DisavowJournalTest, TwoConnectionsShareTheFile) {
    std::unique_ptr<JournalDb> second = folder_.Open();
    ASSERT_TRUE(second);
    const int64_t id = Begin("a.com", {"http://x.com/"});
    EXPECT_TRUE(DisavowJournal(*second).FinishBatch(id, true, 200, ""));
    EXPECT_EQ(journal_->Batch(id)->state, BatchState::Sent);
}

}  // namespace
}  // namespace brevink
