// The commands on the main window's link list (offscreen): popup menu, tick commands, the
// user's own ticks, double click, header sort, filter window, export and the reject run
// against the sandbox.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <functional>
#include <memory>

#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/app_test_support.h"
#include "support/sandbox_process.h"
#include "support/test_link_list.h"
#include "gui/filter_window.h"
#include "gui/link_model.h"
#include "gui/query_controller.h"
#include "gui/table_commands.h"
#include "web/codepage.h"

// Stands in for the desktop's URL opener. QDesktopServices calls the slot by the name "Open" with
// a QUrl, so it must stay a slot with that signature, and Q_OBJECT needs the .moc include at the
// end of the file.
class OpenedUrls final : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

namespace brevink {
namespace {

using test::Control;
using test::MakeRecord;

// The 5 ms timer wakes processEvents(WaitForMoreEvents) even when nothing else happens, so done()
// is checked again at least that often. Without it the loop could block past the deadline. The
// result is done() read once more after the loop.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    QTimer waker;
    waker.start(5);
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Given in GBK because Notices converts message texts with fromQt and compares them as byte
// strings.
std::string CompletionText() {
    return Gbk(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
}

class TableCommandsTest : public ::testing::Test {
  protected:
    // Both runs are attached before the window is shown, so the menu commands and the Start button
    // have their handlers from the first test step.
    TableCommandsTest() {
        globals.settingsPath = settings.path();
        globals.exportPath = settings.dir() + "/123.txt";
        window = std::make_unique<MainWindow>(globals);
        AttachQueryRun(window.get(), globals);
        AttachTableCommands(window.get(), globals);
        model = LinkModelOf(window.get());
        window->show();
    }
    // Stops the table commands and then the query run while the window still exists. The members
    // are destroyed only after this body.
    ~TableCommandsTest() override {
        StopTableCommands(window.get());
        StopQueryRun(window.get());
    }

    // Rows and records in step, as a finished query run leaves them.
    void Fill(const std::vector<LinkRecord>& records, bool runDone = true) {
        // Each record is pushed in the same order as its row, so row i matches LinkRecords[i].
        // Column 0 holds the 1-based row count, and a rank of −1 shows as an empty cell. runDone
        // sets both done flags, without which a header click is refused.
        for (const LinkRecord& record : records) {
            const int row = model->InsertRow(std::to_string(model->RowCount() + 1));
            model->SetCell(row, 1, record.url);
            model->SetCell(row, 2, record.anchor);
            model->SetCell(row, 3, record.title);
            model->SetCell(row, 4, record.rank == -1 ? "" : std::to_string(record.rank));
            model->SetCheckState(row, record.checked ? 1 : 0);
            globals.table.LinkRecords.push_back(record);
        }
        model->FlushToView();
        globals.table.TitlesDone = runDone;
        globals.table.RanksDone = runDone;
    }
    void FillUrls(const std::vector<std::string>& urls) {
        std::vector<LinkRecord> records;
        for (const std::string& url : urls) {
            records.push_back(MakeRecord(url));
        }
        Fill(records);
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < model->RowCount(); ++row) {
            texts.push_back(model->Cell(row, column));
        }
        return texts;
    }
    // Besides collecting the boxes, this checks that each box agrees with its record's checked
    // flag, which every command is expected to keep true.
    std::vector<int> Ticks() const {
        std::vector<int> states;
        for (int row = 0; row < model->RowCount(); ++row) {
            states.push_back(model->CheckState(row));
            EXPECT_EQ(globals.table.LinkRecords[row].checked, states.back() == 1) << row;
        }
        return states;
    }

    QTreeView* List() { return Control<QTreeView>(window.get(), "超级列表框1"); }
    QMenu* Menu() { return Control<QMenu>(window.get(), "菜单_超列右键菜单"); }
    QPushButton* Start() { return Control<QPushButton>(window.get(), "按钮_开始查询"); }
    // Matches the action's object name, not its caption.
    void Trigger(const char* entry) {
        for (QAction* action : Menu()->actions()) {
            if (action->objectName() == QString::fromUtf8(entry)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry;
    }
    // Selects whole rows through the view's selection model, which is what the "选中" commands act
    // on.
    void Select(const std::vector<int>& rows) {
        QItemSelectionModel* selection = List()->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The click lands 10 px into the column's header section, so it hits that section even at its
    // narrowest.
    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    }
    // The "提示" messages that are open now, their texts in GBK.
    std::vector<std::string> Notices() {
        std::vector<std::string> texts;
        // Any visible message box counts, and each one must carry the title 提示.
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
                texts.push_back(fromQt(box->text()));
            }
        }
        return texts;
    }
    // Clicks Ok on each visible box, then processes events so what follows a closed message, such
    // as Start being enabled again, has happened before the next check.
    void CloseNotices() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                box->button(QMessageBox::Ok)->click();
            }
        }
        QCoreApplication::processEvents();
    }

    // Declared in this order, the window is destroyed before globals and settings, which its
    // constructor reads.
    test::TempSettings settings;
    Globals globals;
    std::unique_ptr<MainWindow> window;
    LinkModel* model = nullptr;
};

