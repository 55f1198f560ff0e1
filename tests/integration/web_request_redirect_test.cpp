// Redirects (followed across HTTP and HTTPS, or returned as they are) and HTTPS trust.
#include <gtest/gtest.h>

#include <string>

#include "support/recording_server.h"
#include "support/tls_server.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using test::HttpReply;
using test::RecordingServer;
using test::Send;
using test::TlsServer;

// This is the header text expected when no reply arrived: 4096 spaces, not empty text.
const std::string kBlanks(4096, ' ');

struct Result {
    std::string body;
    std::string headers;
    std::string cookies;
    std::string failure;
};

// The cookies start as "old=1;" so a test can see what a reply adds. Unlike ScriptedRequest,
// WebRequest appends the reply's cookies after the caller's text.
Result Fetch(const std::string& url, bool follow = true, const std::string& caFile = {},
             const std::string& method = {}, const std::string& body = {}) {
    Result result;
    result.cookies = "old=1;";
    WebRequestArgs args;
    args.url = url;
    args.method = method;
    args.body = body;
    args.followRedirects = follow;
    args.caFile = caFile;
    args.responseHeaders = &result.headers;
    args.cookies = &result.cookies;
    args.failure = &result.failure;
    result.body = WebRequest(args);
    return result;
}

// Each hop's cookie gets its own name, so a test can tell which hop's cookies reached the caller.
std::string Redirect(std::string_view status, const std::string& to,
                     const std::string& cookie = "moved=1") {
    return HttpReply(status, {"Location: " + to, "Set-Cookie: " + cookie + "; path=/"}, "moved");
}

