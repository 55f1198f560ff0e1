#pragma once
// What the keep-list keeps, and the one decision of what a disavow may send. Every path that
// sends or writes links for a disavow (the run, a retry, the disavow file) goes through
// ChooseDisavowable; nothing else decides.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace brevink {

enum class KeepKind { Host, Domain };

const char* KeepKindName(KeepKind kind);  // "host", "domain": the keep table's kind column

struct KeptHost {
    std::string host;     // the host or domain, canonical (ASCII)
    std::string addedAt;  // ISO 8601 UTC
    KeepKind kind = KeepKind::Host;
};

// A keep entry is a host (kept exactly: "加入保留名单" on a row) or a domain (kept with every
// subdomain: a "domain:" line of an imported keep-list). Both canonical (CanonicalHost).
struct KeepRules {
    std::unordered_set<std::string> hosts;
    std::unordered_set<std::string> domains;

    bool Empty() const { return hosts.empty() && domains.empty(); }
    // True when the canonical host is kept: listed as a host, or under a listed domain.
    bool KeepsHost(std::string_view host) const;
    // True when some kept host or domain lies under `domain` (or is it): a "domain:" line for it
    // would disavow something kept.
    bool KeepsSomethingUnder(std::string_view domain) const;
};

// KeepsSomethingUnder for many domains against a large keep-list: every kept host and domain
// and each domain it lies under, gathered once, so that each question is one look-up. Gives
// the same answers as `rules.KeepsSomethingUnder`; `rules` must outlive it and stay unchanged.
class KeptUnderIndex {
  public:
    explicit KeptUnderIndex(const KeepRules& rules);
    bool KeepsSomethingUnder(std::string_view domain) const;

  private:
    const KeepRules& rules_;
    std::unordered_set<std::string> underKept_;  // "a.b.com" kept gives "a.b.com", "b.com", "com"
};

struct DisavowChoice {
    std::vector<std::string> urls;  // to send, in their order
    size_t kept = 0;                // left out: the host is kept
    size_t unparsed = 0;            // left out: no host could be read (never guessed)
};

// The URLs that may be sent: those whose parsed host (UrlHost) is not kept. A URL the parser
// refuses is never sent, since nothing can say that its host is not kept.
DisavowChoice ChooseDisavowable(std::span<const std::string> urls, const KeepRules& rules);

}  // namespace brevink
