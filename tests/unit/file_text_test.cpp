// Texts of exchanged files: the core's text as UTF-8 for a file (reading files: file_lines_test).
#include "formats/file_text.h"

#include <gtest/gtest.h>

#include "web/codepage.h"

namespace brevink {
namespace {

std::string S(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

TEST(FileText, Utf8ForFileAgreesWithTheConverterForEveryTwoByteCode) {
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;  // no trail byte: the lead byte stands alone
            }
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string converted = Gb18030ToUtf8(code);
            ASSERT_EQ(Utf8ForFile(code), converted.empty() ? "\xEF\xBF\xBD" : converted)
                << lead << " " << trail;
            if (!converted.empty()) {
                all += code + "a";
            }
        }
    }
    EXPECT_EQ(Utf8ForFile(all), Gb18030ToUtf8(all));  // a whole text in one go, too
}

TEST(FileText, Utf8ForFileKeepsWhatItCanOfTextThatIsNotValid) {
    const std::string text = "a" + Gb18030(u8"中🔥") + "\x80" + "b\xD6";
    EXPECT_EQ(Utf8ForFile(text), S(u8"a中🔥€b\uFFFD"));
    EXPECT_EQ(Utf8ForFile(""), "");
    std::string out = "x";
    AppendUtf8ForFile(Gb18030(u8"页"), out);
    EXPECT_EQ(out, S(u8"x页"));
}

TEST(FileText, IsUtf8RefusesOverlongFormsSurrogatesAndGb18030) {
    EXPECT_TRUE(IsUtf8(S(u8"中文🔥")));
    EXPECT_FALSE(IsUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsUtf8(Gb18030(u8"中文")));
}

}  // namespace
}  // namespace brevink
