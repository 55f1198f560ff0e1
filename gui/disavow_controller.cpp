/*
 * Runs the link list's disavow commands on the UI thread and sends every read and write of
 * brevink.db to the database thread through PostToDatabase. A reject or a retry first reads a
 * DisavowPlan there; the plan comes back to the UI thread, a question is asked, and only then
 * StartRun starts a std::jthread for the run. Each run reports its progress and its outcome
 * through queued calls to OnProgress and OnRunDone, keyed by its id in runs_. globals_.RejectRuns
 * counts a run from StartRun until its message is closed, or, while the window is closing, until
 * the run ends; the count drives the start button and the history's retry. Stop, also called by
 * the destructor, stops and joins every run at once. FinishRuns and LetClose instead let the batch
 * in progress finish.
 */
#include "gui/disavow_controller.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "gui/database_post.h"
#include "gui/disavow_history_window.h"
#include "gui/disavow_question.h"
#include "gui/file_prompt.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/question_box.h"
#include "gui/reason_text.h"
#include "gui/reject_message_text.h"
#include "gui/stop_action.h"
#include "gui/submitted_marks.h"
#include "gui/table_controller.h"
#include "platform/reject_batch.h"
#include "runs/reject_run.h"
#include "store/keep_list.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

constexpr int kHistoryRefreshMs = 250;  // while a run writes, the history follows this often

}  // namespace

DisavowController::DisavowController(QWidget* window, Globals& globals,
                                     const MainWindowControls& controls, LinkModel& model,
                                     Database& database)
    : window_(window),
      globals_(globals),
      controls_(controls),
      marks_(new SubmittedMarks(globals_.table, &model, this)),
      database_(database),
      historyTimer_(new QTimer(this)) {
    // Single-shot, and OnProgress starts it only when it is not already running. A burst of
    // progress reports therefore rereads the history at most once per interval, not once per
    // batch.
    historyTimer_->setSingleShot(true);
    historyTimer_->setInterval(kHistoryRefreshMs);
    connect(historyTimer_, &QTimer::timeout, this, [this] { RefreshHistory(); });
    // The shared stop action finishes runs after their current batch; it does not stop them at
    // once as Stop does.
    connect(controls_.stop, &QAction::triggered, this, [this] { FinishRuns(); });
    const LinkMenu& menu = controls_.links.menu;
    connect(menu.reject, &QAction::triggered, this, [this] { OnRejectTicked(); });
    connect(menu.history, &QAction::triggered, this, [this] { OpenHistory(); });
    connect(menu.untickSubmitted, &QAction::triggered, this, [this] {
        const size_t unticked = marks_->UntickSubmitted();
        SetStatus(QStringLiteral("已取消勾选 %1 条已提交的外链").arg(unticked));
    });
}

DisavowController::~DisavowController() {
    Stop();
}

void DisavowController::Stop() {
    stopping_ = true;
    // Stopped first, so that no history refresh is posted once stopping has begun.
    historyTimer_->stop();
    for (auto& [id, run] : runs_) {
        // Uses each jthread's own stop token, not the finish token that FinishRuns uses. Clearing
        // the map then joins each thread, so none still uses database_ or this afterwards.
        run.thread.request_stop();
    }
    runs_.clear();  // joins each
    marks_->Stop();
}

void DisavowController::OnQueryEnded(const std::string& site) {
    tableSite_ = site;
    RefreshMarks();
}

// What the journal and the keep-list say before a question is asked, read on the database
// thread: the keep-list's rules and, for a retry, the batches to send again with their links.
struct DisavowPlan {
    bool opened = false;  // brevink.db could be opened
    bool read = false;    // and the keep-list read
    std::string why;      // GBK, when not
    KeepRules rules;
    // batches and links are filled together: links[i] belongs to batches[i], and both are pushed
    // only for ids the journal still has.
    std::vector<JournalBatch> batches;
    std::vector<std::vector<std::string>> links;  // of each batch
    std::shared_ptr<TickedCheck> ticked;          // for the ticked links: what the journal says
    bool replaced = false;  // the list was emptied or refilled before its URLs were read
};

