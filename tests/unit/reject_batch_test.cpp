// The disavow bodies (encoded entries joined by "&", at most 1000 a body, none empty) as the
// run plans them, and the
// judgement of the platform's answers.
#include <gtest/gtest.h>

#include "platform/reject_batch.h"
#include "runs/reject_run.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

std::string Entry(size_t i) {
    return "urls%5B%5D=http%3A%2F%2Fs" + std::to_string(i) + ".com+url";
}

// Makes n distinct URLs in order, s0.com through s(n-1).com, so any body's expected text can be
// rebuilt from entry indices alone.
std::vector<std::string> Urls(size_t n) {
    std::vector<std::string> urls;
    for (size_t i = 0; i < n; ++i) {
        urls.push_back("http://s" + std::to_string(i) + ".com");
    }
    return urls;
}

// The bodies the run sends for N URLs: its batch plan, each batch's body built on its own.
std::vector<std::string> BodiesOf(const std::vector<std::string>& urls) {
    std::vector<NewBatch> plan;
    // The site is fixed here and retryOf is 0; neither reaches a body.
    PlanBatches("www.example-a.com", urls, 0, plan);
    std::vector<std::string> bodies;
    for (const NewBatch& batch : plan) {
        // BuildRejectBody receives only batch.urls, so a body depends on nothing but its own URLs.
        bodies.push_back(BuildRejectBody(batch.urls));
    }
    return bodies;
}

// The parameter is the URL count N.
class RejectBodiesTest : public ::testing::TestWithParam<size_t> {};

// ceil(N / 1000) bodies; each is its entries in order joined by single "&"; full bodies first.
TEST_P(RejectBodiesTest, SplitsIntoBodiesOfAtMostAThousandNoneEmpty) {
    const size_t n = GetParam();
    const std::vector<std::string> bodies = BodiesOf(Urls(n));
    // This is integer ceiling division. For N = 2500 it gives 3499 / 1000 = 3 bodies. For N = 0 it
    // gives 0, so an empty list yields no body at all rather than an empty one.
    ASSERT_EQ(bodies.size(), (n + 999) / 1000);
    size_t next = 0;
    for (size_t b = 0; b < bodies.size(); ++b) {
        // Full bodies come first: for N = 2500 the counts are 1000, 1000, then 500.
        const size_t count = std::min<size_t>(1000, n - next);
        std::string expected;
        for (size_t i = 0; i < count; ++i, ++next) {
            // "&" goes only between entries, never before the first or after the last.
            expected += (i > 0 ? "&" : "") + Entry(next);
        }
        ASSERT_EQ(bodies[b], expected) << "body " << b << " of " << n << " URLs";
    }
    // Every URL landed in exactly one body and none was dropped after the last full body.
    EXPECT_EQ(next, n);
}

// These counts cover zero, both sides of the 1000 limit, exact multiples, a partial tail and a
// large count.
INSTANTIATE_TEST_SUITE_P(Counts, RejectBodiesTest,
                         ::testing::Values(0, 1, 3, 999, 1000, 1001, 2000, 2500, 100000));

// A plan appends: a retry's batches name the batch they repeat and their own site.
TEST(PlanBatches, AppendsBatchesThatNameTheirSiteAndOriginal) {
    // 1001 URLs plan as two batches, of 1000 and then 1.
    const std::vector<std::string> first = Urls(1001);
    const std::vector<std::string> second = Urls(2);
    std::vector<NewBatch> plan;
    PlanBatches("a.com", first, 0, plan);
    // The second call appends to plan rather than replacing it, and its batches carry retryOf 42
    // and site b.com.
    PlanBatches("b.com", second, 42, plan);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].site, "a.com");
    EXPECT_EQ(plan[0].retryOf, 0);
    EXPECT_EQ(plan[1].urls.size(), 1u);
    // The lone URL of the second batch is the 1001st, so order is kept across the split.
    EXPECT_EQ(plan[1].urls[0], first[1000]);
    EXPECT_EQ(plan[2].site, "b.com");
    EXPECT_EQ(plan[2].retryOf, 42);
    EXPECT_EQ(plan[2].urls.data(), second.data());  // a view of the caller's URLs, no copy
}

