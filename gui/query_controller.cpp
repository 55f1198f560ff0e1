#include "gui/query_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/stop_action.h"
#include "gui/window_settings.h"
#include "platform/inbound_links.h"
#include "runs/query_run.h"
#include "store/journal_db.h"

namespace brevink {
namespace {

int PagesOf(const QueryProgress& progress) {
    return std::max(1, (progress.count + kInboundPageSize - 1) / kInboundPageSize);
}

// "标题 t/T", "权重 r/R", or both joined by `separator`, for the lookups that ran.
QString LookupCounts(const LookupProgress& lookups, const QString& separator) {
    QStringList parts;
    if (lookups.titlesTotal > 0) {
        parts << QStringLiteral("标题 %1/%2").arg(lookups.titlesDone).arg(lookups.titlesTotal);
    }
    if (lookups.ranksTotal > 0) {
        parts << QStringLiteral("权重 %1/%2").arg(lookups.ranksDone).arg(lookups.ranksTotal);
    }
    return parts.join(separator);
}

// The links the table had no room for, after the line that ends a run; empty when none.
QString RefusedNote(const QueryProgress& progress) {
    return progress.refused == 0
               ? QString()
               : QStringLiteral("；%1 条外链未能存入：列表的文字已达上限").arg(progress.refused);
}

QString RunText(const QueryProgress& progress) {
    if (progress.failed) {
        return progress.stopped ? QStringLiteral("查询已停止：未取到外链数，列表未变")
                                : QStringLiteral("查询失败：") + toQt(progress.reason);
    }
    if (progress.PagePhase()) {
        const int pages = PagesOf(progress);
        return QStringLiteral("正在读取第 %1/%2 页")
            .arg(std::min(progress.pages + 1, pages))
            .arg(pages);
    }
    const bool ended = progress.stage == QueryStage::Ended;
    const LookupProgress& lookups = progress.lookups;
    if (progress.failedPage > 0) {
        const QString looked = LookupCounts(lookups, QStringLiteral("；"));
        return QStringLiteral("查询未完成：第 %1 页未取到，已得 %2 / %3 条（%4）")
                   .arg(progress.failedPage)
                   .arg(progress.links)
                   .arg(progress.count)
                   .arg(toQt(progress.reason)) +
               (looked.isEmpty() ? QString() : QStringLiteral("；") + looked);
    }
    if (ended && progress.stopped) {
        const QString looked = LookupCounts(lookups, QStringLiteral("，"));
        return QStringLiteral("查询已停止：%1 条外链").arg(progress.links) +
               (looked.isEmpty() ? QString() : QStringLiteral("（%1）").arg(looked));
    }
    if (ended) {
        const QString looked = LookupCounts(lookups, QStringLiteral("；"));
        return QStringLiteral("查询完成：%1 条外链").arg(progress.links) +
               (looked.isEmpty() ? QString() : QStringLiteral("；") + looked);
    }
    const QString looked = LookupCounts(lookups, QStringLiteral("，"));
    return looked.isEmpty() ? QStringLiteral("外链 %1 条").arg(progress.links)
                            : QStringLiteral("正在查") + looked;
}

QString StatusText(const QueryProgress& progress) {
    const QString text = RunText(progress);
    return progress.stage == QueryStage::Ended || progress.failedPage > 0
               ? text + RefusedNote(progress)
               : text;
}

}  // namespace

QueryController::QueryController(QWidget* window, Globals& globals,
                                 const MainWindowControls& controls)
    : window_(window),
      globals_(globals),
      controls_(controls.links),
      status_(controls.status),
      stop_(controls.stop),
      model_(new LinkModel(globals_.table.LinkRecords, this)) {
    model_->SetRiskRules(globals_.riskRules);
    InstallModel();
    MirrorCheckBox(controls_.titles, titles_);
    MirrorCheckBox(controls_.ranks, ranks_);
    connect(controls_.start, &QPushButton::clicked, this, [this] { OnStartClicked(); });
    connect(stop_, &QAction::triggered, this, [this] { StopQuery(); });
}

QueryController::~QueryController() {
    Stop();
}

void QueryController::Stop() {
    stopping_ = true;
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void QueryController::StopQuery() {
    if (!globals_.table.QueryRunning.load() || stopping_ || userStop_.stop_requested()) {
        return;
    }
    userStop_.request_stop();
    status_->setText(QStringLiteral("正在停止查询…"));
    UpdateButtons();
}

// The start button and the query's part of "停止", from the run's state now.
void QueryController::UpdateButtons() {
    const bool running = globals_.table.QueryRunning.load();
    const bool stoppable = running && !userStop_.stop_requested();
    SetStoppable(stop_, StopSource::Query, stoppable);
    if (!running) {
        UpdateStartButton(controls_.start, globals_);
        return;
    }
    controls_.start->setText(QStringLiteral("停止查询"));
    controls_.start->setEnabled(stoppable);
}

void QueryController::InstallModel() {
    LinkListView* view = controls_.list;
    view->setModel(model_);
    model_->AttachView(view);
}

// The query thread reads the boxes after the last page without waiting for the UI thread: the
// UI thread keeps a copy of their states.
void QueryController::MirrorCheckBox(QCheckBox* box, std::atomic<bool>& ticked) {
    ticked.store(box->isChecked());
    connect(box, &QCheckBox::toggled, this, [&ticked](bool on) { ticked.store(on); });
}

void QueryController::OnStartClicked() {
    LinkTableState& table = globals_.table;
    if (stopping_) {
        return;
    }
    if (table.QueryRunning.load()) {
        StopQuery();
        return;
    }
    if (!globals_.HasSession()) {
        status_->setText(QStringLiteral("请先登录"));
        return;
    }
    // A save that fails says so on the status line; that text then stays until the run
    // reports.
    if (SaveWindowSettings(window_, globals_.settingsPath, "", status_)) {
        status_->setText(QStringLiteral("正在查询…"));
    }
    table.TitlesDone.store(true);
    table.RanksDone.store(true);
    table.PagePhase.store(true);
    table.QueryRunning.store(true);
    if (thread_.joinable()) {
        thread_.join();  // the last run has already ended or is about to
    }
    userStop_ = std::stop_source();
    UpdateButtons();
    thread_ = std::jthread([this, inputs = MakeInputs()](std::stop_token stop) {
        RunQuery(globals_.table, globals_.rankCache, inputs, std::move(stop));
    });
}

QueryRunInputs QueryController::MakeInputs() {
    QueryRunInputs inputs;
    inputs.endpoints = globals_.endpoints;
    inputs.lookupSettings = globals_.lookups;
    // AccountSession is written on this thread only, so it is copied here.
    inputs.cookie = globals_.AccountSession;
    inputs.site = ChosenSite(controls_.siteCombo);
    inputs.titlesTicked = [this] { return titles_.load(); };
    inputs.ranksTicked = [this] { return ranks_.load(); };
    inputs.risk.scorer = globals_.riskScorer;
    inputs.risk.blocklisted = globals_.blocklisted;
    inputs.userStop = userStop_.get_token();
    pagesReported_ = false;
    const QueryStart start{globals_.AccountName, inputs.site, JournalNow()};
    inputs.progress = [this, site = inputs.site, start,
                       userStop = inputs.userStop](const QueryProgress& progress) {
        if (!progress.PagePhase() && !std::exchange(pagesReported_, true)) {
            QMetaObject::invokeMethod(
                this,
                [this, start, progress] {
                    if (pagesListener_) {
                        pagesListener_(start, progress);
                    }
                },
                Qt::QueuedConnection);
        }
        OnRunReport(progress, site, userStop);
    };
    return inputs;
}

// On the query thread: the run says where it stands, the window decides what that enables.
void QueryController::OnRunReport(const QueryProgress& progress, const std::string& site,
                                  const std::stop_token& userStop) {
    const bool ended = progress.stage == QueryStage::Ended;
    if (progress.stage == QueryStage::Started) {
        return;  // the click's own status line stays until something has arrived
    }
    if (ended || !userStop.stop_requested()) {
        PostStatus(progress);
    }
    if (!ended) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { UpdateButtons(); }, Qt::QueuedConnection);
    if (!progress.failed) {
        QMetaObject::invokeMethod(
            this,
            [this, site] {
                if (endListener_) {
                    endListener_(site);
                }
            },
            Qt::QueuedConnection);
    }
}

// On the query thread. The newest line waits for the UI thread, which is woken once for any
// number of reports, so it shows the last one without falling behind.
void QueryController::PostStatus(const QueryProgress& progress) {
    {
        std::lock_guard lock(statusLock_);
        pendingStatus_ = StatusText(progress);
        pendingEnded_ = progress.stage == QueryStage::Ended;
        pendingFlush_ = pendingFlush_ || !progress.PagePhase();
        if (std::exchange(statusPosted_, true)) {
            return;
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { ShowStatus(); }, Qt::QueuedConnection);
}

void QueryController::ShowStatus() {
    QString text;
    bool ended = false;
    bool flush = false;
    {
        std::lock_guard lock(statusLock_);
        text = std::move(pendingStatus_);
        ended = pendingEnded_;
        flush = std::exchange(pendingFlush_, false);
        statusPosted_ = false;
    }
    if (flush) {
        model_->FlushToView();  // the last rows at once, not at the next batch
    }
    if (ended || !userStop_.stop_requested()) {  // else "正在停止查询…" stays
        status_->setText(text);
    }
}

void UpdateStartButton(QPushButton* button, const Globals& globals) {
    if (globals.table.QueryRunning.load()) {
        return;  // the query controller's "停止查询"
    }
    button->setText(QStringLiteral("开始查询"));
    button->setEnabled(globals.RejectRuns == 0);
}

}  // namespace brevink
