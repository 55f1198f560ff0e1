// The settings walk over a window's controls: which controls are kept, under which keys, and how
// their values come back.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <set>

#include "gui/app_test_support.h"
#include "gui/qt_text.h"
#include "gui/window_settings.h"
#include "web/codepage.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

using test::Control;
using test::TempSettings;

const QString kFilterTitle = QStringLiteral("高级过滤（将符合条件的排到最前）");

// A window shaped like the filter window: edits, check boxes, radio buttons (two auto-exclusive
// ones in a group box, two in an exclusive button group), a push button, an editable combo box,
// and two top-level windows parented to it (a popup menu, a second window) that are not its
// controls.
std::unique_ptr<QWidget> SampleWindow(const QString& title = kFilterTitle) {
    // Each call builds a new window of the same shape, so the tests can compare two builds or
    // start a load from fresh controls.
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    // Ids start at 2001 and rise by one in creation order. That gives edit1 2001, label 2002, box
    // 2003, radioA 2004, radioB 2005, check1 2006, edit2 2007, radioC 2008, radioD 2009, push 2010
    // and combo 2011, which the expected keys below rely on.
    int id = 2001;
    // Sets both the object name, which Control looks controls up by, and the control id. It
    // returns the widget so a caller can cast it and keep using it.
    auto add = [&id](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromUtf8(name));
        SetControlId(widget, id++);
        return widget;
    };
    add(new QLineEdit(window.get()), "edit1");
    add(new QLabel(QStringLiteral("标签"), window.get()), "label");
    auto* box = static_cast<QGroupBox*>(add(new QGroupBox(window.get()), "box"));
    add(new QRadioButton(box), "radioA");
    add(new QRadioButton(box), "radioB");
    add(new QCheckBox(box), "check1");
    add(new QLineEdit(box), "edit2");
    // A button group is not a widget, so it takes no id. Only its two radio buttons become
    // controls.
    auto* group = new QButtonGroup(window.get());
    group->addButton(static_cast<QRadioButton*>(add(new QRadioButton(window.get()), "radioC")));
    group->addButton(static_cast<QRadioButton*>(add(new QRadioButton(window.get()), "radioD")));
    add(new QPushButton(window.get()), "push");
    auto* combo = static_cast<QComboBox*>(add(new QComboBox(window.get()), "combo"));
    combo->setEditable(true);
    // The Qt::Window flag makes this a separate top-level window. Neither it nor the line edit
    // inside it may be taken for a control of the sample window.
    auto* second = new QWidget(window.get(), Qt::Window);
    new QLineEdit(second);
    // A menu is a popup and so a window of its own, even though its parent is the sample window.
    new QMenu(window.get());
    return window;
}

std::vector<QString> NamesOf(const std::vector<QWidget*>& widgets) {
    std::vector<QString> names;
    for (QWidget* widget : widgets) {
        names.push_back(widget->objectName());
    }
    return names;
}

TEST(ChildWidgetsInOrder, DescendantsInCreationOrderDepthFirstWithoutOtherWindows) {
    auto window = SampleWindow();
    // The walk also yields the combo box's internal widgets, which carry no object name.
    std::vector<QString> names = NamesOf(ChildWidgetsInOrder(window.get()));
    // The combo box's own line edit comes right after the combo box; drop the other internals
    // of the combo box (no name) for the comparison.
    const auto comboAt = std::find(names.begin(), names.end(), QStringLiteral("combo"));
    ASSERT_NE(comboAt, names.end());
    // Keeps everything up to and including "combo", so the order of the unnamed combo internals
    // does not matter here.
    names.erase(comboAt + 1, names.end());
    const std::vector<QString> expected = {"edit1",  "label",  "box",   "radioA",
                                           "radioB", "check1", "edit2", "radioC",
                                           "radioD", "push",   "combo"};
    EXPECT_EQ(names, expected);
    // Checks that no window turns up in the walk. This proves that the second window's line edit
    // and the menu are skipped.
    for (QWidget* widget : ChildWidgetsInOrder(window.get())) {
        EXPECT_FALSE(widget->isWindow()) << widget->metaObject()->className();
    }
}

