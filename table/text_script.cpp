/*
 * Counts the letters of a UTF-8 text by script for the risk rules. ReadScript decodes one code
 * point at a time with NextCodePoint and puts each into the first matching group: ASCII letters
 * and digits, bad bytes or U+FFFD, Han, wider Latin, then other scripts. ASCII punctuation, spaces
 * and anything else matching no group are counted nowhere. MostlyForeign then judges those counts.
 */
#include "table/text_script.h"

namespace brevink {
namespace {

// The next code point of `text` at `i` (advanced); U+FFFD for a byte that starts none.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    // The lead byte gives the count of continuation bytes; a lone continuation byte (0x80 to 0xBF)
    // starts nothing and is reported as U+FFFD.
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // On a cut-off or broken sequence only the lead byte (and any continuation bytes already read)
    // is consumed, so the following bytes are decoded again on their own.
    if (extra < 0 || i + static_cast<size_t>(extra) > text.size()) {
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: for 0xE4, extra is 2 and 0x3F >> 2 is 0x0F, keeping
    // its low 4 bits.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte & 0x3F);
        ++i;
    }
    return cp;
}

bool IsHan(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x2FDF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool IsLatin(char32_t cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) ||
           (cp >= 0x1E00 && cp <= 0x1EFF) || (cp >= 0xFF10 && cp <= 0xFF19) ||
           (cp >= 0xFF21 && cp <= 0xFF3A) || (cp >= 0xFF41 && cp <= 0xFF5A);
}

// Letters of the scripts a Chinese page does not use: Greek to the Indic, South-East Asian and
// Georgian blocks, Hangul, kana.
bool IsForeignLetter(char32_t cp) {
    return (cp >= 0x370 && cp <= 0x3FF && cp != 0x3BC) || (cp >= 0x400 && cp <= 0x52F) ||
           (cp >= 0x530 && cp <= 0x10FF) || (cp >= 0x1100 && cp <= 0x11FF) ||
           (cp >= 0x3040 && cp <= 0x30FF && cp != 0x30FB && cp != 0x30FC) ||
           (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF);
}

}  // namespace

TextScript ReadScript(std::string_view utf8) {
    TextScript script;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80) {
            script.latin += IsLatin(cp) ? 1 : 0;
        } else if (cp == 0xFFFD) {
            // A U+FFFD written in the text itself is counted the same as one made by a bad byte.
            script.replacement = true;
        } else if (IsHan(cp)) {
            ++script.han;
        } else if (IsLatin(cp)) {
            ++script.latin;
        } else if (IsForeignLetter(cp)) {
            ++script.foreign;
        }
    }
    return script;
}

bool MostlyForeign(const TextScript& script) {
    // For example, 3 foreign letters against 1 Han and 2 Latin is mostly foreign (3 >= 3); a
    // single foreign letter never is.
    return script.foreign >= 2 && script.foreign >= script.han + script.latin;
}

}  // namespace brevink
