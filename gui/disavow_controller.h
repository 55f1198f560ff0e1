#pragma once
// The disavow commands of the link list's popup menu:
// - "拒绝勾选外链": refused on the status line when nothing is ticked, nobody is logged in or no
//   site is chosen; otherwise, after a confirmation that names the links, batches and site (see
//   disavow_question.h: links the site's batches took before are skipped unless asked), the
//   ticked links (less those ChooseDisavowable leaves out under the keep-list) are sent on a
//   thread of their own, journaled in brevink.db (the main window's Database); the status line
//   shows the run's progress, "停止" (controls.stop, Esc) ends it after the batch in
//   flight, and the run ends with its message (a warning that points to 提交记录 when anything
//   failed); a keep-list or journal that cannot be read sends nothing;
// - "提交记录…": the journal's batches, and the retry of those that failed, stayed pending or
//   got no answer (the keep-list applied again);
// - "取消勾选已提交的": unticks the rows marked as submitted.
// Rows whose URL a batch to the table's site carried and the platform took are marked
// submitted (grey, with the date as tooltip) after each query and each run.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "runs/reject_run.h"
#include "store/database.h"
#include "store/disavow_journal.h"
#include "table/keep_rules.h"

class QTimer;
class QWidget;

namespace brevink {

class DisavowHistoryWindow;
struct DisavowPlan;
struct TickedCheck;
class LinkModel;
class SubmittedMarks;

class DisavowController final : public QObject {
  public:
    // `window` is the parent of the confirmation, the notices and the history window. The
    // window, its controls, the model, the globals and the database must outlive the commands.
    DisavowController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                      LinkModel& model, Database& database);
    ~DisavowController() override;  // Stop()
    DisavowController(const DisavowController&) = delete;
    DisavowController& operator=(const DisavowController&) = delete;

    // A query run has ended with rows of its own for `site`: their submitted marks follow.
    void OnQueryEnded(const std::string& site);

    // Whether the window may close now: yes when no run goes on. Otherwise the user is asked
    // (停止并关闭 / 继续提交), or, for a close by signal, not asked: to stop and close, the runs
    // end after their batch in flight and the window is closed again when the last has ended.
    bool LetClose(bool bySignal);

    // Stops every run and look-up and joins their threads (the window closes). A batch in
    // flight ends at once and stays 'unknown' in the journal.
    void Stop();

  private:
    // What a run does on its thread, given who sends and the journal.
    using RunWork = std::function<RejectOutcome(const RejectSession&, Database&, std::stop_token,
                                                const RunHooks&)>;

    // A run's thread and its request to end after the batch in flight (the thread goes first).
    struct Run {
        std::stop_source finish;
        std::jthread thread;
    };

    // ---- the reject command ----

    // Everything the user can be told before a request is said here, on the UI thread (the
    // keep-list is read on the database thread first).
    void OnRejectTicked();
    void ConfirmTicked(std::shared_ptr<const TickedCheck> check, const std::string& site);
    // The retry of journaled batches, asked for in the history window.
    void OnRetry(const QList<qint64>& ids);
    void ConfirmRetry(const DisavowPlan& plan);

    // The run's thread holds nothing of the window: its links, session and site are copies,
    // the database outlives it (Stop joins it first).
    void StartRun(const std::string& site, RunWork work);

    // On the UI thread, while run `id` goes on.
    void OnProgress(int id, const RejectProgress& progress);
    // On the UI thread, when run `id` has sent its last batch (its thread is ending).
    void OnRunDone(int id, const std::string& site, const RejectOutcome& outcome);
    void ShowRunMessage(const RejectOutcome& outcome);

    // After the user closed the run's message.
    void EndRun();

    // ---- stopping ----
    // "停止": every run ends after its batch in flight.
    void FinishRuns();
    void StopThenClose();
    void UpdateStopAction();

    // ---- the history window ----
    void OpenHistory();
    void RefreshHistory();
    void UpdateHistoryRetry();
    void ShowBatchLinks(qint64 id);
    void ExportBatchLinks(qint64 id, const QString& path);

    // ---- marks of submitted rows ----
    void RefreshMarks();

    // ---- controls ----
    LinkTable& links() { return globals_.table.LinkRecords; }
    std::string Account() const;
    void SetStatus(const QString& text);

    QWidget* window_;
    Globals& globals_;
    const MainWindowControls& controls_;
    QPointer<DisavowHistoryWindow> history_;
    SubmittedMarks* marks_;  // a child
    std::string tableSite_;  // the site the rows were queried for
    Database& database_;
    bool stopping_ = false;
    bool closeWhenDone_ = false;           // 停止并关闭 (or a signal): close once the runs end
    QPointer<QMessageBox> closeQuestion_;  // open while the user is asked about closing
    QTimer* historyTimer_;                 // a child: one refresh of the history for many batches
    int nextRun_ = 0;
    std::map<int, Run> runs_;
};

}  // namespace brevink
