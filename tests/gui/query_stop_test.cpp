// Stopping a query on the real main window (offscreen) against the sandbox: the start button
// reads "停止查询" while a run goes on, and it, "停止" and Esc each end the run. In the page
// phase the page in flight is read to its end and kept and no later page is asked for; in the
// lookups the run ends without waiting for the answers in flight. The rows read stay, the status
// line says what was read, the button reads "开始查询" again, and brevink.db records the query as
// stopped (pages missing) or complete (every page read, only lookups missing).
#include <QAction>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTest>
#include <string>

#include "gui/main_window_fixture.h"
#include "support/journal_folder.h"

namespace brevink {
namespace {

using test::Control;
using test::RawDb;
using test::WaitFor;

const QString kStopCaption = QStringLiteral("停止查询");

// The user's stop, as the user gives it.
enum class StopBy { StopQueryButton, StopEntry, Escape };

struct StopCase {
    const char* name;
    StopBy by;
};

class QueryStopTest : public test::MainWindowTest, public ::testing::WithParamInterface<StopCase> {
  protected:
    QAction* StopAction() { return Control<QAction>(window.get(), "停止"); }
    void ExpectRunning() {
        EXPECT_EQ(Start()->text(), kStopCaption);
        EXPECT_TRUE(Start()->isEnabled());
        EXPECT_TRUE(StopAction()->isEnabled());
    }
    void StopNow() {
        switch (GetParam().by) {
            case StopBy::StopQueryButton:
                Start()->click();
                break;
            case StopBy::StopEntry:
                Trigger("停止");
                break;
            case StopBy::Escape:
                QTest::keyClick(window.get(), Qt::Key_Escape);
                break;
        }
        EXPECT_EQ(Status(), QStringLiteral("正在停止查询…"));
        EXPECT_EQ(Start()->text(), kStopCaption);
        EXPECT_FALSE(Start()->isEnabled()) << "a stop is asked for once";
        EXPECT_FALSE(StopAction()->isEnabled());
    }
    void WaitForTheEnd() {
        ASSERT_TRUE(WaitFor([this] { return QueryOver(); }));
        EXPECT_FALSE(StopAction()->isEnabled());
        model->FlushToView();
    }
    // The query's row in brevink.db: "state|link_count", once it is there.
    std::string RecordedQuery() {
        std::string row;
        EXPECT_TRUE(WaitFor([&] {
            row = RawDb(Path("brevink.db"))
                      .Column("SELECT state || '|' || link_count FROM query ORDER BY id DESC");
            return !row.empty() && row.rfind("error", 0) != 0;
        })) << row;
        return row;
    }
    // Platform requests that carried `page=k`.
    int PageRequests(int page) {
        int n = 0;
        const std::string wanted = "&page=" + std::to_string(page);
        for (const test::SandboxRecord& request : sandbox->Requests("detail")) {
            const std::string& target = request.target;
            n += target.size() >= wanted.size() &&
                         target.compare(target.size() - wanted.size(), wanted.size(), wanted) == 0
                     ? 1
                     : 0;
        }
        return n;
    }
};

// Page 3 of 30 answers late: the stop comes while it is in flight. Its rows arrive and stay,
// and page 4 is never asked for.
TEST_P(QueryStopTest, InThePagesTheRunEndsAfterThePageInFlight) {
    test::SandboxOptions options;
    options.links = 3000;
    StartSandbox(options);
    // Within the engine's wait for a first byte (a third of its 15 s limit).
    ASSERT_TRUE(sandbox->SetFault("detail=hang&page=3&ms=3000"));
    Start()->click();
    ExpectRunning();
    ASSERT_TRUE(WaitFor([this] { return PageRequests(3) == 1; }));
    ASSERT_TRUE(WaitFor([this] { return Status() == QStringLiteral("正在读取第 3/30 页"); }))
        << Status().toStdString();
    StopNow();
    WaitForTheEnd();

    EXPECT_EQ(PageRequests(4), 0);
    EXPECT_EQ(model->rowCount(), 300);
    EXPECT_EQ(links().RowCount(), 300u);
    EXPECT_EQ(Status(), QStringLiteral("查询已停止：300 条外链"));
    EXPECT_EQ(RecordedQuery(), "stopped|300");
}

// The rank service does not answer: the stop comes while the rank questions wait. The run ends
// without waiting for them, every row stays, and the query is complete (every page was read).
TEST_P(QueryStopTest, InTheLookupsTheRunEndsWithTheRowsKept) {
    StartSandbox();
    ASSERT_TRUE(sandbox->SetFault("rank=hang&ms=30000"));
    Control<QCheckBox>(window.get(), "选择框_查标题")->setChecked(false);
    Control<QCheckBox>(window.get(), "选择框_查权重")->setChecked(true);
    Start()->click();
    ASSERT_TRUE(WaitFor([this] { return sandbox->Count("rank") > 0; }));
    ASSERT_TRUE(WaitFor([this] { return Status().startsWith(QStringLiteral("正在查权重 ")); }))
        << Status().toStdString();
    EXPECT_FALSE(Status().contains(QStringLiteral("标题"))) << "only the lookup that runs";
    ExpectRunning();
    StopNow();
    WaitForTheEnd();

    EXPECT_EQ(model->rowCount(), 250);
    const QRegularExpressionMatch done =
        QRegularExpression(QStringLiteral("^查询已停止：250 条外链（权重 0/(\\d+)）$"))
            .match(Status());
    ASSERT_TRUE(done.hasMatch()) << Status().toStdString();
    EXPECT_GT(done.captured(1).toInt(), 0);
    EXPECT_TRUE(globals.table.RanksDone);
    EXPECT_EQ(RecordedQuery(), "complete|250");
}

INSTANTIATE_TEST_SUITE_P(Commands, QueryStopTest,
                         ::testing::Values(StopCase{"StopQueryButton", StopBy::StopQueryButton},
                                           StopCase{"StopEntry", StopBy::StopEntry},
                                           StopCase{"Escape", StopBy::Escape}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
