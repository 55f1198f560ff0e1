#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, the terminal closed) close the
// window as the user would, so that it saves its settings and stops its threads before the
// program ends, instead of the process dying where it stands. A second signal ends the
// process as usual.
class QWidget;

namespace brevink {

// Set (true) on the window before a signal closes it: its close asks nothing.
inline constexpr const char* kClosedBySignalProperty = "closedBySignal";

// From now on those signals close `window` (on the UI thread, from the event loop); a later
// call names another window. Needs the QApplication.
void CloseOnTerminationSignals(QWidget* window);

}  // namespace brevink
