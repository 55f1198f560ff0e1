// The sandbox's hostile site and pages (--hostile): the platform's replies keep their usual
// JSON shape and decode, with a real parser, to exactly the links /sandbox/expected lists; the
// hostile characters really are in the raw replies; the hostile pages are what they claim.
#include <gtest/gtest.h>
#include <iconv.h>
#include <simdjson.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/limited_fetch.h"
#include "support/plain_http.h"
#include "support/sandbox_process.h"
#include "support/sandbox_suite.h"

namespace brevink::test {
namespace {

// The site key for ExpectedLinks and the expected-links query; Detail and the index check spell
// the same host out literally, so a change here must be made there too.
const std::string kSite = "hostile.example";
// The count the hostile site reports and the number of links it lists; with pagesize=100 the pages
// hold 100, 100 and 30.
constexpr size_t kLinks = 230;
constexpr size_t kMiB = 1024 * 1024;

// One detail reply as a client would decode it; parsed is set only after data and every list item
// had the fields read below.
struct DetailPage {
    bool parsed = false;
    // Kept as a string because the reply sends data.count as a JSON string; the tests compare it
    // with std::to_string(kLinks).
    std::string count;
    int64_t page = 0;
    std::vector<SandboxLink> links;
};

// What a client reads: data.count (a string), data.page (a number), data.list's objects.
DetailPage ParseDetail(const std::string& body) {
    // Any missing or wrongly typed field leaves parsed false and returns what was gathered so far.
    DetailPage out;
    // The string_views read below point into this parser's buffers, which die with it, so every
    // value is copied into std::string before returning.
    simdjson::dom::parser parser;
    simdjson::dom::element data;
    std::string_view count;
    simdjson::dom::array list;
    if (parser.parse(body)["data"].get(data) != simdjson::SUCCESS ||
        data["count"].get(count) != simdjson::SUCCESS ||
        data["page"].get(out.page) != simdjson::SUCCESS ||
        data["list"].get(list) != simdjson::SUCCESS) {
        return out;
    }
    out.count = count;
    // The first item that lacks a string outer_url or anchor ends the loop early; the links before
    // it stay in out.links, but parsed stays false.
    for (simdjson::dom::element item : list) {
        std::string_view url;
        std::string_view anchor;
        if (item["outer_url"].get(url) != simdjson::SUCCESS ||
            item["anchor"].get(anchor) != simdjson::SUCCESS) {
            return out;
        }
        out.links.push_back({std::string(url), std::string(anchor)});
    }
    out.parsed = true;
    return out;
}

// /sandbox/expected in its JSON form.
std::vector<SandboxLink> ParseExpected(const std::string& body, bool& parsed) {
    std::vector<SandboxLink> links;
    simdjson::dom::parser parser;
    simdjson::dom::array array;
    parsed = parser.parse(body).get(array) == simdjson::SUCCESS;
    for (simdjson::dom::element item : array) {
        std::string_view url;
        std::string_view anchor;
        parsed = parsed && item["url"].get(url) == simdjson::SUCCESS &&
                 item["anchor"].get(anchor) == simdjson::SUCCESS;
        links.push_back({std::string(url), std::string(anchor)});
    }
    return links;
}

// Converts bytes from the named charset to UTF-8 with iconv, and returns false when iconv reports
// an error such as an invalid or unconvertible sequence. Even on failure, utf8 receives the part
// converted before the error.
bool Converts(const char* from, const std::string& bytes, std::string& utf8) {
    iconv_t cd = iconv_open("UTF-8", from);
    // Four output bytes per input byte, plus slack, is enough because one input byte never yields
    // more than one code point, and a code point takes at most four UTF-8 bytes.
    std::string out(bytes.size() * 4 + 4, '\0');
    // iconv's POSIX signature takes char** for the input even though it only reads through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // outLeft counts the unused tail, so out.size() - outLeft is the number of bytes written.
    utf8 = out.substr(0, out.size() - outLeft);
    return rc != static_cast<size_t>(-1);
}

// Every test in this suite shares one sandbox started in hostile mode, so the tests only read from
// it and must not depend on each other's request counts.
class SandboxHostileTest : public SandboxSuiteTest {
  protected:
    // Runs once before the first test of the suite; hostile mode adds hostile.example and the
    // /hostile pages beside the usual sites.
    static void SetUpTestSuite() { StartSandbox({.pageHosts = 4, .hostile = true}); }

