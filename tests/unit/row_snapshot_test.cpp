// Rows taken at a command's moment and read a slice at a time: which rows, in which order, with
// which ticks, and what a change of the table meanwhile does to the reading.
#include "table/row_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/csv_export.h"
#include "formats/disavow_file.h"
#include "formats/export_table.h"
#include "support/link_rows.h"
#include "table/sort_table.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;

struct Visited {
    std::vector<std::string> urls;
    std::vector<size_t> positions;
    std::vector<int> ticks;
    std::vector<std::string> titles;
};

// Reads the snapshot in slices of `slice` rows, calling `between(rowsDone)` after each.
SliceRead Visit(const LinkTable& table, const RowSnapshot& rows, Visited& seen, size_t slice,
                const std::function<void(size_t)>& between = {}) {
    return ReadSlices(
        table, rows,
        [&](const LinkRow& row, size_t position, std::string_view) {
            seen.urls.push_back(row.url.str());
            seen.positions.push_back(position);
            seen.ticks.push_back(row.checked() ? 1 : 0);
            seen.titles.emplace_back(row.title);
        },
        [&](size_t done) {
            if (between) {
                between(done);
            }
            return true;
        },
        slice);
}

std::vector<RowSpec> Rows(int count) {
    std::vector<RowSpec> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({.url = "http://h" + std::to_string(i) + ".example/",
                        .anchor = "a" + std::to_string(i),
                        .checked = i % 3 == 0});
    }
    return rows;
}

TEST(RowSnapshotTest, TakesTheShownOrderAndTheTickedRowsWithTheirPositions) {
    LinkTable table;
    AddRows(table, Rows(7));
    // Shown in reverse arrival order.
    ASSERT_TRUE(table.ApplyOrder({6, 5, 4, 3, 2, 1, 0}, table.Generation()));

    Visited all;
    EXPECT_EQ(Visit(table, TakeRows(table), all, 3), SliceRead::Complete);
    EXPECT_EQ(all.urls.front(), "http://h6.example/");
    EXPECT_EQ(all.positions, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(all.ticks, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));

    Visited ticked;
    EXPECT_EQ(Visit(table, TakeRows(table, true), ticked, 2), SliceRead::Complete);
    EXPECT_EQ(ticked.urls, (std::vector<std::string>{"http://h6.example/", "http://h3.example/",
                                                     "http://h0.example/"}));
    EXPECT_EQ(ticked.positions, (std::vector<size_t>{0, 3, 6}));

    Visited chosen;
    const RowSnapshot at = TakeRowsIn(table, {{5, 6}, {1, 2}, {99, 100}}, table.Generation());
    EXPECT_EQ(Visit(table, at, chosen, 8192), SliceRead::Complete);
    EXPECT_EQ(chosen.urls, (std::vector<std::string>{"http://h1.example/", "http://h5.example/"}));
    EXPECT_EQ(TakeRowsIn(table, {{0, 7}}, table.Generation() + 1).Size(), 0U);
    EXPECT_EQ(TakeRowsIn(table, {{2, 4}, {6, 100}}, table.Generation()).positions,
              (std::vector<uint32_t>{2, 3, 6}));
}

// The rows and ticks are the command's; rows that arrive later are not read, a title that
// arrives before its slice is; an emptied table ends the reading.
TEST(RowSnapshotTest, ChangesAfterTheSnapshotAreDefined) {
    LinkTable table;
    AddRows(table, Rows(10));
    const RowSnapshot rows = TakeRows(table);
    Visited seen;
    const SliceRead read = Visit(table, rows, seen, 4, [&](size_t done) {
        if (done == 4) {
            AddRows(table, Rows(5));                                  // a query appends
            table.Tick(TickOp::Invert, nullptr, table.Generation());  // every tick flips
            table.SetTitle(9, "late title");  // the last slice is read later
        }
    });
    EXPECT_EQ(read, SliceRead::Complete);
    EXPECT_EQ(seen.urls.size(), 10U);
    EXPECT_EQ(seen.ticks, (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(seen.titles.back(), "late title");

    // Rows that arrived after the count the command noted are left out.
    EXPECT_EQ(TakeRows(table, false, 10).Size(), 10U);
    EXPECT_EQ(TakeRows(table).Size(), 15U);

    Visited cut;
    EXPECT_EQ(Visit(table, TakeRows(table), cut, 4, [&](size_t) { table.Clear(); }),
              SliceRead::Emptied);
    EXPECT_EQ(cut.urls.size(), 4U);
}

TEST(RowSnapshotTest, AStopEndsTheReadingAfterTheSlice) {
    LinkTable table;
    AddRows(table, Rows(10));
    size_t visited = 0;
    const SliceRead read = ReadSlices(
        table, TakeRows(table), [&](const LinkRow&, size_t, std::string_view) { ++visited; },
        [](size_t done) { return done < 6; }, 3);
    EXPECT_EQ(read, SliceRead::Stopped);
    EXPECT_EQ(visited, 6U);
}

// The files made from slices are those made in one piece, at every slice size (the formats
// read the snapshot's ticks, not the table's).
TEST(RowSnapshotTest, FilesFromSlicesAreTheWholeFiles) {
    LinkTable table;
    AddRows(table, Rows(20000));
    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(table, 1, false, generation);
    ASSERT_TRUE(table.ApplyOrder(std::move(order), generation));
    const RowSnapshot all = TakeRows(table);
    const RowSnapshot ticked = TakeRows(table, true);
    const DisavowFileOptions options{"s", "d", true, nullptr};
    const std::string csv = ExportCsv(table, ExportRows::Ticked);
    const std::string text = ExportText(table);
    const std::string disavow = BuildDisavowFile(table, options).text;
    table.Tick(TickOp::Invert, nullptr, table.Generation());  // after the snapshots
    EXPECT_EQ(ExportCsv(table, ticked, {}).value, csv);
    EXPECT_EQ(ExportText(table, all, {}).value, text);
    EXPECT_EQ(BuildDisavowFile(table, all, options, {}).value.text, disavow);
    EXPECT_NE(BuildDisavowFile(table, options).text, disavow);
}

}  // namespace
}  // namespace brevink
