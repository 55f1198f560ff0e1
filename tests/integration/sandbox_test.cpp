// The sandbox's own contract, checked with plain libcurl requests: the platform's markers, the
// pages of links, the disavow record, the rank service, the linking pages and its life cycle.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/plain_http.h"
#include "support/sandbox_process.h"
#include "support/sandbox_suite.h"

namespace brevink::test {
namespace {

// Text the logged-in site list starts with; its closing </label> is part of the marker. It is
// stored in UTF-8, as the page sends it.
const std::string kSiteLabel =
    "\xE8\xAF\xB7\xE8\xBE\x93\xE5\x85\xA5\xE6\x82\xA8\xE6\x83\xB3\xE6\x9F\xA5\xE8\xAF\xA2\xE7\x9A"
    "\x84\xE7\xBD\x91\xE7\xAB\x99\xE5\x9C\xB0\xE5\x9D\x80\xEF\xBC\x9A</label>";  // UTF-8

// Converts UTF-8 to GBK to build the exact bytes a GBK page should contain. It returns an empty
// string on any iconv error, such as a character GBK lacks.
std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // GBK needs at most two bytes per character, and each UTF-8 character takes at least one byte,
    // so twice the input size plus slack is always enough.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return "";
    // Drops the unused tail, keeping only the bytes iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

// Counts overlapping matches, because each search resumes one byte after the last hit: "aaa" holds
// "aa" twice. An empty needle counts text.size() + 1.
size_t Occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + 1)) {
        ++count;
    }
    return count;
}

// Tests in this suite share one sandbox through SandboxSuiteTest; each test takes its own session
// cookie after the base SetUp has run.
class SandboxTest : public SandboxSuiteTest {
  protected:
    void SetUp() override {
        // The base SetUp must run before the cookie is requested.
        SandboxSuiteTest::SetUp();
        cookie_ = SessionCookie();
    }

    static std::string Platform(const std::string& pathAndQuery) {
        return "http://" + Sandbox().Endpoints().platformHost + pathAndQuery;
    }
    static std::string DetailPath(const std::string& host, int page) {
        return "/inbound/detail?d=" + host + "&root=0&site=http%3A%2F%2F" + host +
               "%2F&pagesize=100&page=" + std::to_string(page);
    }
    // Posts to the platform with this test's session cookie; the body is empty unless one is
    // given.
    PlainReply Post(const std::string& pathAndQuery, const std::string& body = "") const {
        return PlainPost(Platform(pathAndQuery), body, {"Cookie: " + cookie_});
    }

    std::string cookie_;
};

TEST_F(SandboxTest, PrintsEndpointsThatPointAtLoopback) {
    const Endpoints& endpoints = Sandbox().Endpoints();
    for (const std::string* host : {&endpoints.accountHost, &endpoints.platformHost,
                                    &endpoints.portalHost, &endpoints.rankHost}) {
        const std::string port = host->substr(std::min(host->size(), size_t{10}));
        // rfind with a start of 0 matches only at the beginning, which makes this a starts-with
        // test.
        EXPECT_EQ(host->rfind("127.0.0.1:", 0), 0u) << *host;
        EXPECT_TRUE(!port.empty() && port.find_first_not_of("0123456789") == std::string::npos)
            << *host;
    }
    // The CA file named in the endpoints must exist and be readable.
    EXPECT_EQ(access(endpoints.caFile.c_str(), R_OK), 0) << endpoints.caFile;
    // The printed section must start with [Endpoints], with AccountHost first, and must not
    // contain a [Sandbox] section.
    EXPECT_EQ(Sandbox().EndpointsSection().rfind("[Endpoints]\nAccountHost=127.0.0.1:", 0), 0u);
    EXPECT_EQ(Sandbox().EndpointsSection().find("[Sandbox]"), std::string::npos);
    EXPECT_GT(Sandbox().PagesPort(), 0);
}

