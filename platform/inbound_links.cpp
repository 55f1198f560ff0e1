#include "platform/inbound_links.h"

#include <string_view>

#include "web/codepage.h"
#include "web/url_model.h"
#include "web/web_request.h"

namespace brevink {

namespace {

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
    if (args.url.empty()) {
        reason = Gb18030(u8"站点地址无法解析：") + site;
        return {};
    }
    args.method = "post";
    args.cookies = &cookieCopy;
    args.caFile = endpoints.caFile;
    args.bounds = {kPlatformReplyLimit, OverLimit::Fail, {}};
    args.stop = std::move(stop);
    args.failure = &failure;
    args.status = &status;
    std::string body = WebRequest(args);
    if (!failure.empty()) {
        reason = Gb18030(u8"平台无应答或回复不完整：") + failure;
    } else if (status >= 400) {
        reason = Gb18030(u8"平台答复 HTTP ") + std::to_string(status);
        body.clear();
    }
    return body;
}

}  // namespace

std::string InboundDetailUrl(const Endpoints& endpoints, const std::string& site, int page) {
    const std::string host = UrlHost(site);
    if (host.empty()) {
        return {};
    }
    return "http://" + endpoints.platformHost + "/inbound/detail?d=" + host +
           "&root=0&site=http%3A%2F%2F" + host +
           "%2F&pagesize=" + std::to_string(kInboundPageSize) + "&page=" + std::to_string(page);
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
