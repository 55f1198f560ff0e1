// Page titles (charset of the page), rank texts and the rank cache.
#include <gtest/gtest.h>

#include "platform/lookups.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// The three-byte UTF-8 byte order mark; the BomStart case shows that a body holding only its first
// two bytes is already taken as UTF-8.
const std::string kBom = "\xEF\xBB\xBF";

// UTF-8 bytes of a source literal (the pages arrive as such bytes).
std::string Utf8(std::u8string_view text) {
    // Copies the char8_t bytes one for one into char, with no conversion.
    return std::string(text.begin(), text.end());
}

// A body and the name DetectPageCharset must return for it, an empty string meaning no verdict.
struct CharsetCase {
    const char* name;
    std::string body;
    std::string charset;
};

class DetectCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(DetectCharsetTest, TellsUtf8FromGbk) {
    EXPECT_EQ(DetectPageCharset(GetParam().body), GetParam().charset);
}

// The cases trace the rule: fewer than two bytes give "", a BOM start gives "UTF8", plain ASCII
// and valid GBK give "GB2312", and the NotGbk bytes, which are not valid GBK, give "UTF8".
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectCharsetTest,
    ::testing::Values(CharsetCase{"Empty", "", ""}, CharsetCase{"OneByte", "\xEF", ""},
                      CharsetCase{"BomStart", "\xEF\xBB", "UTF8"},
                      CharsetCase{"BomPage", kBom + "<title>x</title>", "UTF8"},
                      CharsetCase{"Ascii", "<title>x</title>", "GB2312"},
                      CharsetCase{"GbkPage", Gb18030(u8"<title>中文</title>"), "GB2312"},
                      CharsetCase{"NotGbk", "<title>\x80\xFF</title>", "UTF8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The body, the raw HTTP response head (possibly empty), and the expected title as the bytes
// Gb18030 produces, which are what TitleOfPage returns.
struct TitleCase {
    const char* name;
    std::string body;
    std::string headers;
    std::string title;  // GBK
};

class TitleOfPageTest : public ::testing::TestWithParam<TitleCase> {};

// With empty headers only the BOM, a meta declaration and the validity of the bytes decide the
// charset.
TEST_P(TitleOfPageTest, ReadsTheTitleAsABrowserShowsIt) {
    EXPECT_EQ(TitleOfPage(GetParam().body, GetParam().headers), GetParam().title);
}

// "中文标题" in UTF-8 is also valid GBK, so only a declaration tells that it is UTF-8.
const std::string kUtf8Title = Utf8(u8"<title>中文标题</title>");
// A response head with no charset, so the body alone decides.
const std::string kHtml = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";

// Puts a Server line before Content-Type, so the header has to be found by its name rather than by
// its place.
std::string Headers(const std::string& contentType) {
    return "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Type: " + contentType + "\r\n\r\n";
}

// The cases trace the order BOM, then header, then meta, then detection; runs of CR, LF and tabs
// fold to one space and the ends are trimmed; entities and numeric references are decoded, with
// characters outside GBK still encoded through GB18030; an unknown label falls back to detection;
// a title without its end tag runs to the end of the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleOfPageTest,
    ::testing::Values(
        TitleCase{"Utf8WithBom", kBom + kUtf8Title, kHtml, Gb18030(u8"中文标题")},
        TitleCase{"GbkAsItIs", Gb18030(u8"<title>中文</title>"), kHtml, Gb18030(u8"中文")},
        TitleCase{"CapitalMarkers", "<HTML><TITLE>Word</TITLE>", "", "Word"},
        TitleCase{"OneByteBody", "x", "", ""}, TitleCase{"EmptyBody", "", "", ""},
        TitleCase{"NoTitle", "<html><body>x</body></html>", kHtml, ""},
        TitleCase{"TitleNeverClosesGivesWhatArrived", "<title>abc\r\n", kHtml, "abc"},
        TitleCase{"LineBreaksAndTabs", "<title>\r\n  Home\t-\r\n Site \n</title>", kHtml,
                  "Home - Site"},
        TitleCase{"AttributesOnTheTag", "<title lang=\"zh\" id=t>x</title>", kHtml, "x"},
        TitleCase{"ReferencesInAUtf8Page",
                  Utf8(u8"<title>A &amp; B &#x4E2D;&#25991; &middot; 标题&nbsp;</title>"),
                  Headers("text/html; charset=utf-8"), Gb18030(u8"A & B 中文 · 标题\u00A0")},
        TitleCase{"ReferencesOutsideGbk", "<title>&#xD55C;&#xAE00; &#x1F600;</title>",
                  Headers("text/html; charset=utf-8"), Gb18030(u8"한글 😀")},
        TitleCase{"Gb2312PageWithChinese",
                  "<meta charset=\"gb2312\">" +
                      Gb18030(u8"<TITLE lang=\"zh\">\r\n中文 &mdash; 标题\r\n</TITLE>"),
                  kHtml, Gb18030(u8"中文 — 标题")},
        TitleCase{"Utf8PageWithLineBreaks", Utf8(u8"<title>中文\r\n标题</title>"),
                  Headers("text/html; charset=utf-8"), Gb18030(u8"中文 标题")},
        TitleCase{"NulBeforeTheTitle", std::string("x\0<title>t</title>", 18), kHtml, "t"},
        TitleCase{"HeaderDeclaresUtf8", kUtf8Title, Headers("text/html; charset=UTF-8"),
                  Gb18030(u8"中文标题")},
        TitleCase{"HeaderDeclaresQuotedUtf8", kUtf8Title, Headers("text/html;charset=\"utf-8\""),
                  Gb18030(u8"中文标题")},
        TitleCase{"MetaCharsetUtf8", "<head><meta charset=\"utf-8\">" + kUtf8Title, kHtml,
                  Gb18030(u8"中文标题")},
        TitleCase{"MetaHttpEquivUtf8",
                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\" />" +
                      kUtf8Title,
                  kHtml, Gb18030(u8"中文标题")},
        TitleCase{"MetaDeclaresGb2312",
                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" +
                      Gb18030(u8"<title>中文</title>"),
                  kHtml, Gb18030(u8"中文")},
        TitleCase{"HeaderOutranksMeta",
                  "<meta charset=\"utf-8\">" + Gb18030(u8"<title>中文</title>"),
                  Headers("text/html; charset=GBK"), Gb18030(u8"中文")},
        TitleCase{"BomOutranksDeclaration", kBom + kUtf8Title, Headers("text/html; charset=gbk"),
                  Gb18030(u8"中文标题")},
        TitleCase{"Gb18030DeclaredReadAsItIs", Gb18030(u8"<title>中文</title>"),
                  Headers("text/html; charset=GB18030"), Gb18030(u8"中文")},
        TitleCase{"UnknownCharsetFallsBack", Gb18030(u8"<title>中文</title>"),
                  Headers("text/html; charset=iso-8859-1"), Gb18030(u8"中文")},
        TitleCase{"UndeclaredInvalidGbkIsUtf8", Utf8(u8"<title>标题…</title>\x80"), "",
                  Gb18030(u8"标题…")}),
    [](const auto& info) { return std::string(info.param.name); });

// The 20,000 spaces put the meta far below the head; the title bytes are valid GBK, so detection
// reads them as GB18030 and they come back unchanged.
TEST(TitleOfPage, DeclarationLateInALongPageIsNotTaken) {
    // A "charset=" in the page's own text far below its head does not count.
    const std::string page =
        Gb18030(u8"<title>中文</title>") + std::string(20000, ' ') + "<meta charset=\"utf-8\">";
    EXPECT_EQ(TitleOfPage(page, ""), Gb18030(u8"中文"));
}

// Checks only that the valid tail survives, whatever the two bad bytes turn into.
TEST(TitleOfPage, InvalidUtf8DeclaredUtf8StillGivesText) {
    const std::string title =
        TitleOfPage("<title>\xFF\xFE ok</title>", Headers("text/html; charset=utf-8"));
    EXPECT_NE(title.find(" ok"), std::string::npos) << title;
}

// The title comes after about ten million bytes of body, so the search for it must cover the whole
// page, not a prefix.
TEST(TitleOfPage, TenMegabytePage) {
    std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
    while (page.size() < 10u * 1000 * 1000) {
        page += Utf8(u8"正文内容 text ");
    }
    page += "<title>end</title>";
    // "</title>" is eight bytes, so dropping seven leaves its "<", which becomes part of the
    // unclosed title.
    EXPECT_EQ(TitleOfPage(page, kHtml), "end");
    // Cut inside the end tag: the title runs to what arrived.
    EXPECT_EQ(TitleOfPage(page.substr(0, page.size() - 7), kHtml), "end<");
}

// An unclosed title of over a mebibyte: the result is capped and its line breaks folded.
TEST(TitleOfPage, AMegabyteTitleThatNeverEnds) {
    std::string page = "<meta charset=\"utf-8\"><title>";
    while (page.size() < 1024u * 1024) {
        page += Utf8(u8"标题\r\n");
    }
    // Each "标题\r\n" becomes "标题 " after its CR LF folds to one space, which is three characters,
    // so the cap falls on the first character of the 334th repeat.
    const std::string title = TitleOfPage(page, kHtml);
    // Converted back to UTF-8 so the checks can look for raw CR and LF bytes and compare against
    // UTF-8 literals.
    const std::string utf8 = Gb18030ToUtf8(title);
    EXPECT_EQ(utf8.find_first_of("\r\n"), std::string::npos);
    // Thirteen bytes: each of the four Chinese characters is three UTF-8 bytes, plus the one space
    // between the pairs.
    EXPECT_EQ(utf8.substr(0, 13), Utf8(u8"标题 标题"));
    // 1,000 characters: 333 times "标题 " and one "标"
    EXPECT_EQ(title, [] {
        std::string expected;
        for (int k = 0; k < 333; ++k) {
            expected += Gb18030(u8"标题 ");
        }
        return expected + Gb18030(u8"标");
    }());
}

// The title comes first, followed by over ten million bytes that are valid in neither encoding;
// the title must still come back.
TEST(TitleOfPage, TenMegabytesOfInvalidBytes) {
    // Neither valid GBK nor valid UTF-8: read through the lenient decoding.
    std::string page = "<title>t</title>";
    while (page.size() < 10u * 1000 * 1000) {
        page += "\x80\xFF\xC3(\xE4\xB8";
    }
    EXPECT_EQ(TitleOfPage(page, ""), "t");
}

// A raw reply from the rank service and the rank text RankOfReply must take from it.
struct RankCase {
    std::string reply;
    std::string rank;
};

class RankOfReplyTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankOfReplyTest, IsTheTextBeforeTheFirstHash) {
    EXPECT_EQ(RankOfReply(GetParam().reply), GetParam().rank);
}

