/*
 * Builds the journal window: a tree of batches above a read-only pane with the current batch's
 * links, two combo boxes that hide rows by state and by site, a summary line, and a retry button
 * that a popup menu entry mirrors. Each row keeps its batch id, its retry flag and its filter
 * entry as item data on the batch column, so filtering, selection and retry read those roles
 * rather than the cell text. The window reads no journal itself. Its owner feeds ShowBatches and
 * ShowLinks, and the window asks back through the linksWanted, retryRequested and exportRequested
 * signals. linksOf_ ties each links answer to the batch that asked for it.
 */
#include "gui/disavow_history_window.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "formats/csv_export.h"
#include "gui/file_prompt.h"
#include "gui/qt_text.h"
#include "gui/reason_text.h"

namespace brevink {
namespace {

// kColumns is the column count; it sizes the widths array in the constructor, whose order must
// follow this enum.
enum Column { kBatch, kTime, kSite, kLinks, kState, kReason, kRetryOf, kColumns };
// The three roles are distinct offsets from Qt::UserRole, all stored on the kBatch column of a
// row.
constexpr int kRetryableRole = Qt::UserRole;  // on the batch column: it may be sent again
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kFilterRole = Qt::UserRole + 2;  // the state filter entry the batch belongs to

// The state filter's entries, in order; a batch belongs to one of them (FilterOf).
enum StateFilter { kAllStates, kPending, kSent, kFailed, kUnknown, kRetried };

// A batch that a retry settled (resolvedBy > 0) and that was not sent goes to kRetried before its
// own state is looked at. A failed batch settled by batch 12 therefore counts under 已重试, not 失败. A
// sent batch stays kSent whatever resolvedBy holds, and Pending falls out of the switch to the
// final return.
int FilterOf(const JournalBatch& batch) {
    if (batch.resolvedBy > 0 && batch.state != BatchState::Sent) {
        return kRetried;
    }
    switch (batch.state) {
        case BatchState::Sent:
            return kSent;
        case BatchState::Failed:
            return kFailed;
        case BatchState::Unknown:
            return kUnknown;
        case BatchState::Pending:
            break;
    }
    return kPending;
}

// Reads the flag that ItemOf stored, so a row's retryability is fixed when the row is built and
// changes only when ShowBatches rebuilds the list.
bool Retryable(const QTreeWidgetItem* item) {
    return item->data(kBatch, kRetryableRole).toBool();
}

qint64 IdOf(const QTreeWidgetItem* item) {
    return item->data(kBatch, kIdRole).toLongLong();
}

// The item is built without a parent; the tree takes it over when ShowBatches adds it with
// addTopLevelItems. The reason is also set as the tooltip, so a reason cut off by the column width
// can still be read in full.
QTreeWidgetItem* ItemOf(const JournalBatch& batch) {
    auto* item = new QTreeWidgetItem;
    item->setText(kBatch, QString::number(batch.id));
    item->setData(kBatch, kIdRole, static_cast<qlonglong>(batch.id));
    item->setData(kBatch, kRetryableRole, BatchRetryable(batch));
    item->setData(kBatch, kFilterRole, FilterOf(batch));
    item->setText(kTime, JournalTimeText(batch.createdAt));
    item->setText(kSite, toQt(batch.site));
    item->setText(kLinks, QString::number(batch.linkCount));
    item->setText(kState, BatchStateText(batch));
    const QString reason = ReasonText(batch.reason);
    item->setText(kReason, reason);
    item->setToolTip(kReason, reason);
    // A retryOf of 0 means the batch is no retry, and its 重试自 cell stays empty.
    if (batch.retryOf > 0) {
        item->setText(kRetryOf, QString::number(batch.retryOf));
    }
    // Only open batches are coloured: red for failed and orange-brown for unknown. Once a retry
    // has settled them (resolvedBy set), they keep the default colour.
    if (batch.resolvedBy == 0 && batch.state == BatchState::Failed) {
        item->setForeground(kState, QColor(Qt::red));
    } else if (batch.resolvedBy == 0 && batch.state == BatchState::Unknown) {
        item->setForeground(kState, QColor(0xC0, 0x60, 0x00));
    }
    return item;
}

// Batches and links of one kind, for the summary.
struct Tally {
    size_t batches = 0;
    // 64-bit so that summing linkCount over many batches has room to grow.
    int64_t links = 0;
    void Add(const JournalBatch& batch) {
        ++batches;
        links += batch.linkCount;
    }
};

// Every batch counts in `all`; sent batches fall to the default case and appear only there.
// Example: batches of 100 links (sent), 50 (failed) and 20 (failed, settled by a retry) give 共 3
// 批（170 条）, 失败 1 批（50 条）, 结果未知 0, 待发送 0, then ，已重试 1 批.
QString SummaryText(const std::vector<JournalBatch>& batches) {
    Tally all, failed, unknown, pending, retried;
    for (const JournalBatch& batch : batches) {
        all.Add(batch);
        switch (FilterOf(batch)) {
            case kFailed:
                failed.Add(batch);
                break;
            case kUnknown:
                unknown.Add(batch);
                break;
            case kPending:
                pending.Add(batch);
                break;
            case kRetried:
                retried.Add(batch);
                break;
            default:
                break;
        }
    }
    QString text = QStringLiteral(
                       "共 %1 批（%2 条外链），失败 %3 批（%4 条），结果未知 %5 批（%6 条），"
                       "待发送 %7 批（%8 条）")
                       .arg(all.batches)
                       .arg(all.links)
                       .arg(failed.batches)
                       .arg(failed.links)
                       .arg(unknown.batches)
                       .arg(unknown.links)
                       .arg(pending.batches)
                       .arg(pending.links);
    // The retried count is added only when it is nonzero.
    if (retried.batches > 0) {
        text += QStringLiteral("，已重试 %1 批").arg(retried.batches);
    }
    return text;
}

}  // namespace

// Qt::Window makes this its own top-level window, while `owner` still owns it and destroys it.
DisavowHistoryWindow::DisavowHistoryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("窗口_提交记录"));
    setWindowTitle(QStringLiteral("提交记录"));
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("列表_提交记录"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setHeaderLabels({QStringLiteral("批次"), QStringLiteral("时间"), QStringLiteral("网站"),
                            QStringLiteral("外链数"), QStringLiteral("状态"),
                            QStringLiteral("原因"), QStringLiteral("重试自")});
    const int widths[kColumns] = {50, 140, 150, 60, 110, 220, 50};
    for (int column = 0; column < kColumns; ++column) {
        list_->setColumnWidth(column, widths[column]);
    }
    links_ = new QPlainTextEdit;
    links_->setObjectName(QStringLiteral("文本_批次外链"));
    links_->setReadOnly(true);
    links_->setLineWrapMode(QPlainTextEdit::NoWrap);
    linksCaption_ = new QLabel(QStringLiteral("批次的外链：选中一个批次"));
    linksCaption_->setObjectName(QStringLiteral("标签_批次外链"));
    auto* linksPane = new QWidget;
    auto* linksLayout = new QVBoxLayout(linksPane);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->addWidget(linksCaption_);
    linksLayout->addWidget(links_, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(list_);
    split->addWidget(linksPane);
    // The list gets three parts of the splitter's height and the links pane two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("标签_提交记录"));
    retry_ = new QPushButton(QStringLiteral("重新提交"));
    retry_->setObjectName(QStringLiteral("按钮_重新提交"));
    retry_->setToolTip(
        QStringLiteral("把选中的失败、结果未知或待发送的批次作为新的批次再提交一次"
                       "（保留名单中的外链不会提交）"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(retry_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeFilters());
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(820, 520);
    QMenu* menu = MakeBatchMenu();
    // Each time the menu opens, the retry entry is re-evaluated. 查看链接 and 导出链接 are enabled only
    // when there is a current batch.
    connect(list_, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
        UpdateRetryButton();
        const bool current = CurrentId() > 0;
        viewEntry_->setEnabled(current);
        exportEntry_->setEnabled(current);
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateRetryButton(); });
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
    connect(retry_, &QPushButton::clicked, this, [this] { Retry(); });
    // Run once at the start, with the list empty, so the button starts disabled.
    UpdateRetryButton();
}

QWidget* DisavowHistoryWindow::MakeFilters() {
    stateFilter_ = new QComboBox;
    stateFilter_->setObjectName(QStringLiteral("组合框_状态筛选"));
    // The entries follow the StateFilter order. ApplyFilters compares currentIndex with the stored
    // kFilterRole, so the two must stay aligned.
    stateFilter_->addItems({QStringLiteral("全部状态"), QStringLiteral("待发送"),
                            QStringLiteral("已提交"), QStringLiteral("失败"),
                            QStringLiteral("结果未知"), QStringLiteral("已重试")});
    siteFilter_ = new QComboBox;
    siteFilter_->setObjectName(QStringLiteral("组合框_网站筛选"));
    // Entry 0 of the site filter stands for all sites. Both ApplyFilters and FillSiteFilter treat
    // index 0 as no site filter.
    siteFilter_->addItem(QStringLiteral("全部网站"));
    siteFilter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("状态：")));
    row->addWidget(stateFilter_);
    row->addWidget(new QLabel(QStringLiteral("网站：")));
    row->addWidget(siteFilter_);
    row->addStretch(1);
    connect(stateFilter_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(siteFilter_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    return bar;
}

QMenu* DisavowHistoryWindow::MakeBatchMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("菜单_提交记录"));
    retryEntry_ = menu->addAction(QStringLiteral("重新提交"));
    retryEntry_->setObjectName(QStringLiteral("重新提交"));
    viewEntry_ = menu->addAction(QStringLiteral("查看链接"));
    viewEntry_->setObjectName(QStringLiteral("查看链接"));
    exportEntry_ = menu->addAction(QStringLiteral("导出链接"));
    exportEntry_->setObjectName(QStringLiteral("导出链接"));
    connect(retryEntry_, &QAction::triggered, this, [this] { Retry(); });
    connect(viewEntry_, &QAction::triggered, this, [this] {
        if (const qint64 id = CurrentId(); id > 0) {
            // Resetting linksOf_ stops OnCurrentChanged from returning early, so linksWanted is
            // emitted again even for the batch already shown.
            linksOf_ = 0;  // asked again, even for the batch shown
            SelectBatch(id);
            links_->setFocus();
        }
    });
    connect(exportEntry_, &QAction::triggered, this, [this] { ExportCurrentLinks(); });
    return menu;
}

