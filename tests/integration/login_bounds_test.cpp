// The login and the site list against replies that never end (the sandbox's "endless" fault):
// each request stops at its size cap and says so, instead of reading until the time limit
// (the site list reached 2.24 GB that way) or memory runs out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/login_run.h"
#include "platform/site_list.h"
#include "support/endless_server.h"
#include "support/sandbox_suite.h"
#include "web/reply_limits.h"

namespace brevink {
namespace {

class LoginBoundsTest : public SandboxSuiteTest {
  protected:
    // A login as the login flow runs it; every captcha prompt is left unanswered.
    LoginRunOutcome Run(const std::string& account) {
        LoginRunInputs inputs;
        inputs.endpoints = Services();
        inputs.account = account;
        inputs.password = "secret";
        inputs.askCaptcha = [](const std::string&, int) -> std::optional<std::string> {
            return std::nullopt;
        };
        return RunLogin(std::move(inputs), {});
    }
};

TEST_F(LoginBoundsTest, EveryRequestOfTheLoginStopsAtItsCap) {
    const std::string cut = OverLimitText(kAccountReplyLimit);
    const struct {
        const char* fault;
        const char* account;
    } cases[] = {
        {"token=endless", "demo"},
        {"captcha-code=endless", "captcha"},
        {"captcha-image=endless", "captcha"},
        {"login=endless", "demo"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Sandbox().Reset());
        ASSERT_TRUE(Sandbox().SetFault(c.fault)) << c.fault;
        const LoginRunOutcome outcome = Run(c.account);
        EXPECT_EQ(outcome.report.oversized, cut) << c.fault;
        EXPECT_FALSE(outcome.stopped) << c.fault;
    }
}

TEST_F(LoginBoundsTest, AnEndlessSiteListStopsAtItsCapAndSaysSo) {
    ASSERT_TRUE(Sandbox().SetFault("sites=endless"));
    const LoginRunOutcome outcome = Run("demo");
    ASSERT_TRUE(outcome.loggedIn);
    EXPECT_TRUE(outcome.siteList.empty());
    EXPECT_EQ(outcome.siteListFailure, OverLimitText(kSiteListReplyLimit));
    ASSERT_TRUE(Sandbox().SetFault("sites=none"));
    const LoginRunOutcome whole = Run("demo");
    EXPECT_FALSE(whole.siteList.empty());
    EXPECT_TRUE(whole.siteListFailure.empty()) << whole.siteListFailure;
}

// A gigabyte on offer as the site page: the request stops at the cap, the server has sent
// little more than that.
TEST(SiteListBounds, AHugeSitePageIsDroppedAtTheCap) {
    const test::EndlessServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1073741824\r\n\r\n",
        "<li data-value=\"www.example.com\">www.example.com</li>\n", size_t{1} << 30);
    Endpoints endpoints;
    endpoints.platformHost = server.Url("").substr(std::string("http://").size());
    std::string failure;
    EXPECT_EQ(FetchSiteList(endpoints, "BDUSS=x;", {}, &failure), "");
    EXPECT_EQ(failure, OverLimitText(kSiteListReplyLimit));
    EXPECT_LT(server.FillBytesSent(), kSiteListReplyLimit + (size_t{16} << 20));
}

}  // namespace
}  // namespace brevink
