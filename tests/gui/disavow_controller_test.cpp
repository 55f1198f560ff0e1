// "拒绝勾选外链" on the real main window (offscreen) against the sandbox: refusals on the status
// line before any request, the confirmation (Return sends, Esc and 取消 send nothing), exact
// batches and their journal, kept hosts left out, a journal that cannot be opened, and the rows
// already submitted marked after the next query of the same site.
#include <QLineEdit>
#include <QRegularExpression>
#include <fstream>

#include "gui/disavow_test_support.h"
#include "store/keep_list.h"

namespace brevink {
namespace {

using test::Control;
using test::WaitFor;

class DisavowControllerTest : public test::DisavowWindowTest {};

TEST_F(DisavowControllerTest, WhatCannotBeRightIsRefusedOnTheStatusLineBeforeAnyRequest) {
    StartSandbox();
    const std::string session = globals.AccountSession;
    const struct {
        bool ticked;
        bool loggedIn;
        bool site;
        const char* status;
    } cases[] = {
        {false, true, true, "没有勾选的外链"},
        {false, false, false, "没有勾选的外链"},
        {true, false, true, "请先登录"},
        {true, true, false, "请先选择网站"},
    };
    FillTicked(3, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        links().Tick(c.ticked ? TickOp::Check : TickOp::Uncheck, nullptr, links().Generation());
        globals.AccountSession = c.loggedIn ? session : "";
        test::Control<QComboBox>(window.get(), "组合框_域名")->setCurrentIndex(c.site ? 0 : -1);
        Trigger("拒绝勾选外链");
        QCoreApplication::processEvents();
        EXPECT_EQ(Status().toStdString(), c.status);
        EXPECT_EQ(Confirmation(), nullptr);
        EXPECT_TRUE(Notices().empty());
        EXPECT_TRUE(Start()->isEnabled());
    }
    EXPECT_EQ(sandbox->Count("reject"), 0);
    EXPECT_FALSE(std::ifstream(DbPath()).good());  // nothing to journal, no file made
}

// One link and 1001 links (one full batch and one of a single link): the confirmation names
// them, nothing goes out before Return, then exactly the ticked links in their order, each
// batch journaled as sent with its links.
TEST_F(DisavowControllerTest, ReturnOnTheConfirmationSendsTheTickedLinksInExactBatches) {
    StartSandbox();
    // The journal names the account logged in, not what the box holds since.
    Control<QLineEdit>(window.get(), "编辑框_帐号")->setText(QStringLiteral("someone-else"));
    const struct {
        int ticked;
        int rows;  // not more than twice the ticked: no big disavow, Return confirms
        const char* question;
        std::vector<size_t> batchSizes;
    } cases[] = {
        {.ticked = 1,
         .rows = 3,
         .question = "将提交 1 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？",
         .batchSizes = {1}},
        {.ticked = 1001,
         .rows = 2003,
         .question = "将提交 1001 条外链（2 批）到 www.example-a.com 的拒绝外链，确定吗？",
         .batchSizes = {1000, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked);
        ASSERT_TRUE(sandbox->Reset());
        links().Clear();
        std::vector<int> ticked;
        for (int row = 1; row <= c.ticked; ++row) {
            ticked.push_back(row);  // row 0 and the last row stay unticked
        }
        // Links of their own per case: none was sent before.
        const std::vector<std::string> urls =
            FillTicked(c.rows, ticked, "http://r" + std::to_string(c.ticked) + ".example/");
        Trigger("拒绝勾选外链");
        EXPECT_EQ(AwaitConfirmation(), c.question);
        EXPECT_TRUE(Start()->isEnabled());
        EXPECT_EQ(sandbox->Count("reject"), 0);
        QTest::keyClick(Confirmation(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(Confirmation(), nullptr);
        EXPECT_FALSE(Start()->isEnabled());
        ASSERT_TRUE(WaitFor([this] { return !Notices().empty(); }));
        EXPECT_EQ(Notices(), std::vector<std::string>{test::CompletionText()});
        EXPECT_FALSE(Start()->isEnabled());  // until the message is closed
        CloseNotices();
        EXPECT_TRUE(Start()->isEnabled());

        std::vector<std::string> received;
        std::vector<size_t> sizes;
        for (const std::vector<std::string>& batch : ReceivedBatches()) {
            sizes.push_back(batch.size());
            received.insert(received.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(sizes, c.batchSizes);
        EXPECT_EQ(received, urls);
        const std::string last =
            "(SELECT MAX(id) - " + std::to_string(sizes.size()) + " FROM batch)";
        EXPECT_EQ(
            Journal("SELECT account || ' ' || state || ' ' || link_count || ' ' || site FROM batch"
                    " WHERE id > " +
                    last + " ORDER BY id"),
            sizes.size() == 1 ? "demo sent 1 www.example-a.com"
                              : "demo sent 1000 www.example-a.com|demo sent 1 www.example-a.com");
        EXPECT_EQ(Journal("SELECT COUNT(*) FROM batch_link WHERE batch_id > " + last),
                  std::to_string(urls.size()));
    }
}

// Esc and 取消 close the question and send nothing; a run confirmed afterwards is the only one
// the platform and the journal see.
TEST_F(DisavowControllerTest, EscapeOrCancelSendsNothing) {
    StartSandbox();
    const std::vector<std::string> urls = FillTicked(4, {0, 3});
    const std::function<void(QMessageBox*)> cancels[] = {
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("取消")) {
                    button->click();
                }
            }
        },
    };
    for (const auto& cancel : cancels) {
        Trigger("拒绝勾选外链");
        AwaitConfirmation();
        ASSERT_NE(Confirmation(), nullptr);
        cancel(Confirmation());
        QCoreApplication::processEvents();
        EXPECT_EQ(Confirmation(), nullptr);
        EXPECT_TRUE(Notices().empty());
        EXPECT_TRUE(Start()->isEnabled());
    }
    EXPECT_EQ(test::CompletionText(), RejectTicked());
    EXPECT_EQ(ReceivedBatches(), std::vector<std::vector<std::string>>{urls});
    EXPECT_EQ(Journal("SELECT COUNT(*) FROM batch"), "1");
}

// Kept hosts in every URL form, and the subdomains of a kept domain, are left out; the question
// says how many, and how many could not be read at all.
TEST_F(DisavowControllerTest, LinksOfKeptHostsAreLeftOutAndTheQuestionSaysHowMany) {
    StartSandbox();
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath());
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(KeepList(*db).Add("Kept.Example", KeepKind::Host));
        ASSERT_TRUE(KeepList(*db).Add("kept2.example", KeepKind::Domain));
    }
    std::vector<test::RowSpec> rows{{.url = "http://kept.example/a", .checked = true},
                                    {.url = "http://r.example/1", .checked = true},
                                    {.url = "https://KEPT.example/b?x", .checked = true},
                                    {.url = "http://kept.example?x=1", .checked = true},
                                    {.url = "http://user@kept.example./g", .checked = true},
                                    {.url = "http://deep.sub.kept2.example/", .checked = true},
                                    {.url = "http://[bad/", .checked = true},
                                    {.url = "http://r.example/2"}};
    test::AddRows(links(), rows);
    model->FlushToView();
    Trigger("拒绝勾选外链");
    EXPECT_EQ(AwaitConfirmation(),
              "将提交 1 条外链（1 批）到 www.example-a.com 的拒绝外链，确定吗？\n"
              "已跳过保留名单中的 5 条\n"
              "1 条外链读不出域名，不会提交");
    Confirm();
    EXPECT_EQ(AwaitNotice(), test::CompletionText());
    EXPECT_EQ(ReceivedBatches(), std::vector<std::vector<std::string>>{{"http://r.example/1"}});
}

// The settings folder lies under a regular file: brevink.db cannot be made there.
TEST_F(DisavowControllerTest, AJournalThatCannotBeOpenedSendsNothingAndSaysWhy) {
    StartSandbox();
    const std::string file = settings.dir() + "/not-a-folder";
    std::ofstream(file) << "x";
    window->StopRuns();
    globals.settingsPath = file + "/sub/配置.ini";
    window = std::make_unique<MainWindow>(globals);
    model = &window->linkModel();
    test::Control<QComboBox>(window.get(), "组合框_域名")->addItem(QString::fromUtf8(test::kSite));
    FillTicked(3, {0, 1});
    Trigger("拒绝勾选外链");
    const QString prefix = QStringLiteral("提交记录无法打开，没有发送任何外链：");
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(prefix); })) << Status().toStdString();
    EXPECT_GT(Status().size(), prefix.size());
    EXPECT_EQ(Confirmation(), nullptr);
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(Start()->isEnabled());
    EXPECT_EQ(sandbox->Count("reject"), 0);
}

