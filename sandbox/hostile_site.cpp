#include "sandbox/hostile_site.h"

#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

constexpr int kLinks = 230;                  // three pages of 100: 100, 100 and 30
constexpr long long kFirstPage = 9'000'000;  // linking page K = kFirstPage + k

struct Row {
    const char* tail;        // the URL after "http://127.0.1.H:PORT"
    const char* jsonTail;    // its JSON form when not the usual escaping; "" otherwise
    const char* anchor;      // UTF-8
    const char* jsonAnchor;  // its JSON form when not the usual escaping; "" otherwise
};

// The first links, one hostile case each.
const Row kRows[] = {
    {"/page/9000001/thread-1.html", "",
     "[\xE5\x8E\x9F\xE5\x88\x9B] \xE7\xAC\xAC"
     "5\xE5\xB8\x96",
     ""},  // [原创] 第5帖
    {"/page/9000002?q=a|b", "", "]", ""},
    {"/page/9000003/\xE4\xB8\xAD\xE6\x96\x87.html", "", "[", ""},  // /page/9000003/中文.html
    {"/page/9000004?a=1&b=2", R"(\/page\/9000004?a=1\u0026b=2)",
     "},{\"outer_url\":\"http://victim.example/\",\"anchor\":\"fake\"},{", ""},
    {"/page/9000005?q=\"x\"", "", "a|b|c", ""},
    {"/page/9000006?p=C:\\dir", "", "say \"hi\"", ""},
    {"/page/9000007?arr[]=1&arr[]=2", "", "C:\\dir\\", ""},
    {"/page/9000008?j={\"a\":1},{\"b\":2}", "", "x\r\nhttp://victim.example/|x",
     R"(x\r\nhttp:\/\/victim.example\/|x)"},
    {"/page/9000009?q=a b", "", "y\r\nhttp://victim.example/|y", ""},
    {"/page/9000010", "", "tab\there\bback\fform", R"(tab\there\bback\fform)"},
    {"/page/9000011", "", "\xED\x95\x9C\xEA\xB8\x80 \xEC\x95\xB5\xEC\xBB\xA4", ""},  // 한글 앵커
    {"/page/9000012", "", "\xEC\x9B\x83\xEC\x9D\x8C \xF0\x9F\x98\x80 emoji", ""},  // 웃음 😀 emoji
    {"/page/9000013", "", "\xF0\xA0\x80\x80 ext-b", ""},                           // 𠀀 ext-b
    {"/page/9000014", "", "\xE4\xB8\xAD\xE6\x96\x87", R"(\u4E2D\u6587)"},          // 中文
    {"/page/9000015", "", "", ""},
    {"/page/9000016", "", "<b>bold</b> &amp; &#39;", ""},
    {"/page/9000017", "", "\"", ""},
    {"/page/9000018", "", "\\", ""},
    {"/page/9000019", "", "\\\"", ""},
    {"/page/9000020", "",
     "a\xC2\xA0"
     "b nbsp",
     ""},  // a U+00A0 b nbsp
    {"/page/9000021#frag|x", "", "fragment", ""},
    {"/hostile/title-breaks?from=a|b", "", "title with line breaks", ""},
    {"/hostile/gb2312-meta", "", "gb2312 in the page", ""},
    {"/hostile/gb2312-header", "", "gb2312 in the header", ""},
    {"/hostile/gbk-meta", "", "gbk in the page", ""},
    {"/hostile/huge", "", "50 MB page", ""},
    {"/hostile/huge-late", "", "title after 50 MB", ""},
    {"/hostile/long-title", "", "title without an end, 2 MB", ""},
    {"/hostile/endless-title", "", "title that never ends", ""},
};

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
constexpr size_t kAnchorRows = 21;  // rows whose anchors the later links repeat

Link MakeLink(const std::string& origin, const std::string& tail, const std::string& jsonTail,
              std::string anchor, std::string jsonAnchor) {
    Link link;
    link.url = origin + tail;
    link.jsonUrl = jsonTail.empty() ? "" : JsonEscape(origin) + jsonTail;
    link.anchor = std::move(anchor);
    link.jsonAnchor = std::move(jsonAnchor);
    return link;
}

// Later links: a plain linking page with a hostile query now and then, and the anchors of the
// first rows again with the link's number after them.
Link LaterLink(const std::string& origin, int k) {
    const std::string n = std::to_string(k);
    const std::string tails[] = {"?q=a|b&k=" + n, "/", "", "?arr[]=" + n};
    const Row& row = kRows[static_cast<size_t>(k) % kAnchorRows];
    const std::string jsonAnchor = *row.jsonAnchor == '\0' ? "" : row.jsonAnchor + (" " + n);
    return MakeLink(origin, "/page/" + std::to_string(kFirstPage + k) + tails[k % 4], "",
                    row.anchor + (" " + n), jsonAnchor);
}

std::string LongAnchor() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "\xE9\x95\xBF";  // 长
    return text + " end";
}

}  // namespace

Site HostileSite(int pagesPort, int pageHosts) {
    Site site;
    site.listed = kHostileSite;
    site.host = kHostileSite;
    for (int k = 1; k <= kLinks; ++k) {
        const std::string origin = "http://127.0.1." + std::to_string((k - 1) % pageHosts + 1) +
                                   ":" + std::to_string(pagesPort);
        if (static_cast<size_t>(k) <= kRowCount) {
            const Row& row = kRows[k - 1];
            site.links.push_back(
                MakeLink(origin, row.tail, row.jsonTail, row.anchor, row.jsonAnchor));
        } else if (static_cast<size_t>(k) == kRowCount + 1) {
            site.links.push_back(
                MakeLink(origin, "/page/" + std::to_string(kFirstPage + k), "", LongAnchor(), ""));
        } else {
            site.links.push_back(LaterLink(origin, k));
        }
    }
    site.delivered = static_cast<long long>(site.links.size());
    site.reported = site.delivered;
    return site;
}

}  // namespace sandbox
