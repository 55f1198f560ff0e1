// The code-page conversions on any bytes: never empty for text that has characters, always
// valid GB18030 out of the lenient decoding, round trips wherever every character has a code,
// and the character-boundary rule agrees with the converter on every valid text.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/codepage.h"
#include "web/text.h"

namespace {

using namespace brevink;

void Check(bool ok) {
    if (!ok) {
        abort();
    }
}

// True when `bytes` is well-formed UTF-8 by glibc's decoder (which rejects overlong forms,
// encoded surrogates and what lies beyond U+10FFFF): the oracle for IsUtf8.
bool GlibcReadsUtf8(std::string_view bytes) {
    static iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(bytes.data());
    size_t srcLeft = bytes.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) &&
            errno != E2BIG) {
            return false;
        }
    }
    return true;
}

// The private-use characters (U+E000..U+F8FF, "\xEE".."\xEF\xA3") that may lack a code.
bool HasPrivateUse(std::string_view utf8) {
    for (size_t i = 0; i + 1 < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (c == 0xEE || (c == 0xEF && next <= 0xA3)) {
            return true;
        }
    }
    return false;
}

// Each character (by CharLength) of a valid text converts on its own, and the pieces make up
// the conversion of the whole: the boundary rule and the converter agree.
void CheckCharacters(std::string_view text, const std::string& utf8) {
    std::string pieces;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        const std::string one = Gb18030ToUtf8(text.substr(at, CharLength(text, at)));
        Check(!one.empty());
        pieces += one;
    }
    Check(pieces == utf8);
}

void CheckUtf8ToGb18030(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    const std::string_view withoutMark =
        text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
    Check(IsUtf8(withoutMark) == GlibcReadsUtf8(withoutMark));
    const std::string gbk = Utf8ToGb18030(bytes);
    Check(gbk.find('\0') == std::string::npos);
    Check(gbk.empty() == withoutMark.empty());
    if (gbk.empty()) {
        return;
    }
    const std::string utf8 = Gb18030ToUtf8(gbk);
    Check(!utf8.empty());  // whatever came in, what comes out is valid GB18030
    CheckCharacters(gbk, utf8);
    // "?" stands only for what was invalid: valid UTF-8 comes back whole.
    if (IsUtf8(withoutMark) && !HasPrivateUse(withoutMark)) {
        Check(utf8 == withoutMark);
    }
}

// The text with each single byte 0x80 (GBK's euro sign) in its GB18030 form.
std::string WithNewEuro(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        const std::string_view one = text.substr(at, CharLength(text, at));
        out += one == "\x80" ? std::string_view("\xA2\xE3") : one;
    }
    return out;
}

void CheckGb18030ToUtf8(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    const std::string utf8 = Gb18030ToUtf8(bytes);
    if (!utf8.empty()) {
        Check(GlibcReadsUtf8(utf8));
        CheckCharacters(text, utf8);
        Check(Utf8ToGb18030(utf8) == WithNewEuro(text));
    }
}

void CheckEscapes(std::string_view bytes) {
    const std::string decoded = DecodeUnicodeEscapes(bytes);
    Check(decoded.size() <= bytes.size());
    if (bytes.find('\\') == bytes.npos) {
        Check(decoded == bytes);
    }
}

// Our own encoder, apart from the one under test.
void AppendUtf8Oracle(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The input read as UTF-16 code units, written as "\uXXXX" escapes (a unit below 0x20 as a
// plain "x" instead), decodes as the same characters converted from UTF-8 in one piece:
// surrogate pairs joined, "?" for a lone surrogate.
void CheckEscapedUnits(std::string_view bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                       static_cast<unsigned char>(bytes[i + 1]));
    }
    std::string escaped = "a";
    std::string utf8 = "a";  // no leading byte-order mark to drop
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0x20) {
            escaped += 'x';
            utf8 += 'x';
            continue;
        }
        char hex[8];
        snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
        escaped += hex;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool pair =
            high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pair) {
            snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(units[i + 1]));
            escaped += hex;
            AppendUtf8Oracle(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), utf8);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            utf8 += '?';
        } else {
            AppendUtf8Oracle(unit, utf8);
        }
    }
    Check(DecodeUnicodeEscapes(escaped) == Utf8ToGb18030(utf8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckUtf8ToGb18030(bytes);
    CheckGb18030ToUtf8(bytes);
    CheckEscapes(bytes);
    CheckEscapedUnits(bytes);
    return 0;
}