// Another program holds brevink.db in exclusive locking mode when the window starts: the
// status line says the keep-list could not be read, a disavow sends nothing, and the disavow
// file is not written.
TEST_F(DisavowControllerTest, AKeepListLockedAtStartSaysSoAndNothingIsSentOrWritten) {
    StartSandbox();
    window->StopRuns();
    window.reset();
    {
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath());
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(KeepList(*db).Add("kept.example", KeepKind::Host));
    }
    test::RawDb other(DbPath());
    ASSERT_TRUE(
        other.Exec("PRAGMA locking_mode=EXCLUSIVE; INSERT INTO keep(host) VALUES('x.example')"));
    window = std::make_unique<MainWindow>(globals);
    model = &window->linkModel();
    window->show();
    test::Control<QComboBox>(window.get(), "组合框_域名")->addItem(QString::fromUtf8(test::kSite));
    const QString loadFailed = QStringLiteral("保留名单无法读取：");
    ASSERT_TRUE(WaitFor([&] { return Status().startsWith(loadFailed); })) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("locked"))) << Status().toStdString();

    FillTicked(3, {0, 1, 2});
    Trigger("拒绝勾选外链");
    ASSERT_TRUE(WaitFor([&] {
        return Status().startsWith(QStringLiteral("提交记录无法打开，没有发送任何外链："));
    })) << Status().toStdString();
    EXPECT_EQ(Confirmation(), nullptr);
    EXPECT_EQ(sandbox->Count("reject"), 0);
}

