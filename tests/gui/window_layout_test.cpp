// The main window's layout (offscreen): every control at its place at the default size, the
// link list and the right-hand pane taking what a larger window adds and giving back what a
// smaller one takes, no control over another, and a window that fits a small screen at 150 %.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <memory>
#include <set>

#include "gui/main_window.h"
#include "gui/screen_support.h"
#include "gui/window_state.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

using test::Control;
using test::TempSettings;

constexpr const char* kScaledChild = "BREVINK_LAYOUT_TEST_SCALED";

struct Placed {
    const char* name;
    const char* kind;       // Qt class
    const char* container;  // objectName of the parent; "" for the window
    QRect geometry;         // at the default size
    const char* caption;    // title, text or "" (nullptr: not checked)
};

const Placed kLayout[] = {
    {"分组框1", "QGroupBox", "", {13, 10, 612, 66}, "帐号登录（未登录）"},
    {"标签1", "QLabel", "分组框1", {10, 24, 32, 24}, "帐号："},
    {"编辑框_帐号", "QLineEdit", "分组框1", {48, 24, 120, 24}, ""},
    {"标签2", "QLabel", "分组框1", {179, 24, 32, 24}, "密码："},
    {"编辑框_密码", "QLineEdit", "分组框1", {217, 24, 120, 24}, ""},
    {"图片框_验证码", "QLabel", "分组框1", {345, 13, 102, 44}, ""},
    {"编辑框_验证码", "QLineEdit", "分组框1", {454, 24, 60, 24}, ""},
    {"按钮_登录", "QPushButton", "分组框1", {521, 20, 80, 32}, "登 录"},
    {"分组框2", "QGroupBox", "", {13, 84, 612, 483}, "外链操作"},
    {"标签3", "QLabel", "分组框2", {15, 18, 160, 24}, "请选择您想查询的网站地址： "},
    {"组合框_域名", "QComboBox", "分组框2", {174, 19, 177, 24}, ""},
    {"选择框_查标题", "QCheckBox", "分组框2", {365, 19, 64, 24}, "查标题"},
    {"选择框_查权重", "QCheckBox", "分组框2", {435, 19, 64, 24}, "查权重"},
    {"按钮_开始查询", "QPushButton", "分组框2", {503, 16, 80, 26}, "开始查询"},
    {"超级列表框1", "brevink::LinkListView", "分组框2", {4, 50, 604, 429}, nullptr},
    {"按钮1", "QPushButton", "分组框2", {331, 140, 80, 32}, ""},
    {"分组框4", "QGroupBox", "", {630, 10, 224, 557}, "广而告之"},
    {"超文本浏览框1", "QTextBrowser", "分组框4", {1, 12, 221, 542}, nullptr},
    {"标签_状态", "QLabel", "", {13, 569, 841, 20}, ""},
};

QString CaptionOf(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    return widget->windowTitle();
}

// A main window over its own settings file, shown at home.
class LayoutTest : public ::testing::Test {
  protected:
    LayoutTest() {
        globals.settingsPath = settings.path();
        window = std::make_unique<MainWindow>(globals);
        window->ShowAtHome();
        home = window->size();
        bar = Control<QMenuBar>(window.get(), "菜单栏")->height();
    }
    QRect PlaceOf(const char* name) { return Control<QWidget>(window.get(), name)->geometry(); }
    // A place in the window's own coordinates: below the menu bar.
    QRect BelowBar(QRect place) const { return place.translated(0, bar); }
    // The default place of a control: the window's own ones below the menu bar.
    QRect HomePlaceOf(const Placed& placed) const {
        return placed.container[0] == '\0' ? BelowBar(placed.geometry) : placed.geometry;
    }

    TempSettings settings;
    Globals globals;
    std::unique_ptr<MainWindow> window;
    QSize home;   // the client area at the default outer size
    int bar = 0;  // the menu bar's height
};

// Visible controls of one container that share pixels, and controls outside their container.
// 标签3 ends one pixel inside 组合框_域名 in the default layout (its caption ends in a blank).
void ExpectNoOverlapIn(QWidget* container) {
    const std::set<std::pair<QString, QString>> allowed = {{"标签3", "组合框_域名"}};
    std::vector<QWidget*> children;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisible()) {
            children.push_back(widget);
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const QString name = children[i]->objectName();
        EXPECT_TRUE(container->rect().contains(children[i]->geometry()))
            << name.toStdString() << " outside " << container->objectName().toStdString();
        for (size_t j = i + 1; j < children.size(); ++j) {
            const QString other = children[j]->objectName();
            if (allowed.count({name, other}) == 0 && allowed.count({other, name}) == 0) {
                EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                    << name.toStdString() << " overlaps " << other.toStdString();
            }
        }
    }
}

void ExpectNoOverlap(MainWindow* window) {
    ExpectNoOverlapIn(window);
    for (const char* box : {"分组框1", "分组框2", "分组框4"}) {
        ExpectNoOverlapIn(Control<QWidget>(window, box));
    }
}

