#pragma once
// One login as the user starts it, on a thread of its own: the exchange round after round,
// the user asked for every captcha answer in between, then the site list of the new session.
// The requests, their order and their bytes are those of the login flow on the window's
// thread; only the waiting moved.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/endpoints.h"
#include "platform/login_exchange.h"

namespace brevink {

struct LoginRunInputs {
    Endpoints endpoints;
    LoginState state;  // carried over from the last login (token, retry counters)
    std::string account;
    std::string password;
    // Asks the user for the answer to the captcha `image` and waits for it; `refusedErrNo` is
    // the err_no of the reply that wants the captcha (kErrNoWrongCaptcha after a wrong
    // answer). Nothing when the run is to stop.
    std::function<std::optional<std::string>(const std::string& image, int refusedErrNo)>
        askCaptcha;
};

struct LoginRunOutcome {
    bool loggedIn = false;
    bool stopped = false;         // a stop request ended the run: nothing of it is to be shown
    std::string session;          // logged in: the account's cookie text; otherwise empty
    std::string siteList;         // logged in: FetchSiteList of the session
    std::string siteListFailure;  // logged in: why the site list did not come (empty: it did)
    LoginState state;             // to carry over to the next login
    LoginReport report;           // not logged in: how the last login request went
};

// Hands the user's captcha answer from the window's thread to the login's thread.
class CaptchaAnswerSlot final {
  public:
    CaptchaAnswerSlot() = default;
    CaptchaAnswerSlot(const CaptchaAnswerSlot&) = delete;
    CaptchaAnswerSlot& operator=(const CaptchaAnswerSlot&) = delete;

    void Give(std::string answer);
    // Waits until an answer is given (and takes it) or `stop` is requested (nothing then).
    std::optional<std::string> Wait(std::stop_token stop);
    // A login is parked in Wait and no answer has been given to it yet.
    bool Waiting() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable_any given_;
    std::optional<std::string> answer_;
    int waiters_ = 0;
};

// Runs the login until the account service accepts or refuses it, or `stop` is requested.
// A refused login sends nothing more: no session is left whose sites could be listed.
LoginRunOutcome RunLogin(LoginRunInputs inputs, std::stop_token stop);

}  // namespace brevink
