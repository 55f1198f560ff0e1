#pragma once
// The scripted request: the engine used for the disavow batches, with its own header
// defaults and cookie rule (the reply's cookies replace the text that was sent).
#include <stop_token>
#include <string>
#include <string_view>

#include "web/reply_limits.h"

namespace brevink {

struct ScriptedRequestArgs {
    std::string* url = nullptr;  // in/out: "http://" put in front when it has no scheme
    std::string method;          // "GET" when empty; upper-cased
    std::string proxy;           // address [\x01 user [\x01 password]]; used when not empty
    std::string serverUser;      // used when not empty
    std::string serverPassword;
    std::string headers;  // header lines separated by "\r\n"
    std::string body;     // bytes
    int timeoutSeconds = 15;
    std::string* responseHeaders = nullptr;  // out: all header lines of the reply
    std::string* cookies = nullptr;          // in/out: replaced by the pairs the reply sets
    int* statusCode = nullptr;               // out: HTTP status of the final reply, 0 when none
    bool followRedirects = true;
    std::string caFile;
    ReplyBounds bounds;              // as WebRequest's: how much of the body is read
    std::stop_token stop;            // as WebRequest's: a stop request ends the exchange
    std::string* failure = nullptr;  // out: why the exchange failed (WebRequest's texts)
    // out: a connection to the server stood, so the request may have reached it even when no
    // reply came; false when nothing went out (refused, unreachable, no usable URL).
    bool* connected = nullptr;
};

// Returns the reply body (bytes); empty bytes, empty responseHeaders and empty cookies when
// the exchange fails; "_nolink_" as responseHeaders when no request could be made at all.
// responseHeaders holds the reply's header lines without the status line, each followed by
// "\r\n". Redirects as WebRequest's. Time limits: T for the connection, for any pause, and for
// the whole reply (header block and body) counted from the connection, so a reply that
// trickles a byte at a time still ends ("timed out: the reply took longer than 15 s").
std::string ScriptedRequest(const ScriptedRequestArgs& args);

// The URL with "http://" put in front unless it begins with "http://" or "https://" (exact
// case: "HTTP://x" gets the prefix too).
std::string WithHttpScheme(std::string_view url);

}  // namespace brevink
