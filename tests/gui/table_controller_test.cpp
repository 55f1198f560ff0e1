// The commands on the main window's link list (offscreen): popup menu, tick commands, the
// user's own ticks by click and by key, double click, header sort, filter window, export and
// the reject run against the sandbox. Rows are read as the view shows them (the model's
// display text) and checked against the table's records.
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>

#include "gui/filter_window.h"
#include "gui/main_window_fixture.h"
#include "gui/qt_text.h"
#include "gui/table_controller.h"
#include "support/link_rows.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"

class OpenedUrls final : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

namespace brevink {
namespace {

using test::CompletionText;
using test::Control;
using test::RowSpec;
using test::WaitFor;

const QString kConfirmation = QStringLiteral("消息框_确认提交");  // the disavow's question

// "1", "2", ... "n": the ID column of n rows.
std::vector<std::string> Numbered(int n) {
    std::vector<std::string> ids;
    for (int i = 1; i <= n; ++i) {
        ids.push_back(std::to_string(i));
    }
    return ids;
}

class TableControllerTest : public test::MainWindowTest {
  protected:
    void FillUrls(const std::vector<std::string>& urls) {
        Fill(std::vector<RowSpec>(urls.begin(), urls.end()));
    }

    // A cell as the list shows it, in the internal code page.
    std::string Shown(int row, int column) const {
        return fromQt(model->data(model->index(row, column), Qt::DisplayRole).toString());
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.push_back(Shown(row, column));
        }
        return texts;
    }
    void ClickHeader(int column) {
        QHeaderView* header = Header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    }
    // A left click on the check box of `row`, where the view's style draws it.
    void ClickCheckBox(int row) {
        QAbstractItemView* view = List();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(model->index(row, 0));
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect box =
            view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    // The filter window opened from the popup menu, the URL row chosen with `keyword`.
    FilterWindow* FilterByUrl(const char* keyword) {
        Trigger("高级过滤");
        FilterWindow* filter = window->findChild<FilterWindow*>();
        if (filter == nullptr) {
            ADD_FAILURE() << "no filter window";
            return nullptr;
        }
        Control<QLineEdit>(filter, "编辑框_外链URL")->setText(QString::fromUtf8(keyword));
        Control<QRadioButton>(filter, "单选框_外链URL")->setChecked(true);
        Control<QPushButton>(filter, "按钮1")->click();
        return filter;
    }
};

TEST_F(TableControllerTest, ARightClickAnywhereInTheListShowsThePopupMenu) {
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

TEST_F(TableControllerTest, MenuTickCommandsSetBoxesAndRecords) {
    std::vector<RowSpec> rows;
    for (int i = 0; i < 7; ++i) {
        rows.push_back({.url = "u" + std::to_string(i), .checked = i % 3 == 0});
    }
    Fill(rows);
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    Select({2, 5});
    Trigger("反选选中");
    EXPECT_EQ(TicksShown(), (std::vector<int>{1, 0, 1, 1, 0, 1, 1}));
    Trigger("全部反选");
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 1, 0, 0, 1, 0, 0}));
    Select({1, 2});
    Trigger("勾选选中");
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 1, 1, 0, 1, 0, 0}));
    Trigger("全部勾选");
    EXPECT_EQ(TicksShown(), std::vector<int>(7, 1));
    Trigger("全部取消");
    EXPECT_EQ(TicksShown(), std::vector<int>(7, 0));
    EXPECT_EQ(model->SelectedRows(), (std::vector<size_t>{1, 2}));
}

// Ticks by click and by the space key land in the records and follow them through a sort and a
// filter; a click after a reorder ticks the record shown there now.
TEST_F(TableControllerTest, UserTicksFollowTheirRecordsAcrossSortAndFilter) {
    FillUrls({"long.example", "b", "cc", "seo.dd"});
    ClickCheckBox(0);
    ASSERT_EQ(TicksShown(), (std::vector<int>{1, 0, 0, 0}));
    List()->setFocus();
    List()->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(List(), Qt::Key_Space);
    ASSERT_EQ(TicksShown(), (std::vector<int>{1, 0, 1, 0}));

    ClickHeader(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b", "cc", "seo.dd", "long.example"}));
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(Column(0), Numbered(4));

    FilterByUrl("SEO");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"seo.dd", "b", "cc", "long.example"}));
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Column(0), Numbered(4));

    ClickCheckBox(0);  // seo.dd, shown on top now
    ClickCheckBox(3);  // long.example: cleared
    ClickHeader(1);    // descending
    EXPECT_EQ(Column(1), (std::vector<std::string>{"long.example", "seo.dd", "cc", "b"}));
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(Column(0), Numbered(4));
}

