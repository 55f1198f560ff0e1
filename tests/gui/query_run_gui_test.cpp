// The start-query button on the real main window (offscreen) against the sandbox: the click,
// the rows arriving in the link list, the check boxes read after the last page, the status
// line through success and every kind of failure, the hostile site's links shown intact, and
// closing the window while a run is going.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

#include "gui/app_test_support.h"
#include "gui/link_model.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "support/sandbox_process.h"
#include "table/link_columns.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::Control;

constexpr int kHangGuardMs = 60000;  // only a hang takes this long
const QString kQuerying = QStringLiteral("正在查询…");

bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kHangGuardMs);
}

// A text as a cell shows it: control characters as spaces.
QString AsShown(const std::string& utf8) {
    std::string shown = utf8;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return QString::fromStdString(shown);
}

// The list's column header (a tree view's header, a table view's horizontal one).
QHeaderView* ColumnHeader(QAbstractItemView* view) {
    for (QHeaderView* header : view->findChildren<QHeaderView*>()) {
        if (header->orientation() == Qt::Horizontal) {
            return header;
        }
    }
    return nullptr;
}

class QueryRunGuiTest : public ::testing::Test {
  protected:
    void Open(const test::SandboxOptions& options = {}) {
        sandbox = std::make_unique<test::SandboxProcess>(options);
        ASSERT_TRUE(sandbox->Started()) << sandbox->Error();
        globals.settingsPath = settings.path();
        globals.endpoints = sandbox->Endpoints();
        globals.AccountSession = sandbox->SessionCookie();
        window = std::make_unique<MainWindow>(globals);
        model = &window->linkModel();
        ASSERT_NE(model, nullptr);
        Site()->addItem(QStringLiteral("www.example-a.com"));
        Site()->addItem(QStringLiteral("fewer.example-e.org"));
        if (options.hostile) {
            Site()->addItem(QStringLiteral("hostile.example"));
        }
        window->show();
    }
    void TearDown() override {
        if (window) {
            window->StopRuns();
        }
    }

    QComboBox* Site() { return Control<QComboBox>(window.get(), "组合框_域名"); }
    QCheckBox* Titles() { return Control<QCheckBox>(window.get(), "选择框_查标题"); }
    QCheckBox* Ranks() { return Control<QCheckBox>(window.get(), "选择框_查权重"); }
    QPushButton* Start() { return Control<QPushButton>(window.get(), "按钮_开始查询"); }
    QString Status() { return Control<QLabel>(window.get(), "标签_状态")->text(); }
    QString Shown(int row, int column) {
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }
    QStringList Column(int column) {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << Shown(row, column);
        }
        return texts;
    }
    int TitledRows(int rows) {
        int titled = 0;
        for (int row = 0; row < rows; ++row) {
            titled += Shown(row, 3).isEmpty() ? 0 : 1;
        }
        return titled;
    }
    bool RunOver() {
        return !globals.table.QueryRunning && Start()->text() == QStringLiteral("开始查询") &&
               Start()->isEnabled();
    }
    // Clicks 开始查询 without lookups and waits for the run's end, the last rows shown.
    void RunQuery() {
        Titles()->setChecked(false);
        Ranks()->setChecked(false);
        QTest::mouseClick(Start(), Qt::LeftButton);
        EXPECT_EQ(Status(), kQuerying);
        ASSERT_TRUE(WaitFor([this] { return RunOver(); }));
        model->FlushToView();
    }
    void ExpectNumbered(int rows) {
        ASSERT_EQ(model->rowCount(), rows);
        for (int row = 0; row < rows; ++row) {
            ASSERT_EQ(Shown(row, 0), QString::number(row + 1));
        }
    }

    test::TempSettings settings;
    std::unique_ptr<test::SandboxProcess> sandbox;
    Globals globals;
    std::unique_ptr<MainWindow> window;
    LinkModel* model = nullptr;
};

