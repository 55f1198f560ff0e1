/*
 * Runs one request through its chain of redirects. HopChain checks the URL and verb once, then
 * keeps the current hop, its host and the server key that the connection limit counts by.
 * RunTransfer takes the thread's CurlCall and loops: Prepare picks the hop's header lines, Send
 * runs under a ServerSlot for that server, and Follow either turns the reply into the next hop or
 * ends the chain with it.
 */
#include "web/curl_transfer.h"

#include <memory>
#include <optional>

#include "web/curl_engine.h"
#include "web/curl_hop.h"
#include "web/text.h"

namespace brevink::engine {

namespace {

struct Server {
    std::string host;  // lower case
    std::string key;   // host and port: the unit of the connection limit
};

// An upper-case verb may go into the request line only when it is one HTTP token.
bool IsToken(std::string_view verb) {
    // Only upper-case letters, digits and these marks pass: "GET" and "M-SEARCH" are tokens;
    // "get", "MY VERB" and the empty text are not.
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    if (verb.empty()) {
        return false;
    }
    for (const char c : verb) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && kMarks.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Blanks escaped so that the request line stays three words; curl refuses them otherwise.
std::string WithEscapedBlanks(std::string_view url) {
    std::string escaped;
    for (const char c : url) {
        // Only the space is escaped; every other byte, an existing "%20" too, goes through
        // unchanged, so "a b" becomes "a%20b".
        escaped += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    }
    return escaped;
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return {};
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

// The server that an http:// or https:// URL names; nothing for any other URL.
std::optional<Server> ServerOf(const std::string& address) {
    // The owning pointer frees the parsed URL on each return below.
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    const std::string escaped = WithEscapedBlanks(address);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::string scheme = AsciiLower(UrlPart(url.get(), CURLUPART_SCHEME));
    const std::string host = AsciiLower(UrlPart(url.get(), CURLUPART_HOST));
    if ((scheme != "http" && scheme != "https") || host.empty()) {
        return std::nullopt;
    }
    return Server{host, host + ":" + UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// Names under "invalid" are reserved never to resolve: no lookup goes out for them.
bool IsReservedName(std::string host) {
    // Trailing dots are dropped first, so "host.invalid." is caught as well.
    while (host.ends_with('.')) {
        host.pop_back();
    }
    return host == "invalid" || host.ends_with(".invalid");
}

bool IsFollowed(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::vector<std::string> LinesFor(const TransferRequest& request, bool sendBody, bool sameHost) {
    std::vector<std::string> lines;
    for (const HeaderLine& line : request.headers) {
        if ((line.withBodyOnly && !sendBody) || (line.sameHostOnly && !sameHost)) {
            continue;
        }
        lines.push_back(line.text);
    }
    return lines;
}

// 303 asks for a GET; 301 and 302 turn a POST into a GET as browsers do; 307 and 308 keep
// the method and the body.
Hop NextHop(const Hop& hop, int status, std::string url) {
    Hop next{std::move(url), hop.method, hop.sendBody, {}};
    // A 303 turns any verb but HEAD into a bodiless GET; a 301 or 302 changes only POST. A PUT
    // after a 302 stays PUT with its body.
    const bool toGet = status == 303 ? hop.method != "HEAD"
                                     : (status == 301 || status == 302) && hop.method == "POST";
    if (toGet) {
        next.method = "GET";
        next.sendBody = false;
    }
    return next;
}

TransferReply Failed(TransferOutcome outcome, std::string failure) {
    TransferReply reply;
    reply.outcome = outcome;
    reply.failure = std::move(failure);
    return reply;
}

TransferReply NoReply(std::string failure) {
    return Failed(TransferOutcome::NoReply, std::move(failure));
}

}  // namespace

void UseProxy(const std::string& proxyText, TransferRequest& request) {
    // The text holds the proxy, then optionally the user and password, each separated by byte
    // 0x01; without a second piece no proxy login is set.
    const std::vector<std::string> pieces = SplitText(proxyText, "\x01");
    request.proxy = pieces.empty() ? proxyText : pieces[0];
    if (pieces.size() >= 2) {
        request.proxyLogin = {true, pieces[1], pieces.size() >= 3 ? pieces[2] : std::string()};
    }
}

HopChain::HopChain(const TransferRequest& request) : request_(request) {
    const std::optional<Server> first = ServerOf(request.url);
    if (!first) {
        refused_ = Failed(TransferOutcome::Unusable, "not an http:// or https:// URL");
        return;
    }
    if (!IsToken(request.method)) {
        refused_ = Failed(TransferOutcome::Unusable, "not a usable request method");
        return;
    }
    hop_ = {WithEscapedBlanks(request.url), request.method, request.sendBody, {}};
    // The first host is kept so that Prepare can drop sameHostOnly header lines on every hop to
    // another host.
    firstHost_ = host_ = first->host;
    serverKey_ = first->key;
}

// After the first hop a server has answered: whatever follows, the request went out.
TransferReply HopChain::Answered(TransferReply reply) const {
    // Any counted redirect means an earlier hop was answered, so the request counts as sent even
    // when this hop never connected.
    reply.connected = reply.connected || redirects_ > 0;
    return reply;
}

std::optional<TransferReply> HopChain::Prepare() {
    // Such a host fails with curl's own wording for an unresolvable name, without a lookup and
    // without taking a server place.
    if (IsReservedName(host_)) {
        return Answered(NoReply("no reply: Could not resolve host: " + host_));
    }
    hop_.lines = LinesFor(request_, hop_.sendBody, host_ == firstHost_);
    return std::nullopt;
}

TransferReply HopChain::Stopped() const {
    return Answered(NoReply("stopped"));
}

bool HopChain::Follow(TransferReply& reply, std::string location) {
    reply = Answered(std::move(reply));
    // A Location is only followed for 301, 302, 303, 307 or 308; any other status ends the chain
    // with its reply.
    std::string next = IsFollowed(reply.status) ? std::move(location) : std::string();
    if (!request_.followRedirects || reply.outcome != TransferOutcome::Complete || next.empty()) {
        return false;
    }
    // The check comes before the count: with a limit of N, the reply that would start hop N+2 ends
    // the chain instead.
    if (redirects_ == kMaxRedirects) {
        reply = Answered(NoReply("more than " + std::to_string(kMaxRedirects) + " redirects"));
        return false;
    }
    const std::optional<Server> nextServer = ServerOf(next);
    if (!nextServer) {
        reply = Answered(NoReply("redirected to an unusable URL"));
        return false;
    }
    ++redirects_;
    hop_ = NextHop(hop_, reply.status, std::move(next));
    host_ = nextServer->host;
    serverKey_ = nextServer->key;
    return true;
}

TransferReply RunTransfer(const TransferRequest& request) {
    InitCurlOnce();
    CurlCall call(request);
    if (!call.Ready()) {
        // An empty reply when libcurl could not make this thread's handles.
        return {};
    }
    HopChain chain(request);
    if (std::optional<TransferReply> refused = chain.Refused()) {
        return *refused;
    }
    for (;;) {
        if (std::optional<TransferReply> end = chain.Prepare()) {
            return *end;
        }
        TransferReply reply;
        {
            // The place is given back when this block ends, before the next hop, so a redirect to
            // the same server can take one again; no place held means a stop was requested.
            const ServerSlot slot(chain.ServerKey(), request.stop);
            if (!slot.Held()) {
                return chain.Stopped();
            }
            reply = call.Send(chain.Current());
        }
        if (!chain.Follow(reply, IsFollowed(reply.status) ? call.RedirectUrl() : std::string())) {
            return reply;
        }
    }
}

}  // namespace brevink::engine