namespace {

// On the database thread: the links of `urls` that may go out under the keep-list, and which
// of them a batch to `site` took before or left unknown.
std::shared_ptr<TickedCheck> CheckTicked(JournalDb& db, const KeepRules& rules,
                                         const std::vector<std::string>& urls,
                                         const std::string& site, size_t siteRows) {
    // Example: if ChooseDisavowable keeps 7 of 10 ticked URLs and the journal has 3 of them for
    // site, fresh gets the other 4. The earliest and the latest send times of those 3 become
    // firstSentAt and lastSentAt.
    auto check = std::make_shared<TickedCheck>();
    DisavowChoice choice = ChooseDisavowable(urls, rules);
    check->ticked = urls.size();
    check->siteRows = siteRows;
    check->kept = choice.kept;
    check->unparsed = choice.unparsed;
    check->chosen = std::move(choice.urls);
    DisavowJournal journal(db);
    const std::unordered_map<std::string, std::string> sent =
        journal.SubmittedUrls(site, check->chosen);
    for (const std::string& url : check->chosen) {
        const auto found = sent.find(url);
        if (found == sent.end()) {
            check->fresh.push_back(url);
            continue;
        }
        // Send times are compared as strings. An empty firstSentAt means none has been found yet,
        // so the first match sets it. std::max sets lastSentAt the same way, because any non-empty
        // string is greater than the empty one.
        if (check->firstSentAt.empty() || found->second < check->firstSentAt) {
            check->firstSentAt = found->second;
        }
        check->lastSentAt = std::max(check->lastSentAt, found->second);
    }
    // Only the fresh URLs are checked for an unknown outcome, and only their count is kept.
    check->unknown = journal.UnknownUrls(site, check->fresh).size();
    return check;
}

// On the database thread: the keep-list, and the batches of `ids` with their links.
DisavowPlan ReadPlan(JournalDb* db, const std::string& why, const std::vector<int64_t>& ids) {
    DisavowPlan plan;
    plan.why = why;
    // With no connection, opened and read stay false and why holds the open failure, or nothing
    // when the file is not there.
    if (db == nullptr) {
        return plan;
    }
    plan.opened = true;
    // Rules gets plan.why, so a failed keep-list read can replace the reason with its own.
    plan.read = KeepList(*db).Rules(plan.rules, &plan.why);
    DisavowJournal journal(*db);
    for (const int64_t id : ids) {
        // Ids the journal no longer has are skipped, so batches can be shorter than ids.
        if (std::optional<JournalBatch> batch = journal.Batch(id)) {
            plan.links.push_back(journal.BatchLinks(id));
            plan.batches.push_back(std::move(*batch));
        }
    }
    return plan;
}

}  // namespace

// Everything the user can be told before a request is said here, on the UI thread.
void DisavowController::OnRejectTicked() {
    if (stopping_) {
        return;
    }
    // The ids here, their URLs on the database thread: 100,000 copies stay off the UI thread.
    uint64_t generation = 0;
    // generation records which fill of the table the ids came from. UrlsOfIds fails on the
    // database thread if the list was replaced since then, and that is reported instead of sending
    // other rows.
    std::vector<uint32_t> ids = TickedIds(links(), generation);
    const std::string site = ChosenSite(controls_.links.siteCombo);
    const RejectRefusal refusal = RefuseReject(ids.size(), globals_.AccountSession, site);
    if (refusal != RejectRefusal::None) {
        SetStatus(RefusalText(refusal));
        return;
    }
    const size_t siteRows = links().RecordTotal();
    PostToDatabase<DisavowPlan>(
        database_, this, true,
        [ids = std::move(ids), generation, site, siteRows, &table = links()](
            JournalDb* db, const std::string& why) {
            // No ids are passed, so only the keep list is read here.
            DisavowPlan plan = ReadPlan(db, why, {});
            std::vector<std::string> urls;
            plan.replaced = !UrlsOfIds(table, ids, generation, urls);
            // The ticked links are checked only when the keep list was read and the rows are
            // unchanged. Otherwise ticked stays null, and the UI side reports why without using
            // it.
            if (plan.read && !plan.replaced) {
                plan.ticked = CheckTicked(*db, plan.rules, urls, site, siteRows);
                plan.ticked->hidden = HiddenAmong(table, ids);
            }
            return plan;
        },
        [this, site](DisavowPlan plan) {
            // The failures are reported in the order they arise on the database thread. stopping_
            // is checked last because the controller may have begun stopping before the plan
            // arrived.
            if (!plan.opened) {
                SetStatus(QStringLiteral("提交记录无法打开，没有发送任何外链：") +
                          ReasonText(plan.why));
            } else if (!plan.read) {
                SetStatus(QStringLiteral("保留名单无法读取，没有发送任何外链：") +
                          ReasonText(plan.why));
            } else if (plan.replaced) {
                SetStatus(QStringLiteral("没有提交：列表已被新的查询替换"));
            } else if (!stopping_) {
                ConfirmTicked(std::move(plan.ticked), site);
            }
        });
}

