#pragma once
// The "停止" command of a disavow run: an entry at the end of the link list's popup menu and
// Esc anywhere in the main window, enabled only while a run goes on. The window owns it (a
// menu bar may show it as well); the disavow controller enables it and answers it.
class QAction;
class QMenu;
class QWidget;

namespace brevink {

QAction* BuildStopAction(QWidget* window, QMenu* menu);

}  // namespace brevink