// Rows are rebuilt from scratch, so the selection, the current batch and the scroll position are
// saved by id and value first, then restored onto the new items.
void DisavowHistoryWindow::ShowBatches(const std::vector<JournalBatch>& batches) {
    QSet<qint64> selected;
    for (const QTreeWidgetItem* item : list_->selectedItems()) {
        selected.insert(IdOf(item));
    }
    const qint64 current = CurrentId();
    const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
    // The blocker lasts to the end of the function. Clearing and rebuilding therefore emit no
    // currentItemChanged or itemSelectionChanged, linksOf_ keeps its value, and the links pane
    // keeps its text.
    const QSignalBlocker quiet(list_);  // the current batch stays; no new look-up of its links
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(batches.size()));
    for (const JournalBatch& batch : batches) {
        items.append(ItemOf(batch));
    }
    list_->addTopLevelItems(items);
    for (QTreeWidgetItem* item : items) {
        const qint64 id = IdOf(item);
        if (id == current) {
            // NoUpdate sets the current item without touching the selection; the loop restores the
            // selection separately through setSelected.
            list_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
        item->setSelected(selected.contains(id));
    }
    // The site choice is restored before ApplyFilters hides rows, and the scroll value is set back
    // only after filtering has changed which rows show.
    FillSiteFilter(batches);
    ApplyFilters();
    list_->verticalScrollBar()->setValue(scroll);
    summary_->setText(SummaryText(batches));
    UpdateRetryButton();
}

