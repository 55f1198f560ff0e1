#pragma once
// Texts of the files that users exchange with other programs (CSV, disavow files, lists of
// URLs or hosts): written as UTF-8, read as UTF-8 or GB18030. The core's own texts stay in
// the internal code page.
#include <string>
#include <string_view>

namespace brevink {

// The text (internal code page) as UTF-8 for a file. Bytes that name no character (a title cut
// inside a character) become U+FFFD, one per character, rather than losing the whole text.
std::string Utf8ForFile(std::string_view text);
// The same, appended to `out`.
void AppendUtf8ForFile(std::string_view text, std::string& out);

// One line of a file (FileLines) as text in the internal code page, in `text`. A NUL byte
// becomes the control byte 0x1A, so that it spoils its own line only; `damaged` is set when
// some bytes name no character in the line's encoding (each such part reads as "?").
// UTF-8 bytes:
void Utf8LineToText(std::string_view utf8, std::string& text, bool& damaged);
// UTF-16 code units, little- or big-endian (a lone surrogate or a cut unit is damaged):
void Utf16LineToText(std::string_view bytes, bool bigEndian, std::string& text, bool& damaged);
// GB18030 bytes, which are the internal code page already:
void Gb18030LineToText(std::string_view bytes, std::string& text);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

}  // namespace brevink
