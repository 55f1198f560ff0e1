/*
 * Writes the link list as plain text. ExportText walks a snapshot's rows through ReadSlices and
 * writes, for each row, the cells of the columns flagged original, each followed by the separator.
 * ExportTable saves the full list with WriteFileAtomically.
 */
#include "formats/export_table.h"

#include "table/link_columns.h"

namespace brevink {

std::string ExportText(const LinkTable& table, ExportRows chosen) {
    // For ExportRows::Ticked, the snapshot is taken ticked-only.
    return ExportText(table, TakeRows(table, chosen == ExportRows::Ticked), {}).value;
}

SliceResult<std::string> ExportText(const LinkTable& table, const RowSnapshot& rows,
                                    const SliceDone& done) {
    static const std::string kSeparator = "----";
    SliceResult<std::string> text;
    text.read = ReadSlices(
        table, rows,
        [&](const LinkRow& row, size_t position, std::string_view) {
            for (const LinkColumnSpec& column : LinkColumnTable()) {
                // Only the columns marked original are written, in LinkColumnTable's order.
                if (column.original) {
                    text.value += column.cellText(row, position);
                    text.value += kSeparator;
                }
            }
            text.value += "\r\n";
        },
        done);
    return text;
}

// Calls ExportText with its default, so every row is written.
FileWriteResult ExportTable(const LinkTable& table, const std::string& path) {
    return WriteFileAtomically(path, ExportText(table));
}

}  // namespace brevink
