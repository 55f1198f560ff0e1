#pragma once
// Which rows of the list an export writes: every row, or the ticked ones (each keeps its ID,
// its position in the list). Exports read every record in the list's order, the rows a view
// filter hides included: hiding a row does not take it out of a file.
#include "table/link_table.h"

namespace brevink {

enum class ExportRows { All, Ticked };

inline bool IsExported(const LinkRow& row, ExportRows rows) {
    return rows == ExportRows::All || row.checked();
}

}  // namespace brevink
