/*
 * Converts texts between the internal code page and the UTF-8 of files, and judges whether bytes
 * are UTF-8. Utf8ForFile tries one conversion of the whole text and falls back to one character at
 * a time. TextOfFile picks the reading from a byte-order mark or, without one, from IsUtf8, which
 * checks each sequence with Utf8Length.
 */
#include "table/file_text.h"

#include <algorithm>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kGb18030Mark = "\x84\x31\x95\x33";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // For lead bytes E0, ED, F0 and F4, the second byte's range narrows, which rejects
        // overlong forms, surrogates and code points above U+10FFFF.
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

std::string WithoutNul(std::string_view bytes) {
    std::string text(bytes);
    std::replace(text.begin(), text.end(), '\0', '\x1A');
    return text;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8Length(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Utf8ForFile(std::string_view text) {
    std::string utf8 = GbkToUtf8(text);
    // An empty result from a non-empty text means the whole conversion failed, so the text is
    // taken one character at a time.
    if (!utf8.empty() || text.empty()) {
        return utf8;
    }
    for (size_t at = 0; at < text.size();) {
        const size_t length = CharLength(text, at);
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            utf8 += text[at];
        } else {
            const std::string one = GbkToUtf8(text.substr(at, length));
            // A character that does not convert becomes one U+FFFD. For example, two ASCII letters
            // followed by one broken character turn into the two letters and one U+FFFD.
            utf8 += one.empty() ? kReplacement : std::string_view(one);
        }
        at += length;
    }
    return utf8;
}

std::string TextOfFile(std::string_view bytes) {
    if (bytes.starts_with(kGb18030Mark)) {
        // The bytes are kept as they are, with no conversion.
        return WithoutNul(bytes.substr(kGb18030Mark.size()));
    }
    const bool marked = bytes.starts_with(kUtf8Mark);
    if (marked) {
        bytes.remove_prefix(kUtf8Mark.size());
    }
    if (marked || IsUtf8(bytes)) {
        return Utf8ToGbk(WithoutNul(bytes));
    }
    return WithoutNul(bytes);
}

}  // namespace brevink
