// What the main window remembers between runs ([WindowState]) and what it saves when it is
// closed (offscreen): geometry, maximised state, column widths and the chosen site come back
// in a new window over the same settings file, also after a login against the sandbox.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include "gui/link_list_view.h"

#include "gui/login_controller.h"
#include "gui/main_window.h"
#include "gui/screen_support.h"
#include "gui/window_state.h"
#include "support/sandbox_process.h"
#include "web/codepage.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

using test::Control;
using test::TempSettings;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;

// One run of the program: a main window over the settings file, shown where it was left.
struct ProgramRun {
    explicit ProgramRun(const std::string& settingsPath, const Endpoints& endpoints = {}) {
        globals.settingsPath = settingsPath;
        globals.endpoints = endpoints;
        window = std::make_unique<MainWindow>(globals);
        window->ShowAtHome();
    }
    QComboBox* Sites() { return Control<QComboBox>(window.get(), "组合框_域名"); }
    QHeaderView* Header() { return Control<LinkListView>(window.get(), "超级列表框1")->header(); }
    std::vector<int> ColumnWidths() {
        std::vector<int> widths;
        for (int column = 0; column < Header()->count(); ++column) {
            widths.push_back(Header()->sectionSize(column));
        }
        return widths;
    }
    // The URL column's width when it takes what the other columns leave in the list.
    int UrlColumnFitted() {
        int others = 0;
        for (int column = 0; column < Header()->count(); ++column) {
            others += column == 1 ? 0 : Header()->sectionSize(column);
        }
        return Control<LinkListView>(window.get(), "超级列表框1")->viewport()->width() - others;
    }
    // The user picks the item with this text.
    void ChooseSite(const QString& site) {
        const int index = Sites()->findText(site);
        ASSERT_GE(index, 0) << site.toStdString();
        Sites()->setCurrentIndex(index);
        emit Sites()->activated(index);
    }

    Globals globals;
    std::unique_ptr<MainWindow> window;
};

// The frame at home: at (50, 50), 872 x 614 with the menu bar's height added.
QRect Home(const MainWindow& window) {
    return {QPoint(50, 50), window.HomeOuterSize()};
}

std::string GeometryText(const QRect& frame) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .toStdString();
}

std::string StateKey(const TempSettings& settings, const char* key) {
    return ReadProfileString(settings.path(), kWindowStateSection, key, "<none>");
}

TEST(WindowState, GeometryColumnsAndSiteComeBackAfterARestart) {
    TempSettings settings;
    {
        ProgramRun first(settings.path());
        EXPECT_EQ(first.window->frameGeometry(), Home(*first.window)) << "no state yet";
        first.window->move(120, 90);
        first.window->resize(1000, 700);
        first.Header()->resizeSection(1, 333);
        first.Header()->resizeSection(3, 57);
        FillSiteCombo(first.Sites(), "a.com\r\n" + Gb18030(u8"站点.cn") + "\r\nc.com\r\n");
        first.ChooseSite(QStringLiteral("站点.cn"));
        first.window->close();
    }
    EXPECT_EQ(StateKey(settings, "Geometry"), "120,90,1004,704");
    EXPECT_EQ(StateKey(settings, "Columns"), "80,333,100,57,65,40");
    EXPECT_EQ(StateKey(settings, "Site"), Gb18030(u8"站点.cn"));
    EXPECT_EQ(StateKey(settings, "Maximized"), "N");

    ProgramRun second(settings.path());
    EXPECT_EQ(second.window->frameGeometry(), QRect(120, 90, 1004, 704));
    EXPECT_EQ(second.window->size(), QSize(1000, 700));
    EXPECT_EQ(second.ColumnWidths(), (std::vector<int>{80, 333, 100, 57, 65, 40}));
    EXPECT_EQ(second.Sites()->count(), 0) << "the list itself is never kept";
    FillSiteCombo(second.Sites(), "a.com\r\nc.com\r\n" + Gb18030(u8"站点.cn") + "\r\n");
    EXPECT_EQ(second.Sites()->currentText(), QStringLiteral("站点.cn"));
    FillSiteCombo(second.Sites(), "a.com\r\nc.com\r\n");
    EXPECT_EQ(second.Sites()->currentIndex(), 0) << "a list without it selects the first";
}

