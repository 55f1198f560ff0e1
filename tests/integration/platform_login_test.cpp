// The login exchange against the sandbox's account service.
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/login_exchange.h"
#include "platform/login_run.h"
#include "support/sandbox_suite.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// One login attempt as the login flow makes it: the state and the session outlive calls.
class LoginTest : public SandboxSuiteTest {
  protected:
    // Each call passes the same members, so a second Login in a test picks up the first one's
    // token, captcha code, retry counters and session.
    LoginResult Login(const std::string& account, const std::string& password) {
        return LoginExchange(Services(), state, account, password, answer, session, image);
    }

    std::vector<test::SandboxRecord> Logins() const { return Sandbox().Requests("login"); }

    LoginState state;
    std::string answer;
    std::string session;
    std::string image;
};

// A name counts only at the start of the text or right after ';'. "XBDUSS=" therefore does not
// count as BDUSS, and neither would "; BDUSS=" with a space after the semicolon.
bool HoldsCookie(const std::string& cookieText, const std::string& name) {
    return cookieText.rfind(name + "=", 0) == 0 ||
           cookieText.find(";" + name + "=") != std::string::npos;
}

// This checks the eight-byte PNG signature at the very start of the bytes.
bool IsPng(const std::string& bytes) {
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

TEST_F(LoginTest, WithoutCaptchaLogsInWithTokenAndLoginOnly) {
    EXPECT_EQ(Login("demo", "secret"), LoginResult::Success);
    // All six cookies must end up in the session after a single login request.
    for (const char* name : {"BAIDUID", "UBI", "PASSID", "BDUSS", "PTOKEN", "STOKEN"}) {
        EXPECT_TRUE(HoldsCookie(session, name)) << name << " in " << session;
    }
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(state.LoginToken.empty());  // kept: the next attempt posts with it
    EXPECT_EQ(Sandbox().Count("token"), 1);
    EXPECT_EQ(Sandbox().Count("captcha-code"), 0);
    const auto logins = Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Note("fields-as-expected"), "1") << logins[0].Note("fields");
    EXPECT_EQ(logins[0].Note("err_no"), "0");
    // The token request's cookies go with the login.
    EXPECT_NE(logins[0].Header("Cookie").find("BAIDUID="), std::string::npos);
}

// The two typed texts are in GB18030, yet the sandbox records them equal to the UTF-8 literals.
// That equality is what "as typed" means here. The '&', '=', '+', '%' and space characters test
// the form encoding.
TEST_F(LoginTest, TypedTextsReachTheServiceAsTyped) {
    struct Case {
        std::string account;
        std::string password;
    };
    for (const Case& c :
         {Case{Gb18030(u8"测试帐号"), "secret"}, Case{"symbols", Gb18030(u8"p&=+% 密码")}}) {
        SCOPED_TRACE(c.account);
        // State and session are reset so the second case is a fresh login and not a continuation
        // of the first.
        state = LoginState{};
        session.clear();
        EXPECT_EQ(Login(c.account, c.password), LoginResult::Success);
        EXPECT_TRUE(HoldsCookie(session, "BDUSS"));
    }
    const auto logins = Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].key, reinterpret_cast<const char*>(u8"测试帐号"));
    EXPECT_EQ(logins[1].Note("password"), reinterpret_cast<const char*>(u8"p&=+% 密码"));
}

