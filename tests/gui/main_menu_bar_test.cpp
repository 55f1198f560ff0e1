// The main window's menu bar (offscreen): every popup-menu entry is in it as the same action,
// so the bar, the popup menu and the shortcuts run one command; the window's own entries
// (退出, 使用说明, 关于 Brevink) do what they say.
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <set>

#include "gui/main_window_fixture.h"
#include "gui/version.h"

namespace brevink {
namespace {

using test::Control;
using test::RowSpec;
using Ticks = std::vector<int>;

class MenuBarTest : public test::MainWindowTest {
  protected:
    // The bar is looked up by its form name, as the fixture finds the list, its popup menu and the
    // status line.
    QMenuBar* Bar() { return Control<QMenuBar>(window.get(), "菜单栏"); }
    // The bar's menu of that title.
    QMenu* BarMenu(const char* title) {
        // Top-level menus are matched by their shown text, not their object name. The first match
        // wins. When none matches, the test is marked failed and null is returned.
        for (QAction* top : Bar()->actions()) {
            if (top->menu() != nullptr && top->text() == QString::fromUtf8(title)) {
                return top->menu();
            }
        }
        ADD_FAILURE() << "no menu " << title;
        return nullptr;
    }
    // Every action under `menu`, its submenus' too.
    static void Collect(const QMenu* menu, std::set<QAction*>& actions) {
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr) {
                Collect(action->menu(), actions);
            } else if (!action->isSeparator()) {
                actions.insert(action);
            }
        }
    }
    // The entry of that object name under the bar's menu `title`.
    QAction* BarEntry(const char* title, const char* entry) {
        // The set is ordered by pointer, so the order of the search is arbitrary. Entries are told
        // apart by object name, which the popup-menu test shows equals each entry's text.
        std::set<QAction*> actions;
        Collect(BarMenu(title), actions);
        for (QAction* action : actions) {
            if (action->objectName() == QString::fromUtf8(entry)) {
                return action;
            }
        }
        ADD_FAILURE() << "no entry " << entry << " under " << title;
        return nullptr;
    }
    // The window must be the active one before a key sequence is sent; otherwise its shortcuts do
    // not fire.
    void Activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// First checks the five top-level titles in their exact order. Then it checks that every popup
// entry is the very same QAction object in the bar, not a look-alike with the same text.
TEST_F(MenuBarTest, TheBarHoldsEveryPopupEntryAsTheSameActionUnderItsFiveMenus) {
    QStringList titles;
    for (QAction* top : Bar()->actions()) {
        titles << top->text();
    }
    EXPECT_EQ(titles, (QStringList{"文件", "编辑", "视图", "提交", "帮助"}));
    std::set<QAction*> inBar;
    for (QAction* top : Bar()->actions()) {
        Collect(top->menu(), inBar);
    }
    for (QAction* entry : Menu()->actions()) {
        if (!entry->isSeparator()) {
            // A count of 1 in the set means this pointer was found somewhere under the bar.
            EXPECT_EQ(inBar.count(entry), 1u) << entry->text().toStdString() << " not in the bar";
        }
    }
    // Where each entry lives, including entries that are not in the popup menu, such as 退出 and the
    // two help entries.
    const struct {
        const char* menu;
        const char* entry;
    } placed[] = {
        {"文件", "导出…"},
        {"文件", "导入勾选列表…"},
        {"文件", "退出"},
        {"编辑", "全部勾选"},
        {"编辑", "复制"},
        {"编辑", "勾选同域名的外链"},
        {"编辑", "取消勾选已提交的"},
        {"视图", "高级过滤"},
        {"提交", "拒绝勾选外链"},
        {"提交", "提交记录…"},
        {"提交", "加入保留名单"},
        {"提交", "导入保留名单…"},
        {"帮助", "使用说明"},
        {"帮助", "关于 Brevink"},
    };
    for (const auto& item : placed) {
        EXPECT_NE(BarEntry(item.menu, item.entry), nullptr) << item.entry;
    }
}

// One command, three ways: the bar's entry, the popup's entry (the same action) and its key.
TEST_F(MenuBarTest, BarEntriesAndShortcutsRunThePopupMenusTickCommands) {
    // Starts from a list with a mix of states, so 全部勾选 must really change some boxes.
    Fill({RowSpec("a.example"), RowSpec("b.example", "", "", -1, true), RowSpec("c.example")});
    // Activated once here, so the shortcuts sent in the loop below reach the window.
    Activate();
    BarEntry("编辑", "全部勾选")->trigger();
    EXPECT_EQ(TicksShown(), (Ticks{1, 1, 1}));
    BarEntry("编辑", "全部取消")->trigger();
    EXPECT_EQ(TicksShown(), (Ticks{0, 0, 0}));

    // The cases run in order, and each expects the state the previous key left. Before the loop
    // all boxes are {0,0,0}. 全部勾选 gives {1,1,1}, 全部取消 gives {0,0,0}, then 全部反选 flips that back to
    // {1,1,1}.
    const struct {
        const char* name;
        QKeySequence keys;
        Ticks after;
    } keys[] = {
        {.name = "全部勾选",
         .keys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
         .after = {1, 1, 1}},
        {.name = "全部取消",
         .keys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U),
         .after = {0, 0, 0}},
        {.name = "全部反选",
         .keys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
         .after = {1, 1, 1}},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(BarEntry("编辑", key.name)->shortcut(), key.keys) << "shown in the menus";
        Start()->setFocus();  // not in the list: the key works anywhere in the window
        QTest::keySequence(window.get(), key.keys);
        EXPECT_EQ(TicksShown(), key.after);
    }
}

