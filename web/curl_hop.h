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

class CurlCall final {
  public:
    // Takes the thread's handles and sets what holds for every request of the call; `request`
    // must outlive the object. One call at a time per thread (the enough-test of a request
    // must not make requests).
    explicit CurlCall(const TransferRequest& request);
    // The same on handles the caller owns: the easy handle is reset here and driven by
    // `multi`, which may drive other transfers beside it (Begin, EndIfDue, Finish).
    CurlCall(const TransferRequest& request, CURL* easy, CURLM* multi);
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

    // Send in three steps, for a caller that drives the multi handle itself.
    // Adds the request to the multi handle; false when it could not.
    bool Begin(const Hop& hop);
    // Looks at the transfer's progress; true when this side ends it (a stop request or a time
    // limit), then Finish follows with CURLE_ABORTED_BY_CALLBACK.
    bool EndIfDue(ReplyCapture::Clock::time_point now);
    // When the next time limit passes, if one applies yet.
    std::optional<ReplyCapture::Clock::time_point> NextLimit() const;
    // Takes the request off the multi handle and gives its reply.
    TransferReply Finish(CURLcode result);

  private:
    // The earliest time limit that applies now, and the failure text if it passes.
    struct Deadline {
        ReplyCapture::Clock::time_point at;
        std::string failure;
    };

    void Reset();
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
    curl_slist* headers_ = nullptr;  // the hop's header lines, alive while it runs
};

}  // namespace brevink::engine
