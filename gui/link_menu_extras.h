#pragma once
// The entries that the link list's popup menu has beyond its first seven: they come after
// those, behind one separator, so that the first seven keep their order and places.
#include <QAction>
#include <QMenu>

namespace brevink {

struct LinkMenuExtras {
    QAction* exportLinks = nullptr;      // "导出…"
    QAction* importTicks = nullptr;      // "导入勾选列表…"
    QAction* tickSameHost = nullptr;     // "勾选同域名的外链"
    QAction* keepHosts = nullptr;        // "加入保留名单"
    QAction* unkeepHosts = nullptr;      // "移出保留名单"
    QAction* history = nullptr;          // "提交记录…"
    QAction* untickSubmitted = nullptr;  // "取消勾选已提交的"
};

// Appends the entries (each with its caption as object name) once; a second call gives the
// same actions.
LinkMenuExtras AddLinkMenuExtras(QMenu* menu);

}  // namespace brevink
