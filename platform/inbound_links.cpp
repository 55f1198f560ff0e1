#include "platform/inbound_links.h"

#include <string_view>

#include "web/codepage.h"
#include "web/text.h"
#include "web/web_request.h"

namespace brevink {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

// The part of `text` from byte `start` (from 0) up to the first "/" at or after it.
std::string_view UpToSlash(std::string_view text, size_t start) {
    if (start > text.size()) {
        return {};
    }
    const size_t slash = text.find('/', start);
    return text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
}

// The reply of the platform's link list for one page, as bytes. The POST carries no body; the
// reply's cookies land in a private copy, so the caller's cookie text stays as it is. Empty with
// a reason when no reply came, it was too large, or the platform answered with an error status.
std::string InboundReply(const Endpoints& endpoints, const std::string& cookie,
                         const std::string& site, int page, std::stop_token stop,
                         std::string& reason) {
    std::string cookieCopy = cookie;
    std::string failure;
    int status = 0;
    WebRequestArgs args;
    args.url = InboundDetailUrl(endpoints, site, page);
    args.method = "post";
    args.cookies = &cookieCopy;
    args.caFile = endpoints.caFile;
    args.bounds = {kPlatformReplyLimit, OverLimit::Fail, {}};
    args.stop = std::move(stop);
    args.failure = &failure;
    args.status = &status;
    std::string body = WebRequest(args);
    if (!failure.empty()) {
        reason = Gbk(u8"平台无应答或回复不完整：") + failure;
    } else if (status >= 400) {
        reason = Gbk(u8"平台答复 HTTP ") + std::to_string(status);
        body.clear();
    }
    return body;
}

}  // namespace

std::string HostOf(const std::string& text) {
    // '.', '/' and ':' are no trail byte of a two- or four-byte character (those are 0x30-0x39
    // and 0x40-0xFE), so a plain byte search keeps to character boundaries.
    if (text.find('.') == std::string::npos) {
        return {};
    }
    std::string_view host;
    if (StartsWithNoCase(text, "http://")) {
        host = UpToSlash(text, 7);
    } else {
        host = UpToSlash(text, 0);
    }
    if (StartsWithNoCase(text, "https://")) {
        host = UpToSlash(text, 8);
    }
    host = host.substr(0, host.find(':'));
    return AsciiLower(host);
}

std::string InboundDetailUrl(const Endpoints& endpoints, const std::string& site, int page) {
    const std::string host = HostOf(site);
    return "http://" + endpoints.platformHost + "/inbound/detail?d=" + host +
           "&root=0&site=http%3A%2F%2F" + host + "%2F&pagesize=100&page=" + std::to_string(page);
}

InboundCount FetchInboundCount(const Endpoints& endpoints, const std::string& cookie,
                               const std::string& site, std::stop_token stop) {
    std::string reason;
    const std::string reply = InboundReply(endpoints, cookie, site, 1, std::move(stop), reason);
    if (!reason.empty()) {
        return {false, 0, reason};
    }
    return InboundCountOfReply(reply);
}

InboundPage FetchInboundPage(const Endpoints& endpoints, const std::string& cookie,
                             const std::string& site, int page, std::stop_token stop) {
    std::string reason;
    const std::string reply = InboundReply(endpoints, cookie, site, page, std::move(stop), reason);
    if (!reason.empty()) {
        InboundPage failed;
        failed.reason = reason;
        return failed;
    }
    return InboundPageOfReply(reply, page);
}

}  // namespace brevink
