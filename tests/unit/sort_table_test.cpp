#include "table/sort_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>

#include "support/link_rows.h"
#include "table/filter_table.h"
#include "table/link_columns.h"
#include "table/order_scratch.h"

namespace brevink {
namespace {

using test::AddRows;
using test::ColumnOf;
using test::TicksOf;
using Texts = std::vector<std::string>;
using Directions = std::array<bool, kLinkColumns>;  // SortAscending, by column

std::vector<size_t> ReferenceOrder(const std::vector<int>& keys) {
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::max(keys[a], -1) < std::max(keys[b], -1);
    });
    return order;
}

struct OrderCase {
    const char* name;
    std::vector<int> keys;
    std::vector<size_t> order;
};

class StableOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StableOrderTest, GivesTheStableAscendingOrder) {
    EXPECT_EQ(StableOrderByKey(GetParam().keys), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StableOrderTest,
    ::testing::Values(OrderCase{"Empty", {}, {}}, OrderCase{"AllZero", {0, 0, 0}, {0, 1, 2}},
                      OrderCase{"Distinct", {3, 1, 2}, {1, 2, 0}},
                      OrderCase{"TiesKeepTheirOrder", {2, 1, 2, 1}, {1, 3, 0, 2}},
                      OrderCase{
                          "NegativesBelowZeroInTheirOrder", {0, -1, 4, -7, -1}, {1, 3, 4, 0, 2}},
                      OrderCase{"AcrossTheDigitBoundary",
                                {70000, 65536, 65535, 1 << 30, INT_MAX, 65534, 65536},
                                {5, 2, 1, 6, 0, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StableOrderTest, AgreesWithStableSortOnRandomKeys) {
    std::mt19937 random(7);
    for (int maxKey : {1, 10, 300, 65535, 65536, 200000, INT_MAX}) {
        std::uniform_int_distribution<int> key(-2, maxKey);
        std::vector<int> keys(5000);
        for (int& k : keys) {
            k = key(random);
        }
        EXPECT_EQ(StableOrderByKey(keys), ReferenceOrder(keys)) << "largest key " << maxKey;
    }
}

// Sorts straight into the table, as the core does without a list.
void Sort(LinkTable& table, int column, bool ascending) {
    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(table, column, ascending, generation);
    ASSERT_TRUE(table.ApplyOrder(std::move(order), generation));
}

// Rows whose URLs have the byte lengths 3, 1, 3, 2, 1 (ties tell their order by letter).
class SortTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AddRows(
            table,
            {{"aaa", "a1"}, {"b", "b123"}, {"ccc", "c"}, {"dd", "d12", "", 5, true}, {"e", "e12"}});
    }
    Texts Urls() const { return ColumnOf(table, 1); }

    LinkTableState state;
    LinkTable& table = state.LinkRecords;
};

TEST_F(SortTableTest, UrlDescendingIsTheExactReverseOfAscending) {
    Sort(table, 1, true);
    const Texts ascending = Urls();
    EXPECT_EQ(ascending, (Texts{"b", "e", "dd", "aaa", "ccc"}));
    Sort(table, 1, false);
    Texts descending = Urls();
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, ascending);
}

TEST_F(SortTableTest, EqualKeysKeepTheOrderOfThePreviousSort) {
    Sort(table, 2, true);  // anchors: c, a1, d12, e12, b123
    Sort(table, 1, true);
    EXPECT_EQ(Urls(), (Texts{"e", "b", "dd", "ccc", "aaa"}));
}

TEST_F(SortTableTest, RowsFollowTheirRecordsButNotTheirNumbers) {
    Sort(table, 1, false);
    EXPECT_EQ(ColumnOf(table, 0), (Texts{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Urls(), (Texts{"ccc", "aaa", "dd", "e", "b"}));
    EXPECT_EQ(ColumnOf(table, 2), (Texts{"c", "a1", "d12", "e12", "b123"}));
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 0, 1, 0, 0}));  // the tick moved with its row
    EXPECT_EQ(ColumnOf(table, 4), (Texts{"", "", "5", "", ""}));
}

TEST_F(SortTableTest, LookupsAfterASortReachTheRowOfTheirRecord) {
    Sort(table, 2, false);  // b, e, d, a, c
    table.SetTitle(0, "title of aaa");
    table.SetRank(4, 8);
    EXPECT_EQ(ColumnOf(table, 3), (Texts{"", "", "", "title of aaa", ""}));
    EXPECT_EQ(ColumnOf(table, 4), (Texts{"", "8", "5", "", ""}));
}

