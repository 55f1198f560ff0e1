#pragma once
// The risk score's command on the link list: "勾选风险 ≥ N 的外链…" asks for N (an input dialog,
// the last N offered again) and ticks the rows scored at least N, kept hosts skipped. At start
// the status line says when the user's rules file was not used. When the blocklists change, the
// rows are scored again on a worker (after the query, when one runs).
#include <QObject>

#include "gui/file_job.h"
#include "gui/globals.h"
#include "gui/main_window_controls.h"

class QWidget;

namespace brevink {

class LinkModel;

class RiskController final : public QObject {
  public:
    RiskController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                   LinkModel& model);
    RiskController(const RiskController&) = delete;
    RiskController& operator=(const RiskController&) = delete;

    // Ticks the rows scored at least `score` and says how many on the status line.
    void TickAtLeast(int score);
    // The rules' facts changed (a blocklist came or went): the rows are scored again, at once or
    // when the running query ends. A pass still running for an earlier change is stopped.
    void Rescore();
    void OnQueryEnded();

  private:
    void AskScore();

    QWidget* window_;
    Globals& globals_;
    const MainWindowControls& controls_;
    LinkModel& model_;
    JobSlot rescore_;
    bool rescoreAfterQuery_ = false;
};

}  // namespace brevink
