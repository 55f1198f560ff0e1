// The view filter of the link table: the display order shows the records that pass a test,
// while ticks, counts, exports and the orders of the sort and the filter window take every
// record; switching it off brings every row back in the current order.
#include "table/view_filter.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/csv_export.h"
#include "formats/export_table.h"
#include "support/link_rows.h"
#include "table/filter_table.h"
#include "table/link_state.h"
#include "table/sort_table.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

using test::AddRows;
using test::ColumnOf;
using Texts = std::vector<std::string>;

// Five rows, b and d ticked; rank 5, 1, 4, 2, 3.
class ViewFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AddRows(table(), {{.url = "a.com", .rank = 5},
                          {.url = "b.com", .rank = 1, .checked = true},
                          {.url = "c.com", .rank = 4},
                          {.url = "d.com", .rank = 2, .checked = true},
                          {.url = "e.com", .rank = 3}});
        state.TitlesDone = true;
        state.RanksDone = true;
    }
    LinkTable& table() { return state.LinkRecords; }
    bool Show(ViewMode mode) {
        return table().SetView(ViewTest({.mode = mode}), table().Generation());
    }
    Texts Urls() { return ColumnOf(table(), 1); }
    size_t Records() {
        return table().Read([](const LinkTable& rows) { return rows.RecordCount(); });
    }
    LinkTableState state;
};

TEST_F(ViewFilterTest, EachModeShowsItsRowsAndAllShowsEveryRowAgain) {
    const struct {
        ViewMode mode;
        Texts shown;
    } cases[] = {
        {.mode = ViewMode::Ticked, .shown = {"b.com", "d.com"}},
        {.mode = ViewMode::Unticked, .shown = {"a.com", "c.com", "e.com"}},
        {.mode = ViewMode::New, .shown = {"e.com"}},
        {.mode = ViewMode::All, .shown = {"a.com", "b.com", "c.com", "d.com", "e.com"}},
    };
    table().SetMarkOfIds({4}, kMarkNew, true, table().Generation());
    for (const auto& row : cases) {
        ASSERT_TRUE(Show(row.mode));
        EXPECT_EQ(Urls(), row.shown) << static_cast<int>(row.mode);
        EXPECT_EQ(table().RowCount(), row.shown.size());
        EXPECT_EQ(Records(), 5u);
        EXPECT_EQ(table().RecordTotal(), 5u);
    }
}

TEST_F(ViewFilterTest, TicksOfAllRowsCountsAndTickedUrlsTakeTheHiddenRecords) {
    ASSERT_TRUE(Show(ViewMode::Unticked));
    TickCount count = CountTicks(table());
    EXPECT_EQ(count.ticked, 2u);
    EXPECT_EQ(count.rows, 5u);
    EXPECT_EQ(count.shown, 3u);
    EXPECT_EQ(count.HiddenTicked(), 2u);
    EXPECT_TRUE(count.filtered);
    EXPECT_EQ(TickedUrls(table()), (std::vector<std::string>{"b.com", "d.com"}));

    CheckAll(table(), table().Generation());
    EXPECT_EQ(CountTicks(table()).ticked, 5u);
    UncheckAll(table(), table().Generation());
    EXPECT_EQ(CountTicks(table()).ticked, 0u);
    InvertAll(table(), table().Generation());
    EXPECT_EQ(CountTicks(table()).ticked, 5u);

    // A shown row's tick reaches its own record, not the record at that position of all.
    UncheckAll(table(), table().Generation());
    CheckSelected(table(), {1}, table().Generation());  // c.com
    EXPECT_EQ(TickedUrls(table()), (std::vector<std::string>{"c.com"}));
}

TEST_F(ViewFilterTest, ExportsWriteEveryRecordWithItsPlaceInTheWholeList) {
    ASSERT_TRUE(Show(ViewMode::Unticked));
    const std::string ticked = ExportText(table(), ExportRows::Ticked);
    EXPECT_EQ(ticked, "2----b.com------------1----\r\n4----d.com------------2----\r\n");
    const std::string csv = ExportCsv(table(), ExportRows::All);
    for (const char* url : {"a.com", "b.com", "c.com", "d.com", "e.com"}) {
        EXPECT_NE(csv.find(url), std::string::npos) << url;
    }
}

