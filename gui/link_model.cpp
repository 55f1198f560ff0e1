/*
 * Presents a LinkTable to Qt views as a flat table model whose row count (shownRows_) and
 * generation lag behind the table until a flush. The table's change listener only sets an atomic
 * flag and queues ArmFlushTimer. That starts a single-shot timer, and FlushToView then takes the
 * table's gathered changes and turns them into a reset, a row insertion, a dataChanged range and a
 * scroll to the bottom. Reorders and view changes flush first, so the view knows every row before
 * they move. Cells are read inside the table's Read call and checked against the shown generation.
 */
#include "gui/link_model.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QItemSelectionModel>
#include <algorithm>

#include "gui/qt_text.h"
#include "table/link_columns.h"

namespace brevink {
namespace {

// The view hears of changes at most every this many milliseconds; the gap grows with the table
// so that laying out the rows again stays a small share of the UI thread.
int FlushGapMs(int rows) {
    // Example: 20,000 rows give 50 ms; below 16,000 rows the floor of 40 holds, and from 100,000
    // rows on the gap stays at 250.
    return std::clamp(rows / 400, 40, 250);
}

QVariant AlignmentOf(CellAlignment alignment) {
    const Qt::Alignment horizontal =
        alignment == CellAlignment::Right ? Qt::AlignRight : Qt::AlignLeft;
    // The alignment goes into the QVariant as an int, the form a view reads for TextAlignmentRole.
    return static_cast<int>(horizontal | Qt::AlignVCenter);
}

// The grey and the tooltip of a row already submitted to the disavow.
QVariant SubmittedData(const LinkRow& row, int role, const std::function<QString(uint32_t)>& tip) {
    // An empty QVariant means "no mark" and lets data() try the next mark.
    if ((row.marks & kMarkSubmitted) == 0) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        return QBrush(Qt::gray);
    }
    // Every role other than the foreground one is treated as the tooltip; when no tip function is
    // set, there is no tooltip.
    return tip ? QVariant(tip(row.id)) : QVariant();
}

// The green and the tooltip of a row whose host is on the keep-list.
QVariant KeptData(const LinkRow& row, int role) {
    if ((row.marks & kMarkKept) == 0) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        return QBrush(QColor(0x1B, 0x80, 0x3A));
    }
    return QStringLiteral("域名在保留名单中：拒绝外链时不会提交");
}

// The colour and the tooltip of a row first seen by this query.
QVariant NewData(const LinkRow& row, int role, const std::function<QString(uint32_t)>& tip) {
    if ((row.marks & kMarkNew) == 0) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        return QBrush(QColor(0xC0, 0x4A, 0x00));
    }
    return tip ? QVariant(tip(row.id)) : QVariant();
}

// A cell's tooltip: its full text (the list may cut it), then what the row's colour means.
QVariant CellTip(const QString& text, const QString& note) {
    if (note.isEmpty()) {
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    // Example: text "a.com/x" with note "N" gives "a.com/x\nN"; an empty text gives the note
    // alone.
    return text.isEmpty() ? note : text + QLatin1Char('\n') + note;
}

// The risk cell's tooltip: the score and the reasons, one a line.
QString RiskTip(const LinkTable& rows, const LinkRow& row, const RiskRuleSet* rules) {
    // Without a score the tip is empty, so CellTip shows only the colour note, if there is one.
    if (row.risk < 0) {
        return {};
    }
    // Without a rule set the reasons cannot be named, so only the score is shown.
    if (row.riskReasons == 0 || rules == nullptr) {
        return QStringLiteral("风险 %1：没有规则命中").arg(row.risk);
    }
    return QStringLiteral("风险 %1：\n").arg(row.risk) +
           QString::fromStdString(
               RiskReasonText(*rules, row.riskReasons, rows.HostName(row.hostId), "\n"));
}

}  // namespace

LinkModel::LinkModel(LinkTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &LinkModel::FlushToView);
    sinceFlush_.start();
    shownGeneration_ = table_.Generation();
    shownRows_ = static_cast<int>(table_.RowCount());
    // Registered with `this` as its key, so the destructor drops only this model's listener.
    table_.SetChangeListener([this] { OnTableChanged(); }, this);
}

LinkModel::~LinkModel() {
    table_.DropChangeListener(this);  // a newer model's stays
}

void LinkModel::AttachView(QAbstractItemView* view) {
    view_ = view;
}

// ---- telling the view (UI thread) ----

