/*
 * Adds up the table's records by registrable domain and finds the records of chosen domains. It
 * reads the table in slices of records, so other threads can take the lock between slices.
 * SummariseDomains takes the domain names and host counts in one read. It then walks the records
 * through EachRecord, which gives up once the table's generation differs from the one first read.
 * RecordsOfDomains walks the records the same way for a generation the caller already holds.
 */
#include "table/domain_summary.h"

#include <algorithm>

namespace brevink {

namespace {

// With 150000 records, the slices are ids 0–65535, 65536–131071 and 131072–149999, and the third
// reports that there are no more.
constexpr uint32_t kRecordsPerRead = 1 << 16;

// Walks every record by id, a slice under the lock at a time; false when the table changed
// generation meanwhile or `stop` was asked for.
template <class Visit>
bool EachRecord(const LinkTable& table, uint64_t generation, std::stop_token stop, Visit&& visit) {
    for (uint32_t first = 0;; first += kRecordsPerRead) {
        if (stop.stop_requested()) {
            return false;
        }
        bool same = true;
        const bool more = table.ReadSlice([&](const LinkTable& rows) {
            same = rows.GenerationRead() == generation;
            // The end is worked out again in each slice, so records added between slices are
            // walked too. A generation change stops the walk instead.
            const auto end = static_cast<uint32_t>(
                std::min<size_t>(rows.RecordCount(), size_t{first} + kRecordsPerRead));
            for (uint32_t id = first; same && id < end; ++id) {
                visit(rows, rows.RowById(id));
            }
            return end < rows.RecordCount();
        });
        if (!same) {
            return false;
        }
        if (!more) {
            return true;
        }
    }
}

}  // namespace

DomainSummaries SummariseDomains(const LinkTable& table, std::stop_token stop) {
    DomainSummaries summary;
    table.Read([&](const LinkTable& rows) {
        summary.generation = rows.GenerationRead();
        summary.domains.resize(rows.DomainCount());
        for (uint32_t id = 0; id < rows.DomainCount(); ++id) {
            summary.domains[id].domainId = id;
            summary.domains[id].name = rows.DomainName(id);
        }
        for (uint32_t host = 0; host < rows.HostCount(); ++host) {
            ++summary.domains[rows.DomainOfHost(host)].hosts;
        }
    });
    summary.complete =
        EachRecord(table, summary.generation, stop, [&](const LinkTable&, const LinkRow& row) {
            // Records with a domain id past the names taken are skipped without making the summary
            // incomplete.
            if (row.domainId >= summary.domains.size()) {
                return;  // no host, or a domain that came after the names were taken
            }
            DomainSummary& domain = summary.domains[row.domainId];
            ++domain.links;
            domain.ticked += row.checked() ? 1 : 0;
            domain.kept += (row.marks & kMarkKept) != 0 ? 1 : 0;
            domain.maxRisk = std::max(domain.maxRisk, row.risk);
            if (domain.anchor.empty() && !row.anchor.empty()) {
                domain.anchor = row.anchor;
            }
            ++summary.records;
        });
    // Domains whose links came after the names were read have no row yet.
    std::erase_if(summary.domains, [](const DomainSummary& domain) { return domain.links == 0; });
    return summary;
}

std::vector<uint32_t> RecordsOfDomains(const LinkTable& table,
                                       const std::vector<uint32_t>& domainIds,
                                       uint64_t generation) {
    std::vector<bool> chosen;
    for (const uint32_t id : domainIds) {
        if (id != kNoHost) {
            // Ids equal to kNoHost are left out, so records without a host are never chosen.
            chosen.resize(std::max<size_t>(chosen.size(), size_t{id} + 1));
            chosen[id] = true;
        }
    }
    std::vector<uint32_t> ids;
    const bool same = EachRecord(table, generation, {}, [&](const LinkTable&, const LinkRow& row) {
        if (row.domainId < chosen.size() && chosen[row.domainId]) {
            ids.push_back(row.id);
        }
    });
    // An empty list comes back both when no record matched and when the generation changed.
    return same ? ids : std::vector<uint32_t>{};
}

}  // namespace brevink
