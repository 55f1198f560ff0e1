#pragma once
// The main window's status line (标签_状态): the one place where the program tells the user
// what it is doing and why something did not work. UI thread only; a worker thread posts its
// text to the UI thread first (QMetaObject::invokeMethod, Qt::QueuedConnection).
#include <QString>

class QLabel;
class QWidget;

namespace brevink {

// The status line of the main window that `widget` belongs to, found from any of its controls
// or from a window opened from it (the filter window); nullptr when there is none.
QLabel* StatusLineOf(QWidget* widget);

// Sets the text of that status line; nothing happens without one.
void ShowStatus(QWidget* widget, const QString& text);

}  // namespace brevink
