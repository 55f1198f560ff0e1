#include "web/curl_hop.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stop_token>
#include <system_error>

#include "web/curl_engine.h"
#include "web/header_lines.h"
#include "web/text.h"

namespace brevink::engine {

namespace {

using Clock = ReplyCapture::Clock;
using std::chrono::milliseconds;

// Headers that curl would send on its own unless the list names them; a bare "Name:" entry
// keeps them off the wire.
constexpr std::string_view kCurlOwnHeaders[] = {"Accept", "Expect", "Content-Type"};

// A header line as curl takes it: "Name;" sends a header with an empty value, where
// "Name:" would only remove one of curl's own.
std::string CurlLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos ||
        !TrimBlanks(std::string_view(line).substr(colon + 1)).empty()) {
        return line;
    }
    return line.substr(0, colon) + ";";
}

curl_slist* CurlHeaderList(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& text) {
        if (curl_slist* longer = curl_slist_append(list, text.c_str())) {
            list = longer;
        }
    };
    for (const std::string& line : lines) {
        append(CurlLine(line));
    }
    for (std::string_view own : kCurlOwnHeaders) {
        const bool named = std::any_of(lines.begin(), lines.end(), [own](const std::string& line) {
            return IsHeaderNamed(line, own);
        });
        if (!named) {
            append(std::string(own) + ":");
        }
    }
    return list;
}

bool Readable(const std::string& path) {
    return std::ifstream(path).is_open();
}

// How long one wait for the network lasts at most before the transfer's progress and limits
// are looked at again (a stop request wakes it at once).
constexpr long kPollCapMs = 100;

long AtLeastOneMs(long ms) {
    return std::max(ms, 1L);
}

