#pragma once
// The advanced filter: the rows whose chosen field meets a keyword condition move to the top,
// both groups keeping their order (a stable partition of the display order).
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "table/link_state.h"
#include "table/sort_table.h"

namespace brevink {

enum class FilterField { Url = 1, Anchor = 2, Title = 3 };

// Whether the row's field contains the keyword: ASCII letters in either case, a match starting
// only on a character boundary. An empty field contains nothing, not even the empty keyword.
bool FieldContains(const LinkRow& row, FilterField field, std::string_view keyword);

// Which records meet the condition, by id, in table generation `generation`.
struct FilterMatches {
    uint64_t generation = 0;
    std::vector<bool> matchOfId;
    bool complete = false;  // every record was asked: not stopped, the table not emptied
};

// Asks every record of table generation `generation` (the one the command saw), a slice under
// the table's lock at a time (any thread; the threads waiting for the lock go first between
// slices). Not complete when the table has another generation.
FilterMatches MatchRecords(const LinkTable& table, uint64_t generation, FilterField field,
                           std::string_view keyword, bool notContaining, std::stop_token stop = {});

// The partition of the display order as it is now by `matches`: the new order goes to `apply`;
// returns the number of rows shown that met the condition. None (nothing applied) when the
// matches are not whole or the table is no longer the one they were found in (emptied, rows
// added).
std::optional<size_t> ApplyMatches(LinkTableState& state, const FilterMatches& matches,
                                   const OrderApplier& apply);

// Both at once; returns the number of rows that met the condition.
size_t FilterTable(LinkTableState& state, FilterField field, std::string_view keyword,
                   bool notContaining, const OrderApplier& apply);

}  // namespace brevink
