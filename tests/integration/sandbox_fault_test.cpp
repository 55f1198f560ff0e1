// Faults the sandbox plays when asked (/sandbox/fault, --fault) and services stopped and
// started again (/sandbox/stop, /sandbox/start): each answers as sandbox/README.md says.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/limited_fetch.h"
#include "support/plain_http.h"
#include "support/sandbox_process.h"
#include "support/sandbox_suite.h"

namespace brevink::test {
namespace {

// These are libcurl result codes, compared against LimitedReply::code.
constexpr int kGotNothing = 52;        // CURLE_GOT_NOTHING
constexpr int kPartialFile = 18;       // CURLE_PARTIAL_FILE
constexpr int kTimedOut = 28;          // CURLE_OPERATION_TIMEDOUT
constexpr int kCouldNotConnect = 7;    // CURLE_COULDNT_CONNECT
// A fault meant to outlast the client uses the short limit; a reply meant to complete gets 30 s,
// so slow machines do not turn it into a timeout.
constexpr long kClientLimitMs = 1000;  // the client's time limit in tests
constexpr long kGenerousMs = 30'000;

// The kind of reply ExpectAnswer checks for. The status is checked separately, against each case's
// own value.
enum class Answer {
    Normal,     // the page of links
    Html,       // an HTML error page (with the row's HTTP status)
    Status302,  // JSON {"status":302,...}
    Status1,    // JSON {"status":1,...}
    NoCount,    // valid JSON, status 0, a list but no count and no page
    Invalid,    // not JSON: the first half of the normal reply
    Empty,      // HTTP 200, no body
    Nothing,    // the connection closed without a reply
    CutShort,   // status and headers, then the connection closed inside the body
    TimeLimit,  // nothing complete within the client's time limit
};

// The "status" member of a JSON object, or -1 when the body is not one.
int64_t JsonStatus(const std::string& body, bool* hasCount = nullptr) {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    int64_t status = -1;
    // A body that is valid JSON but not an object, or that lacks an integer "status", also gives
    // -1. In that case *hasCount is left untouched, so callers preset it. For example,
    // {"status":1} gives 1 with hasCount false.
    if (parser.parse(body).get(object) != simdjson::SUCCESS ||
        object["status"].get(status) != simdjson::SUCCESS) {
        return -1;
    }
    if (hasCount != nullptr) {
        simdjson::dom::object data;
        *hasCount = object["data"].get(data) == simdjson::SUCCESS &&
                    data["count"].error() == simdjson::SUCCESS &&
                    data["page"].error() == simdjson::SUCCESS;
    }
    return status;
}

class SandboxFaultTest : public SandboxSuiteTest {
  protected:
    static void SetUpTestSuite() { StartSandbox({.pageHosts = 1}); }
    // The base setup runs first; a session cookie is then taken for each test and sent by every
    // platform request.
    void SetUp() override {
        SandboxSuiteTest::SetUp();
        cookie_ = SessionCookie();
    }

    std::string Platform(const std::string& pathAndQuery) const {
        return "http://" + Sandbox().Endpoints().platformHost + pathAndQuery;
    }
    // Asks for one page of the detail list by POST with an empty body. No CA file is needed, since
    // the platform is plain HTTP.
    LimitedReply Detail(int page, long limitMs = kGenerousMs) const {
        return LimitedFetch({Platform("/inbound/detail?d=www.example-a.com&root=0&pagesize=100"
                                      "&page=" +
                                      std::to_string(page)),
                             "POST",
                             "",
                             {"Cookie: " + cookie_},
                             ""},
                            limitMs);
    }
    // Posts one batch of form-encoded URLs to the reject path, always with the generous limit.
    LimitedReply Reject(const std::string& body) const {
        return LimitedFetch({Platform("/inbound/addrejectbatch?site=http%3A%2F%2Fwww.example-a."
                                      "com%2F&d=www.example-a.com"),
                             "POST",
                             body,
                             {"Cookie: " + cookie_},
                             ""},
                            kGenerousMs);
    }

