// The platform's link-list reply, read by InboundCountOfReply and InboundPageOfReply. The first
// byte chooses what the rest is:
// - even: a page number (the second byte, signed) and any reply bytes. Nothing crashes; a
//   failure has a reason and nothing else has; every link has a URL, neither text a NUL; a
//   page is Links only when the reply holds the asked number, and never for two numbers.
// - odd: the makings of a reply that the target writes itself (count, page number, links of
//   random characters, each text JSON-escaped in one of several ways, blanks between tokens,
//   a byte-order mark). The count and every link come back exactly, in order; an item with an
//   empty URL is no link; another page number gives "no such page".
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/inbound_links.h"
#include "web/codepage.h"

namespace {

using namespace brevink;
using State = InboundPage::State;

bool HasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

void CheckPageShape(const InboundPage& page) {
    Check(page.reason.empty() == (page.state != State::Failed));
    Check(page.state == State::Links || page.links.empty());
    for (const InboundLink& link : page.links) {
        Check(!link.url.empty());
        Check(!HasNul(link.url));
        Check(!HasNul(link.anchor));
    }
}

void CheckAnyReply(std::string_view reply, int asked) {
    const InboundCount count = InboundCountOfReply(reply);
    Check(count.ok ? count.reason.empty() && count.count >= 0 : !count.reason.empty());
    const InboundPage page = InboundPageOfReply(reply, asked);
    CheckPageShape(page);
    // The number is written in decimal, so a reply that has it holds its text.
    Check(page.state != State::Links || reply.find(std::to_string(asked)) != reply.npos);
    // A reply names one page: the next number is never Links too.
    const InboundPage next = InboundPageOfReply(reply, asked + 1);
    CheckPageShape(next);
    Check(page.state != State::Links || next.state != State::Links);
}

// ---- replies written by the target -------------------------------------------------------

// Characters of a random text: a byte below 0x80 is that character (NUL, controls, quote and
// backslash included); 0x80..0xEF with the next two bytes a BMP character, 0xF0..0xFF with the
// next two a character beyond it. A surrogate, which is no character, becomes U+FFFD.
std::u32string CharactersOf(std::string_view bytes) {
    std::u32string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            text += static_cast<char32_t>(b);
            continue;
        }
        const char32_t hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const char32_t lo = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        i += 2;
        char32_t c = (hi << 8) | lo;
        if (b >= 0xF0) {
            c = 0x10000 + (((b & 0x0Fu) << 16) | c);
        }
        text += (c >= 0xD800 && c <= 0xDFFF) ? char32_t{0xFFFD} : c;
    }
    return text;
}

std::string Utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        AppendUtf8(c, out);
    }
    return out;
}

// How a text is written into the reply.
struct Escaping {
    bool slash = false;       // "/" as "\/", as the platform writes URLs
    bool nonAscii = false;    // every character beyond ASCII as "\uXXXX" (pairs beyond the BMP)
    bool everything = false;  // every character as "\uXXXX"
    bool upperHex = false;    // "\u00E9" rather than "\u00e9"
    bool shortForms = false;  // "\n", "\t", ... where JSON has them
};

void AppendUnit(std::string& out, unsigned unit, bool upperHex) {
    char hex[8];
    std::snprintf(hex, sizeof hex, upperHex ? "\\u%04X" : "\\u%04x", unit);
    out += hex;
}

void AppendEscaped(std::string& out, char32_t c, bool upperHex) {
    if (c < 0x10000) {
        AppendUnit(out, c, upperHex);
        return;
    }
    AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), upperHex);
    AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), upperHex);
}

// A JSON string (quotes included) that reads back as `text`.
std::string JsonString(const std::u32string& text, const Escaping& how) {
    static const std::u32string kShort = U"\b\f\n\r\t";
    static const char kShortLetters[] = "bfnrt";
    std::string out = "\"";
    for (const char32_t c : text) {
        const size_t shortForm = kShort.find(c);
        if (how.everything || (how.nonAscii && c >= 0x80)) {
            AppendEscaped(out, c, how.upperHex);
        } else if (c == '"' || c == '\\' || (c == '/' && how.slash)) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 && how.shortForms && shortForm != std::u32string::npos) {
            out += '\\';
            out += kShortLetters[shortForm];
        } else if (c < 0x20) {
            AppendEscaped(out, c, how.upperHex);
        } else {
            AppendUtf8(c, out);
        }
    }
    return out + "\"";
}

