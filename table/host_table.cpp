#include "table/host_table.h"

namespace brevink {

uint32_t HostTable::Add(std::string_view host, std::string_view domain) {
    if (host.empty()) {
        return kNoHost;
    }
    if (const auto found = hostIds_.find(host); found != hostIds_.end()) {
        return found->second;
    }
    const auto id = static_cast<uint32_t>(hosts_.size());
    const std::string_view name(names_.Store(host), host.size());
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

uint32_t HostTable::AddOrigin(std::string_view text, uint32_t hostId) {
    if (text.empty() || hostId >= hosts_.size()) {
        return kNoHost;
    }
    const auto [first, end] = originIds_.equal_range(text);
    for (auto at = first; at != end; ++at) {
        if (origins_[at->second].parent == hostId) {
            return at->second;
        }
    }
    const auto id = static_cast<uint32_t>(origins_.size());
    const std::string_view name = first != end ? origins_[first->second].name
                                               : std::string_view(names_.Store(text), text.size());
    origins_.push_back({name, hostId});
    originIds_.emplace(name, id);
    return id;
}

std::string_view HostTable::HostName(uint32_t hostId) const {
    return hostId < hosts_.size() ? hosts_[hostId].name : std::string_view();
}

std::string_view HostTable::DomainName(uint32_t domainId) const {
    return domainId < domains_.size() ? domains_[domainId] : std::string_view();
}

uint32_t HostTable::DomainOfHost(uint32_t hostId) const {
    return hostId < hosts_.size() ? hosts_[hostId].parent : kNoHost;
}

std::string_view HostTable::OriginText(uint32_t originId) const {
    return originId < origins_.size() ? origins_[originId].name : std::string_view();
}

uint32_t HostTable::HostOfOrigin(uint32_t originId) const {
    return originId < origins_.size() ? origins_[originId].parent : kNoHost;
}

size_t HostTable::BytesHeld() const {
    // A map node holds the next pointer, the key, the id and the cached hash; the buckets one
    // pointer each.
    const size_t node = sizeof(void*) + sizeof(std::string_view) + 2 * sizeof(uint64_t);
    const size_t entries = hostIds_.size() + domainIds_.size() + originIds_.size();
    const size_t buckets =
        hostIds_.bucket_count() + domainIds_.bucket_count() + originIds_.bucket_count();
    return names_.BytesHeld() + (hosts_.capacity() + origins_.capacity()) * sizeof(Named) +
           domains_.capacity() * sizeof(std::string_view) + entries * node +
           buckets * sizeof(void*);
}

}  // namespace brevink
