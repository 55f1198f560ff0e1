// A disavow run the user can see, stop and trust, on the real main window (offscreen) against
// the sandbox: links sent before are skipped unless asked; a big disavow asks with its own
// sentence and 取消 as the default; a long run against a slow platform shows its progress and
// stops after the batch in flight on Esc, on 停止并关闭, or on a signal, the rest journaled as
// not sent; a failed run ends with a warning that points to 提交记录.
#include <QAction>
#include <QCheckBox>

#include "gui/close_on_signal.h"
#include "gui/disavow_test_support.h"
#include "store/disavow_journal.h"

namespace brevink {
namespace {

using test::WaitFor;

class DisavowRunTest : public test::DisavowWindowTest {
  protected:
    // The platform takes its time: every batch waits this long for its answer.
    void StartSlowSandbox() {
        test::SandboxOptions options;
        options.extraArgs = {"--delay", "platform=150"};
        StartSandbox(options);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QAction* StopAction() { return test::Control<QAction>(window.get(), "停止"); }
    // Waits until the status line shows batch `batch` (or a later one) going out.
    bool AwaitBatch(int batch) {
        const QRegularExpression progress(
            QStringLiteral("^正在提交：第 (\\d+)/100 批，成功 (\\d+)，失败 0$"));
        return WaitFor([&] {
            const QRegularExpressionMatch m = progress.match(Status());
            return m.hasMatch() && m.captured(1).toInt() >= batch;
        });
    }
    // Once the run has ended: what it sent and what the journal says of the rest.
    void ExpectStoppedAfterTheBatchInFlight() {
        ASSERT_TRUE(WaitFor([this] {
            return Journal("SELECT COUNT(*) FROM batch WHERE state IN ('pending', 'unknown')") ==
                   "0";
        }));
        const int sent = sandbox->Count("reject");
        EXPECT_GE(sent, 2);
        EXPECT_LT(sent, 100);
        EXPECT_EQ(Journal("SELECT COUNT(*) FROM batch WHERE state = 'sent'"), std::to_string(sent));
        EXPECT_EQ(
            Journal("SELECT COUNT(*) FROM batch WHERE state = 'failed' AND reason = '用户停止'"),
            std::to_string(100 - sent));
    }
    QMessageBox* CloseQuestion() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->objectName() == QStringLiteral("消息框_提交中关闭")) {
                return box;
            }
        }
        return nullptr;
    }
};

// A second disavow of the same ticks sends nothing and the question says why; with the box
// ticked it sends them again.
TEST_F(DisavowRunTest, LinksSentBeforeAreSkippedUnlessAsked) {
    StartSandbox();
    FillTicked(12, {0, 1, 2, 3});
    ASSERT_EQ(RejectTicked(), test::CompletionText());
    ASSERT_EQ(sandbox->Count("reject"), 1);

    links().Clear();
    FillTicked(12, {0, 1, 2, 3, 4, 5});  // 4 of them sent before
    Trigger("拒绝勾选外链");
    const std::string question = AwaitConfirmation();
    const QRegularExpression said(
        QStringLiteral("^将提交 2 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？\n"
                       "其中 4 条已于 \\d{4}-\\d{2}-\\d{2} 提交过，将跳过$"));
    EXPECT_TRUE(said.match(QString::fromStdString(question)).hasMatch()) << question;
    auto* resend = Confirmation()->checkBox();
    ASSERT_NE(resend, nullptr);
    EXPECT_EQ(resend->text(), QStringLiteral("也重新提交已提交过的"));
    EXPECT_FALSE(resend->isChecked());
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    ASSERT_EQ(ReceivedBatches().size(), 2u);
    EXPECT_EQ(ReceivedBatches()[1],
              (std::vector<std::string>{"http://r.example/4", "http://r.example/5"}));

    // All sent before: the question says so, and nothing goes out by default.
    Trigger("拒绝勾选外链");
    EXPECT_TRUE(QString::fromStdString(AwaitConfirmation())
                    .startsWith(QStringLiteral("将提交 0 条外链（0 批）")));
    Confirm();
    EXPECT_EQ(Status(), QStringLiteral("没有提交：勾选的外链都已提交过"));
    EXPECT_EQ(sandbox->Count("reject"), 2);

    // Asked for: all six again, and the question follows the box.
    Trigger("拒绝勾选外链");
    AwaitConfirmation();
    Confirmation()->checkBox()->setChecked(true);
    EXPECT_TRUE(QString::fromStdString(ConfirmationText())
                    .startsWith(QStringLiteral("将提交 6 条外链（1 批）")));
    EXPECT_TRUE(
        QString::fromStdString(ConfirmationText()).contains(QStringLiteral("其中 6 条已于")));
    EXPECT_TRUE(QString::fromStdString(ConfirmationText()).endsWith(QStringLiteral("将再次提交")));
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    ASSERT_EQ(ReceivedBatches().size(), 3u);
    EXPECT_EQ(ReceivedBatches()[2].size(), 6u);
}

// Links whose batch got no answer count as not sent, and the question says how many.
TEST_F(DisavowRunTest, LinksOfAnUnknownBatchAreSentAndCounted) {
    StartSandbox();
    FillTicked(10, {0, 1});
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath());
        ASSERT_NE(db, nullptr);
        DisavowJournal journal(*db);
        const std::vector<std::string> urls{"http://r.example/0"};
        const std::vector<NewBatch> batches{{test::kSite, urls, 0}};
        const std::vector<int64_t> ids = journal.BeginBatches("demo", batches);
        ASSERT_EQ(ids.size(), 1u);
        ASSERT_TRUE(journal.MarkInFlight(ids[0]));
    }
    Trigger("拒绝勾选外链");
    EXPECT_EQ(AwaitConfirmation(),
              "将提交 2 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？\n"
              "1 条上次提交后没有收到平台的回应，结果未知，按未提交处理");
    EXPECT_EQ(Confirmation()->checkBox(), nullptr);  // nothing was sent before
}