TEST_F(SortTableTest, TitlesSortByTheirByteLength) {
    table.SetTitle(0, "tt");
    table.SetTitle(2, "t");
    table.SetTitle(4, "tttt");
    Sort(table, 3, true);
    EXPECT_EQ(Urls(), (Texts{"b", "dd", "ccc", "aaa", "e"}));
}

TEST_F(SortTableTest, AnOrderComputedBeforeTheTableWasEmptiedIsDropped) {
    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(table, 1, true, generation);
    table.Clear();
    AddRows(table, {{"v"}, {"w"}, {"x"}, {"y"}, {"z"}});
    ApplyToTable(table)(std::move(order), generation);
    EXPECT_EQ(Urls(), (Texts{"v", "w", "x", "y", "z"}));
}

TEST(SortRankTest, UnrankedRowsFormOneGroupBelowRankZeroAndEmptyAnswersSortAsZero) {
    LinkTable table;
    AddRows(table, {{.url = "r3", .rank = 3},
                    {"n1"},
                    {.url = "r0", .rank = 0},
                    {.url = "e1", .rank = kRankEmpty},
                    {"n2"},
                    {.url = "r5", .rank = 5}});
    Sort(table, 4, true);
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"n1", "n2", "r0", "e1", "r3", "r5"}));
    EXPECT_EQ(ColumnOf(table, 4), (Texts{"", "", "0", "", "3", "5"}));
    Sort(table, 4, false);
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"r5", "r3", "e1", "r0", "n2", "n1"}));
}

struct RunFlags {
    const char* name;
    bool titlesDone, ranksDone, pagePhase, queryRunning;
};

class HeaderRefusalTest : public ::testing::TestWithParam<RunFlags> {};

TEST_P(HeaderRefusalTest, RefusesWithoutSortingOrFlipping) {
    LinkTableState state;
    AddRows(state.LinkRecords, {{"bb"}, {"a"}});
    state.TitlesDone = GetParam().titlesDone;
    state.RanksDone = GetParam().ranksDone;
    state.PagePhase = GetParam().pagePhase;
    state.QueryRunning = GetParam().queryRunning;
    int applied = 0;
    const OrderApplier count = [&applied](std::vector<uint32_t>, uint64_t) { ++applied; };
    for (int column = 0; column <= 4; ++column) {
        EXPECT_EQ(OnHeaderClicked(state, column, count), HeaderClick::Refused);
    }
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(state.SortAscending, Directions{});
    EXPECT_EQ(ColumnOf(state.LinkRecords, 1), (Texts{"bb", "a"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, HeaderRefusalTest,
                         ::testing::Values(RunFlags{"BeforeTheFirstRun", false, false, false,
                                                    false},
                                           RunFlags{"TitlesPending", false, true, false, true},
                                           RunFlags{"RanksPending", true, false, false, true},
                                           RunFlags{"PagePhase", true, true, true, true},
                                           RunFlags{"RunStillEnding", true, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class HeaderClickTest : public SortTableTest {
  protected:
    void SetUp() override {
        SortTableTest::SetUp();
        state.TitlesDone = true;
        state.RanksDone = true;
    }
    HeaderClick Click(int column) { return OnHeaderClicked(state, column, ApplyToTable(table)); }
};

TEST_F(HeaderClickTest, EachColumnKeepsItsOwnDirection) {
    EXPECT_EQ(Click(2), HeaderClick::Sorted);
    EXPECT_EQ(Click(1), HeaderClick::Sorted);
    EXPECT_EQ(Urls(), (Texts{"e", "b", "dd", "ccc", "aaa"}));
    EXPECT_EQ(Click(1), HeaderClick::Sorted);
    EXPECT_EQ(Urls(), (Texts{"aaa", "ccc", "dd", "b", "e"}));
    EXPECT_EQ(state.SortAscending, (Directions{false, false, true, false, false}));
}

// After sorts in both directions, the ID column brings back the order the rows arrived in and
// leaves every column's direction as it was.
TEST_F(HeaderClickTest, TheIdColumnRestoresTheArrivalOrder) {
    Click(1);
    Click(2);
    ASSERT_NE(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));
    const Directions directions = state.SortAscending;
    EXPECT_EQ(Click(0), HeaderClick::Restored);
    EXPECT_EQ(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));
    EXPECT_EQ(state.SortAscending, directions);
    EXPECT_EQ(Click(0), HeaderClick::Restored) << "a second click changes nothing";
    EXPECT_EQ(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));
}

TEST_F(HeaderClickTest, UnknownColumnsDoNothing) {
    int applied = 0;
    const OrderApplier count = [&applied](std::vector<uint32_t>, uint64_t) { ++applied; };
    EXPECT_EQ(OnHeaderClicked(state, -1, count), HeaderClick::Ignored);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));
    EXPECT_EQ(state.SortAscending, Directions{});
}

TEST_F(HeaderClickTest, TheApplierGetsThePermutationAndTheTablesGeneration) {
    std::vector<uint32_t> order;
    uint64_t generation = 0;
    const OrderApplier keep = [&](std::vector<uint32_t> o, uint64_t g) {
        order = std::move(o);
        generation = g;
    };
    EXPECT_EQ(OnHeaderClicked(state, 1, keep), HeaderClick::Sorted);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 3, 0, 2}));
    EXPECT_EQ(generation, table.Generation());
    EXPECT_EQ(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));  // the applier decides
}