Escaping EscapingOf(FuzzedDataProvider& input) {
    const auto bits = input.ConsumeIntegral<uint8_t>();
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

// A text as the record should hold it: the internal code page, a NUL read as "?".
std::string Stored(const std::u32string& text) {
    std::string utf8 = Utf8Of(text);
    std::replace(utf8.begin(), utf8.end(), '\0', '?');
    return Utf8ToGb18030(utf8);
}

// Writes the reply with blanks (or none) between its tokens.
class ReplyWriter {
  public:
    explicit ReplyWriter(std::string blank) : blank_(std::move(blank)) {}
    ReplyWriter& Put(std::string_view token) {
        text_ += blank_;
        text_ += token;
        return *this;
    }
    std::string Text() const { return text_ + blank_; }

  private:
    std::string blank_;
    std::string text_;
};

// One item of the list, its members in either order, the anchor perhaps missing; the link it
// should give is added to `links` unless its URL is empty.
std::string WriteItem(FuzzedDataProvider& input, std::vector<InboundLink>& links) {
    const std::u32string url = CharactersOf(input.ConsumeRandomLengthString(64));
    const std::u32string anchor = CharactersOf(input.ConsumeRandomLengthString(64));
    const Escaping urlEscaping = EscapingOf(input);
    const Escaping anchorEscaping = EscapingOf(input);
    const bool withAnchor = input.ConsumeBool();
    const bool anchorFirst = input.ConsumeBool();
    const std::string urlMember = "\"outer_url\":" + JsonString(url, urlEscaping);
    const std::string anchorMember = "\"anchor\":" + JsonString(anchor, anchorEscaping);
    std::string item = "{";
    if (withAnchor && anchorFirst) {
        item += anchorMember + ",";
    }
    item += urlMember + ",\"time\":\"2014-05-06\"";
    if (withAnchor && !anchorFirst) {
        item += "," + anchorMember;
    }
    InboundLink link{Stored(url), withAnchor ? Stored(anchor) : std::string()};
    if (!link.url.empty()) {
        links.push_back(std::move(link));
    }
    return item + "}";
}

struct WrittenReply {
    std::string text;
    int page = 0;
    int count = 0;
    std::vector<InboundLink> links;
};

// A reply as the platform writes it, with the count quoted or not and a byte-order mark or not.
WrittenReply WriteReply(FuzzedDataProvider& input) {
    WrittenReply written;
    written.page = input.ConsumeIntegral<int>();
    written.count = input.ConsumeIntegral<int>();
    const bool countQuoted = input.ConsumeBool();
    const bool mark = input.ConsumeBool();
    const int blanks = input.ConsumeIntegralInRange(0, 2);
    const char blank = " \n\t"[input.ConsumeIntegralInRange(0, 2)];
    ReplyWriter reply(std::string(blanks, blank));
    const std::string count = std::to_string(written.count);
    reply.Put("{").Put("\"status\"").Put(":").Put("0").Put(",").Put("\"msg\"").Put(":").Put("\"\"");
    reply.Put(",").Put("\"data\"").Put(":").Put("{").Put("\"count\"").Put(":");
    reply.Put(countQuoted ? "\"" + count + "\"" : count);
    reply.Put(",").Put("\"page\"").Put(":").Put(std::to_string(written.page)).Put(",");
    reply.Put("\"pagesize\"").Put(":").Put("100").Put(",").Put("\"list\"").Put(":").Put("[");
    const int items = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < items; ++i) {
        reply.Put(i > 0 ? "," : "").Put(WriteItem(input, written.links));
    }
    reply.Put("]").Put("}").Put("}");
    written.text = (mark ? "\xEF\xBB\xBF" : "") + reply.Text();
    return written;
}

void CheckWrittenReply(const WrittenReply& written) {
    const InboundCount count = InboundCountOfReply(written.text);
    Check(count.ok);
    Check(count.count == std::max(written.count, 0));
    const InboundPage page = InboundPageOfReply(written.text, written.page);
    Check(page.state == State::Links);
    Check(page.links.size() == written.links.size());
    for (size_t i = 0; i < written.links.size(); ++i) {
        Check(page.links[i].url == written.links[i].url);
        Check(page.links[i].anchor == written.links[i].anchor);
    }
    const int other = written.page == INT_MAX ? written.page - 1 : written.page + 1;
    const InboundPage none = InboundPageOfReply(written.text, other);
    Check(none.state == State::NoSuchPage);
    Check(none.links.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        const std::string_view reply(reinterpret_cast<const char*>(data + 2), size - 2);
        CheckAnyReply(reply, static_cast<int8_t>(data[1]));
        return 0;
    }
    FuzzedDataProvider input(data + 1, size - 1);
    CheckWrittenReply(WriteReply(input));
    return 0;
}