    std::string cookie_;
};

// Judges a reply against the fault-free reply `normal`. The status is checked after the switch for
// every kind; the libcurl code is not checked for Status302, Status1 or NoCount.
void ExpectAnswer(const LimitedReply& reply, Answer answer, long status,
                  const std::string& normal) {
    bool hasCount = false;
    switch (answer) {
        case Answer::Normal:
            EXPECT_EQ(reply.code, 0);
            EXPECT_EQ(reply.body, normal);
            break;
        case Answer::Html:
            EXPECT_EQ(reply.code, 0);
            EXPECT_EQ(reply.body.rfind("<!DOCTYPE html>", 0), 0u) << reply.body;
            EXPECT_NE(reply.headers.find("Content-Type: text/html"), std::string::npos);
            break;
        case Answer::Status302:
        case Answer::Status1:
            EXPECT_EQ(JsonStatus(reply.body, &hasCount), answer == Answer::Status1 ? 1 : 302);
            EXPECT_FALSE(hasCount) << reply.body;
            break;
        case Answer::NoCount:
            EXPECT_EQ(JsonStatus(reply.body, &hasCount), 0);
            EXPECT_FALSE(hasCount);
            EXPECT_NE(reply.body.find("\"list\":[{\"outer_url\""), std::string::npos);
            break;
        case Answer::Invalid:
            EXPECT_EQ(reply.code, 0);
            EXPECT_EQ(JsonStatus(reply.body), -1);
            // Invalid and CutShort both expect exactly the first half of the normal reply: a
            // normal reply of 1001 bytes gives the first 500.
            EXPECT_EQ(reply.body, normal.substr(0, normal.size() / 2));
            break;
        case Answer::Empty:
            EXPECT_EQ(reply.code, 0);
            EXPECT_EQ(reply.body, "");
            break;
        case Answer::Nothing:
            EXPECT_EQ(reply.code, kGotNothing);
            break;
        case Answer::CutShort:
            EXPECT_EQ(reply.code, kPartialFile);
            EXPECT_EQ(reply.body, normal.substr(0, normal.size() / 2));
            break;
        case Answer::TimeLimit:
            EXPECT_EQ(reply.code, kTimedOut);
            // Whatever arrived before the timeout must be a prefix of the normal reply. An empty
            // body also passes.
            EXPECT_EQ(normal.rfind(reply.body, 0), 0u) << "what came is the start of the reply";
            break;
    }
    EXPECT_EQ(reply.status, status);
}

TEST_F(SandboxFaultTest, DetailFaultsAnswerAsDocumented) {
    // Each case fetches its page once without a fault and once with it. The "page=3" rows show a
    // page filter: page 2 and page 1 get normal replies with an empty note. "hang&ms=200" delays
    // but still answers normally, noting "hang".
    const struct {
        std::string fault;
        int page;
        long limitMs;
        long status;
        Answer answer;
        std::string note;  // the record's "fault" note: the fault's name when it applied
    } cases[] = {
        {"detail=http-500&page=3", 3, kGenerousMs, 500, Answer::Html, "http-500"},
        {"detail=http-500&page=3", 2, kGenerousMs, 200, Answer::Normal, ""},
        {"detail=html", 1, kGenerousMs, 200, Answer::Html, "html"},
        {"detail=truncated", 1, kGenerousMs, 200, Answer::Invalid, "truncated"},
        {"detail=not-logged-in", 1, kGenerousMs, 200, Answer::Status302, "not-logged-in"},
        {"detail=refuse", 2, kGenerousMs, 200, Answer::Status1, "refuse"},
        {"detail=no-count", 1, kGenerousMs, 200, Answer::NoCount, "no-count"},
        {"detail=empty", 1, kGenerousMs, 200, Answer::Empty, "empty"},
        {"detail=drop&page=3", 3, kGenerousMs, 0, Answer::Nothing, "drop"},
        {"detail=drop&page=3", 1, kGenerousMs, 200, Answer::Normal, ""},
        {"detail=cut", 2, kGenerousMs, 200, Answer::CutShort, "cut"},
        {"detail=hang", 1, kClientLimitMs, 0, Answer::TimeLimit, "hang"},
        {"detail=hang&ms=200", 1, kGenerousMs, 200, Answer::Normal, "hang"},
        {"detail=trickle&ms=100", 1, kClientLimitMs, 200, Answer::TimeLimit, "trickle"},
        {"detail=none", 1, kGenerousMs, 200, Answer::Normal, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault + ", page " + std::to_string(c.page));
        // The reset clears faults and earlier records, which is why exactly two detail records
        // remain below.
        ASSERT_TRUE(Sandbox().Reset());
        const std::string normal = Detail(c.page).body;
        ASSERT_EQ(JsonStatus(normal), 0);
        ASSERT_TRUE(Sandbox().SetFault(c.fault));
        ExpectAnswer(Detail(c.page, c.limitMs), c.answer, c.status, normal);
        const std::vector<SandboxRecord> records = Sandbox().Requests("detail");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].Note("fault"), c.note);
        // Only the not-logged-in fault records "logged-in" as "0", although the same cookie is
        // sent every time.
        EXPECT_EQ(records[1].Note("logged-in"), c.answer == Answer::Status302 ? "0" : "1");
    }
}

