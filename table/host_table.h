#pragma once
// The hosts, registrable domains and origins of the link table's rows, each name stored once.
// An origin is the text of a URL before its path as it was written ("http://WWW.a.com:81"); it
// knows its host, a host its domain, so a row holds one origin id and the rest of its URL. Ids
// count from 0 in the order the names first came; kNoHost stands for none. Not thread-safe: the
// link table's lock guards it.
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
    // The id of the origin `text` of a URL whose host is `hostId`, added when new.
    uint32_t AddOrigin(std::string_view text, uint32_t hostId);

    std::string_view HostName(uint32_t hostId) const;      // "" for kNoHost or past the end
    std::string_view DomainName(uint32_t domainId) const;  // "" for kNoHost or past the end
    uint32_t DomainOfHost(uint32_t hostId) const;          // kNoHost for kNoHost or past the end
    std::string_view OriginText(uint32_t originId) const;  // "" for kNoHost or past the end
    uint32_t HostOfOrigin(uint32_t originId) const;        // kNoHost for kNoHost or past the end
    size_t HostCount() const { return hosts_.size(); }
    size_t DomainCount() const { return domains_.size(); }
    size_t BytesHeld() const;

  private:
    struct Named {
        std::string_view name;
        uint32_t parent = kNoHost;  // a host's domain, an origin's host
    };
    uint32_t AddDomain(std::string_view domain);

    TextArena names_;
    std::vector<Named> hosts_;
    std::vector<std::string_view> domains_;
    std::vector<Named> origins_;
    std::unordered_map<std::string_view, uint32_t> hostIds_;
    std::unordered_map<std::string_view, uint32_t> domainIds_;
    // One origin text may, in odd URLs, stand before two hosts: each pair is an origin.
    std::unordered_multimap<std::string_view, uint32_t> originIds_;
};

}  // namespace brevink
