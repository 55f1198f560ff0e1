/*
 * Numbers a page's distinct hosts, their registrable domains and distinct origin texts paired with
 * a host, in order of first use, and gives each link the index of its origin.
 */
#include "table/page_origins.h"

#include <unordered_map>

#include "web/url_model.h"

namespace brevink {

size_t OriginLength(std::string_view url) {
    size_t from = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos && url.find_first_of("/?#") > scheme) {
        from = scheme + 3;
    }
    const size_t end = url.find_first_of("/?#", from);
    return end == std::string_view::npos ? url.size() : end;
}

PageOrigins OriginsOf(const std::vector<InboundLink>& links) {
    PageOrigins page;
    page.originOfLink.reserve(links.size());
    std::unordered_map<std::string, uint32_t> hostIndex;
    // The keys are views into the links' URLs, as are the stored origins, so both need the links
    // to outlive their use.
    std::unordered_map<std::string_view, std::vector<uint32_t>> originIndex;
    for (const InboundLink& link : links) {
        std::string host = UrlHost(link.url);
        if (host.empty()) {
            page.originOfLink.push_back(UINT32_MAX);
            continue;
        }
        const auto [hostAt, newHost] =
            hostIndex.try_emplace(host, static_cast<uint32_t>(page.hosts.size()));
        if (newHost) {
            page.domains.push_back(RegistrableDomain(host));
            page.hosts.push_back(std::move(host));
        }
        const std::string_view origin(link.url.data(), OriginLength(link.url));
        std::vector<uint32_t>& sameText = originIndex[origin];
        uint32_t found = UINT32_MAX;
        // Origins with the same text are told apart by host, so one text can have one entry per
        // host.
        for (const uint32_t index : sameText) {
            if (page.hostOfOrigin[index] == hostAt->second) {
                found = index;
            }
        }
        if (found == UINT32_MAX) {
            found = static_cast<uint32_t>(page.origins.size());
            sameText.push_back(found);
            page.origins.push_back(origin);
            page.hostOfOrigin.push_back(hostAt->second);
        }
        page.originOfLink.push_back(found);
    }
    return page;
}

}  // namespace brevink
