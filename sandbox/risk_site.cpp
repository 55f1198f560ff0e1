/*
 * Builds the fixed demo site whose listed name and host are both kRiskSite. The links come in
 * three runs: each table row once in order, then kFarmHosts numbered subdomain pages, then
 * kSitewide archive pages of a single host. Both the delivered and the reported count equal the
 * total, 23 + 25 + 220 = 268.
 */
#include "sandbox/risk_site.h"

namespace sandbox {
namespace {

// One fixed link of the table, as a URL and its anchor text.
struct Row {
    const char* url;
    const char* anchor;  // UTF-8
};

// Clean links first, then the spam (each line one kind).
constexpr Row kRows[] = {
    {"http://blog.clean.example/post/2019/05/seo-guide.html", "网站建设经验分享"},
    {"http://www.news.example/tech/2020/0415/article_1234.shtml", "站长工具推荐"},
    {"http://docs.wiki.example/wiki/Search_engine_optimization", "Search engine optimization"},
    {"http://www.school.example/links.html", "合作单位"},
    {"http://forum.bbs.example/forum-thread-51234-1-1.html", "请问这个网站怎么样"},
    {"http://www.partner.example/", "合作伙伴"},
    {"http://www.brevink-demo-7f3a9c.xyz/", "澳门百家乐 在线开户"},
    {"http://brevink-demo-7f3a9c.top/slots/", "Best Online Casinos 2026"},
    {"http://video.brevink-demo-7f3a9c.club/", "免费成人视频在线看"},
    {"http://pills.brevink-demo-7f3a9c.win/buy.html", "buy viagra cheap pills"},
    {"http://www.banzheng.example/", "代开发票 办证 刻章"},
    {"http://loan.brevink-demo-7f3a9c.vip/", "黑户贷款 当天下款"},
    {"http://www.sf.example/", "新开传奇私服发布网"},
    {"http://seo.example/zhizhuchi.html", "蜘蛛池出租 快速排名"},
    {"http://linkshop.example/", "Buy backlinks for sale"},
    {"http://127.0.3.7/bbs/home.php?mod=space&uid=9", "澳门赌场"},
    {"http://127.0.3.8/", "优质外链"},
    {"http://www.school.example/guestbook/index.asp?page=3", "留言"},
    {"http://bbs.example/space-uid-8812.html", "会员主页"},
    {"http://blog.blog.example/2021/06/hello/#comment-3321", "nice post"},
    {"http://www.shop.example/search.php?q=seo", "seo"},
    {"http://ru.example/", "Купить ссылки дешево"},
    {"http://garbled.example/page.html", "锟斤拷锟斤拷"},
};
// The number of subdomains in the farm run, numbered from 1.
constexpr int kFarmHosts = 25;  // s1 .. s25.zhanqun.example
constexpr int kSitewide = 220;  // links from www.sitewide.example

}  // namespace

Site RiskSite() {
    Site site;
    site.listed = kRiskSite;
    site.host = kRiskSite;
    // Table rows keep their order, so the list positions of the clean links and the spam stay
    // fixed.
    for (const Row& row : kRows) {
        site.links.push_back({row.url, row.anchor, "", ""});
    }
    for (int i = 1; i <= kFarmHosts; ++i) {
        const std::string n = std::to_string(i);
        site.links.push_back({"http://s" + n + ".zhanqun.example/" + n + ".html",
                              "\xE4\xBC\x98\xE8\xB4\xA8\xE5\xA4\x96\xE9\x93\xBE " + n, "", ""});
    }
    // Every archive page, 1.html through 220.html, shares one host and one anchor text.
    for (int i = 1; i <= kSitewide; ++i) {
        site.links.push_back({"http://www.sitewide.example/archives/" + std::to_string(i) + ".html",
                              "\xE5\x8F\x8B\xE6\x83\x85\xE9\x93\xBE\xE6\x8E\xA5", "", ""});
    }
    // Set after all three runs, so both counts equal the final link total.
    site.delivered = static_cast<long long>(site.links.size());
    site.reported = site.delivered;
    return site;
}

}  // namespace sandbox
