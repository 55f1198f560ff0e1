#pragma once
// The column sort: a stable bucket sort of the rows by one of their integer keys, as a new
// display order. No texts are compared, nothing is copied.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "table/link_state.h"

namespace brevink {

// Puts a new display order (record ids, top to bottom) in place; the list on screen does it
// with one layout change, the core without a list straight into the table.
using OrderApplier = std::function<void(std::vector<uint32_t> order, uint64_t generation)>;
OrderApplier ApplyToTable(LinkTable& table);

// False while a run may still write rows (before the first run, in the page phase and while
// lookups run).
bool CanReorderTable(const LinkTableState& state);

// Positions 0..n-1 in stable ascending order of their keys; every negative key (a rank never
// looked up is -1) belongs to one group below key 0. Linear in n: no comparisons.
std::vector<size_t> StableOrderByKey(const std::vector<int>& keys);

// The sort key of a row for a list column (its LinkColumnSpec::sortKey; 0 for a column that
// does not sort).
int SortKeyOf(const LinkRow& row, int column);

// Every row in the order it arrived in (record ids ascending).
std::vector<uint32_t> ArrivalOrder(const LinkTable& table, uint64_t& generation);

// The display order by the key of `column`. Descending is the exact reverse of the
// ascending result, ties included. With `scratch`, the sort works in that memory (and its
// prepared result becomes the order); without, in its own.
std::vector<uint32_t> SortedOrder(const LinkTable& table, int column, bool ascending,
                                  uint64_t& generation, OrderScratch* scratch = nullptr);

enum class HeaderClick { Refused, Ignored, Sorted, Restored };

// A click on the header of `column`: refused while reordering is not allowed; on the "ID"
// column the rows go back to the order they arrived in (Restored); on a column with a sort key
// the column's direction flips and the table is sorted; ignored for any other column.
HeaderClick OnHeaderClicked(LinkTableState& state, int column, const OrderApplier& apply);

}  // namespace brevink