void DisavowController::ConfirmTicked(std::shared_ptr<const TickedCheck> check,
                                      const std::string& site) {
    // Every ticked link was dropped, either on the keep list or without a readable host. For
    // example, 5 ticked gives 3 kept and 2 unparsed.
    if (check->chosen.empty()) {
        SetStatus(QStringLiteral("勾选的 %1 条外链都不能提交：%2 条在保留名单中，%3 条读不出域名")
                      .arg(check->ticked)
                      .arg(check->kept)
                      .arg(check->unparsed));
        return;
    }
    // The answer's resend flag is passed to ToSend to choose what goes out. check is shared, so
    // its lists live until the run's work is destroyed.
    AskTickedQuestion(window_, this, check, toQt(site), [this, check, site](bool resend) {
        if (stopping_) {
            return;
        }
        // An empty selection is reported as all ticked links already submitted, and no run starts.
        if (check->ToSend(resend).empty()) {
            SetStatus(QStringLiteral("没有提交：勾选的外链都已提交过"));
            return;
        }
        // The run reads the links where they are (no copy of 100,000 on the UI thread).
        StartRun(site, [check, resend, site](const RejectSession& session, Database& database,
                                             std::stop_token stop, const RunHooks& hooks) {
            return SubmitRejects(check->ToSend(resend), site, session, database, std::move(stop),
                                 hooks);
        });
    });
}

void DisavowController::OnRetry(const QList<qint64>& ids) {
    if (stopping_) {
        return;
    }
    // The login is checked before anything is read from the database.
    if (!globals_.HasSession()) {
        SetStatus(RefusalText(RejectRefusal::NotLoggedIn));
        return;
    }
    const std::vector<int64_t> batchIds(ids.begin(), ids.end());
    PostToDatabase<DisavowPlan>(
        database_, this, true,
        [batchIds](JournalDb* db, const std::string& why) { return ReadPlan(db, why, batchIds); },
        [this](DisavowPlan plan) {
            if (!plan.opened) {
                SetStatus(QStringLiteral("提交记录无法打开：") + ReasonText(plan.why));
            } else if (!plan.read) {
                SetStatus(QStringLiteral("保留名单无法读取，没有发送任何外链：") +
                          ReasonText(plan.why));
            } else if (!stopping_) {
                ConfirmRetry(plan);
            }
        });
}

