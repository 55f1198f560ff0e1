#include "gui/query_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/window_settings.h"
#include "runs/query_run.h"
#include "store/journal_db.h"

namespace brevink {
namespace {

constexpr std::chrono::milliseconds kStatusGap{100};

QString StatusText(const QueryProgress& progress) {
    if (progress.failed) {
        return QStringLiteral("查询失败：") + toQt(progress.reason);
    }
    if (progress.PagePhase()) {
        return QStringLiteral("正在获取外链：第 %1 页，已得 %2 条（平台报告 %3 条）")
            .arg(progress.pages)
            .arg(progress.links)
            .arg(progress.count);
    }
    const bool ended = progress.stage == QueryStage::Ended;
    QString text = ended ? QStringLiteral("查询完成：%1 条外链").arg(progress.links)
                         : QStringLiteral("外链 %1 条").arg(progress.links);
    if (progress.failedPage > 0) {
        text = QStringLiteral("查询未完成：第 %1 页未取到，已得 %2 / %3 条（%4）")
                   .arg(progress.failedPage)
                   .arg(progress.links)
                   .arg(progress.count)
                   .arg(toQt(progress.reason));
    }
    const LookupProgress& lookups = progress.lookups;
    if (lookups.titlesTotal > 0) {
        text += QStringLiteral("；标题 %1/%2").arg(lookups.titlesDone).arg(lookups.titlesTotal);
    }
    if (lookups.ranksTotal > 0) {
        text += QStringLiteral("；权重 %1/%2").arg(lookups.ranksDone).arg(lookups.ranksTotal);
    }
    return text;
}

}  // namespace

QueryController::QueryController(QWidget* window, Globals& globals,
                                 const MainWindowControls& controls)
    : window_(window),
      globals_(globals),
      controls_(controls.links),
      status_(controls.status),
      model_(new LinkModel(globals_.table.LinkRecords, this)) {
    model_->SetRiskRules(globals_.riskRules);
    InstallModel();
    MirrorCheckBox(controls_.titles, titles_);
    MirrorCheckBox(controls_.ranks, ranks_);
    connect(controls_.start, &QPushButton::clicked, this, [this] { OnStartClicked(); });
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
    if (table.QueryRunning.load() || stopping_) {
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
    UpdateStartButton(controls_.start, globals_);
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
    lastStatus_ = {};
    lastPagePhase_ = true;
    pagesReported_ = false;
    const QueryStart start{globals_.AccountName, inputs.site, JournalNow()};
    inputs.progress = [this, site = inputs.site, start](const QueryProgress& progress) {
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
        OnRunReport(progress, site);
    };
    return inputs;
}

// On the query thread: the run says where it stands, the window decides what that enables.
void QueryController::OnRunReport(const QueryProgress& progress, const std::string& site) {
    const bool ended = progress.stage == QueryStage::Ended;
    if (progress.stage == QueryStage::Started || ended) {
        QMetaObject::invokeMethod(
            this, [this] { UpdateStartButton(controls_.start, globals_); }, Qt::QueuedConnection);
    }
    if (progress.stage == QueryStage::Started) {
        return;  // the click's own status line stays until something has arrived
    }
    PostStatus(progress);
    if (ended && !progress.failed) {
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

// On the query thread; at most one status line per kStatusGap, but always the first of each
// phase and the last.
void QueryController::PostStatus(const QueryProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool newPhase = progress.PagePhase() != lastPagePhase_;
    if (progress.stage != QueryStage::Ended && !newPhase && now - lastStatus_ < kStatusGap) {
        return;
    }
    lastStatus_ = now;
    lastPagePhase_ = progress.PagePhase();
    QMetaObject::invokeMethod(
        this,
        [this, text = StatusText(progress), pagesDone = !progress.PagePhase()] {
            if (pagesDone) {
                model_->FlushToView();  // the last rows at once, not at the next batch
            }
            status_->setText(text);
        },
        Qt::QueuedConnection);
}

void UpdateStartButton(QPushButton* button, const Globals& globals) {
    button->setEnabled(!globals.table.QueryRunning.load() && globals.RejectRuns == 0);
}

}  // namespace brevink
