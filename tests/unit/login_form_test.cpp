// The login form body and the time stamp that goes into it.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/login_exchange.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// The exact body expected without a captcha: fields in a fixed order, addresses percent-encoded,
// codestring and verifycode empty, tt taken from the stamp argument and ppui_logintime from the
// last argument.
const std::string kPlainBody =
    "staticpage=http%3A%2F%2Fwww.baidu.com%2Fcache%2Fuser%2Fhtml%2Fv3Jump.html&charset=utf-8"
    "&token=TOK123&tpl=mn&apiver=v3&tt=1400000000123&codestring=&safeflg=0"
    "&u=http%3A%2F%2Fwww.baidu.com%2F&isPhone=false&quick_user=0&loginmerge=true"
    "&logintype=dialogLogin&splogin=rate&username=user_1&password=pass-word.1&verifycode="
    "&mem_pass=on&ppui_logintime=9000&callback=parent.bd__pcbs__1swx5s";

// Argument order, as the expected body shows: token, time stamp, codestring, username, password,
// captcha answer, then ppui_logintime.
TEST(LoginFormBody, WithoutCaptchaIsTheExactForm) {
    EXPECT_EQ(LoginFormBody(Endpoints{}, "TOK123", "1400000000123", "", "user_1", "pass-word.1", "",
                            9000),
              kPlainBody);
}

struct TypedCase {
    const char* name;
    // The expected URL-encoded UTF-8 form: a space becomes '+', and '&', '=', '+' and '%' are
    // percent-encoded.
    std::string typed;  // GBK, as the user typed it
    std::string sent;
};

class TypedFieldTest : public ::testing::TestWithParam<TypedCase> {};

// Account, password and captcha answer all go in as URL-encoded UTF-8.
TEST_P(TypedFieldTest, IsSentAsEncodedUtf8) {
    const std::string body = LoginFormBody(Endpoints{}, "T", "1", "CODE", GetParam().typed,
                                           GetParam().typed, GetParam().typed, 8000);
    const std::string& v = GetParam().sent;
    // The same typed text goes into all three fields, so a single find checks that they appear
    // adjacent and in order.
    EXPECT_NE(body.find("&username=" + v + "&password=" + v + "&verifycode=" + v + "&mem_pass"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("&codestring=CODE&safeflg=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedFieldTest,
    ::testing::Values(TypedCase{"Chinese", Gb18030(u8"张三"), "%E5%BC%A0%E4%B8%89"},
                      TypedCase{"Blank", "a b", "a+b"},
                      TypedCase{"FormCharacters", "a&b=c+d%e", "a%26b%3Dc%2Bd%25e"},
                      TypedCase{"MixedChinese", Gb18030(u8"密码&1"), "%E5%AF%86%E7%A0%81%261"},
                      TypedCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginFormBody, PortalWithPortIsEncodedInBothAddresses) {
    Endpoints endpoints;
    endpoints.portalHost = "127.0.0.1:8443";
    const std::string body = LoginFormBody(endpoints, "T", "1", "", "u", "p", "", 8000);
    // rfind with position 0 only succeeds at the very start, making this a prefix check; the
    // port's ':' appears as %3A.
    EXPECT_EQ(body.rfind("staticpage=http%3A%2F%2F127.0.0.1%3A8443%2Fcache%2F", 0), 0u);
    EXPECT_NE(body.find("&u=http%3A%2F%2F127.0.0.1%3A8443%2F&"), std::string::npos);
}

// Only the last three characters of the uptime's decimal text are appended, without padding: 5
// gives "5", 99 gives "99", 1000 gives "000".
TEST(LoginTimeStampOf, AppendsTheLastThreeDigitsOfTheUptime) {
    EXPECT_EQ(LoginTimeStampOf(86400, 7654123), "86400123");
    EXPECT_EQ(LoginTimeStampOf(86400, 99), "8640099");
    EXPECT_EQ(LoginTimeStampOf(86400, 5), "864005");
    EXPECT_EQ(LoginTimeStampOf(86400, 1000), "86400000");
}

TEST(LoginTimeStamp, IsLocalSecondsSinceTheBaseFollowedByThreeDigits) {
    const auto localSecondsFromBase = [](std::time_t at) {
        std::tm local{};
        localtime_r(&at, &local);
        // UTC seconds plus the local offset east of UTC, minus eight hours, give the seconds that
        // the stamp's prefix is expected to hold.
        return at + local.tm_gmtoff - 8 * 3600;
    };
    const std::time_t before = std::time(nullptr);
    const std::string stamp = LoginTimeStamp();
    const std::time_t after = std::time(nullptr);
    ASSERT_GT(stamp.size(), 3u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    // Dropping the last three characters leaves the seconds, which must fall between the values
    // taken just before and just after the call.
    const long long seconds = std::stoll(stamp.substr(0, stamp.size() - 3));
    EXPECT_GE(seconds, localSecondsFromBase(before)) << stamp;
    EXPECT_LE(seconds, localSecondsFromBase(after)) << stamp;
}

}  // namespace
}  // namespace brevink
