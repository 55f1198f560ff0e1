// The "提交记录" window on the real main window (offscreen) against the sandbox: a platform that
// refuses batch 2 of 3 leaves sent/failed/sent, listed newest first; only failed and pending
// batches can be sent again, not while a run is active, after the same confirmation, as new
// batches naming the old ones; only the links the platform took are marked submitted.
#include <QTreeWidget>

#include "gui/disavow_history_window.h"
#include "gui/disavow_test_support.h"
#include "table/disavow_journal.h"

namespace brevink {
namespace {

using test::kSite;
using test::WaitFor;

enum Column { kBatch, kTime, kSiteColumn, kLinks, kState, kReason, kRetryOf };

class DisavowHistoryTest : public test::DisavowWindowTest {
  protected:
    DisavowHistoryWindow* OpenHistory() {
        Trigger("提交记录…");
        auto* history = window->findChild<DisavowHistoryWindow*>();
        EXPECT_NE(history, nullptr);
        EXPECT_TRUE(history != nullptr && history->isVisible());
        return history;
    }
    QTreeWidget* List(DisavowHistoryWindow* history) {
        return test::Control<QTreeWidget>(history, "列表_提交记录");
    }
    QPushButton* Retry(DisavowHistoryWindow* history) {
        return test::Control<QPushButton>(history, "按钮_重新提交");
    }
    // One column of every listed batch, top to bottom.
    std::vector<std::string> Listed(DisavowHistoryWindow* history, int column) {
        std::vector<std::string> texts;
        QTreeWidget* list = List(history);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            texts.push_back(list->topLevelItem(row)->text(column).toStdString());
        }
        return texts;
    }
    void Select(DisavowHistoryWindow* history, const std::vector<int>& rows) {
        QTreeWidget* list = List(history);
        list->clearSelection();
        for (const int row : rows) {
            list->topLevelItem(row)->setSelected(true);
        }
    }
};

TEST_F(DisavowHistoryTest, ARefusedBatchIsListedFailedAndItsRetrySendsOneNewBatch) {
    StartSandbox();
    ASSERT_TRUE(sandbox->SetFault("reject=refuse&nth=2"));
    FillAllTicked(3000);
    Trigger("拒绝勾选外链");
    Confirm();
    ASSERT_TRUE(WaitFor([this] { return !Notices().empty(); }));
    EXPECT_NE(Notices().front().find(Gbk(u8"成功 2000 条（2 批），失败 1000 条（1 批）")),
              std::string::npos)
        << toQt(Notices().front()).toStdString();

    DisavowHistoryWindow* history = OpenHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Listed(history, kState), (std::vector<std::string>{"成功", "失败", "成功"}));
    EXPECT_EQ(Listed(history, kSiteColumn), std::vector<std::string>(3, kSite));
    EXPECT_EQ(Listed(history, kLinks), std::vector<std::string>(3, "1000"));
    const std::vector<std::string> ids = Listed(history, kBatch);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "1"}));
    const std::vector<std::string> reasons = Listed(history, kReason);
    EXPECT_TRUE(reasons[0].empty() && reasons[2].empty());
    EXPECT_NE(reasons[1].find("refused"), std::string::npos) << reasons[1];
    EXPECT_FALSE(Listed(history, kTime)[0].empty());

    // Only failed and pending batches go again, and not while the run's message is open.
    Select(history, {1});
    EXPECT_FALSE(Retry(history)->isEnabled());
    CloseNotices();
    EXPECT_TRUE(Retry(history)->isEnabled());
    Select(history, {0, 2});
    EXPECT_FALSE(Retry(history)->isEnabled());

    // Only the links the platform took are marked.
    ASSERT_TRUE(WaitFor([this] { return Grey(0); }));
    EXPECT_TRUE(Grey(999) && Grey(2000) && Grey(2999));
    EXPECT_FALSE(Grey(1000) || Grey(1999));

    const std::vector<std::vector<std::string>> first = ReceivedBatches();
    ASSERT_EQ(first.size(), 3u);
    Select(history, {0, 1, 2});  // the sent ones in the selection are passed over
    Retry(history)->click();
    EXPECT_EQ(ConfirmationText(),
              "将提交 1000 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？");
    EXPECT_EQ(sandbox->Count("reject"), 3);
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    const std::vector<std::vector<std::string>> all = ReceivedBatches();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3], first[1]);
    EXPECT_EQ(
        Journal("SELECT state || ' ' || link_count || ' ' || retry_of FROM batch WHERE id = 4"),
        "sent 1000 2");
    EXPECT_EQ(Journal("SELECT state FROM batch WHERE id = 2"), "failed");  // the record stays
    EXPECT_EQ(Listed(history, kBatch), (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(Listed(history, kRetryOf)[0], "2");
    EXPECT_EQ(Listed(history, kState)[0], "成功");
    ASSERT_TRUE(WaitFor([this] { return Grey(1000); }));
    EXPECT_TRUE(Grey(1999));
}

// A batch that never got an answer (the program ended while it was in flight).
TEST_F(DisavowHistoryTest, APendingBatchIsShownAsSuchAndCanBeSentAgain) {
    StartSandbox();
    const std::vector<std::string> urls{"http://p.example/1", "http://p.example/2"};
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath());
        ASSERT_NE(db, nullptr);
        DisavowJournal journal(*db);
        const NewBatch batch{kSite, urls, 0};
        ASSERT_EQ(journal.BeginBatches("demo", {&batch, 1}).size(), 1u);
    }
    DisavowHistoryWindow* history = OpenHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Listed(history, kState), std::vector<std::string>{"未确认"});
    EXPECT_FALSE(Retry(history)->isEnabled());
    Select(history, {0});
    ASSERT_TRUE(Retry(history)->isEnabled());

    Retry(history)->click();
    EXPECT_EQ(ConfirmationText(),
              "将提交 2 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？");
    QTest::keyClick(Confirmation(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(sandbox->Count("reject"), 0);

    Retry(history)->click();
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    EXPECT_EQ(ReceivedBatches(), std::vector<std::vector<std::string>>{urls});
    EXPECT_EQ(Journal("SELECT state || ' ' || IFNULL(retry_of, '-') FROM batch ORDER BY id"),
              "pending -|sent 1");
    EXPECT_EQ(Listed(history, kState), (std::vector<std::string>{"成功", "未确认"}));
}

TEST_F(DisavowHistoryTest, WithoutASessionARetryIsRefusedOnTheStatusLine) {
    StartSandbox();
    FillAllTicked(2);
    ASSERT_TRUE(sandbox->SetFault("reject=refuse"));
    RejectTicked();
    DisavowHistoryWindow* history = OpenHistory();
    ASSERT_NE(history, nullptr);
    Select(history, {0});
    globals.AccountSession.clear();
    Retry(history)->click();
    EXPECT_EQ(Confirmation(), nullptr);
    EXPECT_EQ(Status(), QStringLiteral("请先登录"));
    EXPECT_EQ(sandbox->Count("reject"), 1);
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