// The inputs are a blank, a tilde, and a Chinese character given as GB18030 bytes.
TEST(RejectBodies, EncodesBlankTildeAndChinese) {
    const std::vector<std::string> bodies =
        BodiesOf({"http://a.com/x y", "http://b.com/~z", Gb18030(u8"http://c.com/中")});
    // GB18030 gives this character two bytes, each percent-encoded as three characters, so the
    // size is 6.
    const std::string zhong = UrlEncode(Gb18030(u8"中"));
    ASSERT_EQ(zhong.size(), 6u);
    // A blank becomes "+" and "~" becomes "%7E". The GB18030 bytes are percent-encoded as they
    // stand, not as UTF-8.
    EXPECT_EQ(bodies, (std::vector<std::string>{"urls%5B%5D=http%3A%2F%2Fa.com%2Fx+y+url&"
                                                "urls%5B%5D=http%3A%2F%2Fb.com%2F%7Ez+url&"
                                                "urls%5B%5D=http%3A%2F%2Fc.com%2F%D6%D0+url"}));
}

// One case pairs a reply's HTTP status and body with the expected verdict and reason.
struct JudgeCase {
    const char* name;
    int status;
    std::string body;
    bool accepted;
    std::u8string reason;  // expected reason, UTF-8
};

class JudgeRejectReplyTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeRejectReplyTest, FailsOnNoReplyErrorStatusOrARefusingJsonStatus) {
    const JudgeCase& c = GetParam();
    // JudgeRejectReply sees only the status and the body text.
    const RejectReply reply = JudgeRejectReply(c.status, c.body);
    EXPECT_EQ(reply.accepted, c.accepted);
    // The reply carries back the HTTP status it was given.
    EXPECT_EQ(reply.status, c.status);
    // The expected reason is turned into GB18030 before comparing, so the reasons the judge
    // produces are in that code page.
    EXPECT_EQ(reply.reason, Gb18030(c.reason));
}

// Both status-0 cases share this reason. A status of 0 means no reply arrived, and the body is
// then ignored.
const std::u8string kNoReply = u8"没有收到平台的回应（连接失败、中断或超时）";

// The cases show these rules. HTTP 404, 500 and 101 fail with the status in the reason. A
// top-level JSON "status" other than 0 refuses the batch, whether it is given as a number or as
// text, and any "msg" is unescaped into the reason. Leading whitespace before the JSON is allowed.
// A 302 carrying a refusing JSON status is reported as that refusal, not as HTTP 302. The test
// names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(
    Replies, JudgeRejectReplyTest,
    ::testing::Values(
        JudgeCase{"NoReply", 0, "", false, kNoReply},
        JudgeCase{"NoReplyIgnoresBody", 0, R"({"status":0})", false, kNoReply},
        JudgeCase{"NotFound", 404, R"({"status":0})", false, u8"平台回应 HTTP 404"},
        JudgeCase{"ServerError", 500, "", false, u8"平台回应 HTTP 500"},
        JudgeCase{"Informational", 101, "", false, u8"平台回应 HTTP 101"},
        JudgeCase{"StatusZero", 200, R"({"status":0,"msg":"","data":{"success":3}})", true, u8""},
        JudgeCase{"NotLoggedIn", 200, R"({"status":302,"msg":"not logged in","data":{}})", false,
                  u8"平台拒绝了这一批（status 302：not logged in）"},
        JudgeCase{"RefusalWithEscapedChineseMessage", 200,
                  R"({"msg":"\u8bf7\u767b\u5f55 \"x\"","status":-1})", false,
                  u8"平台拒绝了这一批（status -1：请登录 \"x\"）"},
        JudgeCase{"RefusalWithoutMessage", 200, " \r\n{\"status\": 7}", false,
                  u8"平台拒绝了这一批（status 7）"},
        JudgeCase{"StatusAsText", 200, R"({"status":"2","msg":"busy"})", false,
                  u8"平台拒绝了这一批（status 2：busy）"},
        JudgeCase{"StatusZeroAsText", 200, R"({"status":"0"})", true, u8""},
        JudgeCase{"RedirectStatusWithRefusal", 302, R"({"status":1})", false,
                  u8"平台拒绝了这一批（status 1）"},
        // Not JSON, or JSON without a status member: the HTTP status decides, as before.
        JudgeCase{"Html", 200, "<html>ok</html>", true, u8""},
        JudgeCase{"Empty", 200, "", true, u8""},
        JudgeCase{"CutJson", 200, R"({"status":1,"msg":"x)", true, u8""},
        JudgeCase{"NoStatusMember", 200, R"({"errno":5,"data":{"status":1}})", true, u8""},
        JudgeCase{"Array", 200, R"([{"status":1}])", true, u8""},
        JudgeCase{"StatusNull", 200, R"({"status":null})", true, u8""},
        JudgeCase{"StatusInValueText", 200, R"({"msg":"\"status\":1","status":0})", true, u8""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevink
