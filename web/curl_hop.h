#pragma once
// One engine call on the calling thread's libcurl handles, and one request on the wire within
// the limits.
#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

#include "web/curl_transfer.h"
#include "web/reply_capture.h"

namespace brevink::engine {

// One request of a call: the first one or one that a redirect asks for.
struct Hop {
    std::string url;
    std::string method;
    bool sendBody = false;
    std::vector<std::string> lines;  // header lines in the order they go out
};

class CurlCall final {
  public:
    // Takes the thread's handles and sets what holds for every request of the call; `request`
    // must outlive the object. One call at a time per thread (the enough-test of a request
    // must not make requests).
    explicit CurlCall(const TransferRequest& request);
    ~CurlCall();
    CurlCall(const CurlCall&) = delete;
    CurlCall& operator=(const CurlCall&) = delete;

    bool Ready() const { return easy_ != nullptr && multi_ != nullptr; }

    // Sends one request and reads its reply; the limits and a stop request turn a stalled or
    // slow reply into NoReply (before the header block ended) or BodyFailed (after it), with
    // the reason in the reply's `failure`.
    TransferReply Send(const Hop& hop);

    // The absolute address that the last reply's Location names; empty when there is none.
    std::string RedirectUrl() const;

  private:
    // The earliest time limit that applies now, and the failure text if it passes.
    struct Deadline {
        ReplyCapture::Clock::time_point at;
        std::string failure;
    };

    void SetCallOptions();
    void SetHopOptions(const Hop& hop, curl_slist* headers);
    CURLcode Drive();
    bool Stopped() const;
    std::optional<Deadline> NextDeadline() const;
    TransferReply TakeReply(CURLcode result);
    std::string FailureOf(CURLcode result) const;
    std::string CurlErrorText(CURLcode result) const;

    const TransferRequest& request_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    ReplyCapture capture_;
    std::string endedBy_;  // the failure text when this side ended the transfer
    char curlError_[CURL_ERROR_SIZE] = {};
};

}  // namespace brevink::engine
