// Reading the platform's link-list reply: the count, the page check, and the links as records
// with every JSON escape decoded; a reply that cannot be read is a failure with a reason.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/inbound_links.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using State = InboundPage::State;

// A reply as the platform writes it: the count quoted, the page number unquoted, the items
// with escaped slashes.
std::string Reply(const std::string& count, const std::string& page, const std::string& items) {
    // The count is quoted and the page is not, so tests can pass malformed page values such as a
    // quoted or fractional number straight through.
    return "{\"status\":0,\"msg\":\"\",\"data\":{\"count\":\"" + count + "\",\"page\":" + page +
           ",\"pagesize\":100,\"list\":[" + items + "]}}";
}

// The url and anchor are pasted in raw, so callers write them already JSON-escaped; the other two
// members are never checked.
std::string Item(const std::string& url, const std::string& anchor) {
    return "{\"outer_url\":\"" + url + "\",\"anchor\":\"" + anchor +
           "\",\"inner_url\":\"http:\\/\\/www.example-a.com\\/\",\"update_time\":\"2014\"}";
}

// The UTF-8 bytes of a source literal (replies arrive as such bytes).
std::string Utf8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

// Holds only url and anchor, so other record fields do not affect the expected lists.
struct Link {
    std::string url;
    std::string anchor;
    bool operator==(const Link&) const = default;
};

std::vector<Link> LinksOf(const InboundPage& page) {
    std::vector<Link> links;
    for (const InboundLink& link : page.links) {
        links.push_back({link.url, link.anchor});
    }
    return links;
}

// googletest finds this by argument-dependent lookup, so a failed comparison prints both strings
// of each link.
void PrintTo(const Link& link, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(link.url) << ", "
         << ::testing::PrintToString(link.anchor) << "}";
}

// By default a normal reply for page 1; page is the page asked for, which the reply's own page
// number must equal.
struct PageCase {
    const char* name;
    std::string reply;
    std::vector<Link> links;
    State state = State::Links;
    int page = 1;
};

class InboundPageTest : public ::testing::TestWithParam<PageCase> {};

// A reason is expected exactly when the state is Failed; Links and NoSuchPage carry none.
TEST_P(InboundPageTest, GivesTheLinksAsRecords) {
    const PageCase& c = GetParam();
    const InboundPage page = InboundPageOfReply(c.reply, c.page);
    EXPECT_EQ(page.state, c.state);
    EXPECT_EQ(LinksOf(page), c.links);
    EXPECT_EQ(page.reason.empty(), c.state != State::Failed) << page.reason;
}

// Anchors that break a reader which cuts JSON at markers or passes "url|anchor" lines.
std::vector<PageCase> HostileAnchorCases() {
    struct Anchor {
        const char* name;
        std::string json;    // as the reply writes it
        std::string stored;  // as the record holds it
    };
    const Anchor anchors[] = {
        {"ClosingBracket", "]", "]"},
        {"OpeningBracket", "[", "["},
        {"BracketedTag", "[\\u539f\\u521b] \\u7b2c5\\u5e16", Gb18030(u8"[原创] 第5帖")},
        {"ObjectSeparator", "},{\\\"outer_url\\\":\\\"http:\\/\\/victim.example\\/\\\"},{",
         "},{\"outer_url\":\"http://victim.example/\"},{"},
        {"Bars", "a|b|c", "a|b|c"},
        {"EscapedQuote", "say \\\"hi\\\"", "say \"hi\""},
        {"EscapedBackslash", "C:\\\\dir\\\\", "C:\\dir\\"},
        {"BackslashThenQuote", "\\\\\\\"", "\\\""},
        {"LineBreak", "x\\r\\nhttp:\\/\\/victim.example\\/|x", "x\r\nhttp://victim.example/|x"},
        {"OtherControlEscapes", "tab\\there\\bback\\fform", "tab\there\bback\fform"},
        {"Hangul", "\\ud55c\\uae00 \\uc575\\ucee4", Gb18030(u8"한글 앵커")},
        {"EmojiAsSurrogatePair", "\\uc6c3\\uc74c \\ud83d\\ude00 emoji", Gb18030(u8"웃음 😀 emoji")},
        {"UpperCaseHex", "\\u4E2D\\u6587", Gb18030(u8"中文")},
        {"RawUtf8", Utf8(u8"中文 한글 😀"), Gb18030(u8"中文 한글 😀")},
        {"CharacterOutsideGbk", "x\\u0e01y", Gb18030(u8"x\u0e01y")},
        {"Nul", "a\\u0000b", "a?b"},
        {"HtmlKeptAsItIs", "<b>bold<\\/b> &amp; &#39;", "<b>bold</b> &amp; &#39;"},
        // One broken escape costs one character, not the page.
        {"LoneHighSurrogate", "a\\ud83d b", Gb18030(u8"a\ufffd b")},
        {"LoneLowSurrogate", "a\\ude00b", Gb18030(u8"a\ufffdb")},
        {"HighSurrogateBeforeNonSurrogate", "\\ud83d\\u4e2d", Gb18030(u8"\ufffd中")},
        {"EscapedBackslashBeforeU", "\\\\ud83d", "\\ud83d"},
    };
    std::vector<PageCase> cases;
    // Each hostile anchor sits between two plain items, so an anchor that ended its item early or
    // slipped in a new one would show as a missing, extra or changed neighbour.
    for (const Anchor& a : anchors) {
        const std::string items = Item("a.com", "first") + "," +
                                  Item("http:\\/\\/b.com\\/", a.json) + "," + Item("c.com", "last");
        cases.push_back({a.name,
                         Reply("3", "1", items),
                         {{"a.com", "first"}, {"http://b.com/", a.stored}, {"c.com", "last"}}});
    }
    return cases;
}

