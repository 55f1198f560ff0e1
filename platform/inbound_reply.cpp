// Reading the platform's link-list reply with a JSON parser. The platform writes
//   {"status":0,"msg":"","data":{"count":"250","page":1,"pagesize":100,"list":[
//     {"outer_url":"http:\/\/a.com\/","anchor":"\u4e2d","time":"..."}, ...]}}
// and what is read is the first member named "count" (a quoted number), the first member named
// "page" (unquoted) and the objects of the first array, each found in document order, so a
// reply that nests them differently is still read the same way.
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

#include "platform/inbound_links.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// What a walk of the document finds first: the members "count", "page", "status", "msg" and
// the first array.
struct ReplyParts {
    std::optional<element> count;
    std::optional<element> page;
    std::optional<element> status;
    std::optional<element> msg;
    std::optional<element> list;
};

void Remember(std::optional<element>& slot, element value) {
    if (!slot) {
        slot = value;
    }
}

void Walk(element value, ReplyParts& parts, int depth) {
    if (depth > 64) {
        return;  // the platform never nests this deep; a hostile reply must not recurse on
    }
    if (value.type() == element_type::ARRAY) {
        Remember(parts.list, value);
        for (element item : value.get_array()) {
            Walk(item, parts, depth + 1);
        }
    } else if (value.type() == element_type::OBJECT) {
        for (auto [key, member] : value.get_object()) {
            if (key == "count") {
                Remember(parts.count, member);
            } else if (key == "page") {
                Remember(parts.page, member);
            } else if (key == "status") {
                Remember(parts.status, member);
            } else if (key == "msg") {
                Remember(parts.msg, member);
            }
            Walk(member, parts, depth + 1);
        }
    }
}

// A JSON text as the internal code page; ASCII (nearly every URL) is taken as it is. A NUL
// would end the text for every later helper, so it becomes "?" like other invalid input.
std::string Internal(std::string_view utf8) {
    std::string text(utf8);
    std::replace(text.begin(), text.end(), '\0', '?');
    return IsAscii(text) ? text : Utf8ToGb18030(text);
}

std::string Reason(std::u8string_view utf8) {
    return Gb18030(utf8);
}

// Integers as the text-to-integer rule reads them, clamped to 32 bits.
std::optional<long long> IntegerOf(element value) {
    switch (value.type()) {
        case element_type::INT64:
            return std::clamp<int64_t>(value.get_int64().value(), INT_MIN, INT_MAX);
        case element_type::UINT64:
            return INT_MAX;
        case element_type::STRING:
            return TextToInt(value.get_string().value());
        default:
            return std::nullopt;
    }
}

// The platform's refusal ("status" non-zero, usually with no data): its number and message.
std::string RefusalOf(const ReplyParts& parts) {
    if (!parts.status) {
        return {};
    }
    const std::optional<long long> status = IntegerOf(*parts.status);
    if (!status || *status == 0) {
        return {};
    }
    std::string msg;
    if (parts.msg && parts.msg->type() == element_type::STRING) {
        msg = Internal(parts.msg->get_string().value());
    }
    const std::string head = *status == 302
                                 ? Reason(u8"平台未接受登录（status 302")
                                 : Reason(u8"平台拒绝了请求（status ") + std::to_string(*status);
    return head + (msg.empty() ? "" : " " + msg) + Reason(u8"）");
}

struct ParsedReply {
    bool ok = false;
    std::string reason;
    ReplyParts parts;
};

bool IsHex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The surrogate half named by the escape at `at` ("\uD83D"): 1 high, 2 low, 0 neither.
int SurrogateAt(std::string_view text, size_t at) {
    if (text.substr(at, 2) != "\\u" || !IsHex4(text, at + 2)) {
        return 0;
    }
    const unsigned long code = std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16);
    return code >= 0xD800 && code <= 0xDBFF ? 1 : (code >= 0xDC00 && code <= 0xDFFF ? 2 : 0);
}

