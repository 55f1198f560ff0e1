/*
 * Turns ScriptedRequestArgs into an engine transfer and maps its reply back onto the caller's
 * out-pointers. BuildTransfer assembles URL, method, headers, cookie and length lines, proxy,
 * login and time limits. RunTransfer performs the exchange. ScriptedRequest writes failure and
 * connection state first, so they are set on every path, and headers, cookies and status after.
 */
#include "web/scripted_request.h"

#include "web/cookie_text.h"
#include "web/curl_transfer.h"
#include "web/header_lines.h"
#include "web/text.h"
#include "web/web_request.h"

namespace brevink {

namespace {

using engine::HeaderLine;
using engine::TransferOutcome;

constexpr std::string_view kScriptedAccept =
    "image/jpeg, application/x-ms-application, image/gif, application/xaml+xml, image/pjpeg, "
    "application/x-ms-xbap, application/x-shockwave-flash, application/vnd.ms-excel, "
    "application/vnd.ms-powerpoint, application/msword, */*";

// The caller's lines as name and value around the first ":" (the value keeps its leading
// blank, so the line goes out as written), then each default whose name the caller's text
// does not hold anywhere (exact case: "Accept" also stands in "Accept-Language").
std::vector<HeaderLine> RequestHeaders(const ScriptedRequestArgs& args, const std::string& url) {
    std::vector<HeaderLine> lines;
    for (std::string& line : engine::HeaderTextLines(args.headers)) {
        // A length of the caller's would stand beside the true one.
        if (line.find(':') != std::string::npos && !engine::IsHeaderNamed(line, "Content-Length")) {
            lines.push_back({std::move(line)});
        }
    }
    const std::pair<std::string_view, std::string> defaults[] = {
        {"User-Agent", kDefaultAgent},
        {"Referer", url},
        {"Accept", std::string(kScriptedAccept)},
        {"Accept-Language", "zh-CN"},
        {"Content-Type", "application/x-www-form-urlencoded"},
    };
    for (const auto& [name, value] : defaults) {
        // The test looks at the whole header text, values included, so a value that holds a
        // default's name also keeps that default out.
        if (!ContainsText(args.headers, name, false)) {
            lines.push_back({std::string(name) + ": " + value});
        }
    }
    return lines;
}

engine::TransferRequest BuildTransfer(const ScriptedRequestArgs& args, const std::string& url,
                                      const std::string& cookies) {
    engine::TransferRequest request;
    request.url = url;
    request.method = AsciiUpper(args.method.empty() ? std::string("GET") : args.method);
    request.body = args.body;
    // sendBody is set for any POST, even one with an empty body, and for any method that has a
    // body.
    request.sendBody = request.method == "POST" || !args.body.empty();
    request.headers = RequestHeaders(args, url);
    if (!cookies.empty()) {
        request.headers.push_back({"Cookie: " + cookies, false, true});
    }
    if (!args.body.empty()) {
        // The length comes from the body itself; any length line of the caller's was dropped in
        // RequestHeaders.
        request.headers.push_back({"Content-Length: " + std::to_string(args.body.size()), true});
    }
    if (!args.proxy.empty()) {
        engine::UseProxy(args.proxy, request);
    }
    if (!args.serverUser.empty()) {
        request.serverLogin = {true, args.serverUser, args.serverPassword};
    }
    request.followRedirects = args.followRedirects;
    request.caFile = args.caFile;
    // A timeout below 1 s, zero or negative, falls back to 15 s; 30 gives 30000 ms.
    const long limitMs = 1000L * (args.timeoutSeconds < 1 ? 15 : args.timeoutSeconds);
    // Every wait is bounded by T, and so is the whole reply.
    request.limits = {limitMs, limitMs, limitMs, 0, limitMs};
    request.bounds = args.bounds;
    request.stop = args.stop;
    return request;
}

// The header lines without the status line, as the request object lists them.
std::string AllHeaderLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 1; i < lines.size(); ++i) {
        text += lines[i] + "\r\n";
    }
    return text;
}

}  // namespace

std::string WithHttpScheme(std::string_view url) {
    if (url.starts_with("http://") || url.starts_with("https://")) {
        return std::string(url);
    }
    return "http://" + std::string(url);
}

std::string ScriptedRequest(const ScriptedRequestArgs& args) {
    const std::string url = WithHttpScheme(args.url != nullptr ? *args.url : std::string());
    // The schemed URL is written back before the transfer, so the caller sees it even when the
    // exchange fails.
    engine::PutOut(args.url, url);
    const std::string cookies = args.cookies != nullptr ? *args.cookies : std::string();
    engine::TransferReply reply = engine::RunTransfer(BuildTransfer(args, url, cookies));
    engine::PutOut(args.failure, reply.failure);
    engine::PutOut(args.connected, reply.connected);
    if (reply.outcome == TransferOutcome::NoHandles) {
        engine::PutOut(args.responseHeaders, std::string("_nolink_"));
        engine::PutOut(args.cookies, std::string());
        engine::PutOut(args.statusCode, 0);
        return {};
    }
    if (reply.outcome != TransferOutcome::Complete) {
        // Any other failed outcome clears the whole reply, so the body, header text and cookies
        // come out empty. Failure and connected were written before this reset, so they survive
        // it.
        reply = {};
    }
    const std::string headers = AllHeaderLines(reply.headerLines);
    // The caller's cookie text is replaced by what the reply's header lines set, not merged with
    // what was sent.
    engine::PutOut(args.cookies, HarvestSetCookies(headers));
    engine::PutOut(args.responseHeaders, headers);
    engine::PutOut(args.statusCode, reply.status);
    return std::move(reply.body);
}

}  // namespace brevink
