#pragma once
// The start-query button of the main window: the click, the query thread, the status line.
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "runs/history_recording.h"
#include "runs/query_run.h"

class QPushButton;
class QWidget;

namespace brevink {

class LinkModel;
struct LinkTableState;

// Owns the link model (installed on 超级列表框1) and the query thread of one main window; the
// start button starts a run, whose progress goes to the status line. The destructor stops and
// joins the run before the model goes.
class QueryController final : public QObject {
  public:
    // `window` is the one whose controls' settings are saved at each start. The window, its
    // controls and the globals must outlive the controller.
    QueryController(QWidget* window, Globals& globals, const MainWindowControls& controls);
    ~QueryController() override;
    QueryController(const QueryController&) = delete;
    QueryController& operator=(const QueryController&) = delete;

    LinkModel& model() const { return *model_; }

    // Called on the UI thread when a query run has ended with rows of its own (not when no
    // count came and the earlier rows stayed), with the site it queried (GBK).
    void SetEndListener(std::function<void(const std::string&)> listener) {
        endListener_ = std::move(listener);
    }

    // Called on the UI thread when a run's page phase has ended (every row of the run is in
    // the table, or the run failed or was stopped first), with the run's start.
    void SetPagesListener(std::function<void(const QueryStart&, const QueryProgress&)> listener) {
        pagesListener_ = std::move(listener);
    }

    // Stops a run in progress and joins its thread and workers. A fetch in progress ends at
    // once (the run's stop token aborts it).
    void Stop();

  private:
    void InstallModel();
    void MirrorCheckBox(QCheckBox* box, std::atomic<bool>& ticked);
    void OnStartClicked();
    QueryRunInputs MakeInputs();
    void OnRunReport(const QueryProgress& progress, const std::string& site);
    void PostStatus(const QueryProgress& progress);

    QWidget* window_;
    Globals& globals_;
    const LinkControls& controls_;
    QLabel* status_;
    LinkModel* model_;
    std::atomic<bool> titles_{false};
    std::atomic<bool> ranks_{false};
    std::chrono::steady_clock::time_point lastStatus_{};  // the query thread's
    bool lastPagePhase_ = true;                           // the query thread's
    bool pagesReported_ = false;                          // the query thread's
    bool stopping_ = false;
    std::jthread thread_;
    std::function<void(const std::string&)> endListener_;                         // UI thread
    std::function<void(const QueryStart&, const QueryProgress&)> pagesListener_;  // UI thread
};

// The one rule of the start button: enabled when neither a query nor a reject run is active.
void UpdateStartButton(QPushButton* button, const Globals& globals);

}  // namespace brevink