TEST_F(TableControllerTest, HeaderClicksSortEachColumnBothWays) {
    Fill({RowSpec("aaa", "xy", "", 3), RowSpec("b", "", "title", -1), RowSpec("cc", "xyz", "t", 0),
          RowSpec("d", "x", "", kRankEmpty)});
    const struct {
        int column;
        std::vector<std::string> urls;  // top to bottom after the click
    } clicks[] = {
        {1, {"b", "d", "cc", "aaa"}},  // ascending, ties in their order
        {1, {"aaa", "cc", "d", "b"}},  // descending: the exact reverse
        {2, {"b", "d", "aaa", "cc"}},
        {3, {"d", "aaa", "cc", "b"}},
        {4, {"b", "d", "cc", "aaa"}},  // never looked up below an empty answer (0)
        {4, {"aaa", "cc", "d", "b"}},
        {0, {"aaa", "b", "cc", "d"}},  // ID: the order the rows arrived in
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.column);
        ClickHeader(click.column);
        EXPECT_EQ(Column(1), click.urls);
        EXPECT_EQ(Column(0), Numbered(4));
    }
    EXPECT_EQ(Column(4), (std::vector<std::string>{"3", "", "0", ""}));
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(List()->isVisible());
}

TEST_F(TableControllerTest, ASortDuringOrBeforeARunIsRefusedWithTheMessage) {
    FillUrls({"bb", "a"});
    for (const bool beforeFirstRun : {true, false}) {
        SCOPED_TRACE(beforeFirstRun);
        globals.table.TitlesDone = !beforeFirstRun;
        globals.table.RanksDone = !beforeFirstRun;
        globals.table.PagePhase = !beforeFirstRun;
        globals.table.QueryRunning = !beforeFirstRun;
        ClickHeader(1);
        EXPECT_EQ(Notices(),
                  (std::vector<std::string>{Gb18030(u8"全部查询完成后方可以进行排序！")}));
        CloseNotices();
        EXPECT_EQ(Column(1), (std::vector<std::string>{"bb", "a"}));
        EXPECT_FALSE(globals.table.SortAscending[kUrlColumn]);
    }
}

TEST_F(TableControllerTest, ADoubleClickOpensTheFirstSelectedRowsLink) {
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
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://www.example.com/a%20b")));
    EXPECT_EQ(opened.urls[1], QUrl(QStringLiteral("https://secure.example/x")));
}

// A double click on a row whose text is no web address says so on the status line (a test
// never hands a real address to the desktop: the browser could go online).
TEST_F(TableControllerTest, ADoubleClickOnATextThatIsNoAddressSaysSo) {
    FillUrls({"javascript:alert(1)", "www.example.com/a"});
    Select({0});
    emit List()->doubleClicked(model->index(0, 1));
    EXPECT_EQ(Status(), QStringLiteral("无法打开：javascript:alert(1) 不是网址"));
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

TEST_F(TableControllerTest, TheFilterWindowMovesMatchingRowsToTheTop) {
    Fill({RowSpec{.url = "a.com", .checked = true}, RowSpec("b.com/SEO"), RowSpec("c.com"),
          RowSpec{.url = "seo.d.com", .checked = true}});
    Trigger("高级过滤");
    FilterWindow* filter = FilterByUrl("seo");  // a second opening brings it to the front
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(window->findChildren<FilterWindow*>().size(), 1);
    EXPECT_TRUE(filter->isVisible());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b.com/SEO", "seo.d.com", "a.com", "c.com"}));
    EXPECT_EQ(TicksShown(), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(Column(0), Numbered(4));
    EXPECT_TRUE(settings.Exists());

    globals.table.QueryRunning = true;  // a run in progress: refused, order kept
    Control<QLineEdit>(filter, "编辑框_外链URL")->setText(QStringLiteral("c.com"));
    Control<QPushButton>(filter, "按钮1")->click();
    EXPECT_EQ(Notices(filter),
              (std::vector<std::string>{Gb18030(u8"全部查询完成后方可以进行过滤！")}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"b.com/SEO", "seo.d.com", "a.com", "c.com"}));
}

// The filter window and the main window save their inputs on their own; a file that cannot be
// written is told on the main window's status line either way.
TEST_F(TableControllerTest, ASaveThatFailsIsToldOnTheMainStatusLine) {
    Fill({RowSpec("a.com"), RowSpec("b.com")});
    const std::string blocked = settings.dir() + "/not-a-folder";
    std::ofstream(blocked) << "x";
    globals.settingsPath = blocked + "/配置.ini";  // its parent is a file
    auto* status = Control<QLabel>(window.get(), "标签_状态");
    const struct {
        const char* name;
        std::function<void()> save;
    } cases[] = {
        {"filter", [this] { FilterByUrl("a.com"); }},
        {"window closed", [this] { window->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status->clear();
        c.save();
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("设置未能保存")))
            << status->text().toStdString();
        EXPECT_TRUE(status->text().contains(QString::fromStdString(globals.settingsPath)));
    }
}

// Every row top to bottom as the list shows it: the ID is the shown position, control
// characters are spaces, ranks never looked up are empty.
TEST_F(TableControllerTest, TheHiddenExportButtonWritesTheTableAsShown) {
    Fill({RowSpec("u", "a\r\nb", "", 2), RowSpec("vv", "", "t\tx")});
    ClickHeader(1);
    ClickHeader(1);  // descending: "vv" on top
    QPushButton* exportButton =
        Control<QPushButton>(Control<QWidget>(window.get(), "分组框2"), "按钮1");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isVisible());
    exportButton->click();
    std::ifstream in(globals.exportPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "1----vv--------t x--------\r\n2----u----a  b--------2----\r\n");
}

