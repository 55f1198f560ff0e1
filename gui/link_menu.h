#pragma once
// The link list's popup menu (菜单_超列右键菜单): its first seven entries with their three
// separators, in the order users know, then the entries added since, in groups between
// separators (files, ticks by host, the journal, the keep-list). The menu bar shows the same
// actions. Every
// entry has its caption as object name (tests find them so); the program holds them typed.
#include <QAction>
#include <QMenu>

namespace brevink {

struct LinkMenu {
    QMenu* menu = nullptr;
    QAction* filter = nullptr;          // "高级过滤"
    QAction* checkSelected = nullptr;   // "勾选选中"
    QAction* invertSelected = nullptr;  // "反选选中"
    QAction* checkAll = nullptr;        // "全部勾选"
    QAction* uncheckAll = nullptr;      // "全部取消"
    QAction* invertAll = nullptr;       // "全部反选"
    QAction* reject = nullptr;          // "拒绝勾选外链"
    // After the first seven:
    QAction* exportLinks = nullptr;      // "导出…"
    QAction* copy = nullptr;             // "复制": the selected rows as tab-separated lines
    QAction* importTicks = nullptr;      // "导入勾选列表…"
    QAction* tickSameHost = nullptr;     // "勾选同域名的外链"
    QAction* keepHosts = nullptr;        // "加入保留名单"
    QAction* unkeepHosts = nullptr;      // "移出保留名单"
    QAction* history = nullptr;          // "提交记录…"
    QAction* untickSubmitted = nullptr;  // "取消勾选已提交的"
    QAction* exportKept = nullptr;       // "导出保留名单…"
    QAction* importKept = nullptr;       // "导入保留名单…"
    // Behind one more separator, the link history:
    QAction* tickNew = nullptr;      // "勾选新外链"
    QAction* showOnlyNew = nullptr;  // "只显示新外链" (checkable)
    QAction* linkHistory = nullptr;  // "外链历史…"
    // Behind one more separator, the judging of links, and blocklists:
    QAction* domains = nullptr;          // "外链域名…"
    QAction* tickRisk = nullptr;         // "勾选风险 ≥ N 的外链…"
    QAction* importBlocklist = nullptr;  // "导入屏蔽名单…"
    QAction* manageBlocklist = nullptr;  // "管理屏蔽名单…"
    // Behind one more separator, the view filter (a radio group with showOnlyNew above):
    QAction* viewAll = nullptr;       // "显示全部外链"
    QAction* viewTicked = nullptr;    // "只显示已勾选的外链"
    QAction* viewUnticked = nullptr;  // "只显示未勾选的外链"
    QAction* viewRisky = nullptr;     // "只显示风险 ≥ N 的外链…"
    QAction* viewDomains = nullptr;  // "只显示所选域名的外链" (chosen in the 外链域名 window)
};

// Makes the menu as a child of `parent`.
LinkMenu BuildLinkMenu(QWidget* parent);

}  // namespace brevink
