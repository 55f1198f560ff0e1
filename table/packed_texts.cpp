/*
 * Packs up to four texts into one arena entry behind their 7-bit lengths, and reads them back by
 * decoding the lengths first and slicing the bytes after them.
 */
#include "table/packed_texts.h"

#include <cstdint>

namespace brevink {

namespace {

constexpr size_t kMaxTexts = 4;
constexpr size_t kMaxLengthBytes = 10;  // a 64-bit length, 7 bits a byte

size_t WriteLength(size_t length, char* out) {
    size_t written = 0;
    do {
        const auto low = static_cast<uint8_t>(length & 0x7F);
        length >>= 7;
        // Every byte but the last sets the high bit; e.g. 300 writes 0xAC then 0x02.
        out[written++] = static_cast<char>(length != 0 ? (low | 0x80) : low);
    } while (length != 0);
    return written;
}

}  // namespace

TextRef StorePacked(TextArena& arena, std::initializer_list<std::string_view> texts) {
    char lengths[kMaxTexts * kMaxLengthBytes];
    size_t used = 0;
    std::string_view parts[kMaxTexts + 1];
    // Slot 0 is kept for the length header, so the texts fill parts from 1; texts past the fourth
    // are ignored.
    size_t count = 1;
    for (const std::string_view text : texts) {
        if (count > kMaxTexts) {
            break;
        }
        used += WriteLength(text.size(), lengths + used);
        parts[count++] = text;
    }
    parts[0] = std::string_view(lengths, used);
    return arena.StoreRef(parts, count);
}

void ReadPacked(const char* packed, std::string_view* texts, size_t count) {
    if (packed == nullptr) {
        for (size_t i = 0; i < count; ++i) {
            texts[i] = {};
        }
        return;
    }
    size_t lengths[kMaxTexts] = {};
    const auto* at = reinterpret_cast<const unsigned char*>(packed);
    for (size_t i = 0; i < count && i < kMaxTexts; ++i) {
        size_t length = 0;
        // A length ends at the first byte without the high bit; a zero length still takes one
        // byte.
        for (int shift = 0;; shift += 7) {
            const unsigned char byte = *at++;
            length |= static_cast<size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        lengths[i] = length;
    }
    const char* text = reinterpret_cast<const char*>(at);
    // The texts sit back to back after the header, so each starts where the previous one ended.
    for (size_t i = 0; i < count && i < kMaxTexts; ++i) {
        texts[i] = std::string_view(text, lengths[i]);
        text += lengths[i];
    }
}

}  // namespace brevink
