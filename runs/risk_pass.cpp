#include "runs/risk_pass.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runs/lookup_loop.h"
#include "table/row_snapshot.h"
#include "web/url_model.h"

namespace brevink {
namespace {

constexpr size_t kChunk = 4096;  // records per hold of the table's lock

// What the host rules need, by host id of the link table: its name, its links, the hosts under
// its registrable domain, whether it is an IP address or on a blocklist.
struct HostFacts {
    std::vector<std::string> names;
    std::vector<std::string> domainNames;  // by domain id
    std::vector<uint32_t> links;
    std::vector<uint32_t> domainHosts;
    std::vector<uint8_t> isIp, blocked;
};

// Links per host, counted in chunks. False when stopped or the table changed.
bool CountLinks(const LinkTable& table, uint64_t generation, size_t records, HostFacts& facts,
                const std::stop_token& stop) {
    for (size_t first = 0; first < records; first += kChunk) {
        if (stop.stop_requested()) {
            return false;
        }
        const bool same = table.ReadSlice([&](const LinkTable& rows) {
            if (rows.GenerationRead() != generation) {
                return false;
            }
            facts.links.resize(rows.HostCount());
            for (size_t id = first; id < std::min(records, first + kChunk); ++id) {
                const uint32_t host = rows.RowById(static_cast<uint32_t>(id)).hostId;
                if (host != kNoHost) {
                    ++facts.links[host];
                }
            }
            return true;
        });
        if (!same) {
            return false;
        }
    }
    return true;
}

// Names and domains of the hosts, then what each host is.
void ReadHosts(const LinkTable& table, const RiskPassInputs& inputs, HostFacts& facts) {
    std::vector<uint32_t> domainOf;
    std::vector<uint32_t> hostsOfDomain;
    // Room made before the lock is taken: a vector of a million names that grows under the lock
    // moves them all there.
    const auto [hostCount, domainCount] = table.Read([](const LinkTable& rows) {
        return std::pair<size_t, size_t>(rows.HostCount(), rows.DomainCount());
    });
    facts.names.reserve(hostCount);
    domainOf.reserve(hostCount);
    hostsOfDomain.resize(domainCount, 0);
    // In chunks: a million hosts copied in one hold of the lock would stall the list.
    for (bool more = true; more;) {
        more = table.ReadSlice([&](const LinkTable& rows) {
            const size_t hosts = rows.HostCount();
            hostsOfDomain.resize(rows.DomainCount(), 0);
            const size_t end = std::min(hosts, facts.names.size() + kChunk);
            for (auto host = static_cast<uint32_t>(facts.names.size()); host < end; ++host) {
                facts.names.emplace_back(rows.HostName(host));
                domainOf.push_back(rows.DomainOfHost(host));
                if (domainOf.back() != kNoHost && domainOf.back() < hostsOfDomain.size()) {
                    ++hostsOfDomain[domainOf.back()];
                }
            }
            return end < hosts;
        });
    }
    facts.domainNames.reserve(domainCount);
    for (bool more = true; more;) {
        more = table.ReadSlice([&](const LinkTable& rows) {
            const size_t domains = rows.DomainCount();
            const size_t end = std::min(domains, facts.domainNames.size() + kChunk);
            for (auto domain = static_cast<uint32_t>(facts.domainNames.size()); domain < end;
                 ++domain) {
                facts.domainNames.emplace_back(rows.DomainName(domain));
            }
            return end < domains;
        });
    }
    const size_t hosts = facts.names.size();
    facts.links.resize(hosts);
    facts.domainHosts.resize(hosts);
    facts.isIp.resize(hosts);
    facts.blocked.resize(hosts);
    for (size_t host = 0; host < hosts; ++host) {
        facts.domainHosts[host] = domainOf[host] == kNoHost ? 1 : hostsOfDomain[domainOf[host]];
        facts.isIp[host] = IsIpAddress(facts.names[host]) ? 1 : 0;
        facts.blocked[host] = inputs.blocklisted && inputs.blocklisted(facts.names[host]) ? 1 : 0;
    }
}

// `scratch` holds the URL when the row keeps it in two pieces (valid until the next call).
RiskInput InputOf(const LinkRow& row, const HostFacts& facts, const RiskPassInputs& inputs,
                  std::string& scratch) {
    static const std::string unreachable = UnreachableHostText("");
    RiskInput input;
    input.url = row.url.Joined(scratch);
    input.anchor = row.anchor;
    input.title = row.title.starts_with(unreachable) ? std::string_view() : row.title;
    input.rank = row.rank;
    input.titleLooked = inputs.titlesLooked;
    input.rankLooked = inputs.ranksLooked;
    if (row.hostId < facts.names.size()) {
        input.host = facts.names[row.hostId];
        input.domain = row.domainId < facts.domainNames.size()
                           ? std::string_view(facts.domainNames[row.domainId])
                           : std::string_view();
        input.isIp = facts.isIp[row.hostId] != 0;
        input.blocklisted = facts.blocked[row.hostId] != 0;
        input.hostLinks = facts.links[row.hostId];
        input.domainHosts = facts.domainHosts[row.hostId];
    }
    return input;
}

}  // namespace

bool RunRiskPass(LinkTable& table, const RiskPassInputs& inputs, const std::stop_token& stop) {
    if (!inputs.scorer) {
        return true;
    }
    uint64_t generation = 0;  // plain variables: the lambdas below capture them
    size_t records = 0;
    table.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        records = rows.RecordCount();
    });
    HostFacts facts;
    if (!CountLinks(table, generation, records, facts, stop)) {
        return false;
    }
    ReadHosts(table, inputs, facts);
    // Each slice of rows is copied under the lock and scored after it is let go: the list
    // never waits for the scoring.
    const RowSnapshot all = TakeRows(table, false, records);
    if (all.generation != generation) {
        return false;
    }
    std::vector<uint32_t> ids;
    std::vector<uint8_t> scores;
    std::vector<uint64_t> reasons;
    std::string scratch;
    const SliceRead read = ReadSlices(
        table, all,
        [&](const LinkRow& row, size_t, std::string_view) {
            const RiskResult result = inputs.scorer->Score(InputOf(row, facts, inputs, scratch));
            ids.push_back(row.id);
            scores.push_back(result.score);
            reasons.push_back(result.reasons);
        },
        [&](size_t) {
            table.LetWaitersIn();
            table.SetRisk(ids, scores, reasons, generation);
            ids.clear();
            scores.clear();
            reasons.clear();
            return !stop.stop_requested();
        },
        kChunk);
    return read == SliceRead::Complete;
}

}  // namespace brevink
