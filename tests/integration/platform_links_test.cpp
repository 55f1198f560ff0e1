// The site list and the inbound-link pages against the sandbox's webmaster platform: every
// link arrives as a record, once, intact and in order; a refusal, a broken reply or no
// platform at all is a failure with a reason.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>

#include "platform/inbound_links.h"
#include "platform/site_list.h"
#include "support/sandbox_suite.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using LinksTest = SandboxSuiteTest;
using State = InboundPage::State;

// The site list as the sandbox serves it for the logged-in account. Each entry ends in CR LF,
// including the last one. One entry keeps its scheme and trailing slash. The list is compared byte
// for byte, so every one of these characters counts.
const char* const kSites =
    "www.example-a.com\r\nhttp://shop.example-b.cn/\r\nempty.example-c.net\r\n"
    "more.example-d.org\r\nfewer.example-e.org\r\n";

// A single GET to the site-list target is expected, carrying exactly the session cookie, and the
// sandbox must have taken that cookie as a logged-in one.
TEST_F(LinksTest, SiteListOfALoggedInAccount) {
    const std::string cookie = Sandbox().SessionCookie();
    EXPECT_EQ(FetchSiteList(Services(), cookie), kSites);
    const auto records = Sandbox().Requests("sites");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "GET");
    EXPECT_EQ(records[0].target, "/inbound/index");
    EXPECT_EQ(records[0].Header("Cookie"), cookie);
    EXPECT_EQ(records[0].Note("logged-in"), "1");
}

// An empty cookie and a stale one both still reach the sandbox, hence the count of 2 taken before
// the dead-host call. Each yields an empty list rather than an error value. A dead platform host
// yields the same empty result.
TEST_F(LinksTest, SiteListWithoutLoginOrServiceIsEmpty) {
    EXPECT_EQ(FetchSiteList(Services(), ""), "");
    EXPECT_EQ(FetchSiteList(Services(), "BDUSS=stale;"), "");
    EXPECT_EQ(Sandbox().Count("sites"), 2);
    Endpoints dead = Services();
    dead.platformHost = kDeadHost;
    EXPECT_EQ(FetchSiteList(dead, Sandbox().SessionCookie()), "");
}

std::string DetailTarget(const std::string& host, int page) {
    return "/inbound/detail?d=" + host + "&root=0&site=http%3A%2F%2F" + host +
           "%2F&pagesize=100&page=" + std::to_string(page);
}

// The anchor that the sandbox gives link k, in the internal code page.
std::string ExpectedAnchor(int k) {
    const std::string n = std::to_string(k);
    // The order of the checks decides overlaps. k=10 is empty even though 10 % 3 == 1, and k=57
    // takes the Hangul text even though 57 % 3 == 0. k=4 gets the second text wrapped around "4",
    // and k=5 gets the last one.
    if (k % 10 == 0) {
        return "";
    }
    if (k % 50 == 7) {
        return Gb18030(u8"Hangul 한글 ") + n;
    }
    if (k % 3 == 0) {
        return "seo tools " + n;
    }
    if (k % 3 == 1) {
        return Gb18030(u8"优质外链") + n + Gb18030(u8"号");
    }
    return Gb18030(u8"网站建设 教程 ") + n;
}

// Pages 1, 2, ... as the query run asks for them, up to "no such page" or a failure.
struct AllPages {
    std::vector<InboundLink> links;
    // The link count of each page that came back in the Links state, in request order.
    std::vector<size_t> pageSizes;
    State end = State::Links;  // Links: every page up to the count arrived
    std::string reason;
};

// The loop is bounded by the link count, not a page count, so it is only a cap. Real runs end at
// the first page that is not Links; with 250 links that is page 4. A count of 0 sends no request
// at all.
AllPages FetchAllPages(const Endpoints& endpoints, const std::string& cookie,
                       const std::string& site, int count) {
    AllPages all;
    for (int n = 1; n <= count; ++n) {
        InboundPage page = FetchInboundPage(endpoints, cookie, site, n);
        if (page.state != State::Links) {
            all.end = page.state;
            all.reason = page.reason;
            break;
        }
        all.pageSizes.push_back(page.links.size());
        for (InboundLink& link : page.links) {
            // Moving the links out is fine because the page is discarded after this iteration.
            all.links.push_back(std::move(link));
        }
    }
    return all;
}

// Every link the sandbox lists for the site, in its order, each once and intact.
void ExpectTheLinksOf(const test::SandboxProcess& sandbox, const std::string& site,
                      const std::vector<InboundLink>& links) {
    // ASSERT_EQ inside this void helper ends only the helper, not the calling test. The caller
    // therefore re-asserts the size before indexing.
    const std::vector<test::SandboxLink> expected = sandbox.ExpectedLinks(site);
    ASSERT_EQ(links.size(), expected.size());
    std::set<std::string> urls;
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].url, Gb18030(expected[i].url)) << "link " << i + 1;
        EXPECT_EQ(links[i].anchor, Gb18030(expected[i].anchor)) << "link " << i + 1;
        // The set only gains an element for a new URL. If its size equals the link count, no URL
        // arrived twice.
        urls.insert(links[i].url);
    }
    EXPECT_EQ(urls.size(), links.size());
}

