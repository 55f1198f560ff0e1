// The scripted request (the disavow batches' engine) as it reaches a raw recording server,
// and its reply rules: header lines without the status line, cookies replaced.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/expect_request.h"
#include "support/recording_server.h"
#include "web/scripted_request.h"

namespace brevink {
namespace {

using test::Hold;
using test::HttpReply;
using test::Pause;
using test::RecordingServer;
using test::Send;

// This and the next four constants are the default lines that the scripted request adds. The cases
// below expect them right after any caller lines, in this order: agent, referer, accept, language,
// form content type.
constexpr const char* kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAccept =
    "Accept: image/jpeg, application/x-ms-application, image/gif, application/xaml+xml, "
    "image/pjpeg, application/x-ms-xbap, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
constexpr const char* kLanguage = "Accept-Language: zh-CN";
constexpr const char* kForm = "Content-Type: application/x-www-form-urlencoded";
// "{hp}" stands for the recording server's host and port and is filled in by test::WithHostPort.
// For a GET of /p, the expected default Referer is the request's own URL with the http scheme.
constexpr const char* kReferer = "Referer: http://{hp}/p";

TEST(WithHttpScheme, PrefixUnlessExactLowerCaseScheme) {
    EXPECT_EQ(WithHttpScheme("zhanzhang.example/inbound"), "http://zhanzhang.example/inbound");
    EXPECT_EQ(WithHttpScheme("http://a/b"), "http://a/b");
    EXPECT_EQ(WithHttpScheme("https://a/b"), "https://a/b");
    EXPECT_EQ(WithHttpScheme("HTTP://a/b"), "http://HTTP://a/b");
    EXPECT_EQ(WithHttpScheme(""), "http://");
}

// One scripted request as it is handed to ScriptedRequest, with what the server must receive.
// expected starts with the request line and lists the header lines in order. expectedBody defaults
// to empty, so cases without a body can leave it out.
struct ScriptedCase {
    const char* name;
    std::string url;
    std::string method;
    std::string headers;
    std::string body;
    std::string cookies;
    std::vector<std::string> expected;
    std::string expectedBody = {};
};

// Taken together, the cases show these rules. The method is upper-cased, and an empty method means
// GET. Caller lines come right after Host, and a trailing "\r\n" adds no empty line. A default is
// dropped only when its exact-case name appears in the caller text, and "Accept-Language" there
// also drops the Accept default. The form Content-Type goes out even on a GET. Content-Length is
// computed from the body, so 99 becomes 3, and an empty POST sends 0. Cookie follows the defaults.
std::vector<ScriptedCase> ScriptedCases() {
    return {
        // The disavow batch as the reject run sends it.
        {"DisavowPost",
         "{hp}/inbound/addrejectbatch",
         "post",
         "X-Request-By: baidu.ajax\r\nX-Requested-With: XMLHttpRequest",
         "urls=a",
         "BDUSS=x;",
         {"POST /inbound/addrejectbatch HTTP/1.1", "Host: {hp}", "X-Request-By: baidu.ajax",
          "X-Requested-With: XMLHttpRequest", kAgent, "Referer: http://{hp}/inbound/addrejectbatch",
          kAccept, kLanguage, kForm, "Cookie: BDUSS=x;", "Content-Length: 6"},
         "urls=a"},
        {"BareGetGetsAllFiveDefaults",
         "http://{hp}/p",
         "",
         "",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", kAgent, kReferer, kAccept, kLanguage, kForm}},
        {"CallerAgentKept",
         "http://{hp}/p",
         "get",
         "User-Agent: Mine",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "User-Agent: Mine", kReferer, kAccept, kLanguage,
          kForm}},
        // "Accept" stands inside "Accept-Language": neither default goes out, nor curl's own.
        {"CallerLanguageStopsBothAccepts",
         "http://{hp}/p",
         "",
         "Accept-Language: en\r\n",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "Accept-Language: en", kAgent, kReferer, kForm}},
        {"NameTestIsExactCase",
         "http://{hp}/p",
         "",
         "user-agent: lower",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "user-agent: lower", kAgent, kReferer, kAccept,
          kLanguage, kForm}},
        {"ValueKeepsItsBlanks",
         "http://{hp}/p",
         "",
         "X-A:  two\r\nX-B:none",
         "",
         "",
         {"GET /p HTTP/1.1", "Host: {hp}", "X-A:  two", "X-B:none", kAgent, kReferer, kAccept,
          kLanguage, kForm}},
        {"OneTrueLength",
         "http://{hp}/p",
         "POST",
         "Content-Length: 99",
         "abc",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", kAgent, kReferer, kAccept, kLanguage, kForm,
          "Content-Length: 3"},
         "abc"},
        {"EmptyPostCarriesZeroLength",
         "http://{hp}/p",
         "POST",
         "",
         "",
         "",
         {"POST /p HTTP/1.1", "Host: {hp}", kAgent, kReferer, kAccept, kLanguage, kForm,
          "Content-Length: 0"}},
    };
}