TEST_F(SandboxTest, SitePageListsTheSitesOnlyForALoggedInCookie) {
    const PlainReply in = PlainGet(Platform("/inbound/index"), {"Cookie: " + cookie_});
    const size_t label = in.body.find(kSiteLabel);
    ASSERT_NE(label, std::string::npos) << in.body;
    // Limits the search to the text between the label and the end of its list, so data-value
    // attributes elsewhere are ignored.
    const std::string section = in.body.substr(label, in.body.find("</ul>", label) - label);
    // The values are compared verbatim and in order; one site is listed as a full URL with its
    // scheme and trailing slash.
    const std::vector<std::string> expected = {"www.example-a.com", "http://shop.example-b.cn/",
                                               "empty.example-c.net", "more.example-d.org",
                                               "fewer.example-e.org"};
    std::vector<std::string> values;
    const std::string marker = "data-value=\"";
    for (size_t pos = section.find(marker); pos != std::string::npos;
         pos = section.find(marker, pos + 1)) {
        const size_t start = pos + marker.size();
        values.push_back(section.substr(start, section.find('"', start) - start));
    }
    EXPECT_EQ(values, expected);

    // Both a missing cookie and a forged one still get a 200 page, but one without the site list.
    for (const std::string cookie : {"", "BDUSS=forged;PTOKEN=x;"}) {
        const PlainReply out = PlainGet(Platform("/inbound/index"), {"Cookie: " + cookie});
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.body.find(kSiteLabel), std::string::npos);
        EXPECT_EQ(out.body.find("data-value"), std::string::npos);
    }
    // The three index requests made in this test are counted; only one of them is counted under
    // the key "demo".
    EXPECT_EQ(Sandbox().Count("sites"), 3);
    EXPECT_EQ(Sandbox().Count("sites", "demo"), 1);
}

// 250 links: pages 1..3 hold 100, 100 and 50; page 4 is answered with page 3.
TEST_F(SandboxTest, DetailPagesOf250LinksEndOnThePageNumberMismatch) {
    const struct {
        int asked, answered, items;
    } cases[] = {{1, 1, 100}, {2, 2, 100}, {3, 3, 50}, {4, 3, 50}, {0, 1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.asked));
        const PlainReply reply = Post(DetailPath("www.example-a.com", c.asked));
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find("\"count\":\"250\""), std::string::npos);
        EXPECT_NE(reply.body.find("\"page\":" + std::to_string(c.answered) + ","),
                  std::string::npos);
        // Counts the list objects by their outer_url, which the reply sends with escaped slashes
        // and a 127.0.1.x host.
        EXPECT_EQ(Occurrences(reply.body, "\"outer_url\":\"http:\\/\\/127.0.1."),
                  static_cast<size_t>(c.items));
        // Adjacent objects are separated by "},{", so n items give n - 1 separators: 100 items
        // give 99.
        EXPECT_EQ(Occurrences(reply.body, "},{") + 1, static_cast<size_t>(c.items));
    }
    // All five detail requests above are counted for this site, including the two whose page
    // number was changed.
    EXPECT_EQ(Sandbox().Count("detail", "www.example-a.com"), 5);
}

TEST_F(SandboxTest, DetailEscapesSlashesAndNonAsciiAndSendsEmptyAnchors) {
    const std::string body = Post(DetailPath("www.example-a.com", 1)).body;
    EXPECT_EQ(body.find("://"), std::string::npos) << "every slash is escaped";
    // Stops at the first byte of 0x80 or above.
    for (const unsigned char c : body)
        ASSERT_LT(c, 0x80) << "non-ASCII is sent as \\u escapes";
    // Link 1: 优质外链1号; link 10: empty; link 7: not in GBK.
    EXPECT_NE(body.find("\"anchor\":\"\\u4f18\\u8d28\\u5916\\u94fe1\\u53f7\""), std::string::npos);
    // Matches an anchor whose value is the empty string.
    EXPECT_NE(body.find("\"anchor\":\"\""), std::string::npos);
    EXPECT_NE(body.find("\"anchor\":\"Hangul \\ud55c\\uae00 7\""), std::string::npos);
    EXPECT_NE(body.find("\"anchor\":\"seo tools 3\""), std::string::npos);
    EXPECT_NE(body.find("?"), std::string::npos) << "some URLs carry a query string";
}