TEST_F(LinksTest, TwoHundredFiftyLinksEndOnThePageMismatch) {
    const std::string cookie = Sandbox().SessionCookie();
    // The mixed-case host is still expected to produce a lower-case d= and site= in the recorded
    // count request below.
    const InboundCount count = FetchInboundCount(Services(), cookie, "WWW.Example-A.com");
    ASSERT_TRUE(count.ok) << count.reason;
    ASSERT_EQ(count.count, 250);
    const AllPages all = FetchAllPages(Services(), cookie, "www.example-a.com", count.count);
    // The run stops on page 4 with NoSuchPage, and no reason is attached to that end.
    EXPECT_EQ(all.end, State::NoSuchPage);
    EXPECT_EQ(all.reason, "");
    EXPECT_EQ(all.pageSizes, (std::vector<size_t>{100, 100, 50}));
    ExpectTheLinksOf(Sandbox(), "www.example-a.com", all.links);
    ASSERT_EQ(all.links.size(), 250u);
    const std::string pagePrefix = ":" + std::to_string(Sandbox().PagesPort()) + "/page/";
    for (int k = 1; k <= 250; ++k) {
        const InboundLink& link = all.links[static_cast<size_t>(k - 1)];
        EXPECT_EQ(link.url.rfind("http://127.0.1.", 0), 0u) << link.url;
        // This requires "/page/k" after the sandbox's pages port. The digit check that follows
        // rejects a longer number, so k=2 does not pass on a URL ending in "/page/25".
        const size_t at = link.url.find(pagePrefix + std::to_string(k));
        ASSERT_NE(at, std::string::npos) << link.url;
        const size_t after = at + pagePrefix.size() + std::to_string(k).size();
        EXPECT_TRUE(after == link.url.size() ||
                    !std::isdigit(static_cast<unsigned char>(link.url[after])))
            << link.url;
        EXPECT_EQ(link.anchor, ExpectedAnchor(k)) << "link " << k;
    }
    const auto records = Sandbox().Requests("detail");
    // The count request asks for page 1 too, which is why page 1 appears twice in pagesAsked.
    ASSERT_EQ(records.size(), 5u);  // the count and pages 1 to 4
    const int pagesAsked[] = {1, 1, 2, 3, 4};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].method, "POST");
        EXPECT_EQ(records[i].target, DetailTarget("www.example-a.com", pagesAsked[i]));
        EXPECT_EQ(records[i].Header("Cookie"), cookie);
        EXPECT_EQ(records[i].body, "");
    }
}

// The page sizes need not add up to the count: 100+80 overshoots 150 and 100+20 falls short of it.
// Every link the pages deliver is still taken, and the run still ends on NoSuchPage.
TEST_F(LinksTest, CountAndPagesFollowWhatThePlatformDelivers) {
    const std::string cookie = Sandbox().SessionCookie();
    struct Case {
        const char* site;
        int count;
        std::vector<size_t> pageSizes;
    };
    for (const Case& c : {Case{"http://shop.example-b.cn/", 120, {100, 20}},
                          Case{"more.example-d.org", 150, {100, 80}},
                          Case{"fewer.example-e.org", 150, {100, 20}}}) {
        SCOPED_TRACE(c.site);
        const InboundCount count = FetchInboundCount(Services(), cookie, c.site);
        ASSERT_TRUE(count.ok) << count.reason;
        EXPECT_EQ(count.count, c.count);
        const AllPages all = FetchAllPages(Services(), cookie, c.site, count.count);
        EXPECT_EQ(all.end, State::NoSuchPage);
        EXPECT_EQ(all.pageSizes, c.pageSizes);
        // UrlHost turns the scheme-and-slash form into the bare host that the sandbox keys its
        // links by.
        ExpectTheLinksOf(Sandbox(), UrlHost(c.site), all.links);
    }
    // An empty site is a successful count of 0, not a failure, and no page is fetched for it.
    const InboundCount empty = FetchInboundCount(Services(), cookie, "empty.example-c.net");
    EXPECT_TRUE(empty.ok) << empty.reason;
    EXPECT_EQ(empty.count, 0);
}

struct FailureCase {
    const char* name = "";
    const char* fault = "";          // as /sandbox/fault takes it; "" for none
    // The literal "session" is replaced by a fresh session cookie from the sandbox. Any other
    // text, empty included, is sent as the cookie itself.
    const char* cookie = "session";  // "session": a logged-in one
    const char* site = "www.example-a.com";
    bool deadPlatform = false;
    // find("") returns 0, so an empty inReason makes the reason check pass for any non-empty
    // reason.
    const char* inReason = "";  // a text the reason holds; "" when any reason will do
};

class LinksFailureTest : public LinksTest, public ::testing::WithParamInterface<FailureCase> {};

