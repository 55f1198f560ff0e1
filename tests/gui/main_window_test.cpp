// The main window as the user finds it at start: its controls, the settings it restores and
// saves when closed, the maker's page, where the settings file lives and the [Endpoints] section.
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include "gui/link_list_view.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/screen_support.h"
#include "gui/window_settings.h"
#include "platform/endpoints_config.h"
#include "web/codepage.h"
#include "web/profile_file.h"
#include "web/settings_location.h"

namespace brevink {
namespace {

using test::Control;
using test::TempSettings;

// A window over its own globals and settings file, as a test builds it.
struct WindowFixture {
    // The endpoints are read from the same settings file before the window is built, as the
    // program does. The window is not shown here.
    explicit WindowFixture(const std::string& settingsPath) {
        globals.settingsPath = settingsPath;
        globals.endpoints = ReadEndpoints(settingsPath);
        window = std::make_unique<MainWindow>(globals);
    }
    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(window.get(), name); }
    QCheckBox* Check(const char* name) { return Control<QCheckBox>(window.get(), name); }

    Globals globals;
    std::unique_ptr<MainWindow> window;
};

// ShowAtHome must put the window's outer frame, border included, at (50,50) with the home size.
TEST(MainWindow, ShownAtItsHomeWithHiddenExportButtonAndMaskedPassword) {
    TempSettings settings;
    WindowFixture fixture(settings.path());
    MainWindow* window = fixture.window.get();
    window->ShowAtHome();
    EXPECT_EQ(window->frameGeometry(), QRect(QPoint(50, 50), window->HomeOuterSize()));
    EXPECT_TRUE(Control<QWidget>(window, "按钮_登录")->isVisible());
    // 按钮1 is the export button the test name refers to; it starts hidden, while the login button
    // shows.
    EXPECT_FALSE(Control<QWidget>(window, "按钮1")->isVisible());
    EXPECT_EQ(fixture.Edit("编辑框_密码")->echoMode(), QLineEdit::Password);
    auto* status = Control<QLabel>(window, "标签_状态");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_GE(status->y(), 567) << "the status line sits below the group boxes";
    EXPECT_LE(status->geometry().bottom(), window->height());
    window->close();
}

// The five columns the list has always had, then the risk score at the right.
TEST(MainWindow, LinkListShowsItsColumnsAndLeavesSortingAndMenuToUs) {
    TempSettings settings;
    WindowFixture fixture(settings.path());
    auto* view = Control<LinkListView>(fixture.window.get(), "超级列表框1");
    // Width for each header in order. The URL width is only a minimum, because that column
    // stretches.
    const std::pair<const char*, int> columns[] = {{"ID", 80},       {"外链URL", 150},
                                                   {"锚文本", 100},  {"外链网页标题", 185},
                                                   {"百度权重", 65}, {"风险", 40}};
    ASSERT_EQ(view->model()->columnCount(), 6);
    EXPECT_EQ(view->model()->rowCount(), 0);
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(view->model()->headerData(column, Qt::Horizontal).toString(),
                  QString::fromUtf8(columns[column].first));
        // The URL column takes what the others leave in the list (and at least its 150).
        const int width =
            column == 1 ? std::max(150, view->viewport()->width() - 470) : columns[column].second;
        EXPECT_EQ(view->header()->sectionSize(column), width) << column;
    }
    // A report list: no grid, no row header, whole rows selected, one fixed row height.
    EXPECT_FALSE(view->showGrid());
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // The view neither sorts on a header click nor shows a menu of its own: a right click only
    // emits customContextMenuRequested.
    EXPECT_FALSE(view->isSortingEnabled());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Separators are recorded as "-", so the joined string checks both the order and the grouping.
TEST(MainWindow, PopupMenuEntriesInOrder) {
    TempSettings settings;
    WindowFixture fixture(settings.path());
    auto* menu = Control<QMenu>(fixture.window.get(), "菜单_超列右键菜单");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator()) {
            // The fixture's Trigger and this file's neighbours look entries up by object name, so
            // each name must match its caption.
            EXPECT_EQ(action->objectName(), action->text());
        }
    }
    // The seven entries users know keep their order and separators; the later ones come after
    // them in groups: files, ticks by host with the journal, the keep-list, the link history,
    // the judging of links (by domain, by risk, blocklists), the view filter, the stop of a disavow
    // run.
    EXPECT_EQ(entries.join('|'),
              QStringLiteral("高级过滤|-|勾选选中|反选选中|-|全部勾选|全部取消|全部反选|-|"
                             "拒绝勾选外链|-|导出…|导入勾选列表…|复制|-|勾选同域名的外链|"
                             "取消勾选已提交的|提交记录…|-|加入保留名单|移出保留名单|"
                             "导出保留名单…|导入保留名单…|-|勾选新外链|只显示新外链|外链历史…|-|"
                             "外链域名…|勾选风险 ≥ N 的外链…|导入屏蔽名单…|管理屏蔽名单…|-|"
                             "显示全部外链|只显示已勾选的外链|只显示未勾选的外链|只显示风险 ≥ N "
                             "的外链…|只显示所选域名的外链|-|停止"));
    // Building the window must not pop the menu up.
    EXPECT_FALSE(menu->isVisible());
}