TEST_F(LoginTest, CaptchaRoundThenAnswer) {
    ASSERT_EQ(Login("captcha", "secret"), LoginResult::Captcha);
    EXPECT_TRUE(IsPng(image));
    ASSERT_FALSE(state.CaptchaCode.empty());
    EXPECT_TRUE(HoldsCookie(session, "BAIDUID"));  // the round's cookies are handed out
    EXPECT_FALSE(HoldsCookie(session, "BDUSS"));
    EXPECT_EQ(Sandbox().Count("token"), 1);
    EXPECT_EQ(Sandbox().Count("captcha-code"), 1);
    EXPECT_EQ(Sandbox().Count("captcha-image"), 1);

    // The sandbox looks up the right answer for the code it issued.
    answer = Sandbox().CaptchaAnswer(state.CaptchaCode);
    ASSERT_EQ(answer.size(), 4u);
    const std::string code = state.CaptchaCode;
    // A success clears the answer, the token and the captcha code. The second request's body must
    // carry the code from the first round.
    EXPECT_EQ(Login("captcha", "secret"), LoginResult::Success);
    EXPECT_TRUE(HoldsCookie(session, "BDUSS"));
    EXPECT_TRUE(answer.empty());
    EXPECT_TRUE(state.LoginToken.empty());
    EXPECT_TRUE(state.CaptchaCode.empty());
    const auto logins = Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].Note("err_no"), "257");
    EXPECT_EQ(logins[1].Note("err_no"), "0");
    EXPECT_NE(logins[1].body.find("&codestring=" + code + "&"), std::string::npos);
}

// A wrong answer gives err_no 6 and a new captcha with a different code. A second token request is
// also expected.
TEST_F(LoginTest, WrongCaptchaAnswerFetchesANewCaptcha) {
    ASSERT_EQ(Login("captcha", "secret"), LoginResult::Captcha);
    const std::string firstCode = state.CaptchaCode;
    answer = "wrong";
    EXPECT_EQ(Login("captcha", "secret"), LoginResult::Captcha);
    EXPECT_TRUE(IsPng(image));
    EXPECT_FALSE(state.CaptchaCode.empty());
    EXPECT_NE(state.CaptchaCode, firstCode);
    EXPECT_FALSE(HoldsCookie(session, "BDUSS"));
    EXPECT_EQ(Sandbox().Count("token"), 2);  // the used token was dropped
    EXPECT_EQ(Sandbox().Count("captcha-code"), 2);
    const auto logins = Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].Note("err_no"), "6");
}

// Three err_no=4 replies, each followed by a repeat, then the fourth request succeeds. The counter
// still reads 3 afterwards.
TEST_F(LoginTest, ErrNo4RepeatsUntilTheServiceLetsIn) {
    EXPECT_EQ(Login("retry4", "secret"), LoginResult::Success);
    EXPECT_EQ(Logins().size(), 4u);     // three err_no=4 replies, then the login
    EXPECT_EQ(state.ErrNo4Retries, 3);  // a success does not reset the counter
}

// The counter starts at 1, so only two repeats fit before the limit the previous test reaches.
// After three requests the exchange fails, resets the counter to 0 and leaves the earlier session
// as it was.
TEST_F(LoginTest, ErrNo4CounterCarriedOverGivesUpEarlier) {
    state.ErrNo4Retries = 1;
    session = "before=1;";
    EXPECT_EQ(Login("retry4", "secret"), LoginResult::Failure);
    EXPECT_EQ(Logins().size(), 3u);
    EXPECT_EQ(state.ErrNo4Retries, 0);
    EXPECT_EQ(session, "before=1;");
}

// Four requests with err_no=5 end in failure, and the counter is reset to 0.
TEST_F(LoginTest, ErrNo5FourTimesThenFailure) {
    EXPECT_EQ(Login("retry5", "secret"), LoginResult::Failure);
    EXPECT_EQ(Logins().size(), 4u);
    EXPECT_EQ(state.ErrNo5Retries, 0);
    EXPECT_EQ(Sandbox().Count("token"), 1);  // every repeat posts with the same token
}

// With err_no 7 nothing is merged into the session, and no captcha round follows.
TEST_F(LoginTest, WrongPasswordFailsAndKeepsTheSession) {
    session = "before=1;";
    EXPECT_EQ(Login("demo", "not-the-password"), LoginResult::Failure);
    EXPECT_EQ(session, "before=1;");
    ASSERT_EQ(Logins().size(), 1u);
    EXPECT_EQ(Logins()[0].Note("err_no"), "7");
}