// Each parameterised case gets a fresh RecordingServer through this fixture.
class ScriptedBytes : public ::testing::TestWithParam<ScriptedCase> {
  protected:
    RecordingServer server_;
};

TEST_P(ScriptedBytes, RequestLineAndHeaderLinesInOrder) {
    const ScriptedCase& c = GetParam();
    // The server answers once with the body "ok", which ScriptedRequest must return as its result.
    server_.Answer({Send(HttpReply("200 OK", {}, "ok"))});
    std::string url = test::WithHostPort(c.url, server_.HostPort());
    std::string cookies = c.cookies;
    ScriptedRequestArgs args;
    args.url = &url;
    args.method = c.method;
    args.headers = c.headers;
    args.body = c.body;
    args.cookies = &cookies;
    EXPECT_EQ(ScriptedRequest(args), "ok");
    EXPECT_TRUE(url.starts_with("http://"));
    test::ExpectSingleRequest(server_, c.expected, c.expectedBody);
}

// The callback makes each case's name part of the test name, e.g.
// Cases/ScriptedBytes.RequestLineAndHeaderLinesInOrder/DisavowPost.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptedBytes, ::testing::ValuesIn(ScriptedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every output starts as a sentinel ("old", "sent=1;", -1, "not written"). That way a test can
// tell that ScriptedRequest really wrote each one, including the empty text or 0 it writes on
// failure.
struct Exchange {
    std::string body;
    std::string headers = "old";
    std::string cookies = "sent=1;";
    int status = -1;
    std::string failure = "not written";
};

// The limit is far away unless a case is about the limit.
Exchange Post(const std::string& address, bool follow = true, int limitSeconds = 60) {
    // The Exchange fields are passed by pointer, so ScriptedRequest writes headers, cookies,
    // status and failure straight into the struct that is returned.
    Exchange exchange;
    std::string url = address;
    ScriptedRequestArgs args;
    args.url = &url;
    args.method = "post";
    args.body = "x=1";
    args.responseHeaders = &exchange.headers;
    args.cookies = &exchange.cookies;
    args.statusCode = &exchange.status;
    args.failure = &exchange.failure;
    args.followRedirects = follow;
    args.timeoutSeconds = limitSeconds;
    exchange.body = ScriptedRequest(args);
    return exchange;
}

// The header text holds each header line ending in "\r\n". It has no status line and no blank line
// ending the block. Content-Length 12 is the size of {"status":0}.
TEST(ScriptedReply, HeaderLinesWithoutStatusAndCookiesReplaced) {
    RecordingServer server;
    server.Answer({Send(
        HttpReply("200 OK", {"Set-Cookie: a=1; path=/", "X-B: 2", "Set-Cookie: b=2; HttpOnly"},
                  "{\"status\":0}"))});
    const Exchange exchange = Post(server.Url("/batch"));
    EXPECT_EQ(exchange.body, "{\"status\":0}");
    EXPECT_EQ(exchange.headers,
              "Set-Cookie: a=1; path=/\r\nX-B: 2\r\nSet-Cookie: b=2; HttpOnly\r\n"
              "Content-Length: 12\r\n");
    // Each Set-Cookie keeps only its name=value followed by ';', so the attributes are dropped.
    // The earlier "sent=1;" is gone: the cookie text is replaced, not merged.
    EXPECT_EQ(exchange.cookies, "a=1;b=2;");
    EXPECT_EQ(exchange.status, 200);
    EXPECT_EQ(exchange.failure, "");
}

