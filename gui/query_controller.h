#pragma once
// The start-query button of the main window: the click, the query thread, the status line.
#include <QWidget>
#include <functional>
#include <string>

#include "gui/globals.h"

class QPushButton;

namespace brevink {

class LinkModel;
struct LinkTableState;

// Installs the link model on 超级列表框1, connects 按钮_开始查询 and drives 标签_状态. The
// globals must outlive the window.
void AttachQueryRun(QWidget* mainWindow, Globals& globals);

// The one rule of the start button: enabled when neither a query nor a reject run is active.
void UpdateStartButton(QPushButton* button, const LinkTableState& table);

// Calls `listener` on the UI thread when a query run has ended with rows of its own (not when
// no count came and the earlier rows stayed), with the site it queried (GBK). One per window.
void SetQueryEndListener(QWidget* mainWindow, std::function<void(const std::string&)> listener);

// The link model that AttachQueryRun installed, or nullptr.
LinkModel* LinkModelOf(QWidget* mainWindow);

// Stops a run in progress and joins its thread and workers (called when the window closes;
// also done when the window is destroyed). A fetch in progress ends at the engine's time limit.
void StopQueryRun(QWidget* mainWindow);

}  // namespace brevink
