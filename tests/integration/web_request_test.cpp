// The engine's requests as they reach a raw recording server, byte for byte, and what it
// makes of the replies: header block, body, cookies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_request.h"
#include "support/recording_server.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using test::HttpReply;
using test::RecordingServer;
using test::Send;
using namespace std::string_literals;

// The Accept line the engine adds after the caller's own header lines; a caller's Accept line in
// any letter case takes its place, as LowerCaseAcceptKept shows.
constexpr const char* kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";
// The User-Agent line sent when the case gives no agent of its own and the caller's headers carry
// no User-Agent line.
constexpr const char* kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// One request the engine is asked to send, and the exact lines and body the recording server must
// receive for it; an empty string means the engine's default.
struct RequestCase {
    const char* name;
    std::string url;  // "{hp}" is the server
    // Empty means GET; "post" and "POST" both go out as POST, so the method's case does not
    // matter.
    std::string method;
    // Raw caller lines, each ending in CRLF; they appear right after Host, before the engine's own
    // lines.
    std::string headers;
    std::string body;
    // A non-empty cookie text goes out as the last header line, exactly as written.
    std::string cookies;
    std::string agent;
    std::vector<std::string> expected;  // request line and header lines, in order
    // Stays empty where no body is sent, including PUT, whose body the engine drops.
    std::string expectedBody = {};
};

const std::string kReferer = "Referer: http://{hp}/p";

// Across these cases the engine's order is Host, caller lines, Accept, Referer, Accept-Language,
// Content-Type and Content-Length for a POST with a body, User-Agent, then Cookie. A POST with an
// empty body instead ends with Content-Length: 0 after User-Agent.
std::vector<RequestCase> RequestCases() {
    return {
        {"DefaultGet",
         "http://{hp}/a/b?x=1&y=2",
         "",
         "",
         "",
         "",
         "",
         {"GET /a/b?x=1&y=2 HTTP/1.1", "Host: {hp}", kAccept, "Referer: http://{hp}/a/b?x=1&y=2",
          "Accept-Language: zh-cn", kAgent}},
        {"PostSevenBytes",
         "http://{hp}/p",
         "post",
         "",
         "a=1&b=2",
         "",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", kAccept, kReferer, "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 7", kAgent},
         "a=1&b=2"},
        // The stack's own length line of an empty POST is true; no type is added.
        {"PostEmptyBody",
         "http://{hp}/p",
         "POST",
         "",
         "",
         "",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", kAccept, kReferer, "Accept-Language: zh-cn", kAgent,
          "Content-Length: 0"}},
        {"PutSendsNoBody",
         "http://{hp}/p",
         "put",
         "",
         "x=1",
         "",
         "",
         {"PUT /p HTTP/1.1", "Host: {hp}", kAccept, kReferer, "Accept-Language: zh-cn", kAgent}},
        {"LowerCaseAcceptKept",
         "http://{hp}/p",
         "",
         "accept: text/html\r\n",
         "",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "accept: text/html", kReferer, "Accept-Language: zh-cn",
          kAgent}},
        {"CallerLengthReplacedByTrueOne",
         "http://{hp}/p",
         "POST",
         "X-One: 1\r\nContent-Length: 99\r\n",
         "abc",
         "",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", "X-One: 1", kAccept, kReferer, "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 3", kAgent},
         "abc"},
        {"CallerTypeKept",
         "http://{hp}/p",
         "POST",
         "Content-Type: text/plain\r\n",
         "abc",
         "",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", "Content-Type: text/plain", kAccept, kReferer,
          "Accept-Language: zh-cn", "Content-Length: 3", kAgent},
         "abc"},
        {"CookieLineLast",
         "http://{hp}/p",
         "",
         "",
         "",
         "BAIDUID=1;UBI=x;",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", kAccept, kReferer, "Accept-Language: zh-cn", kAgent,
          "Cookie: BAIDUID=1;UBI=x;"}},
        {"OwnAgent",
         "http://{hp}/p",
         "",
         "",
         "",
         "",
         "Agent/1.0",
         {"GET /p HTTP/1.1", "Host: {hp}", kAccept, kReferer, "Accept-Language: zh-cn",
          "User-Agent: Agent/1.0"}},
        {"CallerAgentOnlyOnce",
         "http://{hp}/p",
         "",
         "User-Agent: Mine\r\n",
         "",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "User-Agent: Mine", kAccept, kReferer,
          "Accept-Language: zh-cn"}},
        {"EmptyCallerHeaderSent",
         "http://{hp}/p",
         "",
         "X-Empty:\r\n",
         "",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "X-Empty:", kAccept, kReferer, "Accept-Language: zh-cn",
          kAgent}},
        {"NoSchemeMeansHttp",
         "{hp}/p",
         "",
         "",
         "",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", kAccept, "Referer: {hp}/p", "Accept-Language: zh-cn",
          kAgent}},
        {"NoPathSendsSlash",
         "http://{hp}",
         "",
         "",
         "",
         "",
         "",
         {"GET / HTTP/1.1", "Host: {hp}", kAccept, "Referer: http://{hp}", "Accept-Language: zh-cn",
          kAgent}},
        {"QueryRightAfterHost",
         "HTTP://{hp}?q=1",
         "",
         "",
         "",
         "",
         "",
         {"GET /?q=1 HTTP/1.1", "Host: {hp}", kAccept, "Referer: HTTP://{hp}?q=1",
          "Accept-Language: zh-cn", kAgent}},
        // A link whose query names an https address still goes out as plain HTTP.
        {"HttpsInQueryStaysPlain",
         "http://{hp}/r?u=https://x.cn/",
         "",
         "",
         "",
         "",
         "",
         {"GET /r?u=https://x.cn/ HTTP/1.1", "Host: {hp}", kAccept,
          "Referer: http://{hp}/r?u=https://x.cn/", "Accept-Language: zh-cn", kAgent}},
        {"PathAsPassed",
         "http://{hp}/a/../b/./c",
         "",
         "",
         "",
         "",
         "",
         {"GET /a/../b/./c HTTP/1.1", "Host: {hp}", kAccept, "Referer: http://{hp}/a/../b/./c",
          "Accept-Language: zh-cn", kAgent}},
        // Bytes outside ASCII and blanks go out percent-encoded; the server decodes the same bytes.
        {"GbkBytesAndBlankEscaped",
         "http://{hp}/\xC4\xE3 x",
         "",
         "",
         "",
         "",
         "",
         {"GET /%c4%e3%20x HTTP/1.1", "Host: {hp}", kAccept, "Referer: http://{hp}/\xC4\xE3 x",
          "Accept-Language: zh-cn", kAgent}},
    };
}

