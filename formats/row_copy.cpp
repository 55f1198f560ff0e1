/*
 * Builds tab-separated clipboard text. The positions overload makes each position a one-row range,
 * snapshots those rows, and reads them through the snapshot overload. That overload writes each
 * column's cellText, with a tab between columns and a newline after the last.
 */
#include "formats/row_copy.h"

#include "table/link_columns.h"

namespace brevink {

std::string RowsAsTabText(const LinkTable& table, const std::vector<size_t>& positions) {
    std::vector<RowRange> ranges;
    ranges.reserve(positions.size());
    for (const size_t position : positions) {
        ranges.push_back({position, position + 1});
    }
    // An empty SliceDone is passed, and only the text is kept.
    return RowsAsTabText(table, TakeRowsIn(table, ranges, table.Generation()), {}).value;
}

SliceResult<std::string> RowsAsTabText(const LinkTable& table, const RowSnapshot& rows,
                                       const SliceDone& done) {
    SliceResult<std::string> text;
    // The reserve assumes about 160 bytes per row.
    text.value.reserve(rows.Size() * 160);
    text.read = ReadSlices(
        table, rows,
        [&](const LinkRow& row, size_t position, std::string_view) {
            for (const LinkColumnSpec& column : LinkColumnTable()) {
                text.value += column.cellText(row, position);
                // The last column (column + 1 == kLinkColumns) ends the row's line.
                text.value += column.column + 1 < kLinkColumns ? '\t' : '\n';
            }
        },
        done);
    return text;
}

}  // namespace brevink
