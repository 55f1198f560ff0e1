#pragma once
// The link list's columns in display order, as one table: each row gives a column's caption,
// default width, cell text, sort key and alignment. The link table's cells, the list model,
// the column sort, the window layout and the saved column widths all read this table, so a new
// column is one enum value, one row and the record data it shows.
#include <cstddef>
#include <span>
#include <string>

#include "table/link_table.h"

namespace brevink {

// A column's place in the list (0 is the leftmost); kLinkColumns counts them.
enum LinkColumn : int {
    kIdColumn,
    kUrlColumn,
    kAnchorColumn,
    kTitleColumn,
    kRankColumn,
    kRiskColumn,  // the risk score, 0-100 (empty until scored)
    kLinkColumns
};

enum class CellAlignment { Left, Right };

struct LinkColumnSpec {
    LinkColumn column = kIdColumn;
    const char* caption = "";  // UTF-8
    int defaultWidth = 0;      // pixels, at the window's default size
    // The cell's text in the internal code page, as the list shows it.
    std::string (*cellText)(const LinkRow& row, size_t position) = nullptr;
    // The integer the column sorts by; null for a column whose header click does not sort.
    int (*sortKey)(const LinkRow& row) = nullptr;
    CellAlignment alignment = CellAlignment::Left;
    // One of the five columns the list has always had: the "----" export writes these only,
    // so its format stays when columns are added.
    bool original = false;
};

// Every column, in display order (row i describes column i).
std::span<const LinkColumnSpec> LinkColumnTable();
// The column at `column`, or null outside the list.
const LinkColumnSpec* LinkColumnAt(int column);

}  // namespace brevink
