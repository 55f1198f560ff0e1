/*
 * Carries out the link list's disavow commands on the UI thread. A reject or a retry is checked,
 * confirmed in a dialog and then handed to a std::jthread run, which writes to the journal and
 * reports back through a queued call to OnRunDone. Journal opens the journal and its database at
 * first use and keeps them, so every run's thread uses the same journal. globals_.table.RejectRuns
 * counts a run from StartRun until the user closes its message in EndRun, and that count decides
 * the start button and the history window's retry. Stop joins every run thread, so it runs from
 * the destructor.
 */
#include "gui/disavow_commands.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <set>

#include "gui/disavow_history_window.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/submitted_marks.h"
#include "gui/table_commands.h"
#include "platform/reject_batch.h"
#include "table/keep_list.h"
#include "table/reject_run.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

// Rounds up to whole batches: with a batch size of 100, 250 links give (250 + 99) / 100 = 3
// batches, and 0 links give 0.
size_t BatchesFor(size_t links) {
    return (links + kRejectBatchSize - 1) / kRejectBatchSize;
}

// "将提交 N 条外链（B 批）到 site 的拒绝外链，确定吗？", with a line for the links of kept hosts
// left out when there are any.
QString ConfirmRejectText(size_t links, size_t batches, const QString& site, size_t skipped) {
    QString text = QStringLiteral("将提交 %1 条外链（%2 批）到 %3 的拒绝外链，确定吗？")
                       .arg(links)
                       .arg(batches)
                       .arg(site);
    // A count of zero adds no line. OnRetry always passes 0, so a retry's question never mentions
    // the keep list.
    if (skipped > 0) {
        text += QStringLiteral("\n已跳过保留名单中的 %1 条").arg(skipped);
    }
    return text;
}

}  // namespace

// marks_ has this as its Qt parent, so it is deleted with the object. Each menu connection has
// this as its context, so it ends when the object is destroyed.
DisavowCommands::DisavowCommands(QWidget* window, Globals& globals,
                                 const MainWindowControls& controls, LinkModel& model)
    : window_(window),
      globals_(globals),
      controls_(controls),
      marks_(new SubmittedMarks(globals_.table, &model, this)) {
    const LinkMenu& menu = controls_.links.menu;
    connect(menu.reject, &QAction::triggered, this, [this] { OnRejectTicked(); });
    connect(menu.history, &QAction::triggered, this, [this] { OpenHistory(); });
    connect(menu.untickSubmitted, &QAction::triggered, this, [this] {
        // Unticks at once from the marks already shown, without reading the journal.
        const size_t unticked = marks_->UntickSubmitted();
        SetStatus(QStringLiteral("已取消勾选 %1 条已提交的外链").arg(unticked));
    });
}

DisavowCommands::~DisavowCommands() {
    Stop();
}

void DisavowCommands::Stop() {
    // Set first, so that queued results and dialog answers arriving later do nothing.
    stopping_ = true;
    for (auto& [id, run] : runs_) {
        run.request_stop();
    }
    // Destroying each jthread joins it, so after this no run thread still uses journal_ or calls
    // back into this. A second Stop finds the map empty.
    runs_.clear();  // joins each
    marks_->Stop();
}

void DisavowCommands::OnQueryEnded(const std::string& site) {
    // The site the table's rows were queried for; marks are read against it.
    tableSite_ = site;
    RefreshMarks();
}

// The journal in brevink.db beside the settings file, opened at the first use. Without
// `create`, a file that is not there yet is not made (null, no reason).
DisavowJournal* DisavowCommands::Journal(QString* why, bool create) {
    // Once opened, the journal is reused. After a failed open journal_ stays null, so the next
    // call tries again.
    if (journal_) {
        return journal_.get();
    }
    std::string reason;
    db_ = OpenJournalBeside(globals_.settingsPath, create, &reason);
    // On failure the reason goes to why. A missing file with create false leaves it empty, and
    // RefreshHistory reads that as no batches yet.
    if (!db_) {
        *why = toQt(reason);
        return nullptr;
    }
    journal_ = std::make_unique<DisavowJournal>(*db_);
    return journal_.get();
}

