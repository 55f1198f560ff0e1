#pragma once
// The links of the table added up by registrable domain: the rows of the 外链域名 window. Worked
// out off the UI thread, a slice of records under the table's lock at a time.
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "table/link_table.h"

namespace brevink {

struct DomainSummary {
    uint32_t domainId = kNoHost;
    std::string name;    // the registrable domain (ASCII)
    std::string anchor;  // the first non-empty anchor of its links (internal code page)
    uint32_t links = 0;
    uint32_t hosts = 0;   // distinct hosts of its links
    uint32_t ticked = 0;  // links ticked
    uint32_t kept = 0;    // links of kept hosts
    int maxRisk = -1;     // the highest score of its links; -1 while none is scored
};

struct DomainSummaries {
    uint64_t generation = 0;
    size_t records = 0;
    bool complete = false;  // false: stopped, or the table was emptied meanwhile
    // One per domain with links, in domain id order; links without a host are left out.
    std::vector<DomainSummary> domains;
};

DomainSummaries SummariseDomains(const LinkTable& table, std::stop_token stop = {});

// The ids of the records whose registrable domain is one of `domainIds`, in the generation
// given (none when the table has changed generation since).
std::vector<uint32_t> RecordsOfDomains(const LinkTable& table,
                                       const std::vector<uint32_t>& domainIds, uint64_t generation);

}  // namespace brevink