// The event is sent straight to the viewport, once at a row's centre and once 5 px above the
// viewport's bottom, below both rows. Both must open the menu.
TEST_F(TableCommandsTest, ARightClickAnywhereInTheListShowsThePopupMenu) {
    FillUrls({"a.example", "b.example"});
    QWidget* viewport = List()->viewport();
    const QPoint onRow = List()->visualRect(model->index(0, 1)).center();
    const QPoint belowLastRow(20, viewport->height() - 5);
    for (const QPoint& at : {onRow, belowLastRow}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(Menu()->isVisible());
        Menu()->close();
    }
}

// Rows where i % 3 == 0 start ticked: {1,0,0,1,0,0,1}. Inverting selected rows 2 and 5, inverting
// all, then ticking selected rows 1 and 2 gives the traced states. The last check shows the tick
// commands leave the selection as it was.
TEST_F(TableCommandsTest, MenuTickCommandsSetBoxesAndRecords) {
    std::vector<LinkRecord> records;
    for (int i = 0; i < 7; ++i) {
        records.push_back(MakeRecord("u" + std::to_string(i), "", "", -1, i % 3 == 0));
    }
    Fill(records);
    EXPECT_EQ(Ticks(), (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    Select({2, 5});
    Trigger("反选选中");
    EXPECT_EQ(Ticks(), (std::vector<int>{1, 0, 1, 1, 0, 1, 1}));
    Trigger("全部反选");
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 1, 0, 0, 1, 0, 0}));
    Select({1, 2});
    Trigger("勾选选中");
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 1, 1, 0, 1, 0, 0}));
    Trigger("全部勾选");
    EXPECT_EQ(Ticks(), std::vector<int>(7, 1));
    Trigger("全部取消");
    EXPECT_EQ(Ticks(), std::vector<int>(7, 0));
    EXPECT_EQ(model->SelectedRows(), (std::vector<int>{1, 2}));
}

// The space key ticks the current row and its record. Sorting by URL moves the tick with its row
// to the end. Column 0 is renumbered 1, 2, 3 instead of moving with the rows.
TEST_F(TableCommandsTest, AUserTickByTheSpaceKeyReachesTheRecordAndSurvivesASort) {
    FillUrls({"long.example", "b", "cc"});
    List()->setFocus();
    List()->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(List(), Qt::Key_Space);
    ASSERT_EQ(model->CheckState(0), 1);
    EXPECT_TRUE(globals.table.LinkRecords[0].checked);
    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b", "cc", "long.example"}));
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3"}));
}

// The URL column sorts by length: b and d (1 character), then cc, then aaa, and the second click
// reverses it. Sorting by rank puts empty ranks first. d and b keep their order from the
// descending sort, so ties stay in place. A click on column 0 changes nothing and raises no
// notice.
TEST_F(TableCommandsTest, HeaderClicksSortEachColumnBothWays) {
    Fill({MakeRecord("aaa", "", "", 3), MakeRecord("b", "", "", -1), MakeRecord("cc", "", "", 0),
          MakeRecord("d", "", "", -1)});
    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b", "d", "cc", "aaa"}));
    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"aaa", "cc", "d", "b"}));
    ClickHeader(4);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"d", "b", "cc", "aaa"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"", "", "0", "3"}));
    ClickHeader(0);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"d", "b", "cc", "aaa"}));
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(List()->isVisible());
}

