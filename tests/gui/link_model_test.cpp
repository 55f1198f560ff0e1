// The link model on a real tree view (offscreen): rows as views over the table's records,
// writes from other threads told to the view in batches, check boxes, selection, a new order
// applied with one layout change, and a UI thread that joins a writer without deadlock.
#include <QSignalSpy>
#include <QTreeView>
#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "gui/app_test_support.h"
#include "gui/link_model.h"
#include "table/link_columns.h"
#include "table/sort_table.h"
#include "web/codepage.h"

namespace brevink {
namespace {

std::vector<InboundLink> Links(int count, int from = 0) {
    std::vector<InboundLink> links;
    for (int i = from; i < from + count; ++i) {
        links.push_back(
            {"http://a.example/" + std::string(static_cast<size_t>(i % 7), 'x') + std::to_string(i),
             "anchor " + std::to_string(i)});
    }
    return links;
}

class LinkModelTest : public ::testing::Test {
  protected:
    LinkModelTest() {
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setModel(&model);
        model.AttachView(&view);
        view.resize(600, 300);
        view.show();
    }
    ~LinkModelTest() override { view.setModel(nullptr); }

    // Lets the UI thread pass on everything the other threads wrote.
    void Settle() {
        QCoreApplication::processEvents();
        model.FlushToView();
        QCoreApplication::processEvents();
    }

    QString Shown(int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }

    LinkTable table;
    LinkModel model{table};
    QTreeView view;
};

TEST_F(LinkModelTest, RowsFromAnotherThreadReachTheViewInOneBatch) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::thread writer([this] {
        for (int i = 0; i < 5; ++i) {
            table.Append(Links(100, i * 100));
        }
    });
    writer.join();
    EXPECT_EQ(table.RowCount(), 500u);
    EXPECT_EQ(model.rowCount(), 0);  // the view has not been told yet
    Settle();
    EXPECT_EQ(model.rowCount(), 500);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 499);
    EXPECT_EQ(Shown(499, 0), QStringLiteral("500"));
    EXPECT_EQ(Shown(499, 2), QStringLiteral("anchor 499"));
}

TEST_F(LinkModelTest, CellsShowUnicodeAndControlCharactersAsSpaces) {
    table.Append({{"http://x.example/?q=a|b", Gb18030(u8"中文\r\n锚\t文本")}});
    table.SetTitle(0, Gb18030(u8"标题 ") + "\x01" + "end");
    table.SetRank(0, 5);
    Settle();
    EXPECT_EQ(Shown(0, 1), QStringLiteral("http://x.example/?q=a|b"));
    EXPECT_EQ(Shown(0, 2), QStringLiteral("中文  锚 文本"));
    EXPECT_EQ(Shown(0, 3), QStringLiteral("标题  end"));
    EXPECT_EQ(Shown(0, 4), QStringLiteral("5"));
    table.SetRank(0, kRankEmpty);
    EXPECT_EQ(Shown(0, 4), QString());
    const QStringList titles = {QStringLiteral("ID"),       QStringLiteral("外链URL"),
                                QStringLiteral("锚文本"),   QStringLiteral("外链网页标题"),
                                QStringLiteral("百度权重"), QStringLiteral("风险")};
    for (int column = 0; column < kLinkColumns; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  titles[column]);
    }
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

TEST_F(LinkModelTest, OnlyTheUsersTickIsReportedAsAChange) {
    table.Append(Links(3));
    Settle();
    QSignalSpy byUser(&model, &LinkModel::checkBoxChangedByUser);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const std::vector<size_t> first{0};
    table.Tick(TickOp::Check, &first, table.Generation());  // the program's write
    Settle();
    EXPECT_EQ(byUser.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    // The delegate's click sets the state through setData, as the view does.
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(
        model.setData(model.index(0, 0), QVariant::fromValue(Qt::Unchecked), Qt::CheckStateRole));
    ASSERT_EQ(byUser.count(), 2);
    EXPECT_EQ(byUser.at(0), (QList<QVariant>{2, 1}));
    EXPECT_EQ(byUser.at(1), (QList<QVariant>{0, 0}));
    EXPECT_TRUE(table.Checked(2));
    EXPECT_FALSE(table.Checked(0));
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("x"), Qt::EditRole));
}

