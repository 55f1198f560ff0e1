#pragma once
// The hosts and registrable domains of the link table's rows, each name stored once: a row holds
// a host id, a host knows its domain id. Ids count from 0 in the order the names first came;
// kNoHost stands for a URL without a host. Not thread-safe: the link table's lock guards it.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/text_arena.h"

namespace brevink {

inline constexpr uint32_t kNoHost = UINT32_MAX;

class HostTable final {
  public:
    // The id of `host` (canonical), added with its registrable domain `domain` when new.
    uint32_t Add(std::string_view host, std::string_view domain);

    std::string_view HostName(uint32_t hostId) const;      // "" for kNoHost or past the end
    std::string_view DomainName(uint32_t domainId) const;  // "" for kNoHost or past the end
    uint32_t DomainOfHost(uint32_t hostId) const;          // kNoHost for kNoHost or past the end
    size_t HostCount() const { return hosts_.size(); }
    size_t DomainCount() const { return domains_.size(); }
    size_t BytesHeld() const;

  private:
    struct Host {
        std::string_view name;
        uint32_t domainId = kNoHost;
    };
    uint32_t AddDomain(std::string_view domain);

    TextArena names_;
    std::vector<Host> hosts_;
    std::vector<std::string_view> domains_;
    std::unordered_map<std::string_view, uint32_t> hostIds_;
    std::unordered_map<std::string_view, uint32_t> domainIds_;
};

}  // namespace brevink
