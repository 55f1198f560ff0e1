/*
 * Builds the shared stop command. A dynamic property on the action holds a bit mask of the sources
 * that have something to stop. Each SetStoppable call sets or clears one bit, and the action is
 * enabled while any bit is set.
 */
#include "gui/stop_action.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace brevink {
namespace {

// The sources that have something to stop, as a mask of StopSource bits.
constexpr const char* kStoppableProperty = "stoppableSources";

}  // namespace

QAction* BuildStopAction(QWidget* window, QMenu* menu) {
    auto* stop = new QAction(QStringLiteral("停止"), window);
    stop->setObjectName(QStringLiteral("停止"));
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    // With WindowShortcut, Esc works anywhere in the window the action is added to. That is why it
    // is added to the window as well as the menu.
    stop->setShortcutContext(Qt::WindowShortcut);
    stop->setToolTip(
        QStringLiteral("停止正在进行的查询或提交：查询读完当前这一页后停止，已读到的外链保留；"
                       "提交在当前这一批提交完后停止，其余的不再发送"));
    stop->setEnabled(false);
    stop->setProperty(kStoppableProperty, 0U);
    window->addAction(stop);
    menu->addSeparator();
    menu->addAction(stop);
    return stop;
}

void SetStoppable(QAction* stop, StopSource source, bool stoppable) {
    const auto bit = static_cast<unsigned>(source);
    unsigned sources = stop->property(kStoppableProperty).toUInt();
    // For example, Query (1) and Disavow (2) together give 3. Clearing Query leaves 2, so the
    // action stays enabled until Disavow clears too.
    sources = stoppable ? (sources | bit) : (sources & ~bit);
    stop->setProperty(kStoppableProperty, sources);
    stop->setEnabled(sources != 0);
}

}  // namespace brevink
