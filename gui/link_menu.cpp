/*
 * Builds the link list's popup menu as a child of `parent` and hands back its actions in a
 * LinkMenu, so callers connect them by field rather than by caption. Entries are appended in call
 * order, with a separator between groups, so the order of the calls here is the order on screen.
 * Each entry's caption is also its object name.
 */
#include "gui/link_menu.h"

namespace brevink {
namespace {

// Converts the UTF-8 literal once and uses it for both caption and object name, so a lookup by
// name finds the entry by the text the user sees.
QAction* Entry(QMenu* menu, const char* caption) {
    const QString name = QString::fromUtf8(caption);
    QAction* action = menu->addAction(name);
    action->setObjectName(name);
    return action;
}

}  // namespace

LinkMenu BuildLinkMenu(QWidget* parent) {
    LinkMenu entries;
    // Qt's parent ownership makes `parent` delete the menu; the struct holds only plain pointers
    // into it.
    QMenu* menu = entries.menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("菜单_超列右键菜单"));
    entries.filter = Entry(menu, "高级过滤");
    menu->addSeparator();
    entries.checkSelected = Entry(menu, "勾选选中");
    entries.invertSelected = Entry(menu, "反选选中");
    menu->addSeparator();
    entries.checkAll = Entry(menu, "全部勾选");
    entries.uncheckAll = Entry(menu, "全部取消");
    entries.invertAll = Entry(menu, "全部反选");
    menu->addSeparator();
    entries.reject = Entry(menu, "拒绝勾选外链");

    // The groups after "拒绝勾选外链" start here; an entry inserted above this point would shift the
    // first seven entries out of their known places.
    menu->addSeparator();
    entries.exportLinks = Entry(menu, "导出…");
    entries.importTicks = Entry(menu, "导入勾选列表…");
    entries.copy = Entry(menu, "复制");
    menu->addSeparator();
    entries.tickSameHost = Entry(menu, "勾选同域名的外链");
    entries.untickSubmitted = Entry(menu, "取消勾选已提交的");
    entries.history = Entry(menu, "提交记录…");
    menu->addSeparator();
    entries.keepHosts = Entry(menu, "加入保留名单");
    entries.unkeepHosts = Entry(menu, "移出保留名单");
    entries.exportKept = Entry(menu, "导出保留名单…");
    entries.importKept = Entry(menu, "导入保留名单…");

    menu->addSeparator();
    entries.tickNew = Entry(menu, "勾选新外链");
    entries.showOnlyNew = Entry(menu, "只显示新外链");
    // Only this entry is made checkable here; no action group is created in this function, so the
    // view entries below stay plain actions.
    entries.showOnlyNew->setCheckable(true);
    entries.linkHistory = Entry(menu, "外链历史…");

    menu->addSeparator();
    entries.domains = Entry(menu, "外链域名…");
    entries.tickRisk = Entry(menu, "勾选风险 ≥ N 的外链…");
    entries.importBlocklist = Entry(menu, "导入屏蔽名单…");
    entries.manageBlocklist = Entry(menu, "管理屏蔽名单…");
    menu->addSeparator();
    entries.viewAll = Entry(menu, "显示全部外链");
    entries.viewTicked = Entry(menu, "只显示已勾选的外链");
    entries.viewUnticked = Entry(menu, "只显示未勾选的外链");
    entries.viewRisky = Entry(menu, "只显示风险 ≥ N 的外链…");
    entries.viewDomains = Entry(menu, "只显示所选域名的外链");
    return entries;
}

}  // namespace brevink
