/*
 * Records each complete query's links into the journal on a jthread, then marks new rows,
 * refreshes the history windows and adds the counts to the status line. An incomplete query only
 * posts its state to the database. A complete one starts a recording, or keeps the latest request
 * in again_ while one runs. OnRecorded runs on the UI thread through a queued call, and its
 * outcome is shown once both it and OnQueryEnded have happened, in either order. Stop sets
 * stopping_ and joins the recorder, after which results are ignored.
 */
#include "gui/history_controller.h"

#include <QAction>
#include <QLabel>
#include <utility>
#include <vector>

#include "gui/disavow_history_window.h"
#include "gui/history_window_controller.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "web/codepage.h"

namespace brevink {

HistoryController::HistoryController(QWidget* window, Globals& globals,
                                     const MainWindowControls& controls, LinkModel& model,
                                     Database& database)
    : window_(window),
      globals_(globals),
      controls_(controls),
      model_(model),
      database_(database),
      windows_(new HistoryWindowController(window, globals, controls, database, this)) {
    // The callback reads newTip_ each time it is called, so the tooltip follows the latest
    // recording.
    model_.SetNewTip([this](uint32_t) { return newTip_; });
    const LinkMenu& menu = controls_.links.menu;
    connect(menu.tickNew, &QAction::triggered, this, [this] { TickNew(); });
    connect(menu.linkHistory, &QAction::triggered, windows_, [this] { windows_->Open(); });
}

HistoryController::~HistoryController() {
    Stop();
    // Clearing the callback keeps the model from calling into this object after it is gone.
    model_.SetNewTip({});
}

void HistoryController::Stop() {
    stopping_ = true;
    if (recorder_.joinable()) {
        recorder_.join();
    }
}

void HistoryController::OnPagesDone(const QueryStart& start, const QueryProgress& progress) {
    if (stopping_) {
        return;
    }
    windows_->SetSite(start.account, start.site);
    outcome_.reset();  // an earlier query's counts are not this one's
    ended_ = false;
    // Rows the table refused are missing from it as much as a page that did not arrive.
    const bool complete =
        !progress.failed && progress.failedPage == 0 && !progress.stopped && progress.refused == 0;
    if (!complete) {
        // Its rows are not the site's links: the history keeps the attempt and nothing else.
        const QueryState state = progress.stopped ? QueryState::Stopped : QueryState::Failed;
        // The lambda copies start, state and the link count because it runs later; when no
        // JournalDb is handed over, nothing is recorded.
        database_.Post([start, state, links = progress.links](JournalDb* db, const std::string&) {
            if (db != nullptr) {
                LinkHistory(*db).RecordIncomplete(start.account, start.site, start.startedAt, state,
                                                  links);
            }
        });
        return;
    }
    if (busy_) {
        // A later complete query replaces one already waiting, so at most one recording waits.
        again_.emplace(start, progress.links);
        return;
    }
    StartRecording(start, progress.links);
}

void HistoryController::StartRecording(const QueryStart& start, int links) {
    busy_ = true;
    if (recorder_.joinable()) {
        recorder_.join();  // it has posted its result and is ending
    }
    // The thread reads the table and writes brevink.db off the UI thread, then queues OnRecorded
    // to this object; capturing this relies on Stop joining before destruction.
    recorder_ = std::jthread([this, start, links] {
        auto recording = std::make_shared<HistoryRecording>(RecordLinkHistory(
            globals_.table.LinkRecords, database_, start, links, globals_.historyQueriesKept));
        QMetaObject::invokeMethod(
            this, [this, recording] { OnRecorded(recording); }, Qt::QueuedConnection);
    });
}

void HistoryController::OnRecorded(const std::shared_ptr<HistoryRecording>& recording) {
    busy_ = false;
    if (stopping_) {
        return;
    }
    if (again_) {
        // std::exchange empties again_ before the next recording starts, so a request that arrives
        // during that recording waits afresh.
        const auto [start, links] = std::exchange(again_, std::nullopt).value();
        StartRecording(start, links);
        return;  // this one's rows are gone already
    }
    outcome_ = recording;
    if (recording->recorded) {
        newTip_ = QStringLiteral("首次发现于 ") + JournalTimeText(recording->start.startedAt);
        model_.FlushToView();
        windows_->Refresh();
    }
    if (ended_) {
        ShowOutcome();
    }
}

void HistoryController::OnQueryEnded() {
    ended_ = true;
    if (outcome_) {
        ShowOutcome();
    }
}

// The query's own line ("查询完成：N 条外链", or "查询已停止：N 条外链" when the lookups were
// stopped, then the lookups) with the history's counts.
void HistoryController::ShowOutcome() {
    const HistoryRecording& recording = *outcome_;
    const QString now = controls_.status->text();
    QString head = QStringLiteral("查询完成：%1 条外链").arg(recording.links);
    const QString stopped = QStringLiteral("查询已停止：%1 条外链").arg(recording.links);
    // Keeps the stopped wording when the status already uses it; e.g. with 12 links, a status
    // beginning 查询已停止：12 条外链 makes head that prefix.
    if (now.startsWith(stopped)) {
        head = stopped;
    }
    // rest is whatever follows the query's line on the status; if the status no longer starts with
    // head, rest is dropped.
    const QString rest = now.startsWith(head) ? now.mid(head.size()) : QString();
    if (!recording.recorded) {
        SetStatus(head + QStringLiteral("；外链历史未记录：") + toQt(recording.why) + rest);
        return;
    }
    const RecordedQuery& result = recording.result;
    if (result.previousAt.empty()) {
        return;  // the site's first: nothing to compare with
    }
    SetStatus(head +
              QStringLiteral("，新增 %1 条，消失 %2 条（与 %3 相比）")
                  .arg(result.newCount)
                  .arg(result.lostCount)
                  .arg(JournalTimeText(result.previousAt)) +
              rest);
}

// The records marked new (shown or hidden by a view filter), in the generation the view shows.
static std::vector<uint32_t> NewIds(const LinkTable& table, uint64_t generation) {
    std::vector<uint32_t> ids;
    table.Read([&](const LinkTable& rows) {
        // When the table's generation differs from the one the view shows, no ids come back, so
        // nothing is ticked in rows the view does not show.
        if (rows.GenerationRead() != generation) {
            return;
        }
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            if ((rows.RowById(id).marks & kMarkNew) != 0) {
                ids.push_back(id);
            }
        }
    });
    return ids;
}

void HistoryController::TickNew() {
    const uint64_t generation = model_.ShownGeneration();
    const std::vector<uint32_t> ids = NewIds(globals_.table.LinkRecords, generation);
    if (ids.empty()) {
        SetStatus(QStringLiteral("没有新外链"));
        return;
    }
    globals_.table.LinkRecords.TickIds(TickOp::Check, ids, generation);
    model_.FlushToView();
    SetStatus(QStringLiteral("已勾选新外链 %1 条").arg(ids.size()));
}

void HistoryController::SetStatus(const QString& text) {
    controls_.status->setText(text);
}

}  // namespace brevink
