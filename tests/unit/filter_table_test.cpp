/*
 * Checks that filtering the link table on one field moves the rows whose field holds a keyword
 * (or, when asked, lacks it) to the top, keeps both groups in the order they were shown, and
 * returns how many rows moved up. A parameterised test runs each FilterCase through Filter and
 * compares the URL column and the count. Separate tests cover ASCII-only case folding, ticks and
 * ranks moving with their rows, filtering after a reordering, and an empty table.
 */
#include "table/filter_table.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "table/link_columns.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;
using test::ColumnOf;
using test::RowSpec;
using test::TicksOf;
using Urls = std::vector<std::string>;

// One scenario of four rows: the field and keyword to search, whether to take the rows without the
// keyword, the URL column expected afterwards, and the count of rows that met the condition.
struct FilterCase {
    const char* name;
    std::vector<RowSpec> rows;
    FilterField field;
    std::string keyword;
    bool notContaining;
    Urls urls;  // column 1 afterwards
    size_t matched;
};

// Filters the state's own table, so each test works on the rows it has just added.
size_t Filter(LinkTableState& state, FilterField field, std::string_view keyword,
              bool notContaining) {
    return FilterTable(state, field, keyword, notContaining, ApplyToTable(state.LinkRecords));
}

class FilterTableTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTableTest, MovesTheMatchingRowsToTheTopInTheirOrder) {
    const FilterCase& c = GetParam();
    LinkTableState state;
    AddRows(state.LinkRecords, c.rows);
    EXPECT_EQ(Filter(state, c.field, c.keyword, c.notContaining), c.matched);
    EXPECT_EQ(ColumnOf(state.LinkRecords, 1), c.urls);
    // Column 0 reads 1 to 4 whatever the order, so it numbers positions and does not move with the
    // row.
    EXPECT_EQ(ColumnOf(state.LinkRecords, 0), (Urls{"1", "2", "3", "4"}));
}

// Two of these URLs contain "seo" in some case, and every title is empty, which the empty-keyword
// cases rely on.
std::vector<RowSpec> SeoRows() {
    return {{"a.com"}, {"b.com/SEO"}, {"c.com"}, {"seo.d.com"}};
}

// The bytes of "啊啊" are B0 A1 B0 A1; A1 B0 ("“") sits across their boundary.
std::vector<RowSpec> BoundaryRows() {
    // Rows b and d hold the searched character; row a holds its bytes only across a character
    // boundary, so it must not match.
    return {
        {"a", Gb18030(u8"啊啊")}, {"b", Gb18030(u8"说“好”")}, {"c", "x"}, {"d", Gb18030(u8"“")}};
}

