#pragma once
// The bytes of a UTF-16 file: its byte-order mark, then each code unit little- or big-endian.
#include <string>
#include <string_view>

namespace brevink::test {

inline std::string Utf16(std::u16string_view text, bool big) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
    }
    return bytes;
}

}  // namespace brevink::test