// nth counts every request of the target from the moment the fault is set.
TEST_F(SandboxFaultTest, RejectFaultHitsOneBatchAndEveryBodyIsKept) {
    // With nth=2, only the second batch after the fault is set gets the fault. The first and third
    // get the normal success reply.
    const struct {
        std::string fault;
        Answer answer;
        long status;
    } cases[] = {{"reject=refuse&nth=2", Answer::Status1, 200},
                 {"reject=drop&nth=2", Answer::Nothing, 0},
                 {"reject=http-502&nth=2", Answer::Html, 502}};
    const std::vector<std::string> bodies = {"urls%5B%5D=http%3A%2F%2F127.0.1.1%2Fa+url",
                                             "urls%5B%5D=http%3A%2F%2F127.0.1.1%2Fb%7Cc+url",
                                             "urls%5B%5D=http%3A%2F%2F127.0.1.1%2Fd+url"};
    const std::string success = "{\"status\":0,\"msg\":\"\",\"data\":{\"success\":1}}";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(Sandbox().Reset());
        ASSERT_TRUE(Sandbox().SetFault(c.fault));
        for (size_t i = 0; i < bodies.size(); ++i) {
            const LimitedReply reply = Reject(bodies[i]);
            if (i == 1) {
                ExpectAnswer(reply, c.answer, c.status, success);
            } else {
                ExpectAnswer(reply, Answer::Normal, 200, success);
            }
        }
        const std::vector<SandboxRecord> batches = Sandbox().Requests("reject");
        ASSERT_EQ(batches.size(), bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(batches[i].body, bodies[i]);
            // Every body is recorded as sent, the faulted one too. Only the second record carries
            // a fault note.
            EXPECT_EQ(batches[i].Note("fault").empty(), i != 1);
        }
        // %7C decodes to "|", and the text after the encoded space is not part of the recorded
        // URL.
        EXPECT_EQ(batches[1].urls, std::vector<std::string>{"http://127.0.1.1/b|c"});
    }
    // Without nth, the fault applies to the very next reject.
    ASSERT_TRUE(Sandbox().SetFault("reject=not-logged-in"));
    ExpectAnswer(Reject(bodies[0]), Answer::Status302, 200, success);
}

TEST_F(SandboxFaultTest, SitePageCanSayNotLoggedInWithAGoodCookie) {
    // The page still answers 200 with the good cookie but lists no sites. The reset brings the
    // listing back.
    ASSERT_TRUE(Sandbox().SetFault("sites=not-logged-in"));
    const PlainReply page = PlainGet(Platform("/inbound/index"), {"Cookie: " + cookie_});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("data-value"), std::string::npos);
    ASSERT_TRUE(Sandbox().Reset());
    EXPECT_NE(PlainGet(Platform("/inbound/index"), {"Cookie: " + cookie_}).body.find("data-value"),
              std::string::npos);
}

TEST_F(SandboxFaultTest, RefusesFaultsItCannotPlayAndListsTheOnesInForce) {
    // Each spec must be refused with 400: unknown kinds, kinds a target does not offer, an unknown
    // target, nth=0, page on login, a non-numeric ms, http-200, and an unknown parameter.
    for (const std::string bad :
         {"detail=bogus", "reject=no-count", "sites=refuse", "login=not-logged-in", "nobody=drop",
          "detail=drop&nth=0", "login=drop&page=2", "detail=hang&ms=x", "detail=http-200",
          "detail=drop&color=red"}) {
        int status = 0;
        Sandbox().Get("/sandbox/fault?" + bad, &status);
        EXPECT_EQ(status, 400) << bad;
    }
    ASSERT_TRUE(Sandbox().SetFault("reject=refuse&nth=2"));
    ASSERT_TRUE(Sandbox().SetFault("detail=trickle"));
    // One line per target: the target name, a tab, and the full spec with defaults filled in. Here
    // page and nth default to 0, and a bare trickle gets ms=1000. detail is listed first although
    // it was set after reject.
    EXPECT_EQ(Sandbox().Get("/sandbox/fault"),
              "detail\tdetail=trickle&page=0&nth=0&ms=1000\n"
              "reject\treject=refuse&page=0&nth=2&ms=0\n");
    // "none" removes only its own target's fault; the reset clears them all.
    ASSERT_TRUE(Sandbox().SetFault("detail=none"));
    EXPECT_EQ(Sandbox().Get("/sandbox/fault"), "reject\treject=refuse&page=0&nth=2&ms=0\n");
    ASSERT_TRUE(Sandbox().Reset());
    EXPECT_EQ(Sandbox().Get("/sandbox/fault"), "");
}

