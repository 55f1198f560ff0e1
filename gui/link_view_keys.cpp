/*
 * Handles the link list's own keys through an event filter on the view, and keeps the header's
 * sort arrow right. Space ticks or clears the selected rows, or the current row, as one table
 * change, then pushes it to the view at once. Ctrl+A selects every shown row, and Ctrl+C takes the
 * selected ranges in the shown generation. A worker then makes their tab-separated text, turns it
 * from GB18030 into UTF-8 and hands back a closure that fills the clipboard and status line. The
 * sorted column and order are also kept as header properties, so a click that did not sort can put
 * back the arrow the header flipped.
 */
#include "gui/link_view_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <memory>

#include "formats/row_copy.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "table/link_columns.h"
#include "table/tick_commands.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// The arrow the header shows, kept on the header: it flips its own arrow on every click, also
// on one that does not sort.
constexpr const char* kSortedColumn = "brevinkSortedColumn";
constexpr const char* kSortedOrder = "brevinkSortedOrder";

// The column and order are stored before the indicator is set, so ShowSortIndicator can later
// restore them; column -1 shows no arrow.
void SetSortArrow(QHeaderView* header, int column, Qt::SortOrder order) {
    header->setProperty(kSortedColumn, column);
    header->setProperty(kSortedOrder, static_cast<int>(order));
    header->setSortIndicator(column, order);
}

}  // namespace

LinkViewKeys::LinkViewKeys(LinkListView* view, LinkModel* model, QLabel* status,
                           std::function<void()> ticksChanged)
    : view_(view),
      model_(model),
      status_(status),
      ticksChanged_(std::move(ticksChanged)),
      copies_(status, QStringLiteral("上一次复制还没有完成，请稍候")) {
    // The view's key presses reach eventFilter before the view handles them.
    view_->installEventFilter(this);
    QHeaderView* header = view_->header();
    header->setSortIndicatorShown(true);
    SetSortArrow(header, -1, Qt::AscendingOrder);
    // Any new order (a sort sets its arrow again right after) and a new query take the arrow away.
    auto clear = [header] { SetSortArrow(header, -1, Qt::AscendingOrder); };
    connect(model_, &QAbstractItemModel::layoutChanged, this, clear);
    connect(model_, &QAbstractItemModel::modelReset, this, clear);
}

bool LinkViewKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_ || event->type() != QEvent::KeyPress) {
        return false;
    }
    // Only these three keys are consumed; returning true keeps the view from also acting on them,
    // and any other key or event goes on to the view.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
        CopySelected();
    } else if (key->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        ToggleSelected();
    } else {
        return false;
    }
    return true;
}

void LinkViewKeys::ToggleSelected() {
    std::vector<size_t> rows = model_->SelectedRows();
    const QModelIndex current = view_->currentIndex();
    // With nothing selected, the current row stands in: e.g. no selection and the current index on
    // row 7 toggles only row 7.
    if (rows.empty() && current.isValid()) {
        rows.push_back(static_cast<size_t>(current.row()));
    }
    if (rows.empty()) {
        return;
    }
    // The row numbers are positions in the display the view was shown, so the generation of that
    // display goes with them.
    ToggleSelectedTogether(model_->table(), rows, model_->ShownGeneration());
    // Pushes the tick change to the view now instead of at the next batch, before ticksChanged_
    // runs.
    model_->FlushToView();
    ticksChanged_();
}

void LinkViewKeys::SelectAll() {
    const int rows = model_->rowCount();
    if (rows == 0) {
        return;
    }
    // rowCount() is what the view has been shown, so rows not yet flushed are left out; e.g. 3
    // rows give cells (0,0) to (2, kLinkColumns - 1).
    const QItemSelection all(model_->index(0, 0), model_->index(rows - 1, kLinkColumns - 1));
    view_->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void LinkViewKeys::CopySelected() {
    // Only one copy is made at a time; a second press while one runs does nothing here.
    if (copies_.Busy()) {
        return;
    }
    // Ranges are cheap to move into the worker: a selection of every row is a single range.
    std::vector<RowRange> ranges = model_->SelectedRanges();
    if (ranges.empty()) {
        return;
    }
    // The rows are taken on the worker, at once: a million ids are slow to find room for.
    copies_.Start(
        this,
        [this, &table = model_->table(), ranges = std::move(ranges),
         generation = model_->ShownGeneration()](std::stop_token stop,
                                                 FileJob::Progress& progress) -> FileJob::Finish {
            // Rows are taken in the generation shown when the key was pressed; if the table has
            // moved on, the snapshot comes back empty.
            auto rows = std::make_shared<const RowSnapshot>(TakeRowsIn(table, ranges, generation));
            progress.total = rows->Size();
            // CountRowsInto ties the text making to the stop token and to progress, whose done and
            // total the callback below shows.
            SliceResult<std::string> text =
                RowsAsTabText(table, *rows, CountRowsInto(stop, progress));
            // An empty snapshot or text that stopped before its end gives only the status message
            // and leaves the clipboard alone.
            if (rows->Size() == 0 || !text.Complete()) {
                return [this] {
                    status_->setText(QStringLiteral("复制未完成：列表已被新的查询清空"));
                };
            }
            // The lenient reader: a table look-up per character, several times faster than the
            // converter for the mostly ASCII text of many rows.
            std::string utf8 = Gb18030ToUtf8Lenient(text.value);
            // Frees the GB18030 text before the QString is built, so a large copy does not hold
            // all three texts at once.
            text.value = std::string();
            auto copied = std::make_shared<QString>(
                QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
            // The clipboard and the status line are touched only in the returned closure, not in
            // the worker's own body.
            return [this, copied, count = rows->Size()] {
                QApplication::clipboard()->setText(*copied);
                status_->setText(QStringLiteral("已复制 %1 行").arg(count));
            };
        },
        [this](const FileJob::Progress& progress) {
            status_->setText(
                QStringLiteral("正在复制 %1/%2 行").arg(progress.done).arg(progress.total));
        });
}

void ShowSortIndicator(QHeaderView* header, const LinkTableState& state, int column,
                       HeaderClick click) {
    // Only a click that sorted a known column shows a new arrow, in the direction
    // state.SortAscending holds for that column.
    if (click == HeaderClick::Sorted && LinkColumnAt(column) != nullptr) {
        const bool ascending = state.SortAscending[static_cast<size_t>(column)];
        SetSortArrow(header, column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    // Any other click restores the recorded arrow; with no property recorded, column -1 is used,
    // and a missing order reads as 0, ascending.
    const QVariant before = header->property(kSortedColumn);
    SetSortArrow(header, before.isValid() ? before.toInt() : -1,
                 static_cast<Qt::SortOrder>(header->property(kSortedOrder).toInt()));
}

}  // namespace brevink