// After a run, the rows it sent are grey with the date; a second query of the same site marks
// the same links in its new rows, and "取消勾选已提交的" unticks exactly those.
TEST_F(DisavowControllerTest, SubmittedLinksAreMarkedAfterTheNextQueryAndCanBeUnticked) {
    StartSandbox();
    const auto query = [this] {
        Start()->click();
        ASSERT_TRUE(WaitFor([this] { return QueryOver(); }));
        model->FlushToView();
        ASSERT_EQ(model->rowCount(), 250);
    };
    query();
    for (int row = 0; row < 250; ++row) {
        ASSERT_FALSE(Grey(row)) << row;
    }
    const std::vector<size_t> chosen{3, 4, 100, 249};
    links().Tick(TickOp::Check, &chosen, model->ShownGeneration());
    std::vector<std::string> sent;
    for (const size_t row : chosen) {
        sent.push_back(links().Cell(row, 1));
    }
    ASSERT_EQ(RejectTicked(), test::CompletionText());
    ASSERT_TRUE(WaitFor([this] { return Grey(3); }));

    query();  // new rows: the marks come from the journal again
    ASSERT_TRUE(WaitFor([this] { return Grey(3); }));
    // The anchor cell's tooltip: its full text, then when the row was submitted.
    const QRegularExpression tip(
        QStringLiteral("(^|\n)已于 \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} 提交拒绝$"));
    std::vector<std::string> grey;
    for (int row = 0; row < 250; ++row) {
        if (Grey(row)) {
            grey.push_back(links().Cell(static_cast<size_t>(row), 1));
            EXPECT_TRUE(tip.match(Tip(row)).hasMatch()) << Tip(row).toStdString();
        } else {
            EXPECT_EQ(Tip(row), model->data(model->index(row, 2), Qt::DisplayRole).toString())
                << row;
        }
    }
    EXPECT_EQ(grey, sent);

    Trigger("全部勾选");
    Trigger("取消勾选已提交的");
    EXPECT_EQ(Status(), QStringLiteral("已取消勾选 4 条已提交的外链"));
    for (int row = 0; row < 250; ++row) {
        EXPECT_EQ(links().Checked(static_cast<size_t>(row)), !Grey(row)) << row;
        EXPECT_EQ(model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked,
                  !Grey(row))
            << row;
    }
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