// A stopped service refuses connections; the control paths still answer; start (or a reset)
// opens the same port again.
TEST_F(SandboxFaultTest, StoppedServicesRefuseConnectionsUntilStarted) {
    // One probe request per service. Only the account probe is HTTPS and needs the CA file.
    const Endpoints& e = Sandbox().Endpoints();
    const struct {
        std::string service;
        PlainRequest probe;
    } services[] = {
        {"account", {"https://" + e.accountHost + "/v2/api/?getapi", "GET", "", {}, e.caFile}},
        {"platform", {"http://" + e.platformHost + "/inbound/index", "GET", "", {}, ""}},
        {"rank",
         {"http://" + e.rankHost + "/ajaxAction/baidurank.php?queryurl=a.b", "GET", "", {}, ""}},
        {"pages", {Sandbox().PageUrl(1, 3), "GET", "", {}, ""}},
    };
    for (const auto& s : services) {
        SCOPED_TRACE(s.service);
        ASSERT_TRUE(Sandbox().SetService(s.service, false));
        // A stopped service refuses the connection (libcurl code 7); it does not answer with an
        // error.
        EXPECT_EQ(LimitedFetch(s.probe, kGenerousMs).code, kCouldNotConnect);
        EXPECT_TRUE(Sandbox().SetService(s.service, false)) << "stopping twice is harmless";
        int control = 0;
        Sandbox().Get("/sandbox/counts", &control);
        EXPECT_EQ(control, 200) << "the control paths answer";
        ASSERT_TRUE(Sandbox().SetService(s.service, true));
        EXPECT_EQ(LimitedFetch(s.probe, kGenerousMs).status, 200);
        // The service is stopped again to show that a reset alone brings it back on the same port.
        ASSERT_TRUE(Sandbox().SetService(s.service, false));
        ASSERT_TRUE(Sandbox().Reset());
        EXPECT_EQ(LimitedFetch(s.probe, kGenerousMs).status, 200) << "reset starts it";
    }
    // An unknown service name is refused.
    EXPECT_FALSE(Sandbox().SetService("mail", false));
}

// A reply that hangs ends with the service: stopping the platform does not wait for it.
TEST_F(SandboxFaultTest, StoppingAServiceEndsItsHangingReplies) {
    // The hang is set far longer than the client's 30 s limit. The loop waits until the sandbox
    // has recorded the request, so the stop surely comes while the reply hangs.
    ASSERT_TRUE(Sandbox().SetFault("detail=hang&ms=600000"));
    LimitedReply hung;
    std::thread client([&] { hung = Detail(1, kGenerousMs); });
    while (Sandbox().Count("detail") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Sandbox().SetService("platform", false));
    client.join();
    // Stopping the service completes the hung reply with status 200 and no libcurl error, well
    // before either time limit.
    EXPECT_EQ(hung.status, 200) << "answered when its service stopped";
    EXPECT_EQ(hung.code, 0);
}

TEST(SandboxFaultLifeTest, FaultsFromTheCommandLine) {
    SandboxOptions options;
    options.pageHosts = 1;
    // Each "--fault" takes one spec. The rank fault with nth=1 hits only the first rank request,
    // so the second one answers normally.
    options.extraArgs = {"--fault", "detail=refuse", "--fault", "rank=http-503&nth=1"};
    SandboxProcess sandbox(options);
    ASSERT_TRUE(sandbox.Started()) << sandbox.Error();
    const std::string detail =
        "http://" + sandbox.Endpoints().platformHost + "/inbound/detail?d=www.example-a.com&page=1";
    EXPECT_EQ(JsonStatus(PlainPost(detail, "", {"Cookie: " + sandbox.SessionCookie()}).body), 1);
    const std::string rank =
        "http://" + sandbox.Endpoints().rankHost + "/ajaxAction/baidurank.php?queryurl=a.b3";
    EXPECT_EQ(PlainGet(rank).status, 503);
    EXPECT_EQ(PlainGet(rank).body, "3#a.b3");

    options.extraArgs = {"--fault", "detail=bogus"};
    // A spec the sandbox cannot play makes the process fail to start.
    SandboxProcess refused(options);
    EXPECT_FALSE(refused.Started());
}

}  // namespace
}  // namespace brevink::test