class RejectGuiTest : public TableControllerTest {
  protected:
    bool WaitForNotice() {
        return WaitFor([this] { return !Notices().empty(); });
    }
    // "拒绝勾选外链", confirmed with a click on 确定 (Return answers 取消 for a big disavow).
    // The question comes once the keep-list and the journal have been read (off the UI
    // thread).
    void Reject() {
        Trigger("拒绝勾选外链");
        QMessageBox* question = nullptr;
        WaitFor([&] {
            for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
                if (box->isVisible() && box->objectName() == kConfirmation) {
                    question = box;
                }
            }
            return question != nullptr;
        });
        ASSERT_NE(question, nullptr);
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == QStringLiteral("确定")) {
                button->click();
            }
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(RejectGuiTest, TheTickedLinksReachThePlatformAndTheRunEndsWithItsMessage) {
    StartSandbox();
    FillTicked(10, {1, 4, 8});
    Reject();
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

TEST_F(RejectGuiTest, APlatformThatIsGoneGivesTheFailureMessage) {
    StartSandbox();
    sandbox->Stop();
    FillTicked(5, {0, 2});
    Reject();
    ASSERT_TRUE(WaitForNotice());
    const std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0], CompletionText());
    EXPECT_NE(notices[0].find(Gb18030(u8"失败 2 条")), std::string::npos)
        << toQt(notices[0]).toStdString();
    CloseNotices();
    EXPECT_TRUE(Start()->isEnabled());
}

TEST_F(RejectGuiTest, ARunDuringAQueryLeavesTheStartButtonToTheQuery) {
    StartSandbox();
    FillTicked(3, {0});
    globals.table.QueryRunning = true;  // the query run has disabled the button
    Start()->setEnabled(false);
    Reject();
    ASSERT_TRUE(WaitForNotice());
    CloseNotices();
    EXPECT_FALSE(Start()->isEnabled());
    globals.table.QueryRunning = false;
    Start()->setEnabled(true);  // as the query run's end does
    links().Clear();
    FillTicked(3, {1});  // a link not sent before: the run goes out
    Reject();
    EXPECT_FALSE(Start()->isEnabled());
    ASSERT_TRUE(WaitForNotice());
    CloseNotices();
    EXPECT_TRUE(Start()->isEnabled());
}

// The whole road: a query run fills the list from the sandbox, the user ticks, sorts and
// filters, and the platform records exactly the ticked links in the order shown.
TEST_F(RejectGuiTest, AfterAQueryRunTheTickedRowsInTheirShownOrderAreRejected) {
    StartSandbox();
    Start()->click();
    ASSERT_TRUE(WaitFor([this] { return QueryOver(); }));
    model->FlushToView();
    ASSERT_EQ(model->rowCount(), 250);
    Trigger("全部勾选");
    Select({0, 1, 2});
    Trigger("反选选中");
    ClickHeader(1);
    ClickHeader(1);
    ASSERT_TRUE(Notices().empty());
    EXPECT_EQ(Column(0), Numbered(250));
    std::vector<std::string> expected;
    for (int row = 0; row < model->rowCount(); ++row) {
        const std::string stored =
            links().Read([row](const LinkTable& rows) { return std::string(rows.Row(row).url); });
        ASSERT_EQ(Shown(row, 1), stored);
        if (row > 0) {
            ASSERT_GE(Shown(row - 1, 1).size(), stored.size());
        }
        if (links().Checked(static_cast<size_t>(row))) {
            expected.push_back(stored);
        }
    }
    ASSERT_EQ(expected.size(), 247u);
    Reject();
    ASSERT_TRUE(WaitForNotice());
    EXPECT_EQ(Notices(), std::vector<std::string>{CompletionText()});
    std::vector<std::string> received;
    for (const test::SandboxRecord& r : sandbox->Requests("reject")) {
        received.insert(received.end(), r.urls.begin(), r.urls.end());
    }
    EXPECT_EQ(received, expected);
    CloseNotices();
}

// Closing the window during a run of three batches: the batch in flight ends, the rest are
// never sent, and no message opens for the gone run.
TEST_F(RejectGuiTest, ClosingDuringARunStopsAfterTheBatchInFlight) {
    StartSandbox();
    // The second batch gets no answer until its client leaves: the run is in it at the close.
    ASSERT_TRUE(sandbox->SetFault("reject=hang&nth=2"));
    std::vector<int> ticked;
    for (int i = 0; i < 3000; ++i) {
        ticked.push_back(i);
    }
    FillTicked(3000, ticked);
    Reject();
    ASSERT_TRUE(WaitFor([this] { return sandbox->Count("reject") >= 2; }));
    window->StopRuns();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(sandbox->Count("reject"), 2);
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()

#include "table_controller_test.moc"
