#pragma once
// The "提交记录" window: the batches of the disavow journal, newest first (batch, time, site,
// links, state, reason, the batch it sent again), filtered by state and by site; under them the
// links of the current batch (copyable); "重新提交" for the selected batches that failed, got no
// answer or were never sent, unless a retry has settled them ("已重试 (#N)": not counted among
// the open ones, not offered again). The batches' popup menu holds 重新提交, 查看链接 and 导出链接
// (a UTF-8 list of URLs). Owned by the main window, not modal; the commands fill it.
#include <QList>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "store/disavow_journal.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brevink {

class DisavowHistoryWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit DisavowHistoryWindow(QWidget* owner);
    DisavowHistoryWindow(const DisavowHistoryWindow&) = delete;
    DisavowHistoryWindow& operator=(const DisavowHistoryWindow&) = delete;

    // Lists the batches as given (newest first); the selection, the current batch and the
    // filters are kept.
    void ShowBatches(const std::vector<JournalBatch>& batches);
    // The journal could not be read: the list empties and the line below it says why.
    void ShowFailure(const QString& reason);
    // Off while a reject run is active: its own batches are pending until it ends.
    void SetRetryAllowed(bool allowed);
    // The selected batches that may be sent again (BatchRetryable), as listed and shown.
    QList<qint64> RetryableSelection() const;
    // The links of batch `id` in the list under the batches (when it is still the current one).
    void ShowLinks(qint64 id, const QStringList& urls);
    // Makes batch `id` the current one (its links are asked for).
    void SelectBatch(qint64 id);
    // Asks for the file and, once chosen, for the links of the current batch to be written.
    void ExportCurrentLinks();

  signals:
    // "重新提交" was clicked with these batches selected (never empty).
    void retryRequested(const QList<qint64>& batchIds);
    // The links of batch `id` are wanted (it became the current one).
    void linksWanted(qint64 id);
    // The links of batch `id` are to be written to `path`, one URL a line, UTF-8.
    void exportRequested(qint64 id, const QString& path);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* MakeFilters();
    QMenu* MakeBatchMenu();
    void ApplyFilters();
    void UpdateRetryButton();
    void OnCurrentChanged(QTreeWidgetItem* current);
    void FillSiteFilter(const std::vector<JournalBatch>& batches);
    void Retry();
    qint64 CurrentId() const;

    QTreeWidget* list_ = nullptr;
    QComboBox* stateFilter_ = nullptr;
    QComboBox* siteFilter_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* linksCaption_ = nullptr;
    QPlainTextEdit* links_ = nullptr;
    QPushButton* retry_ = nullptr;
    QAction* retryEntry_ = nullptr;
    QAction* viewEntry_ = nullptr;
    QAction* exportEntry_ = nullptr;
    bool retryAllowed_ = true;
    qint64 linksOf_ = 0;  // the batch whose links the list shows (or was asked for)
};

// Not sent and not settled by a retry: failed, unknown or pending.
bool BatchRetryable(const JournalBatch& batch);

// The state as the window names it: "待发送" (pending), "已提交" (sent), "失败" (failed),
// "结果未知" (unknown: the request went out, no answer came); a batch that a sent retry (batch
// N) settled: its state and "已重试 (#N)", e.g. "失败，已重试 (#12)".
QString BatchStateText(const JournalBatch& batch);

// An ISO 8601 UTC time of the journal as local time, "2026-12-12 20:34:08"; the text as it is
// when it does not read as such a time.
QString JournalTimeText(const std::string& iso);

// The URLs as a file: one a line, UTF-8, each line ended by "\n".
QByteArray UrlListFile(const QStringList& urls);

}  // namespace brevink