TEST_F(SandboxTest, DetailAnswersTheCountAsReportedAndRefusesStrangers) {
    const struct {
        std::string host;
        std::string count;
        size_t delivered;
    } sites[] = {{"more.example-d.org", "150", 180},
                 {"fewer.example-e.org", "150", 120},
                 {"shop.example-b.cn", "120", 120},
                 {"empty.example-c.net", "0", 0}};
    // Only pages 1 and 2 are fetched. For more.example-d.org that is 100 + 80 = 180 links against
    // a reported 150; for fewer.example-e.org, 100 + 20 = 120.
    for (const auto& site : sites) {
        SCOPED_TRACE(site.host);
        size_t links = 0;
        for (int page = 1; page <= 2; ++page) {
            const std::string body = Post(DetailPath(site.host, page)).body;
            EXPECT_NE(body.find("\"count\":\"" + site.count + "\""), std::string::npos);
            // Counts every list object on the page, whatever its host.
            links += Occurrences(body, "\"outer_url\"");
        }
        EXPECT_EQ(links, site.delivered);
    }
    // Without a cookie, the reply is a JSON status of 302 and carries no count.
    const PlainReply stranger = PlainPost(Platform(DetailPath("www.example-a.com", 1)), "");
    EXPECT_NE(stranger.body.find("\"status\":302"), std::string::npos);
    EXPECT_EQ(stranger.body.find("\"count\""), std::string::npos);
    // An unknown site is answered with a JSON status of 404 in the body.
    EXPECT_NE(Post(DetailPath("unknown.example.org", 1)).body.find("\"status\":404"),
              std::string::npos);
}

// A batch of 1000 links is ~70 KB of form body, beyond what the server library takes as a
// plain form; every URL must come through, decoded, in order.
TEST_F(SandboxTest, RecordsEveryUrlOfALargeDisavowBatch) {
    std::vector<std::string> urls;
    std::string body;
    for (int i = 0; i < 1000; ++i) {
        urls.push_back("http://127.0.1." + std::to_string(i % 50 + 1) + ":8080/page/" +
                       std::to_string(i) + "/forum-thread-1-1.html?x=1&y=%3D");
    }
    urls[3] = "http://127.0.1.2/a b~c/\xD6\xD0\xCE\xC4";  // blank, tilde, GBK bytes of 中文
    for (const std::string& url : urls) {
        // Each entry is urls[] (encoded as urls%5B%5D) set to the encoded URL plus "+url". In form
        // encoding '+' decodes to a space, yet the recorded URLs must still equal the bare URLs.
        body += (body.empty() ? "" : "&") + std::string("urls%5B%5D=") + FormEncode(url) + "+url";
    }
    // Guards the premise: the body must really be above 60000 bytes.
    ASSERT_GT(body.size(), 60000u);
    const std::string query =
        "/inbound/addrejectbatch?site=http%3A%2F%2Fwww.example-a.com%2F&d=www.example-a.com";
    const PlainReply reply = PlainPost(
        Platform(query), body,
        {"Cookie: " + cookie_, "X-Request-By: baidu.ajax", "X-Requested-With: XMLHttpRequest",
         "Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("\"success\":1000"), std::string::npos) << reply.body;
    // A second, empty post stands for the final batch and is recorded as a second batch with no
    // entries.
    EXPECT_EQ(Post(query).status, 200);  // the empty final batch

    // Exactly two reject records are expected: the large batch first, then the empty one.
    const std::vector<SandboxRecord> batches = Sandbox().Requests("reject");
    ASSERT_EQ(batches.size(), 2u);
    // URLs, raw body, request target and headers must all be recorded unchanged.
    EXPECT_EQ(batches[0].urls, urls);
    EXPECT_EQ(batches[0].body, body);
    EXPECT_EQ(batches[0].target, query);
    EXPECT_EQ(batches[0].key, "www.example-a.com");
    EXPECT_EQ(batches[0].Header("cookie"), cookie_);
    EXPECT_EQ(batches[0].Header("X-Requested-With"), "XMLHttpRequest");
    EXPECT_EQ(batches[0].Note("logged-in"), "1");
    EXPECT_EQ(batches[0].Note("odd-entries"), "0");
    EXPECT_TRUE(batches[1].urls.empty());
    EXPECT_EQ(batches[1].Note("entries"), "0");
    // seq orders the records by arrival.
    EXPECT_LT(batches[0].seq, batches[1].seq);
}