TEST(WindowState, ClosingSavesEveryControlAndTheStateWithoutTouchingOtherSections) {
    TempSettings settings;
    settings.Write("[Endpoints]\r\nRankHost=127.0.0.1:7000\r\n");
    QRect home;
    {
        ProgramRun run(settings.path());
        home = Home(*run.window);
        Control<QLineEdit>(run.window.get(), "编辑框_帐号")->setText(QStringLiteral("站长"));
        Control<QLineEdit>(run.window.get(), "编辑框_密码")->setText(QStringLiteral("pw"));
        QSignalSpy closed(run.window.get(), &MainWindow::closed);
        run.window->close();
        EXPECT_EQ(closed.count(), 1);
    }
    EXPECT_EQ(ReadProfileString(settings.path(), "Brevink", "Edit1003", ""), Gb18030(u8"站长"));
    EXPECT_EQ(ReadProfileString(settings.path(), "Brevink", "Edit1005", ""), "pw");
    EXPECT_EQ(StateKey(settings, "Geometry"), GeometryText(home));
    EXPECT_EQ(StateKey(settings, "Site"), "") << "no list, no site chosen";
    EXPECT_EQ(ReadProfileString(settings.path(), "Endpoints", "RankHost", ""), "127.0.0.1:7000");
    EXPECT_EQ(settings.Content().rfind("[Endpoints]\r\nRankHost=127.0.0.1:7000\r\n", 0), 0u);
}

TEST(WindowState, AMaximisedWindowOpensMaximisedOverItsNormalGeometry) {
    TempSettings settings;
    QRect normal;
    {
        ProgramRun first(settings.path());
        first.window->move(200, 150);
        normal = QRect(QPoint(200, 150), first.window->HomeOuterSize());
        first.window->showMaximized();
        QTRY_VERIFY(first.window->isMaximized());
        first.window->close();
    }
    EXPECT_EQ(StateKey(settings, "Maximized"), "Y");
    EXPECT_EQ(StateKey(settings, "Geometry"), GeometryText(normal)) << "the normal geometry";
    ProgramRun second(settings.path());
    EXPECT_TRUE(second.window->isMaximized());
    second.window->showNormal();
    QTRY_COMPARE(second.window->frameGeometry(), normal);
}

