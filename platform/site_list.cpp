#include "platform/site_list.h"

#include <utility>

#include "web/codepage.h"
#include "web/text.h"
#include "web/web_request.h"

namespace brevink {

std::string SiteListOfPage(const std::string& page) {
    static const std::string label = Gb18030(u8"请输入您想查询的网站地址：</label>");
    const std::string section = TextBetween(page, label, "</ul>");
    std::string list;
    for (const std::string& site : AllTextsBetween(section, "data-value=\"", "\"")) {
        // A value holding a line break would be split into sites the page never listed.
        if (!HasControlByte(site)) {
            list += site + "\r\n";
        }
    }
    return list;
}

std::string FetchSiteList(const Endpoints& endpoints, const std::string& cookie,
                          std::stop_token stop, std::string* failure) {
    // The reply's cookies are merged into a copy that is dropped: the session stays as it is.
    std::string cookieCopy = cookie;
    WebRequestArgs args;
    args.url = "http://" + endpoints.platformHost + "/inbound/index";
    args.cookies = &cookieCopy;
    args.caFile = endpoints.caFile;
    args.bounds = {kSiteListReplyLimit, OverLimit::Fail, {}};
    args.stop = std::move(stop);
    args.failure = failure;
    return SiteListOfPage(Utf8ToGb18030(WebRequest(args)));
}

std::vector<std::string> SiteComboItems(const std::string& siteList) {
    return SplitText(siteList, "\r\n");
}

}  // namespace brevink