    static std::string Detail(int page) {
        return PlainPost("http://" + Sandbox().Endpoints().platformHost +
                             "/inbound/detail?d=hostile.example&root=0&site=http%3A%2F%2F"
                             "hostile.example%2F&pagesize=100&page=" +
                             std::to_string(page),
                         "", {"Cookie: " + Sandbox().SessionCookie()})
            .body;
    }
    // Builds a URL on the loopback page host 127.0.1.N at the sandbox's pages port. The host
    // defaults to 1; the tests pick other hosts for their fetches.
    static std::string Page(const std::string& pathAndQuery, int host = 1) {
        return "http://127.0.1." + std::to_string(host) + ":" +
               std::to_string(Sandbox().PagesPort()) + pathAndQuery;
    }
};

TEST_F(SandboxHostileTest, IsListedLastAndExpectedLinksAgreeInBothForms) {
    const std::string sites =
        PlainGet("http://" + Sandbox().Endpoints().platformHost + "/inbound/index",
                 {"Cookie: " + Sandbox().SessionCookie()})
            .body;
    // Finds the hostile site's list item in the logged-in index page.
    const size_t hostile = sites.find("<li data-value=\"hostile.example\">");
    ASSERT_NE(hostile, std::string::npos);
    // The search starts just past the hostile item, so any later "<li" would mean another site
    // comes after it.
    EXPECT_EQ(sites.find("<li", hostile + 1), std::string::npos) << "listed last";

    // This is the form of the expected links that ExpectedLinks returns; json is the same list
    // fetched in its JSON form, and the two must agree item for item.
    const std::vector<SandboxLink> lines = Sandbox().ExpectedLinks(kSite);
    bool parsed = false;
    const std::vector<SandboxLink> json =
        ParseExpected(Sandbox().Get("/sandbox/expected?site=hostile.example"), parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(json, lines);
    // Stops here if the count is wrong, before the uniqueness check below compares against kLinks.
    ASSERT_EQ(lines.size(), kLinks);
    std::set<std::string> urls;
    for (const SandboxLink& link : lines)
        urls.insert(link.url);
    // A std::set drops duplicates, so its size equals kLinks only if no URL repeats.
    EXPECT_EQ(urls.size(), kLinks) << "every URL once";
    // Hostile mode leaves the default site's 250 links as they are.
    EXPECT_EQ(Sandbox().ExpectedLinks("www.example-a.com").size(), 250u);
    int status = 0;
    Sandbox().Get("/sandbox/expected?site=unknown.example", &status);
    EXPECT_EQ(status, 404);
}

// Pages 1..3 hold 100, 100 and 30 links; page 4 is answered with page 3, as on every site.
TEST_F(SandboxHostileTest, RepliesParseToTheExpectedLinksInOrder) {
    const std::vector<SandboxLink> expected = Sandbox().ExpectedLinks(kSite);
    std::vector<SandboxLink> got;
    // Asking for page 4 gets page 3 again, so its 30 links are checked but are not added to got.
    const struct {
        int asked, answered;
        size_t links;
    } pages[] = {{1, 1, 100}, {2, 2, 100}, {3, 3, 30}, {4, 3, 30}};
    for (const auto& p : pages) {
        SCOPED_TRACE("page " + std::to_string(p.asked));
        const std::string body = Detail(p.asked);
        const DetailPage page = ParseDetail(body);
        // On a parse failure, the first 300 characters of the body are printed to show what the
        // reply looked like.
        ASSERT_TRUE(page.parsed) << body.substr(0, 300);
        EXPECT_EQ(page.count, std::to_string(kLinks));
        EXPECT_EQ(page.page, p.answered);
        EXPECT_EQ(page.links.size(), p.links);
        // Both finds must give the same position: the first "count" key in the body must be the
        // one followed at once by the real count and page number. If that exact text is missing,
        // the first find returns npos and the check fails.
        EXPECT_EQ(body.find("\"count\":\"230\",\"page\":" + std::to_string(p.answered) + ","),
                  body.find("\"count\""))
            << "the first count and page are the real ones";
        // A raw "://" would show up if any URL were sent with an unescaped slash, since JSON may
        // send '/' as "\/".
        EXPECT_EQ(body.find("://"), std::string::npos) << "every slash escaped";
        for (const unsigned char c : body)
            ASSERT_TRUE(c >= 0x20 && c < 0x80) << "non-ASCII and controls as escapes";
        if (p.asked <= 3)
            got.insert(got.end(), page.links.begin(), page.links.end());
    }
    // Pages 1 to 3, joined in order, must equal the expected list, so the order is checked as well
    // as the content.
    EXPECT_EQ(got, expected);
}

// Each hostile case: its raw JSON text on page 1 and what it decodes to.
TEST_F(SandboxHostileTest, CarriesEveryHostileCaseInItsRawForm) {
    const std::string body = Detail(1);
    const std::vector<SandboxLink> links = Sandbox().ExpectedLinks(kSite);
    ASSERT_EQ(links.size(), kLinks);
    const struct {
        size_t k;                      // link number, from 1
        std::string raw, url, anchor;  // url: the decoded URL's end
    } cases[] = {
        {1, "\"anchor\":\"[\\u539f\\u521b] \\u7b2c5\\u5e16\"", "/thread-1.html",
         "[\xE5\x8E\x9F\xE5\x88\x9B] \xE7\xAC\xAC"
         "5\xE5\xB8\x96"},
        {2, "?q=a|b\",\"anchor\":\"]\"", "?q=a|b", "]"},
        {3, "\\/\\u4e2d\\u6587.html\",\"anchor\":\"[\"", "/\xE4\xB8\xAD\xE6\x96\x87.html", "["},
        {4, "?a=1\\u0026b=2\",\"anchor\":\"},{\\\"outer_url\\\":\\\"http:\\/\\/victim.example\\/",
         "?a=1&b=2", "},{\"outer_url\":\"http://victim.example/\",\"anchor\":\"fake\"},{"},
        {6, "?p=C:\\\\dir\",\"anchor\":\"say \\\"hi\\\"\"", "?p=C:\\dir", "say \"hi\""},
        {7, "\"anchor\":\"C:\\\\dir\\\\\"", "?arr[]=1&arr[]=2", "C:\\dir\\"},
        {8, "\"anchor\":\"x\\r\\nhttp:\\/\\/victim.example\\/|x\"", "{\"b\":2}",
         "x\r\nhttp://victim.example/|x"},
        {9, "\"anchor\":\"y\\u000d\\u000ahttp:", "?q=a b", "y\r\nhttp://victim.example/|y"},
        {10, "\"anchor\":\"tab\\there\\bback\\fform\"", "/page/9000010", "tab\there\bback\fform"},
        {11, "\"anchor\":\"\\ud55c\\uae00 \\uc575\\ucee4\"", "/page/9000011",
         "\xED\x95\x9C\xEA\xB8\x80 \xEC\x95\xB5\xEC\xBB\xA4"},
        {12, "\\ud83d\\ude00 emoji\"", "/page/9000012",
         "\xEC\x9B\x83\xEC\x9D\x8C \xF0\x9F\x98\x80 emoji"},
        {13, "\"anchor\":\"\\ud840\\udc00 ext-b\"", "/page/9000013", "\xF0\xA0\x80\x80 ext-b"},
        {14, "\"anchor\":\"\\u4E2D\\u6587\"", "/page/9000014", "\xE4\xB8\xAD\xE6\x96\x87"},
        {19, "\"anchor\":\"\\\\\\\"\"", "/page/9000019", "\\\""},
        {20, "\"anchor\":\"a\\u00a0b nbsp\"", "/page/9000020",
         "a\xC2\xA0"
         "b nbsp"},
    };
    // Every k is at most 100, so each case's link is on page 1, the only page fetched here.
    for (const auto& c : cases) {
        SCOPED_TRACE("link " + std::to_string(c.k));
        // The escaped text must appear verbatim, which proves the reply carries it in that exact
        // escaped form and not in an equivalent one. Case 4's anchor looks like the close of one
        // list object and the start of another, yet it must decode inside a single anchor string.
        EXPECT_NE(body.find(c.raw), std::string::npos) << c.raw;
        // k counts from 1, so link k sits at index k - 1.
        const SandboxLink& link = links[c.k - 1];
        EXPECT_EQ(link.anchor, c.anchor);
        // Checked first so that the size subtraction below cannot underflow, which would make
        // substr throw.
        ASSERT_GE(link.url.size(), c.url.size());
        EXPECT_EQ(link.url.substr(link.url.size() - c.url.size()), c.url);
    }
    // links[29] is link 30. size() counts bytes, so the expected length is 2000 * 3 + 4 = 6004.
    EXPECT_EQ(links[29].anchor.size(), 2000u * 3 + 4) << "a 2000-character anchor";
}

TEST_F(SandboxHostileTest, TitlePagesHoldBreaksReferencesAndGb18030Characters) {
    const std::string gbTitle =
        "\xE9\x9F\xA9\xE6\x96\x87 \xED\x95\x9C\xEA\xB8\x80 \xE8\xA1\xA8\xE6\x83\x85 "
        "\xF0\x9F\x98\x80 \xE6\x89\xA9\xE5\xB1\x95 \xF0\xA0\x80\x80 \xE7\xBB\x93\xE6\x9D\x9F";
    // The first three pages send their bytes in GB18030 under a gb2312 or gbk label. The last page
    // is UTF-8 and is checked only for its declaration.
    const struct {
        std::string path;
        std::string declared;  // in the page or its Content-Type
        bool gb18030;          // bytes in GB18030, with characters GBK does not have
    } pages[] = {{"/hostile/gb2312-meta", "<meta charset=\"gb2312\">", true},
                 {"/hostile/gb2312-header", "Content-Type: text/html; charset=gb2312", true},
                 {"/hostile/gbk-meta", "charset=gbk\">", true},
                 {"/hostile/title-breaks?from=a|b", "<meta charset=\"utf-8\">", false}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.path);
        // The fetch goes to page host 2, but ExpectedTitle is asked with the default host 1; the
        // title depends only on the path.
        const PlainReply reply = PlainGet(Page(p.path, 2));
        ASSERT_EQ(reply.status, 200);
        // Headers and body are searched together, so a declaration counts whether it sits in a
        // meta tag or in the Content-Type header.
        EXPECT_NE((reply.headers + reply.body).find(p.declared), std::string::npos);
        if (!p.gb18030)
            continue;
        std::string text;
        // Decoding as GB18030 must succeed, and the result must contain the UTF-8 title inside its
        // tags.
        EXPECT_TRUE(Converts("GB18030", reply.body, text));
        EXPECT_NE(text.find("<title>" + gbTitle + "</title>"), std::string::npos);
        // The same bytes must fail as GBK, which shows the page uses characters that only GB18030
        // can encode.
        EXPECT_FALSE(Converts("GBK", reply.body, text)) << "characters only GB18030 has";
        EXPECT_EQ(Sandbox().ExpectedTitle(Page(p.path)), gbTitle);
    }
    // Fetched without a query string. The raw title must still hold CR LF, a tab and entity
    // references; ExpectedTitle below gives its decoded form.
    const std::string breaks = PlainGet(Page("/hostile/title-breaks")).body;
    const size_t open = breaks.find("<title>");
    const std::string title = breaks.substr(open, breaks.find("</title>") - open);
    for (const char* part : {"\r\n", "\t", "&amp;", "&#10;", "&#39;", "&#x4E2D;", "&nbsp;"})
        EXPECT_NE(title.find(part), std::string::npos) << part;
    // The query string does not affect the expected title, since ExpectedTitle goes by the path.
    EXPECT_EQ(Sandbox().ExpectedTitle(Page("/hostile/title-breaks?x=1")),
              "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C & \xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C "
              "\xE7\xAC\xAC\xE4\xB8\x89\xE8\xA1\x8C TAB '\xE5\xBC\x95\xE5\x8F\xB7' "
              "\xE4\xB8\xAD\xE4\xB8\xAD A\xC2\xA0"
              "B <b> \"q\"");
}

// Sizes come from the page, not from memory: 50 MiB by default, "mb" to choose.
TEST_F(SandboxHostileTest, LargePagesHaveTheirSizeAndTitlesWhereDocumented) {
    // titleFirst and closed describe where "<title>" sits and whether "</title>" follows it; size
    // is the full byte length the page sends.
    const struct {
        std::string path;
        size_t size;
        bool titleFirst;  // "<title>" in the first KiB, else only beyond the first MiB
        bool closed;      // "</title>" follows
    } pages[] = {{"/hostile/huge", 50 * kMiB, true, true},
                 {"/hostile/huge?mb=3", 3 * kMiB, true, true},
                 {"/hostile/huge-late?mb=2", 2 * kMiB, false, true},
                 {"/hostile/long-title", 2 * kMiB, true, false}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.path);
        // The second argument is the time limit used throughout these tests; no byte cap is passed
        // here, so the whole page should arrive.
        const LimitedReply reply = LimitedGet(Page(p.path, 3), 60'000);
        // Code 0 means the transfer finished; the nonzero codes in the next test match libcurl's
        // write-error (23) and timeout (28) codes.
        ASSERT_EQ(reply.code, 0);
        EXPECT_EQ(reply.body.size(), p.size);
        const size_t title = reply.body.find("<title>");
        ASSERT_NE(title, std::string::npos);
        // Selects the check by titleFirst: within the first KiB, or past the first MiB. The
        // position is printed on failure.
        EXPECT_EQ(p.titleFirst ? title < 1024 : title > kMiB, true) << title;
        EXPECT_EQ(reply.body.find("</title>") != std::string::npos, p.closed);
    }
    EXPECT_EQ(Sandbox().ExpectedTitle(Page("/hostile/huge")),
              "\xE5\xB7\xA8\xE5\xA4\xA7\xE7\x9A\x84\xE9\xA1\xB5\xE9\x9D\xA2");
    // Empty even though huge-late does hold a title, because that title lies beyond the first MiB.
    EXPECT_EQ(Sandbox().ExpectedTitle(Page("/hostile/huge-late")), "");
}

// The endless title goes on after the client's cap; a slow one trickles.
TEST_F(SandboxHostileTest, EndlessTitleNeverCloses) {
    // The third argument caps the body at 3 MiB, so the page is cut off at the cap and does not
    // end on its own.
    const LimitedReply fast = LimitedGet(Page("/hostile/endless-title"), 60'000, 3 * kMiB);
    EXPECT_EQ(fast.code, 23) << "abandoned at the cap, not ended by the page";
    // Exactly the cap arrives: 3 * 1048576 = 3145728 bytes.
    EXPECT_EQ(fast.body.size(), 3 * kMiB);
    EXPECT_EQ(fast.body.find("</title>"), std::string::npos);

    // Served slowly, one byte at a time; with a limit of 1000, fewer than 100 bytes arrive before
    // the timeout ends the transfer.
    const LimitedReply slow = LimitedGet(Page("/hostile/endless-title?every=100&bytes=1"), 1000);
    EXPECT_EQ(slow.code, 28) << "still sending at the time limit";
    EXPECT_NE(slow.body.find("<title>"), std::string::npos);
    EXPECT_LT(slow.body.size(), 100u);
    // A title that never closes gives an empty expected title.
    EXPECT_EQ(Sandbox().ExpectedTitle(Page("/hostile/endless-title")), "");
    // A path the hostile pages do not know is answered with 404.
    EXPECT_EQ(PlainGet(Page("/hostile/no-such-page")).status, 404);
}

}  // namespace
}  // namespace brevink::test