TEST(MainWindow, StartsEmptyWithoutASettingsFileAndCreatesItWhenClosed) {
    TempSettings settings;
    {
        WindowFixture fixture(settings.path());
        for (const char* name : {"编辑框_帐号", "编辑框_密码", "编辑框_验证码"}) {
            EXPECT_TRUE(fixture.Edit(name)->text().isEmpty()) << name;
        }
        EXPECT_FALSE(fixture.Check("选择框_查标题")->isChecked());
        EXPECT_FALSE(fixture.Check("选择框_查权重")->isChecked());
        EXPECT_EQ(Control<QGroupBox>(fixture.window.get(), "分组框1")->title(),
                  QStringLiteral("帐号登录（未登录）"));
        EXPECT_EQ(Control<QComboBox>(fixture.window.get(), "组合框_域名")->count(), 0);
        // A window that is only built and never closed leaves no file behind.
        EXPECT_FALSE(settings.Exists()) << "nothing is saved at start";
        fixture.window->close();
    }
    // A result of 0 from rfind with position 0 means the content starts with this text. Only the
    // head of the file is fixed here; the rest is checked by the next test.
    EXPECT_EQ(settings.Content().rfind("[Brevink]\r\nButton1001=N\r\nEdit1003=\r\n", 0), 0u)
        << "closing saves";
}

// Keys come out in the order of their numbers, each line ends in CRLF, and buttons and group boxes
// are stored as Y or N. Text is written in GBK, as Gb18030 builds the expected bytes.
TEST(MainWindow, SaveWritesSectionBrevinkWithOneKeyPerEditAndButton) {
    TempSettings settings;
    WindowFixture fixture(settings.path());
    fixture.Edit("编辑框_帐号")->setText(QStringLiteral("站长"));
    fixture.Edit("编辑框_密码")->setText(QStringLiteral("secret pw"));
    fixture.Check("选择框_查权重")->setChecked(true);
    SaveWindowSettings(fixture.window.get(), settings.path(), "");
    // 分组框1 1001, 编辑框_帐号 1003, 编辑框_密码 1005, 编辑框_验证码 1007, 按钮_登录 1008,
    // 分组框2 1009, 选择框_查标题 1012, 选择框_查权重 1013, 按钮_开始查询 1014, 按钮1 1016,
    // 分组框4 1017; the labels, the combo box, the views and the status line are not kept.
    EXPECT_EQ(settings.Content(), "[Brevink]\r\nButton1001=N\r\nEdit1003=" + Gb18030(u8"站长") +
                                      "\r\nEdit1005=secret pw\r\nEdit1007=\r\n"
                                      "Button1008=N\r\nButton1009=N\r\nButton1012=N\r\n"
                                      "Button1013=Y\r\nButton1014=N\r\nButton1016=N\r\n"
                                      "Button1017=N\r\n");
}

// The earlier window is gone before the later one reads the file, so the values can only come from
// the file.
TEST(MainWindow, StartsWithWhatAnEarlierRunSaved) {
    TempSettings settings;
    // 290 ASCII bytes plus two characters of 2 bytes each in GBK gives 294 bytes.
    const std::string longName = std::string(290, 'n') + Gb18030(u8"名字");  // 294 bytes
    {
        WindowFixture earlier(settings.path());
        earlier.Edit("编辑框_帐号")->setText(toQt(longName));
        earlier.Edit("编辑框_密码")->setText(QStringLiteral("密码123"));
        earlier.Edit("编辑框_验证码")->setText(QStringLiteral("ab12"));
        earlier.Check("选择框_查标题")->setChecked(true);
        SaveWindowSettings(earlier.window.get(), settings.path(), "");
    }
    // Kept to prove below that closing the later window rewrote the file.
    const std::string saved = settings.Content();
    WindowFixture later(settings.path());
    // The account edit comes back with only its first 254 bytes, so the two GBK characters that
    // start at byte 291 are lost.
    EXPECT_EQ(fromQt(later.Edit("编辑框_帐号")->text()), std::string(254, 'n'));
    EXPECT_EQ(later.Edit("编辑框_密码")->text(), QStringLiteral("密码123"));
    EXPECT_EQ(later.Edit("编辑框_验证码")->text(), QStringLiteral("ab12"));
    EXPECT_TRUE(later.Check("选择框_查标题")->isChecked());
    EXPECT_FALSE(later.Check("选择框_查权重")->isChecked());
    // The site list and the link list are not saved, so the later window starts with both empty.
    EXPECT_EQ(Control<QComboBox>(later.window.get(), "组合框_域名")->count(), 0);
    EXPECT_EQ(Control<LinkListView>(later.window.get(), "超级列表框1")->model()->rowCount(), 0);
    later.Edit("编辑框_帐号")->setText(QStringLiteral("changed, then closed"));
    later.window->close();
    // Destroys the window so nothing else writes the file before it is read.
    later.window.reset();
    EXPECT_EQ(ReadProfileString(settings.path(), "Brevink", "Edit1003", ""), "changed, then closed")
        << "closing saves";
    EXPECT_NE(settings.Content(), saved);
}

