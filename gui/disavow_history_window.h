#pragma once
// The "提交记录" window: the batches of the disavow journal, newest first (batch, time, site,
// links, state, reason, the batch it sent again), and "重新提交" for the selected batches that
// failed, got no answer or were never sent, unless a retry has resolved them. Owned by the main
// window, not modal; the commands fill it.
#include <QList>
#include <QWidget>
#include <string>
#include <vector>

#include "store/disavow_journal.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace brevink {

class DisavowHistoryWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit DisavowHistoryWindow(QWidget* owner);
    DisavowHistoryWindow(const DisavowHistoryWindow&) = delete;
    DisavowHistoryWindow& operator=(const DisavowHistoryWindow&) = delete;

    // Lists the batches as given (newest first); the selection is kept where the batch is.
    void ShowBatches(const std::vector<JournalBatch>& batches);
    // The journal could not be read: the list empties and the line below it says why.
    void ShowFailure(const QString& reason);
    // Off while a reject run is active: its own batches are pending until it ends.
    void SetRetryAllowed(bool allowed);
    // The selected batches that may be sent again (BatchRetryable), as listed.
    QList<qint64> RetryableSelection() const;

  signals:
    // "重新提交" was clicked with these batches selected (never empty).
    void retryRequested(const QList<qint64>& batchIds);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void UpdateRetryButton();

    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* retry_ = nullptr;
    bool retryAllowed_ = true;
};

// Not sent and not resolved by a retry: failed, unknown or pending.
bool BatchRetryable(const JournalBatch& batch);

// The state as the window names it: "待发送" (pending), "已提交" (sent), "失败" (failed),
// "结果未知" (unknown: the request went out, no answer came), "已由重试 #N 解决" (a retry, batch
// N, was sent).
QString BatchStateText(const JournalBatch& batch);

// An ISO 8601 UTC time of the journal as local time, "2026-12-12 20:34:08"; the text as it is
// when it does not read as such a time.
QString JournalTimeText(const std::string& iso);

}  // namespace brevink