// Collects each distinct site once, sorted. The chosen site is remembered by its text, since
// rebuilding the combo changes the indices.
void DisavowHistoryWindow::FillSiteFilter(const std::vector<JournalBatch>& batches) {
    QStringList sites;
    QSet<QString> seen;
    for (const JournalBatch& batch : batches) {
        const QString site = toQt(batch.site);
        if (!seen.contains(site)) {
            seen.insert(site);
            sites.append(site);
        }
    }
    sites.sort();
    const QString chosen = siteFilter_->currentIndex() > 0 ? siteFilter_->currentText() : QString();
    // Without the blocker, clear and addItems would each trigger ApplyFilters; ShowBatches calls
    // it once afterwards.
    const QSignalBlocker quiet(siteFilter_);
    siteFilter_->clear();
    siteFilter_->addItem(QStringLiteral("全部网站"));
    siteFilter_->addItems(sites);
    const int index = chosen.isEmpty() ? 0 : siteFilter_->findText(chosen);
    if (index < 0) {
        // Example: a.com was chosen and the new batches are all for b.com. The combo becomes 全部网站,
        // b.com, a.com with a.com still chosen, so the list shows no rows.
        siteFilter_->addItem(chosen);  // a site no batch has any more stays chosen
    }
    siteFilter_->setCurrentIndex(index < 0 ? siteFilter_->count() - 1 : index);
}