// Everything the user can be told before a request is said here, on the UI thread.
void DisavowCommands::OnRejectTicked() {
    // Once stopping, no new run may start.
    if (stopping_) {
        return;
    }
    std::vector<std::string> urls = TickedUrls(links());
    const std::string site = ChosenSite(controls_.links.siteCombo);
    // The refusals need only the count of ticked URLs, the session and the site, so they are
    // decided before the journal is opened.
    const RejectRefusal refusal = RefuseReject(urls.size(), globals_.AccountSession, site);
    if (refusal != RejectRefusal::None) {
        SetStatus(toQt(RefusalMessage(refusal)));
        return;
    }
    QString why;
    if (Journal(&why) == nullptr) {
        SetStatus(QStringLiteral("提交记录无法打开，没有发送任何外链：") + why);
        return;
    }
    size_t skipped = 0;
    // Links of hosts on the keep list are dropped and counted. For example, 10 ticked with 3 on
    // kept hosts leaves 7 to send, and the question adds a line about the 3.
    urls = WithoutKeptHosts(urls, KeepList(*db_).Hosts(), &skipped);
    if (urls.empty()) {
        SetStatus(QStringLiteral("勾选的 %1 条外链都在保留名单中，没有可提交的").arg(skipped));
        return;
    }
    const QString text =
        ConfirmRejectText(urls.size(), BatchesFor(urls.size()), toQt(site), skipped);
    // The URLs and the site move into the confirmation callback and are copied again into the
    // run's work, so the thread has its own list. Nothing is sent unless the user confirms.
    Confirm(text, [this, urls = std::move(urls), site] {
        StartRun(site, [urls, site](const RejectSession& session, DisavowJournal& journal,
                                    std::stop_token stop) {
            return SubmitRejects(urls, site, session, journal, std::move(stop));
        });
    });
}

void DisavowCommands::OnRetry(const QList<qint64>& ids) {
    if (stopping_) {
        return;
    }
    QString why;
    // The journal is opened first, because the batches to retry are read from it.
    DisavowJournal* journal = Journal(&why);
    if (journal == nullptr) {
        SetStatus(QStringLiteral("提交记录无法打开：") + why);
        return;
    }
    if (!globals_.HasSession()) {
        SetStatus(toQt(RefusalMessage(RejectRefusal::NotLoggedIn)));
        return;
    }
    std::vector<int64_t> batchIds;
    std::set<std::string> sites;
    size_t links = 0;
    size_t batches = 0;
    for (const qint64 id : ids) {
        // Ids that no batch in the journal matches are skipped.
        if (const std::optional<JournalBatch> batch = journal->Batch(id)) {
            batchIds.push_back(id);
            sites.insert(batch->site);
            links += static_cast<size_t>(batch->linkCount);
            // Batches are counted per journal batch: two batches of 150 links with a batch size of
            // 100 count as 2 + 2 = 4, not 3.
            batches += BatchesFor(static_cast<size_t>(batch->linkCount));
        }
    }
    // Reached when no id matched a batch or the matched batches hold no links.
    if (links == 0) {
        SetStatus(toQt(RefusalMessage(RejectRefusal::NoLinks)));
        return;
    }
    QStringList siteNames;
    for (const std::string& site : sites) {
        siteNames.append(toQt(site));
    }
    // sites is not empty here, because links > 0 needs at least one found batch. The std::set
    // keeps names sorted, so this is the smallest by string order. OnRunDone falls back to it as
    // the table's site.
    const std::string firstSite = *sites.begin();
    Confirm(ConfirmRejectText(links, batches, siteNames.join(QStringLiteral("、")), 0),
            [this, batchIds, firstSite] {
                StartRun(firstSite, [batchIds](const RejectSession& session,
                                               DisavowJournal& journal, std::stop_token stop) {
                    return RetryRejects(batchIds, session, journal, std::move(stop));
                });
            });
}

