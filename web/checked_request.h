#pragma once
// One engine request, its reply decoded and checked for a marker.
#include <stop_token>
#include <string>

#include "web/reply_limits.h"

namespace brevink {

struct CheckedRequestArgs {
    std::string* sessionOut = nullptr;  // receives the merged cookie text on success only
    std::string url;
    int usePost = 0;  // 1: POST, else GET
    std::string headers;
    std::string body;
    int checkIn = 0;            // 1: the body text, 2: the header block, else the result is false
    std::string successMarker;  // when not empty, success = it occurs (exact case)
    std::string failureMarker;  // else success = it does not occur (exact case)
    std::string* bodyText = nullptr;     // out
    std::string* headerBlock = nullptr;  // out
    std::string* cookiesOut = nullptr;   // out, always written
    std::string cookiesIn;
    std::string caFile;
    ReplyBounds bounds;              // as WebRequest's: how much of the body is read
    std::stop_token stop;            // as WebRequest's: a stop request ends the request
    std::string* failure = nullptr;  // out: WebRequest's reason when no reply came whole
};

bool CheckedRequest(const CheckedRequestArgs& args);

}  // namespace brevink
