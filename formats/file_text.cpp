#include "formats/file_text.h"

#include <algorithm>
#include <cstdint>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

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
                    trail == 0x7F ? "" : Gb18030ToUtf8(std::string_view(code, 2));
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

// UTF-8 to the internal code page, ASCII copied as it is and only the runs between converted.
std::string Utf8RunsToGbk(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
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
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 4);
    AppendUtf8ForFile(text, utf8);
    return utf8;
}

void AppendUtf8ForFile(std::string_view text, std::string& utf8) {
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

void Utf8LineToText(std::string_view utf8, std::string& text, bool& damaged) {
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
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string utf8;
    utf8.reserve(bytes.size());
    damaged = bytes.size() % 2 != 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        char32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            damaged = true;
            unit = U'?';
        }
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
