/*
 * Checks the column table that the link list is drawn from. The first five columns must keep their
 * position, caption, default width and whether they sort, while later columns may be added after
 * them. Every entry must describe its own index, have a cell function, a positive width and a
 * caption, and LinkColumnAt must hand out pointers into that same table. A final test fills a
 * LinkTable and checks that cell text, sort keys and the "----" export are all derived from the
 * same stored rows.
 */
#include "table/link_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/export_table.h"
#include "support/link_rows.h"
#include "table/sort_table.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;

// What every reader of the column table relies on for the five columns the list has always
// had: their order, captions and default widths, and which of them sort.
struct OriginalColumn {
    LinkColumn column;
    const char* caption;
    int width;
    // True when the column is expected to have a sort key, compared against sortKey != nullptr.
    bool sorts;
};

constexpr OriginalColumn kOriginals[] = {
    {.column = kIdColumn, .caption = "ID", .width = 80, .sorts = false},
    {.column = kUrlColumn, .caption = "外链URL", .width = 150, .sorts = true},
    {.column = kAnchorColumn, .caption = "锚文本", .width = 100, .sorts = true},
    {.column = kTitleColumn, .caption = "外链网页标题", .width = 185, .sorts = true},
    {.column = kRankColumn, .caption = "百度权重", .width = 65, .sorts = true},
};

TEST(LinkColumnsTest, TheFiveOriginalColumnsKeepTheirPlaceCaptionAndWidth) {
    const auto columns = LinkColumnTable();
    // ASSERT_GE rather than ASSERT_EQ: columns added after the five originals do not fail this
    // test, but any column inserted before them would.
    ASSERT_GE(columns.size(), std::size(kOriginals));
    for (size_t i = 0; i < std::size(kOriginals); ++i) {
        const OriginalColumn& expected = kOriginals[i];
        const LinkColumnSpec& column = columns[i];
        SCOPED_TRACE(expected.caption);
        EXPECT_EQ(column.column, expected.column);
        EXPECT_STREQ(column.caption, expected.caption);
        EXPECT_EQ(column.defaultWidth, expected.width);
        EXPECT_EQ(column.sortKey != nullptr, expected.sorts);
        EXPECT_EQ(column.alignment, CellAlignment::Left);
        EXPECT_TRUE(column.original);
    }
}

TEST(LinkColumnsTest, EveryRowDescribesItsOwnPlaceAndShowsText) {
    const auto columns = LinkColumnTable();
    ASSERT_EQ(columns.size(), static_cast<size_t>(kLinkColumns));
    for (int i = 0; i < kLinkColumns; ++i) {
        const LinkColumnSpec* column = LinkColumnAt(i);
        ASSERT_NE(column, nullptr);
        // The pointer must be the table's own entry, not a copy; indexes -1 and kLinkColumns give
        // nullptr.
        EXPECT_EQ(column, &columns[static_cast<size_t>(i)]);
        EXPECT_EQ(column->column, i);
        EXPECT_NE(column->cellText, nullptr);
        EXPECT_GT(column->defaultWidth, 0);
        EXPECT_NE(std::string(column->caption), "");
    }
    EXPECT_EQ(LinkColumnAt(-1), nullptr);
    EXPECT_EQ(LinkColumnAt(kLinkColumns), nullptr);
}

// The table's cells, the sort keys and the "----" export all come from the rows of the table.
TEST(LinkColumnsTest, CellsSortKeysAndTheExportReadTheSameRows) {
    LinkTable table;
    AddRows(
        table,
        {{"http://a.com/\tx", Gb18030(u8"锚\n"), "title", 7}, {"u", "", "", kRankEmpty}, {"v"}});
    const uint32_t ids[] = {0, 1};
    const uint8_t scores[] = {0, 85};
    const uint64_t reasons[] = {0, 5};
    table.SetRisk(ids, scores, reasons, table.Generation());
    // Displayed cells: ids count from 1, the tab and newline show as spaces, kRankEmpty shows
    // nothing, a score of 0 shows "0", and the third row, given no score, shows an empty risk
    // cell.
    const std::vector<std::vector<std::string>> cells = {
        {"1", "http://a.com/ x", Gb18030(u8"锚 "), "title", "7", "0"},
        {"2", "u", "", "", "", "85"},
        {"3", "v", "", "", "", ""},
    };
    const std::vector<std::vector<int>> keys = {
        {0, 15, static_cast<int>(Gb18030(u8"锚\n").size()), 5, 7, 0},
        {0, 1, 0, 0, 0, 85},
        {0, 1, 0, 0, -1, -1},
    };
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            for (int column = 0; column < kLinkColumns; ++column) {
                SCOPED_TRACE(testing::Message() << "row " << position << " column " << column);
                EXPECT_EQ(SortKeyOf(rows.Row(position), column), keys[position][column]);
            }
        }
    });
    // The "----" export writes the five original columns only.
    std::string exported;
    for (size_t position = 0; position < cells.size(); ++position) {
        for (int column = 0; column < kLinkColumns; ++column) {
            EXPECT_EQ(table.Cell(position, column), cells[position][column]);
            // Only columns up to kRankColumn are written, each followed by "----", so the third
            // row exports as "3----v----" then three more "----" and "\r\n"; the risk column is
            // left out.
            exported += column <= kRankColumn ? cells[position][column] + "----" : "";
        }
        exported += "\r\n";
    }
    // A column index past the end gives an empty cell.
    EXPECT_EQ(table.Cell(0, kLinkColumns), "");
    EXPECT_EQ(ExportText(table), exported);
}

}  // namespace
}  // namespace brevink
