#pragma once
// The advanced filter: the rows whose chosen field meets a keyword condition move to the top,
// both groups keeping their order (a stable partition of the display order).
#include <string_view>

#include "table/link_state.h"
#include "table/sort_table.h"

namespace brevink {

enum class FilterField { Url = 1, Anchor = 2, Title = 3 };

// Whether the row's field contains the keyword: ASCII letters in either case, a match starting
// only on a character boundary. An empty field contains nothing, not even the empty keyword.
bool FieldContains(const LinkRow& row, FilterField field, std::string_view keyword);

// Applies the partition; returns the number of rows that met the condition.
size_t FilterTable(LinkTableState& state, FilterField field, std::string_view keyword,
                   bool notContaining, const OrderApplier& apply);

}  // namespace brevink