TEST_F(TableCommandsTest, ASortDuringOrBeforeARunIsRefusedWithTheMessage) {
    FillUrls({"bb", "a"});
    // Covers both states in which sorting is refused: no run finished yet (all flags false) and a
    // run in progress. In each, the notice appears, the order is kept and SortAscending[0] is left
    // false.
    for (const bool beforeFirstRun : {true, false}) {
        globals.table.TitlesDone = !beforeFirstRun;
        globals.table.RanksDone = !beforeFirstRun;
        globals.table.PagePhase = !beforeFirstRun;
        globals.table.QueryRunning = !beforeFirstRun;
        ClickHeader(1);
        EXPECT_EQ(Notices(), (std::vector<std::string>{Gbk(u8"全部查询完成后方可以进行排序！")}));
        CloseNotices();
        EXPECT_EQ(Column(1), (std::vector<std::string>{"bb", "a"}));
        EXPECT_FALSE(globals.table.SortAscending[0]);
    }
}

TEST_F(TableCommandsTest, ADoubleClickOpensTheFirstSelectedRowsLink) {
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
    FillUrls({"www.example.com/a b", "HTTPS://secure.example/x", "javascript:alert(1)"});
    QWidget* viewport = List()->viewport();
    for (int row : {0, 1, 2}) {
        const QPoint at = List()->visualRect(model->index(row, 2)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }
    Select({});
    emit List()->doubleClicked(model->index(0, 1));  // no row selected: nothing opens
    // The handlers are removed before the ASSERT, which would otherwise leave them installed when
    // it returns early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://www.example.com/a%20b")));
    EXPECT_EQ(opened.urls[1], QUrl(QStringLiteral("https://secure.example/x")));
}

struct AddressCase {
    const char* text;
    const char* address;  // "" when nothing may be opened
};

TEST(RowLinkAddressTest, OnlyHttpAndHttpsAddressesWithAHost) {
    const AddressCase cases[] = {
        {"example.com/p?q=1", "http://example.com/p?q=1"},
        {"http://example.com/", "http://example.com/"},
        {"Http://Example.com/A", "http://example.com/A"},
        {"https://example.com", "https://example.com"},
        {"ftp://example.com/", "http://ftp//example.com/"},  // an http address to host "ftp"
        {"javascript:alert(1)", ""},
        {"", ""},
        {"http://", ""},
        {"file:///etc/passwd", "http://file///etc/passwd"},
        {"file:/etc/passwd", "http://file/etc/passwd"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QUrl url = RowLinkAddress(QString::fromUtf8(c.text));
        EXPECT_EQ((url.isValid() ? url.toString() : QString()).toStdString(), c.address);
    }
}

TEST_F(TableCommandsTest, TheFilterWindowMovesMatchingRowsToTheTop) {
    Fill({MakeRecord("a.com", "", "", -1, true), MakeRecord("b.com/SEO"), MakeRecord("c.com"),
          MakeRecord("seo.d.com", "", "", -1, true)});
    // Triggered twice to show that only one filter window exists afterwards.
    Trigger("高级过滤");
    Trigger("高级过滤");  // brings the open window to the front
    const QList<FilterWindow*> windows = window->findChildren<FilterWindow*>();
    ASSERT_EQ(windows.size(), 1);
    FilterWindow* filter = windows[0];
    EXPECT_TRUE(filter->isVisible());
    Control<QLineEdit>(filter, "编辑框_外链URL")->setText(QStringLiteral("seo"));
    Control<QRadioButton>(filter, "单选框_外链URL")->setChecked(true);
    // The match ignores case, so "b.com/SEO" is found. Matching rows move to the top in their old
    // order, the others follow in theirs, and the ticks travel with them: {0,1,1,0}. Filtering
    // also writes the settings file.
    Control<QPushButton>(filter, "按钮1")->click();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b.com/SEO", "seo.d.com", "a.com", "c.com"}));
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_TRUE(settings.Exists());

    // While a query runs, the notice is parented to the filter window, not the main window. A
    // second filter for "c.com" leaves the order unchanged.
    globals.table.QueryRunning = true;  // a run in progress: refused, order kept
    Control<QPushButton>(filter, "按钮1")->click();
    std::vector<std::string> notices;
    for (QMessageBox* box : filter->findChildren<QMessageBox*>()) {
        notices.push_back(fromQt(box->text()));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    }
    EXPECT_EQ(notices, (std::vector<std::string>{Gbk(u8"全部查询完成后方可以进行过滤！")}));
    Control<QLineEdit>(filter, "编辑框_外链URL")->setText(QStringLiteral("c.com"));
    Control<QPushButton>(filter, "按钮1")->click();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b.com/SEO", "seo.d.com", "a.com", "c.com"}));
}

// The button is hidden but still works through click(). Each row becomes six fields joined by
// "----" and ends in CRLF: number, URL, anchor, title, rank (empty for −1) and a final empty
// field. For row 2 this gives "2----v" followed by four separators.
TEST_F(TableCommandsTest, TheHiddenExportButtonWritesTheTable) {
    Fill({MakeRecord("u", "a", "", 2), MakeRecord("v")});
    QPushButton* exportButton =
        Control<QPushButton>(Control<QWidget>(window.get(), "分组框2"), "按钮1");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isVisible());
    exportButton->click();
    std::ifstream in(globals.exportPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "1----u----a--------2----\r\n2----v----------------\r\n");
}

// Each test runs against a separate sandbox process. StartSandbox points the endpoints and the
// session cookie at it and offers one site, so none of the refusals apply.
class RejectGuiTest : public TableCommandsTest {
  protected:
    void StartSandbox(const test::SandboxOptions& options = {}) {
        sandbox = std::make_unique<test::SandboxProcess>(options);
        ASSERT_TRUE(sandbox->Started()) << sandbox->Error();
        globals.endpoints = sandbox->Endpoints();
        globals.AccountSession = sandbox->SessionCookie();
        Control<QComboBox>(window.get(), "组合框_域名")
            ->addItem(QStringLiteral("www.example-a.com"));
    }
    void FillTicked(int rows, const std::vector<int>& ticked) {
        std::vector<LinkRecord> records;
        for (int i = 0; i < rows; ++i) {
            records.push_back(MakeRecord("http://r.example/" + std::to_string(i)));
        }
        for (int row : ticked) {
            records[row].checked = true;
        }
        Fill(records);
    }
    bool WaitForNotice() {
        return WaitFor([this] { return !Notices().empty(); });
    }
    std::unique_ptr<test::SandboxProcess> sandbox;
};

// The three ticked rows go out in one request, in row order, keyed by the chosen site. Start stays
// disabled through the run and until the completion message is closed.
TEST_F(RejectGuiTest, TheTickedLinksReachThePlatformAndTheRunEndsWithItsMessage) {
    StartSandbox();
    FillTicked(10, {1, 4, 8});
    Trigger("拒绝勾选外链");
    EXPECT_FALSE(Start()->isEnabled());
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(Notices(), std::vector<std::string>{CompletionText()});
    EXPECT_FALSE(Start()->isEnabled());  // until the message is closed
    const std::vector<test::SandboxRecord> records = sandbox->Requests("reject");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].key, "www.example-a.com");
    EXPECT_EQ(records[0].urls, (std::vector<std::string>{"http://r.example/1", "http://r.example/4",
                                                         "http://r.example/8"}));
    CloseNotices();
    EXPECT_TRUE(Start()->isEnabled());
}

