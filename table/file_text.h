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

// A file's bytes as text in the internal code page. A UTF-8 byte-order mark means UTF-8, a
// GB18030 one GB18030 (the mark is dropped either way); without a mark, bytes that are valid
// UTF-8 are read as UTF-8 and any others as GB18030. A NUL byte becomes the control byte 0x1A,
// so that it spoils its own line only.
std::string TextOfFile(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

}  // namespace brevink
