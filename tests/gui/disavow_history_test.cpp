// The "提交记录" window on the real main window (offscreen) against the sandbox: a platform that
// refuses batch 2 of 3 leaves sent/failed/sent, listed newest first; only failed and pending
// batches can be sent again, not while a run is active, after the same confirmation, as new
// batches naming the old ones; only the links the platform took are marked submitted.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "gui/disavow_history_window.h"
#include "gui/disavow_test_support.h"
#include "store/disavow_journal.h"
#include "store/keep_list.h"

namespace brevink {
namespace {

using test::kSite;
using test::WaitFor;

enum Column { kBatch, kTime, kSiteColumn, kLinks, kState, kReason, kRetryOf };

class DisavowHistoryTest : public test::DisavowWindowTest {
  protected:
    // The window, once the journal's batches (`rows` of them) are listed: they are read off
    // the UI thread.
    DisavowHistoryWindow* OpenHistory(int rows) {
        Trigger("提交记录…");
        auto* history = window->findChild<DisavowHistoryWindow*>();
        EXPECT_NE(history, nullptr);
        EXPECT_TRUE(history != nullptr && history->isVisible());
        if (history != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return List(history)->topLevelItemCount() == rows; }));
        }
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
    EXPECT_NE(Notices().front().find(Gb18030(u8"成功 2000 条（2 批），失败 1000 条（1 批）")),
              std::string::npos)
        << toQt(Notices().front()).toStdString();

    DisavowHistoryWindow* history = OpenHistory(3);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Listed(history, kState), (std::vector<std::string>{"已提交", "失败", "已提交"}));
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
    EXPECT_EQ(AwaitConfirmation(),
              "将提交 1000 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？");
    EXPECT_EQ(sandbox->Count("reject"), 3);
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    ASSERT_TRUE(WaitFor([&] { return List(history)->topLevelItemCount() == 4; }));
    const std::vector<std::vector<std::string>> all = ReceivedBatches();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3], first[1]);
    EXPECT_EQ(
        Journal("SELECT state || ' ' || link_count || ' ' || retry_of FROM batch WHERE id = 4"),
        "sent 1000 2");
    // The record stays, resolved by the retry, and can no longer be sent again.
    EXPECT_EQ(Journal("SELECT state || ' ' || resolved_by FROM batch WHERE id = 2"), "failed 4");
    EXPECT_EQ(Listed(history, kBatch), (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(Listed(history, kRetryOf)[0], "2");
    EXPECT_EQ(Listed(history, kState),
              (std::vector<std::string>{"已提交", "已提交", "失败，已重试 (#4)", "已提交"}));
    Select(history, {2});
    EXPECT_FALSE(Retry(history)->isEnabled());
    EXPECT_FALSE(test::Control<QAction>(history, "重新提交")->isEnabled());
    ASSERT_TRUE(WaitFor([this] { return Grey(1000); }));
    EXPECT_TRUE(Grey(1999));
    // The retried batch is not counted among the open failures; links are counted too.
    EXPECT_EQ(test::Control<QLabel>(history, "标签_提交记录")->text(),
              QStringLiteral("共 4 批（4000 条外链），失败 0 批（0 条），结果未知 0 批（0 条），"
                             "待发送 0 批（0 条），已重试 1 批"));

    // The current batch's links under the table, as they went out.
    List(history)->setCurrentItem(List(history)->topLevelItem(2));
    auto* shown = test::Control<QPlainTextEdit>(history, "文本_批次外链");
    ASSERT_TRUE(WaitFor([&] { return !shown->toPlainText().isEmpty(); }));
    QStringList expected;
    for (const std::string& url : first[1]) {
        expected.append(toQt(url));
    }
    EXPECT_EQ(shown->toPlainText(), expected.join('\n'));
    // Exported as a UTF-8 list, one URL a line.
    const QString file = QString::fromStdString(Path("batch2.txt"));
    emit history->exportRequested(2, file);
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(QStringLiteral("已导出批次 2")); }))
        << Status().toStdString();
    EXPECT_EQ(test::ReadFileBytes(Path("batch2.txt")), UrlListFile(expected).toStdString());

    // Filters: by state, then by a site no batch has.
    auto* state = test::Control<QComboBox>(history, "组合框_状态筛选");
    const auto shownIds = [&] {
        std::vector<std::string> ids;
        for (int row = 0; row < List(history)->topLevelItemCount(); ++row) {
            if (!List(history)->topLevelItem(row)->isHidden()) {
                ids.push_back(List(history)->topLevelItem(row)->text(kBatch).toStdString());
            }
        }
        return ids;
    };
    state->setCurrentText(QStringLiteral("已重试"));
    EXPECT_EQ(shownIds(), std::vector<std::string>{"2"});
    state->setCurrentText(QStringLiteral("失败"));
    EXPECT_TRUE(shownIds().empty());
    state->setCurrentText(QStringLiteral("全部状态"));
    auto* site = test::Control<QComboBox>(history, "组合框_网站筛选");
    EXPECT_EQ(site->count(), 2);  // 全部网站 and the one site
    site->setCurrentText(QString::fromUtf8(kSite));
    EXPECT_EQ(shownIds().size(), 4u);
}

