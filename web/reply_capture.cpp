#include "web/reply_capture.h"

#include <curl/curl.h>

#include <algorithm>

#include "web/text.h"

namespace brevink::engine {

namespace {

using Clock = ReplyCapture::Clock;

std::string_view WithoutLineEnd(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

int StatusOf(std::string_view statusLine) {
    const size_t blank = statusLine.find(' ');
    return blank == std::string_view::npos ? 0 : TextToInt(statusLine.substr(blank + 1));
}

// Under a limit the buffer grows by doubling but never past the limit, so a body near the
// limit never holds twice its size.
void Append(std::string& body, std::string_view bytes, size_t limit) {
    const size_t needed = body.size() + bytes.size();
    if (limit != 0 && needed > body.capacity()) {
        body.reserve(std::min(std::max(needed, 2 * body.capacity()), limit));
    }
    body.append(bytes);
}

}  // namespace

void ReplyCapture::Restart(const ReplyBounds& replyBounds) {
    *this = ReplyCapture{};
    bounds = &replyBounds;
    lastActivity = Clock::now();
}

bool ReplyCapture::TakeBody(std::string_view bytes) {
    const size_t limit = bounds->limit;
    if (limit != 0 && bytes.size() > limit - body.size()) {
        if (bounds->overLimit == OverLimit::Fail) {
            cut = BodyCut::OverLimit;
            std::string().swap(body);
            return false;
        }
        Append(body, bytes.substr(0, limit - body.size()), limit);
        cut = BodyCut::KeptPart;
        return false;
    }
    const size_t fresh = body.size();
    Append(body, bytes, limit);
    if (bounds->enough && bounds->enough(body, fresh)) {
        cut = BodyCut::Enough;
        return false;
    }
    return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& capture = *static_cast<ReplyCapture*>(user);
    const std::string_view line = WithoutLineEnd({data, size * count});
    capture.lastActivity = Clock::now();
    if (line.starts_with("HTTP/")) {
        // A new reply: an interim 1xx or an authentication round came before it.
        capture.lines.clear();
        capture.body.clear();
        capture.headersAt.reset();
    } else if (capture.headersAt) {
        return size * count;  // a trailer after a chunked body belongs to no header block
    }
    if (!line.empty()) {
        capture.lines.emplace_back(line);
    } else if (!capture.lines.empty() && StatusOf(capture.lines.front()) >= 200) {
        capture.headersAt = capture.lastActivity;
    }
    return size * count;
}

// A short count tells libcurl to stop reading (it ends the transfer with a write error).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& capture = *static_cast<ReplyCapture*>(user);
    capture.lastActivity = Clock::now();
    return capture.TakeBody({data, size * count}) ? size * count : 0;
}

int OnConnected(void* user, char*, char*, int, int) {
    auto& capture = *static_cast<ReplyCapture*>(user);
    capture.lastActivity = Clock::now();
    capture.connectedAt = capture.lastActivity;
    return CURL_PREREQFUNC_OK;
}

}  // namespace brevink::engine
