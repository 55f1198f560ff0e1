#pragma once
// Work on the link table by host (HostOf of a row's URL): ticking the rows of the hosts of
// some rows, and the keep-list's mark (kMarkKept) on the rows of kept hosts.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "table/link_table.h"

namespace brevink {

// The hosts of the rows at `positions`, without the empty one (a URL without a dot).
std::unordered_set<std::string> HostsOfRows(const LinkTable& table,
                                            const std::vector<size_t>& positions);

// Ticks every row whose host is the host of one of the rows at `selected` (positions in table
// generation `generation`), as one change. Returns the rows of those hosts.
size_t TickSameHosts(LinkTable& table, const std::vector<size_t>& selected, uint64_t generation);

// kMarkKept on the rows from `first` up to before `end` whose host is in `kept`, and off on
// the others of them, in table generation `generation`. Only rows whose mark changes are
// written. Returns the rows of kept hosts in that range.
size_t MarkKeptRows(LinkTable& table, const std::unordered_set<std::string>& kept,
                    uint64_t generation, size_t first = 0,
                    size_t end = std::numeric_limits<size_t>::max());

}  // namespace brevink
