#pragma once
// The disavow commands of the link list's popup menu:
// - "拒绝勾选外链": refused on the status line when nothing is ticked, nobody is logged in or no
//   site is chosen; otherwise, after a confirmation that names the links, batches and site, the
//   ticked links (less those ChooseDisavowable leaves out under the keep-list) are sent on a
//   thread of their own, journaled in brevink.db (the main window's Database), and the run ends
//   with its "提示" message; a keep-list or journal that cannot be read sends nothing;
// - "提交记录…": the journal's batches, and the retry of those that failed, stayed pending or
//   got no answer (the keep-list applied again);
// - "取消勾选已提交的": unticks the rows marked as submitted.
// Rows whose URL a batch to the table's site carried and the platform took are marked
// submitted (grey, with the date as tooltip) after each query and each run.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "runs/reject_run.h"
#include "store/database.h"
#include "store/disavow_journal.h"
#include "table/keep_rules.h"

class QWidget;

namespace brevink {

class DisavowHistoryWindow;
struct DisavowPlan;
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

    // Stops every run and look-up and joins their threads (the window closes). A batch in
    // flight ends at once and stays 'unknown' in the journal.
    void Stop();

  private:
    // What a run does on its thread, given who sends and the journal.
    using RunWork = std::function<RejectOutcome(const RejectSession&, Database&, std::stop_token)>;

    // ---- the reject command ----

    // Everything the user can be told before a request is said here, on the UI thread (the
    // keep-list is read on the database thread first).
    void OnRejectTicked();
    void ConfirmTicked(std::vector<std::string> urls, const std::string& site,
                       const KeepRules& rules);
    // The retry of journaled batches, asked for in the history window.
    void OnRetry(const QList<qint64>& ids);
    void ConfirmRetry(const DisavowPlan& plan);

    // The question before the first request: Return confirms, Esc or "取消" sends nothing.
    void Confirm(const QString& text, std::function<void()> confirmed);

    // The run's thread holds nothing of the window: its links, session and site are copies,
    // the database outlives it (Stop joins it first).
    void StartRun(const std::string& site, RunWork work);

    // On the UI thread, when run `id` has sent its last batch (its thread is ending).
    void OnRunDone(int id, const std::string& site, const RejectOutcome& outcome);

    // After the user closed the run's message.
    void EndRun();

    // ---- the history window ----
    void OpenHistory();
    void RefreshHistory();
    void UpdateHistoryRetry();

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
    int nextRun_ = 0;
    std::map<int, std::jthread> runs_;
};

}  // namespace brevink
