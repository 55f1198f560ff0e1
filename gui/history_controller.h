#pragma once
// The link history of the main window:
// - after a query whose every page arrived, its links are recorded in brevink.db (copied from
//   the table and written on threads of their own, never on the UI thread); the rows no earlier
//   complete query of the site reported are marked new (their own colour, the tooltip
//   "首次发现于 <date>"), and the status line says how many links are new and how many have
//   gone since the last complete query; a query that failed or was stopped is recorded with
//   its state and moves no link;
// - "勾选新外链" ticks the new rows (只显示新外链 is a mode of the view filter);
// - "外链历史…" opens the 外链历史 window (HistoryWindowController).
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "gui/query_controller.h"
#include "runs/history_recording.h"
#include "store/database.h"
#include "store/link_history.h"

class QWidget;

namespace brevink {

class HistoryWindowController;
class LinkModel;

class HistoryController final : public QObject {
  public:
    // The window, its controls, the model, the globals and the database must outlive this.
    HistoryController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                      LinkModel& model, Database& database);
    ~HistoryController() override;  // Stop()
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;

    // A query's page phase has ended: its links are recorded (complete) or its state is.
    void OnPagesDone(const QueryStart& start, const QueryProgress& progress);
    // The query has ended (its lookups too): the status line gets the history's counts.
    void OnQueryEnded();

    // Joins the recording; none starts afterwards.
    void Stop();

  private:
    void StartRecording(const QueryStart& start, int links);
    void OnRecorded(const std::shared_ptr<HistoryRecording>& recording);
    void ShowOutcome();
    void TickNew();
    void SetStatus(const QString& text);

    QWidget* window_;
    Globals& globals_;
    const MainWindowControls& controls_;
    LinkModel& model_;
    Database& database_;
    HistoryWindowController* windows_;           // a child
    QString newTip_;                             // "首次发现于 <date>" of the rows marked now
    std::shared_ptr<HistoryRecording> outcome_;  // of the last complete query, once recorded
    bool ended_ = false;                         // that query has ended
    bool busy_ = false;
    bool stopping_ = false;
    std::optional<std::pair<QueryStart, int>> again_;  // a recording asked for while busy
    std::jthread recorder_;
};

}  // namespace brevink