std::vector<PageCase> PageCases() {
    // Two items with escaped slashes, the second with an empty anchor, shared by several cases.
    const std::string two =
        Item("http:\\/\\/a.com\\/x\\/y.html", "abc") + "," + Item("http:\\/\\/b.com\\/", "");
    const std::vector<Link> twoLinks = {{"http://a.com/x/y.html", "abc"}, {"http://b.com/", ""}};
    // Failed means no page could be read: a refusal status, a missing or non-integer page number,
    // non-JSON, a list that never closes, or bytes that are not UTF-8; each gives no links. A
    // readable page number other than the one asked for, even one too large for int or negative,
    // is NoSuchPage. Items without a non-empty string outer_url are skipped, and the count is not
    // checked against the items.
    std::vector<PageCase> cases = {
        {"TwoItems", Reply("2", "1", two), twoLinks},
        {"UrlEscapesDecoded",
         Reply("1", "1", Item("http:\\/\\/a.com\\/\\u4e2d?q=a\\u0026b", "a")),
         {{"http://a.com/" + Gb18030(u8"中") + "?q=a&b", "a"}}},
        {"ItemsWithoutUrlSkipped",
         Reply("4", "1",
               "{\"anchor\":\"no url\"}," + Item("", "empty url") + ",\"text\",17,null," +
                   "{\"outer_url\":5,\"anchor\":\"number\"}," + Item("a.com", "kept")),
         {{"a.com", "kept"}}},
        {"AnchorMissingOrNotText",
         Reply("2", "1", "{\"outer_url\":\"a.com\"},{\"outer_url\":\"b.com\",\"anchor\":null}"),
         {{"a.com", ""}, {"b.com", ""}}},
        {"MembersInAnyOrder",
         "{\"data\":{\"list\":[" + Item("a.com", "x") + "],\"page\":1},\"status\":0}",
         {{"a.com", "x"}}},
        {"LeadingByteOrderMark", "\xEF\xBB\xBF" + Reply("2", "1", two), twoLinks},
        {"EmptyListIsAPage", Reply("250", "2", ""), {}, State::Links, 2},
        {"NoListIsAPage", "{\"status\":0,\"data\":{\"count\":\"0\",\"page\":1}}", {}},
        {"PageMismatch", Reply("250", "3", two), {}, State::NoSuchPage, 4},
        {"HugePageNumber", Reply("1", "99999999999", two), {}, State::NoSuchPage},
        {"NegativePageNumber", Reply("1", "-1", two), {}, State::NoSuchPage},
        // The platform writes the page number unquoted; anything else is no page number.
        {"QuotedPageNumber", Reply("1", "\"1\"", two), {}, State::Failed},
        {"FractionalPageNumber", Reply("1", "1.0", two), {}, State::Failed},
        {"NoPageNumber",
         "{\"status\":0,\"data\":{\"count\":\"2\",\"list\":[" + two + "]}}",
         {},
         State::Failed},
        {"Refusal", "{\"status\":302,\"msg\":\"not logged in\",\"data\":{}}", {}, State::Failed},
        {"EmptyReply", "", {}, State::Failed},
        {"ErrorPage", "<html><body>502 Bad Gateway</body></html>", {}, State::Failed},
        {"ListNeverCloses",
         "{\"page\":1,\"list\":[" + Item("a.com", "x") + ",{\"outer_u",
         {},
         State::Failed},
        {"RawGbkIsNotUtf8", Reply("1", "1", Item("a.com", Gb18030(u8"中文"))), {}, State::Failed},
    };
    // The vector returned is a temporary kept alive by the range-for, so its cases can be moved
    // out of it.
    for (PageCase& c : HostileAnchorCases()) {
        cases.push_back(std::move(c));
    }
    return cases;
}

