/*
 * Serves the pages under /hostile/NAME, which test how a reader of page titles copes with awkward
 * HTML. They cover titles with line breaks and entities, GB-encoded pages labelled in three ways,
 * pages of many mebibytes with the title early or late, and titles that are very long or never
 * end. Large pages are not built in memory: a Generated description is shared with the library's
 * content provider, which asks for pieces by offset. Each request is recorded before it is
 * answered, even for an unknown name. HostilePageTitle gives the title a reader should find.
 */
#include "sandbox/hostile_pages.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

#include "sandbox/connection.h"
#include "sandbox/service_context.h"
#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

const char kDoctype[] = "<!DOCTYPE html>\n<html><head>";
const char kMetaUtf8[] = "<meta charset=\"utf-8\">";
const char kUtf8Html[] = "text/html; charset=utf-8";
constexpr size_t kMiB = 1024 * 1024;
// This is the most bytes a Generated page hands over in one provider call.
constexpr size_t kPiece = 64 * 1024;

// The title element of title-breaks, as sent, and what a browser shows of it.
const char kBrokenTitle[] =
    "\r\n  \xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C &amp; \xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C&#10;"
    "\xE7\xAC\xAC\xE4\xB8\x89\xE8\xA1\x8C\t\tTAB&#9;&#39;\xE5\xBC\x95\xE5\x8F\xB7&#39; &#x4E2D;"
    "&#20013; A&nbsp;B &lt;b&gt; &quot;q&quot;\n";
const char kBrokenTitleShown[] =
    "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C & \xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C "
    "\xE7\xAC\xAC\xE4\xB8\x89\xE8\xA1\x8C TAB '\xE5\xBC\x95\xE5\x8F\xB7' \xE4\xB8\xAD\xE4\xB8\xAD"
    " A\xC2\xA0"
    "B <b> \"q\"";  // 第一行 & 第二行 第三行 TAB '引号' 中中 A U+00A0 B <b> "q"
// Hangul, an emoji and a CJK Extension B character: four bytes each in GB18030, none in GBK.
const char kGbTitle[] =
    "\xE9\x9F\xA9\xE6\x96\x87 \xED\x95\x9C\xEA\xB8\x80 \xE8\xA1\xA8\xE6\x83\x85 \xF0\x9F\x98\x80 "
    "\xE6\x89\xA9\xE5\xB1\x95 \xF0\xA0\x80\x80 \xE7\xBB\x93\xE6\x9D\x9F";  // 韩文 한글 表情 😀 扩展
                                                                           // 𠀀 结束
const char kHugeTitle[] =
    "\xE5\xB7\xA8\xE5\xA4\xA7\xE7\x9A\x84\xE9\xA1\xB5\xE9\x9D\xA2";  // 巨大的页面
const char kLateTitle[] =
    "\xE5\xA4\xAA\xE8\xBF\x9F\xE7\x9A\x84\xE6\xA0\x87\xE9\xA2\x98";  // 太迟的标题
const char kEndlessText[] =
    "\xE6\x97\xA0\xE5\xB0\xBD\xE7\x9A\x84\xE6\xA0\x87\xE9\xA2\x98 ";  // 无尽的标题
// ASCII, so that a page cut anywhere in its filler stays valid text.
const char kFillerLine[] = "<p>filler of a very large page 0123456789</p>\n";

// A page of `total` bytes: `head`, then `filler` over and over, then `end`; made piece by piece
// as it is sent, so that its size costs no memory.
struct Generated {
    std::string head;
    std::string filler;
    std::string end;
    size_t total = 0;

    std::string Piece(size_t offset, size_t count) const {
        std::string out;
        // The page has three byte ranges: [0, head) comes from head, [head, fillerEnd) from filler
        // repeated, and [fillerEnd, total) from end, so head plus end must fit in total.
        const size_t fillerEnd = total - end.size();
        // The loop stops early at total, so a request past the end gives a short or empty string.
        while (count > 0 && offset < total) {
            size_t take = 0;
            if (offset < head.size()) {
                take = std::min(count, head.size() - offset);
                out.append(head, offset, take);
            } else if (offset < fillerEnd) {
                // Example: head 10, filler 4, end 3 and total 20 give fillerEnd 17. A piece of 8
                // bytes at offset 12 takes filler bytes 2 to 3, then 0 to 2, then all of end.
                const size_t at = (offset - head.size()) % filler.size();
                take = std::min({count, filler.size() - at, fillerEnd - offset});
                out.append(filler, at, take);
            } else {
                take = std::min(count, total - offset);
                out.append(end, offset - fillerEnd, take);
            }
            offset += take;
            count -= take;
        }
        return out;
    }
};

size_t SizeParam(const httplib::Request& req, size_t fallbackMiB) {
    const std::string text = req.get_param_value("mb");
    size_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool good = !text.empty() && ec == std::errc() && ptr == text.data() + text.size() &&
                      value >= 1 && value <= 1024;
    // mb must be a whole number from 1 to 1024; anything else, including a missing parameter, uses
    // the fallback. The result is in bytes, so mb=3 gives 3,145,728.
    return (good ? value : fallbackMiB) * kMiB;
}

int IntParam(const httplib::Request& req, const char* name, int low, int high, int fallback) {
    const std::string text = req.get_param_value(name);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool good = !text.empty() && ec == std::errc() && ptr == text.data() + text.size() &&
                      value >= low && value <= high;
    // Same rule as SizeParam, with the bounds and fallback passed in.
    return good ? value : fallback;
}