TEST_F(LayoutTest, AtTheDefaultSizeEveryControlStandsAtItsPlace) {
    ASSERT_GT(bar, 0);
    EXPECT_EQ(window->HomeOuterSize(), QSize(872, 614 + bar)) << "grown by the bar's height";
    EXPECT_EQ(window->frameGeometry(), QRect(QPoint(50, 50), window->HomeOuterSize()));
    for (const Placed& placed : kLayout) {
        SCOPED_TRACE(placed.name);
        auto* widget = Control<QWidget>(window.get(), placed.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), placed.kind);
        const QWidget* container = widget->parentWidget();
        EXPECT_EQ(container->objectName(), QString::fromUtf8(placed.container));
        EXPECT_EQ(container == window.get(), placed.container[0] == '\0');
        EXPECT_EQ(widget->geometry(), HomePlaceOf(placed));
        if (placed.caption != nullptr) {
            EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(placed.caption));
        }
    }
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevink - brevink.example - 2015-04-14"));
    ExpectNoOverlap(window.get());
}

// The places of the controls that follow the window's size, for a client area `grow` larger
// than the default one; every other control keeps its default place.
struct SizeCase {
    const char* name;
    QSize grow;  // a size below the minimum is held at the minimum
    QRect loginBox, linkBox, linkList, adBox, adView, status;
};

const SizeCase kSizes[] = {
    {"larger: two thirds of the width to the list, a third to the pane",
     {400, 300},
     {13, 10, 878, 66},
     {13, 84, 878, 783},
     {4, 50, 870, 729},
     {896, 10, 358, 857},
     {1, 12, 355, 842},
     {13, 869, 1241, 20}},
    {"narrower and lower: the pane gives the width, list and pane the height",
     {-38, -160},
     {13, 10, 612, 66},
     {13, 84, 612, 323},
     {4, 50, 604, 269},
     {630, 10, 186, 397},
     {1, 12, 183, 382},
     {13, 409, 803, 20}},
    {"far too small: held at the minimum (list 150 high, pane 160 wide)",
     {-500, -500},
     {13, 10, 612, 66},
     {13, 84, 612, 204},
     {4, 50, 604, 150},
     {630, 10, 160, 278},
     {1, 12, 157, 263},
     {13, 290, 777, 20}},
};

TEST_F(LayoutTest, ListAndPaneFollowTheWindowSizeAndNoControlOverlapsAnother) {
    const std::set<QString> stretchy = {"分组框1", "分组框2",       "超级列表框1",
                                        "分组框4", "超文本浏览框1", "标签_状态"};
    for (const SizeCase& size : kSizes) {
        SCOPED_TRACE(size.name);
        window->resize(home + size.grow);
        EXPECT_EQ(window->size(), (home + size.grow).expandedTo(window->minimumSize()));
        EXPECT_EQ(PlaceOf("分组框1"), BelowBar(size.loginBox));
        EXPECT_EQ(PlaceOf("分组框2"), BelowBar(size.linkBox));
        EXPECT_EQ(PlaceOf("超级列表框1"), size.linkList);
        EXPECT_EQ(PlaceOf("分组框4"), BelowBar(size.adBox));
        EXPECT_EQ(PlaceOf("超文本浏览框1"), size.adView);
        EXPECT_EQ(PlaceOf("标签_状态"), BelowBar(size.status));
        EXPECT_EQ(PlaceOf("菜单栏"), QRect(0, 0, window->width(), bar)) << "the bar spans the top";
        for (const Placed& placed : kLayout) {
            if (stretchy.count(QString::fromUtf8(placed.name)) == 0) {
                EXPECT_EQ(PlaceOf(placed.name), HomePlaceOf(placed)) << placed.name;
            }
        }
        ExpectNoOverlap(window.get());
    }
    window->resize(home);
    for (const Placed& placed : kLayout) {
        EXPECT_EQ(PlaceOf(placed.name), HomePlaceOf(placed)) << placed.name << " after the resizes";
    }
}

// At 150 % on a 1280 x 800 screen (853 x 533 in the window's own pixels) the window does not
// fit at its default size: it is moved and cut to the screen, and every control stays inside.
TEST(ScaledScreen, TheWindowFitsA1280x800ScreenAt150Percent) {
    if (!qEnvironmentVariableIsSet(kScaledChild)) {
        GTEST_SKIP() << "runs in a process of its own, started by the test below";
    }
    TempSettings settings;
    Globals globals;
    globals.settingsPath = settings.path();
    MainWindow window(globals);
    window.ShowAtHome();
    ASSERT_EQ(window.devicePixelRatio(), 1.5);
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE((frame.x() + frame.width()) * 1.5, 1280);
    EXPECT_LE((frame.y() + frame.height()) * 1.5, 800);
    EXPECT_GE(Control<QWidget>(&window, "超级列表框1")->height(), 150);
    ExpectNoOverlap(&window);
    // The cut place is this screen's, not the user's: the next start on a normal screen opens
    // at the default place and size.
    window.close();
    EXPECT_EQ(ReadProfileString(settings.path(), kWindowStateSection, "Geometry", "<none>"),
              "<none>");
    EXPECT_EQ(ReadProfileString(settings.path(), kWindowStateSection, "Maximized", ""), "N");
}

TEST(ScaledScreen, RunsInAProcessOfItsOwn) {
    if (qEnvironmentVariableIsSet(kScaledChild)) {
        GTEST_SKIP() << "this is that process";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kScaledChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScaledScreen.TheWindowFits*")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
}  // namespace brevink

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(brevink::kScaledChild)) {
        qputenv("QT_SCALE_FACTOR", "1.5");
        brevink::test::UseOffscreenScreen(1280, 800);
    } else {
        brevink::test::UseOffscreenScreen(1920, 1200);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
