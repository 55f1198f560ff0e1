#pragma once
// The link table on screen: a table model whose rows are views over the records of a
// LinkTable (the only storage); display text is made in data() for the cells the view asks for.
//
// Threads. Any thread may write the table; the table notes what changed and tells this model
// through its change listener, which only posts a note to the UI thread. The view is told later,
// on the UI thread, in one batch (every 40 ms, up to every 250 ms as the table grows): one
// beginInsertRows/endInsertRows for the rows added since the last batch, one ranged dataChanged
// for the cells changed, a reset after the table was emptied, and a scroll to the newest row
// while rows arrive. rowCount() (what the view sees) advances only in those batches, and a click
// acts only on rows the view has been shown, in the table's generation it was shown.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "table/link_table.h"
#include "table/risk_rules.h"
#include "table/row_snapshot.h"

class QAbstractItemView;

namespace brevink {

class LinkModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    LinkModel(LinkTable& table, QObject* parent = nullptr);
    ~LinkModel() override;
    LinkModel(const LinkModel&) = delete;
    LinkModel& operator=(const LinkModel&) = delete;

    LinkTable& table() const { return table_; }

    // The view that scrolling and the selection belong to (after view->setModel(this)).
    void AttachView(QAbstractItemView* view);
    // Tells the view about every change so far, now. UI thread only.
    void FlushToView();

    // The rows shown and selected in the view, ascending, and the generation they belong to.
    std::vector<size_t> SelectedRows() const;
    // The same as ranges, in order, none overlapping: a selection of every row is one range.
    std::vector<RowRange> SelectedRanges() const;
    uint64_t ShownGeneration() const { return shownGeneration_; }

    // A new display order (from the sort or the filter), applied with one layout change; the
    // selection and other persistent indexes follow their records. UI thread only.
    void ApplyOrder(std::vector<uint32_t> order, uint64_t generation);

    // Shows only the records that pass `shown` (every record when empty), in the current order,
    // with one reset of the view. False when the table has changed generation since
    // `generation` (nothing changed then). UI thread only.
    bool ApplyView(LinkTable::RowTest shown, uint64_t generation);
    // Shows the view made on a worker with this ticket (LinkTable::BeginView), with one reset of
    // the view; false when the ticket is void (nothing changed then). UI thread only.
    bool ShowView(uint64_t ticket);

    // Rows marked kMarkSubmitted show grey, with the tooltip that `tip` gives for the record id
    // (called on the UI thread, under the table's lock: it must not touch the table).
    void SetSubmittedTip(std::function<QString(uint32_t id)> tip) {
        submittedTip_ = std::move(tip);
    }

    // Rows marked kMarkNew show in their own colour, with the tooltip `tip` gives (the same
    // rules as for the submitted tip).
    void SetNewTip(std::function<QString(uint32_t id)> tip) { newTip_ = std::move(tip); }

    // The rules whose captions the risk column's tooltip lists (the reasons of its score).
    void SetRiskRules(std::shared_ptr<const RiskRuleSet> rules) { riskRules_ = std::move(rules); }

    // QAbstractTableModel (UI thread).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  signals:
    // The user ticked (1) or cleared (0) a row's box; never sent for program writes.
    void checkBoxChangedByUser(int row, int state);

  private:
    void OnTableChanged();  // any thread, under the table's lock
    void ArmFlushTimer();
    // `change` (a new view) between the begin and end of a reset of the view.
    bool ResetAround(const std::function<bool()>& change);

    LinkTable& table_;
    std::atomic<bool> flushRequested_{false};

    // UI thread only.
    int shownRows_ = 0;
    uint64_t shownGeneration_ = 0;
    QPointer<QAbstractItemView> view_;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
    std::function<QString(uint32_t)> submittedTip_;
    std::function<QString(uint32_t)> newTip_;
    std::shared_ptr<const RiskRuleSet> riskRules_;
};

}  // namespace brevink
