/*
 * Connects the 外链域名 window to the link table. Row insertions, resets and data changes in the link
 * model restart a single-shot timer while the window is visible. When the timer fires, a counting
 * job runs over the table; only one job runs at a time, and a flag asks for another count when it
 * ends. Tick runs a job that marks the records of the selected domains, then refreshes the link
 * model and reports the count.
 */
#include "gui/domains_controller.h"

#include <QLabel>
#include <QTableView>
#include <algorithm>

#include "gui/database_post.h"
#include "gui/keep_list_controller.h"
#include "gui/link_model.h"
#include "gui/login_controller.h"
#include "gui/tick_count_line.h"
#include "store/domain_first_seen.h"
#include "table/domain_summary.h"

namespace brevink {

namespace {

// Changes of the link list within this time make one new count; a count that took long waits
// twice its time, so that a table changing all the time (titles arriving) is not counted
// without pause.
constexpr int kRefreshMs = 150;

}  // namespace

DomainsController::DomainsController(QWidget* window, Globals& globals,
                                     const MainWindowControls& controls, LinkModel& model,
                                     Database& database, KeepListController& keep,
                                     TickCountLine& counts)
    : parent_(window),
      globals_(globals),
      controls_(controls),
      model_(model),
      database_(database),
      keep_(keep),
      counts_(counts) {
    // Because it is restarted on every change, a burst of changes produces one count, one interval
    // after the last change.
    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, [this] { StartSummary(); });
    connect(controls.links.menu.domains, &QAction::triggered, this, [this] { Open(); });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { Refresh(); });
}

DomainsController::~DomainsController() = default;

// The window is built once and reused. QPointer becomes null if the window is destroyed, and the
// next Open then builds it again with new connections.
void DomainsController::Open() {
    if (domains_.isNull()) {
        domains_ = new DomainWindow(parent_);
        connect(domains_->tick, &QAction::triggered, this, [this] { Tick(true); });
        connect(domains_->untick, &QAction::triggered, this, [this] { Tick(false); });
        connect(domains_->keep, &QAction::triggered, this,
                [this] { keep_.KeepDomains(domains_->SelectedNames(), true); });
        connect(domains_->unkeep, &QAction::triggered, this,
                [this] { keep_.KeepDomains(domains_->SelectedNames(), false); });
        connect(domains_->showInList, &QAction::triggered, this, [this] {
            if (showInList_) {
                showInList_(domains_->SelectedIds(), domains_->model().generation());
            }
        });
    }
    domains_->show();
    domains_->raise();
    domains_->activateWindow();
    // Each opening recounts and rereads the first-seen times, which covers changes made while the
    // window was hidden.
    StartSummary();
    ReadFirstSeen();
}

void DomainsController::Refresh() {
    if (!domains_.isNull() && domains_->isVisible()) {
        refresh_.start();
    }
}

// A count that is already running only sets countAgain_; its finishing closure then calls Refresh,
// so counts never overlap and a change made during a count still gets counted.
void DomainsController::StartSummary() {
    if (!summaryJob_.isNull()) {
        countAgain_ = true;
        return;
    }
    countAgain_ = false;
    domains_->status()->setText(QStringLiteral("正在统计外链域名…"));
    const LinkTable& table = globals_.table.LinkRecords;
    counting_.start();
    summaryJob_ = FileJob::Start(
        this, [this, &table](std::stop_token stop, FileJob::Progress&) -> FileJob::Finish {
            auto summary = std::make_shared<DomainSummaries>(SummariseDomains(table, stop));
            return [this, summary] {
                // For example, a count that took 400 ms sets the interval to 800 ms, while one
                // that took 50 ms leaves it at 150 ms.
                refresh_.setInterval(
                    std::max(kRefreshMs, static_cast<int>(2 * counting_.elapsed())));
                if (!domains_.isNull()) {
                    domains_->ShowSummary(std::move(*summary));
                }
                // A change during the count, or a summary that is not complete, schedules another
                // pass; Refresh does nothing if the window has been hidden meanwhile.
                if (countAgain_ || !summary->complete) {
                    Refresh();
                }
            };
        });
}

// Account and site are copied into the lambda. With no journal the result is an empty map, which
// leaves the 首次发现 column blank.
void DomainsController::ReadFirstSeen() {
    const std::string account = globals_.AccountName;
    const std::string site = ChosenSite(controls_.links.siteCombo);
    using FirstSeen = std::unordered_map<std::string, std::string>;
    PostToDatabase<FirstSeen>(
        database_, this, false,
        [account, site](JournalDb* db, const std::string&) {
            return db == nullptr ? FirstSeen() : DomainsFirstSeen(*db, account, site);
        },
        [this](FirstSeen firstSeen) {
            if (!domains_.isNull()) {
                domains_->ShowFirstSeen(std::move(firstSeen));
            }
        });
}

void DomainsController::Tick(bool on) {
    const std::vector<uint32_t> ids = domains_->SelectedIds();
    if (ids.empty()) {
        domains_->status()->setText(QStringLiteral("请先选中域名"));
        return;
    }
    // Only one tick job runs at a time; both refusals just write to the status line.
    if (!tickJob_.isNull()) {
        domains_->status()->setText(QStringLiteral("上一个勾选还没有完成"));
        return;
    }
    LinkTable& table = globals_.table.LinkRecords;
    // The ids belong to this generation of the summary, and the same generation goes with them to
    // the job.
    const uint64_t generation = domains_->model().generation();
    tickJob_ = FileJob::Start(
        this, [this, &table, ids, generation, on](std::stop_token, FileJob::Progress&) {
            const std::vector<uint32_t> rows = RecordsOfDomains(table, ids, generation);
            table.SetMarkOfIds(rows, kMarkChecked, on, generation);
            // Only the counts and the flag are captured. For example, the report reads 已勾选 2 个域名的
            // 35 条外链, and it goes both to the window and to the tick count line.
            return FileJob::Finish([this, count = rows.size(), domains = ids.size(), on] {
                const QString report =
                    on ? QStringLiteral("已勾选 %1 个域名的 %2 条外链").arg(domains).arg(count)
                       : QStringLiteral("已取消勾选 %1 个域名的 %2 条外链").arg(domains).arg(count);
                if (!domains_.isNull()) {
                    domains_->status()->setText(report);
                }
                model_.FlushToView();
                counts_.ChangedWith(report);
            });
        });
}

}  // namespace brevink