// The question names what the retry will send now: the batches' links less those the
// keep-list keeps today.
void DisavowController::ConfirmRetry(const DisavowPlan& plan) {
    // Each batch's links are filtered by today's keep list. Batches are counted per journal batch:
    // two batches with 150 links left each, at a batch size of 100, make 4 batches.
    std::vector<int64_t> batchIds;
    std::set<std::string> sites;
    size_t links = 0;
    size_t batches = 0;
    size_t kept = 0;
    size_t unparsed = 0;
    for (size_t i = 0; i < plan.batches.size(); ++i) {
        const DisavowChoice choice = ChooseDisavowable(plan.links[i], plan.rules);
        // Every batch found is retried, even one whose links the keep list now drops entirely.
        // RetryRejects receives the ids, not the filtered links.
        batchIds.push_back(plan.batches[i].id);
        kept += choice.kept;
        unparsed += choice.unparsed;
        if (!choice.urls.empty()) {
            // Only sites that still have links to send are named in the question.
            sites.insert(plan.batches[i].site);
            links += choice.urls.size();
            batches += BatchesFor(choice.urls.size());
        }
    }
    // If nothing was kept or unparsed, the batches had no links or none was found. Otherwise the
    // two counts explain why nothing is left.
    if (links == 0) {
        SetStatus(kept + unparsed == 0
                      ? RefusalText(RejectRefusal::NoLinks)
                      : QStringLiteral("没有可重新提交的外链：%1 条在保留名单中，%2 条读不出域名")
                            .arg(kept)
                            .arg(unparsed));
        return;
    }
    QStringList siteNames;
    for (const std::string& site : sites) {
        siteNames.append(toQt(site));
    }
    // sites is not empty because links > 0. The set's smallest name is the site OnRunDone falls
    // back to for the table.
    const std::string firstSite = *sites.begin();
    AskConfirm(
        window_, this,
        ConfirmRejectText(links, batches, siteNames.join(QStringLiteral("、")), kept, unparsed),
        [this, batchIds, firstSite] {
            if (stopping_) {
                return;
            }
            StartRun(firstSite, [batchIds](const RejectSession& session, Database& database,
                                           std::stop_token stop, const RunHooks& hooks) {
                return RetryRejects(batchIds, session, database, std::move(stop), hooks);
            });
        });
}

// The run's thread holds nothing of the window: its links, session and site are copies,
// the journal outlives it (Stop joins it first).
void DisavowController::StartRun(const std::string& site, RunWork work) {
    // Raised before the thread starts; EndRun lowers it.
    ++globals_.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_);
    UpdateHistoryRetry();
    RejectSession session{globals_.endpoints, Account(), globals_.AccountSession};
    const int id = nextRun_++;
    // The entry is created before the thread, so its finish source exists for the hooks. It stays
    // in runs_ until OnRunDone or Stop removes it.
    Run& run = runs_[id];
    RunHooks hooks;
    // The finish token is separate from the thread's own token. FinishRuns requests it so that the
    // run ends after its current batch.
    hooks.finish = run.finish.get_token();
    // Called on the run's thread. Each report is queued to the UI thread, where OnProgress drops
    // reports for runs already removed.
    hooks.progress = [this, id](const RejectProgress& progress) {
        QMetaObject::invokeMethod(
            this, [this, id, progress] { OnProgress(id, progress); }, Qt::QueuedConnection);
    };
    run.thread =
        std::jthread([this, id, site, work = std::move(work), session = std::move(session),
                      hooks = std::move(hooks), &database = database_](std::stop_token stop) {
            const RejectOutcome outcome = work(session, database, std::move(stop), hooks);
            QMetaObject::invokeMethod(
                this, [this, id, site, outcome] { OnRunDone(id, site, outcome); },
                Qt::QueuedConnection);
        });
    // Enables the shared stop action now that runs_ is not empty.
    UpdateStopAction();
}

void DisavowController::OnProgress(int id, const RejectProgress& progress) {
    if (!runs_.contains(id) || stopping_) {
        return;
    }
    // A batch number past the count marks the final report: batch 4 of 3 shows the totals.
    if (progress.batch <= progress.batches) {
        SetStatus(QStringLiteral("正在提交：第 %1/%2 批，成功 %3，失败 %4")
                      .arg(progress.batch)
                      .arg(progress.batches)
                      .arg(progress.sent)
                      .arg(progress.failed));
    } else {
        SetStatus(QStringLiteral("提交结束：成功 %1 批，失败 %2 批")
                      .arg(progress.sent)
                      .arg(progress.failed));
    }
    // Only while the history window is open, and only if no refresh is already pending.
    if (history_ && !historyTimer_->isActive()) {
        historyTimer_->start();
    }
}