void LinkModel::OnTableChanged() {
    // The exchange means only the first change after a flush queues a call; later changes before
    // FlushToView clears the flag cost one atomic write each.
    if (!flushRequested_.exchange(true)) {
        // Queued, so the timer starts on the model's thread whatever thread changed the table.
        QMetaObject::invokeMethod(this, &LinkModel::ArmFlushTimer, Qt::QueuedConnection);
    }
}

void LinkModel::ArmFlushTimer() {
    if (!flushTimer_.isActive()) {
        // Subtracts the time since the last flush from the gap: with a 40 ms gap and 30 ms gone,
        // the flush comes in 10 ms; once the gap has passed, it comes at once.
        const qint64 wait = FlushGapMs(shownRows_) - sinceFlush_.elapsed();
        flushTimer_.start(static_cast<int>(std::max<qint64>(0, wait)));
    }
}

void LinkModel::FlushToView() {
    // Cleared before TakeChanges, so a change landing after the take queues a new flush instead of
    // being lost.
    flushRequested_.store(false);
    const TableChanges changes = table_.TakeChanges();
    // Needed when the flush is called directly by ApplyOrder, ApplyView or ShowView instead of by
    // the timeout.
    flushTimer_.stop();
    sinceFlush_.restart();
    const int rows = static_cast<int>(changes.rows);
    // A new generation means the shown rows are different rows, so only a reset fits; otherwise
    // growth becomes an insertion from the old end, e.g. 100 shown and 130 now inserts rows 100 to
    // 129.
    if (changes.reset || changes.generation != shownGeneration_) {
        beginResetModel();
        shownRows_ = rows;
        shownGeneration_ = changes.generation;
        endResetModel();
    } else if (rows > shownRows_) {
        beginInsertRows(QModelIndex(), shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    }
    // Clamps the changed range to the rows the view knows; after a reset the view reads everything
    // again, so no dataChanged is sent.
    const long last = std::min<long>(changes.lastChanged, shownRows_ - 1);
    if (!changes.reset && changes.firstChanged >= 0 && changes.firstChanged <= last) {
        emit dataChanged(index(static_cast<int>(changes.firstChanged), 0),
                         index(static_cast<int>(last), kLinkColumns - 1));
    }
    if (view_ && changes.appended && shownRows_ > 0) {
        // The newest row is the last: scrollToBottom lays out the inserted rows first, which a
        // table view's scrollTo does not (it would stop at the old end).
        view_->scrollToBottom();
    }
}

// Flattens the selection into sorted, distinct row positions, skipping rows at or past shownRows_.
std::vector<size_t> LinkModel::SelectedRows() const {
    std::vector<size_t> rows;
    if (!view_ || view_->selectionModel() == nullptr) {
        return rows;
    }
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < shownRows_; ++row) {
            rows.push_back(static_cast<size_t>(row));
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Returns the selection as half-open [first, end) ranges cut at shownRows_, sorted and merged:
// rows 2–4 and 5–7 selected give the single range {2, 8}.
std::vector<RowRange> LinkModel::SelectedRanges() const {
    std::vector<RowRange> ranges;
    if (!view_ || view_->selectionModel() == nullptr) {
        return ranges;
    }
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        const auto end = static_cast<size_t>(std::min(range.bottom() + 1, shownRows_));
        if (static_cast<size_t>(range.top()) < end) {
            ranges.push_back({static_cast<size_t>(range.top()), end});
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const RowRange& a, const RowRange& b) { return a.first < b.first; });
    std::vector<RowRange> merged;
    for (const RowRange& range : ranges) {
        // `<=` merges touching ranges as well as overlapping ones.
        if (!merged.empty() && range.first <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

void LinkModel::ApplyOrder(std::vector<uint32_t> order, uint64_t generation) {
    FlushToView();  // the view must know every row before they move
    // An order computed for another generation no longer matches the rows, so it is dropped.
    if (generation != shownGeneration_) {
        return;
    }
    // Persistent indexes such as the selection and current row are recorded by row id before the
    // move and mapped to those ids' new positions after it; a row out of range records id 0, and a
    // row now hidden gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> ids(static_cast<size_t>(before.size()));
    table_.Read([&](const LinkTable& rows) {
        for (qsizetype i = 0; i < before.size(); ++i) {
            const auto row = static_cast<size_t>(before[i].row());
            ids[static_cast<size_t>(i)] = row < rows.Size() ? rows.IdAt(row) : 0;
        }
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const bool applied = table_.ApplyOrder(std::move(order), generation);
    // If the table does not apply the order, every index maps to itself.
    QModelIndexList after = before;
    if (applied) {
        table_.Read([&](const LinkTable& rows) {
            for (qsizetype i = 0; i < before.size(); ++i) {
                const size_t position = rows.PositionOf(ids[static_cast<size_t>(i)]);
                after[i] = position == LinkTable::kHiddenRow
                               ? QModelIndex()
                               : index(static_cast<int>(position), before[i].column());
            }
        });
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool LinkModel::ApplyView(LinkTable::RowTest shown, uint64_t generation) {
    FlushToView();
    // A filter built for another generation is refused, and false tells the caller nothing
    // changed.
    if (generation != shownGeneration_) {
        return false;
    }
    return ResetAround([&] { return table_.SetView(std::move(shown), generation); });
}

bool LinkModel::ShowView(uint64_t ticket) {
    FlushToView();
    return ResetAround([&] { return table_.ShowView(ticket); });
}

// Wraps a change that replaces the row set in a model reset, and takes the row count and
// generation from the changes gathered by it.
bool LinkModel::ResetAround(const std::function<bool()>& change) {
    beginResetModel();
    const bool applied = change();
    const TableChanges changes = table_.TakeChanges();  // positions before the view are void
    shownRows_ = static_cast<int>(changes.rows);
    shownGeneration_ = changes.generation;
    endResetModel();
    return applied;
}

// ---- QAbstractTableModel ----

int LinkModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int LinkModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kLinkColumns;
}

QVariant LinkModel::data(const QModelIndex& index, int role) const {
    const LinkColumnSpec* column = LinkColumnAt(index.column());
    // A column with no spec, an invalid index or a row the view does not yet know gives no data.
    if (!index.isValid() || index.row() >= shownRows_ || column == nullptr) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return AlignmentOf(column->alignment);
    }
    // Only display, foreground and tooltip roles, plus the check state on the id column, are
    // served.
    if ((role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::ForegroundRole &&
         role != Qt::ToolTipRole) ||
        (role == Qt::CheckStateRole && column->column != kIdColumn)) {
        return {};
    }
    const auto position = static_cast<size_t>(index.row());
    return table_.Read([&](const LinkTable& rows) -> QVariant {
        // Tested inside the read, so the generation check and the row read see the same table.
        if (rows.GenerationRead() != shownGeneration_ || position >= rows.Size()) {
            return {};  // emptied; the view hears of it at the next batch
        }
        const LinkRow row = rows.Row(position);
        if (role == Qt::CheckStateRole) {
            return row.checked() ? Qt::Checked : Qt::Unchecked;
        }
        const QString text = toQt(column->cellText(row, position));
        if (role == Qt::DisplayRole) {
            return text;
        }
        const QVariant submitted = SubmittedData(row, role, submittedTip_);
        // Marks are tried in the order submitted, kept, new: a submitted row whose host is kept
        // shows grey with the submitted tip.
        QVariant marked = submitted.isValid() ? submitted : KeptData(row, role);
        if (!marked.isValid()) {
            marked = NewData(row, role, newTip_);
        }
        if (role != Qt::ToolTipRole) {
            return marked;
        }
        // The risk cell's tooltip shows the score and its reasons in place of the cell text.
        if (column->column == kRiskColumn) {
            return CellTip(RiskTip(rows, row, riskRules_.get()), marked.toString());
        }
        return CellTip(text, marked.toString());
    });
}

// Only horizontal display text comes from the column specs; everything else goes to the base
// class.
QVariant LinkModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const LinkColumnSpec* column = LinkColumnAt(section);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || column == nullptr) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromUtf8(column->caption);
}

Qt::ItemFlags LinkModel::flags(const QModelIndex& index) const {
    // Flat rows: the tree view then never asks for children.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == kIdColumn) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

bool LinkModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kIdColumn ||
        index.row() >= shownRows_) {
        return false;
    }
    // Any value other than Qt::Checked unticks, Qt::PartiallyChecked included.
    const bool ticked = value.toInt() == Qt::Checked;
    const std::vector<size_t> rows{static_cast<size_t>(index.row())};
    // Passes the shown generation along with the position, tying the position to the rows the view
    // knows.
    table_.Tick(ticked ? TickOp::Check : TickOp::Uncheck, &rows, shownGeneration_);
    // Repaints the one cell now instead of at the next flush; checkBoxChangedByUser then carries
    // the row and 1 for ticked or 0 for unticked.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkBoxChangedByUser(index.row(), ticked ? 1 : 0);
    return true;
}

}  // namespace brevink