void SendGenerated(httplib::Response& res, Generated page) {
    auto shared = std::make_shared<const Generated>(std::move(page));
    // The library is told the full size up front, and each call yields at most kPiece bytes
    // starting at offset.
    res.set_content_provider(
        shared->total, kUtf8Html, [shared](size_t offset, size_t length, httplib::DataSink& sink) {
            const std::string piece = shared->Piece(offset, std::min(length, kPiece));
            return sink.write(piece.data(), piece.size());
        });
}

// "<title>" and then the same text over and over, `bytes` every `every` ms, until the client
// leaves or the page hosts stop.
void SendEndless(const httplib::Request& req, httplib::Response& res,
                 const ServiceContext& context) {
    // every runs from 0 to 60,000 ms with a default of 50; bytes runs from 1 to 1 MiB with a
    // default of 64 KiB.
    const int every = IntParam(req, "every", 0, 60'000, 50);
    const int bytes = IntParam(req, "bytes", 1, 1 << 20, 64 * 1024);
    const ServiceSwitch& services = context.services;
    const long start = services.Generation("pages");
    const int sock = ConnectionSocket(req);
    // The head ends with an open title element that is never closed.
    auto head = std::make_shared<const std::string>(std::string(kDoctype) + kMetaUtf8 + "<title>");
    res.set_chunked_content_provider(kUtf8Html, [head, every, bytes, sock, &services, start](
                                                    size_t offset, httplib::DataSink& sink) {
        // The first call sends the head. After that, offset counts the bytes already sent, so the
        // text is read from offset minus the head's size.
        if (offset == 0)
            return sink.write(head->data(), head->size());
        // A Generated of SIZE_MAX bytes with no head or end repeats the title text without end; it
        // is built once and shared by all requests.
        static const Generated text{"", kEndlessText, "", SIZE_MAX};
        const std::string piece = text.Piece(offset - head->size(), static_cast<size_t>(bytes));
        // After each piece the provider waits `every` ms. It stops when the write fails, the
        // client closes its side, or the pages service's generation moves from its value at the
        // start.
        return sink.write(piece.data(), piece.size()) &&
               WaitOnConnection(sock, every, [&services, start] {
                   return services.Generation("pages") != start;
               });
    });
}

std::string GbPage(const std::string& meta) {
    // The whole page is written in UTF-8 and then converted, so the meta text and the title are
    // both GB18030 bytes, whatever charset the label names.
    return Utf8ToGb18030(std::string(kDoctype) + meta + "<title>" + kGbTitle +
                         "</title></head>\n<body><p>" + kGbTitle + "</p></body></html>\n");
}

void HostilePage(const std::string& name, const httplib::Request& req, httplib::Response& res,
                 const ServiceContext& context) {
    const std::string head = std::string(kDoctype) + kMetaUtf8;
    if (name == "title-breaks") {
        res.set_content(
            head + "<title>" + kBrokenTitle +
                "</title></head>\n<body><svg><title>\xE7\xAC\xAC\xE4\xBA\x8C\xE4\xB8"
                "\xAA\xE6\xA0\x87\xE9\xA2\x98</title></svg></body></html>\n",  // 第二个标题
            kUtf8Html);
    } else if (name == "gb2312-meta") {
        // All three pages carry the same bytes, labelled differently: charset only in a meta
        // element under a bare text/html header, only in the header, or in an http-equiv meta
        // naming gbk.
        res.set_content(GbPage("<meta charset=\"gb2312\">"), "text/html");
    } else if (name == "gb2312-header") {
        res.set_content(GbPage(""), "text/html; charset=gb2312");
    } else if (name == "gbk-meta") {
        res.set_content(
            GbPage("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"),
            "text/html");
    } else if (name == "huge") {
        // huge defaults to 50 MiB and puts the title at the start.
        SendGenerated(res, {head + "<title>" + kHugeTitle + "</title></head>\n<body>\n",
                            kFillerLine, "</body></html>\n", SizeParam(req, 50)});
    } else if (name == "huge-late") {
        // huge-late hides the filler in an HTML comment and puts the title only after it, so a
        // reader must get through the whole size to find it.
        SendGenerated(res, {head + "\n<!--\n", kFillerLine,
                            "-->\n<title>" + std::string(kLateTitle) + "</title></head></html>\n",
                            SizeParam(req, 50)});
    } else if (name == "long-title") {
        // long-title has no end part, so the title element is still open when the size, 2 MiB by
        // default, runs out.
        SendGenerated(res, {head + "<title>", kEndlessText, "", SizeParam(req, 2)});
    } else if (name == "endless-title") {
        SendEndless(req, res, context);
    } else {
        // An unknown name, which the route has still recorded, gets a 404 with no body.
        res.status = 404;
    }
}

}  // namespace

void AddHostilePageRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(R"(/hostile/([a-z0-9-]+))",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   // Every hostile request is recorded as kind "page" before its page is chosen.
                   context.recorder.Add(RecordOf(req, "page", req.local_addr));
                   HostilePage(req.matches[1].str(), req, res, context);
               });
}

std::string HostilePageTitle(std::string_view name) {
    if (name == "title-breaks")
        return kBrokenTitleShown;
    if (name == "gb2312-meta" || name == "gb2312-header" || name == "gbk-meta")
        return kGbTitle;
    // huge-late, long-title, endless-title and unknown names all give an empty title.
    return name == "huge" ? kHugeTitle : "";
}

}  // namespace sandbox