TEST(SettingsKindOf, EditsAndButtonsByKind) {
    auto window = SampleWindow();
    // Line edits map to "Edit" and every kind of button to "Button", including the group box. Any
    // other widget maps to its class name, so the label and the combo box get no saved key.
    const std::pair<const char*, const char*> cases[] = {
        {"edit1", "Edit"},    {"edit2", "Edit"},    {"label", "QLabel"}, {"box", "Button"},
        {"radioA", "Button"}, {"check1", "Button"}, {"push", "Button"},  {"combo", "QComboBox"}};
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(SettingsKindOf(Control<QWidget>(window.get(), name)), kind) << name;
    }
    auto* comboEdit = Control<QComboBox>(window.get(), "combo")->lineEdit();
    // The combo box's own line edit counts as an edit even though it has no name or set id. Its
    // value is therefore saved under an Edit key.
    EXPECT_EQ(SettingsKindOf(comboEdit), "Edit");
}

TEST(ControlIdOf, SetIdsAndDerivedIdsStayTheSameFromBuildToBuild) {
    auto first = SampleWindow();
    auto second = SampleWindow();
    EXPECT_EQ(ControlIdOf(Control<QWidget>(first.get(), "edit1")), 2001);
    // The combo box was the eleventh widget given an id, so its id is 2001 + 10.
    EXPECT_EQ(ControlIdOf(Control<QWidget>(first.get(), "combo")), 2011);

    // The combo box's line edit carries no id: its derived one is the same in both builds,
    // differs from its siblings' and lies in the derived range.
    QLineEdit* editA = Control<QComboBox>(first.get(), "combo")->lineEdit();
    QLineEdit* editB = Control<QComboBox>(second.get(), "combo")->lineEdit();
    const int derived = ControlIdOf(editA);
    EXPECT_EQ(derived, ControlIdOf(editB));
    // The cast compares the derived id as unsigned against the base of the derived range.
    EXPECT_GE(static_cast<unsigned>(derived), kDerivedIdBase);
    std::set<int> ids;
    for (QWidget* widget : ChildWidgetsInOrder(first.get())) {
        ids.insert(ControlIdOf(widget));
    }
    // A set drops duplicates, so its size equals the widget count only if every id in the walk is
    // distinct.
    EXPECT_EQ(ids.size(), ChildWidgetsInOrder(first.get()).size()) << "two controls share an id";
}

TEST(SaveWindowSettings, WritesOneKeyPerEditAndButtonUnderTheTitleBeforeItsFirstBlank) {
    TempSettings settings;
    // The section is cut at the title's first blank, so this window saves under "Sample".
    auto window = SampleWindow(QStringLiteral("Sample - window title"));
    Control<QLineEdit>(window.get(), "edit1")->setText(QStringLiteral("中文 text"));
    Control<QCheckBox>(window.get(), "check1")->setChecked(true);
    Control<QRadioButton>(window.get(), "radioD")->setChecked(true);
    QLineEdit* comboEdit = Control<QComboBox>(window.get(), "combo")->lineEdit();
    comboEdit->setText(QStringLiteral("typed"));
    SaveWindowSettings(window.get(), settings.path(), "");

    const std::string comboKey = "Edit" + std::to_string(ControlIdOf(comboEdit));
    // Only Edit and Button kinds appear, in walk order. The label and the combo box itself are
    // skipped, giving ten keys. Lines end in CRLF and the Chinese text is written as GB18030
    // bytes. Only check1 and radioD are Y; the group box and the push button still get N keys.
    const std::string expected = "[Sample]\r\nEdit2001=" + Gb18030(u8"中文 text") +
                                 "\r\n"
                                 "Button2003=N\r\nButton2004=N\r\nButton2005=N\r\n"
                                 "Button2006=Y\r\nEdit2007=\r\nButton2008=N\r\nButton2009=Y\r\n"
                                 "Button2010=N\r\n" +
                                 comboKey + "=typed\r\n";
    EXPECT_EQ(settings.Content(), expected);
}

TEST(SaveWindowSettings, SectionIsTheWholeTitleWhenItHoldsNoBlank) {
    TempSettings settings;
    auto window = SampleWindow();
    SaveWindowSettings(window.get(), settings.path(), "");
    // rfind with start position 0 can only match at the front, so this is a starts-with test. The
    // filter title holds no blank, so the whole title is the section.
    EXPECT_EQ(settings.Content().rfind("[" + fromQt(kFilterTitle) + "]\r\n", 0), 0u);
}

