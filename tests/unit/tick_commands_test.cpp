#include "table/tick_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/link_rows.h"
#include "table/sort_table.h"

namespace brevink {
namespace {

using test::AddRows;
using test::ColumnOf;
using test::TicksOf;
using States = std::vector<int>;
using Rows = std::vector<size_t>;
using Texts = std::vector<std::string>;
using Command = std::function<void(LinkTable&, const Rows&, uint64_t)>;

// The commands as the popup menu calls them: the "all" ones ignore the selection.
Command AllRows(void (*command)(LinkTable&, uint64_t)) {
    return [command](LinkTable& table, const Rows&, uint64_t generation) {
        command(table, generation);
    };
}

struct TickCase {
    const char* name;
    Command command;
    States before;
    Rows selected;
    States after;
};

class TickCommandTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickCommandTest, SetsTheTicksOfTheRows) {
    const TickCase& c = GetParam();
    LinkTable table;
    for (size_t i = 0; i < c.before.size(); ++i) {
        AddRows(table, {{.url = "u" + std::to_string(i), .checked = c.before[i] == 1}});
    }
    c.command(table, c.selected, table.Generation());
    EXPECT_EQ(TicksOf(table), c.after);
    for (size_t i = 0; i < c.after.size(); ++i) {
        EXPECT_EQ(table.Cell(i, 1), "u" + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TickCommandTest,
    ::testing::Values(
        TickCase{"InvertAll", AllRows(InvertAll), {1, 0, 1}, {}, {0, 1, 0}},
        TickCase{"CheckAll", AllRows(CheckAll), {0, 1, 0}, {1}, {1, 1, 1}},
        TickCase{"UncheckAll", AllRows(UncheckAll), {1, 1, 0}, {0}, {0, 0, 0}},
        TickCase{
            "InvertSelected", InvertSelected, {0, 0, 1, 0, 0, 1, 1}, {2, 5}, {0, 0, 0, 0, 0, 0, 1}},
        TickCase{"InvertSelectedUntickedRows", InvertSelected, {1, 0, 0, 1}, {1, 2}, {1, 1, 1, 1}},
        TickCase{"CheckSelectedAlreadyTicked", CheckSelected, {1, 0, 1}, {0, 2}, {1, 0, 1}},
        TickCase{"CheckSelected", CheckSelected, {0, 0, 0, 0}, {1, 3}, {0, 1, 0, 1}},
        TickCase{"NothingSelected", CheckSelected, {0, 1}, {}, {0, 1}},
        TickCase{"InvertNothingSelected", InvertSelected, {0, 1}, {}, {0, 1}},
        TickCase{"SelectionPastTheEnd", InvertSelected, {0, 1}, {1, 2, 7}, {0, 0}},
        TickCase{"EmptyTable", AllRows(InvertAll), {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A command on rows the user saw before the run emptied the table must not touch the new rows
// that now stand at the same positions.
TEST(TickCommandEdgeTest, CommandsForAnEmptiedTableDoNothing) {
    LinkTable table;
    AddRows(table, {{"old1"}, {"old2"}});
    const uint64_t seen = table.Generation();
    table.Clear();
    AddRows(table, {{"new1"}, {"new2"}});
    CheckAll(table, seen);
    InvertSelected(table, {0}, seen);
    CheckSelected(table, {1}, seen);
    OnCheckBoxChanged(table, 0, true, seen);
    EXPECT_EQ(TicksOf(table), (States{0, 0}));
}

// Ticks live in the records, so ticks made while a run still adds rows stay with their rows
// through the rows that follow and a later sort.
TEST(TickCommandEdgeTest, TicksDuringThePagePhaseFollowTheirRowsThroughASort) {
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    AddRows(table, {{"ccc"}, {"a"}});
    CheckSelected(table, {0}, table.Generation());
    AddRows(table, {{"bb"}});
    OnCheckBoxChanged(table, 2, true, table.Generation());
    state.TitlesDone = state.RanksDone = true;
    ASSERT_EQ(OnHeaderClicked(state, 1, ApplyToTable(table)), HeaderClick::Sorted);
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"a", "bb", "ccc"}));
    EXPECT_EQ(TicksOf(table), (States{0, 1, 1}));
}

TEST(CheckBoxChangedTest, TicksAndClearsOneRow) {
    LinkTable table;
    AddRows(table, {{"a"}, {.url = "b", .checked = true}});
    const uint64_t generation = table.Generation();
    OnCheckBoxChanged(table, 0, true, generation);
    OnCheckBoxChanged(table, 1, false, generation);
    EXPECT_EQ(TicksOf(table), (States{1, 0}));
    OnCheckBoxChanged(table, 0, true, generation);  // ticking a ticked row keeps it ticked
    OnCheckBoxChanged(table, 2, true, generation);  // no such row: nothing happens
    EXPECT_EQ(TicksOf(table), (States{1, 0}));
    EXPECT_EQ(table.RowCount(), 2u);
}

TEST(CheckBoxChangedTest, AUserTickSurvivesASort) {
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    AddRows(table, {{"long.example"}, {"b"}, {"cc"}});
    OnCheckBoxChanged(table, 0, true, table.Generation());
    state.TitlesDone = state.RanksDone = true;
    OnHeaderClicked(state, 1, ApplyToTable(table));
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"b", "cc", "long.example"}));
    EXPECT_EQ(TicksOf(table), (States{0, 0, 1}));
}

TEST(TickedUrlsTest, TheTickedUrlsTopToBottomAsStored) {
    LinkTable table;
    AddRows(table, {{.url = "http://a.com/x y", .checked = true},
                    {"b.com"},
                    {.url = "cc.com\r\n", .checked = true},
                    {.url = "dddd.com", .checked = true}});
    EXPECT_EQ(TickedUrls(table), (Texts{"http://a.com/x y", "cc.com\r\n", "dddd.com"}));
    ASSERT_TRUE(table.ApplyOrder({3, 2, 1, 0}, table.Generation()));
    EXPECT_EQ(TickedUrls(table), (Texts{"dddd.com", "cc.com\r\n", "http://a.com/x y"}));
    const TickCount count = CountTicks(table);
    EXPECT_EQ(count.ticked, 3u);
    EXPECT_EQ(count.rows, 4u);
    table.Clear();
    EXPECT_TRUE(TickedUrls(table).empty());
    EXPECT_EQ(CountTicks(table).rows, 0u);
}

// The ids are taken at the command, their URLs later on another thread: a sort in between
// changes nothing (ids stay), a table emptied or refilled in between gives no URLs of its rows.
TEST(TickedUrlsTest, IdsTakenFirstGiveTheirUrlsLaterUnlessTheTableWasReplaced) {
    LinkTable table;
    AddRows(table,
            {{"a.com"}, {.url = "b.com", .checked = true}, {.url = "c.com", .checked = true}});
    uint64_t generation = 0;
    const std::vector<uint32_t> ids = TickedIds(table, generation);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2}));
    ASSERT_TRUE(table.ApplyOrder({2, 1, 0}, table.Generation()));
    std::vector<std::string> urls;
    EXPECT_TRUE(UrlsOfIds(table, ids, generation, urls));
    EXPECT_EQ(urls, (Texts{"b.com", "c.com"}));

    table.Clear();
    AddRows(table, {{"x.com"}, {"y.com"}, {"z.com"}});
    urls.clear();
    EXPECT_FALSE(UrlsOfIds(table, ids, generation, urls));
    EXPECT_TRUE(urls.empty());
}

}  // namespace
}  // namespace brevink
