#pragma once
// The "停止" command: an entry at the end of the link list's popup menu and Esc anywhere in the
// main window. It stops whatever runs: a query (after the page in flight; its lookups at once)
// and a disavow run (after the batch in flight). The window owns it (a menu bar may show it as
// well); the query and the disavow controllers each say whether they have something to stop
// and answer it, and it is enabled while either has.
class QAction;
class QMenu;
class QWidget;

namespace brevink {

QAction* BuildStopAction(QWidget* window, QMenu* menu);

// What the command can stop; each reports for itself.
enum class StopSource : unsigned { Query = 1, Disavow = 2 };

void SetStoppable(QAction* stop, StopSource source, bool stoppable);

}  // namespace brevink
