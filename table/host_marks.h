#pragma once
// Work on the link table by host (UrlHost of a row's URL): ticking the rows of the hosts of
// some rows, and the keep-list's mark (kMarkKept) on the rows of kept hosts. A row whose URL the
// parser refuses has no host: it is never matched to one, never kept, never ticked by host.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "table/keep_rules.h"
#include "table/link_table.h"

namespace brevink {

// The hosts of the rows at `positions`. `unparsed` (when given) receives how many of those rows
// have a URL the parser refuses (no host).
std::unordered_set<std::string> HostsOfRows(const LinkTable& table,
                                            const std::vector<size_t>& positions,
                                            size_t* unparsed = nullptr);

// Ticks every record (shown or hidden by a view filter) whose host is the host of one of the
// rows at `selected` (positions in table generation `generation`), as one change. Returns the rows
// of those hosts; `unparsed` (when given) receives how many selected rows have no host.
size_t TickSameHosts(LinkTable& table, const std::vector<size_t>& selected, uint64_t generation,
                     size_t* unparsed = nullptr);

// kMarkKept on the records from id `first` up to before `end` whose host `kept` keeps, and off on
// the others of them, in table generation `generation`. Only rows whose mark changes are
// written. Returns the rows of kept hosts in that range.
size_t MarkKeptRows(LinkTable& table, const KeepRules& kept, uint64_t generation, size_t first = 0,
                    size_t end = std::numeric_limits<size_t>::max());

}  // namespace brevink