TEST(MainWindow, LowerCaseYLeavesACheckBoxUnticked) {
    TempSettings settings;
    // Only an upper-case Y ticks a box: Button1012=y reads as unticked.
    settings.Write("[Brevink]\r\nButton1012=y\r\nButton1013=Y\r\n");
    WindowFixture fixture(settings.path());
    EXPECT_FALSE(fixture.Check("选择框_查标题")->isChecked());
    EXPECT_TRUE(fixture.Check("选择框_查权重")->isChecked());
}

// A file that holds only [Endpoints] must keep that section byte for byte at its start after a
// window save. The account host must still read back from it.
TEST(MainWindow, WindowSavesLeaveTheEndpointsSectionAlone) {
    TempSettings settings;
    const std::string endpoints =
        "[Endpoints]\r\nAccountHost=127.0.0.1:4443\r\nPlatformHost=127.0.0.1:8080\r\n";
    settings.Write(endpoints);
    WindowFixture fixture(settings.path());
    fixture.Edit("编辑框_帐号")->setText(QStringLiteral("demo"));
    SaveWindowSettings(fixture.window.get(), settings.path(), "");
    EXPECT_EQ(settings.Content().rfind(endpoints, 0), 0u);
    EXPECT_EQ(ReadEndpoints(settings.path()).accountHost, "127.0.0.1:4443");
}

TEST(MakerPage, BundledGuideLocalFileOrALinkToAWebAddress) {
    TempSettings settings;
    std::ofstream(settings.dir() + "/ad.html") << "<html><body><p>local ad page</p></body></html>";
    struct Case {
        std::string adPage;
        QString source;    // the view's source URL ("" : none)
        QString textPart;  // a part of what the view shows
    };
    const Case cases[] = {
        {"", QString::fromLatin1(kBundledGuidePage), QStringLiteral("Brevink 使用说明")},
        {"", QString::fromLatin1(kBundledGuidePage), QStringLiteral("How to use Brevink")},
        {"ad.html",
         QUrl::fromLocalFile(QString::fromStdString(settings.dir() + "/ad.html")).toString(),
         QStringLiteral("local ad page")},
        {"http://127.0.0.1:9/ad", QString(), QStringLiteral("http://127.0.0.1:9/ad")},
    };
    // Each case builds a fresh window over its own globals, so the page shown depends only on
    // adPage.
    for (const Case& item : cases) {
        Globals globals;
        globals.settingsPath = settings.path();
        globals.endpoints.adPage = item.adPage;
        // An empty adPage shows the bundled guide, in its Chinese and its English part. A bare
        // file name is taken relative to the settings file's folder and loaded as a file URL. A
        // web address is not loaded: the source stays empty, and the view shows the address for
        // the user to open.
        MainWindow window(globals);
        auto* view = Control<QTextBrowser>(&window, "超文本浏览框1");
        EXPECT_EQ(view->source().toString(), item.source) << item.adPage;
        EXPECT_TRUE(view->toPlainText().contains(item.textPart)) << item.adPage;
        EXPECT_TRUE(view->openExternalLinks());
    }
}

