/*
 * Runs one login off the window's thread. RunLogin repeats LoginExchange while the service asks
 * for a captcha, gets each answer through askCaptcha, and on success fetches the site list with
 * the new cookie. CaptchaAnswerSlot hands that answer across threads: Give stores it and wakes
 * every waiter, Wait takes it or returns nothing on a stop, and Waiting reports a parked waiter
 * with no answer yet. The slot's members are all guarded by mutex_.
 */
#include "platform/login_run.h"

#include <utility>

#include "platform/site_list.h"

namespace brevink {

void CaptchaAnswerSlot::Give(std::string answer) {
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    given_.notify_all();
}

std::optional<std::string> CaptchaAnswerSlot::Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    // The predicate also catches an answer given before Wait began. wait returns false only when a
    // stop is requested and no answer is there.
    const bool given = given_.wait(lock, stop, [this] { return answer_.has_value(); });
    --waiters_;
    if (!given) {
        return std::nullopt;
    }
    // exchange empties the slot, so each given answer is taken by one Wait only.
    return std::exchange(answer_, std::nullopt);
}

bool CaptchaAnswerSlot::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_ > 0 && !answer_.has_value();
}

LoginRunOutcome RunLogin(LoginRunInputs inputs, std::stop_token stop) {
    LoginRunOutcome outcome;
    std::string answer;
    std::string image;
    std::string cookie;  // the run's own: a half-built session never reaches anyone else
    LoginResult result = LoginResult::Failure;
    for (;;) {
        result = LoginExchange(inputs.endpoints, inputs.state, inputs.account, inputs.password,
                               answer, cookie, image, stop, &outcome.report);
        // A stop ends the loop even on a captcha, so the user is never asked for a run that is
        // ending.
        if (result != LoginResult::Captcha || stop.stop_requested()) {
            break;
        }
        std::optional<std::string> given = inputs.askCaptcha(image, outcome.report.errNo);
        if (!given) {
            break;
        }
        answer = std::move(*given);
    }
    outcome.state = std::move(inputs.state);
    outcome.stopped = stop.stop_requested();
    if (result != LoginResult::Success || outcome.stopped) {
        return outcome;
    }
    outcome.loggedIn = true;
    outcome.session = std::move(cookie);
    outcome.siteList =
        FetchSiteList(inputs.endpoints, outcome.session, stop, &outcome.siteListFailure);
    outcome.stopped = stop.stop_requested();
    return outcome;
}

}  // namespace brevink
