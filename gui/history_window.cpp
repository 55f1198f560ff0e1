/*
 * Builds the history window's widgets and keeps its three views in step: the query list, the chart
 * and the lost-link list. ShowQueries refills the list newest first and chooses a query again.
 * Choosing a query clears the lost links and emits queryChosen. The answer comes back through
 * ShowLost, which drops answers for a query that is no longer chosen. lost_ and lostOf_ hold the
 * shown lost links and the query they belong to, and UpdateExports enables both export buttons
 * only while they hold rows. ShowChart rebuilds the whole chart from the complete queries on every
 * call.
 */
#include "gui/history_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "gui/disavow_history_window.h"
#include "gui/qt_text.h"

namespace brevink {
namespace {

// Column indices of the query list; kQueryColumns is their count.
enum QueryColumn { kDate, kState, kLinks, kNew, kLost, kQueryColumns };
// Each item stores its query id under this role on the date column, and ChosenQuery reads it back
// from there.
constexpr int kIdRole = Qt::UserRole;

// One row of the query list. New and lost counts are shown only for complete queries. Other states
// leave those cells empty and paint the state red, and ShowLost reads an empty lost cell as a
// count of 0.
QTreeWidgetItem* ItemOf(const HistoryQuery& query) {
    auto* item = new QTreeWidgetItem;
    item->setData(kDate, kIdRole, static_cast<qlonglong>(query.id));
    item->setText(kDate, JournalTimeText(query.startedAt));
    item->setText(kState, QueryStateText(query.state));
    item->setText(kLinks, QString::number(query.linkCount));
    if (query.state == QueryState::Complete) {
        item->setText(kNew, QString::number(query.newCount));
        item->setText(kLost, QString::number(query.lostCount));
    } else {
        item->setForeground(kState, QColor(Qt::red));
    }
    return item;
}

// A flat list whose widths apply from the first column onward; columns beyond the end of widths
// keep the default width.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& captions,
                      const std::vector<int>& widths) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(captions);
    for (size_t column = 0; column < widths.size(); ++column) {
        list->setColumnWidth(static_cast<int>(column), widths[column]);
    }
    return list;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

// The query list and the chart sit side by side above the lost-link list in a vertical splitter,
// with the summary line and export buttons below. The chart, at index 1 of the top splitter, takes
// the spare width.
HistoryWindow::HistoryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("窗口_外链历史"));
    setWindowTitle(QStringLiteral("外链历史"));
    queries_ = MakeList(this, QStringLiteral("列表_查询记录"),
                        {QStringLiteral("日期"), QStringLiteral("状态"), QStringLiteral("外链"),
                         QStringLiteral("新增"), QStringLiteral("消失")},
                        {140, 60, 70, 60, 60});
    chart_ = new QChartView(this);
    chart_->setObjectName(QStringLiteral("图表_外链历史"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(200);
    lostList_ =
        MakeList(this, QStringLiteral("列表_消失外链"),
                 {QStringLiteral("外链URL"), QStringLiteral("锚文本"), QStringLiteral("已提交")},
                 {320, 180, 160});
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("标签_外链历史"));
    exportCsv_ = MakeButton(this, QStringLiteral("导出 CSV…"), QStringLiteral("按钮_导出消失外链"));
    exportUrls_ =
        MakeButton(this, QStringLiteral("导出网址列表…"), QStringLiteral("按钮_导出消失网址"));

    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(queries_);
    top->addWidget(chart_);
    top->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(lostList_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(exportCsv_);
    bottom->addWidget(exportUrls_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(900, 560);

    // Any change of the current query drops the shown lost links first, so exports stay disabled
    // until ShowLost answers for the new query. A null item, as when the list empties, asks for
    // nothing.
    connect(queries_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        lost_.clear();
        lostOf_ = 0;
        lostList_->clear();
        UpdateExports();
        if (item != nullptr) {
            emit queryChosen(item->data(kDate, kIdRole).toLongLong());
        }
    });
    connect(exportCsv_, &QPushButton::clicked, this, [this] { emit exportRequested(true); });
    connect(exportUrls_, &QPushButton::clicked, this, [this] { emit exportRequested(false); });
    // Both export buttons start disabled because nothing is loaded yet.
    UpdateExports();
}

void HistoryWindow::ShowQueries(const QString& site, const std::vector<HistoryQuery>& queries) {
    setWindowTitle(QStringLiteral("外链历史 - ") + site);
    // Read before clearing, since clearing loses the current item; 0 when nothing was chosen.
    const qint64 chosen = ChosenQuery();
    {
        // Signals are blocked so that clearing does not run the currentItemChanged handler with a
        // null item.
        const QSignalBlocker quiet(queries_);
        queries_->clear();
    }
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* toChoose = nullptr;
    // Walks newest first, so the newest query is at the top. Example: with queries 1 (complete), 2
    // (failed) and 3 (complete) and nothing chosen, 3 is picked as the first complete one met;
    // with 2 chosen, 2 is picked again. A chosen id that is absent from the new list picks
    // nothing.
    for (auto query = queries.rbegin(); query != queries.rend(); ++query) {
        items.append(ItemOf(*query));
        const bool newestComplete = toChoose == nullptr && query->state == QueryState::Complete;
        if (query->id == chosen || (chosen == 0 && newestComplete)) {
            toChoose = items.back();
        }
    }
    {
        // Blocked again so that only the setCurrentItem below reports a current item.
        const QSignalBlocker quiet(queries_);
        queries_->addTopLevelItems(items);
    }
    summary_->setText(queries.empty() ? QStringLiteral("这个网站还没有查询记录")
                                      : QStringLiteral("共 %1 次查询").arg(queries.size()));
    ShowChart(queries);
    // The old lost links belonged to the cleared list. They are dropped even when the same query
    // is chosen again, because setCurrentItem below asks for them afresh.
    lost_.clear();
    lostOf_ = 0;
    lostList_->clear();
    UpdateExports();
    // The list was cleared with signals blocked, so the current item is null here and setting
    // toChoose always fires the handler.
    if (toChoose != nullptr) {
        queries_->setCurrentItem(toChoose);  // asks for its lost links
    }
}

// Unlike ShowQueries, signals are not blocked here, so clearing a list that has a current item
// also runs the handler, which clears the lost links as well.
void HistoryWindow::ShowFailure(const QString& reason) {
    queries_->clear();
    lostList_->clear();
    lost_.clear();
    lostOf_ = 0;
    // An empty chart replaces the old one, with both value axes running from 0 to 1.1.
    ShowChart({});
    summary_->setText(reason);
    UpdateExports();
}

void HistoryWindow::ShowLost(qint64 queryId, const std::vector<LostRow>& lost) {
    // Answers arrive after a round trip to the database. An answer for a query the user has since
    // left is dropped so it cannot overwrite the current query's rows.
    if (queryId != ChosenQuery()) {
        return;
    }
    lost_ = lost;
    // lostOf_ records the query these rows belong to; UpdateExports needs it to be non-zero.
    lostOf_ = queryId;
    lostList_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(lost.size()));
    size_t submitted = 0;
    for (const LostRow& row : lost) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, toQt(row.url));
        item->setText(1, toQt(row.anchor));
        // Only links that a disavow carried have a time, and their number goes into the summary.
        if (!row.submittedAt.empty()) {
            item->setText(2, QStringLiteral("已提交 ") + JournalTimeText(row.submittedAt));
            ++submitted;
        }
        items.append(item);
    }
    lostList_->addTopLevelItems(items);
    // A query whose detail the retention setting has dropped still has its count.
    const QTreeWidgetItem* chosen = queries_->currentItem();
    // The lost count comes from the query list. The cell is empty for queries that are not
    // complete, which reads as 0.
    const qlonglong counted = chosen != nullptr ? chosen->text(kLost).toLongLong() : 0;
    // Example: no rows with a count of 12 gives the retention line with 12; 30 rows of which 4
    // were submitted gives the second form with 30 and 4. No rows with a count of 0 also takes the
    // second form, with 0 and 0.
    summary_->setText(
        lost.empty() && counted > 0
            ? QStringLiteral("消失外链 %1 条：这次查询的明细已按保留设置删除").arg(counted)
            : QStringLiteral("消失外链 %1 条，其中已提交拒绝 %2 条")
                  .arg(lost.size())
                  .arg(submitted));
    UpdateExports();
}

