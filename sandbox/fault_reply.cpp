// Sending a reply, or what a fault makes of it.
#include <algorithm>
#include <functional>
#include <memory>

#include "sandbox/connection.h"
#include "sandbox/reply.h"
#include "sandbox/service_context.h"

namespace sandbox {
namespace {

std::string ServiceOf(const std::string& target) {
    // token, captcha-code, captcha-image, login and any other target fall to the account service.
    if (target == "sites" || target == "detail" || target == "reject")
        return "platform";
    return target == "rank" ? "rank" : "account";
}

// A gateway's error page, as a proxy in front of the platform sends it.
std::string ErrorPage(int status) {
    const std::string code = std::to_string(status);
    // 服务暂时不可用 / 服务器繁忙，请稍后再试。
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + code +
           " \xE6\x9C\x8D\xE5\x8A\xA1\xE6\x9A\x82\xE6\x97\xB6\xE4\xB8\x8D\xE5\x8F\xAF\xE7\x94\xA8"
           "</title></head>\n<body><h1>" +
           code +
           "</h1><p>\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8\xE7\xB9\x81\xE5\xBF\x99\xEF\xBC\x8C\xE8"
           "\xAF\xB7\xE7\xA8\x8D\xE5\x90\x8E\xE5\x86\x8D\xE8\xAF\x95\xE3\x80\x82</p>"
           "<hr><p>nginx</p></body></html>\n";
}

void SetReply(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    res.set_content(reply.body, reply.contentType);
}

// Sends the reply's status and headers with the full Content-Length, then `limit` bytes of the
// body in pieces of `piece` bytes with a pause of `pauseMs` after each. Stopping short (the
// limit, the client gone, `giveUp`) ends the connection.
void Stream(httplib::Response& res, const Reply& reply, size_t limit, size_t piece, int pauseMs,
            int sock, std::function<bool()> giveUp) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    // The body is copied into a shared string so that the provider, which the response keeps after
    // this function returns, still has it.
    auto body = std::make_shared<const std::string>(reply.body);
    // The declared length is the whole body even when limit is smaller, so a client that is cut
    // short receives fewer bytes than Content-Length promised.
    res.set_content_provider(body->size(), reply.contentType,
                             [body, limit, piece, pauseMs, sock, giveUp](
                                 size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Returning false ends the reply early; Cut reaches this on its
                                 // second call.
                                 if (offset >= limit)
                                     return false;
                                 // Example, Cut with a 10-byte body: limit is 5 and piece is 10,
                                 // so the first call writes 5 bytes and the next call, at offset
                                 // 5, stops.
                                 const size_t count = std::min({piece, length, limit - offset});
                                 if (!sink.write(body->data() + offset, count))
                                     return false;
                                 // There is no pause after the last byte. A false WaitOnConnection
                                 // (the client gone or giveUp true) stops the stream, so Trickle
                                 // of a 3-byte body waits only after the first and second bytes.
                                 return pauseMs == 0 || offset + count >= body->size() ||
                                        WaitOnConnection(sock, pauseMs, giveUp);
                             });
}

// The reply's status and headers, then its body (or a blank line for an empty one) over and over
// in chunks, until the client leaves or `giveUp`.
void StreamEndless(httplib::Response& res, const Reply& reply, std::function<bool()> giveUp) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    // An empty body becomes a newline so that the doubling below can grow it; one byte reaches
    // 65,536 after 16 doublings.
    auto body = std::make_shared<std::string>(reply.body.empty() ? std::string("\n") : reply.body);
    while (body->size() < 64 * 1024)
        *body += *body;
    res.set_chunked_content_provider(reply.contentType,
                                     [body, giveUp](size_t, httplib::DataSink& sink) {
                                         // Each call writes the whole buffer, and the stream stops
                                         // only on giveUp or a failed write.
                                         return !giveUp() && sink.write(body->data(), body->size());
                                     });
}

}  // namespace

std::optional<Fault> TakeFault(ServiceContext& context, const std::string& target, long long page,
                               std::vector<std::pair<std::string, std::string>>& notes) {
    // Take counts this request even when no fault applies; a fault that does apply is added to
    // notes as a ("fault", name) pair.
    std::optional<Fault> fault = context.faults.Take(target, page);
    if (fault)
        notes.emplace_back("fault", fault->name);
    return fault;
}

void Deliver(const httplib::Request& req, httplib::Response& res, Reply reply,
             const std::optional<Fault>& fault, const ServiceContext& context) {
    if (!fault) {
        SetReply(res, reply);
        return;
    }
    // giveUp compares the generation that ServiceSwitch reports for the target's service with its
    // value now, so a hang or stream ends once that generation changes.
    const std::string service = ServiceOf(fault->target);
    const ServiceSwitch& services = context.services;
    const long start = services.Generation(service);
    auto giveUp = [&services, service, start] { return services.Generation(service) != start; };
    const size_t size = reply.body.size();
    switch (fault->kind) {
        case FaultKind::Html:
            // Html answers 200 with the 503 error page, unlike HttpStatus, which sends the status
            // that was asked for.
            SetReply(res, {200, ErrorPage(503), "text/html; charset=utf-8", {}});
            return;
        case FaultKind::HttpStatus:
            SetReply(
                res,
                {fault->httpStatus, ErrorPage(fault->httpStatus), "text/html; charset=utf-8", {}});
            return;
        case FaultKind::Truncated:
            // Truncated keeps the original status, headers and content type with half the body;
            // for example, 9 bytes keep 4.
            reply.body.resize(size / 2);
            SetReply(res, reply);
            return;
        case FaultKind::Empty:
            // Empty keeps the reply's content type but drops its headers.
            SetReply(res, {200, "", reply.contentType, {}});
            return;
        case FaultKind::Drop:
            // Nothing is set on res; the client only sees the connection shut.
            DropConnection(req);
            return;
        case FaultKind::Cut:
            // There is no pause and no socket, so the half body goes out in one write.
            Stream(res, reply, size / 2, size, 0, -1, giveUp);
            return;
        case FaultKind::Hang:
            // WaitOnConnection's result is not checked, so the normal reply is set whether the
            // time passed, the client left or giveUp turned true.
            WaitOnConnection(ConnectionSocket(req), fault->ms, giveUp);
            SetReply(res, reply);
            return;
        case FaultKind::Trickle:
            Stream(res, reply, size, 1, fault->ms, ConnectionSocket(req), giveUp);
            return;
        case FaultKind::Endless:
            StreamEndless(res, reply, giveUp);
            return;
        default:  // answered by the route itself
            SetReply(res, reply);
            return;
    }
}

}  // namespace sandbox