// A row index the view knows may belong to a table emptied since: a click on it does nothing,
// also when the new table already has a row at that index.
TEST_F(LinkModelTest, ClickOnARowOfAnEmptiedTableTicksNothing) {
    table.Append(Links(50));
    Settle();
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    std::thread([this] {
        table.Clear();
        table.Append(Links(20, 1000));
    }).join();
    EXPECT_EQ(model.rowCount(), 50);  // what the view was told so far
    EXPECT_FALSE(model.data(model.index(10, 1), Qt::DisplayRole).isValid());
    model.setData(model.index(10, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(table.Checked(10));
    Settle();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(Shown(10, 2), QStringLiteral("anchor 1010"));
}

TEST_F(LinkModelTest, RowsNotShownYetCannotBeClicked) {
    table.Append(Links(5));
    Settle();
    table.Append(Links(5, 5));
    EXPECT_FALSE(model.setData(model.index(7, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(table.Checked(7));
}

TEST_F(LinkModelTest, SelectedRowsAscending) {
    table.Append(Links(10));
    Settle();
    QItemSelectionModel* selection = view.selectionModel();
    selection->select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(QItemSelection(model.index(2, 0), model.index(4, 4)),
                      QItemSelectionModel::Select);
    EXPECT_EQ(model.SelectedRows(), (std::vector<size_t>{2, 3, 4, 7}));
    table.Clear();
    Settle();
    EXPECT_TRUE(model.SelectedRows().empty());
}

// A sort moves rows with one layout change; the selection, the ticks and the texts follow
// their records, and the ID column reads 1..n from the top.
TEST_F(LinkModelTest, ANewOrderMovesSelectionAndTicksWithTheirRecords) {
    table.Append(Links(30));
    Settle();
    const std::vector<size_t> ticked{3};
    table.Tick(TickOp::Check, &ticked, table.Generation());
    view.selectionModel()->select(model.index(5, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(table, 1, false, generation);
    const auto newPositionOf = [&order](uint32_t id) {
        return static_cast<int>(std::find(order.begin(), order.end(), id) - order.begin());
    };
    const int selectedNow = newPositionOf(5);
    const int tickedNow = newPositionOf(3);
    model.ApplyOrder(order, generation);
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.SelectedRows(), (std::vector<size_t>{static_cast<size_t>(selectedNow)}));
    EXPECT_EQ(Shown(selectedNow, 2), QStringLiteral("anchor 5"));
    EXPECT_EQ(model.data(model.index(tickedNow, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    for (int row = 0; row < 30; ++row) {
        EXPECT_EQ(Shown(row, 0), QString::number(row + 1));
    }
}

TEST_F(LinkModelTest, AStaleOrderIsNotApplied) {
    table.Append(Links(10));
    Settle();
    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(table, 1, false, generation);
    table.Clear();
    table.Append(Links(10, 100));
    model.ApplyOrder(order, generation);
    EXPECT_EQ(Shown(0, 2), QStringLiteral("anchor 100"));
}

TEST_F(LinkModelTest, ScrollsToTheNewestRowWhileRowsArrive) {
    table.Append(Links(2000));
    Settle();
    const QRect cell = view.visualRect(model.index(1999, 0));
    EXPECT_TRUE(view.viewport()->rect().intersects(cell));
}

// The UI thread may join a thread in the middle of its writes (closing during a run): no
// call waits for the UI thread.
TEST_F(LinkModelTest, UiThreadJoinsBusyWritersWithoutDeadlock) {
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            while (!stop.load()) {
                table.Append(Links(1, w));
                const auto id = static_cast<uint32_t>(table.RowCount() - 1);
                table.SetTitle(id, "title " + std::to_string(w));
                table.SetRank(id, w);
                written.fetch_add(1);
            }
        });
    }
    while (written.load() < 2000) {
        QCoreApplication::processEvents();  // the view reads while the writers write
        std::ignore = model.data(model.index(0, 3), Qt::DisplayRole);
    }
    stop.store(true);
    for (std::thread& writer : writers) {
        writer.join();  // no event processing meanwhile
    }
    Settle();
    EXPECT_EQ(static_cast<size_t>(model.rowCount()), table.RowCount());
    EXPECT_EQ(table.RowCount(), static_cast<size_t>(written.load()));
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