// Each case's name becomes its test name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InboundPageTest, ::testing::ValuesIn(PageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Both readers put the status number and the platform's message into the reason.
TEST(InboundPageReasonTest, ARefusalNamesItsStatusAndMessage) {
    const InboundPage page =
        InboundPageOfReply("{\"status\":302,\"msg\":\"not logged in\",\"data\":{}}", 1);
    EXPECT_NE(page.reason.find("302"), std::string::npos) << page.reason;
    EXPECT_NE(page.reason.find("not logged in"), std::string::npos) << page.reason;
    const InboundCount count =
        InboundCountOfReply("{\"status\":404,\"msg\":\"site not found\",\"data\":{}}");
    EXPECT_FALSE(count.ok);
    EXPECT_NE(count.reason.find("404"), std::string::npos) << count.reason;
    EXPECT_NE(count.reason.find("site not found"), std::string::npos) << count.reason;
}

// Different failures give different, non-empty reasons, each of which converts from GB18030 to
// non-empty UTF-8.
TEST(InboundPageReasonTest, UnreadableRepliesSayWhy) {
    const std::string notJson = InboundPageOfReply("<html>", 1).reason;
    const std::string noPage = InboundPageOfReply("{\"status\":0,\"data\":{}}", 1).reason;
    const std::string empty = InboundPageOfReply("", 1).reason;
    EXPECT_FALSE(notJson.empty() || noPage.empty() || empty.empty());
    EXPECT_NE(notJson, noPage);
    EXPECT_NE(notJson, empty);
    // The reason is shown to the user: text in the internal code page.
    EXPECT_FALSE(Gb18030ToUtf8(notJson).empty());
}

struct CountCase {
    std::string reply;
    bool ok;
    int count;
};

class InboundCountTest : public ::testing::TestWithParam<CountCase> {};

// A reason is expected exactly when no count could be read.
TEST_P(InboundCountTest, ReadsTheCount) {
    const InboundCount count = InboundCountOfReply(GetParam().reply);
    EXPECT_EQ(count.ok, GetParam().ok) << GetParam().reply;
    EXPECT_EQ(count.count, GetParam().count) << GetParam().reply;
    EXPECT_EQ(count.reason.empty(), GetParam().ok) << count.reason;
}

// Once a count member is there, almost any value is accepted: leading blanks are skipped, -5
// becomes 0, 99999999999 is clamped to INT_MAX, "abc" reads as 0, and an unquoted 42 works. A
// missing or null count, a nonzero status, or an empty, cut-off or HTML reply fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, InboundCountTest,
    ::testing::Values(CountCase{Reply("250", "1", ""), true, 250},
                      CountCase{Reply(" 12", "1", ""), true, 12},
                      CountCase{Reply("0", "1", ""), true, 0},
                      CountCase{Reply("-5", "1", ""), true, 0},
                      CountCase{Reply("99999999999", "1", ""), true, INT_MAX},
                      CountCase{Reply("abc", "1", ""), true, 0},
                      CountCase{"{\"data\":{\"count\":42,\"page\":1}}", true, 42},
                      CountCase{"\xEF\xBB\xBF" + Reply("7", "1", ""), true, 7},
                      CountCase{"{\"status\":0,\"data\":{\"page\":1,\"list\":[]}}", false, 0},
                      CountCase{"{\"data\":{\"count\":null}}", false, 0},
                      CountCase{"{\"status\":302,\"msg\":\"not logged in\",\"data\":{}}", false, 0},
                      CountCase{"{\"status\":1,\"msg\":\"refused\",\"data\":{}}", false, 0},
                      CountCase{"", false, 0}, CountCase{"{\"count\":\"7", false, 0},
                      CountCase{"<html>error</html>", false, 0}));

