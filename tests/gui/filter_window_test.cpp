// The advanced filter's window (offscreen): its controls as laid out, the choice of the
// condition, its inputs kept across a restart, its keys, its result line and the usage link.
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "gui/app_test_support.h"
#include "gui/filter_window.h"
#include "gui/qt_text.h"
#include "web/codepage.h"

// Collects the addresses that the program hands to the desktop (outside any namespace: Qt
// calls it by its slot name).
class UrlCatcher final : public QObject {
    Q_OBJECT
  public:
    // Each URL handed to the desktop is appended in call order, so the tests can check that
    // exactly one was opened and which one it was.
    QList<QUrl> opened;
  public slots:
    // Qt calls this slot by the name "Open" given to QDesktopServices::setUrlHandler, so renaming
    // it would silently stop URLs from being caught.
    void Open(const QUrl& url) { opened.append(url); }
};

namespace brevink {
namespace {

using test::Control;

// Every test builds its window with the same temporary settings file, the same parent widget and
// the same status label, so a second Open() reads what the first window saved.
class FilterWindowTest : public ::testing::Test {
  protected:
    // The help page defaults to empty, and an empty page makes the window fall back to the bundled
    // guide.
    std::unique_ptr<FilterWindow> Open(const std::string& helpPage = "") {
        return std::make_unique<FilterWindow>(&owner, settings.path(), helpPage, &status);
    }
    template <class Widget>
    static Widget* In(const std::unique_ptr<FilterWindow>& window, const char* name) {
        // The widget is looked up by object name; a missing control is reported with its name but
        // yields null, so callers that dereference it must stop first.
        Widget* widget = Control<Widget>(window.get(), name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    test::TempSettings settings;
    QWidget owner;
    // Members are destroyed in reverse order, so the label goes before its parent owner; a
    // destroyed QObject leaves its parent's child list, which avoids a double delete.
    QLabel status{&owner};  // the main window's status line
};

// A null text means the control's text is not compared; the link label is checked separately.
struct Placed {
    const char* name;
    const char* kind;
    QRect geometry;
    const char* text;
};

TEST_F(FilterWindowTest, ControlsStandWhereTheLayoutPutsThem) {
    const Placed controls[] = {
        {"标签1", "QLabel", {11, 7, 56, 24}, "外链URL："},
        {"编辑框_外链URL", "QLineEdit", {68, 9, 240, 20}, ""},
        {"选择框_外链URL_不包含", "QCheckBox", {313, 8, 64, 24}, "不包含"},
        {"单选框_外链URL", "QRadioButton", {384, 8, 80, 24}, "启用"},
        {"标签2", "QLabel", {11, 43, 56, 24}, "锚文本："},
        {"编辑框_锚文本", "QLineEdit", {68, 45, 240, 20}, ""},
        {"选择框_锚文本_不包含", "QCheckBox", {313, 44, 64, 24}, "不包含"},
        {"单选框_锚文本", "QRadioButton", {384, 44, 80, 24}, "启用"},
        {"标签3", "QLabel", {3, 79, 64, 24}, "网页标题："},
        {"编辑框_网页标题", "QLineEdit", {68, 81, 240, 20}, ""},
        {"选择框_网页标题_不包含", "QCheckBox", {313, 80, 64, 24}, "不包含"},
        {"单选框_网页标题", "QRadioButton", {384, 80, 80, 24}, "启用"},
        {"超级链接框1", "QLabel", {81, 115, 256, 24}, nullptr},
        {"按钮1", "QPushButton", {346, 109, 80, 32}, "过 滤"},
        {"标签_结果", "QLabel", {11, 149, 415, 20}, ""},
    };
    const auto window = Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("高级过滤（将符合条件的排到最前）"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_FALSE(window->isModal());
    for (const Placed& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = In<QWidget>(window, c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.kind);
        // Geometry is relative to the window's client area, as the layout places each control.
        EXPECT_EQ(widget->geometry(), c.geometry);
        if (c.text == nullptr) {
            continue;
        }
        // The "text" property reads labels, line edits, check boxes, radio buttons and push
        // buttons alike, so one comparison serves every kind.
        QString text = widget->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(In<QLabel>(window, "超级链接框1")->text().contains(QStringLiteral("使用说明：")));
}

TEST_F(FilterWindowTest, AFreshWindowUsesTheUrlRowAndTheRadioButtonsAreOneGroup) {
    const auto window = Open();
    // Clicking the title row's button turns off the other two, which shows that the three radio
    // buttons behave as one exclusive group.
    EXPECT_TRUE(In<QRadioButton>(window, "单选框_外链URL")->isChecked());
    In<QRadioButton>(window, "单选框_网页标题")->click();
    EXPECT_FALSE(In<QRadioButton>(window, "单选框_外链URL")->isChecked());
    EXPECT_FALSE(In<QRadioButton>(window, "单选框_锚文本")->isChecked());
}

TEST_F(FilterWindowTest, ShownAtItsPlaceWithItsOuterSize) {
    const auto window = Open();
    window->ShowAtHome();
    // frameGeometry includes the window frame, so 442×206 is the outer size at (50, 50), not the
    // client area.
    EXPECT_EQ(window->frameGeometry(), QRect(50, 50, 442, 206));
    window->ShowAtHome();  // a second opening keeps it where it is
    EXPECT_TRUE(window->isVisible());
}

struct ChoiceCase {
    const char* name;
    const char* use;  // the radio button switched on
    FilterField field;
    std::string keyword;
    bool notContaining;
};

class FilterChoiceTest : public FilterWindowTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

// Every row is filled and every "不包含" differs, so a wrong row shows in the result.
TEST_P(FilterChoiceTest, TheChosenRowAloneGivesTheCondition) {
    const auto window = Open();
    In<QLineEdit>(window, "编辑框_外链URL")->setText(QStringLiteral(" seo "));
    In<QLineEdit>(window, "编辑框_锚文本")->setText(QStringLiteral("锚 a"));
    In<QLineEdit>(window, "编辑框_网页标题")->setText(QStringLiteral("Title"));
    In<QCheckBox>(window, "选择框_外链URL_不包含")->setChecked(true);
    In<QCheckBox>(window, "选择框_锚文本_不包含")->setChecked(false);
    In<QCheckBox>(window, "选择框_网页标题_不包含")->setChecked(true);
    // Checking one auto-exclusive radio button unchecks the default URL button, so only the
    // parameter's row is chosen.
    In<QRadioButton>(window, GetParam().use)->setChecked(true);
    const FilterCondition condition = window->ChosenCondition();
    EXPECT_EQ(condition.field, GetParam().field);
    EXPECT_EQ(condition.keyword, GetParam().keyword);
    EXPECT_EQ(condition.notContaining, GetParam().notContaining);
}

// Only the anchor keyword holds non-ASCII text, so only it differs once encoded to GB18030; the
// URL keyword keeps its surrounding spaces, which shows the keyword is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Rows, FilterChoiceTest,
    ::testing::Values(ChoiceCase{"Anchor", "单选框_锚文本", FilterField::Anchor, Gb18030(u8"锚 a"),
                                 false},
                      ChoiceCase{"Url", "单选框_外链URL", FilterField::Url, " seo ", true},
                      ChoiceCase{"Title", "单选框_网页标题", FilterField::Title, "Title", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterWindowTest, NoRadioButtonOnMeansTheTitleRow) {
    const auto window = Open();
    In<QLineEdit>(window, "编辑框_网页标题")->setText(QStringLiteral("t"));
    // Qt refuses setChecked(false) on the checked button of an auto-exclusive group, so
    // exclusivity is turned off first to reach the no-button state.
    In<QRadioButton>(window, "单选框_外链URL")->setAutoExclusive(false);
    In<QRadioButton>(window, "单选框_外链URL")->setChecked(false);
    EXPECT_EQ(window->ChosenCondition().field, FilterField::Title);
    EXPECT_EQ(window->ChosenCondition().keyword, "t");
}

TEST_F(FilterWindowTest, InputsSavedByTheFilterButtonComeBackAfterARestart) {
    {
        const auto window = Open();
        QSignalSpy requested(window.get(), &FilterWindow::filterRequested);
        In<QLineEdit>(window, "编辑框_锚文本")->setText(QStringLiteral("关键词 seo"));
        In<QLineEdit>(window, "编辑框_外链URL")->setText(QStringLiteral("u"));
        In<QCheckBox>(window, "选择框_锚文本_不包含")->setChecked(true);
        In<QRadioButton>(window, "单选框_锚文本")->setChecked(true);
        In<QPushButton>(window, "按钮1")->click();
        EXPECT_EQ(requested.count(), 1);
        // This change comes after the filter button and is expected not to return after the
        // restart, so saving happens on the button and not when the window is destroyed.
        In<QLineEdit>(window, "编辑框_外链URL")->setText(QStringLiteral("changed, not saved"));
    }
    // The settings section is named after the window title, written in GB18030.
    EXPECT_NE(settings.Content().find("[" + Gb18030(u8"高级过滤（将符合条件的排到最前）") + "]"),
              std::string::npos);
    const auto again = Open();
    EXPECT_EQ(In<QLineEdit>(again, "编辑框_锚文本")->text(), QStringLiteral("关键词 seo"));
    EXPECT_EQ(In<QLineEdit>(again, "编辑框_外链URL")->text(), QStringLiteral("u"));
    EXPECT_TRUE(In<QCheckBox>(again, "选择框_锚文本_不包含")->isChecked());
    EXPECT_FALSE(In<QCheckBox>(again, "选择框_外链URL_不包含")->isChecked());
    EXPECT_TRUE(In<QRadioButton>(again, "单选框_锚文本")->isChecked());
    EXPECT_FALSE(In<QRadioButton>(again, "单选框_外链URL")->isChecked());
    EXPECT_EQ(again->ChosenCondition().keyword, Gb18030(u8"关键词 seo"));
}

// Enter anywhere in the window filters as the button does (inputs saved first); Esc closes it.
TEST_F(FilterWindowTest, EnterFiltersAndEscCloses) {
    // A QPointer becomes null when its object is deleted, which is how the Esc close is observed.
    auto* window = new FilterWindow(&owner, settings.path(), "", &status);  // deletes itself
    QPointer<FilterWindow> alive(window);
    window->ShowAtHome();
    QSignalSpy requested(window, &FilterWindow::filterRequested);
    auto* keyword = Control<QLineEdit>(window, "编辑框_锚文本");
    keyword->setText(QStringLiteral("seo"));
    // The presses include a check box and the button itself, so Enter is handled wherever focus
    // is, not only in a line edit.
    const std::pair<const char*, Qt::Key> presses[] = {
        {"编辑框_锚文本", Qt::Key_Return},
        {"编辑框_外链URL", Qt::Key_Enter},  // the key pad's Enter
        {"选择框_网页标题_不包含", Qt::Key_Return},
        {"按钮1", Qt::Key_Return},
    };
    for (const auto& [control, key] : presses) {
        QTest::keyClick(Control<QWidget>(window, control), key);
    }
    EXPECT_EQ(requested.count(), 4);
    // The value is found with a CR LF line end, which shows the inputs were written before the
    // four requests were made.
    EXPECT_NE(settings.Content().find("=seo\r\n"), std::string::npos) << "saved before";
    QTest::keyClick(keyword, Qt::Key_Escape);
    // QTRY_VERIFY keeps processing events until the timeout, since the deletion may only happen on
    // a later turn of the event loop.
    QTRY_VERIFY(alive.isNull());
    // Esc closes the window without asking for a filter, so the count stays at four.
    EXPECT_EQ(requested.count(), 4);
}

TEST_F(FilterWindowTest, TellsHowManyRowsTheLastFilterMoved) {
    const auto window = Open();
    auto* result = In<QLabel>(window, "标签_结果");
    EXPECT_TRUE(result->text().isEmpty());
    // The values cover zero and a seven-digit count; %1 formats the number without group
    // separators.
    for (const size_t matched : {size_t{0}, size_t{3}, size_t{1000000}}) {
        window->ShowMatched(matched);
        EXPECT_EQ(result->text(), QStringLiteral("%1 条符合条件，已排到最前").arg(matched));
    }
}

class HelpLinkTest : public FilterWindowTest {
  protected:
    HelpLinkTest() {
        // The cache directory is pointed into the test's temporary folder, so nothing the window
        // writes there outlives the test.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(settings.dir()));
        for (const char* scheme : {"http", "https", "file"}) {
            // URLs with these schemes go to the catcher instead of the real desktop, so no browser
            // is started.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
        }
    }
    // URL handlers are global to the process, so they are removed here or they would catch the
    // URLs of later tests.
    ~HelpLinkTest() override {
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    void ClickHelp(const std::unique_ptr<FilterWindow>& window) {
        QLabel* link = In<QLabel>(window, "超级链接框1");
        // The signal is emitted directly, as a click on the label's link would emit it, without
        // needing the link's position on screen.
        emit link->linkActivated(QStringLiteral("#help"));
    }
    UrlCatcher catcher;
};

TEST_F(HelpLinkTest, TheHelpPageOfTheSettingsIsOpenedAndShown) {
    const auto window = Open("https://help.example/brevink?a=1");
    EXPECT_TRUE(In<QLabel>(window, "超级链接框1")
                    ->text()
                    .contains(QStringLiteral("https://help.example/brevink?a=1")));
    ClickHelp(window);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://help.example/brevink?a=1")));
}

TEST_F(HelpLinkTest, TheBundledGuideOpensFromAFileWithItsContent) {
    const auto window = Open();
    ClickHelp(window);
    ASSERT_EQ(catcher.opened.size(), 1);
    // With no help page set, the bundled resource is copied to a local file, and its bytes must
    // match the resource exactly.
    ASSERT_TRUE(catcher.opened[0].isLocalFile());
    QFile opened(catcher.opened[0].toLocalFile());
    QFile bundled(QStringLiteral(":/brevink/guide.html"));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), bundled.readAll());
}

TEST_F(HelpLinkTest, ALocalPathIsTakenFromTheSettingsDirectory) {
    // A relative help path is resolved against the settings file's folder, not the working
    // directory.
    const auto window = Open("docs/help.html");
    EXPECT_EQ(window->HelpUrl(),
              QUrl::fromLocalFile(QString::fromStdString(settings.dir()) + "/docs/help.html"));
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()

#include "filter_window_test.moc"
