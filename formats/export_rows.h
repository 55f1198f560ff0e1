#pragma once
// Which rows of the list an export writes: every row, or the ticked ones (each keeps its ID,
// its position in the list).
#include "table/link_table.h"

namespace brevink {

enum class ExportRows { All, Ticked };

inline bool IsExported(const LinkRow& row, ExportRows rows) {
    return rows == ExportRows::All || row.checked();
}

}  // namespace brevink