std::string DurationText(long ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

CurlCall::CurlCall(const TransferRequest& request) : request_(request) {
    if (ThreadHandles* handles = HandlesOfThisThread()) {
        easy_ = handles->easy;
        multi_ = handles->multi;
        Reset();
    }
}

CurlCall::CurlCall(const TransferRequest& request, CURL* easy, CURLM* multi)
    : request_(request), easy_(easy), multi_(multi) {
    if (Ready()) {
        Reset();
    }
}

// The handle outlives the call: it must not keep the address of this object's buffer.
CurlCall::~CurlCall() {
    if (easy_ != nullptr) {
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    }
    curl_slist_free_all(headers_);
}

// A reset keeps the share and the list of cookie files that CURLOPT_COOKIEFILE grows by one
// node per request: leave the share first (its cookies stay in it), then empty the list, so a
// reused handle carries nothing over.
void CurlCall::Reset() {
    curl_easy_setopt(easy_, CURLOPT_SHARE, nullptr);
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(easy_);
    SetCallOptions();
}

void CurlCall::SetCallOptions() {
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, curlError_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);    // the path goes out as the caller wrote it
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);  // a slot of the server limit is a socket
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed hop by hop
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, AtLeastOneMs(request_.limits.connectMs));
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &capture_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &capture_);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, &capture_);
    // An empty proxy text also keeps the environment's proxy variables out.
    curl_easy_setopt(easy_, CURLOPT_PROXY, request_.proxy.c_str());
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (request_.proxyLogin.given) {
        curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, request_.proxyLogin.user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, request_.proxyLogin.password.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (request_.serverLogin.given) {
        // Credentials answer the server's challenge; they are not pushed on every request.
        curl_easy_setopt(easy_, CURLOPT_USERNAME, request_.serverLogin.user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, request_.serverLogin.password.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    // The share stays attached through a reset: a request with a cookie text of its own must
    // leave it, or the store's cookies would go out beside its own line.
    curl_easy_setopt(easy_, CURLOPT_SHARE, request_.useCookieStore ? EngineCookieStore() : nullptr);
    if (request_.useCookieStore) {
        curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
    }
    // The extra file comes beside the system store: Debian's libcurl keeps its CA directory
    // when CAINFO is replaced. A file that cannot be read leaves the system store alone.
    if (!request_.caFile.empty() && (request_.caFileChecked || Readable(request_.caFile))) {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, request_.caFile.c_str());
    }
}

void CurlCall::SetHopOptions(const Hop& hop, curl_slist* headers) {
    curl_easy_setopt(easy_, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 0L);
    if (hop.sendBody) {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
    } else if (hop.method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    const bool ownVerb =
        hop.sendBody ? hop.method == "POST" : hop.method == "GET" || hop.method == "HEAD";
    if (!ownVerb) {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
}

bool CurlCall::Begin(const Hop& hop) {
    capture_.Restart(request_.bounds);
    endedBy_.clear();
    curlError_[0] = '\0';
    curl_slist_free_all(headers_);
    headers_ = CurlHeaderList(hop.lines);
    SetHopOptions(hop, headers_);
    return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
}

TransferReply CurlCall::Finish(CURLcode result) {
    curl_multi_remove_handle(multi_, easy_);
    return TakeReply(result);
}

TransferReply CurlCall::Send(const Hop& hop) {
    if (!Begin(hop)) {
        return {};
    }
    CURLcode result;
    {
        // A stop request wakes the wait at once instead of at its next look.
        const std::stop_callback wake(request_.stop, [this] { curl_multi_wakeup(multi_); });
        result = Drive();
    }
    return Finish(result);
}

bool CurlCall::EndIfDue(Clock::time_point now) {
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    if (uploaded != capture_.uploaded) {
        capture_.uploaded = uploaded;
        capture_.lastActivity = now;
    }
    if (Stopped()) {
        endedBy_ = "stopped";
        return true;
    }
    const std::optional<Deadline> deadline = NextDeadline();
    if (deadline && now >= deadline->at) {
        endedBy_ = deadline->failure;
        return true;
    }
    return false;
}

std::optional<Clock::time_point> CurlCall::NextLimit() const {
    const std::optional<Deadline> deadline = NextDeadline();
    return deadline ? std::optional(deadline->at) : std::nullopt;
}

bool CurlCall::Stopped() const {
    return request_.stop.stop_requested();
}

// Ends the transfer itself (CURLE_ABORTED_BY_CALLBACK, the reason in endedBy_) on a stop
// request or when a time limit passes; otherwise gives libcurl's result.
CURLcode CurlCall::Drive() {
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        // A stop request wins over a reply that has just ended; a reply that has, over a limit.
        if (running == 0 && !Stopped()) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi_, &left);
            return message != nullptr ? message->data.result : CURLE_FAILED_INIT;
        }
        const auto now = Clock::now();
        if (EndIfDue(now)) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        const std::optional<Clock::time_point> limit = NextLimit();
        long waitMs = kPollCapMs;
        if (limit) {
            const auto left = std::chrono::ceil<milliseconds>(*limit - now);
            waitMs = std::clamp(static_cast<long>(left.count()), 1L, kPollCapMs);
        }
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
}

// Before the connection stands, curl's own connect time-out rules.
std::optional<CurlCall::Deadline> CurlCall::NextDeadline() const {
    if (!capture_.connectedAt) {
        return std::nullopt;
    }
    const TransferLimits& limits = request_.limits;
    Deadline earliest{capture_.lastActivity + milliseconds(limits.stallMs), {}};
    const char* what = "nothing arrived for ";
    long ms = limits.stallMs;
    const auto consider = [&](Clock::time_point at, const char* text, long limitMs) {
        if (at < earliest.at) {
            earliest.at = at;
            what = text;
            ms = limitMs;
        }
    };
    const Clock::time_point connected = *capture_.connectedAt;
    if (!capture_.headersAt) {
        consider(connected + milliseconds(limits.headersMs), "no reply within ", limits.headersMs);
    } else if (limits.bodyMs > 0) {
        consider(*capture_.headersAt + milliseconds(limits.bodyMs), "the body took longer than ",
                 limits.bodyMs);
    }
    if (limits.totalMs > 0) {
        consider(connected + milliseconds(limits.totalMs), "the reply took longer than ",
                 limits.totalMs);
    }
    earliest.failure = "timed out: " + std::string(what) + DurationText(ms);
    return earliest;
}

// A refused or unreachable connection in the system's words ("Connection refused"); else
// libcurl's message of the transfer.
std::string CurlCall::CurlErrorText(CURLcode result) const {
    long osError = 0;
    if (result == CURLE_COULDNT_CONNECT &&
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError != 0) {
        return std::generic_category().message(static_cast<int>(osError));
    }
    return curlError_[0] != '\0' ? curlError_ : curl_easy_strerror(result);
}

TransferReply CurlCall::TakeReply(CURLcode result) {
    TransferReply reply;
    reply.failure = FailureOf(result);
    reply.connected = capture_.connectedAt.has_value();
    if (!capture_.headersAt) {
        reply.outcome = TransferOutcome::NoReply;
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    reply.headerLines = std::move(capture_.lines);
    if (reply.failure.empty()) {
        reply.outcome = TransferOutcome::Complete;
        reply.body = std::move(capture_.body);
    } else {
        reply.outcome = TransferOutcome::BodyFailed;
    }
    return reply;
}

// Empty when the reply came whole (or as much of it as its bounds ask for).
std::string CurlCall::FailureOf(CURLcode result) const {
    if (!endedBy_.empty()) {
        return endedBy_;
    }
    switch (capture_.cut) {
        case BodyCut::Enough:
        case BodyCut::KeptPart:
            return {};
        case BodyCut::OverLimit:
            return OverLimitText(request_.bounds.limit);
        case BodyCut::None:
            break;
    }
    if (result == CURLE_OK) {
        return capture_.headersAt ? std::string() : "no reply";
    }
    if (result == CURLE_OPERATION_TIMEDOUT && !capture_.connectedAt) {
        return "timed out: no connection within " + DurationText(request_.limits.connectMs);
    }
    return (capture_.headersAt ? "body incomplete: " : "no reply: ") + CurlErrorText(result);
}

std::string CurlCall::RedirectUrl() const {
    char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &url);
    return url != nullptr ? std::string(url) : std::string();
}

}  // namespace brevink::engine