// With the sandbox stopped, the message is not the completion text but says that both ticked links
// were not submitted. Closing it enables Start again.
TEST_F(RejectGuiTest, APlatformThatIsGoneGivesTheFailureMessage) {
    StartSandbox();
    sandbox->Stop();
    FillTicked(5, {0, 2});
    Trigger("拒绝勾选外链");
    ASSERT_TRUE(WaitForNotice());
    const std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0], CompletionText());
    EXPECT_NE(notices[0].find(Gbk(u8"有 2 条勾选外链未能提交")), std::string::npos)
        << toQt(notices[0]).toStdString();
    CloseNotices();
    EXPECT_TRUE(Start()->isEnabled());
}

// While a query run holds Start disabled, the reject run leaves it disabled after its message.
// With no query running, the reject run disables Start itself and enables it again at the end.
TEST_F(RejectGuiTest, ARunDuringAQueryLeavesTheStartButtonToTheQuery) {
    StartSandbox();
    FillTicked(3, {0});
    globals.table.QueryRunning = true;  // the query run has disabled the button
    Start()->setEnabled(false);
    Trigger("拒绝勾选外链");
    ASSERT_TRUE(WaitForNotice());
    CloseNotices();
    EXPECT_FALSE(Start()->isEnabled());
    globals.table.QueryRunning = false;
    Start()->setEnabled(true);  // as the query run's end does
    Trigger("拒绝勾选外链");
    EXPECT_FALSE(Start()->isEnabled());
    ASSERT_TRUE(WaitForNotice());
    CloseNotices();
    EXPECT_TRUE(Start()->isEnabled());
}

