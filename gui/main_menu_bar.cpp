/*
 * Builds the main window's menu bar out of the popup menu's own QAction objects, so one action
 * serves both menus and its shortcut works from either. BuildMainMenuBar first gives those actions
 * their shortcuts through GiveShortcuts. It then fills 文件, 编辑, 视图, 提交 (with its 保留名单 and 屏蔽名单
 * submenus) and 帮助 through TopMenu and OwnEntry. Finally it wires the three entries the bar owns
 * itself to the window. ShowGuide and ShowAbout open windows that free themselves on close, and
 * AboutText fills the about box with library versions.
 */
#include "gui/main_menu_bar.h"

#include <curl/curlver.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/version.h"
#include "platform/endpoints_config.h"

namespace brevink {
namespace {

// The object name repeats the caption, so the menu can be looked up by that caption with
// findChild.
QMenu* TopMenu(QMenuBar* bar, const char* caption) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromUtf8(caption));
    return menu;
}

// The default empty key sequence leaves the entry without a shortcut; the caption doubles as
// object name, as in TopMenu.
QAction* OwnEntry(QMenu* menu, const char* caption, const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(caption));
    action->setShortcut(keys);
    return action;
}

// Shortcuts of the popup menu's entries (shown there and in the bar). No key of its own for
// "拒绝勾选外链": a slip of the fingers must not send a disavow.
void GiveShortcuts(const LinkMenu& entries) {
    entries.filter->setShortcut(QKeySequence::Find);
    entries.checkAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    entries.uncheckAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    entries.invertAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    entries.copy->setShortcut(QKeySequence::Copy);
    entries.exportLinks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    entries.importTicks->setShortcut(QKeySequence::Open);
    entries.history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    for (QAction* action :
         {entries.filter, entries.checkAll, entries.uncheckAll, entries.invertAll, entries.copy,
          entries.exportLinks, entries.importTicks, entries.history}) {
        // The keys work wherever the focus is in the main window, not only inside the list.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

// Each call opens a new top-level window (Qt::Window) that is a child of the main window, so it is
// destroyed with it at the latest; WA_DeleteOnClose frees it as soon as the user closes it.
void ShowGuide(QWidget* window) {
    auto* guide = new QWidget(window, Qt::Window);
    guide->setObjectName(QStringLiteral("窗口_使用说明"));
    guide->setAttribute(Qt::WA_DeleteOnClose);
    guide->setWindowTitle(QStringLiteral("Brevink 使用说明"));
    auto* text = new QTextBrowser(guide);
    text->setOpenExternalLinks(true);
    // The browser fills the window edge to edge because the layout's margins are zero below.
    text->setSource(QUrl(QString::fromLatin1(kBundledGuidePage)));
    auto* layout = new QVBoxLayout(guide);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    guide->resize(640, 560);
    guide->show();
}

// open() shows the box window-modal and returns at once, so the menu's slot does not block; the
// box deletes itself when dismissed.
void ShowAbout(QWidget* window) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("关于 Brevink"), AboutText(),
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("消息框_关于"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::RichText);
    // The main window's icon at 64 x 64 stands in the icon's place, as NoIcon leaves it empty.
    box->setIconPixmap(window->windowIcon().pixmap(64, 64));
    box->open();
}

}  // namespace

// The placeholders are filled in order: program version, the Qt running now (qVersion), libcurl as
// its header states it, simdjson as MAJOR.MINOR, and the SQLite library loaded at run time.
QString AboutText() {
    return QStringLiteral(
               "<p><b>Brevink %1</b></p>"
               "<p>下载网站的外链，勾选、排序、过滤后提交到站长平台的拒绝外链工具。<br>"
               "Downloads your sites' inbound links and disavows the ticked ones.</p>"
               "<p>许可证 / Licence: GNU General Public License, version 3 or later "
               "(GPL-3.0-or-later)。本程序不提供任何担保 / This program comes with "
               "ABSOLUTELY NO WARRANTY.</p>"
               "<p>使用的库 / Built with: Qt %2, libcurl %3, simdjson %4, SQLite %5, libidn2, "
               "libpsl, glibc iconv.</p>")
        .arg(QString::fromLatin1(kBrevinkVersion), QString::fromLatin1(qVersion()),
             QString::fromLatin1(LIBCURL_VERSION),
             QStringLiteral("%1.%2")
                 .arg(simdjson::SIMDJSON_VERSION_MAJOR)
                 .arg(simdjson::SIMDJSON_VERSION_MINOR),
             QString::fromLatin1(sqlite3_libversion()));
}

// Shortcuts are set before the actions are added, so the bar shows them beside each entry from the
// start.
MainMenuBar BuildMainMenuBar(QWidget* window, const LinkMenu& entries) {
    GiveShortcuts(entries);
    MainMenuBar menus;
    QMenuBar* bar = menus.bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("菜单栏"));
    bar->setNativeMenuBar(false);  // the window's layout keeps a place for it

    QMenu* file = menus.file = TopMenu(bar, "文件");
    file->addActions({entries.exportLinks, entries.importTicks});
    file->addSeparator();
    menus.quit = OwnEntry(file, "退出", QKeySequence::Quit);

    QMenu* edit = menus.edit = TopMenu(bar, "编辑");
    edit->addActions({entries.checkAll, entries.uncheckAll, entries.invertAll});
    edit->addSeparator();
    edit->addActions({entries.checkSelected, entries.invertSelected, entries.copy});
    edit->addSeparator();
    edit->addActions({entries.tickSameHost, entries.untickSubmitted, entries.tickNew});
    edit->addSeparator();
    edit->addAction(entries.tickRisk);

    QMenu* view = menus.view = TopMenu(bar, "视图");
    view->addAction(entries.filter);
    view->addSeparator();
    view->addAction(entries.linkHistory);
    view->addSeparator();
    view->addActions({entries.viewAll, entries.viewTicked, entries.viewUnticked, entries.viewRisky,
                      entries.viewDomains, entries.showOnlyNew});
    view->addSeparator();
    view->addAction(entries.domains);

    QMenu* submit = menus.submit = TopMenu(bar, "提交");
    submit->addActions({entries.reject, entries.history});
    submit->addSeparator();
    // Submenus made by addMenu belong to 提交 and get their caption as object name, like the top
    // menus.
    QMenu* kept = submit->addMenu(QStringLiteral("保留名单"));
    kept->setObjectName(QStringLiteral("保留名单"));
    kept->addActions({entries.keepHosts, entries.unkeepHosts});
    kept->addSeparator();
    kept->addActions({entries.exportKept, entries.importKept});
    QMenu* blocked = submit->addMenu(QStringLiteral("屏蔽名单"));
    blocked->setObjectName(QStringLiteral("屏蔽名单"));
    blocked->addActions({entries.importBlocklist, entries.manageBlocklist});

    QMenu* help = menus.help = TopMenu(bar, "帮助");
    menus.guide = OwnEntry(help, "使用说明", QKeySequence::HelpContents);
    menus.about = OwnEntry(help, "关于 Brevink");

    // The window is the context of each connection, so the lambdas are dropped once the window is
    // destroyed and never run on a dead pointer.
    QObject::connect(menus.quit, &QAction::triggered, window, [window] { window->close(); });
    QObject::connect(menus.guide, &QAction::triggered, window, [window] { ShowGuide(window); });
    QObject::connect(menus.about, &QAction::triggered, window, [window] { ShowAbout(window); });
    return menus;
}

}  // namespace brevink
