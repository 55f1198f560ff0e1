/*
 * Decides whether a host is kept: either it is listed exactly in hosts, or it or one of its
 * dot-suffixes is listed in domains. KeptUnderIndex computes every dot-suffix of every kept entry
 * in advance, so KeepsSomethingUnder becomes one set look-up instead of scanning both sets.
 * ChooseDisavowable sorts each URL into sent, kept or unparsed by its parsed host.
 */
#include "table/keep_rules.h"

#include "web/url_model.h"

namespace brevink {

const char* KeepKindName(KeepKind kind) {
    return kind == KeepKind::Domain ? "domain" : "host";
}

bool KeepRules::KeepsHost(std::string_view host) const {
    if (host.empty()) {
        return false;
    }
    if (hosts.contains(std::string(host))) {
        return true;
    }
    if (domains.empty()) {
        return false;
    }
    // The host itself and each parent: "a.b.example.com", "b.example.com", "example.com", "com".
    for (size_t at = 0; at != std::string_view::npos;) {
        // For "a.b.com" this tries "a.b.com", then "b.com", then "com".
        if (domains.contains(std::string(host.substr(at)))) {
            return true;
        }
        const size_t dot = host.find('.', at);
        // After the last label there is no dot, so at becomes npos and the loop ends.
        at = dot == std::string_view::npos ? dot : dot + 1;
    }
    return false;
}

bool KeepRules::KeepsSomethingUnder(std::string_view domain) const {
    // Covers both a domain kept itself and a domain lying under a kept domain.
    if (KeepsHost(domain)) {
        return true;
    }
    for (const std::string& host : hosts) {
        if (HostUnderDomain(host, domain)) {
            return true;
        }
    }
    for (const std::string& kept : domains) {
        if (HostUnderDomain(kept, domain)) {
            return true;
        }
    }
    return false;
}

KeptUnderIndex::KeptUnderIndex(const KeepRules& rules) : rules_(rules) {
    for (const auto* entries : {&rules.hosts, &rules.domains}) {
        for (const std::string& kept : *entries) {
            for (size_t at = 0; at != std::string::npos;) {
                // Example: after "a.b.com" has added "a.b.com", "b.com" and "com", a later
                // "c.b.com" adds its own name and then stops at "b.com".
                if (!underKept_.emplace(kept, at).second) {
                    break;  // this suffix and the shorter ones are there already
                }
                const size_t dot = kept.find('.', at);
                at = dot == std::string::npos ? dot : dot + 1;
            }
        }
    }
}

bool KeptUnderIndex::KeepsSomethingUnder(std::string_view domain) const {
    // An empty domain is never kept, matching KeepsHost's answer for an empty host.
    return !domain.empty() &&
           (rules_.KeepsHost(domain) || underKept_.contains(std::string(domain)));
}

DisavowChoice ChooseDisavowable(std::span<const std::string> urls, const KeepRules& rules) {
    DisavowChoice choice;
    choice.urls.reserve(urls.size());
    for (const std::string& url : urls) {
        const std::string host = UrlHost(url);
        // Checked before the keep test, so a URL without a host is counted as unparsed and never
        // sent.
        if (host.empty()) {
            ++choice.unparsed;
        } else if (rules.KeepsHost(host)) {
            ++choice.kept;
        } else {
            choice.urls.push_back(url);
        }
    }
    return choice;
}

}  // namespace brevink