TEST_F(MenuBarTest, CopyFromTheBarOrItsKeyPutsTheSelectedRowsOnTheClipboard) {
    // The first row fills every column the copy writes: ID, URL, anchor text, page title and
    // weight. The risk field after them stays empty.
    Fill({RowSpec("http://a.example/", "x", "y", 3), RowSpec("b.example")});
    Activate();
    Select({0});
    // Emptied first, so text left on the clipboard by an earlier run cannot pass the check.
    QApplication::clipboard()->clear();
    BarEntry("编辑", "复制")->trigger();
    // The text is made on a worker: the status line says when it is on the clipboard.
    ASSERT_TRUE(test::WaitFor([&] { return Status() == QStringLiteral("已复制 1 行"); }));
    // One line per selected row: the fields are joined by tabs, and the line ends with a tab for
    // the empty risk field and then a newline.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("1\thttp://a.example/\tx\ty\t3\t\n"));

    // The second copy is also one row, so the status line already reads 已复制 1 行. The wait below
    // therefore watches the clipboard text itself.
    Select({1});
    Start()->setFocus();
    // The platform's standard copy key, sent while the focus is outside the list.
    QTest::keySequence(window.get(), QKeySequence::Copy);
    ASSERT_TRUE(test::WaitFor([&] {
        return QApplication::clipboard()->text() == QStringLiteral("2\tb.example\t\t\t\t\n");
    }));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2\tb.example\t\t\t\t\n"));
}

TEST_F(MenuBarTest, HelpShowsTheGuideAndTheAboutBoxTheVersionAndLicence) {
    BarEntry("帮助", "使用说明")->trigger();
    auto* guide = Control<QWidget>(window.get(), "窗口_使用说明");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    auto* text = guide->findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    // Every command of the bar is described, in the Chinese part and in the English one.
    const QString guideText = text->toPlainText();
    // The English part begins at this heading. A result above 0 means some Chinese text comes
    // before it.
    const qsizetype english = guideText.indexOf(QStringLiteral("How to use Brevink"));
    ASSERT_GT(english, 0);
    std::set<QAction*> commands;
    for (QAction* top : Bar()->actions()) {
        Collect(top->menu(), commands);
    }
    for (QAction* command : commands) {
        QString name = command->text();
        // Removes the ellipsis the menu shows, so the name is looked up as plain words.
        name.remove(QStringLiteral("…"));
        // The two help entries are skipped; the guide is not checked for them.
        if (name == QStringLiteral("使用说明") || name == QStringLiteral("关于 Brevink")) {
            continue;
        }
        const qsizetype chinese = guideText.indexOf(name);
        // The first occurrence must lie before the English heading and the last one after it. A
        // name that appears in only one part fails one of the two checks.
        EXPECT_TRUE(chinese >= 0 && chinese < english) << name.toStdString() << " (Chinese part)";
        EXPECT_GT(guideText.lastIndexOf(name), english) << name.toStdString() << " (English part)";
    }

    BarEntry("帮助", "关于 Brevink")->trigger();
    auto* about = Control<QMessageBox>(window.get(), "消息框_关于");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->text().contains(QStringLiteral("Brevink ") + kBrevinkVersion));
    EXPECT_TRUE(about->text().contains(QStringLiteral("GPL-3.0-or-later")));
    // Closes the box through its own button, so it does not stay open after the test.
    about->button(QMessageBox::Ok)->click();
}

// Triggering 退出 must emit closed exactly once, hide the window and write the settings file, as
// closing the window does.
TEST_F(MenuBarTest, QuitClosesTheWindowAsItsCloseButtonDoes) {
    QSignalSpy closed(window.get(), &MainWindow::closed);
    BarEntry("文件", "退出")->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(settings.Content().find("[WindowState]"), std::string::npos) << "settings saved";
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
