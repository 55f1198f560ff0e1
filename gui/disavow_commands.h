#pragma once
// The disavow commands of the link list's popup menu:
// - "拒绝勾选外链": refused on the status line when nothing is ticked, nobody is logged in or no
//   site is chosen; otherwise, after a confirmation that names the links, batches and site, the
//   ticked links (less those of kept hosts) are sent on a thread of their own, journaled in
//   brevink.db beside the settings file, and the run ends with its "提示" message;
// - "提交记录…": the journal's batches, and the retry of those that failed or stayed pending;
// - "取消勾选已提交的": unticks the rows marked as submitted.
// Rows whose URL a batch to the table's site carried and the platform took are marked
// submitted (grey, with the date as tooltip) after each query and each run.
#include <QMenu>
#include <QWidget>

#include "gui/globals.h"

namespace brevink {

// Connects the commands to `menu`, the link list's popup menu of `mainWindow`, whose link
// model AttachQueryRun has installed. Once per window; the globals must outlive it.
void AttachDisavowCommands(QWidget* mainWindow, Globals& globals, QMenu* menu);

// Stops every run and look-up and joins their threads (the window closes; also done when the
// window is destroyed). A batch in flight ends at once and stays 'pending' in the journal.
void StopDisavowCommands(QWidget* mainWindow);

}  // namespace brevink
