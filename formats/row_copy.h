#pragma once
// Rows of the link table as text for the clipboard: one line per row, every column as the
// list shows it, separated by tabs, so that a spreadsheet pastes them into cells.
#include <string>
#include <vector>

#include "table/link_table.h"
#include "table/row_snapshot.h"

namespace brevink {

// The rows at `positions` (display positions, in the order given), each line ended by "\n".
// Cells are display texts, so no tab or line break of a page splits a cell.
std::string RowsAsTabText(const LinkTable& table, const std::vector<size_t>& positions);
// The rows of a snapshot, read a slice at a time (whole only when the reading completed).
SliceResult<std::string> RowsAsTabText(const LinkTable& table, const RowSnapshot& rows,
                                       const SliceDone& done);

}  // namespace brevink
