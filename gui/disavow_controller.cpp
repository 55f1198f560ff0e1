#include "gui/disavow_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <set>

#include "gui/database_post.h"
#include "gui/disavow_history_window.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/reject_message_text.h"
#include "gui/submitted_marks.h"
#include "gui/table_controller.h"
#include "platform/reject_batch.h"
#include "runs/reject_run.h"
#include "store/keep_list.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

size_t BatchesFor(size_t links) {
    return (links + kRejectBatchSize - 1) / kRejectBatchSize;
}

// "将提交 N 条外链（B 批）到 site 的拒绝外链，确定吗？", with a line for the links of kept hosts
// left out and one for the links whose host could not be read, when there are any.
QString ConfirmRejectText(size_t links, size_t batches, const QString& site, size_t kept,
                          size_t unparsed) {
    QString text = QStringLiteral("将提交 %1 条外链（%2 批）到 %3 的拒绝外链，确定吗？")
                       .arg(links)
                       .arg(batches)
                       .arg(site);
    if (kept > 0) {
        text += QStringLiteral("\n已跳过保留名单中的 %1 条").arg(kept);
    }
    if (unparsed > 0) {
        text += QStringLiteral("\n%1 条外链读不出域名，不会提交").arg(unparsed);
    }
    return text;
}

}  // namespace

DisavowController::DisavowController(QWidget* window, Globals& globals,
                                     const MainWindowControls& controls, LinkModel& model,
                                     Database& database)
    : window_(window),
      globals_(globals),
      controls_(controls),
      marks_(new SubmittedMarks(globals_.table, &model, this)),
      database_(database) {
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
    for (auto& [id, run] : runs_) {
        run.request_stop();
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
    std::vector<JournalBatch> batches;
    std::vector<std::vector<std::string>> links;  // of each batch
};

namespace {

// On the database thread: the keep-list, and the batches of `ids` with their links.
DisavowPlan ReadPlan(JournalDb* db, const std::string& why, const std::vector<int64_t>& ids) {
    DisavowPlan plan;
    plan.why = why;
    if (db == nullptr) {
        return plan;
    }
    plan.opened = true;
    plan.read = KeepList(*db).Rules(plan.rules, &plan.why);
    DisavowJournal journal(*db);
    for (const int64_t id : ids) {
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
    std::vector<std::string> urls = TickedUrls(links());
    const std::string site = ChosenSite(controls_.links.siteCombo);
    const RejectRefusal refusal = RefuseReject(urls.size(), globals_.AccountSession, site);
    if (refusal != RejectRefusal::None) {
        SetStatus(RefusalText(refusal));
        return;
    }
    PostToDatabase<DisavowPlan>(
        database_, this, true,
        [](JournalDb* db, const std::string& why) { return ReadPlan(db, why, {}); },
        [this, urls = std::move(urls), site](DisavowPlan plan) mutable {
            if (!plan.opened) {
                SetStatus(QStringLiteral("提交记录无法打开，没有发送任何外链：") + toQt(plan.why));
            } else if (!plan.read) {
                SetStatus(QStringLiteral("保留名单无法读取，没有发送任何外链：") + toQt(plan.why));
            } else if (!stopping_) {
                ConfirmTicked(std::move(urls), site, plan.rules);
            }
        });
}

void DisavowController::ConfirmTicked(std::vector<std::string> urls, const std::string& site,
                                      const KeepRules& rules) {
    DisavowChoice choice = ChooseDisavowable(urls, rules);
    if (choice.urls.empty()) {
        SetStatus(QStringLiteral("勾选的 %1 条外链都不能提交：%2 条在保留名单中，%3 条读不出域名")
                      .arg(urls.size())
                      .arg(choice.kept)
                      .arg(choice.unparsed));
        return;
    }
    const QString text = ConfirmRejectText(choice.urls.size(), BatchesFor(choice.urls.size()),
                                           toQt(site), choice.kept, choice.unparsed);
    Confirm(text, [this, urls = std::move(choice.urls), site] {
        StartRun(site, [urls, site](const RejectSession& session, Database& database,
                                    std::stop_token stop) {
            return SubmitRejects(urls, site, session, database, std::move(stop));
        });
    });
}

void DisavowController::OnRetry(const QList<qint64>& ids) {
    if (stopping_) {
        return;
    }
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
                SetStatus(QStringLiteral("提交记录无法打开：") + toQt(plan.why));
            } else if (!plan.read) {
                SetStatus(QStringLiteral("保留名单无法读取，没有发送任何外链：") + toQt(plan.why));
            } else if (!stopping_) {
                ConfirmRetry(plan);
            }
        });
}

