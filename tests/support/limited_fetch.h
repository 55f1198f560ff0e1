#pragma once
// A plain libcurl request with a time limit and a cap on the body it keeps, for checks of
// replies that hang, break off or never end (the sandbox's faults and hostile pages).
#include <cstddef>
#include <string>

#include "support/plain_http.h"

namespace brevink::test {

struct LimitedReply {
    int code = 0;     // the CURLcode: 0 complete, 18 cut short, 28 time limit, 52 nothing
    long status = 0;  // the HTTP status, when a status line came
    std::string headers;
    std::string body;  // at most the cap
};

// Beyond `maxBody` bytes of body the transfer is abandoned (code 23, CURLE_WRITE_ERROR).
LimitedReply LimitedFetch(const PlainRequest& request, long timeLimitMs,
                          size_t maxBody = size_t{64} << 20);
LimitedReply LimitedGet(const std::string& url, long timeLimitMs,
                        size_t maxBody = size_t{64} << 20);

}  // namespace brevink::test