TEST(SaveWindowSettings, ExcludedIdentifiersAreNotWritten) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"2001,2006", {"Edit2001=", "Button2006="}},
        {"200", {}},  // a part of an identifier excludes nothing
        {"2010", {"Button2010="}},
    };
    for (const auto& [exclusions, missing] : cases) {
        TempSettings settings;
        auto window = SampleWindow();
        SaveWindowSettings(window.get(), settings.path(), exclusions);
        const std::string content = settings.Content();
        // Counts '=' signs to count keys. This works because the section line and the empty
        // default values hold none. With nothing excluded the window writes ten keys.
        size_t keys = 0;
        for (size_t at = content.find('='); at != std::string::npos;
             at = content.find('=', at + 1)) {
            ++keys;
        }
        EXPECT_EQ(keys, 10u - missing.size()) << exclusions;
        for (const std::string& key : missing) {
            EXPECT_EQ(content.find(key), std::string::npos) << exclusions << " " << key;
        }
    }
}

TEST(SaveWindowSettings, EditTextIsCutAt254BytesOnACharacterBoundary) {
    const std::string han = Gb18030(u8"中");
    // Each pair gives the text typed into edit1 and the bytes expected back.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(300, 'a'), std::string(254, 'a')},
        {std::string(253, 'a') + han, std::string(253, 'a')},
        {std::string(252, 'a') + han + "b", std::string(252, 'a') + han},
        {std::string(20, 'x'), std::string(20, 'x')},
    };
    for (const auto& [typed, kept] : cases) {
        TempSettings settings;
        auto window = SampleWindow();
        Control<QLineEdit>(window.get(), "edit1")->setText(toQt(typed));
        SaveWindowSettings(window.get(), settings.path(), "");
        // The "?" default would show up if the key were not written at all.
        EXPECT_EQ(ReadProfileString(settings.path(), fromQt(kFilterTitle), "Edit2001", "?"), kept)
            << typed.size();
    }
}

TEST(LoadWindowSettings, RestoresWhatASaveWroteIntoAFreshWindow) {
    TempSettings settings;
    {
        // The inner scope destroys the saving window, so nothing can leak into the window that
        // loads.
        auto window = SampleWindow();
        Control<QLineEdit>(window.get(), "edit1")->setText(QStringLiteral("关键词"));
        Control<QLineEdit>(window.get(), "edit2")->setText(QStringLiteral("second"));
        Control<QCheckBox>(window.get(), "check1")->setChecked(true);
        Control<QRadioButton>(window.get(), "radioB")->setChecked(true);
        Control<QComboBox>(window.get(), "combo")->lineEdit()->setText(QStringLiteral("c"));
        SaveWindowSettings(window.get(), settings.path(), "");
    }
    auto window = SampleWindow();
    LoadWindowSettings(window.get(), settings.path());
    EXPECT_EQ(Control<QLineEdit>(window.get(), "edit1")->text(), QStringLiteral("关键词"));
    EXPECT_EQ(Control<QLineEdit>(window.get(), "edit2")->text(), QStringLiteral("second"));
    EXPECT_TRUE(Control<QCheckBox>(window.get(), "check1")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(window.get(), "radioA")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(window.get(), "radioB")->isChecked());
    EXPECT_EQ(Control<QComboBox>(window.get(), "combo")->lineEdit()->text(), QStringLiteral("c"));
}

TEST(LoadWindowSettings, OnlyAnExactYTicks) {
    // Lower case, words, digits and an empty value all leave the box unticked.
    const std::pair<const char*, bool> cases[] = {{"Y", true},    {"y", false}, {"N", false},
                                                  {"YES", false}, {"1", false}, {"", false}};
    for (const auto& [value, ticked] : cases) {
        TempSettings settings;
        settings.Write("[" + fromQt(kFilterTitle) + "]\r\nButton2006=" + value + "\r\n");
        auto window = SampleWindow();
        // The box starts in the opposite state, so every case proves that the load changed it.
        Control<QCheckBox>(window.get(), "check1")->setChecked(!ticked);
        LoadWindowSettings(window.get(), settings.path());
        EXPECT_EQ(Control<QCheckBox>(window.get(), "check1")->isChecked(), ticked) << value;
    }
}