// The rank is the text before the first '#': "12#3#4" gives "12", while a reply with no '#' ("7")
// or nothing before it ("#5") gives "".
INSTANTIATE_TEST_SUITE_P(Cases, RankOfReplyTest,
                         ::testing::Values(RankCase{"5#www.a.com", "5"}, RankCase{"#5", ""},
                                           RankCase{"7", ""}, RankCase{"", ""},
                                           RankCase{"12#3#4", "12"},
                                           RankCase{"<html>error</html>", ""}));

// Lookup of an absent host returns false and leaves its output untouched; Store never overwrites,
// and an empty rank counts as cached.
TEST(RankCache, FirstStoreWinsAndEmptyRanksAreKept) {
    RankCache cache;
    std::string rank = "unchanged";
    EXPECT_FALSE(cache.Lookup("a.com", rank));
    EXPECT_EQ(rank, "unchanged");
    // The empty rank is stored first, so the later "5" for the same host is dropped.
    cache.Store("a.com", "");
    cache.Store("a.com", "5");
    cache.Store("b.com", "3");
    EXPECT_TRUE(cache.Lookup("a.com", rank));
    EXPECT_EQ(rank, "");
    EXPECT_TRUE(cache.Lookup("b.com", rank));
    EXPECT_EQ(rank, "3");
    // Two distinct hosts, though Store was called three times.
    EXPECT_EQ(cache.Size(), 2u);
}

}  // namespace
}  // namespace brevink
