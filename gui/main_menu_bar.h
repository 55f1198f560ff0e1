#pragma once
// The main window's menu bar: 文件, 编辑, 视图, 提交 and 帮助. Its entries are the popup menu's own
// actions (one command, one action: a shortcut works from either place and both show it), plus
// the window's commands that have no place in the popup menu (退出, 使用说明, 关于 Brevink).
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/link_menu.h"

namespace brevink {

struct MainMenuBar {
    QMenuBar* bar = nullptr;   // 菜单栏
    QMenu* file = nullptr;     // 文件
    QMenu* edit = nullptr;     // 编辑
    QMenu* view = nullptr;     // 视图: the list's windows and view filters go at its end
    QMenu* submit = nullptr;   // 提交
    QMenu* help = nullptr;     // 帮助
    QAction* quit = nullptr;   // "退出": closes the main window as its close button does
    QAction* guide = nullptr;  // "使用说明": the bundled guide in a window of its own
    QAction* about = nullptr;  // "关于 Brevink": version, licence and libraries
};

// Makes the bar as a child of `window` (placed by the window) from the popup menu's entries,
// gives those entries their shortcuts and wires the window's own commands.
MainMenuBar BuildMainMenuBar(QWidget* window, const LinkMenu& entries);

// The text of the about box: program, version, licence and the libraries it is built on.
QString AboutText();

}  // namespace brevink
