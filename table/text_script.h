#pragma once
// What a UTF-8 text is written in, as far as the risk rules care: letters of Han (with kana
// counted apart), Latin, or another script, and characters that decoded to nothing.
#include <cstddef>
#include <string_view>

namespace brevink {

struct TextScript {
    size_t han = 0;
    size_t latin = 0;    // letters and digits
    size_t foreign = 0;  // letters of any other script (Cyrillic, Arabic, Thai, kana, Hangul...)
    bool replacement = false;  // U+FFFD or a byte that is not UTF-8
};

TextScript ReadScript(std::string_view utf8);

// Mostly foreign: at least two foreign letters, and no fewer than the Han and Latin ones.
bool MostlyForeign(const TextScript& script);

}  // namespace brevink
