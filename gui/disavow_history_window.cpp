#include "gui/disavow_history_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace brevink {
namespace {

enum Column { kBatch, kTime, kSite, kLinks, kState, kReason, kRetryOf, kColumns };
constexpr int kRetryableRole = Qt::UserRole;  // on the batch column: it may be sent again
constexpr int kIdRole = Qt::UserRole + 1;

bool Retryable(const QTreeWidgetItem* item) {
    return item->data(kBatch, kRetryableRole).toBool();
}

QTreeWidgetItem* ItemOf(const JournalBatch& batch) {
    auto* item = new QTreeWidgetItem;
    item->setText(kBatch, QString::number(batch.id));
    item->setData(kBatch, kIdRole, static_cast<qlonglong>(batch.id));
    item->setData(kBatch, kRetryableRole, BatchRetryable(batch));
    item->setText(kTime, JournalTimeText(batch.createdAt));
    item->setText(kSite, toQt(batch.site));
    item->setText(kLinks, QString::number(batch.linkCount));
    item->setText(kState, BatchStateText(batch));
    item->setText(kReason, toQt(batch.reason));
    item->setToolTip(kReason, toQt(batch.reason));
    if (batch.retryOf > 0) {
        item->setText(kRetryOf, QString::number(batch.retryOf));
    }
    if (batch.resolvedBy == 0 && batch.state == BatchState::Failed) {
        item->setForeground(kState, QColor(Qt::red));
    } else if (batch.resolvedBy == 0 && batch.state == BatchState::Unknown) {
        item->setForeground(kState, QColor(0xC0, 0x60, 0x00));
    }
    return item;
}

}  // namespace

DisavowHistoryWindow::DisavowHistoryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("窗口_提交记录"));
    setWindowTitle(QStringLiteral("提交记录"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("列表_提交记录"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({QStringLiteral("批次"), QStringLiteral("时间"), QStringLiteral("网站"),
                            QStringLiteral("外链数"), QStringLiteral("状态"),
                            QStringLiteral("原因"), QStringLiteral("重试自")});
    const int widths[kColumns] = {50, 140, 150, 60, 60, 220, 50};
    for (int column = 0; column < kColumns; ++column) {
        list_->setColumnWidth(column, widths[column]);
    }
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("标签_提交记录"));
    retry_ = new QPushButton(QStringLiteral("重新提交"), this);
    retry_->setObjectName(QStringLiteral("按钮_重新提交"));
    retry_->setToolTip(
        QStringLiteral("把选中的失败、结果未知或待发送的批次作为新的批次再提交一次"
                       "（保留名单中的外链不会提交）"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(retry_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    resize(780, 360);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateRetryButton(); });
    connect(retry_, &QPushButton::clicked, this, [this] {
        const QList<qint64> ids = RetryableSelection();
        if (!ids.isEmpty()) {
            emit retryRequested(ids);
        }
    });
    UpdateRetryButton();
}

void DisavowHistoryWindow::ShowBatches(const std::vector<JournalBatch>& batches) {
    QSet<qint64> selected;
    for (const QTreeWidgetItem* item : list_->selectedItems()) {
        selected.insert(item->data(kBatch, kIdRole).toLongLong());
    }
    list_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(batches.size()));
    size_t failed = 0;
    size_t unknown = 0;
    size_t pending = 0;
    for (const JournalBatch& batch : batches) {
        items.append(ItemOf(batch));
        const bool open = batch.resolvedBy == 0;
        failed += open && batch.state == BatchState::Failed ? 1 : 0;
        unknown += open && batch.state == BatchState::Unknown ? 1 : 0;
        pending += open && batch.state == BatchState::Pending ? 1 : 0;
    }
    list_->addTopLevelItems(items);
    for (QTreeWidgetItem* item : items) {
        item->setSelected(selected.contains(item->data(kBatch, kIdRole).toLongLong()));
    }
    summary_->setText(QStringLiteral("共 %1 批，失败 %2 批，结果未知 %3 批，待发送 %4 批")
                          .arg(batches.size())
                          .arg(failed)
                          .arg(unknown)
                          .arg(pending));
    UpdateRetryButton();
}

void DisavowHistoryWindow::ShowFailure(const QString& reason) {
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
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->isSelected() && Retryable(item)) {
            ids.append(item->data(kBatch, kIdRole).toLongLong());
        }
    }
    return ids;
}

void DisavowHistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DisavowHistoryWindow::UpdateRetryButton() {
    retry_->setEnabled(retryAllowed_ && !RetryableSelection().isEmpty());
}

bool BatchRetryable(const JournalBatch& batch) {
    return batch.state != BatchState::Sent && batch.resolvedBy == 0;
}

QString BatchStateText(const JournalBatch& batch) {
    if (batch.resolvedBy > 0 && batch.state != BatchState::Sent) {
        return QStringLiteral("已由重试 #%1 解决").arg(batch.resolvedBy);
    }
    switch (batch.state) {
        case BatchState::Sent:
            return QStringLiteral("已提交");
        case BatchState::Failed:
            return QStringLiteral("失败");
        case BatchState::Unknown:
            return QStringLiteral("结果未知");
        case BatchState::Pending:
            break;
    }
    return QStringLiteral("待发送");
}

QString JournalTimeText(const std::string& iso) {
    const QString text = QString::fromStdString(iso);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : text;
}

}  // namespace brevink
