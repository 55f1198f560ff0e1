#pragma once
// Texts of the files that users exchange with other programs (CSV, disavow files, lists of
// URLs or hosts): written as UTF-8 (Gb18030ToUtf8Lenient), read as UTF-8 or GB18030. The core's
// own texts stay in the internal code page.
#include <string>
#include <string_view>

namespace brevink {

// One line of a file (FileLines) as text in the internal code page, in `text`. A NUL byte
// becomes the control byte 0x1A, so that it spoils its own line only; `damaged` is set when
// some bytes name no character in the line's encoding (each such part reads as "?").
// UTF-8 bytes:
void Utf8LineToText(std::string_view utf8, std::string& text, bool& damaged);
// UTF-16 code units, little- or big-endian (a lone surrogate or a cut unit is damaged):
void Utf16LineToText(std::string_view bytes, bool bigEndian, std::string& text, bool& damaged);
// GB18030 bytes, which are the internal code page already:
void Gb18030LineToText(std::string_view bytes, std::string& text);

}  // namespace brevink
