#pragma once
// The main window's controls as the controllers receive them: typed, made once by the window
// and alive as long as it is. (Their object names are their form names, kept for the settings
// file and for tests, not for wiring.)
#include "gui/link_menu.h"
#include "gui/login_controller.h"
#include "gui/main_menu_bar.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace brevink {

class LinkListView;

struct LinkControls {
    QGroupBox* group = nullptr;           // 分组框2
    QComboBox* siteCombo = nullptr;       // 组合框_域名
    QCheckBox* titles = nullptr;          // 选择框_查标题
    QCheckBox* ranks = nullptr;           // 选择框_查权重
    QPushButton* start = nullptr;         // 按钮_开始查询
    LinkListView* list = nullptr;         // 超级列表框1
    QPushButton* exportButton = nullptr;  // 按钮1 (hidden)
    LinkMenu menu;                        // 菜单_超列右键菜单
};

struct MainWindowControls {
    LoginControls login;  // its site box and status line are the ones below
    LinkControls links;
    QGroupBox* adGroup = nullptr;    // 分组框4
    QTextBrowser* adView = nullptr;  // 超文本浏览框1
    QLabel* status = nullptr;        // 标签_状态
    QAction* stop = nullptr;         // "停止": ends a query or a disavow run (gui/stop_action.h)
    MainMenuBar menuBar;             // 菜单栏, over the controls
};

}  // namespace brevink
