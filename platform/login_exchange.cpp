/*
 * Runs the account service's login as a loop. Each pass fetches a token, in captcha mode fetches a
 * captcha image and returns so it can be answered, then posts the login form and reads the reply
 * to decide on another round. LoginExchange wraps one LoginCall, which holds references to the
 * caller's LoginState, captcha answer and cookie strings and writes back into them. The token,
 * captcha code and err_no counters in LoginState outlive the call. After a Captcha result the
 * caller calls again with the answer and the cookieOut it received.
 */
#include "platform/login_exchange.h"

#include <charconv>
#include <random>
#include <utility>

#include "web/checked_request.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/web_request.h"

namespace brevink {

namespace {

// A fresh random number from 8000 to 16000 for each post, handed to LoginFormBody.
int RandomLoginTime() {
    std::random_device device;
    return std::uniform_int_distribution<int>(8000, 16000)(device);
}

// Counts one more round for an err_no reply; false once the counter has passed 3 (it then
// starts again from 0 for the next attempt).
bool AnotherRound(int& retries) {
    // From 0 the counter allows three more rounds, and the fourth reply of that kind returns
    // false. The counter lives in LoginState, so rounds spent in one call count toward the next.
    if (++retries > 3) {
        retries = 0;
        return false;
    }
    return true;
}

// One call of the exchange: the working cookie text, the captcha mode and the last reply.
class LoginCall final {
  public:
    LoginCall(const Endpoints& endpoints, LoginState& state, const std::string& account,
              const std::string& password, std::string& captchaAnswer, std::string& cookieOut,
              std::string& captchaImage, std::stop_token stop, LoginReport& report)
        : endpoints_(endpoints),
          state_(state),
          account_(account),
          password_(password),
          captchaAnswer_(captchaAnswer),
          cookieOut_(cookieOut),
          captchaImage_(captchaImage),
          stop_(std::move(stop)),
          report_(report) {}

    LoginResult Run() {
        captchaImage_.clear();
        // A non-empty answer on entry starts the call in captcha mode, skipping the plain post.
        captchaMode_ = !captchaAnswer_.empty();
        for (;;) {
            // Only a missing token is fetched. Plain retries reuse the kept token, while a captcha
            // post clears it so the next round gets a new one.
            if (state_.LoginToken.empty()) {
                FetchToken();
            }
            if (stop_.stop_requested()) {
                return LoginResult::Failure;
            }
            // Captcha mode without an answer fetches the image and returns Captcha, so the answer
            // arrives in the next call.
            if (captchaMode_ && captchaAnswer_.empty()) {
                FetchCaptcha();
                return stop_.stop_requested() ? LoginResult::Failure : LoginResult::Captcha;
            }
            if (captchaMode_) {
                // The captcha post starts from cookieOut, the cookies FetchCaptcha saved. The
                // answer, token and code are then consumed so a further round fetches all three
                // anew.
                cookies_ = cookieOut_;
                PostLogin(state_.CaptchaCode, captchaAnswer_);
                captchaAnswer_.clear();
                state_.LoginToken.clear();
                state_.CaptchaCode.clear();
            } else {
                PostLogin("", "");
                if (accepted_) {
                    return LoginResult::Success;
                }
            }
            // In captcha mode an accepted post reaches this check too. When no further round is
            // asked for, accepted_ picks the result.
            if (stop_.stop_requested() || !GoRoundAgain()) {
                return accepted_ ? LoginResult::Success : LoginResult::Failure;
            }
        }
    }

  private:
    std::string AccountUrl(const std::string& pathAndQuery) const {
        return "https://" + endpoints_.accountHost + pathAndQuery;
    }

    // A GET to the account service; the reply's cookies are merged into the working cookie
    // text when `withCookies` is set.
    std::string AccountGet(const std::string& pathAndQuery, bool withCookies) {
        std::string headers;
        WebRequestArgs args;
        args.url = AccountUrl(pathAndQuery);
        args.caFile = endpoints_.caFile;
        args.bounds = {kAccountReplyLimit, OverLimit::Fail, {}};
        args.stop = stop_;
        std::string failure;
        args.failure = &failure;
        if (withCookies) {
            args.responseHeaders = &headers;
            args.cookies = &cookies_;
        }
        std::string body = WebRequest(args);
        NoteOversized(failure);
        return body;
    }

    void NoteOversized(const std::string& failure) {
        if (failure == OverLimitText(kAccountReplyLimit)) {
            report_.oversized = failure;
        }
    }

    void FetchToken() {
        static const std::string fullWidthBlank = Gb18030(u8"\u3000");
        // Each token fetch restarts the working cookies from these placeholder names, dropping
        // what earlier rounds gathered.
        cookies_ = "BAIDUID= ;UBI= ;PASSID= ;";
        std::string reply = BytesToText(
            AccountGet("/v2/api/?getapi&tpl=mn&apiver=v3&tt=" + LoginTimeStamp() +
                           "&class=login&logintype=dialogLogin&callback=bd__cbs__z5fcs2",
                       true));
        // The service may quote the token and put blanks around the colon.
        reply = ReplaceAll(reply, "\"", "");
        reply = ReplaceAll(reply, " ", "");
        reply = ReplaceAll(reply, fullWidthBlank, "");
        state_.LoginToken = TextBetween(reply, "token:", ",");
    }