// The question names what the retry will send now: the batches' links less those the
// keep-list keeps today.
void DisavowController::ConfirmRetry(const DisavowPlan& plan) {
    std::vector<int64_t> batchIds;
    std::set<std::string> sites;
    size_t links = 0;
    size_t batches = 0;
    size_t kept = 0;
    size_t unparsed = 0;
    for (size_t i = 0; i < plan.batches.size(); ++i) {
        const DisavowChoice choice = ChooseDisavowable(plan.links[i], plan.rules);
        batchIds.push_back(plan.batches[i].id);
        kept += choice.kept;
        unparsed += choice.unparsed;
        if (!choice.urls.empty()) {
            sites.insert(plan.batches[i].site);
            links += choice.urls.size();
            batches += BatchesFor(choice.urls.size());
        }
    }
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
    const std::string firstSite = *sites.begin();
    Confirm(ConfirmRejectText(links, batches, siteNames.join(QStringLiteral("、")), kept, unparsed),
            [this, batchIds, firstSite] {
                StartRun(firstSite, [batchIds](const RejectSession& session, Database& database,
                                               std::stop_token stop) {
                    return RetryRejects(batchIds, session, database, std::move(stop));
                });
            });
}

// The question before the first request: Return confirms, Esc or "取消" sends nothing.
void DisavowController::Confirm(const QString& text, std::function<void()> confirmed) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("确认提交"), text,
                                QMessageBox::NoButton, window_);
    box->setObjectName(QStringLiteral("消息框_确认提交"));
    QPushButton* yes = box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this,
            [this, yes, confirmed = std::move(confirmed)](QAbstractButton* button) {
                if (button == yes && !stopping_) {
                    confirmed();
                }
            });
    box->open();
}

// The run's thread holds nothing of the window: its links, session and site are copies,
// the journal outlives it (Stop joins it first).
void DisavowController::StartRun(const std::string& site, RunWork work) {
    ++globals_.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_);
    UpdateHistoryRetry();
    RejectSession session{globals_.endpoints, Account(), globals_.AccountSession};
    const int id = nextRun_++;
    runs_[id] = std::jthread([this, id, site, work = std::move(work), session = std::move(session),
                              &database = database_](std::stop_token stop) {
        const RejectOutcome outcome = work(session, database, std::move(stop));
        QMetaObject::invokeMethod(
            this, [this, id, site, outcome] { OnRunDone(id, site, outcome); },
            Qt::QueuedConnection);
    });
}

// On the UI thread, when run `id` has sent its last batch (its thread is ending).
void DisavowController::OnRunDone(int id, const std::string& site, const RejectOutcome& outcome) {
    const auto done = runs_.find(id);
    if (done == runs_.end()) {
        return;  // already joined by Stop
    }
    runs_.erase(done);
    if (tableSite_.empty()) {
        tableSite_ = site;  // rows not from a query: the site they were sent to
    }
    RefreshMarks();
    RefreshHistory();
    QMessageBox* box = ShowNotice(window_, RejectMessageText(outcome));
    connect(box, &QMessageBox::finished, this, [this] { EndRun(); });
}

// After the user closed the run's message.
void DisavowController::EndRun() {
    --globals_.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_);
    UpdateHistoryRetry();
}

void DisavowController::OpenHistory() {
    if (!history_) {
        history_ = new DisavowHistoryWindow(window_);
        connect(history_, &DisavowHistoryWindow::retryRequested, this,
                [this](const QList<qint64>& ids) { OnRetry(ids); });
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
            if (!history_) {
                return;
            }
            if (listed.read) {
                history_->ShowBatches(listed.batches);
            } else {
                history_->ShowFailure(QStringLiteral("提交记录无法打开：") + toQt(listed.why));
            }
        });
}

void DisavowController::UpdateHistoryRetry() {
    if (history_) {
        history_->SetRetryAllowed(globals_.RejectRuns == 0);
    }
}

void DisavowController::RefreshMarks() {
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