TEST_F(QueryRunGuiTest, ClickFillsTheListAndShowsTheEndInTheStatusLine) {
    Open();
    auto* view = Control<QAbstractItemView>(window.get(), "超级列表框1");
    ASSERT_EQ(view->model(), model);
    const int widths[] = {80, 150, 100, 185, 65, 40};
    QHeaderView* header = ColumnHeader(view);
    ASSERT_NE(header, nullptr);
    for (int column = 0; column < kLinkColumns; ++column) {
        if (column != 1) {  // the URL column takes what the others leave
            EXPECT_EQ(header->sectionSize(column), widths[column]);
        }
    }
    EXPECT_GE(header->sectionSize(1), widths[1]);
    EXPECT_FALSE(globals.table.TitlesDone || globals.table.RanksDone);

    Start()->click();
    EXPECT_EQ(Status(), kQuerying);
    EXPECT_EQ(Start()->text(), QStringLiteral("停止查询"));
    EXPECT_TRUE(globals.table.QueryRunning);
    EXPECT_TRUE(settings.Exists()) << "the click saves the settings";
    ASSERT_TRUE(WaitFor([this] { return RunOver(); }));
    ASSERT_TRUE(WaitFor([this] { return model->rowCount() == 250; }));
    ExpectNumbered(250);
    EXPECT_EQ(Shown(0, 2), QStringLiteral("优质外链1号"));
    EXPECT_EQ(globals.table.LinkRecords.RowCount(), 250u);
    EXPECT_TRUE(globals.table.TitlesDone && globals.table.RanksDone);
    EXPECT_FALSE(globals.table.PagePhase);
    ASSERT_TRUE(WaitFor([this] { return Status().contains(QStringLiteral("250")); }));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("查询完成"))) << Status().toStdString();
    // The newest row was scrolled into view.
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(model->index(249, 0))));
}

TEST_F(QueryRunGuiTest, WithoutASessionTheClickAsksForALogin) {
    Open();
    globals.AccountSession.clear();
    Start()->click();
    EXPECT_EQ(Status(), QStringLiteral("请先登录"));
    EXPECT_TRUE(Start()->isEnabled());
    EXPECT_FALSE(globals.table.QueryRunning);
    QCoreApplication::processEvents();
    EXPECT_EQ(sandbox->Count("detail"), 0);
}

TEST_F(QueryRunGuiTest, CheckBoxesAreReadAfterTheLastPage) {
    test::SandboxOptions slow;
    slow.delayMs = 100;  // five platform requests: half a second of page phase
    Open(slow);
    Titles()->setChecked(false);
    Ranks()->setChecked(true);
    Site()->setCurrentIndex(1);
    Start()->click();
    Titles()->setChecked(true);  // while the pages arrive
    Ranks()->setChecked(false);
    ASSERT_TRUE(WaitFor([this] { return RunOver(); }));
    model->FlushToView();
    EXPECT_EQ(model->rowCount(), 120);
    EXPECT_EQ(sandbox->Count("page"), 120);
    EXPECT_EQ(sandbox->Count("rank"), 0);
    EXPECT_TRUE(globals.table.RankQueue.empty());  // no rank task made
    const std::string firstUrl = globals.table.LinkRecords.UrlOf(0);
    EXPECT_EQ(Shown(0, 3), QString::fromStdString(sandbox->ExpectedTitle(firstUrl)));
    ASSERT_TRUE(WaitFor([this] { return Status().contains(QStringLiteral("标题 120/120")); }))
        << Status().toStdString();
}

// A run that gets no count ends at once with the reason, and the rows of the run before stay
// as they were.
struct FailureCase {
    const char* name;
    std::function<bool(const test::SandboxProcess&)> breakPlatform;
    const char* status;  // the status line's beginning (UTF-8); the engine's words may follow
};

class QueryFailureTest : public QueryRunGuiTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QueryFailureTest, SaysWhyAndKeepsThePreviousRows) {
    Open();
    RunQuery();
    ExpectNumbered(250);
    const QStringList before = Column(1) + Column(2);
    ASSERT_TRUE(GetParam().breakPlatform(*sandbox));

    RunQuery();
    ASSERT_TRUE(WaitFor([this] { return Status().startsWith(QStringLiteral("查询失败：")); }))
        << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QString::fromUtf8(GetParam().status)))
        << Status().toStdString();
    ExpectNumbered(250);
    EXPECT_EQ(Column(1) + Column(2), before);
    EXPECT_EQ(globals.table.LinkRecords.RowCount(), 250u);
}

