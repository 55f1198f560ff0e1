/*
 * Stores each host and domain name once in a TextArena; the vectors and maps hold string_views
 * into that stored copy, and ids are vector indexes. Add gives a new host its domain id when the
 * host is first seen. A later Add of the same host returns the old id and ignores the domain
 * passed in. Lookups by id answer an empty name or kNoHost outside the range.
 */
#include "table/host_table.h"

namespace brevink {

uint32_t HostTable::Add(std::string_view host, std::string_view domain) {
    // An empty host stores nothing and maps to kNoHost.
    if (host.empty()) {
        return kNoHost;
    }
    if (const auto found = hostIds_.find(host); found != hostIds_.end()) {
        return found->second;
    }
    const auto id = static_cast<uint32_t>(hosts_.size());
    // The map key must view the arena's copy rather than the caller's buffer, which may not
    // outlive the call.
    const std::string_view name(names_.Store(host), host.size());
    // With no domain given, the host serves as its own domain, so DomainOfHost always has
    // something to name.
    hosts_.push_back({name, AddDomain(domain.empty() ? host : domain)});
    hostIds_.emplace(name, id);
    return id;
}

uint32_t HostTable::AddDomain(std::string_view domain) {
    if (const auto found = domainIds_.find(domain); found != domainIds_.end()) {
        return found->second;
    }
    const auto id = static_cast<uint32_t>(domains_.size());
    const std::string_view name(names_.Store(domain), domain.size());
    domains_.push_back(name);
    domainIds_.emplace(name, id);
    return id;
}

std::string_view HostTable::HostName(uint32_t hostId) const {
    return hostId < hosts_.size() ? hosts_[hostId].name : std::string_view();
}

std::string_view HostTable::DomainName(uint32_t domainId) const {
    return domainId < domains_.size() ? domains_[domainId] : std::string_view();
}

uint32_t HostTable::DomainOfHost(uint32_t hostId) const {
    return hostId < hosts_.size() ? hosts_[hostId].domainId : kNoHost;
}

size_t HostTable::BytesHeld() const {
    // A map node holds the key, the id and the next pointer; the buckets one pointer each.
    const size_t node = sizeof(void*) + sizeof(std::string_view) + sizeof(uint64_t) + 16;
    const size_t entries = hostIds_.size() + domainIds_.size();
    return names_.BytesHeld() + hosts_.capacity() * sizeof(Host) +
           domains_.capacity() * sizeof(std::string_view) + entries * node +
           (hostIds_.bucket_count() + domainIds_.bucket_count()) * sizeof(void*);
}

}  // namespace brevink
