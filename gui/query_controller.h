#pragma once
// The start-query button of the main window: the click, the query thread, the status line.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "runs/history_recording.h"
#include "runs/query_run.h"

class QAction;
class QPushButton;
class QWidget;

namespace brevink {

class LinkModel;
struct LinkTableState;

// Owns the link model (installed on 超级列表框1) and the query thread of one main window; the
// start button starts a run, whose progress goes to the status line. While a run goes on the
// button reads "停止查询" and, like "停止" (controls.stop, Esc), stops it: no page is asked for
// after the one in flight, the lookups end at once, the rows read stay. The destructor stops and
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

    // The user's stop of the run in progress (none: nothing happens); returns at once.
    void StopQuery();

  private:
    void InstallModel();
    void MirrorCheckBox(QCheckBox* box, std::atomic<bool>& ticked);
    void OnStartClicked();
    void UpdateButtons();
    QueryRunInputs MakeInputs();
    void OnRunReport(const QueryProgress& progress, const std::string& site,
                     const std::stop_token& userStop);
    void PostStatus(const QueryProgress& progress);
    void ShowStatus();

    QWidget* window_;
    Globals& globals_;
    const LinkControls& controls_;
    QLabel* status_;
    QAction* stop_;  // "停止", shared with the disavow runs
    LinkModel* model_;
    std::atomic<bool> titles_{false};
    std::atomic<bool> ranks_{false};
    bool pagesReported_ = false;  // the query thread's
    std::mutex statusLock_;       // guards the four below
    QString pendingStatus_;       // the newest status line not shown yet
    bool pendingEnded_ = false;   // it is the run's last
    bool pendingFlush_ = false;   // the page phase is over: show every row with it
    bool statusPosted_ = false;   // ShowStatus is on its way
    bool stopping_ = false;
    std::stop_source userStop_;  // the running query's; replaced before each run's thread starts
    std::jthread thread_;
    std::function<void(const std::string&)> endListener_;                         // UI thread
    std::function<void(const QueryStart&, const QueryProgress&)> pagesListener_;  // UI thread
};

// The start button while no query runs: "开始查询", enabled when no reject run is active. While
// a query runs the button is the query controller's ("停止查询") and this leaves it alone.
void UpdateStartButton(QPushButton* button, const Globals& globals);

}  // namespace brevink