// The reply with every unpaired surrogate escape written as U+FFFD, so that one broken
// anchor costs one character, not the page (the parser refuses a lone surrogate).
std::string WithLoneSurrogatesReplaced(std::string_view reply) {
    std::string out;
    out.reserve(reply.size());
    for (size_t at = 0; at < reply.size();) {
        if (reply[at] != '\\' || at + 1 >= reply.size()) {
            out += reply[at++];
            continue;
        }
        const int half = SurrogateAt(reply, at);
        if (half == 1 && SurrogateAt(reply, at + 6) == 2) {
            out.append(reply.substr(at, 12));
            at += 12;
        } else if (half != 0) {
            out += "\\ufffd";
            at += 6;
        } else {
            out.append(reply.substr(at, 2));  // an escape pair: "\\" never starts another
            at += 2;
        }
    }
    return out;
}

// The parser keeps the document that the parts point into.
ParsedReply Parse(simdjson::dom::parser& parser, std::string_view reply) {
    ParsedReply parsed;
    if (reply.empty()) {
        parsed.reason = Reason(u8"平台的回复是空的");
        return parsed;
    }
    // A byte-order mark before the document (a server-side script saved with one) is no part
    // of it; the parser would refuse the whole reply.
    if (reply.substr(0, 3) == "\xEF\xBB\xBF") {
        reply.remove_prefix(3);
    }
    element root;
    simdjson::error_code error = parser.parse(reply.data(), reply.size()).get(root);
    if (error == simdjson::STRING_ERROR) {
        const std::string mended = WithLoneSurrogatesReplaced(reply);
        error = parser.parse(mended).get(root);  // the parser copies what it parses
    }
    if (error != simdjson::SUCCESS) {
        parsed.reason = Reason(u8"平台的回复不是 JSON");
        return parsed;
    }
    Walk(root, parsed.parts, 0);
    parsed.ok = true;
    return parsed;
}

std::string FieldText(element item, std::string_view name) {
    std::string_view text;
    if (item[name].get(text) != simdjson::SUCCESS) {
        return {};
    }
    return Internal(text);
}

}  // namespace

InboundCount InboundCountOfReply(std::string_view reply) {
    thread_local simdjson::dom::parser parser;
    ParsedReply parsed = Parse(parser, reply);
    InboundCount result;
    if (!parsed.ok) {
        result.reason = std::move(parsed.reason);
        return result;
    }
    const std::optional<long long> count =
        parsed.parts.count ? IntegerOf(*parsed.parts.count) : std::nullopt;
    if (!count) {
        const std::string refusal = RefusalOf(parsed.parts);
        result.reason = refusal.empty() ? Reason(u8"平台的回复中没有外链总数") : refusal;
        return result;
    }
    // A count is never negative.
    result.ok = true;
    result.count = static_cast<int>(std::max<long long>(*count, 0));
    return result;
}

InboundPage InboundPageOfReply(std::string_view reply, int page) {
    thread_local simdjson::dom::parser parser;
    ParsedReply parsed = Parse(parser, reply);
    InboundPage result;
    if (!parsed.ok) {
        result.reason = std::move(parsed.reason);
        return result;
    }
    const ReplyParts& parts = parsed.parts;
    if (!parts.page || parts.page->type() != element_type::INT64) {
        // The platform answers the page number unquoted; without one the reply is no page.
        const std::string refusal = RefusalOf(parts);
        result.reason = refusal.empty() ? Reason(u8"平台的回复中没有页码") : refusal;
        return result;
    }
    if (parts.page->get_int64().value() != page) {
        result.state = InboundPage::State::NoSuchPage;
        return result;
    }
    result.state = InboundPage::State::Links;
    if (!parts.list) {
        return result;
    }
    for (element item : parts.list->get_array()) {
        // An item without a URL is no link: a row for it would submit an empty line.
        std::string url = item.type() == element_type::OBJECT ? FieldText(item, "outer_url") : "";
        if (!url.empty()) {
            result.links.push_back({std::move(url), FieldText(item, "anchor")});
        }
    }
    return result;
}

}  // namespace brevink
