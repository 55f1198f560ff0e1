#include "gui/qt_text.h"

#include "web/codepage.h"

namespace brevink {
namespace {

QString FromUtf8(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// Text that is not valid GB18030 (a page that lied about its charset, a cut title) is shown
// character by character rather than as nothing.
QString toQt(std::string_view gbk) {
    const std::string_view text = gbk.substr(0, gbk.find('\0'));
    const std::string utf8 = Gb18030ToUtf8(text);
    return FromUtf8(utf8.empty() && !text.empty() ? Gb18030ToUtf8Lenient(text) : utf8);
}

std::string fromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToGb18030(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace brevink
