#pragma once
// Code-page conversions between UTF-8 and the internal code page, GB18030 (glibc iconv
// underneath). GB18030 keeps every GBK text byte for byte and has a code for every Unicode
// character (four bytes for those outside GBK), so a conversion loses only what was invalid.
// Each thread keeps its own converters, opened at its first conversion.
#include <string>
#include <string_view>

namespace brevink {

// UTF-8 bytes to the internal code page. A leading byte-order mark is dropped. Strict first;
// when that fails, a lenient decoding that never returns empty for non-empty input: each
// invalid UTF-8 sequence (also an encoded surrogate) becomes "?", as do the 24 private-use
// characters that glibc's GB18030 table has no code for. The result ends at the first NUL.
std::string Utf8ToGb18030(std::string_view bytes);

// Text in the internal code page (up to its first NUL) to UTF-8 bytes; empty when the text is
// empty or not valid GB18030. A single byte 0x80 reads as the euro sign, as browsers read it
// and as glibc's GBK wrote it.
std::string Gb18030ToUtf8(std::string_view text);

// Text in the internal code page to UTF-8, never failing: each character (one-, two- or
// four-byte form) that names none, such as a title cut inside a character, becomes U+FFFD, so
// the rest of the text is kept. Every byte below 0x80 (NUL too) stays as it is. A table makes
// each two-byte character one look-up, far cheaper than the converter for short runs of Chinese
// between ASCII.
std::string Gb18030ToUtf8Lenient(std::string_view text);
// The same, appended to `out`.
void AppendGb18030ToUtf8Lenient(std::string_view text, std::string& out);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF).
bool IsUtf8(std::string_view bytes);

// Decodes the backslash-u escapes of a JSON value ("\u" and four hex digits; a surrogate pair
// as two escapes) into the internal code page: each escape becomes the character it names,
// every other byte stays as it is. A NUL and a surrogate without its partner become "?".
std::string DecodeUnicodeEscapes(std::string_view text);

// Appends the UTF-8 bytes of the code point `cp` (at most U+10FFFF; a surrogate is encoded as
// it is, so keep surrogates out).
void AppendUtf8(char32_t cp, std::string& out);

// The internal form of a UTF-8 literal of our own sources (markers, captions). Converted once
// per call; cache the result in a static where it is used often.
std::string Gb18030(std::string_view utf8);
std::string Gb18030(std::u8string_view utf8);  // for u8"..." literals (char8_t in C++20)

}  // namespace brevink
