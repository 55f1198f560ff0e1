// Disavow batches against the sandbox's webmaster platform, checked by what it recorded.
#include <gtest/gtest.h>

#include "platform/reject_batch.h"
#include "runs/reject_run.h"
#include "support/sandbox_suite.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using RejectTest = SandboxSuiteTest;

std::vector<std::string> Urls(size_t n) {
    std::vector<std::string> urls;
    for (size_t i = 0; i < n; ++i) {
        // Each URL names its index, so the comparison of what arrived with what was sent catches
        // any loss, duplicate or reordering; the blank and the tilde test how the body encodes
        // them.
        urls.push_back("http://127.0.1.3:8080/page/" + std::to_string(i) + "?a=1&b=x y~z");
    }
    return urls;
}

TEST_F(RejectTest, OneBatchArrivesAsSent) {
    const std::string cookie = Sandbox().SessionCookie();
    const std::vector<std::string> urls = {"http://a.example.com/x y", "http://b.example.com/~z",
                                           Gb18030(u8"http://c.example.com/中文")};
    // The body is built once and later compared byte for byte with what the sandbox recorded,
    // while r.urls shows the sandbox decoded it back to the same three URLs, the GBK one included.
    const std::string body = BuildRejectBody(urls);
    const RejectReply reply = SendRejectBatch(Services(), "www.example-a.com", body, cookie);
    EXPECT_TRUE(reply.accepted);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.reason, "");
    const auto records = Sandbox().Requests("reject");
    ASSERT_EQ(records.size(), 1u);
    const test::SandboxRecord& r = records[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target,
              "/inbound/addrejectbatch?site=http%3A%2F%2Fwww.example-a.com%2F&d=www.example-a.com");
    EXPECT_EQ(r.key, "www.example-a.com");
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.urls, urls);
    // The sandbox's own notes: "logged-in" says it knew the cookie's session, "odd-entries" counts
    // body entries it could not parse.
    EXPECT_EQ(r.Note("logged-in"), "1");
    EXPECT_EQ(r.Note("odd-entries"), "0");
    EXPECT_EQ(r.Header("X-Request-By"), "baidu.ajax");
    EXPECT_EQ(r.Header("X-Requested-With"), "XMLHttpRequest");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("Cookie"), cookie);
}

TEST_F(RejectTest, ARunOfBatchesDeliversEveryUrlOnce) {
    const std::string cookie = Sandbox().SessionCookie();
    // Requests expected are (n + 999) / 1000: 0 for 0 URLs, 1 for 1000 and 3 for 2500 (3499 /
    // 1000).
    for (const size_t n : {size_t{0}, size_t{1000}, size_t{2500}}) {
        SCOPED_TRACE(n);
        // Reset clears the recorded requests, so each size is counted on its own.
        ASSERT_TRUE(Sandbox().Reset());
        const std::vector<std::string> urls = Urls(n);
        std::vector<NewBatch> plan;
        PlanBatches("www.example-a.com", urls, 0, plan);
        for (const NewBatch& batch : plan) {
            EXPECT_TRUE(SendRejectBatch(Services(), batch.site, BuildRejectBody(batch.urls), cookie)
                            .accepted);
        }
        const auto records = Sandbox().Requests("reject");
        ASSERT_EQ(records.size(), (n + 999) / 1000);
        std::vector<std::string> received;
        for (const test::SandboxRecord& r : records) {
            EXPECT_EQ(r.Header("Cookie"), cookie);  // every batch sends the same cookie text
            EXPECT_EQ(r.Note("odd-entries"), "0");
            received.insert(received.end(), r.urls.begin(), r.urls.end());
        }
        // Concatenating the batches in arrival order must give back the input list exactly.
        EXPECT_EQ(received, urls);
    }
}

TEST_F(RejectTest, EveryFailureIsJudgedWithItsReason) {
    const std::string body = BuildRejectBody(Urls(2));
    // A session the platform does not know: HTTP 200 with its JSON "not logged in".
    const RejectReply notLoggedIn = SendRejectBatch(Services(), "www.example-a.com", body, "");
    EXPECT_FALSE(notLoggedIn.accepted);
    EXPECT_EQ(notLoggedIn.status, 200);
    EXPECT_EQ(notLoggedIn.reason, Gb18030(u8"平台拒绝了这一批（status 302：not logged in）"));
    EXPECT_EQ(Sandbox().Requests("reject").at(0).Note("logged-in"), "0");
    // The rank service has no such path: a reply arrives, but not a success.
    Endpoints wrong = Services();
    // Pointing the platform at the rank service yields a real reply with status 404.
    wrong.platformHost = Services().rankHost;
    const RejectReply notFound = SendRejectBatch(wrong, "www.example-a.com", body, "");
    EXPECT_FALSE(notFound.accepted);
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.reason, Gb18030(u8"平台回应 HTTP 404"));
    Endpoints dead = Services();
    dead.platformHost = kDeadHost;
    const RejectReply none = SendRejectBatch(dead, "www.example-a.com", body, "");
    EXPECT_FALSE(none.accepted);
    // Status 0 stands for no reply at all; only the reason's start is checked, since the transport
    // error text follows it.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.reason.rfind(Gb18030(u8"没有收到平台的回应（"), 0), 0u) << none.reason;
}

TEST_F(RejectTest, AStopEndsTheExchange) {
    std::stop_source stop;
    // The stop is asked for before the call, so no reply can come and the batch is not accepted.
    stop.request_stop();
    const RejectReply reply =
        SendRejectBatch(Services(), "www.example-a.com", BuildRejectBody(Urls(1)),
                        Sandbox().SessionCookie(), stop.get_token());
    EXPECT_FALSE(reply.accepted);
    EXPECT_EQ(reply.status, 0);
}

}  // namespace
}  // namespace brevink