// A default Endpoints with only the account host set to the dead host. No token is obtained, so no
// login can be posted.
TEST(LoginUnreachable, FailsWithoutAToken) {
    Endpoints endpoints;
    endpoints.accountHost = kDeadHost;
    LoginState state;
    std::string answer, session = "before=1;", image;
    EXPECT_EQ(LoginExchange(endpoints, state, "demo", "secret", answer, session, image),
              LoginResult::Failure);
    EXPECT_TRUE(state.LoginToken.empty());
    EXPECT_EQ(session, "before=1;");
    EXPECT_TRUE(image.empty());
}

// The state is reset per case, but the session carries over. The report has to reflect the last
// login request only, and "left over" must be cleared on every reply.
TEST_F(LoginTest, ReportSaysHowTheLastLoginRequestWent) {
    struct Case {
        const char* account;
        const char* password;
        LoginResult result;
        int errNo;
    };
    const Case cases[] = {{"demo", "secret", LoginResult::Success, 0},
                          {"demo", "wrong", LoginResult::Failure, 7},
                          {"retry5", "secret", LoginResult::Failure, 5},
                          {"captcha", "secret", LoginResult::Captcha, kErrNoCaptchaWanted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        state = LoginState{};
        LoginReport report;
        report.failure = "left over";
        EXPECT_EQ(LoginExchange(Services(), state, c.account, c.password, answer, session, image,
                                {}, &report),
                  c.result);
        EXPECT_TRUE(report.replied);
        EXPECT_EQ(report.errNo, c.errNo);
        EXPECT_EQ(report.failure, "");
    }
}

// Without a reply, errNo stays -1 and the failure text starts with "no reply".
TEST(LoginUnreachable, ReportGivesTheEnginesReason) {
    Endpoints endpoints;
    endpoints.accountHost = kDeadHost;
    LoginState state;
    std::string answer, session, image;
    LoginReport report;
    EXPECT_EQ(
        LoginExchange(endpoints, state, "demo", "secret", answer, session, image, {}, &report),
        LoginResult::Failure);
    EXPECT_FALSE(report.replied);
    EXPECT_EQ(report.errNo, -1);
    EXPECT_EQ(report.failure.rfind("no reply", 0), 0u) << report.failure;
}

// A stop already requested before the call means not one request reaches the sandbox.
TEST_F(LoginTest, AStoppedExchangeSendsNothing) {
    std::stop_source source;
    source.request_stop();
    LoginReport report;
    EXPECT_EQ(LoginExchange(Services(), state, "demo", "secret", answer, session, image,
                            source.get_token(), &report),
              LoginResult::Failure);
    EXPECT_TRUE(Sandbox().Requests().empty());
    EXPECT_TRUE(session.empty());
    EXPECT_FALSE(report.replied);
}

// Only the first marker counts. Missing digits, a minus sign or a number too large for an int all
// give -1, as "err_no=99999999999" does.
TEST(ErrNoOf, TheNumberAfterTheFirstMarker) {
    const std::pair<std::string, int> cases[] = {
        {"x err_no=7&callback", 7}, {"err_no=257&", 257},      {"err_no=0", 0},
        {"no marker", -1},          {"err_no=&x", -1},         {"err_no=-3&", -1},
        {"err_no=6&err_no=7&", 6},  {"err_no=99999999999", -1}};
    for (const auto& [reply, errNo] : cases) {
        EXPECT_EQ(ErrNoOf(reply), errNo) << reply;
    }
}

// RunLogin: the user's part played by a callback that answers each captcha from a list.
class LoginRunTest : public SandboxSuiteTest {
  protected:
    LoginRunOutcome Run(const std::string& account, std::vector<std::string> answers,
                        std::stop_source* stopper = nullptr) {
        LoginRunInputs inputs;
        inputs.endpoints = Services();
        inputs.account = account;
        inputs.password = "secret";
        // The list of answers is copied into the mutable lambda. Each call records the err_no the
        // captcha is shown for. Once the calls outnumber the answers, it requests a stop if a
        // stopper was given and returns no answer. The word "right" is replaced by the sandbox's
        // current answer.
        inputs.askCaptcha = [&, answers](const std::string& image,
                                         int refusedErrNo) mutable -> std::optional<std::string> {
            asked.push_back(refusedErrNo);
            EXPECT_TRUE(IsPng(image));
            if (asked.size() > answers.size()) {
                if (stopper != nullptr) {
                    stopper->request_stop();
                }
                return std::nullopt;
            }
            const std::string given = answers[asked.size() - 1];
            return given == "right" ? Sandbox().CaptchaAnswer() : given;
        };
        // Without a stopper, a local stop source that is never stopped provides the token.
        std::stop_source own;
        return RunLogin(std::move(inputs), (stopper != nullptr ? *stopper : own).get_token());
    }
    std::vector<int> asked;
};

// Only after a successful login is the site list fetched, once, for the same account key. No
// captcha is asked for.
TEST_F(LoginRunTest, SuccessGivesTheSessionAndItsSites) {
    const LoginRunOutcome outcome = Run("demo", {});
    EXPECT_TRUE(outcome.loggedIn);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_TRUE(HoldsCookie(outcome.session, "BDUSS"));
    EXPECT_EQ(outcome.siteList.rfind("www.example-a.com\r\n", 0), 0u) << outcome.siteList;
    EXPECT_FALSE(outcome.state.LoginToken.empty());
    EXPECT_TRUE(asked.empty());
    const auto sites = Sandbox().Requests("sites");
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].key, "demo");
}