TEST_F(SandboxTest, RankFollowsTheHostAndCountsEveryRequest) {
    const struct {
        std::string host, reply;
    } cases[] = {{"127.0.1.13", "3#127.0.1.13"},
                 {"127.0.1.40", "0#127.0.1.40"},
                 {"empty.example.org", ""},
                 {"norank.example.org", "#no rank"}};
    for (const auto& c : cases) {
        const std::string url = "http://" + Sandbox().Endpoints().rankHost +
                                "/ajaxAction/baidurank.php?queryurl=" + c.host;
        EXPECT_EQ(PlainGet(url).body, c.reply) << c.host;
        EXPECT_EQ(PlainGet(url).body, c.reply) << c.host;
    }
    EXPECT_EQ(Sandbox().Count("rank", "127.0.1.13"), 2);
    EXPECT_EQ(Sandbox().Count("rank"), 8);
    // Reset must succeed and must bring the counters back to zero.
    ASSERT_TRUE(Sandbox().Reset());
    EXPECT_EQ(Sandbox().Count("rank"), 0);
}

// K % 8 chooses the page's form; the title follows from K alone.
TEST_F(SandboxTest, LinkingPagesComeInEveryCharsetForm) {
    const struct {
        bool gbk, bom, capitals, title;
        std::string declared;  // in the page or the Content-Type header
    } forms[8] = {{false, true, false, true, ""},
                  {false, false, false, true, "<meta charset=\"utf-8\">"},
                  {false, false, false, true, "charset=utf-8"},
                  {true, false, false, true, "charset=gbk\">"},
                  {true, false, false, true, ""},
                  {false, true, true, true, ""},
                  {true, false, true, true, "<meta charset=\"gb2312\">"},
                  {false, false, false, false, "<meta charset=\"utf-8\">"}};
    // k runs from 800 to 815, so each of the eight forms is served twice.
    for (long long k = 800; k < 816; ++k) {
        // For example, k = 807 gives form 7, which has no title and a UTF-8 meta declaration.
        const auto& form = forms[k % 8];
        SCOPED_TRACE("page " + std::to_string(k));
        // The page host is k % 8 + 1, so hosts 1 to 8 each serve two pages.
        const std::string url = Sandbox().PageUrl(static_cast<int>(k % 8) + 1, k) + "/x.html?a=1";
        const PlainReply page = PlainGet(url);
        ASSERT_EQ(page.status, 200);
        const std::string title = "\xE5\xA4\x96\xE9\x93\xBE\xE9\xA1\xB5\xE9\x9D\xA2" +
                                  std::to_string(k) +
                                  " - \xE7\xA4\xBA\xE4\xBE\x8B\xE7\xAB\x99\xE7\x82\xB9";
        const std::string open = form.capitals ? "<TITLE>" : "<title>";
        const std::string close = form.capitals ? "</TITLE>" : "</title>";
        // GBK forms must carry the title's GBK bytes; capitals forms use upper-case tags.
        const std::string inPage = open + (form.gbk ? ToGbk(title) : title) + close;
        EXPECT_EQ(page.body.find(inPage) != std::string::npos, form.title);
        // EF BB BF is the UTF-8 byte order mark, and it must appear only at the very start of the
        // page.
        EXPECT_EQ(page.body.rfind("\xEF\xBB\xBF", 0) == 0, form.bom);
        if (!form.declared.empty()) {
            EXPECT_NE((page.headers + page.body).find(form.declared), std::string::npos);
        } else {
            // A form without a declaration must not contain "charset" anywhere in its headers or
            // body.
            EXPECT_EQ((page.headers + page.body).find("charset"), std::string::npos);
        }
        EXPECT_EQ(Sandbox().ExpectedTitle(url), form.title ? title : "");
    }
    EXPECT_EQ(Sandbox().Count("page"), 16);
    // Host 3 serves the k values with k % 8 == 2, namely 802 and 810.
    EXPECT_EQ(Sandbox().Count("page", "127.0.1.3"), 2);
}