// Matches a prefix against any recorded line, so "Cookie:" finds a cookie line whatever its value.
bool HasLine(const test::RecordedRequest& request, std::string_view prefix) {
    for (const std::string& line : request.Lines()) {
        if (line.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

class WebRequestRedirect : public ::testing::Test {
  protected:
    RecordingServer server_;
};

TEST_F(WebRequestRedirect, NotFollowedReturnsTheRedirectItself) {
    server_.Answer({Send(Redirect("302 Found", "/next"))});
    // follow is false, so the 302's body, headers and cookie are the result, and the cookie is
    // appended to "old=1;".
    const Result result = Fetch(server_.Url("/start"), false);
    EXPECT_EQ(result.body, "moved");
    EXPECT_TRUE(result.headers.starts_with("HTTP/1.1 302 Found\r\nLocation: /next\r\n"));
    EXPECT_EQ(result.cookies, "old=1;moved=1;");
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// Only the final reply's cookies reach the caller's text, as with the platform's own
// stack when it keeps its hands off cookies.
TEST_F(WebRequestRedirect, FollowedGivesFinalReplyAndItsCookiesOnly) {
    server_.Answer("/start", {Send(Redirect("301 Moved Permanently", "/next", "first=1"))});
    server_.Answer("/next", {Send(HttpReply("200 OK", {"Set-Cookie: last=2; path=/"}, "done"))});
    const Result result = Fetch(server_.Url("/start"));
    EXPECT_EQ(result.body, "done");
    EXPECT_TRUE(result.headers.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(result.cookies, "old=1;last=2;");
}

TEST_F(WebRequestRedirect, LoopEndsAfterTenRedirectsWithEmptyResult) {
    // Every path redirects to /again. The first request plus ten followed hops makes 11 requests,
    // and the eleventh redirect fails the exchange. Body, headers and cookies then look as if no
    // reply came.
    server_.Answer({Send(Redirect("302 Found", "/again"))});
    const Result result = Fetch(server_.Url("/again"));
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.headers, kBlanks);
    EXPECT_EQ(result.cookies, "old=1;");
    EXPECT_EQ(result.failure, "more than 10 redirects");
    EXPECT_EQ(server_.Requests().size(), 11u);
}

// A 3xx reply without a Location header is not followed, so its own body is returned.
TEST_F(WebRequestRedirect, RedirectWithoutLocationIsTheReply) {
    server_.Answer({Send(HttpReply("302 Found", {}, "nowhere"))});
    EXPECT_EQ(Fetch(server_.Url("/x")).body, "nowhere");
}

// 302 turns a POST into a GET without body and body lines; 307 repeats the POST as it was.
TEST_F(WebRequestRedirect, MethodAndBodyPerStatus) {
    for (const std::string status : {"302 Found", "307 Temporary Redirect"}) {
        SCOPED_TRACE(status);
        RecordingServer server;
        server.Answer("/form", {Send(Redirect(status, "/after"))});
        server.Answer("/after", {Send(HttpReply("200 OK", {}, "ok"))});
        EXPECT_EQ(Fetch(server.Url("/form"), true, {}, "POST", "a=1").body, "ok");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        // Only a 307 keeps the POST with its body, Content-Type and Content-Length.
        const bool kept = status.starts_with("307");
        EXPECT_EQ(requests[1].RequestLine(), kept ? "POST /after HTTP/1.1" : "GET /after HTTP/1.1");
        EXPECT_EQ(requests[1].body, kept ? "a=1" : "");
        EXPECT_EQ(HasLine(requests[1], "Content-Type: "), kept);
        EXPECT_EQ(HasLine(requests[1], "Content-Length: 3"), kept);
        // The second hop's Referer names the URL that answered with the redirect.
        EXPECT_TRUE(HasLine(requests[1], "Referer: " + server.Url("/form")));
    }
}

// The caller's cookie text belongs to the host it was given for: another port of that host
// gets it, another host does not.
TEST_F(WebRequestRedirect, CookieTextStaysWithItsHost) {
    RecordingServer samePlace;
    RecordingServer elsewhere("127.0.0.4");
    samePlace.Answer({Send(HttpReply("200 OK", {}, "same"))});
    elsewhere.Answer({Send(HttpReply("200 OK", {}, "other"))});
    server_.Answer("/same", {Send(Redirect("302 Found", samePlace.Url("/")))});
    server_.Answer("/other", {Send(Redirect("302 Found", elsewhere.Url("/")))});
    EXPECT_EQ(Fetch(server_.Url("/same")).body, "same");
    EXPECT_EQ(Fetch(server_.Url("/other")).body, "other");
    // The caller's "old=1;" follows the redirect to samePlace, while elsewhere receives no Cookie
    // line at all.
    EXPECT_TRUE(HasLine(samePlace.Requests().at(0), "Cookie: old=1;"));
    EXPECT_FALSE(HasLine(elsewhere.Requests().at(0), "Cookie:"));
}

class WebRequestTls : public ::testing::Test {
  protected:
    // One TlsServer serves the whole suite. It is created before the first test and deleted after
    // the last, and each test puts the reply it needs before fetching.
    static void SetUpTestSuite() { tls_ = new TlsServer; }
    static void TearDownTestSuite() {
        delete tls_;
        tls_ = nullptr;
    }
    static TlsServer* tls_;
};

TlsServer* WebRequestTls::tls_ = nullptr;

TEST_F(WebRequestTls, TrustedThroughExtraCertificateFile) {
    tls_->Put("page", HttpReply("200 OK", {"Set-Cookie: tls=1; path=/"}, "secure page"));
    // CertFile is passed as caFile, which is what lets the server's certificate be trusted.
    const Result result = Fetch(tls_->Url("/page"), true, tls_->CertFile());
    EXPECT_EQ(result.body, "secure page");
    EXPECT_TRUE(result.headers.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(result.cookies, "old=1;tls=1;");
}

// Certificate checks are never switched off: an unknown issuer or another name fails.
TEST_F(WebRequestTls, UntrustedOrMismatchedCertificateGivesEmptyResult) {
    tls_->Put("page", HttpReply("200 OK", {"Set-Cookie: tls=1; path=/"}, "secure page"));
    const std::string byName = "https://localhost:" + std::to_string(tls_->Port()) + "/page";
    // Three failing setups: no extra certificate file, a file that does not exist, and the trusted
    // file used with the host name "localhost" instead of the server's Url.
    for (const auto& [url, caFile] : {std::pair{tls_->Url("/page"), std::string()},
                                      std::pair{tls_->Url("/page"), std::string("/no/such.pem")},
                                      std::pair{byName, tls_->CertFile()}}) {
        SCOPED_TRACE(url + " " + caFile);
        const Result result = Fetch(url, true, caFile);
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(result.headers, kBlanks);
        EXPECT_EQ(result.cookies, "old=1;");
        EXPECT_TRUE(result.failure.starts_with("no reply: ")) << result.failure;
        EXPECT_NE(result.failure.find("certificate"), std::string::npos) << result.failure;
    }
}

TEST_F(WebRequestTls, RedirectsFollowedFromHttpToHttpsAndBack) {
    RecordingServer plain;
    // The path runs HTTP to HTTPS and back. The plain server records only /start and /end, so
    // requests[1] is the return hop.
    plain.Answer("/start", {Send(Redirect("302 Found", tls_->Url("/hop")))});
    plain.Answer("/end", {Send(HttpReply("200 OK", {}, "back on http"))});
    tls_->Put("hop", Redirect("302 Found", plain.Url("/end")));
    const Result result = Fetch(plain.Url("/start"), true, tls_->CertFile());
    EXPECT_EQ(result.body, "back on http");
    const auto requests = plain.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].RequestLine(), "GET /end HTTP/1.1");
}

TEST_F(WebRequestTls, SchemeInCapitalsIsSecureToo) {
    tls_->Put("caps", HttpReply("200 OK", {}, "tls"));
    const std::string url = "HTTPS://127.0.0.1:" + std::to_string(tls_->Port()) + "/caps";
    EXPECT_EQ(Fetch(url, true, tls_->CertFile()).body, "tls");
}

}  // namespace
}  // namespace brevink