// A file written by hand, another screen or a damaged line: the window still opens on the
// screen, at least at its minimum size, and a bad key means its default.
TEST(WindowState, RememberedValuesAreFittedToTheScreenOrIgnoredWhenDamaged) {
    struct Case {
        const char* name;
        std::string lines;
        QRect frame;
        std::vector<int> columns;
        int barRows = 0;  // 1: the expected frame's height has the menu bar's height added
    };
    constexpr int kFitted = -2;  // the URL column takes what the other columns leave
    const std::vector<int> defaults{80, kFitted, 100, 185, 65, 40};
    const Case cases[] = {
        {"beyond the right and lower edges",
         "Geometry=1800,1100,900,700\r\n",
         {1020, 500, 900, 700},
         defaults},
        {"larger than the screen", "Geometry=-40,-30,2500,1500\r\n", {0, 0, 1920, 1200}, defaults},
        {"smaller than the minimum", "Geometry=10,10,100,100\r\n", {10, 10, 808, 335}, defaults, 1},
        {"not four numbers",
         "Geometry=10,10,900\r\nColumns=1,2,x\r\n",
         {50, 50, 872, 614},
         defaults,
         1},
        {"fewer widths than columns, a tiny one held at the header's minimum",
         "Columns=300,1\r\n",
         {50, 50, 872, 614},
         {300, -1, 100, 185, 65, 40},
         1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TempSettings settings;
        settings.Write("[WindowState]\r\n" + item.lines);
        ProgramRun run(settings.path());
        const int bar = run.window->HomeOuterSize().height() - 614;
        EXPECT_EQ(run.window->frameGeometry(), item.frame.adjusted(0, 0, 0, bar * item.barRows));
        std::vector<int> expected = item.columns;
        for (int& width : expected) {
            width = width == -1 ? run.Header()->minimumSectionSize() : width;
        }
        if (expected[1] == kFitted) {
            // What the others leave, never below the URL column's own 150 (with the risk
            // column the list at its home size is a little wider than its view).
            expected[1] = std::max(150, run.UrlColumnFitted());
        }
        EXPECT_EQ(run.ColumnWidths(), expected);
    }
}

// A wider window shows longer URLs: the URL column takes what the other columns leave, and its
// width is not kept; once the user sets a width, the widths are the user's, kept and restored.
TEST(WindowState, TheUrlColumnTakesTheExtraWidthUntilTheUserSetsAWidth) {
    TempSettings settings;
    {
        ProgramRun first(settings.path());
        const int leftAtHome = first.UrlColumnFitted();
        EXPECT_EQ(first.ColumnWidths()[1], std::max(150, leftAtHome));
        first.window->resize(first.window->size() + QSize(600, 0));
        EXPECT_EQ(first.ColumnWidths()[1], first.UrlColumnFitted());
        EXPECT_EQ(first.ColumnWidths()[1], leftAtHome + 400)
            << "two thirds of the width to the list";
        first.window->close();
    }
    EXPECT_EQ(StateKey(settings, "Columns"), "") << "no width of the user's to keep";
    std::vector<int> chosen;
    {
        ProgramRun second(settings.path());
        EXPECT_EQ(second.ColumnWidths()[1], std::max(150, second.UrlColumnFitted()));
        second.Header()->resizeSection(2, 140);  // as a drag on the header does
        chosen = second.ColumnWidths();
        second.window->resize(second.window->size() - QSize(300, 0));
        EXPECT_EQ(second.ColumnWidths(), chosen) << "the user's widths stay";
        second.window->close();
    }
    EXPECT_EQ(StateKey(settings, "Columns"), "80," + std::to_string(chosen[1]) + ",140,185,65,40");
    ProgramRun third(settings.path());
    EXPECT_EQ(third.ColumnWidths(), chosen);
    third.window->resize(third.window->size() + QSize(300, 0));
    EXPECT_EQ(third.ColumnWidths(), chosen);
}

// A place or size cut to fit this screen is not the user's choice: it is saved only once the
// user has moved or resized the window.
TEST(WindowState, APlaceCutToFitTheScreenIsNotSavedUnlessTheUserMovesOrResizes) {
    const std::string wanted = "Geometry=1800,1100,900,1500\r\n";
    const struct {
        const char* name;
        std::function<void(MainWindow&)> user;
        std::string saved;
    } cases[] = {
        {.name = "left as it was", .user = [](MainWindow&) {}, .saved = "1800,1100,900,1500"},
        {.name = "moved by the user",
         .user = [](MainWindow& window) { window.move(100, 0); },
         .saved = "100,0,900,1200"},
        {.name = "resized by the user",
         .user = [](MainWindow& window) { window.resize(window.size() - QSize(0, 200)); },
         .saved = "1020,0,900,1000"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TempSettings settings;
        settings.Write("[WindowState]\r\n" + wanted);
        {
            ProgramRun run(settings.path());
            ASSERT_EQ(run.window->frameGeometry(), QRect(1020, 0, 900, 1200)) << "cut to fit";
            item.user(*run.window);
            run.window->close();
        }
        EXPECT_EQ(StateKey(settings, "Geometry"), item.saved);
    }
}

TEST(FitIntoScreen, MovesAndCutsARectangleIntoTheFreeArea) {
    const QRect screen(0, 30, 1280, 770);  // a panel above
    const QSize minimum(808, 335);
    const std::pair<QRect, QRect> cases[] = {
        {{50, 50, 872, 614}, {50, 50, 872, 614}},     {{50, 10, 872, 614}, {50, 30, 872, 614}},
        {{900, 500, 872, 614}, {408, 186, 872, 614}}, {{50, 50, 1400, 900}, {0, 30, 1280, 770}},
        {{50, 50, 300, 200}, {50, 50, 808, 335}},
    };
    for (const auto& [outer, fitted] : cases) {
        EXPECT_EQ(FitIntoScreen(outer, minimum, screen), fitted) << outer.x() << "," << outer.y();
    }
    EXPECT_EQ(FitIntoScreen({0, 0, 900, 600}, minimum, {0, 0, 640, 480}), QRect(0, 0, 640, 480))
        << "a screen below the minimum size gets the whole screen";
    EXPECT_EQ(FitIntoScreen({5, 5, 900, 600}, minimum, QRect()), QRect(5, 5, 900, 600));
}

// The real login fills the list; the site chosen in the last run is selected again.
TEST(WindowState, TheSiteChosenInTheLastRunIsSelectedAfterTheNextLogin) {
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    TempSettings settings;
    const auto logIn = [](ProgramRun& run) {
        Control<QLineEdit>(run.window.get(), "编辑框_帐号")->setText(QStringLiteral("demo"));
        Control<QLineEdit>(run.window.get(), "编辑框_密码")->setText(QStringLiteral("secret"));
        QTest::mouseClick(Control<QPushButton>(run.window.get(), "按钮_登录"), Qt::LeftButton);
        return QTest::qWaitFor([&run] { return run.Sites()->count() > 1; }, 60000);
    };
    QString chosen;
    {
        ProgramRun first(settings.path(), sandbox.Endpoints());
        ASSERT_TRUE(logIn(first));
        EXPECT_EQ(first.Sites()->currentIndex(), 0);
        chosen = first.Sites()->itemText(first.Sites()->count() - 1);
        first.ChooseSite(chosen);
        first.window->close();
    }
    ProgramRun second(settings.path(), sandbox.Endpoints());
    ASSERT_TRUE(logIn(second));
    EXPECT_EQ(second.Sites()->currentText(), chosen);
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN_ON_SCREEN(brevink::kScreenWidth, brevink::kScreenHeight)