// More than half of the list, or more than 10,000 links: a sentence of its own, and Return
// answers 取消.
TEST_F(DisavowRunTest, ABigDisavowHasItsOwnSentenceAndCancelIsTheDefault) {
    StartSandbox();
    const struct {
        int rows;
        int ticked;
        const char* sentence;  // "" for none
    } cases[] = {
        {.rows = 10, .ticked = 5, .sentence = ""},
        {.rows = 10,
         .ticked = 6,
         .sentence = "注意：这次要提交的 6 条外链超过了列表中全部 10 条外链的一半。"},
        {.rows = 30000,
         .ticked = 10001,
         .sentence = "注意：这次要提交 10001 条外链，超过 10000 条。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked);
        std::vector<int> ticked;
        for (int row = 0; row < c.ticked; ++row) {
            ticked.push_back(row);
        }
        links().Clear();
        FillTicked(c.rows, ticked, "http://big" + std::to_string(c.ticked) + ".example/");
        Trigger("拒绝勾选外链");
        const QString question = QString::fromStdString(AwaitConfirmation());
        QMessageBox* box = Confirmation();
        ASSERT_NE(box, nullptr);
        const bool big = *c.sentence != '\0';
        EXPECT_EQ(question.contains(QStringLiteral("注意")), big) << question.toStdString();
        if (big) {
            EXPECT_TRUE(question.contains(QString::fromUtf8(c.sentence))) << question.toStdString();
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("取消"));
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(Confirmation(), nullptr);
            EXPECT_EQ(sandbox->Count("reject"), 0);
        } else {
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("确定"));
            ButtonOf(box, "取消")->click();
            QCoreApplication::processEvents();
        }
    }
}

// 100 batches against a slow platform: the status line counts them, Esc stops the run after
// the batch in flight, the rest are journaled as not sent.
TEST_F(DisavowRunTest, ALongRunShowsProgressAndStopsOnEscape) {
    StartSlowSandbox();
    FillAllTicked(100000);
    EXPECT_FALSE(StopAction()->isEnabled());
    Trigger("拒绝勾选外链");
    Confirm();
    ASSERT_TRUE(AwaitBatch(3)) << Status().toStdString();
    EXPECT_TRUE(StopAction()->isEnabled());
    // The user is back in the main window (the question has gone).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ExpectStoppedAfterTheBatchInFlight();
    const std::string message = AwaitNotice();
    EXPECT_TRUE(toQt(message).startsWith(QStringLiteral("提交已停止：")))
        << toQt(message).toStdString();
    EXPECT_TRUE(toQt(message).endsWith(QStringLiteral("用户停止\n详情见 提交记录")))
        << toQt(message).toStdString();
    EXPECT_FALSE(StopAction()->isEnabled());
}

// Closing the window during a run asks: 继续提交 goes on, 停止并关闭 stops after the batch in
// flight and then closes.
TEST_F(DisavowRunTest, ClosingDuringARunAsksAndStopsBeforeClosing) {
    StartSlowSandbox();
    FillAllTicked(100000);
    Trigger("拒绝勾选外链");
    Confirm();
    ASSERT_TRUE(AwaitBatch(2));
    window->close();
    ASSERT_TRUE(WaitFor([this] { return CloseQuestion() != nullptr; }));
    EXPECT_TRUE(window->isVisible());
    ButtonOf(CloseQuestion(), "继续提交")->click();
    ASSERT_TRUE(AwaitBatch(4));  // still going
    EXPECT_TRUE(window->isVisible());

    window->close();
    ASSERT_TRUE(WaitFor([this] { return CloseQuestion() != nullptr; }));
    ButtonOf(CloseQuestion(), "停止并关闭")->click();
    ASSERT_TRUE(WaitFor([this] { return !window->isVisible(); }));
    ExpectStoppedAfterTheBatchInFlight();
}

// A close by signal stops the same way without asking.
TEST_F(DisavowRunTest, ACloseBySignalStopsWithoutAsking) {
    StartSlowSandbox();
    FillAllTicked(100000);
    Trigger("拒绝勾选外链");
    Confirm();
    ASSERT_TRUE(AwaitBatch(2));
    window->setProperty(kClosedBySignalProperty, true);
    window->close();
    EXPECT_EQ(CloseQuestion(), nullptr);
    ASSERT_TRUE(WaitFor([this] { return !window->isVisible(); }));
    EXPECT_EQ(CloseQuestion(), nullptr);
    ExpectStoppedAfterTheBatchInFlight();
}

// A run that did not succeed: a warning that says where to look, the reason in Chinese.
TEST_F(DisavowRunTest, AFailedRunEndsWithAWarningThatPointsToTheHistory) {
    StartSandbox();
    ASSERT_TRUE(sandbox->SetFault("reject=drop"));
    FillTicked(10, {0});
    Trigger("拒绝勾选外链");
    Confirm();
    ASSERT_TRUE(WaitFor([this] { return !Notices().empty(); }));
    QMessageBox* box = nullptr;
    for (QMessageBox* open : window->findChildren<QMessageBox*>()) {
        if (open->isVisible() && open->objectName() == QStringLiteral("消息框_提交失败")) {
            box = open;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("\n详情见 提交记录")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("没有回应：服务器没有返回任何内容")))
        << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(QStringLiteral("reply"))) << box->text().toStdString();
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