TEST(InboundPage, TenMegabyteReplyIsReadWhole) {
    const int items = 100000;
    std::string list;
    list.reserve(static_cast<size_t>(items) * 150);
    for (int i = 0; i < items; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += Item("http:\\/\\/host" + std::to_string(i) + ".example.com\\/page.html",
                     "\\u4e2d\\u6587 anchor text");
    }
    const std::string reply = Reply("100000", "1", list);
    ASSERT_GT(reply.size(), 9u * 1000 * 1000);
    const InboundPage page = InboundPageOfReply(reply, 1);
    ASSERT_EQ(page.state, State::Links);
    ASSERT_EQ(page.links.size(), static_cast<size_t>(items));
    EXPECT_EQ(page.links.back().url, "http://host99999.example.com/page.html");
    EXPECT_EQ(page.links.back().anchor, Gb18030(u8"中文") + " anchor text");
}

// A list cut off after about 10 MB fails outright, with none of the items read so far.
TEST(InboundPage, TenMegabyteListThatNeverClosesFails) {
    std::string reply = "{\"page\":1,\"list\":[";
    while (reply.size() < 10u * 1000 * 1000) {
        reply += "{\"outer_url\":\"x\"},";
    }
    const InboundPage page = InboundPageOfReply(reply, 1);
    EXPECT_EQ(page.state, State::Failed);
    EXPECT_TRUE(page.links.empty());
}

// The list is read even when a later member nests 500 deep; at 100,000 levels the reply fails
// without crashing.
TEST(InboundPage, DeepNestingAfterTheListIsHarmless) {
    const auto nested = [](int depth) {
        return "{\"data\":{\"page\":1,\"list\":[" + Item("a.com", "x") +
               "]},\"x\":" + std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']') + "}";
    };
    const InboundPage page = InboundPageOfReply(nested(500), 1);
    EXPECT_EQ(page.state, State::Links);
    EXPECT_EQ(LinksOf(page), (std::vector<Link>{{"a.com", "x"}}));
    // Deeper than the parser goes: no page, and no crash.
    EXPECT_EQ(InboundPageOfReply(nested(100000), 1).state, State::Failed);
}

// The site's host goes into the request twice, in its one form; a site text with no host
// makes no request URL (the fetch fails with a reason instead of asking for a guessed host).
TEST(InboundDetailUrl, TheSitesHostTwiceOrNoRequest) {
    Endpoints endpoints;
    endpoints.platformHost = "127.0.0.1:8080";
    const std::string expected =
        "http://127.0.0.1:8080/inbound/detail?d=www.a.com&root=0&site=http%3A%2F%2Fwww.a.com"
        "%2F&pagesize=100&page=3";
    for (const char* site :
         {"Www.A.com", "http://www.a.com/", "https://WWW.a.com:443/x?y#z", "www.a.com."}) {
        EXPECT_EQ(InboundDetailUrl(endpoints, site, 3), expected) << site;
    }
    // A host outside ASCII is sent in its xn-- form.
    EXPECT_EQ(InboundDetailUrl(endpoints, Gb18030(u8"http://例子.com/"), 1),
              "http://127.0.0.1:8080/inbound/detail?d=xn--fsqu00a.com&root=0&site=http%3A%2F%2F"
              "xn--fsqu00a.com%2F&pagesize=100&page=1");
    // An empty site or one with an empty label between dots gives no URL, and the count fetch
    // fails with a reason that quotes the site text.
    EXPECT_EQ(InboundDetailUrl(endpoints, "", 1), "");
    EXPECT_EQ(InboundDetailUrl(endpoints, "http://a..b/", 1), "");
    const InboundCount count = FetchInboundCount(endpoints, "", "http://a..b/");
    EXPECT_FALSE(count.ok);
    EXPECT_NE(count.reason.find("http://a..b/"), std::string::npos);
}

}  // namespace
}  // namespace brevink