// Matching rows go first in their old order, then the rest in theirs: for "seo", b.com/SEO and
// seo.d.com rise and a.com, c.com follow. An empty keyword matches any field that holds text and
// no empty field, so on empty titles it matches none, or all four with notContaining, and the
// order stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterTableTest,
    ::testing::Values(
        FilterCase{"KeywordInAnyCase",
                   SeoRows(),
                   FilterField::Url,
                   "seo",
                   false,
                   {"b.com/SEO", "seo.d.com", "a.com", "c.com"},
                   2},
        FilterCase{"NotContaining",
                   SeoRows(),
                   FilterField::Url,
                   "seo",
                   true,
                   {"a.com", "c.com", "b.com/SEO", "seo.d.com"},
                   2},
        FilterCase{"MatchingNothingKeepsTheOrder",
                   SeoRows(),
                   FilterField::Url,
                   "zzz",
                   false,
                   {"a.com", "b.com/SEO", "c.com", "seo.d.com"},
                   0},
        FilterCase{"EmptyKeywordOnEmptyTitles",
                   SeoRows(),
                   FilterField::Title,
                   "",
                   false,
                   {"a.com", "b.com/SEO", "c.com", "seo.d.com"},
                   0},
        FilterCase{"EmptyKeywordOnEmptyTitlesNotContaining",
                   SeoRows(),
                   FilterField::Title,
                   "",
                   true,
                   {"a.com", "b.com/SEO", "c.com", "seo.d.com"},
                   4},
        FilterCase{"EmptyKeywordMatchesEveryFilledField",
                   {{"a"}, {"b", "x"}, {"c"}, {"d", "y"}},
                   FilterField::Anchor,
                   "",
                   false,
                   {"b", "d", "a", "c"},
                   2},
        FilterCase{"ChineseKeywordOnlyAtCharacterBoundaries",
                   BoundaryRows(),
                   FilterField::Anchor,
                   Gb18030(u8"“"),
                   false,
                   {"b", "d", "a", "c"},
                   2},
        FilterCase{"OnlyTheChosenField",
                   {{"seo1", "x"}, {"u2", "SeO", "seo"}, {"seo3"}, {.url = "u4"}},
                   FilterField::Anchor,
                   "seo",
                   false,
                   {"u2", "seo1", "seo3", "u4"},
                   1},
        FilterCase{"TitleField",
                   {{"u1", "", "SEO tips"}, {"u2"}, {"u3", "", "blog"}, {"u4", "", "seo"}},
                   FilterField::Title,
                   "Seo",
                   false,
                   {"u1", "u4", "u2", "u3"},
                   2},
        // The stored text is searched, not its display form: a line break is no blank.
        FilterCase{"StoredTextNotItsDisplayForm",
                   {{"u1", "a b"}, {"u2", "a\r\nb"}, {"u3", "a\tb"}, {"u4", "ab"}},
                   FilterField::Anchor,
                   "a b",
                   false,
                   {"u1", "u2", "u3", "u4"},
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

LinkRow RowWithUrl(std::string_view url) {
    LinkRow row;
    row.url = url;
    return row;
}

// Case folding covers ASCII letters only: "sEO" finds the trailing "Seo", but lowercase full-width
// letters do not find their uppercase forms. The last two checks pin the bytes the boundary rows
// depend on.
TEST(FilterTableFieldTest, OnlyAsciiLettersFoldCase) {
    // Full-width "ＳＥＯ" is not "seo", and a byte of a two-byte character is never folded.
    const std::string url = Gb18030(u8"ＳＥＯ") + "Seo";
    EXPECT_TRUE(FieldContains(RowWithUrl(url), FilterField::Url, "sEO"));
    EXPECT_FALSE(FieldContains(RowWithUrl(url), FilterField::Url, Gb18030(u8"ｓｅｏ")));
    EXPECT_EQ(Gb18030(u8"啊"), "\xB0\xA1");
    EXPECT_EQ(Gb18030(u8"“"), "\xA1\xB0");
}

// Ticks and the rank move with their rows: after the filter the ticks read 1,0,1,0 and rank 3 sits
// on b.seo at the top. A second filter changes no cell and no tick, because the matching rows
// already lead in order.
TEST(FilterTableTicksTest, TicksTravelAndASecondFilterChangesNothing) {
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    AddRows(table, {{.url = "a.com", .checked = true},
                    {.url = "b.seo", .rank = 3, .checked = true},
                    {"c.com"},
                    {"d.seo"}});
    Filter(state, FilterField::Url, "SEO", false);
    EXPECT_EQ(ColumnOf(table, 1), (Urls{"b.seo", "d.seo", "a.com", "c.com"}));
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(ColumnOf(table, 4), (Urls{"3", "", "", ""}));
    const std::vector<int> ticks = TicksOf(table);
    std::vector<Urls> columns;
    for (int column = 0; column < kLinkColumns; ++column) {
        columns.push_back(ColumnOf(table, column));
    }
    Filter(state, FilterField::Url, "SEO", false);
    for (int column = 0; column < kLinkColumns; ++column) {
        EXPECT_EQ(ColumnOf(table, column), columns[static_cast<size_t>(column)]);
    }
    EXPECT_EQ(TicksOf(table), ticks);
}

// The filter starts from the order on screen, not the order of adding: seo.cn comes before
// seo-long.com, and the pass on "cn" then lifts seo-long.com and bb.com above the two .cn rows.
TEST(FilterTableTicksTest, TheFilterPartitionsTheOrderOnScreen) {
    LinkTableState state;
    LinkTable& table = state.LinkRecords;
    AddRows(table, {{"seo-long.com"}, {"a.cn"}, {"seo.cn"}, {"bb.com"}});
    // Shown as a sort left them: seo.cn, a.cn, bb.com, seo-long.com.
    ASSERT_TRUE(table.ApplyOrder({2, 1, 3, 0}, table.Generation()));
    EXPECT_EQ(Filter(state, FilterField::Url, "seo", false), 2u);
    EXPECT_EQ(ColumnOf(table, 1), (Urls{"seo.cn", "seo-long.com", "a.cn", "bb.com"}));
    EXPECT_EQ(Filter(state, FilterField::Url, "cn", true), 2u);
    EXPECT_EQ(ColumnOf(table, 1), (Urls{"seo-long.com", "bb.com", "seo.cn", "a.cn"}));
}

// Even a not-containing filter on an empty table counts 0 and adds no rows.
TEST(FilterTableTicksTest, AnEmptyTableStaysEmpty) {
    LinkTableState state;
    EXPECT_EQ(Filter(state, FilterField::Title, "x", true), 0u);
    EXPECT_EQ(state.LinkRecords.RowCount(), 0u);
}

}  // namespace
}  // namespace brevink
