#include "web/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "web/text.h"

namespace brevink {

namespace {

// The internal code page: GBK's superset, which has a code for every Unicode character.
constexpr const char* kInternal = "GB18030";

// glibc's GBK wrote the euro sign as the single byte 0x80, which its GB18030 rejects. Browsers
// read that byte as the euro sign in GBK and GB18030 pages alike, and so do we, so that texts
// written while the internal code page was GBK read as they did. The euro sign is written
// back in its GB18030 form (0xA2 0xE3).
constexpr char kOldEuro = '\x80';

// An iconv descriptor of one thread. Descriptors are not safe to share between threads (the
// lookup workers convert at the same time), and opening one costs far more than converting a
// short text, so each thread opens one per direction at its first conversion and keeps it.
class Converter final {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` from its start, appending to `out`. Stops at the first byte sequence that
    // cannot be converted (or that is cut short) and returns how many input bytes were used.
    size_t Convert(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state left from the last use
        char* src = const_cast<char*>(in.data());        // iconv's signature; it never writes there
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno;
            out.append(buffer, dst);
            if (rc == static_cast<size_t>(-1) && error != E2BIG) {
                break;
            }
        }
        return in.size() - srcLeft;
    }

  private:
    iconv_t cd_;
};

Converter& ToInternal() {
    thread_local Converter converter(kInternal, "UTF-8");
    return converter;
}

Converter& FromInternal() {
    thread_local Converter converter("UTF-8", kInternal);
    return converter;
}

// Whole conversion or nothing, as the converter's own rule has it.
std::string ConvertStrict(Converter& converter, std::string_view in) {
    std::string out;
    if (!converter.ok() || converter.Convert(in, out) != in.size()) {
        return {};
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
// On 0, `bad` receives the length of the ill-formed part to replace by one "?".
size_t Utf8SequenceLength(std::string_view s, size_t i, size_t& bad) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        hi = c == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    }
    bad = 1;
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) {
            return 0;
        }
        const auto t = static_cast<unsigned char>(s[i + k]);
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
        bad = k + 1;
    }
    return len;
}

// Well-formed UTF-8 from any bytes, each ill-formed part replaced by "?".
std::string CleanUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 1;
        const size_t len = Utf8SequenceLength(bytes, i, bad);
        if (len == 0) {
            out += '?';
            i += bad;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

// Appends well-formed UTF-8 in the internal code page. The only characters without a code
// are 24 private-use ones that glibc's GB18030 table leaves out (U+E78D..U+E796 and some of
// U+E816..U+E864, whose old codes now name the standard characters); each becomes "?".
void AppendLenient(std::string_view utf8, std::string& out) {
    Converter& converter = ToInternal();
    if (!converter.ok()) {
        return;
    }
    while (!utf8.empty()) {
        utf8.remove_prefix(converter.Convert(utf8, out));
        if (!utf8.empty()) {
            size_t bad = 1;
            const size_t len = Utf8SequenceLength(utf8, 0, bad);
            out += '?';
            utf8.remove_prefix(len == 0 ? bad : len);
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The code unit of a "\uXXXX" escape at `i`, or -1 when there is none.
long EscapeAt(std::string_view text, size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
        return -1;
    }
    long unit = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int digit = HexValue(text[i + k]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsHighSurrogate(long unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(long unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A character named by escapes, as UTF-8; "?" for NUL (it would end the text) and for a
// surrogate that is not part of a pair.
void AppendEscaped(char32_t cp, std::string& utf8) {
    const bool invalid = cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF);
    AppendUtf8(invalid ? U'?' : cp, utf8);
}

// The character of the "\uXXXX" escape (or surrogate pair of escapes) at `i`, whose unit is
// `unit`; `i` moves past it.
char32_t TakeEscape(std::string_view text, size_t& i, long unit) {
    i += 6;
    const long low = EscapeAt(text, i);
    if (IsHighSurrogate(unit) && IsLowSurrogate(low)) {
        i += 6;
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    return static_cast<char32_t>(unit);
}

// Strict GB18030 to UTF-8, each single byte 0x80 read as the euro sign.
std::string WithOldEuroToUtf8(std::string_view text) {
    Converter& converter = FromInternal();
    std::string utf8;
    size_t begin = 0;  // the start of what is not converted yet
    const auto convertUpTo = [&](size_t end) {
        const std::string_view stretch = text.substr(begin, end - begin);
        return converter.ok() && converter.Convert(stretch, utf8) == stretch.size();
    };
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        if (text[at] == kOldEuro) {
            if (!convertUpTo(at)) {
                return {};
            }
            utf8 += "\xE2\x82\xAC";
            begin = at + 1;
        }
    }
    return convertUpTo(text.size()) ? utf8 : std::string();
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The UTF-8 of every two-byte code, made once: one look-up per character instead of a
// converter call, which costs far more for the short runs of Chinese between ASCII in titles
// and anchors.
class TwoByteTable {
  public:
    TwoByteTable() {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const std::string utf8 =
                    trail == 0x7F ? "" : ConvertStrict(FromInternal(), std::string_view(code, 2));
                Entry& entry = entries_[Index(lead, trail)];
                entry.length = static_cast<uint8_t>(std::min<size_t>(utf8.size(), 4));
                std::copy_n(utf8.begin(), entry.length, entry.bytes);
            }
        }
    }
    // Empty when the code names no character.
    std::string_view Utf8Of(unsigned char lead, unsigned char trail) const {
        const Entry& entry = entries_[Index(lead, trail)];
        return {entry.bytes, entry.length};
    }

  private:
    struct Entry {
        char bytes[4] = {};
        uint8_t length = 0;
    };
    static size_t Index(unsigned lead, unsigned trail) {
        return (lead - 0x81) * 191 + (trail - 0x40);
    }
    Entry entries_[126 * 191];
};

const TwoByteTable& TwoByteCodes() {
    static const TwoByteTable table;
    return table;
}

// A text of ASCII and two-byte codes only (nearly every Chinese text) through the table, each
// code as the converter reads it alone; false at anything else (a four-byte code, a byte that
// starts no code, a code that names no character), which is the converter's to judge.
bool TwoByteCodesToUtf8(std::string_view text, std::string& utf8) {
    const TwoByteTable& table = TwoByteCodes();
    utf8.reserve(text.size() + text.size() / 2);
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            utf8 += text[at++];
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || at + 1 == text.size()) {
            return false;
        }
        const auto trail = static_cast<unsigned char>(text[at + 1]);
        const std::string_view code =
            trail < 0x40 || trail > 0xFE ? std::string_view() : table.Utf8Of(lead, trail);
        if (code.empty()) {
            return false;
        }
        utf8 += code;
        at += 2;
    }
    return true;
}

// A leading UTF-8 byte-order mark is no character of the text (the platform's stream object
// drops it too).
std::string_view WithoutMark(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

}  // namespace

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8ToGb18030(std::string_view bytes) {
    bytes = WithoutMark(bytes.substr(0, bytes.find('\0')));
    if (bytes.empty()) {
        return {};
    }
    std::string text = ConvertStrict(ToInternal(), bytes);
    if (text.empty()) {
        AppendLenient(CleanUtf8(bytes), text);
    }
    return text;
}

std::string Gb18030ToUtf8(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.find(kOldEuro) != std::string_view::npos) {
        return WithOldEuroToUtf8(text);
    }
    std::string utf8;
    if (TwoByteCodesToUtf8(text, utf8)) {
        return utf8;
    }
    return ConvertStrict(FromInternal(), text);
}

bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 1;
        const size_t length = Utf8SequenceLength(bytes, i, bad);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Gb18030ToUtf8Lenient(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 4);
    AppendGb18030ToUtf8Lenient(text, utf8);
    return utf8;
}

void AppendGb18030ToUtf8Lenient(std::string_view text, std::string& utf8) {
    const TwoByteTable& table = TwoByteCodes();
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            utf8 += text[at++];
            continue;
        }
        const size_t length = CharLength(text, at);
        if (length == 2) {
            const std::string_view code =
                table.Utf8Of(lead, static_cast<unsigned char>(text[at + 1]));
            utf8 += code.empty() ? kReplacement : code;
        } else {
            const std::string one = Gb18030ToUtf8(text.substr(at, length));
            utf8 += one.empty() ? kReplacement : std::string_view(one);
        }
        at += length;
    }
}

std::string DecodeUnicodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string escaped;  // UTF-8 of the escapes since the last plain character
    for (size_t i = 0; i < text.size();) {
        const long unit = EscapeAt(text, i);
        if (unit >= 0) {
            AppendEscaped(TakeEscape(text, i, unit), escaped);
            continue;
        }
        if (!escaped.empty()) {
            AppendLenient(escaped, out);  // one conversion per run of escapes
            escaped.clear();
        }
        // An escaped backslash is a pair: the second one starts no escape.
        const size_t len = text.compare(i, 2, "\\\\") == 0 ? 2 : CharLength(text, i);
        out.append(text.substr(i, len));
        i += len;
    }
    AppendLenient(escaped, out);
    return out;
}

std::string Gb18030(std::string_view utf8) {
    return Utf8ToGb18030(utf8);
}

std::string Gb18030(std::u8string_view utf8) {
    return Utf8ToGb18030(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace brevink
