#pragma once
// The "外链历史" window: the queries of one site (date, state, links, new, lost; newest first),
// a chart of the link count of each complete query over time with its new and lost links as
// bars, and for the chosen query its lost links as last seen (URL, anchor, and "已提交 <date>"
// when a disavow the platform took carried it), with their export as CSV or as a URL list.
// Owned by the main window, not modal; its controller fills it.
#include <QWidget>
#include <string>
#include <vector>

#include "store/link_history.h"

class QChartView;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace brevink {

// A lost link as the window lists it (GBK texts; `submittedAt` ISO 8601 or empty).
struct LostRow {
    std::string url;
    std::string anchor;
    std::string submittedAt;
};

class HistoryWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryWindow(QWidget* owner);
    HistoryWindow(const HistoryWindow&) = delete;
    HistoryWindow& operator=(const HistoryWindow&) = delete;

    // The site's queries, oldest first as the history gives them; the chosen one stays chosen,
    // else the newest complete one is chosen.
    void ShowQueries(const QString& site, const std::vector<HistoryQuery>& queries);
    // The history could not be read: the lists empty and the line below them says why.
    void ShowFailure(const QString& reason);
    // The lost links of query `queryId` (ignored unless it is still the chosen one).
    void ShowLost(qint64 queryId, const std::vector<LostRow>& lost);

    qint64 ChosenQuery() const;  // 0: none
    const std::vector<LostRow>& Lost() const { return lost_; }

  signals:
    // Another query was chosen: its lost links are wanted.
    void queryChosen(qint64 queryId);
    // An export of the lost links was asked for: as CSV (true) or as a URL list.
    void exportRequested(bool csv);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowChart(const std::vector<HistoryQuery>& queries);
    void UpdateExports();

    QTreeWidget* queries_ = nullptr;
    QChartView* chart_ = nullptr;
    QTreeWidget* lostList_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QPushButton* exportUrls_ = nullptr;
    std::vector<LostRow> lost_;
    qint64 lostOf_ = 0;
};

// The state of a query as the window names it: "完成", "失败", "已停止".
QString QueryStateText(QueryState state);

}  // namespace brevink