    void FetchCaptcha() {
        const std::string reply = BytesToText(
            AccountGet("/v2/?reggetcodestr&token=" + state_.LoginToken +
                           "&tpl=mn&apiver=v3&tt=" + LoginTimeStamp() + "&callback=bd__cbs__vtsljd",
                       true));
        // The verify string names the image to fetch, which is read without cookies. The cookies
        // gathered so far go to cookieOut for the answering call.
        state_.CaptchaCode = TextBetween(reply, "\"verifyStr\" : \"", "\"");
        captchaImage_ = AccountGet("/cgi-bin/genimage?" + state_.CaptchaCode, false);
        cookieOut_ = cookies_;
    }

    void PostLogin(const std::string& codeString, const std::string& verifyCode) {
        std::string headerBlock;
        std::string cookiesAfter;
        CheckedRequestArgs args;
        args.sessionOut = &cookieOut_;
        args.url = AccountUrl("/v2/api/?login");
        args.usePost = 1;
        args.body = LoginFormBody(endpoints_, state_.LoginToken, LoginTimeStamp(), codeString,
                                  account_, password_, verifyCode, RandomLoginTime());
        args.checkIn = 2;
        // Acceptance is CheckedRequest's verdict with this header text as its marker. reply_ keeps
        // the body for GoRoundAgain and ErrNoOf.
        args.successMarker = "Set-Cookie: PTOKEN";
        args.bodyText = &reply_;
        args.headerBlock = &headerBlock;
        args.cookiesOut = &cookiesAfter;
        args.cookiesIn = cookies_;
        args.caFile = endpoints_.caFile;
        args.bounds = {kAccountReplyLimit, OverLimit::Fail, {}};
        args.stop = stop_;
        std::string failure;
        args.failure = &failure;
        accepted_ = CheckedRequest(args);
        // True only when the transfer reported no failure and a status line came back.
        report_.replied = failure.empty() && headerBlock.starts_with("HTTP/");
        report_.errNo = ErrNoOf(reply_);
        report_.failure = failure;
        NoteOversized(failure);
    }

    // The reply check: true when the exchange goes round again from the token step.
    bool GoRoundAgain() {
        // Codes 6 and 257 switch to captcha mode and always go round. The trailing "&" makes 4 and
        // 5 match only those codes, each retried without a captcha. Any other reply ends the loop.
        if (ContainsText(reply_, "err_no=6", false) || ContainsText(reply_, "err_no=257", false)) {
            captchaMode_ = true;
            return true;
        }
        if (ContainsText(reply_, "err_no=4&", false)) {
            return AnotherRound(state_.ErrNo4Retries);
        }
        if (ContainsText(reply_, "err_no=5&", false)) {
            return AnotherRound(state_.ErrNo5Retries);
        }
        return false;
    }

    const Endpoints& endpoints_;
    LoginState& state_;
    const std::string& account_;
    const std::string& password_;
    std::string& captchaAnswer_;
    std::string& cookieOut_;
    std::string& captchaImage_;
    std::stop_token stop_;
    LoginReport& report_;
    std::string cookies_;  // the working cookie text of this call
    std::string reply_;    // the last login reply, decoded
    bool captchaMode_ = false;
    bool accepted_ = false;
};

}  // namespace

LoginResult LoginExchange(const Endpoints& endpoints, LoginState& state, const std::string& account,
                          const std::string& password, std::string& captchaAnswer,
                          std::string& cookieOut, std::string& captchaImage, std::stop_token stop,
                          LoginReport* report) {
    LoginReport unused;
    LoginReport& out = report != nullptr ? *report : unused;
    // Clears the report so nothing from an earlier call remains. With a null pointer the report
    // goes to a local and is dropped.
    out = LoginReport{};
    return LoginCall(endpoints, state, account, password, captchaAnswer, cookieOut, captchaImage,
                     std::move(stop), out)
        .Run();
}

// Reads the number after the first "err_no=": "x&err_no=257&y" gives 257. It gives -1 when the
// marker is absent, no digit follows, or the value overflows int.
int ErrNoOf(const std::string& replyText) {
    static const std::string marker = "err_no=";
    const size_t at = replyText.find(marker);
    if (at == std::string::npos) {
        return -1;
    }
    const char* begin = replyText.data() + at + marker.size();
    const char* end = replyText.data() + replyText.size();
    // Requiring a digit keeps from_chars from reading a leading minus sign.
    if (begin == end || *begin < '0' || *begin > '9') {
        return -1;
    }
    int value = 0;
    const auto error = std::from_chars(begin, end, value).ec;
    return error == std::errc() ? value : -1;
}

}  // namespace brevink
