#include "gui/stop_action.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace brevink {

QAction* BuildStopAction(QWidget* window, QMenu* menu) {
    auto* stop = new QAction(QStringLiteral("停止"), window);
    stop->setObjectName(QStringLiteral("停止"));
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    stop->setShortcutContext(Qt::WindowShortcut);
    stop->setToolTip(QStringLiteral("当前这一批提交完后停止，其余的不再发送"));
    stop->setEnabled(false);
    window->addAction(stop);
    menu->addSeparator();
    menu->addAction(stop);
    return stop;
}

}  // namespace brevink