// The whole road: a query run fills the list from the sandbox, the user ticks, sorts and
// filters, and the platform records exactly the ticked links in the order shown.
TEST_F(RejectGuiTest, AfterAQueryRunTheTickedRowsInTheirShownOrderAreRejected) {
    // The real query run fills 250 rows from the sandbox. Ticking all and then inverting three
    // selected rows leaves 247. Two header clicks sort the URLs by descending length.
    StartSandbox();
    Start()->click();
    ASSERT_TRUE(WaitFor([this] { return !globals.table.QueryRunning && Start()->isEnabled(); }));
    model->FlushToView();
    ASSERT_EQ(model->RowCount(), 250);
    Trigger("全部勾选");
    Select({0, 1, 2});
    Trigger("反选选中");
    ClickHeader(1);
    ClickHeader(1);
    ASSERT_TRUE(Notices().empty());
    std::vector<std::string> expected;
    // Checks at each row that rows and records are still in step and that lengths do not increase,
    // collecting the ticked URLs in the order shown.
    for (int row = 0; row < model->RowCount(); ++row) {
        ASSERT_EQ(model->Cell(row, 1), globals.table.LinkRecords[row].url);
        if (row > 0) {
            ASSERT_GE(model->Cell(row - 1, 1).size(), model->Cell(row, 1).size());
        }
        if (model->CheckState(row) == 1) {
            expected.push_back(model->Cell(row, 1));
        }
    }
    ASSERT_EQ(expected.size(), 247u);
    Trigger("拒绝勾选外链");
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(Notices(), std::vector<std::string>{CompletionText()});
    std::vector<std::string> received;
    // Requests are concatenated across batches, so the order must hold over the whole run, not
    // just within one request.
    for (const test::SandboxRecord& r : sandbox->Requests("reject")) {
        received.insert(received.end(), r.urls.begin(), r.urls.end());
    }
    EXPECT_EQ(received, expected);
    CloseNotices();
}

// Each reply takes 300 ms, and 3000 rows are ticked. After 100 ms the run is stopped: the stop
// must return within 2 s, show no message, and leave fewer than 4 reject requests recorded by the
// sandbox.
TEST_F(RejectGuiTest, ClosingDuringARunStopsAfterTheBatchInFlight) {
    test::SandboxOptions slow;
    slow.delayMs = 300;
    StartSandbox(slow);
    std::vector<int> ticked;
    for (int i = 0; i < 3000; ++i) {
        ticked.push_back(i);
    }
    FillTicked(3000, ticked);
    Trigger("拒绝勾选外链");
    QTest::qWait(100);
    QElapsedTimer timer;
    timer.start();
    StopTableCommands(window.get());
    EXPECT_LT(timer.elapsed(), 2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Notices().empty());
    EXPECT_LT(sandbox->Count("reject"), 4);
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()

#include "table_commands_test.moc"
