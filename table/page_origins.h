#pragma once
// The origins and hosts of a page of links, worked out on the appending thread before the link
// table's lock is taken: the URL parser and the suffix list run here, once per link and once
// per distinct host.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inbound_links.h"

namespace brevink {

// The length of a URL's origin as written: the text before the first "/", "?" or "#" after its
// "scheme://" (or from its start when it has none).
size_t OriginLength(std::string_view url);

struct PageOrigins {
    std::vector<std::string> hosts;    // distinct, in order of first use
    std::vector<std::string> domains;  // the registrable domain of each host
    // Distinct (origin text, host) pairs; the texts are views into the links.
    std::vector<std::string_view> origins;
    std::vector<uint32_t> hostOfOrigin;  // index into hosts
    std::vector<uint32_t> originOfLink;  // index into origins, UINT32_MAX when the URL has no host
};

PageOrigins OriginsOf(const std::vector<InboundLink>& links);

}  // namespace brevink