void DisavowHistoryWindow::ApplyFilters() {
    const int state = stateFilter_->currentIndex();
    const QString site = siteFilter_->currentIndex() > 0 ? siteFilter_->currentText() : QString();
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        // A state index of 0 (kAllStates) shows every state; any other index must equal the entry
        // stored in the row. The site is matched against the row's site cell text.
        const bool shown =
            (state <= kAllStates || item->data(kBatch, kFilterRole).toInt() == state) &&
            (site.isEmpty() || item->text(kSite) == site);
        item->setHidden(!shown);
    }
    // A row can be hidden while still selected. RetryableSelection skips hidden rows, so the
    // button has to be re-evaluated after each filter change.
    UpdateRetryButton();
}

void DisavowHistoryWindow::ShowFailure(const QString& reason) {
    // Only the list and summary change; linksOf_, the links pane and the filters keep their
    // values.
    list_->clear();
    summary_->setText(reason);
    UpdateRetryButton();
}

void DisavowHistoryWindow::SetRetryAllowed(bool allowed) {
    retryAllowed_ = allowed;
    UpdateRetryButton();
}

QList<qint64> DisavowHistoryWindow::RetryableSelection() const {
    QList<qint64> ids;
    // The loop walks rows in list order rather than selectedItems order, so the ids come out
    // newest first, as listed. Hidden rows and rows whose stored flag is false are left out.
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->isSelected() && !item->isHidden() && Retryable(item)) {
            ids.append(IdOf(item));
        }
    }
    return ids;
}

void DisavowHistoryWindow::ShowLinks(qint64 id, const QStringList& urls) {
    // Answers for a batch that is no longer the one asked for are dropped. The later request's
    // answer fills the pane instead.
    if (id != linksOf_) {
        return;  // another batch became the current one meanwhile
    }
    linksCaption_->setText(QStringLiteral("批次 %1 的 %2 条外链").arg(id).arg(urls.size()));
    links_->setPlainText(urls.join(QLatin1Char('\n')));
}

void DisavowHistoryWindow::SelectBatch(qint64 id) {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        if (IdOf(item) == id) {
            // setCurrentItem emits nothing when the item is already current, so OnCurrentChanged
            // is called directly. If the signal did fire, this second call finds linksOf_ equal to
            // id and returns. An id with no row does nothing.
            list_->setCurrentItem(item);
            OnCurrentChanged(item);
            return;
        }
    }
}

