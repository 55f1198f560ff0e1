#include "runs/risk_pass.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "runs/lookup_loop.h"
#include "web/url_model.h"

namespace brevink {
namespace {

constexpr size_t kChunk = 4096;  // records per hold of the table's lock
constexpr uint32_t kNone = UINT32_MAX;

// What the host rules need of each record: its host's index, and per host its name, domain,
// link count and what it is.
struct HostFacts {
    std::vector<uint32_t> hostOf;  // by record id; kNone when the URL has no host
    std::vector<std::string> names;
    std::vector<uint32_t> links;
    std::vector<std::string> domains;    // by host
    std::vector<uint32_t> domainHosts;   // by host: hosts under its registrable domain
    std::vector<uint8_t> isIp, blocked;  // by host
};

// The host of every record, from the URL model. False when stopped or the table changed.
bool ReadHosts(const LinkTable& table, uint64_t generation, size_t records, HostFacts& facts,
               const std::stop_token& stop) {
    std::unordered_map<std::string, uint32_t> index;
    facts.hostOf.assign(records, kNone);
    for (size_t first = 0; first < records; first += kChunk) {
        if (stop.stop_requested()) {
            return false;
        }
        const bool same = table.Read([&](const LinkTable& rows) {
            if (rows.GenerationRead() != generation) {
                return false;
            }
            for (size_t id = first; id < std::min(records, first + kChunk); ++id) {
                std::string host = UrlHost(rows.RowById(static_cast<uint32_t>(id)).url);
                if (host.empty()) {
                    continue;
                }
                const auto [at, added] = index.try_emplace(std::move(host), facts.names.size());
                if (added) {
                    facts.names.push_back(at->first);
                    facts.links.push_back(0);
                }
                facts.hostOf[id] = at->second;
                ++facts.links[at->second];
            }
            return true;
        });
        if (!same) {
            return false;
        }
    }
    return true;
}

void ReadDomains(HostFacts& facts, const RiskPassInputs& inputs) {
    const size_t hosts = facts.names.size();
    std::unordered_map<std::string, uint32_t> hostsOfDomain;
    facts.domains.resize(hosts);
    facts.isIp.resize(hosts);
    facts.blocked.resize(hosts);
    for (size_t host = 0; host < hosts; ++host) {
        facts.domains[host] = RegistrableDomain(facts.names[host]);
        ++hostsOfDomain[facts.domains[host]];
        facts.isIp[host] = IsIpAddress(facts.names[host]) ? 1 : 0;
        facts.blocked[host] = inputs.blocklisted && inputs.blocklisted(facts.names[host]) ? 1 : 0;
    }
    facts.domainHosts.resize(hosts);
    for (size_t host = 0; host < hosts; ++host) {
        facts.domainHosts[host] = hostsOfDomain[facts.domains[host]];
    }
}

RiskInput InputOf(const LinkRow& row, const HostFacts& facts, const RiskPassInputs& inputs) {
    static const std::string unreachable = UnreachableHostText("");
    RiskInput input;
    input.url = row.url;
    input.anchor = row.anchor;
    input.title = row.title.starts_with(unreachable) ? std::string_view() : row.title;
    input.rank = row.rank;
    input.titleLooked = inputs.titlesLooked;
    input.rankLooked = inputs.ranksLooked;
    const uint32_t host = facts.hostOf[row.id];
    if (host != kNone) {
        input.host = facts.names[host];
        input.domain = facts.domains[host];
        input.isIp = facts.isIp[host] != 0;
        input.blocklisted = facts.blocked[host] != 0;
        input.hostLinks = facts.links[host];
        input.domainHosts = facts.domainHosts[host];
    }
    return input;
}

}  // namespace

bool RunRiskPass(LinkTable& table, const RiskPassInputs& inputs, const std::stop_token& stop) {
    if (!inputs.scorer) {
        return true;
    }
    const auto [generation, records] = table.Read([](const LinkTable& rows) {
        return std::pair<uint64_t, size_t>(rows.GenerationRead(), rows.Size());
    });
    HostFacts facts;
    if (!ReadHosts(table, generation, records, facts, stop)) {
        return false;
    }
    ReadDomains(facts, inputs);
    std::vector<uint32_t> ids;
    std::vector<uint8_t> scores;
    std::vector<uint64_t> reasons;
    for (size_t first = 0; first < records; first += kChunk) {
        if (stop.stop_requested()) {
            return false;
        }
        ids.clear();
        scores.clear();
        reasons.clear();
        table.Read([&](const LinkTable& rows) {
            if (rows.GenerationRead() != generation) {
                return;
            }
            for (size_t id = first; id < std::min(records, first + kChunk); ++id) {
                const LinkRow row = rows.RowById(static_cast<uint32_t>(id));
                const RiskResult result = inputs.scorer->Score(InputOf(row, facts, inputs));
                ids.push_back(row.id);
                scores.push_back(result.score);
                reasons.push_back(result.reasons);
            }
        });
        if (ids.empty()) {
            return false;
        }
        table.SetRisk(ids, scores, reasons, generation);
    }
    return true;
}

}  // namespace brevink
