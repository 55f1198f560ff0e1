/*
 * Finds the label named 标签_状态, starting at the widget's own window and climbing to each parent's
 * window. A control in a window opened from the main window therefore still reaches the main
 * status line.
 */
#include "gui/status_line.h"

#include <QLabel>
#include <QWidget>

namespace brevink {

QLabel* StatusLineOf(QWidget* widget) {
    for (QWidget* window = widget != nullptr ? widget->window() : nullptr; window != nullptr;
         window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
        if (auto* status = window->findChild<QLabel*>(QStringLiteral("标签_状态"))) {
            return status;
        }
    }
    return nullptr;
}

void ShowStatus(QWidget* widget, const QString& text) {
    if (QLabel* status = StatusLineOf(widget)) {
        status->setText(text);
    }
}

}  // namespace brevink
