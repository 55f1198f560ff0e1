/*
 * Holds the sandbox login service's state behind one mutex: fixed demo accounts, issued tokens,
 * captcha codes with their digit answers, and sessions keyed by BDUSS value. Login checks, in this
 * order, the token, then the captcha when one was answered, then the account, the password and the
 * account kind's retry behaviour, and only then opens a session. AccountOfCookie later maps that
 * session's cookie back to the account. Tokens and sessions are never removed here; each captcha
 * code is removed by its first check.
 */
#include "sandbox/account_store.h"

#include <algorithm>
#include <random>

#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

// The values Login puts in LoginOutcome::errNo for each way a login is refused.
constexpr int kErrUnknownToken = 1;
constexpr int kErrUnknownAccount = 2;
constexpr int kErrRetry4 = 4;
constexpr int kErrRetry5 = 5;
constexpr int kErrWrongCaptcha = 6;
constexpr int kErrWrongPassword = 7;
constexpr int kErrCaptchaNeeded = 257;

// One engine per thread, seeded once, so concurrent callers never share generator state.
std::string RandomDigits(size_t count) {
    static thread_local std::mt19937 engine{std::random_device{}()};
    std::string digits;
    for (size_t i = 0; i < count; ++i)
        digits += static_cast<char>('0' + engine() % 10);
    return digits;
}

// Trims spaces only, not tabs: " 1234 " gives "1234".
std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

// Every account's password is "secret" except "symbols", whose password holds &, =, +, %, a space
// and UTF-8 text that must survive form encoding.
AccountStore::AccountStore() {
    const std::string secret = "secret";
    accounts_["demo"] = {secret, Kind::Plain, 0};
    accounts_["demo user"] = {secret, Kind::Plain, 0};
    accounts_["captcha"] = {secret, Kind::Captcha, 0};
    accounts_["retry4"] = {secret, Kind::Retry4, 0};
    accounts_["retry5"] = {secret, Kind::Retry5, 0};
    accounts_["\xE6\xB5\x8B\xE8\xAF\x95\xE5\xB8\x90\xE5\x8F\xB7"] = {secret, Kind::Plain,
                                                                     0};        // 测试帐号
    accounts_["symbols"] = {"p&=+% \xE5\xAF\x86\xE7\xA0\x81", Kind::Plain, 0};  // p&=+% 密码
}

std::string AccountStore::IssueToken() {
    std::lock_guard lock(mutex_);
    std::string token = RandomHex(32);
    // Lower-cased so that a token is lower-case hex whatever case RandomHex gives.
    std::transform(token.begin(), token.end(), token.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    tokens_[token] = true;
    return token;
}

bool AccountStore::KnowsToken(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return tokens_.count(token) > 0;
}

std::string AccountStore::IssueCaptcha() {
    std::lock_guard lock(mutex_);
    // Each code is "jxG" plus hex with a four-digit answer; the newest code is remembered for
    // CaptchaText("").
    const std::string code = "jxG" + RandomHex(40);
    captchas_[code] = RandomDigits(4);
    latestCaptcha_ = code;
    return code;
}

std::string AccountStore::CaptchaText(const std::string& code) const {
    std::lock_guard lock(mutex_);
    // An empty code means the latest captcha issued; an unknown code, or none issued yet, gives
    // "".
    const auto found = captchas_.find(code.empty() ? latestCaptcha_ : code);
    return found == captchas_.end() ? "" : found->second;
}

// A code is good for one answer, right or wrong, as on the real service.
bool AccountStore::CheckCaptcha(const LoginAttempt& attempt, LoginOutcome& outcome) {
    // The caller holds mutex_. A missing code counts as a wrong answer, and no issued code is "",
    // since every one starts "jxG".
    const auto found = captchas_.find(attempt.codeString);
    const bool right = found != captchas_.end() && Trimmed(attempt.verifyCode) == found->second;
    if (found != captchas_.end())
        captchas_.erase(found);
    if (!right) {
        outcome.errNo = kErrWrongCaptcha;
        outcome.reason = "wrong captcha answer";
    }
    return right;
}

LoginOutcome AccountStore::Login(const LoginAttempt& attempt) {
    std::lock_guard lock(mutex_);
    LoginOutcome outcome;
    if (tokens_.count(attempt.token) == 0) {
        outcome.errNo = kErrUnknownToken;
        outcome.reason = "unknown token";
        return outcome;
    }
    // The check runs for any account when either field is non-empty. For example, "demo" with a
    // verifycode but no codestring gets 6.
    const bool answered = !attempt.verifyCode.empty() || !attempt.codeString.empty();
    if (answered && !CheckCaptcha(attempt, outcome))
        return outcome;
    const auto account = accounts_.find(attempt.account);
    // Checked before the account is confirmed to exist or the password is compared, so a Captcha
    // account without an answer gets 257 even with a wrong password.
    if (account != accounts_.end() && account->second.kind == Kind::Captcha && !answered) {
        outcome.errNo = kErrCaptchaNeeded;
        outcome.reason = "captcha needed";
        return outcome;
    }
    if (account == accounts_.end()) {
        outcome.errNo = kErrUnknownAccount;
        outcome.reason = "unknown account";
        return outcome;
    }
    if (account->second.password != attempt.password) {
        outcome.errNo = kErrWrongPassword;
        outcome.reason = "wrong password";
        return outcome;
    }
    Account& a = account->second;
    // Counted only after a right password. Retry5 always gets 5; Retry4 gets 4 while retries is 0,
    // 1 or 2, and the fourth attempt logs in and resets the count to 0.
    if (a.kind == Kind::Retry5 || (a.kind == Kind::Retry4 && a.retries < 3)) {
        outcome.errNo = a.kind == Kind::Retry5 ? kErrRetry5 : kErrRetry4;
        outcome.reason = "busy, try again";
        ++a.retries;
        return outcome;
    }
    a.retries = 0;
    outcome.reason = "logged in";
    outcome.setCookies = NewSessionLocked(attempt.account);
    return outcome;
}

// The caller holds mutex_. Of the three cookies only BDUSS is remembered, so only it maps back to
// the account.
std::vector<std::string> AccountStore::NewSessionLocked(const std::string& account) {
    const std::string bduss = RandomHex(64);
    sessions_[bduss] = account;
    const std::string attributes = "; path=/; httponly";
    return {"BDUSS=" + bduss + attributes, "PTOKEN=" + RandomHex(32) + attributes,
            "STOKEN=" + RandomHex(32) + attributes};
}

// Opens a session without a login; an unknown account gives "". The text is
// "BDUSS=…;PTOKEN=…;STOKEN=…;" with each cookie cut at its first ';'.
std::string AccountStore::SessionCookieText(const std::string& account) {
    std::lock_guard lock(mutex_);
    if (accounts_.count(account) == 0)
        return "";
    std::string text;
    for (const std::string& cookie : NewSessionLocked(account)) {
        text += cookie.substr(0, cookie.find(';')) + ";";
    }
    return text;
}

// The cookie is parsed before the lock is taken; a missing or unknown BDUSS gives "".
std::string AccountStore::AccountOfCookie(const std::string& cookieHeader) const {
    const std::string bduss = CookieValue(cookieHeader, "BDUSS");
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(bduss);
    return found == sessions_.end() ? "" : found->second;
}

// Only retry counts go back to 0; tokens, captchas and sessions stay.
void AccountStore::ResetCounters() {
    std::lock_guard lock(mutex_);
    for (auto& [name, account] : accounts_)
        account.retries = 0;
}

}  // namespace sandbox