void DisavowController::OnRunDone(int id, const std::string& site, const RejectOutcome& outcome) {
    const auto done = runs_.find(id);
    if (done == runs_.end()) {
        return;  // already joined by Stop
    }
    runs_.erase(done);
    UpdateStopAction();
    // While closing, the run's message is skipped and its count is lowered at once. The window is
    // closed again only after the last run has ended.
    if (closeWhenDone_) {
        EndRun();
        if (runs_.empty()) {
            // After this event: the window's close finds no run left.
            QMetaObject::invokeMethod(
                window_, [window = window_] { window->close(); }, Qt::QueuedConnection);
        }
        return;
    }
    if (tableSite_.empty()) {
        tableSite_ = site;  // rows not from a query: the site they were sent to
    }
    RefreshMarks();
    RefreshHistory();
    ShowRunMessage(outcome);
}

// A run that did not succeed ends with a warning that says where to look.
void DisavowController::ShowRunMessage(const RejectOutcome& outcome) {
    QMessageBox* box = nullptr;
    if (outcome.Succeeded()) {
        box = ShowNotice(window_, RejectMessageText(outcome));
    } else {
        box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"),
                              RejectMessageText(outcome) + QStringLiteral("\n详情见 提交记录"),
                              QMessageBox::Ok, window_);
        box->setObjectName(QStringLiteral("消息框_提交失败"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // Both kinds of box call EndRun when finished, so RejectRuns stays counted until the user
    // closes either one.
    connect(box, &QMessageBox::finished, this, [this] { EndRun(); });
}

void DisavowController::EndRun() {
    --globals_.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_);
    UpdateHistoryRetry();
}

void DisavowController::FinishRuns() {
    if (runs_.empty()) {
        return;
    }
    for (auto& [id, run] : runs_) {
        // Only the finish tokens are requested. Each run completes the batch in progress and sends
        // no more, and it stays in runs_ until its OnRunDone.
        run.finish.request_stop();
    }
    SetStatus(QStringLiteral("正在停止：当前这一批提交完后停止，其余的不再发送"));
}

bool DisavowController::LetClose(bool bySignal) {
    // Returns whether the window may close now. With runs still going, a close from a signal stops
    // them without asking. A close by the user asks once; while that question is open, or after
    // stopping has been chosen, further closes are refused without a new question.
    if (runs_.empty() || stopping_) {
        return true;
    }
    if (bySignal) {
        StopThenClose();
    } else if (!closeWhenDone_ && !closeQuestion_) {
        closeQuestion_ = AskQuestion(
            window_, this, QStringLiteral("消息框_提交中关闭"), QStringLiteral("正在提交"),
            QStringLiteral(
                "拒绝外链还在提交中。停止并关闭：当前这一批提交完后停止，其余的不再发送，"
                "然后关闭窗口。"),
            {QStringLiteral("停止并关闭"), QStringLiteral("继续提交")}, [this](int answer) {
                // Answer 0 is the first button, 停止并关闭. 继续提交 only lets the box close.
                if (answer == 0) {
                    StopThenClose();
                }
            });
    }
    return false;
}

void DisavowController::StopThenClose() {
    if (closeQuestion_) {
        closeQuestion_->deleteLater();  // may be the box whose answer brought us here
    }
    // From now on OnRunDone ends each run without a message and closes the window after the last
    // run.
    closeWhenDone_ = true;
    FinishRuns();
}

void DisavowController::UpdateStopAction() {
    // Enabled only while runs exist and the controller is not stopping.
    SetStoppable(controls_.stop, StopSource::Disavow, !runs_.empty() && !stopping_);
}

void DisavowController::OpenHistory() {
    if (!history_) {
        // One history window is made at first use and kept. Its retry, link listing and export
        // requests come back to this controller.
        history_ = new DisavowHistoryWindow(window_);
        connect(history_, &DisavowHistoryWindow::retryRequested, this,
                [this](const QList<qint64>& ids) { OnRetry(ids); });
        connect(history_, &DisavowHistoryWindow::linksWanted, this,
                [this](qint64 id) { ShowBatchLinks(id); });
        connect(history_, &DisavowHistoryWindow::exportRequested, this,
                [this](qint64 id, const QString& path) { ExportBatchLinks(id, path); });
    }
    RefreshHistory();
    history_->show();
    history_->raise();
    history_->activateWindow();
}

void DisavowController::RefreshHistory() {
    if (!history_) {
        return;
    }
    UpdateHistoryRetry();
    // read has to tell a missing file (no connection, no reason) from a real failure.
    struct Listed {
        bool read = false;
        std::vector<JournalBatch> batches;
        std::string why;
    };
    PostToDatabase<Listed>(
        database_, this, false,
        [](JournalDb* db, const std::string& why) {
            Listed listed;
            listed.read = db != nullptr || why.empty();  // no file yet: no batches
            listed.why = why;
            if (db != nullptr) {
                listed.batches = DisavowJournal(*db).Batches();
            }
            return listed;
        },
        [this](Listed listed) {
            // The history window may be gone by the time the batches arrive.
            if (!history_) {
                return;
            }
            if (listed.read) {
                history_->ShowBatches(listed.batches);
            } else {
                history_->ShowFailure(QStringLiteral("提交记录无法打开：") +
                                      ReasonText(listed.why));
            }
        });
}

namespace {

// On the database thread: the links of batch `id` as the window shows them.
QStringList ReadBatchLinks(JournalDb* db, qint64 id) {
    QStringList urls;
    // No connection, for a missing file or a failed open, gives an empty list; the reason is
    // dropped.
    if (db != nullptr) {
        const std::vector<std::string> links = DisavowJournal(*db).BatchLinks(id);
        urls.reserve(static_cast<qsizetype>(links.size()));
        for (const std::string& url : links) {
            urls.append(toQt(url));
        }
    }
    return urls;
}

}  // namespace

void DisavowController::ShowBatchLinks(qint64 id) {
    // Reads on the database thread and shows the links only if the history window still exists.
    PostToDatabase<QStringList>(
        database_, this, false,
        [id](JournalDb* db, const std::string&) { return ReadBatchLinks(db, id); },
        [this, id](QStringList urls) {
            if (history_) {
                history_->ShowLinks(id, urls);
            }
        });
}

void DisavowController::ExportBatchLinks(qint64 id, const QString& path) {
    // A path that RefuseDatabaseFile refuses, and reports on the status line, stops the export
    // before anything is read.
    if (RefuseDatabaseFile(path, controls_.status)) {
        return;
    }
    PostToDatabase<QStringList>(
        database_, this, false,
        [id](JournalDb* db, const std::string&) { return ReadBatchLinks(db, id); },
        [this, id, path](QStringList urls) {
            // The file is written on the UI thread once the links arrive. The status line names
            // the batch, the number of links and the path, or why the write failed.
            const QByteArray bytes = UrlListFile(urls);
            const FileWriteResult written =
                WriteFileAtomically(FilePath(path), std::string_view(bytes.data(), bytes.size()));
            SetStatus(written ? QStringLiteral("已导出批次 %1 的 %2 条外链到 %3")
                                    .arg(id)
                                    .arg(urls.size())
                                    .arg(path)
                              : QStringLiteral("导出失败，") + NotWrittenText(path, written));
        });
}

void DisavowController::UpdateHistoryRetry() {
    if (history_) {
        // The count includes finished runs whose message is still open.
        history_->SetRetryAllowed(globals_.RejectRuns == 0);
    }
}

void DisavowController::RefreshMarks() {
    // SubmittedMarks receives the database itself and does its own reads. Without a known site,
    // nothing is refreshed.
    if (!tableSite_.empty() && !stopping_) {
        marks_->Refresh(database_, tableSite_);
    }
}

// The account as the journal records it: the one logged in (not what the box holds by now).
std::string DisavowController::Account() const {
    return globals_.AccountName;
}

void DisavowController::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

}  // namespace brevink