TEST_F(SandboxTest, ExpectedTitleFollowsThePathOfTheUrl) {
    // Page 9 is in form 1 (9 % 8 == 1), which has a title, so the title must not be empty.
    const std::string page9 = Sandbox().ExpectedTitle(Sandbox().PageUrl(1, 9));
    ASSERT_FALSE(page9.empty());
    const std::string base = "http://127.0.1.5:" + std::to_string(Sandbox().PagesPort());
    const struct {
        std::string path;
        std::string title;
    } cases[] = {{"/page/9", page9},
                 {"/page/9/a/b.html?x=/page/3", page9},
                 {"/page/9abc", page9},
                 {"/flaky/2/9", page9},
                 {"/flaky/2/9?x=1", page9},
                 {"/flaky/2/9/x", ""},
                 {"/flaky/9", ""},
                 {"/page/15", ""},
                 {"/page/", ""},
                 {"/empty", ""},
                 {"/other/page/9", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Sandbox().ExpectedTitle(base + c.path), c.title) << c.path;
}

TEST_F(SandboxTest, FlakyPageAnswersEmptyFirst) {
    const std::string url =
        "http://127.0.1.2:" + std::to_string(Sandbox().PagesPort()) + "/flaky/2/9";
    // The flaky page answers its first two requests with an empty body; only the third carries the
    // page.
    EXPECT_EQ(PlainGet(url).body, "");
    EXPECT_EQ(PlainGet(url).body, "");
    EXPECT_NE(PlainGet(url).body.find("<title>"), std::string::npos);
    EXPECT_EQ(
        PlainGet("http://127.0.1.2:" + std::to_string(Sandbox().PagesPort()) + "/empty").status,
        200);
}

// The listen backlog and pools hold 100 clients at once (the library's own limits do not).
TEST_F(SandboxTest, ServesHundredClientsAtOnce) {
    std::vector<std::thread> clients;
    std::vector<long> statuses(100, 0);
    // Each thread writes only its own slot of a vector that is never resized, so the threads need
    // no lock.
    for (size_t i = 0; i < statuses.size(); ++i) {
        clients.emplace_back([&statuses, i] {
            statuses[i] =
                PlainGet(Sandbox().PageUrl(static_cast<int>(i % 8) + 1, static_cast<long long>(i)))
                    .status;
        });
    }
    for (std::thread& client : clients)
        client.join();
    // Every one of the 100 requests must succeed, and each must be counted as a page request.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 100);
    EXPECT_EQ(Sandbox().Count("page"), 100);
}

TEST(SandboxLifeTest, ReadsADataFileAndMakesTheCountLie) {
    const std::string path = std::string(BREVINK_BINARY_DIR) + "/sandbox_test_data.txt";
    // The data file describes two sites. The site name's case and trailing slash are dropped,
    // since the detail request below uses mine.example.com. A tab separates a URL from its anchor,
    // and {port} is replaced with the pages port.
    std::ofstream(path) << "# two sites\nsite Mine.Example.COM/\ncount 7\n"
                           "http://127.0.1.1:{port}/page/3\tanchor \xE4\xB8\xAD\n"
                           "http://127.0.1.2:{port}/page/4\n"
                           "site other.example.net\n";
    SandboxOptions fromFile;
    fromFile.dataFile = path;
    SandboxProcess sandbox(fromFile);
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    const std::string detail =
        "http://" + sandbox.Endpoints().platformHost + "/inbound/detail?d=mine.example.com&page=1";
    const PlainReply reply = PlainPost(detail, "", {"Cookie: " + sandbox.SessionCookie()});
    // The file's count of 7 is reported as given, though only two links follow it.
    EXPECT_NE(reply.body.find("\"count\":\"7\""), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(
                  "\"outer_url\":\"http:\\/\\/127.0.1.1:" + std::to_string(sandbox.PagesPort()) +
                  "\\/page\\/3\",\"anchor\":\"anchor \\u4e2d\""),
              std::string::npos)
        << reply.body;
    EXPECT_EQ(Occurrences(reply.body, "outer_url"), 2u);
    // The data file is removed once the sandbox has read it.
    std::remove(path.c_str());

    SandboxOptions lyingOptions;
    lyingOptions.links = 30;
    // The reported count is the number of links plus the offset, 30 + (-10) = 20, while all 30
    // links are still delivered.
    lyingOptions.countOffset = -10;
    lyingOptions.pageHosts = 1;
    SandboxProcess lying(lyingOptions);
    ASSERT_TRUE(lying.Started()) << lying.Error();
    const std::string body = PlainPost("http://" + lying.Endpoints().platformHost +
                                           "/inbound/detail?d=www.example-a.com&page=1",
                                       "", {"Cookie: " + lying.SessionCookie()})
                                 .body;
    EXPECT_NE(body.find("\"count\":\"20\""), std::string::npos);
    EXPECT_EQ(Occurrences(body, "outer_url"), 30u);
}

// --delay-ms slows every service, --delay SERVICE=D one of them; the control paths never. The
// counter "arrived" counts the requests that reached a service.
TEST(SandboxLifeTest, DelaysRepliesOfTheChosenServices) {
    using std::chrono::milliseconds;
    // Measures how long one call takes, on the steady clock so that changes to the wall clock
    // cannot affect it.
    const auto elapsed = [](auto&& request) {
        const auto start = std::chrono::steady_clock::now();
        request();
        return std::chrono::steady_clock::now() - start;
    };
    SandboxOptions slow;
    slow.pageHosts = 1;
    slow.delayMs = 400;
    SandboxProcess sandbox(slow);
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    // Both a page fetch and a platform request must take at least the 400 ms delay.
    EXPECT_GE(elapsed([&] { PlainGet(sandbox.PageUrl(1, 1)); }), milliseconds(400));
    EXPECT_GE(elapsed([&] {
                  sandbox.SessionCookie();
                  PlainGet("http://" + sandbox.Endpoints().platformHost + "/inbound/index");
              }),
              milliseconds(400));

    // What is not delayed answers at all: a delay of a minute outlasts the client's 30 s limit.
    SandboxOptions stalled;
    stalled.pageHosts = 1;
    // A delay of 60000 ms is far longer than any test can wait, so a reply can only come from a
    // service whose delay is 0, here rank.
    stalled.delayMs = 60000;
    stalled.extraArgs = {"--delay", "rank=0"};
    SandboxProcess still(stalled);
    ASSERT_TRUE(still.Started()) << still.Error();
    const std::string rank =
        "http://" + still.Endpoints().rankHost + "/ajaxAction/baidurank.php?queryurl=a.b";
    EXPECT_EQ(PlainGet(rank).status, 200);
    EXPECT_EQ(PlainGet("http://" + still.Endpoints().platformHost + "/sandbox/counts").status, 200);
    // The rank request is counted once, and the counts request is not counted as an arrival.
    EXPECT_EQ(still.Count("rank"), 1);
    EXPECT_EQ(still.Count("arrived"), 1) << "the control paths are not counted";
}

TEST(SandboxLifeTest, StopsCleanlyAndRemovesItsState) {
    SandboxOptions few;
    few.pageHosts = 3;
    SandboxProcess sandbox(few);
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    const std::string caFile = sandbox.Endpoints().caFile;
    const std::string page = sandbox.PageUrl(3, 1);
    const std::string platform = "http://" + sandbox.Endpoints().platformHost + "/inbound/index";
    EXPECT_EQ(PlainGet(page).status, 200);
    sandbox.Stop();
    // Status 0 means no HTTP reply came back, because the connection failed.
    EXPECT_EQ(PlainGet(page).status, 0);
    EXPECT_EQ(PlainGet(platform).status, 0) << "a stopped platform refuses connections";
    struct stat info {};
    // stat fails once the temporary CA file has been deleted with the rest of the state.
    EXPECT_NE(stat(caFile.c_str(), &info), 0) << "the temporary state is removed";
    EXPECT_FALSE(sandbox.Started());
    // After Stop, Get returns an empty string.
    EXPECT_EQ(sandbox.Get("/sandbox/counts"), "");
}

TEST(SandboxLifeTest, ReportsABinaryThatCannotStart) {
    SandboxOptions bad;
    bad.extraArgs = {"--no-such-option"};
    SandboxProcess sandbox(bad);
    EXPECT_FALSE(sandbox.Started());
    // An unknown option keeps the binary from reporting ready, and Error says so.
    EXPECT_NE(sandbox.Error().find("did not report ready"), std::string::npos);
}

}  // namespace
}  // namespace brevink::test
