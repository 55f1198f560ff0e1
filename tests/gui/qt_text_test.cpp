// The one boundary between the core's GB18030 texts and Qt's strings. GB18030 bytes are
// written as escapes; four-byte codes (second and fourth bytes ASCII digits) hold the
// characters that GBK lacks: 😀 is "\x94\x39\xFC\x36", 한 is "\x83\x36\x84\x33".
#include <QString>

#include "gui/app_test_support.h"
#include "gui/qt_text.h"

namespace brevink {
namespace {

struct Case {
    const char* what;
    std::string gbk;
    QString shown;
};

TEST(QtText, ShowsGb18030AndNeverHidesInvalidText) {
    const QString bad(QChar::ReplacementCharacter);
    const Case cases[] = {
        {"empty", "", QString()},
        {"ascii", "seo tools", QStringLiteral("seo tools")},
        {"chinese", "\xD6\xD0\xCE\xC4", QStringLiteral("中文")},
        {"four-byte codes", "\x94\x39\xFC\x36\x83\x36\x84\x33", QStringLiteral("😀한")},
        {"euro sign as GBK wrote it", "5\x80", QStringLiteral("5€")},
        {"trailing lone lead byte", "ab\xD6", QStringLiteral("ab") + bad},
        {"byte that is no character", "a\xD6\xD0\xFFx", QStringLiteral("a中") + bad + "x"},
        // Invalid text around four-byte codes: each character is shown or stands as one U+FFFD.
        {"four-byte code beside an invalid byte", "\xFF\x94\x39\xFC\x36",
         bad + QStringLiteral("😀")},
        {"four-byte form without a character", "a\x84\x31\xA5\x30\xFF", "a" + bad + bad},
        {"four-byte code cut short", "\x83\x36\x84\x33\x94\x39\xFC",
         QStringLiteral("한") + bad + "9" + bad},
        {"ends at the first NUL", std::string("ab\0cd", 5), QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQt(c.gbk), c.shown) << c.what;
    }
}

TEST(QtText, RoundTripsEveryCharacter) {
    const QString texts[] = {
        QStringLiteral("外链 URL http://a.cn/?q=1 锚文本"),
        QStringLiteral("한국어 제목"),  // Hangul
        QStringLiteral("😀🔥 emoji"),     // outside the BMP
        QStringLiteral("ｱｲｳ ゔ ㇰ"),    // kana outside GBK
        QStringLiteral("𠀀𪚥"),         // CJK Extension B
        QStringLiteral("€ ก é"),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(toQt(fromQt(text)), text) << text.toStdString();
    }
    EXPECT_EQ(fromQt(QStringLiteral("😀")), "\x94\x39\xFC\x36");
    EXPECT_EQ(fromQt(QStringLiteral("a€")), "a\xA2\xE3");
    EXPECT_EQ(fromQt(QString(QChar(0xD83D)) + "x"), "?x");  // a surrogate without its partner
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
