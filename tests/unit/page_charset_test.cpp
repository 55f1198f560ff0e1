// The charset a page is read with. Pages of the GBK family (every label that browsers read as
// GBK or GB18030) keep their bytes, which are then GB18030, the internal code page; a page
// that declares nothing is GB18030 when its bytes are valid GB18030, else UTF-8.
#include <gtest/gtest.h>

#include "platform/lookups.h"
#include "web/codepage.h"

namespace brevink {
namespace {

std::string Utf8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

std::string Headers(const std::string& charset) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=" + charset + "\r\n\r\n";
}

// Valid UTF-8, not valid GB18030: only a declaration makes it a GBK-family page.
const std::string kUtf8Page = Utf8(u8"<title>한</title>");

struct Case {
    const char* name;
    std::string body;
    std::string headers;
    std::string charset;
};

class PageCharsetTest : public testing::TestWithParam<Case> {};

TEST_P(PageCharsetTest, ReadsTheGbkFamilyAsGb18030) {
    EXPECT_EQ(PageCharset(GetParam().body, GetParam().headers), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageCharsetTest,
    testing::Values(
        Case{"Gb2312MetaWithFourByteCodes",
             "<meta charset=\"gb2312\">" + Gb18030(u8"<title>한글 😀 ｱ 𠀀</title>"), "", "GB2312"},
        Case{"UndeclaredFourByteCodes", Gb18030(u8"<title>中文 😀 ゔ</title>"), "", "GB2312"},
        Case{"UndeclaredGbkEuroSign", "<title>5\x80</title>", "", "GB2312"},
        Case{"UndeclaredFourByteCodeCutShort", "<title>\x94\x39\xFC</title>", "", "UTF8"},
        Case{"UndeclaredFourByteFormWithoutCharacter", "<title>\x84\x31\xA5\x30</title>", "",
             "UTF8"},
        Case{"UndeclaredUtf8", kUtf8Page, "", "UTF8"},
        Case{"LabelGbk", kUtf8Page, Headers("GBK"), "GB2312"},
        Case{"LabelGb18030", kUtf8Page, Headers("gb18030"), "GB2312"},
        Case{"LabelGb2312", kUtf8Page, Headers("\"GB2312\""), "GB2312"},
        Case{"LabelCp936", kUtf8Page, Headers("cp936"), "GB2312"},
        Case{"LabelXGbk", kUtf8Page, Headers("x-gbk"), "GB2312"},
        Case{"LabelGb_2312", kUtf8Page, Headers("gb_2312"), "GB2312"},
        Case{"LabelGb_2312_80", kUtf8Page, Headers("GB_2312-80"), "GB2312"},
        Case{"LabelCsgb2312", kUtf8Page, Headers("csgb2312"), "GB2312"},
        Case{"LabelCsiso58", kUtf8Page, Headers("csiso58gb231280"), "GB2312"},
        Case{"LabelIsoIr58", kUtf8Page, Headers("iso-ir-58"), "GB2312"},
        Case{"LabelChinese", kUtf8Page, Headers("chinese"), "GB2312"},
        Case{"UnknownLabelDetects", Gb18030(u8"<title>😀</title>"), Headers("big5"), "GB2312"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevink
