#include "gui/disavow_commands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "gui/disavow_history_window.h"
#include "gui/link_menu_extras.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/status_line.h"
#include "gui/submitted_marks.h"
#include "gui/table_commands.h"
#include "platform/reject_batch.h"
#include "table/keep_list.h"
#include "table/reject_run.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

constexpr const char* kCommandsName = "brevinkDisavowCommands";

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
    if (skipped > 0) {
        text += QStringLiteral("\n已跳过保留名单中的 %1 条").arg(skipped);
    }
    return text;
}

// What a run does on its thread, given who sends and the journal.
using RunWork =
    std::function<RejectOutcome(const RejectSession&, DisavowJournal&, std::stop_token)>;

class DisavowCommands final : public QObject {
  public:
    DisavowCommands(QWidget* mainWindow, Globals& globals, QMenu* menu)
        : QObject(mainWindow), window_(mainWindow), globals_(globals) {
        setObjectName(QLatin1String(kCommandsName));
        startButton_ = mainWindow->findChild<QPushButton*>(QStringLiteral("按钮_开始查询"));
        siteBox_ = mainWindow->findChild<QComboBox*>(QStringLiteral("组合框_域名"));
        accountBox_ = mainWindow->findChild<QLineEdit*>(QStringLiteral("编辑框_帐号"));
        marks_ = new SubmittedMarks(globals_.table, LinkModelOf(mainWindow), this);
        ConnectMenu(menu);
        SetQueryEndListener(mainWindow, [this](const std::string& site) {
            tableSite_ = site;
            RefreshMarks();
        });
    }
    ~DisavowCommands() override { Stop(); }
    DisavowCommands(const DisavowCommands&) = delete;
    DisavowCommands& operator=(const DisavowCommands&) = delete;

    void Stop() {
        stopping_ = true;
        for (auto& [id, run] : runs_) {
            run.request_stop();
        }
        runs_.clear();  // joins each
        marks_->Stop();
    }

