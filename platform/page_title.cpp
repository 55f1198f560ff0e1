#include "platform/lookups.h"
#include "platform/title_text.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/web_request.h"

namespace brevink {

std::string TitleOfPage(const std::string& body, const std::string& responseHeaders) {
    return TitleOfElement(TitleElementText(body), PageCharset(body, responseHeaders) == "UTF8");
}

// The page is read up to its title's end tag, and at most its first MiB: a title that does
// not end within it is what arrived.
WebRequestArgs TitleRequestArgs(const Endpoints& endpoints, const std::string& url,
                                const std::string& userAgent) {
    static const EnoughTest titleEnded = EnoughOnceContains("</title>");
    WebRequestArgs args;
    args.url = url;
    args.userAgent = userAgent;
    args.caFile = endpoints.caFile;
    args.bounds = {kTitleReadLimit, OverLimit::KeepPart, titleEnded};
    return args;
}

std::string FetchPageTitle(const Endpoints& endpoints, const std::string& url,
                           std::stop_token stop) {
    WebRequestArgs args = TitleRequestArgs(endpoints, url);
    std::string headers;
    args.responseHeaders = &headers;
    args.stop = stop;
    std::string body;
    for (int attempt = 0; attempt < kTitleAttempts && body.empty() && !stop.stop_requested();
         ++attempt) {
        body = WebRequest(args);
    }
    return TitleOfPage(body, headers);
}

}  // namespace brevink