// "hang" answers after 30 s: the engine gives up first, when no reply came within a third of
// its 15 s time limit.
INSTANTIATE_TEST_SUITE_P(Cases, QueryFailureTest,
                         ::testing::Values(FailureCase{"PlatformStopped",
                                                       [](const test::SandboxProcess& s) {
                                                           return s.SetService("platform", false);
                                                       },
                                                       "查询失败：平台无应答"},
                                           FailureCase{"PlatformHangs",
                                                       [](const test::SandboxProcess& s) {
                                                           return s.SetFault("detail=hang");
                                                       },
                                                       "查询失败：平台无应答"},
                                           FailureCase{"NotLoggedIn",
                                                       [](const test::SandboxProcess& s) {
                                                           return s.SetFault(
                                                               "detail=not-logged-in");
                                                       },
                                                       "查询失败：平台未接受登录（status 302"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Page 3 of 5 fails: the rows of pages 1 and 2 stay, no later page is asked for, and the status
// line says the run is incomplete.
TEST_F(QueryRunGuiTest, APageThatFailsEndsThePagesWithTheIncompleteStatus) {
    test::SandboxOptions options;
    options.links = 500;
    Open(options);
    ASSERT_TRUE(sandbox->SetFault("detail=http-500&page=3"));
    RunQuery();
    ASSERT_TRUE(WaitFor([this] { return Status().startsWith(QStringLiteral("查询未完成")); }))
        << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(
        QStringLiteral("查询未完成：第 3 页未取到，已得 200 / 500 条（平台答复 HTTP 500）")))
        << Status().toStdString();
    ExpectNumbered(200);
    for (const test::SandboxRecord& request : sandbox->Requests("detail")) {
        EXPECT_EQ(request.target.find("page=4"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("page=5"), std::string::npos) << request.target;
    }
}

// The hostile site's links carry brackets, quotes, separators, escapes, line breaks and
// characters outside GBK: every row holds exactly the link the platform reported, in order.
TEST_F(QueryRunGuiTest, TheHostileSitesLinksArriveIntact) {
    test::SandboxOptions options;
    options.hostile = true;
    Open(options);
    const std::vector<test::SandboxLink> expected = sandbox->ExpectedLinks("hostile.example");
    ASSERT_EQ(expected.size(), 230u);
    Site()->setCurrentIndex(2);
    RunQuery();
    ASSERT_TRUE(WaitFor([this] { return Status().startsWith(QStringLiteral("查询完成")); }))
        << Status().toStdString();
    ExpectNumbered(230);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("link " + std::to_string(i + 1) + ": " + expected[i].url);
        const auto row = static_cast<int>(i);
        const auto [url, anchor] = globals.table.LinkRecords.Read([i](const LinkTable& rows) {
            const LinkRow stored = rows.Row(i);
            return std::pair(std::string(stored.url), std::string(stored.anchor));
        });
        EXPECT_EQ(url, Gb18030(expected[i].url));
        EXPECT_EQ(anchor, Gb18030(expected[i].anchor));
        EXPECT_EQ(Shown(row, 1), AsShown(expected[i].url));
        EXPECT_EQ(Shown(row, 2), AsShown(expected[i].anchor));
    }
}

// Closing the window in the middle of a run: the run and its workers stop and are joined,
// nothing touches the freed window, and the run asks for no more pages.
struct CloseCase {
    const char* name;
    bool lookups;    // close during the lookups rather than the pages
    bool stopFirst;  // StopRuns before the window goes (the program's close handling)
};

class QueryRunCloseTest : public QueryRunGuiTest, public ::testing::WithParamInterface<CloseCase> {
  protected:
    long long SentRequests() {
        return sandbox->Count("detail") + sandbox->Count("page") + sandbox->Count("rank");
    }
};

TEST_P(QueryRunCloseTest, EndsCleanly) {
    test::SandboxOptions slow;
    slow.links = 3000;
    slow.delayMs = 20;
    Open(slow);
    Titles()->setChecked(GetParam().lookups);
    Ranks()->setChecked(GetParam().lookups);
    Start()->click();
    if (GetParam().lookups) {
        ASSERT_TRUE(WaitFor([this] { return !globals.table.TitlesDone; }));
        ASSERT_TRUE(WaitFor([this] { return TitledRows(200) >= 50; }));
    } else {
        ASSERT_TRUE(WaitFor([this] { return model->rowCount() >= 200; }));
    }
    window->close();
    if (GetParam().stopFirst) {
        window->StopRuns();
    }
    window.reset();
    EXPECT_FALSE(globals.table.QueryRunning);
    EXPECT_TRUE(globals.table.TitlesDone && globals.table.RanksDone);
    EXPECT_GT(globals.table.LinkRecords.RowCount(), 0u);
    if (!GetParam().lookups) {
        EXPECT_LT(globals.table.LinkRecords.RowCount(), 3000u);
    }
    // Posted calls to the gone window are dropped, and nothing more is asked for: once the
    // requests sent just before the close have arrived (however late), the count stays.
    long long requests = -1;
    for (int round = 0; round < 100 && SentRequests() != requests; ++round) {
        requests = SentRequests();
        QTest::qWait(300);
    }
    EXPECT_EQ(SentRequests(), requests);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryRunCloseTest,
                         ::testing::Values(CloseCase{"PagesThenStop", false, true},
                                           CloseCase{"LookupsThenStop", true, true},
                                           CloseCase{"PagesWindowDestroyed", false, false},
                                           CloseCase{"LookupsWindowDestroyed", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