// A 404 is still a reply: its body and status come back. Because it sets no cookies, the cookie
// text becomes empty.
TEST(ScriptedReply, ReplyWithoutCookiesEmptiesTheText) {
    RecordingServer server;
    server.Answer({Send(HttpReply("404 Not Found", {}, "no"))});
    const Exchange exchange = Post(server.Url("/batch"));
    EXPECT_EQ(exchange.body, "no");
    EXPECT_EQ(exchange.cookies, "");
    EXPECT_EQ(exchange.status, 404);
}

TEST(ScriptedReply, RedirectNotFollowedWhenAsked) {
    RecordingServer server;
    server.Answer({Send(HttpReply("302 Found", {"Location: /x"}, "moved"))});
    // When follow is false, the 302 itself is the result, so the server sees exactly one request.
    const Exchange exchange = Post(server.Url("/batch"), false);
    EXPECT_EQ(exchange.body, "moved");
    EXPECT_EQ(exchange.status, 302);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A failed exchange leaves nothing behind, and its status tells it from a reply.
TEST(ScriptedReply, FailuresGiveEmptyResultsAndSayWhy) {
    // silent never answers, so only the 1 s limit ends that case.
    RecordingServer silent;
    silent.Answer({Hold()});
    RecordingServer cut;
    // cut declares 9 body bytes but sends 2 and closes, so the reason names 7 remaining bytes (9 −
    // 2). A status line and a cookie did arrive, yet the test expects status 0 and empty cookies.
    cut.Answer({Send("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 9\r\n\r\nab")});
    // Only the silent case runs at a 1 s limit. The other two get 60 s, so their own fault ends
    // them, not the clock.
    const std::tuple<std::string, int, std::string> cases[] = {
        {silent.Url("/batch"), 1, "timed out: no reply within 1 s"},
        {cut.Url("/batch"), 60, "body incomplete: transfer closed with 7 bytes remaining to read"},
        {"http://nonexistent.invalid/", 60,
         "no reply: Could not resolve host: nonexistent.invalid"},
    };
    for (const auto& [url, limitSeconds, failure] : cases) {
        SCOPED_TRACE(url);
        const Exchange exchange = Post(url, true, limitSeconds);
        EXPECT_EQ(exchange.body, "");
        EXPECT_EQ(exchange.headers, "");
        EXPECT_EQ(exchange.cookies, "");
        EXPECT_EQ(exchange.status, 0);
        EXPECT_EQ(exchange.failure, failure);
    }
}

// A byte every 300 ms never waits out the per-read limit (1 s), but the whole reply must come
// within it: the header block or the body trickling, the exchange ends at the deadline.
TEST(ScriptedReply, TrickleEndsAtTheOverallDeadline) {
    test::Reply slowBody = {Send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n")};
    test::Reply slowHead;
    for (int i = 0; i < 40; ++i) {
        slowBody.push_back(Pause(300));
        slowBody.push_back(Send("x"));
        slowHead.push_back(Send(i == 0 ? "HTTP/1.1 200 OK\r\n" : "X-Slow: 1\r\n"));
        slowHead.push_back(Pause(300));
    }
    RecordingServer server;
    server.Answer("/body", slowBody);
    server.Answer("/head", slowHead);
    // A header block that never completes counts as no reply. A complete block with a slow body
    // counts as a reply that took too long.
    const std::pair<const char*, const char*> cases[] = {
        {"/body", "timed out: the reply took longer than 1 s"},
        {"/head", "timed out: no reply within 1 s"},
    };
    for (const auto& [path, failure] : cases) {
        SCOPED_TRACE(path);
        const Exchange exchange = Post(server.Url(path), true, 1);
        EXPECT_EQ(exchange.body, "");
        EXPECT_EQ(exchange.status, 0);
        EXPECT_EQ(exchange.failure, failure);
    }
}

}  // namespace
}  // namespace brevink
