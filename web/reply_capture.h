#pragma once
// What libcurl's callbacks keep of one reply while it arrives: the header lines, the body
// within its bounds, and the moments that the time limits count from.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/reply_limits.h"

namespace brevink::engine {

// Why the reading of a body stopped before its end.
enum class BodyCut {
    None,
    Enough,     // the enough-test said so: the body so far is the whole body
    KeptPart,   // the limit was reached and its first part is kept as the whole body
    OverLimit,  // the limit was passed: the request fails, nothing of the body is kept
};

struct ReplyCapture {
    using Clock = std::chrono::steady_clock;

    // Starts a new request with the bounds of its body (which must outlive the capture).
    void Restart(const ReplyBounds& bounds);

    // Takes a piece of the body; false when no more should be read (see `cut`).
    bool TakeBody(std::string_view bytes);

    const ReplyBounds* bounds = nullptr;
    Clock::time_point lastActivity;
    std::optional<Clock::time_point> connectedAt;
    std::optional<Clock::time_point> headersAt;  // set when the final header block has ended
    std::vector<std::string> lines;
    std::string body;
    BodyCut cut = BodyCut::None;
    long long uploaded = 0;
};

// libcurl callbacks; their user pointer is the ReplyCapture.
size_t OnHeader(char* data, size_t size, size_t count, void* capture);
size_t OnBody(char* data, size_t size, size_t count, void* capture);
int OnConnected(void* capture, char*, char*, int, int);

}  // namespace brevink::engine