  private:
    void ConnectMenu(QMenu* menu) {
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QStringLiteral("拒绝勾选外链")) {
                connect(action, &QAction::triggered, this, [this] { OnRejectTicked(); });
            }
        }
        const LinkMenuExtras extras = AddLinkMenuExtras(menu);
        connect(extras.history, &QAction::triggered, this, [this] { OpenHistory(); });
        connect(extras.untickSubmitted, &QAction::triggered, this, [this] {
            const size_t unticked = marks_->UntickSubmitted();
            ShowStatus(window_, QStringLiteral("已取消勾选 %1 条已提交的外链").arg(unticked));
        });
    }

    // ---- the journal ----

    // The journal in brevink.db beside the settings file, opened at the first use. Without
    // `create`, a file that is not there yet is not made (null, no reason).
    DisavowJournal* Journal(QString* why, bool create = true) {
        if (journal_) {
            return journal_.get();
        }
        const std::string path = JournalPathBeside(globals_.settingsPath);
        std::error_code error;
        if (!create && !std::filesystem::exists(path, error)) {
            return nullptr;
        }
        std::string reason;
        db_ = JournalDb::Open(path, &reason);
        if (!db_) {
            *why = toQt(reason);
            return nullptr;
        }
        journal_ = std::make_unique<DisavowJournal>(*db_);
        return journal_.get();
    }

    // ---- the reject command ----

    // Everything the user can be told before a request is said here, on the UI thread.
    void OnRejectTicked() {
        if (stopping_) {
            return;
        }
        std::vector<std::string> urls = TickedUrls(links());
        const std::string site = ChosenSite();
        const RejectRefusal refusal = RefuseReject(urls.size(), globals_.AccountSession, site);
        if (refusal != RejectRefusal::None) {
            ShowStatus(window_, toQt(RefusalMessage(refusal)));
            return;
        }
        QString why;
        if (Journal(&why) == nullptr) {
            ShowStatus(window_, QStringLiteral("提交记录无法打开，没有发送任何外链：") + why);
            return;
        }
        size_t skipped = 0;
        urls = WithoutKeptHosts(urls, KeepList(*db_).Hosts(), &skipped);
        if (urls.empty()) {
            ShowStatus(window_,
                       QStringLiteral("勾选的 %1 条外链都在保留名单中，没有可提交的").arg(skipped));
            return;
        }
        const QString text =
            ConfirmRejectText(urls.size(), BatchesFor(urls.size()), toQt(site), skipped);
        Confirm(text, [this, urls = std::move(urls), site] {
            StartRun(site, [urls, site](const RejectSession& session, DisavowJournal& journal,
                                        std::stop_token stop) {
                return SubmitRejects(urls, site, session, journal, std::move(stop));
            });
        });
    }

    void OnRetry(const QList<qint64>& ids) {
        if (stopping_) {
            return;
        }
        QString why;
        DisavowJournal* journal = Journal(&why);
        if (journal == nullptr) {
            ShowStatus(history_, QStringLiteral("提交记录无法打开：") + why);
            return;
        }
        if (!globals_.HasSession()) {
            ShowStatus(window_, toQt(RefusalMessage(RejectRefusal::NotLoggedIn)));
            return;
        }
        std::vector<int64_t> batchIds;
        std::set<std::string> sites;
        size_t links = 0;
        size_t batches = 0;
        for (const qint64 id : ids) {
            if (const std::optional<JournalBatch> batch = journal->Batch(id)) {
                batchIds.push_back(id);
                sites.insert(batch->site);
                links += static_cast<size_t>(batch->linkCount);
                batches += BatchesFor(static_cast<size_t>(batch->linkCount));
            }
        }
        if (links == 0) {
            ShowStatus(window_, toQt(RefusalMessage(RejectRefusal::NoLinks)));
            return;
        }
        QStringList siteNames;
        for (const std::string& site : sites) {
            siteNames.append(toQt(site));
        }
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
    void Confirm(const QString& text, std::function<void()> confirmed) {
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
    void StartRun(const std::string& site, RunWork work) {
        ++globals_.table.RejectRuns;
        UpdateStartButton(startButton_, globals_.table);
        UpdateHistoryRetry();
        RejectSession session{globals_.endpoints, Account(), globals_.AccountSession};
        const int id = nextRun_++;
        runs_[id] =
            std::jthread([this, id, site, work = std::move(work), session = std::move(session),
                          journal = journal_.get()](std::stop_token stop) {
                const RejectOutcome outcome = work(session, *journal, std::move(stop));
                QMetaObject::invokeMethod(
                    this, [this, id, site, outcome] { OnRunDone(id, site, outcome); },
                    Qt::QueuedConnection);
            });
    }

    // On the UI thread, when run `id` has sent its last batch (its thread is ending).
    void OnRunDone(int id, const std::string& site, const RejectOutcome& outcome) {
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
        QMessageBox* box = ShowNotice(window_, toQt(RejectMessage(outcome)));
        connect(box, &QMessageBox::finished, this, [this] { EndRun(); });
    }

    // After the user closed the run's message.
    void EndRun() {
        --globals_.table.RejectRuns;
        UpdateStartButton(startButton_, globals_.table);
        UpdateHistoryRetry();
    }

    // ---- the history window ----

    void OpenHistory() {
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

    void RefreshHistory() {
        if (!history_) {
            return;
        }
        UpdateHistoryRetry();
        QString why;
        if (DisavowJournal* journal = Journal(&why, false)) {
            history_->ShowBatches(journal->Batches());
        } else if (why.isEmpty()) {
            history_->ShowBatches({});
        } else {
            history_->ShowFailure(QStringLiteral("提交记录无法打开：") + why);
        }
    }

    void UpdateHistoryRetry() {
        if (history_) {
            history_->SetRetryAllowed(globals_.table.RejectRuns.load() == 0);
        }
    }

    // ---- marks of submitted rows ----

    void RefreshMarks() {
        QString why;
        DisavowJournal* journal = Journal(&why, false);
        if (journal != nullptr && !tableSite_.empty() && !stopping_) {
            marks_->Refresh(*journal, tableSite_);
        }
    }

    // ---- controls ----

    LinkTable& links() { return globals_.table.LinkRecords; }

    std::string ChosenSite() const {
        if (siteBox_ && siteBox_->currentIndex() >= 0) {
            return fromQt(siteBox_->itemText(siteBox_->currentIndex()));
        }
        return {};
    }

    // The account as the journal records it: the name in the login box.
    std::string Account() const { return accountBox_ ? fromQt(accountBox_->text()) : ""; }

    QWidget* window_;
    Globals& globals_;
    QPointer<QPushButton> startButton_;
    QPointer<QComboBox> siteBox_;
    QPointer<QLineEdit> accountBox_;
    QPointer<DisavowHistoryWindow> history_;
    SubmittedMarks* marks_ = nullptr;
    std::string tableSite_;  // the site the rows were queried for
    std::unique_ptr<JournalDb> db_;
    std::unique_ptr<DisavowJournal> journal_;
    bool stopping_ = false;
    int nextRun_ = 0;
    std::map<int, std::jthread> runs_;
};

DisavowCommands* CommandsOf(QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return nullptr;
    }
    return dynamic_cast<DisavowCommands*>(
        mainWindow->findChild<QObject*>(QLatin1String(kCommandsName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void AttachDisavowCommands(QWidget* mainWindow, Globals& globals, QMenu* menu) {
    if (mainWindow != nullptr && CommandsOf(mainWindow) == nullptr) {
        new DisavowCommands(mainWindow, globals, menu);
    }
}

void StopDisavowCommands(QWidget* mainWindow) {
    if (DisavowCommands* commands = CommandsOf(mainWindow)) {
        commands->Stop();
    }
}

}  // namespace brevink
