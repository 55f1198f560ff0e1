/*
 * Matches link-table rows by host name: reads happen under the table's lock through Read, and
 * writes go through TickIds or SetMarkOfIds after that lock is let go. HostsAt gathers the hosts
 * of chosen rows. TickSameHosts then scans every record id and ticks each one whose host is in
 * that set. MarkKeptRows compares each record's kMarkKept bit with what KeepRules says and writes
 * only the differences. Both writers check the generation inside the read and pass it again to the
 * write, so a table cleared in between is left untouched.
 */
#include "table/host_marks.h"

#include <algorithm>

namespace brevink {

namespace {

// The hosts of the rows at `positions` (read under the table's lock); the rows without one are
// counted in `unparsed`.
std::unordered_set<std::string> HostsAt(const LinkTable& rows, const std::vector<size_t>& positions,
                                        size_t* unparsed) {
    std::unordered_set<std::string> hosts;
    size_t refused = 0;
    for (size_t position : positions) {
        // Positions past the current row count are skipped and are not counted as unparsed.
        if (position < rows.Size()) {
            const std::string_view host = rows.HostName(rows.Row(position).hostId);
            // HostName gives an empty name for kNoHost, which is how a row without a parsed host
            // shows up here.
            if (host.empty()) {
                ++refused;
            } else {
                hosts.emplace(host);
            }
        }
    }
    if (unparsed != nullptr) {
        *unparsed = refused;
    }
    return hosts;
}

}  // namespace

std::unordered_set<std::string> HostsOfRows(const LinkTable& table,
                                            const std::vector<size_t>& positions,
                                            size_t* unparsed) {
    std::unordered_set<std::string> hosts;
    // Read runs the lambda under the table's lock; the set is moved out so it can be returned
    // after the lock is released.
    table.Read([&](const LinkTable& rows) { hosts = HostsAt(rows, positions, unparsed); });
    return hosts;
}

size_t TickSameHosts(LinkTable& table, const std::vector<size_t>& selected, uint64_t generation,
                     size_t* unparsed) {
    if (unparsed != nullptr) {
        *unparsed = 0;
    }
    std::vector<uint32_t> ids;
    table.Read([&](const LinkTable& rows) {
        // A stale generation leaves ids empty, and the later TickIds call rejects that generation
        // as well, so nothing is ticked.
        if (rows.GenerationRead() != generation) {
            return;
        }
        const std::unordered_set<std::string> hosts = HostsAt(rows, selected, unparsed);
        if (hosts.empty()) {
            return;
        }
        // Scans record ids rather than positions, so rows hidden by the view filter are matched
        // too.
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            const std::string_view host = rows.HostName(rows.RowById(id).hostId);
            if (!host.empty() && hosts.contains(std::string(host))) {
                ids.push_back(id);
            }
        }
    });
    // Runs after Read has returned, so the write takes the lock on its own; TickIds checks the
    // generation again and ignores ids past the record count.
    table.TickIds(TickOp::Check, ids, generation);
    // Counts every matched row, including rows that were already ticked, not only the rows whose
    // tick changed.
    return ids.size();
}

size_t MarkKeptRows(LinkTable& table, const KeepRules& kept, uint64_t generation, size_t first,
                    size_t end) {
    std::vector<uint32_t> on;
    std::vector<uint32_t> off;
    size_t keptRows = 0;
    table.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != generation) {
            return;
        }
        // Clamps both ends to the record count: with first 500, end unbounded and 300 records,
        // last is 300 and the loop starts at 300, so it does nothing.
        const size_t last = std::min(end, rows.RecordCount());
        for (auto id = static_cast<uint32_t>(std::min(first, last)); id < last; ++id) {
            const LinkRow row = rows.RowById(id);
            // An empty rule set keeps nothing, so every kept mark in the range gets cleared.
            const bool isKept = !kept.Empty() && kept.KeepsHost(rows.HostName(row.hostId));
            keptRows += isKept ? 1 : 0;
            if (isKept != ((row.marks & kMarkKept) != 0)) {
                (isKept ? on : off).push_back(id);
            }
        }
    });
    // Both writes run after the read lock is released, and each checks the generation again.
    table.SetMarkOfIds(on, kMarkKept, true, generation);
    table.SetMarkOfIds(off, kMarkKept, false, generation);
    return keptRows;
}

}  // namespace brevink