qint64 HistoryWindow::ChosenQuery() const {
    const QTreeWidgetItem* item = queries_->currentItem();
    // 0 stands for no current item, as it does for lostOf_.
    return item ? item->data(kDate, kIdRole).toLongLong() : 0;
}

// The link count of each complete query as a line, its new and lost links as bars, one
// category per query (oldest on the left).
void HistoryWindow::ShowChart(const std::vector<HistoryQuery>& queries) {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* links = new QLineSeries;
    links->setName(QStringLiteral("外链"));
    auto* added = new QBarSet(QStringLiteral("新增"));
    auto* lost = new QBarSet(QStringLiteral("消失"));
    QStringList dates;
    int64_t mostLinks = 0;
    int64_t mostChanges = 0;
    for (const HistoryQuery& query : queries) {
        if (query.state != QueryState::Complete) {
            continue;
        }
        // The x value is the index the date is about to take, so each point sits on its own
        // category. Skipped queries leave no gap.
        links->append(static_cast<qreal>(dates.size()), static_cast<qreal>(query.linkCount));
        *added << static_cast<qreal>(query.newCount);
        *lost << static_cast<qreal>(query.lostCount);
        // Only the first 16 characters of the time text label the category.
        dates << JournalTimeText(query.startedAt).left(16);
        mostLinks = std::max(mostLinks, query.linkCount);
        mostChanges = std::max({mostChanges, query.newCount, query.lostCount});
    }
    auto* bars = new QBarSeries;
    bars->append(added);
    bars->append(lost);
    chart->addSeries(bars);
    chart->addSeries(links);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(dates);
    auto* axisLinks = new QValueAxis;
    axisLinks->setTitleText(QStringLiteral("外链"));
    // Adds 10% headroom above the largest value. Taking the max with 1 keeps a range when there
    // are no complete queries or all values are zero. Example: a peak of 250 links gives an axis
    // from 0 to 275.
    axisLinks->setRange(0, static_cast<qreal>(std::max<int64_t>(mostLinks, 1)) * 1.1);
    axisLinks->setLabelFormat(QStringLiteral("%d"));
    auto* axisChanges = new QValueAxis;
    axisChanges->setTitleText(QStringLiteral("新增 / 消失"));
    axisChanges->setRange(0, static_cast<qreal>(std::max<int64_t>(mostChanges, 1)) * 1.1);
    axisChanges->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisLinks, Qt::AlignLeft);
    chart->addAxis(axisChanges, Qt::AlignRight);
    links->attachAxis(axisX);
    links->attachAxis(axisLinks);
    bars->attachAxis(axisX);
    bars->attachAxis(axisChanges);
    // setChart hands the new chart to the view but does not free the previous one, so the old
    // chart is deleted after the swap.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}

void HistoryWindow::UpdateExports() {
    // Exports need rows for a loaded query; a loaded query with no lost links leaves both buttons
    // disabled.
    const bool any = lostOf_ != 0 && !lost_.empty();
    exportCsv_->setEnabled(any);
    exportUrls_->setEnabled(any);
}

// Escape closes the window; every other key goes on to QWidget.
void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Complete, and any value outside the listed cases, falls through to the final return.
QString QueryStateText(QueryState state) {
    switch (state) {
        case QueryState::Failed:
            return QStringLiteral("失败");
        case QueryState::Stopped:
            return QStringLiteral("已停止");
        case QueryState::Complete:
            break;
    }
    return QStringLiteral("完成");
}

}  // namespace brevink