// Batches a crash left behind: the one in flight 'unknown', the next never sent ('pending').
// Both are named as such and can be sent again, less the links kept since (a domain entry
// here); the question and the run's message say how many were left out.
TEST_F(DisavowHistoryTest, UnknownAndPendingBatchesAreNamedAndTheirRetryHonoursTheKeepList) {
    StartSandbox();
    const std::vector<std::string> first{"http://p.example/1", "http://sub.kept.example/2"};
    const std::vector<std::string> second{"http://p.example/3"};
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath());
        ASSERT_NE(db, nullptr);
        DisavowJournal journal(*db);
        const std::vector<NewBatch> batches{{kSite, first, 0}, {kSite, second, 0}};
        const std::vector<int64_t> ids = journal.BeginBatches("demo", batches);
        ASSERT_EQ(ids.size(), 2u);
        ASSERT_TRUE(journal.MarkInFlight(ids[0]));
        ASSERT_TRUE(KeepList(*db).Add("kept.example", KeepKind::Domain));
    }
    DisavowHistoryWindow* history = OpenHistory(2);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Listed(history, kState), (std::vector<std::string>{"待发送", "结果未知"}));
    EXPECT_FALSE(Retry(history)->isEnabled());
    Select(history, {1});
    ASSERT_TRUE(Retry(history)->isEnabled());

    Retry(history)->click();
    EXPECT_EQ(AwaitConfirmation(),
              "将提交 1 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？\n"
              "已跳过保留名单中的 1 条");
    QTest::keyClick(Confirmation(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(sandbox->Count("reject"), 0);

    Select(history, {0, 1});
    Retry(history)->click();
    EXPECT_EQ(AwaitConfirmation(),
              "将提交 2 条外链（2 批）到 www.example-a.com 的拒绝外链，确定吗？\n"
              "已跳过保留名单中的 1 条");
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText() + Gb18030(u8"\n已跳过保留名单中的 1 条"));
    std::vector<std::vector<std::string>> received = ReceivedBatches();
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"http://p.example/1"},
                                                               {"http://p.example/3"}}));
    EXPECT_EQ(Journal("SELECT state || ' ' || IFNULL(retry_of, '-') || ' ' ||"
                      " IFNULL(resolved_by, '-') FROM batch ORDER BY id"),
              "unknown - 4|pending - 3|sent 2 -|sent 1 -");
    ASSERT_TRUE(WaitFor([&] { return List(history)->topLevelItemCount() == 4; }));
    EXPECT_EQ(Listed(history, kState),
              (std::vector<std::string>{"已提交", "已提交", "待发送，已重试 (#3)",
                                        "结果未知，已重试 (#4)"}));
}

TEST_F(DisavowHistoryTest, WithoutASessionARetryIsRefusedOnTheStatusLine) {
    StartSandbox();
    FillAllTicked(2);
    ASSERT_TRUE(sandbox->SetFault("reject=refuse"));
    RejectTicked();
    DisavowHistoryWindow* history = OpenHistory(1);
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