TEST_F(ViewFilterTest, SortOrdersEveryRecordAndTurningTheFilterOffKeepsThatOrder) {
    ASSERT_TRUE(Show(ViewMode::Unticked));
    ASSERT_EQ(OnHeaderClicked(state, kRankColumn, ApplyToTable(table())), HeaderClick::Sorted);
    EXPECT_EQ(Urls(), (Texts{"e.com", "c.com", "a.com"}));  // ascending by rank, shown ones
    ASSERT_TRUE(Show(ViewMode::All));
    EXPECT_EQ(Urls(), (Texts{"b.com", "d.com", "e.com", "c.com", "a.com"}));

    // The filter window's matches go to the top of every record too.
    ASSERT_TRUE(Show(ViewMode::Ticked));
    EXPECT_EQ(FilterTable(state, FilterField::Url, "a.com", false, ApplyToTable(table())), 0u);
    EXPECT_EQ(Urls(), (Texts{"b.com", "d.com"}));
    ASSERT_TRUE(Show(ViewMode::All));
    EXPECT_EQ(Urls(), (Texts{"a.com", "b.com", "d.com", "e.com", "c.com"}));
}

TEST_F(ViewFilterTest, HiddenRowsHaveNoPositionAndTheirChangesReachNoViewer) {
    ASSERT_TRUE(Show(ViewMode::Ticked));
    table().TakeChanges();
    table().Read([](const LinkTable& rows) {
        EXPECT_EQ(rows.PositionOf(0), LinkTable::kHiddenRow);
        EXPECT_EQ(rows.PositionOf(3), 1u);
        EXPECT_EQ(rows.AllIdAt(4), 4u);
    });
    table().SetTitle(0, "hidden");
    EXPECT_EQ(table().TakeChanges().firstChanged, -1);
    table().SetTitle(3, "shown");
    EXPECT_EQ(table().TakeChanges().firstChanged, 1);
}

TEST_F(ViewFilterTest, RowsAppendedWithTheFilterOnShowWhenTheyPassAndTheQueryStartsWithAll) {
    ASSERT_TRUE(Show(ViewMode::Ticked));
    AddRows(table(), {{.url = "f.com"}, {.url = "g.com", .checked = false}});
    EXPECT_EQ(Urls(), (Texts{"b.com", "d.com"}));
    EXPECT_EQ(table().RecordTotal(), 7u);
    ASSERT_TRUE(Show(ViewMode::Unticked));
    EXPECT_EQ(Urls(), (Texts{"a.com", "c.com", "e.com", "f.com", "g.com"}));

    table().Clear();
    AddRows(table(), {{.url = "x.com"}, {.url = "y.com", .checked = true}});
    EXPECT_EQ(Urls(), (Texts{"x.com", "y.com"}));
    table().Read([](const LinkTable& rows) { EXPECT_FALSE(rows.ViewFiltered()); });
}

TEST_F(ViewFilterTest, AViewForAnEmptiedTableOrAForeignOrderIsRefused) {
    EXPECT_FALSE(table().SetView(ViewTest({.mode = ViewMode::Ticked}), table().Generation() + 1));
    EXPECT_EQ(table().RowCount(), 5u);
    ASSERT_TRUE(Show(ViewMode::Ticked));
    // An order of the shown rows only is not an order of the records.
    EXPECT_FALSE(table().ApplyOrder({3, 1}, table().Generation()));
    EXPECT_TRUE(table().ApplyOrder({4, 3, 2, 1, 0}, table().Generation()));
    EXPECT_EQ(Urls(), (Texts{"d.com", "b.com"}));
}

