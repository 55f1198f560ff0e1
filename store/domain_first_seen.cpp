/*
 * Maps each registrable domain in an account's site link history to the start of the query that
 * first saw one of its links. Link URLs are cut to their origins, each origin's domain is parsed
 * once, and the smallest first_seen_query is kept per domain; each such query's started_at is then
 * read once and cached.
 */
#include "store/domain_first_seen.h"

#include <sqlite3.h>

#include <cstdint>

#include "table/page_origins.h"
#include "web/url_model.h"

namespace brevink {

std::unordered_map<std::string, std::string> DomainsFirstSeen(JournalDb& db,
                                                              const std::string& account,
                                                              const std::string& site) {
    const auto lock = db.Lock();
    Statement links(db,
                    "SELECT url, first_seen_query FROM link_seen WHERE account = ?1 AND site = ?2");
    links.Bind(1, ToJournalText(account)).Bind(2, ToJournalText(site));
    // The links of one origin share a domain: each origin is parsed once.
    std::unordered_map<std::string, std::string> domainOfOrigin;
    std::unordered_map<std::string, int64_t> firstQuery;
    while (links.Step() == SQLITE_ROW) {
        const std::string url = FromJournalText(links.Text(0));
        auto [at, added] = domainOfOrigin.try_emplace(url.substr(0, OriginLength(url)));
        if (added) {
            const std::string host = UrlHost(at->first);
            // No host gives an empty domain, and the links of that origin are skipped.
            at->second = host.empty() ? std::string() : RegistrableDomain(host);
        }
        if (at->second.empty()) {
            continue;
        }
        const int64_t query = links.Int(1);
        auto [first, isNew] = firstQuery.try_emplace(at->second, query);
        // Links first seen by queries 7 and 3 leave 3.
        if (!isNew && query < first->second) {
            first->second = query;
        }
    }
    Statement started(db, "SELECT started_at FROM query WHERE id = ?1");
    std::unordered_map<int64_t, std::string> startOf;
    std::unordered_map<std::string, std::string> firstSeen;
    for (const auto& [domain, query] : firstQuery) {
        auto [at, added] = startOf.try_emplace(query);
        if (added) {
            // Reset before rebinding, because the statement was stepped for the previous query.
            started.Reset();
            if (started.Bind(1, query).Step() == SQLITE_ROW) {
                at->second = started.Text(0);
            }
        }
        // A query with no row or no start leaves its domain out.
        if (!at->second.empty()) {
            firstSeen.emplace(domain, at->second);
        }
    }
    return firstSeen;
}

}  // namespace brevink
