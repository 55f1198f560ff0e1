/*
 * Builds, posts and judges the disavow batches. BuildRejectBody joins the encoded URLs of one
 * batch. SendRejectBatch posts it to the platform host with a copy of the cookies and hands the
 * HTTP status, body and engine reason to JudgeRejectReply. JudgeRejectReply fails the batch on no
 * reply, on a status outside 2xx/3xx, or on a JSON "status" that is not zero, giving a GBK reason.
 * StatusOfReply and NumberOf read that JSON member.
 */
#include "platform/reject_batch.h"

#include <simdjson.h>

#include <optional>
#include <utility>

#include "web/codepage.h"
#include "web/scripted_request.h"
#include "web/text.h"

namespace brevink {

namespace {

// The "status" member of a JSON object reply (a number, or a string holding one), and its
// "msg" member (UTF-8) when it has one. Nothing when the reply is not such an object.
struct PlatformStatus {
    long long status = 0;
    std::string message;
};

// Integers come back as they are. Any other number becomes 0 or 1, since only zero or non-zero
// counts. A string counts only as 1 to 18 digits, so stoll cannot overflow; "-1" or "" give
// nothing.
std::optional<long long> NumberOf(simdjson::dom::element value) {
    if (int64_t n; value.get_int64().get(n) == simdjson::SUCCESS) {
        return n;
    }
    if (double d; value.get_double().get(d) == simdjson::SUCCESS) {
        return d == 0 ? 0 : 1;  // any non-zero number is a refusal; its size does not matter
    }
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS || text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::stoll(std::string(text));
}

std::optional<PlatformStatus> StatusOfReply(std::string_view body) {
    const size_t start = body.find_first_not_of(" \t\r\n");
    // Only a reply whose first non-blank byte is "{" is parsed; an HTML page is left to its HTTP
    // status.
    if (start == std::string_view::npos || body[start] != '{') {
        return std::nullopt;
    }
    simdjson::dom::parser parser;
    // simdjson reads past the end of its input, so the body is copied into a padded string.
    const simdjson::padded_string padded(body);
    simdjson::dom::object object;
    if (parser.parse(padded).get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    simdjson::dom::element status;
    if (object["status"].get(status) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const std::optional<long long> number = NumberOf(status);
    if (!number) {
        return std::nullopt;
    }
    PlatformStatus result{*number, {}};
    std::string_view message;
    // A missing or non-string "msg" leaves the message empty.
    if (object["msg"].get_string().get(message) == simdjson::SUCCESS) {
        result.message = std::string(message);
    }
    return result;
}

}  // namespace

std::string BuildRejectBody(std::span<const std::string> urls) {
    // Two URLs give "urls%5B%5D=" first "+url&urls%5B%5D=" second "+url"; no URLs give an empty
    // body.
    std::string body;
    for (const std::string& url : urls) {
        if (!body.empty()) {
            body += '&';
        }
        body += "urls%5B%5D=";
        body += UrlEncode(url);
        body += "+url";
    }
    return body;
}

RejectReply JudgeRejectReply(int status, std::string_view body, std::string_view failure) {
    RejectReply reply;
    reply.status = status;
    // Status 0 means no reply. The engine's UTF-8 reason is converted, or a generic one is used
    // when it is empty.
    if (status == 0) {
        reply.reason =
            Gb18030(u8"没有收到平台的回应（") +
            (failure.empty() ? Gb18030(u8"连接失败、中断或超时") : Utf8ToGb18030(failure)) +
            Gb18030(u8"）");
        return reply;
    }
    // For example, 404 fails as "HTTP 404", while 302 goes on to the JSON check.
    if (status < 200 || status >= 400) {
        reply.reason = Gb18030(u8"平台回应 HTTP ") + std::to_string(status);
        return reply;
    }
    const std::optional<PlatformStatus> platform = StatusOfReply(body);
    // A JSON status of 0, a reply that is not JSON, or one without a usable status all count as
    // accepted.
    if (platform && platform->status != 0) {
        reply.reason = Gb18030(u8"平台拒绝了这一批（status ") + std::to_string(platform->status);
        if (!platform->message.empty()) {
            reply.reason += Gb18030(u8"：") + Utf8ToGb18030(platform->message);
        }
        reply.reason += Gb18030(u8"）");
        return reply;
    }
    reply.accepted = true;
    return reply;
}

RejectReply SendRejectBatch(const Endpoints& endpoints, const std::string& site,
                            const std::string& body, const std::string& cookies,
                            std::stop_token stop) {
    // The platform takes the site unencoded, in both parameters.
    std::string url = "http://" + endpoints.platformHost +
                      "/inbound/addrejectbatch?site=http%3A%2F%2F" + site + "%2F&d=" + site;
    // The reply's cookies replace this copy only, so every batch of a run sends the same text.
    std::string cookieCopy = cookies;
    int status = 0;
    std::string failure;
    ScriptedRequestArgs args;
    args.url = &url;
    args.method = "post";
    args.headers = "X-Request-By: baidu.ajax\r\nX-Requested-With: XMLHttpRequest";
    args.body = body;
    args.cookies = &cookieCopy;
    args.statusCode = &status;
    args.caFile = endpoints.caFile;
    args.stop = std::move(stop);
    args.failure = &failure;
    bool connected = false;
    args.connected = &connected;
    const std::string answer = ScriptedRequest(args);
    RejectReply reply = JudgeRejectReply(status, answer, failure);
    // A status shows that a reply came, even when the connected flag was not set.
    reply.reached = connected || status != 0;
    return reply;
}

}  // namespace brevink