// With no file at all, every field keeps its default. In the written file, the [Brevink] section
// before [Endpoints] must not disturb the reading.
TEST(Endpoints, ReadFromTheSettingsFileMissingOrEmptyKeysKeepTheirDefaults) {
    TempSettings settings;
    const Endpoints defaults;
    EXPECT_EQ(ReadEndpoints(settings.path()).accountHost, defaults.accountHost);
    settings.Write(
        "[Brevink]\r\nEdit1003=x\r\n[Endpoints]\r\nAccountHost=127.0.0.1:4443\r\n"
        "PortalHost=\r\nPlatformHost=127.0.0.1:8080\r\nRankHost=127.0.0.1:8081\r\n"
        "AdPage=http://127.0.0.1:8080/ad\r\nHelpPage=help.html\r\nCaFile=/tmp/" +
        Gb18030(u8"证书") + ".pem\r\n");
    const Endpoints read = ReadEndpoints(settings.path());
    EXPECT_EQ(read.accountHost, "127.0.0.1:4443");
    // PortalHost= is present but empty, and an empty value keeps the default just as a missing key
    // does.
    EXPECT_EQ(read.portalHost, defaults.portalHost);
    EXPECT_EQ(read.platformHost, "127.0.0.1:8080");
    EXPECT_EQ(read.rankHost, "127.0.0.1:8081");
    EXPECT_EQ(read.adPage, "http://127.0.0.1:8080/ad");
    EXPECT_EQ(read.helpPage, "help.html");
    EXPECT_EQ(read.caFile, "/tmp/证书.pem") << "a file system path, not GBK";
}

// Sets an environment variable for one scope.
class ScopedEnv final {
  public:
    // A null value removes the variable for the scope. The value found before, if any, is saved so
    // the destructor can put it back. name_ only points at the caller's string, so that string
    // must outlive the object.
    ScopedEnv(const char* name, const std::string* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copies are deleted so that one scope restores the variable exactly once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A program folder that can be written, with or without a trailing slash, keeps the file beside
// the program. Otherwise the file goes under XDG_CONFIG_HOME. A relative or unset XDG_CONFIG_HOME
// falls back to HOME/.config. System folders such as /usr/bin always use the user's folder.
TEST(SettingsLocation, BesideAWritableProgramElseInTheUserConfigurationDirectory) {
    TempSettings place;
    const std::string dir = place.dir();
    const std::string xdg = dir + "/xdg";
    const std::string relative = "relative/xdg";
    const std::string home = dir + "/home";
    struct Case {
        std::string programDir;
        const std::string* xdgHome;
        std::string expected;
    };
    const Case cases[] = {
        {dir, &xdg, dir + "/配置.ini"},
        {dir + "/", &xdg, dir + "/配置.ini"},
        {"/nonexistent-brevink-dir", &xdg, xdg + "/brevink/配置.ini"},
        {"/nonexistent-brevink-dir", &relative, home + "/.config/brevink/配置.ini"},
        {"/nonexistent-brevink-dir", nullptr, home + "/.config/brevink/配置.ini"},
        // An installed program, also when root (who may write there) runs it.
        {"/usr/bin", &xdg, xdg + "/brevink/配置.ini"},
        {"/usr/local/bin/", &xdg, xdg + "/brevink/配置.ini"},
    };
    // HOME is set once for every case, while XDG_CONFIG_HOME is set inside the loop, so each case
    // gets back its own value when its iteration ends.
    ScopedEnv homeEnv("HOME", &home);
    for (const Case& item : cases) {
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", item.xdgHome);
        const std::string path = DefaultSettingsPath(item.programDir);
        EXPECT_EQ(path, item.expected) << item.programDir;
        // Cutting at the last slash gives the folder. DefaultSettingsPath must create it and leave
        // it writable.
        const std::string parent = path.substr(0, path.rfind('/'));
        EXPECT_EQ(access(parent.c_str(), W_OK), 0) << parent << " was not created";
    }
}

TEST(SettingsLocation, ExportFileBesideTheSettings) {
    EXPECT_EQ(ExportPathBeside("/opt/brevink/配置.ini"), "/opt/brevink/123.txt");
    // With no folder in the path, the export file is the bare name.
    EXPECT_EQ(ExportPathBeside("demo.ini"), "123.txt");
}

// InitGlobals must return the same object TheGlobals gives. It must fill settingsPath, exportPath
// and the endpoints from the file, and leave the login state empty. ReleaseGlobals pairs with it
// at the end.
TEST(Globals, InitReadsTheEndpointsAndPlacesTheExportFile) {
    TempSettings settings;
    settings.Write("[Endpoints]\r\nRankHost=127.0.0.1:7000\r\n");
    Globals& globals = InitGlobals(settings.path());
    EXPECT_EQ(&globals, &TheGlobals());
    EXPECT_EQ(globals.settingsPath, settings.path());
    EXPECT_EQ(globals.exportPath, settings.dir() + "/123.txt");
    EXPECT_EQ(globals.endpoints.rankHost, "127.0.0.1:7000");
    EXPECT_TRUE(globals.AccountSession.empty());
    EXPECT_EQ(globals.CaptchaAnswered, 0);
    ReleaseGlobals();
}

}  // namespace
}  // namespace brevink

// The main window at its default size needs a screen larger than the offscreen platform's own.
BREVINK_GUI_TEST_MAIN_ON_SCREEN(1920, 1200)
