/*
 * Converts one line's bytes to the internal code page. GB18030 bytes are copied as they are, UTF-8
 * is checked and then converted, and UTF-16 is first rebuilt as UTF-8. Utf8RunsToGbk converts only
 * the non-ASCII runs, and every path replaces NUL with 0x1A.
 */
#include "formats/file_text.h"

#include <algorithm>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

// UTF-8 to the internal code page, ASCII copied as it is and only the runs between converted.
std::string Utf8RunsToGbk(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    // The loop alternates between an ASCII run that is copied and a run of high bytes that is
    // converted. For example, "x", a two-byte character, then "y" makes three pieces.
    for (size_t at = 0; at < utf8.size();) {
        const size_t run = at;
        while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
        }
        text.append(utf8.substr(run, at - run));
        const size_t other = at;
        while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) >= 0x80) {
            ++at;
        }
        if (at > other) {
            text += Utf8ToGb18030(utf8.substr(other, at - other));
        }
    }
    return text;
}

std::string WithoutNul(std::string_view bytes) {
    std::string text(bytes);
    std::replace(text.begin(), text.end(), '\0', '\x1A');
    return text;
}

}  // namespace

void Utf8LineToText(std::string_view utf8, std::string& text, bool& damaged) {
    // damaged is set from the raw bytes before the ASCII shortcut. An ASCII line is always valid
    // UTF-8, so it is never damaged.
    damaged = !IsUtf8(utf8);
    if (IsAscii(utf8)) {
        Gb18030LineToText(utf8, text);  // ASCII reads the same in both
        return;
    }
    text = Utf8RunsToGbk(WithoutNul(utf8));
}

void Utf16LineToText(std::string_view bytes, bool bigEndian, std::string& text, bool& damaged) {
    auto unitAt = [&](size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        // Two bytes form one unit, in the order the mark named.
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string utf8;
    utf8.reserve(bytes.size());
    // An odd length means the last unit was cut off. It is marked damaged and becomes a "?" at the
    // end.
    damaged = bytes.size() % 2 != 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A high surrogate followed by a low one makes one code point. For example, D83D
                // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        // A surrogate left unpaired, either high or low, becomes "?".
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            damaged = true;
            unit = U'?';
        }
        // A NUL unit becomes 0x1A, as in the byte paths.
        AppendUtf8(unit == 0 ? U'\x1A' : unit, utf8);
    }
    if (bytes.size() % 2 != 0) {
        utf8 += '?';
    }
    text = Utf8RunsToGbk(utf8);
}

void Gb18030LineToText(std::string_view bytes, std::string& text) {
    text.assign(bytes);
    std::replace(text.begin(), text.end(), '\0', '\x1A');
}

}  // namespace brevink
