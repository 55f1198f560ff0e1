#pragma once
// The disavow batches: bodies of up to 1000 encoded URLs, posted one after the other, and the
// judgement of the platform's answer to each.
#include <cstddef>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/endpoints.h"

namespace brevink {

inline constexpr size_t kRejectBatchSize = 1000;

// The body of one batch: "urls%5B%5D=" + encoded URL + "+url" per URL, joined by "&".
std::string BuildRejectBody(std::span<const std::string> urls);

struct RejectReply {
    bool accepted = false;  // a success status (2xx or 3xx) and no refusal in a JSON reply
    int status = 0;         // HTTP status, 0 when no reply arrived
    std::string reason;     // GBK; why the batch counts as failed, empty when accepted
    // The request may have reached the platform: a reply came, or the connection stood and no
    // reply came (a time-out, a reset, a stop). False: nothing went out (refused, unreachable).
    bool reached = false;
};

// The judgement of one answer: no reply, a status outside 2xx/3xx, or a JSON object whose
// "status" member is not zero (the platform's "not logged in" and its refusals) fail the
// batch. A reply that is not JSON, or has no status member, is judged by its HTTP status.
// `failure` is the engine's reason when no reply came.
RejectReply JudgeRejectReply(int status, std::string_view body, std::string_view failure = {});

// Posts one body; a stop request ends the exchange (no reply).
RejectReply SendRejectBatch(const Endpoints& endpoints, const std::string& site,
                            const std::string& body, const std::string& cookies,
                            std::stop_token stop = {});

}  // namespace brevink