// The question before the first request: Return confirms, Esc or "取消" sends nothing.
void DisavowCommands::Confirm(const QString& text, std::function<void()> confirmed) {
    // The box has window_ as its parent and deletes itself when closed. open() shows it
    // window-modal and returns at once, so the answer arrives later through buttonClicked.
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
                // Checked again because the object may have started stopping while the box was
                // open.
                if (button == yes && !stopping_) {
                    confirmed();
                }
            });
    box->open();
}

// The run's thread holds nothing of the window: its links, session and site are copies,
// the journal outlives it (Stop joins it first).
void DisavowCommands::StartRun(const std::string& site, RunWork work) {
    // The count rises before the thread starts, so the start button and the history's retry change
    // state for the whole run and until EndRun.
    ++globals_.table.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_.table);
    UpdateHistoryRetry();
    // The endpoints, account and session are taken now, so a later login or logout does not change
    // a run already started.
    RejectSession session{globals_.endpoints, Account(), globals_.AccountSession};
    // Ids only increase, so a late OnRunDone for an id that Stop already removed finds nothing.
    const int id = nextRun_++;
    // The raw journal pointer is valid because both callers reach here only after Journal
    // succeeded.
    runs_[id] = std::jthread([this, id, site, work = std::move(work), session = std::move(session),
                              journal = journal_.get()](std::stop_token stop) {
        const RejectOutcome outcome = work(session, *journal, std::move(stop));
        // Queued with this as the context, so OnRunDone runs on this object's thread.
        QMetaObject::invokeMethod(
            this, [this, id, site, outcome] { OnRunDone(id, site, outcome); },
            Qt::QueuedConnection);
    });
}

// On the UI thread, when run `id` has sent its last batch (its thread is ending).
void DisavowCommands::OnRunDone(int id, const std::string& site, const RejectOutcome& outcome) {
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
    // RejectRuns stays counted while this message is open. EndRun lowers it only when the user
    // closes the message.
    QMessageBox* box = ShowNotice(window_, toQt(RejectMessage(outcome)));
    connect(box, &QMessageBox::finished, this, [this] { EndRun(); });
}

// After the user closed the run's message.
void DisavowCommands::EndRun() {
    --globals_.table.RejectRuns;
    UpdateStartButton(controls_.links.start, globals_.table);
    UpdateHistoryRetry();
}

void DisavowCommands::OpenHistory() {
    // One history window is made at first use and kept. Later opens refresh it and bring it to the
    // front.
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

void DisavowCommands::RefreshHistory() {
    if (!history_) {
        return;
    }
    UpdateHistoryRetry();
    QString why;
    // create is false, so showing the history never makes brevink.db. The three cases are: the
    // batches, an empty list when the file is not there yet, or the failure text.
    if (DisavowJournal* journal = Journal(&why, false)) {
        history_->ShowBatches(journal->Batches());
    } else if (why.isEmpty()) {
        history_->ShowBatches({});
    } else {
        history_->ShowFailure(QStringLiteral("提交记录无法打开：") + why);
    }
}

void DisavowCommands::UpdateHistoryRetry() {
    if (history_) {
        // Retry is allowed only while no run is counted, and that includes a finished run whose
        // message is still open.
        history_->SetRetryAllowed(globals_.table.RejectRuns.load() == 0);
    }
}

void DisavowCommands::RefreshMarks() {
    QString why;
    DisavowJournal* journal = Journal(&why, false);
    // Nothing is marked until the journal file exists and a site is known from a query or a run.
    if (journal != nullptr && !tableSite_.empty() && !stopping_) {
        marks_->Refresh(*journal, tableSite_);
    }
}

// The account as the journal records it: the one logged in (not what the box holds by now).
std::string DisavowCommands::Account() const {
    return globals_.AccountName;
}

void DisavowCommands::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

}  // namespace brevink
