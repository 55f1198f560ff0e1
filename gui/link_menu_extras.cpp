/*
 * Appends the entries beyond the first seven to an existing menu. Each entry is first looked up by
 * object name, so a repeat call returns the actions already there instead of adding copies. The
 * separator is added only when "导出…" is not yet in the menu.
 */
#include "gui/link_menu_extras.h"

#include <algorithm>

namespace brevink {
namespace {

// Linear search by object name: returns the first action named `caption`, or appends a new one
// with that caption and name.
QAction* Entry(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == caption) {
            return action;
        }
    }
    QAction* action = menu->addAction(caption);
    action->setObjectName(caption);
    return action;
}

}  // namespace

LinkMenuExtras AddLinkMenuExtras(QMenu* menu) {
    // A null menu gives a struct of null pointers.
    if (menu == nullptr) {
        return {};
    }
    const QList<QAction*> actions = menu->actions();
    const bool added = std::any_of(actions.begin(), actions.end(), [](const QAction* action) {
        return action->objectName() == QStringLiteral("导出…");
    });
    // Without this test, every call would leave one more separator at the menu's end.
    if (!added) {
        menu->addSeparator();
    }
    LinkMenuExtras extras;
    extras.exportLinks = Entry(menu, QStringLiteral("导出…"));
    extras.importTicks = Entry(menu, QStringLiteral("导入勾选列表…"));
    extras.tickSameHost = Entry(menu, QStringLiteral("勾选同域名的外链"));
    extras.keepHosts = Entry(menu, QStringLiteral("加入保留名单"));
    extras.unkeepHosts = Entry(menu, QStringLiteral("移出保留名单"));
    extras.history = Entry(menu, QStringLiteral("提交记录…"));
    extras.untickSubmitted = Entry(menu, QStringLiteral("取消勾选已提交的"));
    return extras;
}

}  // namespace brevink
