#include "table/host_marks.h"

#include <algorithm>

namespace brevink {

std::unordered_set<std::string> HostsOfRows(const LinkTable& table,
                                            const std::vector<size_t>& positions) {
    std::unordered_set<std::string> hosts;
    table.Read([&](const LinkTable& rows) {
        for (size_t position : positions) {
            if (position < rows.Size()) {
                std::string host = HostOf(std::string(rows.Row(position).url));
                if (!host.empty()) {
                    hosts.insert(std::move(host));
                }
            }
        }
    });
    return hosts;
}

size_t TickSameHosts(LinkTable& table, const std::vector<size_t>& selected, uint64_t generation) {
    std::vector<size_t> positions;
    table.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != generation) {
            return;
        }
        std::unordered_set<std::string> hosts;
        for (size_t position : selected) {
            if (position < rows.Size()) {
                hosts.insert(HostOf(std::string(rows.Row(position).url)));
            }
        }
        hosts.erase(std::string());
        if (hosts.empty()) {
            return;
        }
        for (size_t position = 0; position < rows.Size(); ++position) {
            if (hosts.contains(HostOf(std::string(rows.Row(position).url)))) {
                positions.push_back(position);
            }
        }
    });
    table.Tick(TickOp::Check, &positions, generation);
    return positions.size();
}

size_t MarkKeptRows(LinkTable& table, const std::unordered_set<std::string>& kept,
                    uint64_t generation, size_t first, size_t end) {
    std::vector<size_t> on;
    std::vector<size_t> off;
    size_t keptRows = 0;
    table.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != generation) {
            return;
        }
        for (size_t position = first; position < std::min(end, rows.Size()); ++position) {
            const LinkRow row = rows.Row(position);
            const bool isKept = !kept.empty() && kept.contains(HostOf(std::string(row.url)));
            keptRows += isKept ? 1 : 0;
            if (isKept != ((row.marks & kMarkKept) != 0)) {
                (isKept ? on : off).push_back(position);
            }
        }
    });
    table.SetMark(on, kMarkKept, true, generation);
    table.SetMark(off, kMarkKept, false, generation);
    return keptRows;
}

}  // namespace brevink
