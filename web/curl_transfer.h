#pragma once
// One request and its redirects over libcurl: the one place where both engines' time limits,
// body bounds, stop checks, TLS trust, header lines and reply capture are set.
#include <stop_token>
#include <string>
#include <vector>

#include <optional>

#include "web/reply_limits.h"

namespace brevink::engine {

struct TransferLimits {
    long connectMs = 5000;   // name lookup, TCP and TLS handshake
    long stallMs = 5000;     // longest pause in sending or receiving once connected
    long headersMs = 15000;  // the whole header block, counted from the connection
    long bodyMs = 15000;     // the whole body, counted from the header block; 0: no limit
    long totalMs = 0;        // header block and body together, counted from the connection;
                             // 0: no limit
};

struct HeaderLine {
    std::string text;           // "Name: value"
    bool withBodyOnly = false;  // dropped when a redirect turns the request into a GET
    bool sameHostOnly = false;  // not sent on to another host by a redirect
};

struct Credentials {
    bool given = false;
    std::string user;
    std::string password;
};

struct TransferRequest {
    std::string url;     // absolute http:// or https:// URL; blanks in it go out as %20
    std::string method;  // upper case, one HTTP token
    std::string body;
    bool sendBody = false;            // also an empty body: a POST carries its length
    std::vector<HeaderLine> headers;  // in the order they go out (curl's Host line first)
    std::string proxy;                // empty: a direct connection, whatever the environment says
    Credentials proxyLogin;
    Credentials serverLogin;
    bool useCookieStore = false;  // the engine's own cookie store reads and writes cookies
    bool followRedirects = true;
    std::string caFile;          // extra trusted certificates beside the system store
    bool caFileChecked = false;  // the caller found caFile readable: not looked at per request
    TransferLimits limits;
    ReplyBounds bounds;    // of every reply's body, redirects included
    std::stop_token stop;  // a stop request ends the transfer as failed ("stopped")
};

// One request of a transfer: the first one or one that a redirect asks for.
struct Hop {
    std::string url;
    std::string method;
    bool sendBody = false;
    std::vector<std::string> lines;  // header lines in the order they go out
};

enum class TransferOutcome {
    NoHandles,   // libcurl's handles could not be made
    Unusable,    // the URL or the method cannot make an HTTP request
    NoReply,     // no header block: no connection, TLS refused, time-out, redirect loop, stop
    BodyFailed,  // the header block came, the body did not complete or passed its limit
    Complete,    // also a body ended early by its enough-test or kept up to its limit
};

struct TransferReply {
    TransferOutcome outcome = TransferOutcome::NoHandles;
    int status = 0;
    std::vector<std::string> headerLines;  // final reply, status line first, line ends removed
    std::string body;
    std::string failure = "libcurl could not start";  // why it is not Complete; empty when it is
    // A connection to the server stood (on this hop or one before it): the request may have
    // reached the server even when no reply came. False: nothing went out.
    bool connected = false;
};

inline constexpr int kMaxRedirects = 10;

// A proxy text: the address, then optionally the user name and the password, each after the
// character with code 1.
void UseProxy(const std::string& proxyText, TransferRequest& request);

TransferReply RunTransfer(const TransferRequest& request);

// The hops of one request: the first one, then each that a followed redirect asks for.
// RunTransfer walks it on its thread; the transfer loop walks many side by side.
class HopChain final {
  public:
    explicit HopChain(const TransferRequest& request);  // `request` must outlive the chain

    // The reply that ends the request before any hop (an unusable URL or method), if any.
    std::optional<TransferReply> Refused() const { return refused_; }
    // Readies the next hop; a reply when the request ends before it goes out.
    std::optional<TransferReply> Prepare();
    const Hop& Current() const { return hop_; }
    // The unit of the connection limit ("host:port") that the current hop holds a place of.
    const std::string& ServerKey() const { return serverKey_; }
    // After the current hop's reply: true when a redirect is followed (Prepare again); false
    // when `reply` is the request's last word.
    bool Follow(TransferReply& reply, std::string location);
    // The reply of a request whose wait for a place ended by a stop request.
    TransferReply Stopped() const;

  private:
    TransferReply Answered(TransferReply reply) const;

    const TransferRequest& request_;
    std::optional<TransferReply> refused_;
    std::string firstHost_;
    std::string host_;
    std::string serverKey_;
    Hop hop_;
    int redirects_ = 0;
};

// Writes an out-parameter that the caller may have left out (nullptr).
template <typename T>
void PutOut(T* out, T value) {
    if (out != nullptr) {
        *out = std::move(value);
    }
}

}  // namespace brevink::engine
