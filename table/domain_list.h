#pragma once
// A set of listed hosts and domains (a blocklist) and the one question asked of it: is a host,
// or a domain it lies under, listed? One hash look-up per label of the host, from the host up
// to its registrable domain (the labels above it are public suffixes, which no list names).
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace brevink {

class DomainList {
  public:
    DomainList() = default;
    // Canonical names (CanonicalHost: lower case, A-labels, no trailing dot).
    explicit DomainList(std::vector<std::string> names);

    void Add(std::string name);
    size_t Size() const { return names_.size(); }
    bool Empty() const { return names_.empty(); }

    // True when the canonical host, or a domain it lies under up to its registrable domain, is
    // listed. An IP address is only ever listed as itself.
    bool ListsHostOrParent(std::string_view host) const;
    // The same with the host's registrable domain already known (RegistrableDomain of it).
    bool ListsHostOrParent(std::string_view host, std::string_view domain) const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> names_;
};

}  // namespace brevink
