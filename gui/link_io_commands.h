#pragma once
// The link list's commands for links in and out and work by host, on the popup menu's entries
// after the first seven (AddLinkMenuExtras):
// - "导出…": the export dialog; CSV, the disavow file in Google's format or the "----" text,
//   written atomically; the status line names the file and what went in;
// - "导入勾选列表…": a disavow file, a CSV with a URL column or a list of URLs ticks the rows it
//   names; the status line says how many, and how many lines could not be read;
// - "勾选同域名的外链": ticks every row of the selected rows' hosts;
// - "加入保留名单" / "移出保留名单", and "导出保留名单…" / "导入保留名单…" (added after the
//   others): the keep-list (KeepListCommands);
// and "已勾选 N / M" on the status line after every change of ticks, and the list's keys
// (LinkViewKeys).
#include <QMenu>
#include <QWidget>

#include "gui/globals.h"

namespace brevink {

// Connects the commands to `menu`, the link list's popup menu of `mainWindow`, whose link
// model AttachQueryRun has installed. Once per window; the globals must outlive it.
void AttachLinkIoCommands(QWidget* mainWindow, Globals& globals, QMenu* menu);

}  // namespace brevink