TEST(LoadWindowSettings, MissingFileOrKeysEmptyTheEditsAndUntickTheBoxes) {
    TempSettings settings;
    // On the first pass nothing has been written to the settings file yet. On the second pass the
    // section exists but holds no key of any control.
    for (const bool withFile : {false, true}) {
        if (withFile) {
            settings.Write("[" + fromQt(kFilterTitle) + "]\r\nEdit9999=x\r\n");
        }
        auto window = SampleWindow();
        Control<QLineEdit>(window.get(), "edit1")->setText(QStringLiteral("before"));
        Control<QCheckBox>(window.get(), "check1")->setChecked(true);
        // Ticking radioC unticks radioD through its exclusive group, but the load must untick
        // radioC itself.
        Control<QRadioButton>(window.get(), "radioC")->setChecked(true);
        LoadWindowSettings(window.get(), settings.path());
        EXPECT_TRUE(Control<QLineEdit>(window.get(), "edit1")->text().isEmpty()) << withFile;
        EXPECT_FALSE(Control<QCheckBox>(window.get(), "check1")->isChecked()) << withFile;
        EXPECT_FALSE(Control<QRadioButton>(window.get(), "radioC")->isChecked()) << withFile;
    }
}

// Each radio button follows its own key: exclusivity neither unticks a button whose key says
// "Y" nor keeps one ticked whose key says "N"; it is back in force afterwards.
TEST(LoadWindowSettings, EachRadioButtonIsSetFromItsOwnKey) {
    TempSettings settings;
    // All four radio buttons are set to Y, both the two in the auto-exclusive box and the two in
    // the exclusive group.
    settings.Write("[" + fromQt(kFilterTitle) +
                   "]\r\nButton2004=Y\r\nButton2005=Y\r\nButton2008=Y\r\nButton2009=Y\r\n");
    auto window = SampleWindow();
    // The button is kept so its group can be checked for exclusivity after the load.
    auto* radioC = Control<QRadioButton>(window.get(), "radioC");
    LoadWindowSettings(window.get(), settings.path());
    for (const char* name : {"radioA", "radioB", "radioC", "radioD"}) {
        EXPECT_TRUE(Control<QRadioButton>(window.get(), name)->isChecked()) << name;
    }
    EXPECT_TRUE(Control<QRadioButton>(window.get(), "radioA")->autoExclusive());
    EXPECT_TRUE(radioC->group()->exclusive());

    // The same window is loaded again with all four ticked. radioA gets N and the other three have
    // no key, so all four must end unticked, as a missing key means unticked.
    settings.Write("[" + fromQt(kFilterTitle) + "]\r\nButton2004=N\r\n");
    LoadWindowSettings(window.get(), settings.path());
    for (const char* name : {"radioA", "radioB", "radioC", "radioD"}) {
        EXPECT_FALSE(Control<QRadioButton>(window.get(), name)->isChecked()) << name;
    }
}

TEST(LoadWindowSettings, PushButtonsAndPlainGroupBoxesAreUnaffected) {
    TempSettings settings;
    // Y values for the group box (2003) and the push button (2010). Neither is checkable here, so
    // the load must leave them alone.
    settings.Write("[" + fromQt(kFilterTitle) + "]\r\nButton2003=Y\r\nButton2010=Y\r\n");
    auto window = SampleWindow();
    LoadWindowSettings(window.get(), settings.path());
    EXPECT_FALSE(Control<QPushButton>(window.get(), "push")->isChecked());
    EXPECT_FALSE(Control<QGroupBox>(window.get(), "box")->isChecked());
    SaveWindowSettings(window.get(), settings.path(), "");
    // The push button is still unticked, so a save writes N back over the hand-written Y.
    EXPECT_EQ(ReadProfileString(settings.path(), fromQt(kFilterTitle), "Button2010", ""), "N");
}

// Files may grow to `bytes` at most while it lives (a disk that is full beyond them).
class FileSizeLimit final {
  public:
    // The previous limits are read first so the destructor can put them back exactly. SIGXFSZ is
    // ignored before the soft limit drops, so a write past the limit fails with an error instead
    // of ending the test process. Only the soft limit changes; the hard limit is kept from
    // before_.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and then the handler, so later tests write files normally.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, oldHandler_);
    }
    // Copying is deleted because a copy would restore the limits and handler a second time, at a
    // different moment.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// A main window with its status line, and a window opened from it that saves its settings (as
