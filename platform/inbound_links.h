#pragma once
// The platform's inbound-link list of a site: the count of links it reports and its pages of
// links, each link a record of its own (URL and anchor as the platform reported them).
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/endpoints.h"

namespace brevink {

// One link of the list; both texts in the internal code page, every JSON escape decoded.
struct InboundLink {
    std::string url;
    std::string anchor;
};

// The count the platform reports; `ok` false with a reason (internal code page) when no
// count could be read: no reply, a reply that is not JSON, a refusal, no count member.
struct InboundCount {
    bool ok = false;
    int count = 0;
    std::string reason;
};

// One page of the list: its links, the platform's "no such page" (a page number other than
// the one asked for: no pages follow), or a failure with its reason.
struct InboundPage {
    enum class State { Links, NoSuchPage, Failed };
    State state = State::Failed;
    std::vector<InboundLink> links;
    std::string reason;
};

// Links on a full page of the list (the request asks for this many).
inline constexpr int kInboundPageSize = 100;

// The request URL for a page of the site's links: the site's host (UrlHost) twice. Empty when
// the site text has no host.
std::string InboundDetailUrl(const Endpoints& endpoints, const std::string& site, int page);

// `stop`: the run's token; a stop request ends the request in flight as failed.
InboundCount FetchInboundCount(const Endpoints& endpoints, const std::string& cookie,
                               const std::string& site, std::stop_token stop = {});
InboundPage FetchInboundPage(const Endpoints& endpoints, const std::string& cookie,
                             const std::string& site, int page, std::stop_token stop = {});

// The reading halves of the two fetches, over the reply's bytes as they arrived (UTF-8 JSON).
InboundCount InboundCountOfReply(std::string_view reply);
InboundPage InboundPageOfReply(std::string_view reply, int page);

}  // namespace brevink