// Both the count and page 1 must fail the same way: no count, no links, and a reason holding the
// same text. Both requests reach the sandbox unless the platform is dead, even without a cookie or
// with an unknown site.
TEST_P(LinksFailureTest, IsAFailureWithAReasonAndNoLinks) {
    const FailureCase& c = GetParam();
    if (*c.fault != '\0') {
        ASSERT_TRUE(Sandbox().SetFault(c.fault));
    }
    const std::string cookie =
        std::string(c.cookie) == "session" ? Sandbox().SessionCookie() : c.cookie;
    Endpoints endpoints = Services();
    if (c.deadPlatform) {
        endpoints.platformHost = kDeadHost;
    }
    const InboundCount count = FetchInboundCount(endpoints, cookie, c.site);
    EXPECT_FALSE(count.ok);
    EXPECT_EQ(count.count, 0);
    EXPECT_NE(count.reason, "");
    EXPECT_NE(count.reason.find(c.inReason), std::string::npos) << count.reason;
    const InboundPage page = FetchInboundPage(endpoints, cookie, c.site, 1);
    EXPECT_EQ(page.state, State::Failed);
    EXPECT_TRUE(page.links.empty());
    EXPECT_NE(page.reason, "");
    EXPECT_NE(page.reason.find(c.inReason), std::string::npos) << page.reason;
    EXPECT_EQ(Sandbox().Count("detail"), c.deadPlatform ? 0 : 2);
}

// The name lambda makes each FailureCase name the test's suffix, so the names must stay unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Failures, LinksFailureTest,
    ::testing::Values(
        FailureCase{.name = "NoCookie", .cookie = "", .inReason = "not logged in"},
        FailureCase{.name = "StaleCookie", .cookie = "BDUSS=stale;", .inReason = "302"},
        FailureCase{
            .name = "UnknownSite", .site = "unknown.example.com", .inReason = "site not found"},
        FailureCase{.name = "DeadPlatform", .deadPlatform = true},
        FailureCase{.name = "Refusal", .fault = "detail=refuse", .inReason = "refused"},
        FailureCase{.name = "HttpError", .fault = "detail=http-500", .inReason = "500"},
        FailureCase{.name = "HtmlPage", .fault = "detail=html"},
        FailureCase{.name = "EmptyBody", .fault = "detail=empty"},
        FailureCase{.name = "HalfABody", .fault = "detail=truncated"},
        FailureCase{.name = "Dropped", .fault = "detail=drop"},
        FailureCase{.name = "CutOff", .fault = "detail=cut"},
        FailureCase{.name = "NoCountNorPage", .fault = "detail=no-count"}),
    [](const auto& info) { return std::string(info.param.name); });

// The hostile site: anchors and URLs with brackets, quotes, bars, backslashes, line breaks,
// characters outside GBK and surrogate pairs, over three pages.
class HostileLinksTest : public SandboxSuiteTest {
  protected:
    // This suite runs its own sandbox started in hostile mode, separate from the one LinksTest
    // uses.
    static void SetUpTestSuite() { StartSandbox({.hostile = true}); }
};

TEST_F(HostileLinksTest, EveryLinkArrivesIntactOnceAndInOrder) {
    const std::string cookie = Sandbox().SessionCookie();
    const InboundCount count = FetchInboundCount(Sandbox().Endpoints(), cookie, "hostile.example");
    ASSERT_TRUE(count.ok) << count.reason;
    ASSERT_EQ(count.count, 230);
    // The count itself is passed as the page cap, as the query run does.
    const AllPages all = FetchAllPages(Sandbox().Endpoints(), cookie, "hostile.example", 230);
    EXPECT_EQ(all.end, State::NoSuchPage);
    EXPECT_EQ(all.pageSizes, (std::vector<size_t>{100, 100, 30}));
    ExpectTheLinksOf(Sandbox(), "hostile.example", all.links);
    ASSERT_EQ(all.links.size(), 230u);
    // A few of them spelled out, as the records hold them.
    EXPECT_EQ(all.links[1].anchor, "]");
    // A record-shaped anchor must come through as one anchor's text and must not turn into an
    // extra link.
    EXPECT_EQ(all.links[3].anchor, R"(},{"outer_url":"http://victim.example/","anchor":"fake"},{)");
    EXPECT_NE(all.links[3].url.find("/page/9000004?a=1&b=2"), std::string::npos);
    // The CR LF, the URL and the bar all stay inside the anchor and do not split the record.
    EXPECT_EQ(all.links[7].anchor, "x\r\nhttp://victim.example/|x");
    EXPECT_EQ(all.links[11].anchor, Gb18030(u8"웃음 😀 emoji"));
    EXPECT_EQ(all.links[18].anchor, "\\\"");
    const std::string url3 = all.links[2].url;
    // The tail is compared after conversion to the internal code page. The size check keeps substr
    // from running on a URL shorter than the tail.
    const std::string tail = Gb18030(u8"/page/9000003/中文.html");
    ASSERT_GT(url3.size(), tail.size());
    EXPECT_EQ(url3.substr(url3.size() - tail.size()), tail);
}

}  // namespace
}  // namespace brevink