// the filter window does): a save that cannot be written says so with the path, on the status
// line it is handed, and leaves the file as it was. All keys go in one write, so a disk
// that fills up after the first of them leaves no part of the save behind.
TEST(SaveWindowSettings, AFailedWriteSaysSoOnTheStatusLineAndKeepsTheOldFile) {
    enum class Fault { FullDisk, ParentIsAFile, ReadOnlyDirectory };
    const std::pair<const char*, Fault> cases[] = {
        {"full disk", Fault::FullDisk},
        {"parent is a file", Fault::ParentIsAFile},
        {"read-only directory", Fault::ReadOnlyDirectory}};
    // The file holds a foreign section before the filter section. Comparing the whole content
    // after the failed save shows that neither section changed.
    const std::string before =
        "[Other]\r\nk=v\r\n[" + fromQt(kFilterTitle) + "]\r\nEdit2001=old\r\n";
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        // The superuser ignores directory permissions, so for root the read-only case could not
        // fail.
        if (fault == Fault::ReadOnlyDirectory && geteuid() == 0) {
            continue;  // root writes anywhere: the other cases stand for it
        }
        TempSettings settings;
        settings.Write(before);
        QWidget mainWindow;
        auto* status = new QLabel(&mainWindow);
        status->setObjectName(QStringLiteral("标签_状态"));
        auto window = SampleWindow();
        // The window becomes a top-level window owned by the main window. The status label is
        // still passed explicitly.
        window->setParent(&mainWindow, Qt::Window);
        Control<QLineEdit>(window.get(), "edit1")->setText(QStringLiteral("new"));

        std::string path = settings.path();
        bool saved = true;
        if (fault == Fault::FullDisk) {
            // The limit lives only in this block, so the checks after it can read the file freely.
            // Twenty bytes past the old size fit the first key but not the whole save.
            FileSizeLimit limit(before.size() + 20);  // room for the first key, not for all
            saved = SaveWindowSettings(window.get(), path, "", status);
        } else if (fault == Fault::ParentIsAFile) {
            // The settings file is an ordinary file, so no file can be created under it as a
            // directory.
            path += "/配置.ini";
            saved = SaveWindowSettings(window.get(), path, "", status);
        } else {
            // Mode 0500 leaves the directory readable and searchable but not writable, so no file
            // can be created in it. 0700 is put back right after so the temporary directory can be
            // cleaned up.
            ASSERT_EQ(chmod(settings.dir().c_str(), 0500), 0);
            saved = SaveWindowSettings(window.get(), path, "", status);
            chmod(settings.dir().c_str(), 0700);
        }
        EXPECT_FALSE(saved);
        // The message must name the exact path tried, including the made-up path of the
        // parent-is-a-file case.
        EXPECT_TRUE(status->text().contains(QString::fromStdString(path)))
            << status->text().toStdString();
        // The message must begin with the fixed failure prefix.
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("设置未能保存")))
            << status->text().toStdString();
        EXPECT_EQ(settings.Content(), before);
        // The directory must still hold only the settings file, so a failed save may leave no
        // stray file beside it.
        EXPECT_EQ(QDir(QString::fromStdString(settings.dir())).entryList(QDir::Files).size(), 1)
            << "a temporary file was left behind";
        window.reset();
    }
}

TEST(SaveWindowSettings, ASuccessfulSaveLeavesTheStatusLineAsItWas) {
    TempSettings settings;
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Brevink - main"));
    // The status line has text of its own, which a successful save must not replace.
    auto* status = new QLabel(QStringLiteral("正在查询…"), &mainWindow);
    status->setObjectName(QStringLiteral("标签_状态"));
    // A plain line edit gives the main window one Edit key to save.
    new QLineEdit(&mainWindow);
    EXPECT_TRUE(SaveWindowSettings(&mainWindow, settings.path(), "", status));
    EXPECT_EQ(status->text(), QStringLiteral("正在查询…"));
    // Exists shows the file was created, where the directory started without one.
    EXPECT_TRUE(settings.Exists());
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