// Each case gets a fresh recording server, so the single recorded request is the case's own.
class WebRequestBytes : public ::testing::TestWithParam<RequestCase> {
  protected:
    RecordingServer server_;
};

TEST_P(WebRequestBytes, RequestLineAndHeaderLinesInOrder) {
    const RequestCase& c = GetParam();
    server_.Answer({Send(HttpReply("200 OK", {}, "ok"))});
    WebRequestArgs args;
    // {hp} in the case's URL becomes this server's host and port before the request is built.
    args.url = test::WithHostPort(c.url, server_.HostPort());
    args.method = c.method;
    args.headers = c.headers;
    args.body = c.body;
    args.userAgent = c.agent;
    // The engine takes the cookie text through a pointer and may rewrite it, so it works on a
    // local copy and the shared case stays unchanged.
    std::string cookies = c.cookies;
    args.cookies = &cookies;
    EXPECT_EQ(WebRequest(args), "ok");
    // Compares what the server recorded with the case's expected lines, in order, and its expected
    // body.
    test::ExpectSingleRequest(server_, c.expected, c.expectedBody);
}

// Each instance is named after the case's name field, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, WebRequestBytes, ::testing::ValuesIn(RequestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Fetch always asks for /page; passing nullptr for headers or cookies means that output is not
// wanted.
class WebRequestReply : public ::testing::Test {
  protected:
    std::string Fetch(std::string* headers, std::string* cookies) {
        WebRequestArgs args;
        args.url = server_.Url("/page");
        args.responseHeaders = headers;
        args.cookies = cookies;
        return WebRequest(args);
    }
    RecordingServer server_;
};