void DisavowHistoryWindow::ExportCurrentLinks() {
    const qint64 id = CurrentId();
    if (id <= 0) {
        return;
    }
    // The id is captured now, so the file receives the links of the batch that was current when
    // the user asked, even if the current batch changes while the dialog is open.
    PromptForFile(this, this, QStringLiteral("对话框_导出批次外链"), QStringLiteral("导出链接"),
                  QFileDialog::AcceptSave, QStringLiteral("文本文件 (*.txt);;所有文件 (*)"),
                  QStringLiteral("批次%1.txt").arg(id), [this, id](const QString& path) {
                      // exportRequested is emitted only from AskBeforeReplacing's callback, never
                      // straight from the file prompt.
                      AskBeforeReplacing(this, this, path,
                                         [this, id, path] { emit exportRequested(id, path); });
                  });
}

void DisavowHistoryWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes this non-modal window; every other key goes to QWidget's handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DisavowHistoryWindow::UpdateRetryButton() {
    // Retry is enabled only when retry is allowed and at least one selected, visible row is
    // retryable.
    const bool allowed = retryAllowed_ && !RetryableSelection().isEmpty();
    retry_->setEnabled(allowed);
    // retryEntry_ stays null until MakeBatchMenu has run, hence the check.
    if (retryEntry_) {
        retryEntry_->setEnabled(allowed);
    }
}

void DisavowHistoryWindow::OnCurrentChanged(QTreeWidgetItem* current) {
    // A missing current item counts as id 0, which ApplyFilters never produces for a real batch;
    // every id check here treats only ids above 0 as batches.
    const qint64 id = current != nullptr ? IdOf(current) : 0;
    // Returning early when the batch is unchanged avoids a second lookup of the same links when
    // the signal fires again for it.
    if (id == linksOf_) {
        return;
    }
    linksOf_ = id;
    links_->clear();
    // The pane is cleared and shows a reading caption until ShowLinks answers for this id.
    linksCaption_->setText(id > 0 ? QStringLiteral("批次 %1 的外链：读取中…").arg(id)
                                  : QStringLiteral("批次的外链：选中一个批次"));
    if (id > 0) {
        emit linksWanted(id);
    }
}

void DisavowHistoryWindow::Retry() {
    const QList<qint64> ids = RetryableSelection();
    // Both conditions are checked again here, so retryRequested is never emitted with an empty
    // list or while retries are off.
    if (retryAllowed_ && !ids.isEmpty()) {
        emit retryRequested(ids);
    }
}

qint64 DisavowHistoryWindow::CurrentId() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item != nullptr ? IdOf(item) : 0;
}

bool BatchRetryable(const JournalBatch& batch) {
    // Sent batches and batches settled by a retry are never retryable; failed, unknown and pending
    // ones are, until resolvedBy is set.
    return batch.state != BatchState::Sent && batch.resolvedBy == 0;
}

QString BatchStateText(const JournalBatch& batch) {
    QString state;
    switch (batch.state) {
        case BatchState::Sent:
            // A sent batch returns early, so it never gets the 已重试 suffix even when resolvedBy is
            // set.
            return QStringLiteral("已提交");
        case BatchState::Failed:
            state = QStringLiteral("失败");
            break;
        case BatchState::Unknown:
            state = QStringLiteral("结果未知");
            break;
        case BatchState::Pending:
            state = QStringLiteral("待发送");
            break;
    }
    if (batch.resolvedBy > 0) {
        state += QStringLiteral("，已重试 (#%1)").arg(batch.resolvedBy);
    }
    return state;
}

QString JournalTimeText(const std::string& iso) {
    const QString text = QString::fromStdString(iso);
    // Qt::ISODate reads the offset or Z when present, so toLocalTime converts from that zone. Text
    // that fails to parse is returned unchanged.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : text;
}

// Converts each URL to std::string with fromQt, delegates to the std::string overload, then copies
// its bytes into a QByteArray.
QByteArray UrlListFile(const QStringList& urls) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(urls.size()));
    for (const QString& url : urls) {
        texts.push_back(fromQt(url));
    }
    const std::string file = UrlListFile(texts);
    return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
}

}  // namespace brevink