// The wrong answer "0000" shows up as a second captcha ask with the wrong-captcha err_no. The
// total is three login requests, followed by one site request.
TEST_F(LoginRunTest, CaptchaRoundsTellAWrongAnswerFromAFirstPrompt) {
    const LoginRunOutcome outcome = Run("captcha", {"0000", "right"});
    EXPECT_TRUE(outcome.loggedIn);
    EXPECT_EQ(asked, (std::vector<int>{kErrNoCaptchaWanted, kErrNoWrongCaptcha}));
    EXPECT_EQ(Sandbox().Count("login"), 3);
    EXPECT_EQ(Sandbox().Count("sites"), 1);
}

// No askCaptcha is set, and a default stop token is passed. A wrong password ends with errNo 7, an
// empty session and no site request.
TEST_F(LoginRunTest, AFailureSendsNoSiteRequestAndLeavesNoSession) {
    LoginRunInputs inputs;
    inputs.endpoints = Services();
    inputs.account = "demo";
    inputs.password = "wrong";
    const LoginRunOutcome outcome = RunLogin(std::move(inputs), {});
    EXPECT_FALSE(outcome.loggedIn);
    EXPECT_TRUE(outcome.session.empty());
    EXPECT_TRUE(outcome.siteList.empty());
    EXPECT_EQ(outcome.report.errNo, 7);
    EXPECT_EQ(Sandbox().Count("sites"), 0);
}

// The first captcha ask gets no answer and stops the run. After that the one login request stays
// the only one, and no site request is sent.
TEST_F(LoginRunTest, AStopDuringTheCaptchaWaitEndsTheRunWithoutAnotherRequest) {
    std::stop_source stopper;
    const LoginRunOutcome outcome = Run("captcha", {}, &stopper);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.loggedIn);
    EXPECT_EQ(Sandbox().Count("login"), 1);
    EXPECT_EQ(Sandbox().Count("sites"), 0);
}

TEST(CaptchaAnswerSlot, AnAnswerGivenBeforeOrDuringTheWaitIsTakenOnce) {
    CaptchaAnswerSlot slot;
    // An answer given before Wait is kept and taken by the first Wait. The waiter that follows
    // therefore gets "5678" and not "1234" a second time.
    slot.Give("1234");
    EXPECT_EQ(slot.Wait({}), std::optional<std::string>("1234"));
    std::optional<std::string> taken;
    std::thread waiter([&] { taken = slot.Wait({}); });
    slot.Give("5678");
    waiter.join();
    EXPECT_EQ(taken, std::optional<std::string>("5678"));

    // A stop on the waiting thread ends Wait with no answer.
    std::jthread stopped([&](std::stop_token stop) { taken = slot.Wait(stop); });
    stopped.request_stop();
    stopped.join();
    EXPECT_EQ(taken, std::nullopt);
}

}  // namespace
}  // namespace brevink