TEST_F(WebRequestReply, HeaderBlockIsRawWithClosingBlankLineAndBodyKeepsNul) {
    // The s suffix keeps the embedded NUL; a plain literal would end the reply after "a".
    // Content-Length: 3 tells the engine to read all three body bytes.
    server_.Answer({Send("HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 3\r\n\r\na\0b"s)});
    std::string headers;
    std::string cookies;
    // The body is compared as three bytes, NUL included, so a C-string cut at the NUL would fail.
    EXPECT_EQ(Fetch(&headers, &cookies), std::string("a\0b", 3));
    // The header block comes back raw, status line first, ending with the blank line that closes
    // it.
    EXPECT_EQ(headers, "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(cookies, "");
}

TEST_F(WebRequestReply, BareLineFeedsBecomeCrLf) {
    // Header lines ended by a bare LF are handed back ending in CRLF, blank closing line included.
    server_.Answer({Send("HTTP/1.1 200 OK\nX-A: 1\nContent-Length: 2\n\nok")});
    std::string headers;
    EXPECT_EQ(Fetch(&headers, nullptr), "ok");
    EXPECT_EQ(headers, "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 2\r\n\r\n");
}

TEST_F(WebRequestReply, ErrorStatusBodyReturnedAndCookiesMergedInPlace) {
    // A 404 still yields its body. The merge result shows that the path attribute is not stored,
    // and that BARE=2, with no semicolon after it, does not appear.
    server_.Answer({Send(HttpReply(
        "404 Not Found",
        {"Set-Cookie: BAIDUID=xyz; path=/", "Set-Cookie: NEW=1; path=/", "Set-Cookie: BARE=2"},
        "gone"))});
    std::string headers;
    // BAIDUID already exists and is replaced where it stands, UBI is left alone, and NEW is
    // appended at the end: "BAIDUID=xyz;UBI= ;NEW=1;".
    std::string cookies = "BAIDUID= ;UBI= ;";
    EXPECT_EQ(Fetch(&headers, &cookies), "gone");
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_EQ(cookies, "BAIDUID=xyz;UBI= ;NEW=1;");
}

// Blanks and tabs (or none) after the colon; a pair holding a lone CR never reaches the cookie
// text. No line has "Set-Cookie: " with a single blank.
TEST_F(WebRequestReply, SetCookieWithOrWithoutBlanksMergedAndCrPairDropped) {
    // The three lines have no blank, a tab and blanks, and a lone CR inside the pair; only the
    // first two reach the cookie text.
    server_.Answer({Send(HttpReply(
        "200 OK", {"Set-Cookie:a=2; path=/", "Set-Cookie:\t  b=3;", "Set-Cookie:c=4\rX: 1; path=/"},
        "x"))});
    // a=1 becomes a=2 in place, c=0 stays because the CR pair is dropped, and b=3 is appended,
    // giving "a=2;c=0;b=3;".
    std::string cookies = "a=1;c=0;";
    // Only the cookie text matters here, so the body is ignored and no header block is asked for.
    Fetch(nullptr, &cookies);
    EXPECT_EQ(cookies, "a=2;c=0;b=3;");
}

TEST_F(WebRequestReply, ExchangeWithoutSetCookieLeavesCookiesAlone) {
    server_.Answer({Send(HttpReply("200 OK", {}, "x"))});
    // Without any Set-Cookie line the caller's text comes back byte for byte.
    std::string cookies = "a=1;";
    Fetch(nullptr, &cookies);
    EXPECT_EQ(cookies, "a=1;");
}

// What cannot become a request at all gives the empty header block and no traffic.
TEST(WebRequestRefused, UnusableRequestGivesEmptyHeaderBlock) {
    // Every URL below names this server, so any traffic reaching it would show in the final check.
    RecordingServer server;
    const std::string hp = server.HostPort();
    const struct {
        std::string url;
        std::string method;
        std::string failure;
    } cases[] = {
        {"http://" + hp + "/a\r\nX-Injected: 1", "", "not a usable URL"},
        {"http:///nohost", "", "not a usable URL"},
        {"http://user@" + hp + "/", "", "not a usable URL"},
        {"http://127.0.0.1:99999/", "", "not a usable URL"},
        {"http://" + hp + "/", "GET /x HTTP/1.1\r\n", "not a usable request method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.method);
        WebRequestArgs args;
        args.url = c.url;
        args.method = c.method;
        // Starts as "old" so the check proves the engine clears the header block on refusal
        // instead of leaving it untouched.
        std::string headers = "old";
        std::string cookies = "a=1;";
        args.responseHeaders = &headers;
        args.cookies = &cookies;
        std::string failure;
        args.failure = &failure;
        // A short limit keeps a failing case from waiting long if a connection were tried.
        args.timeoutSeconds = 1;
        EXPECT_EQ(WebRequest(args), "");
        EXPECT_EQ(headers, "");
        EXPECT_EQ(cookies, "a=1;");
        EXPECT_EQ(failure, c.failure);
    }
    // None of the refused inputs may produce a request at the server.
    EXPECT_TRUE(server.Requests().empty());
}

// Credentials answer a challenge: the first request goes without them, the second with them.
TEST(WebRequestCredentials, ServerAndProxyLoginsAnswerTheirChallenges) {
    // Builds a handler that answers 200 with the first line starting with `answered` as its body,
    // or else the status `asked` with the challenge header. So the returned body is the exact
    // credential line the engine sent.
    const auto challenger = [](std::string asked, std::string answered, std::string challenge) {
        return [=](const test::RecordedRequest& request) -> test::Reply {
            for (const std::string& line : request.Lines()) {
                if (line.starts_with(answered)) {
                    return {Send(HttpReply("200 OK", {}, line))};
                }
            }
            return {Send(HttpReply(asked, {challenge}, "login first"))};
        };
    };
    RecordingServer server;
    server.Answer(
        challenger("401 Unauthorized", "Authorization:", "WWW-Authenticate: Basic realm=\"site\""));
    RecordingServer proxy;
    proxy.Answer(challenger("407 Proxy Authentication Required",
                            "Proxy-Authorization:", "Proxy-Authenticate: Basic realm=\"proxy\""));
    WebRequestArgs args;
    args.url = server.Url("/private");
    args.serverUser = "u";
    args.serverPassword = "p";
    // The expected text is the whole Authorization line the engine sent on its second request,
    // after the 401.
    EXPECT_EQ(WebRequest(args), "Authorization: Basic dTpw");
    // Through the proxy the request line names the whole URL; the server is never contacted.
    args = {};
    args.url = "http://127.0.0.9:1/via";
    // The proxy text is the proxy's host and port, followed by a user and a password, each after a
    // \x01 byte.
    args.proxy = proxy.HostPort() + "\x01pu\x01pp";
    EXPECT_EQ(WebRequest(args), "Proxy-Authorization: Basic cHU6cHA=");
    const auto requests = proxy.Requests();
    // One request is answered by the 407 challenge, the other carries Proxy-Authorization.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].RequestLine(), "GET http://127.0.0.9:1/via HTTP/1.1");
    // Still two: both come from the first exchange, and nothing reached the server through the
    // proxy.
    EXPECT_EQ(server.Requests().size(), 2u);
}

// The engine's own store: only for requests without a cookie text. A server address of its
// own keeps these cookies away from the other tests' requests.
TEST(WebRequestCookieStore, CookieLessRequestsShareTheEngineStore) {
    // A loopback address of its own, so store cookies set here are not sent to servers on the
    // default address.
    RecordingServer server("127.0.0.3");
    // /set gets the cookie-setting reply; every other path falls through to the plain answer.
    server.Answer("/set", {Send(HttpReply("200 OK", {"Set-Cookie: kept=1; path=/"}, "set"))});
    server.Answer({Send(HttpReply("200 OK", {}, "ok"))});
    // Takes the cookie text by value and returns what the engine left in it after the exchange.
    auto fetch = [&](const std::string& path, std::string cookies) {
        WebRequestArgs args;
        args.url = server.Url(path);
        args.cookies = &cookies;
        WebRequest(args);
        return cookies;
    };
    // An empty text counts as cookie-less: the store keeps kept=1, and the text itself also
    // receives the merged pair.
    EXPECT_EQ(fetch("/set", ""), "kept=1;");
    // Blanks alone also count as cookie-less, so this request gets the store's line, but the text
    // comes back unchanged.
    EXPECT_EQ(fetch("/blank", "  "), "  ");
    EXPECT_EQ(fetch("/own", "mine=2;"), "mine=2;");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The store's line comes right after Host; our own text replaces it, never joins it.
    EXPECT_EQ(requests[1].Lines()[2], "Cookie: kept=1");
    // Counts every Cookie line, to show that the store adds no second line beside the caller's own
    // text.
    int cookieLines = 0;
    for (const std::string& line : requests[2].Lines()) {
        cookieLines += line.starts_with("Cookie:") ? 1 : 0;
    }
    EXPECT_EQ(cookieLines, 1);
    EXPECT_EQ(requests[2].Lines().back(), "Cookie: mine=2;");
}

}  // namespace
}  // namespace brevink
