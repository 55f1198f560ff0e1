#pragma once
// The one boundary between the core's texts (GB18030 bytes, the internal code page) and Qt's
// Unicode strings.
#include <QString>
#include <string>
#include <string_view>

namespace brevink {

// The text up to its first NUL; what is not valid GB18030 shows as U+FFFD, one per character.
QString toQt(std::string_view gbk);
// Every character keeps its code; only a surrogate without its partner and the 24 private-use
// characters that glibc's GB18030 has no code for become "?".
std::string fromQt(const QString& text);

}  // namespace brevink
