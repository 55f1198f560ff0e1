#pragma once
// Text helpers over byte strings in the internal code page, GB18030 (GBK and its four-byte
// codes). Positions count bytes from 1; 0 means "not found". A search never starts or ends a
// match inside a multi-byte character, and ignoring case folds the ASCII letters only.
// Every helper takes any bytes.
#include <string>
#include <string_view>
#include <vector>

namespace brevink {

// Position (from 1) of the first match of `needle` in `text` at or after `from` (from 1),
// starting and ending on character boundaries; 0 when there is none. An empty needle matches at
// `from` when from <= text.size() + 1.
size_t FindText(std::string_view text, std::string_view needle, size_t from = 1,
                bool ignoreCase = true);

// Byte length (1, 2 or 4) of the GB18030 character that starts at byte `index` of `text`:
// a lead byte 0x81..0xFE followed by a trail byte (0x40..0x7E, 0x80..0xFE) makes two bytes;
// a lead byte, a digit 0x30..0x39, a lead byte and a digit make four; any other byte is one,
// also a lead byte whose two- or four-byte form is cut short by the end of the text.
// `index` must be below text.size(). The one rule of every search, cut and case fold.
size_t CharLength(std::string_view text, size_t index);

// True when `needle` occurs in `text` (FindText rules).
bool ContainsText(std::string_view text, std::string_view needle, bool ignoreCase = true);

// The bytes of `bytes` up to its first NUL (all of them when there is none).
std::string BytesToText(std::string_view bytes);

// ASCII-only case mapping; the bytes of multi-byte characters stay as they are.
std::string AsciiLower(std::string_view text);
// True when every byte is below 0x80 (the text is the same in every code page we read).
bool IsAscii(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Blanks (space) removed at both ends.
std::string TrimBlanks(std::string_view text);

// True when `text` holds a control byte (0x00..0x1F or DEL). No byte of a multi-byte character
// is one, so the answer is the same read as bytes or as characters.
bool HasControlByte(std::string_view text);

// The text between the first `left` and the first `right` after it, markers not included,
// case ignored; empty when `right` does not follow. A missing left marker (when not empty)
// gives the empty text. An empty `left`: the text before the first `right` (empty when there
// is none or `right` is empty too); an empty `right`: everything after `left`.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// Every text between a `left` and the next `right`, in order, each text once (the last
// occurrence of a repeated text stays). Markers are matched ignoring case. A stretch after
// a `left` that holds no `right` is put in front of the next text; with equal markers every
// other stretch is a text. An empty `left` gives no texts.
std::vector<std::string> AllTextsBetween(std::string_view text, std::string_view left,
                                         std::string_view right);

// Form URL-encoding of every byte: A-Z a-z 0-9 - . _ unchanged, blank as "+", every other
// byte as "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view text);

// Leading blanks skipped, an optional sign, then decimal digits; 0 when there are none.
// Values beyond 32 bits are clamped.
int TextToInt(std::string_view text);

// Replaces every occurrence of `from` (exact, byte-wise, character boundaries respected) by
// `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Splits at every `separator` (exact). A final empty piece after a trailing separator is
// not produced; an empty text gives no pieces.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

}  // namespace brevink