TEST_F(HeaderClickTest, TitlesNeverLookedUpKeepOrReverseTheOrder) {
    Click(3);
    EXPECT_EQ(Urls(), (Texts{"aaa", "b", "ccc", "dd", "e"}));
    Click(3);
    EXPECT_EQ(Urls(), (Texts{"e", "dd", "ccc", "b", "aaa"}));
}

TEST(HeaderClickEmptyTest, AnEmptyTableOnlyFlipsTheDirection) {
    LinkTableState state;
    state.TitlesDone = true;
    state.RanksDone = true;
    EXPECT_EQ(OnHeaderClicked(state, 4, ApplyToTable(state.LinkRecords)), HeaderClick::Sorted);
    EXPECT_EQ(state.SortAscending, (Directions{false, false, false, false, true}));
    EXPECT_EQ(state.LinkRecords.RowCount(), 0u);
}

// The sort and the filter work in memory kept in the state between commands (and prepared by
// the query run for another size): every order is the one a sort in fresh memory, or a stable
// partition of the rows shown, gives, also once the table has shrunk or grown.
class KeptOrderMemoryTest : public ::testing::Test {
  protected:
    void Fill(size_t rows, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> length(1, 40);
        std::uniform_int_distribution<int> rank(-1, 9);
        std::vector<test::RowSpec> specs;
        for (size_t i = 0; i < rows; ++i) {
            specs.push_back({.url = std::string(static_cast<size_t>(length(random)), 'u') +
                                    (i % 3 == 0 ? "x" : "y"),
                             .anchor = std::string(static_cast<size_t>(length(random)), 'a'),
                             .rank = rank(random)});
        }
        state.LinkRecords.Clear();
        AddRows(state.LinkRecords, specs);
    }
    std::vector<uint32_t> Shown() const {
        return state.LinkRecords.Read([](const LinkTable& rows) {
            std::vector<uint32_t> ids;
            for (size_t position = 0; position < rows.Size(); ++position) {
                ids.push_back(rows.IdAt(position));
            }
            return ids;
        });
    }
    void ExpectSortLikeFreshMemory(int column) {
        const bool ascending = !state.SortAscending[static_cast<size_t>(column)];
        uint64_t generation = 0;
        const std::vector<uint32_t> fresh =
            SortedOrder(state.LinkRecords, column, ascending, generation);
        ASSERT_EQ(OnHeaderClicked(state, column, ApplyToTable(state.LinkRecords)),
                  HeaderClick::Sorted);
        EXPECT_EQ(Shown(), fresh) << "column " << column;
    }
    void ExpectFilterLikeAStablePartition(const char* keyword) {
        std::vector<uint32_t> expected = Shown();
        state.LinkRecords.Read([&](const LinkTable& rows) {
            std::stable_partition(expected.begin(), expected.end(), [&](uint32_t id) {
                return FieldContains(rows.RowById(id), FilterField::Url, keyword);
            });
        });
        FilterTable(state, FilterField::Url, keyword, false, ApplyToTable(state.LinkRecords));
        EXPECT_EQ(Shown(), expected) << keyword;
    }

    LinkTableState state;
};

TEST_F(KeptOrderMemoryTest, EveryCommandGivesTheOrderOfFreshMemory) {
    state.TitlesDone = true;
    state.RanksDone = true;
    PrepareOrderScratch(state.OrderMemory, 5000);  // for a larger table than the one sorted
    for (const size_t rows : {size_t{3000}, size_t{40}, size_t{6000}}) {
        SCOPED_TRACE(rows);
        Fill(rows, static_cast<unsigned>(rows));
        for (int round = 0; round < 2; ++round) {
            ExpectSortLikeFreshMemory(1);
            ExpectFilterLikeAStablePartition("x");
            ExpectSortLikeFreshMemory(4);
            ExpectSortLikeFreshMemory(2);
            ExpectFilterLikeAStablePartition("uuuu");
            ExpectSortLikeFreshMemory(4);
        }
    }
}

}  // namespace
}  // namespace brevink
