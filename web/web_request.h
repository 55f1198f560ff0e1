#pragma once
// The request engine: one synchronous HTTP/HTTPS request per call over libcurl.
// Every failure comes back as an empty body and, when asked for, a reason; nothing throws,
// nothing is shown.
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "web/curl_transfer.h"
#include "web/reply_limits.h"

namespace brevink {

inline constexpr const char* kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct WebRequestArgs {
    std::string url;
    std::string method;          // "GET" when empty; upper-cased; only POST sends a body
    std::string proxy;           // address [\x01 user [\x01 password]]; blank: direct
    std::string serverUser;      // ignored when blank
    std::string serverPassword;  // ignored when blank
    std::string userAgent;       // kDefaultAgent when blank
    std::string headers;         // caller's header lines, each ended by "\r\n"
    std::string body;            // POST body
    int timeoutSeconds = 15;     // 15 when below 1
    std::string* responseHeaders = nullptr;  // out: raw header block of the final reply
    std::string* cookies = nullptr;          // in/out: cookie text, merged with the reply's
    bool followRedirects = true;
    std::string caFile;              // extra trusted certificates (PEM) beside the system store
    ReplyBounds bounds;              // how much of the body is read: no limit when left as it is
    std::stop_token stop;            // the run's token: a stop request ends the request
    std::string* failure = nullptr;  // out: why the request failed; empty when it did not
    int* status = nullptr;           // out: the final reply's HTTP status; 0 when none came
};

// Returns the response body (bytes), or empty bytes on failure or time-out.
// - responseHeaders: the final reply's raw header block, status line first, every line ended
//   by "\r\n", closed by the blank line; 4,096 blanks when no reply came (no connection,
//   TLS refused, no answer within T/3, more than 10 redirects) or when the block is longer
//   than 4,095 bytes; the empty text when no request could be made of the URL or method.
// - A body that does not arrive whole (not within T of the header block, a pause over T/3,
//   cut short, bad chunks) is dropped; the header block and its cookies are still given.
// - bounds: a body longer than `bounds.limit` is dropped as failed (OverLimit::Fail; reading
//   stops at the limit, so memory never holds more) or cut to its first `limit` bytes and
//   given as the body (OverLimit::KeepPart). Once `bounds.enough` answers true the reading
//   stops and the body so far is the body. A redirect's own body is bounded the same way.
// - stop: a stop request ends a request in flight, or waiting for a place at a server, within
//   a fraction of a second as failed ("stopped"; its body dropped as above); a request whose
//   token is already stopped sends nothing.
// - failure: empty when the body came whole (or as its bounds ask), else a short English
//   sentence for a status line: "no reply: <libcurl's words>", "timed out: no reply within
//   15 s", "timed out: nothing arrived for 5 s", "timed out: the body took longer than 15 s",
//   "body incomplete: <libcurl's words>", "reply larger than 64 MiB", "more than 10
//   redirects", "not a usable URL", "stopped". An HTTP status of 400 or more is no failure of
//   the engine: `status` tells it.
// - cookies: a non-blank text goes out as the last line and takes the final reply's pairs
//   (MergeCookies); it is not sent on to another host by a redirect. A blank text leaves the
//   engine's own process-wide cookie store in charge of the request.
// - At most 10 connections at once to one server (host and port) in the process; a call
//   waits for a free one. Every request opens its own connection and closes it at its end
//   (no connection is kept for the next), so the limit counts sockets.
// - A thread's requests share one libcurl easy and multi handle, made at its first request
//   and freed when the thread ends; each request starts from a reset handle.
std::string WebRequest(const WebRequestArgs& args);

// WebRequest in two halves, for a caller that runs the transfer itself (the transfer loop):
// the request that goes out for `args` (the same bytes), or its reply when none can go out...
std::variant<engine::TransferRequest, engine::TransferReply> WebTransferOf(
    const WebRequestArgs& args);
// ...and what WebRequest gives back for a reply: the body, the out-parameters written.
std::string WebReplyOf(const WebRequestArgs& args, engine::TransferReply reply);

}  // namespace brevink