// A view made a slice at a time (as a worker makes it) answers for each record as the record is
// when the view goes on screen: one ticked or cleared after its slice was asked, a row appended
// meanwhile. Until then the list shows what it showed.
TEST_F(ViewFilterTest, AViewMadeInSlicesSeesTheChangesMadeMeanwhile) {
    const uint64_t ticket =
        table().BeginView(ViewTest({.mode = ViewMode::Ticked}), table().Generation());
    ASSERT_NE(ticket, 0u);
    ASSERT_EQ(table().FillView(ticket, 3), LinkTable::ViewFill::More);  // a, b, c asked
    table().TickIds(TickOp::Invert, std::vector<uint32_t>{0, 1}, table().Generation());
    AddRows(table(), {{.url = "f.com", .checked = true}});
    EXPECT_EQ(table().RowCount(), 6u);
    ASSERT_EQ(table().FillView(ticket, 3), LinkTable::ViewFill::Filled);
    AddRows(table(), {{.url = "g.com", .checked = true}, {.url = "h.com"}});
    ASSERT_TRUE(table().ShowView(ticket));
    EXPECT_EQ(Urls(), (Texts{"a.com", "d.com", "f.com", "g.com"}));
    EXPECT_FALSE(table().ShowView(ticket)) << "a ticket is shown once";
}

TEST_F(ViewFilterTest, ALaterChoiceOrAnEmptiedTableVoidsAViewBeingMade) {
    const struct {
        const char* name;
        std::function<void(LinkTable&)> after;
    } cases[] = {
        {.name = "a later view",
         .after =
             [](LinkTable& links) {
                 links.BeginView(ViewTest({.mode = ViewMode::New}), links.Generation());
             }},
        {.name = "every row",
         .after = [](LinkTable& links) { links.SetView({}, links.Generation()); }},
        {.name = "emptied", .after = [](LinkTable& links) { links.Clear(); }},
    };
    for (const auto& row : cases) {
        const uint64_t ticket =
            table().BeginView(ViewTest({.mode = ViewMode::Ticked}), table().Generation());
        ASSERT_EQ(table().FillView(ticket, 1), LinkTable::ViewFill::More) << row.name;
        row.after(table());
        EXPECT_EQ(table().FillView(ticket, 10), LinkTable::ViewFill::Void) << row.name;
        EXPECT_FALSE(table().ShowView(ticket)) << row.name;
        table().Read([&](const LinkTable& rows) { EXPECT_FALSE(rows.ViewFiltered()) << row.name; });
    }
    EXPECT_EQ(table().BeginView(ViewTest({.mode = ViewMode::Ticked}), table().Generation() + 1),
              0u);
}

// The rows a view shows change only with a new order; then each record's answer is the one for
// the record as it is: a risk score set after the view was chosen, a tick cleared.
TEST_F(ViewFilterTest, ANewOrderShowsTheRecordsThatPassNow) {
    ASSERT_TRUE(table().SetView(ViewTest({.mode = ViewMode::RiskAtLeast, .minRisk = 50}),
                                table().Generation()));
    EXPECT_EQ(Urls(), Texts{});
    const std::vector<uint32_t> ids{2, 4};
    const std::vector<uint8_t> scores{70, 30};
    const std::vector<uint64_t> reasons{1, 1};
    table().SetRisk(ids, scores, reasons, table().Generation());
    EXPECT_EQ(Urls(), Texts{});
    ASSERT_TRUE(table().ApplyOrder({4, 3, 2, 1, 0}, table().Generation()));
    EXPECT_EQ(Urls(), (Texts{"c.com"}));

    ASSERT_TRUE(Show(ViewMode::Ticked));
    UncheckAll(table(), table().Generation());
    CheckSelected(table(), {0}, table().Generation());  // d.com, shown first
    EXPECT_EQ(Urls(), (Texts{"d.com", "b.com"}));
    ASSERT_TRUE(table().ApplyOrder({0, 1, 2, 3, 4}, table().Generation()));
    EXPECT_EQ(Urls(), (Texts{"d.com"}));
}

TEST(ViewTestTest, RiskAndDomainModesReadTheirHooks) {
    LinkRow row;
    EXPECT_FALSE(ViewTest({.mode = ViewMode::RiskAtLeast, .minRisk = 0})(row))
        << "a row not scored is never at or above a score";
    EXPECT_FALSE(ViewTest({.mode = ViewMode::Domains, .domains = {0, 7}})(row))
        << "a row without a domain is in no chosen domain";
    EXPECT_FALSE(static_cast<bool>(ViewTest({.mode = ViewMode::All})));
}

}  // namespace
}  // namespace brevink
