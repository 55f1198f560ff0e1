// A title as a browser shows it: the element's text found in the page, its references decoded,
// its blanks and control characters folded, its length bounded.
#include <gtest/gtest.h>

#include "platform/title_text.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

// One page and the bytes `TitleElementText` should return for it. The `name` becomes the test's
// suffix through the lambda that ends the instantiation, so each must be unique in the suite and
// made of letters, digits or underscores.
struct ElementCase {
    const char* name;
    std::string page;
    std::string text;
};

class TitleElementTest : public ::testing::TestWithParam<ElementCase> {};

// The expected text is the raw bytes between the tags, with no cleaning: the
// "NeverEndsGivesWhatArrived" case keeps its "\r\n", and the "AfterGbkText" case compares
// code-page bytes unchanged.
TEST_P(TitleElementTest, FindsTheFirstTitleElement) {
    EXPECT_EQ(TitleElementText(GetParam().page), GetParam().text);
}

// An unclosed start tag yields "" ("StartTagNeverCloses"), but an unclosed element yields
// everything after its start tag ("NeverEndsGivesWhatArrived").
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleElementTest,
    ::testing::Values(
        ElementCase{"Plain", "<head><title>a b</title></head>", "a b"},
        ElementCase{"Attributes", "<title lang=\"zh\" id=t>a</title>", "a"},
        ElementCase{"QuotedValueHoldsCloseBracket", "<title data-x=\"a>b\" y='>'>t</title>", "t"},
        ElementCase{"AnyCase", "<TiTlE>a</tItLe>", "a"},
        ElementCase{"EndTagWithBlank", "<title>a</title >", "a"},
        ElementCase{"SelfClosingFormStillOpens", "<title/>a</title>", "a"},
        ElementCase{"LongerNameIsNoTitle", "<titles>x</titles><title>y</title>", "y"},
        ElementCase{"LongerEndNameIsText", "<title>a</titlex>b</title>", "a</titlex>b"},
        ElementCase{"TagsInsideAreText", "<title>a<b>c</b></title>", "a<b>c</b>"},
        ElementCase{"FirstElementOnly", "<title>a</title><title>b</title>", "a"},
        // Kept simple: a comment (or script) is not skipped.
        ElementCase{"InsideACommentCounts", "<!-- <title>c</title> --><title>t</title>", "c"},
        ElementCase{"NeverEndsGivesWhatArrived", "<title>abc\r\n", "abc\r\n"},
        ElementCase{"EndNameCutShortIsText", "<title>abc</title", "abc</title"},
        ElementCase{"StartTagNeverCloses", "<title lang=\"zh>abc</title>", ""},
        ElementCase{"StartTagCutShort", "<html><title", ""}, ElementCase{"NoTitle", "<p>x", ""},
        ElementCase{"Empty", "", ""},
        ElementCase{"AfterGbkText", Gb18030(u8"中文<title>标题</title>"), Gb18030(u8"标题")},
        ElementCase{"AfterALoneLeadByte", "\x81<title>x</title>", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// `CleanTitleText` takes and returns bytes in the internal code page, so both fields hold text in
// that form, not UTF-8.
struct CleanCase {
    const char* name;
    std::string text;   // internal code page
    std::string title;  // internal code page
};

class CleanTitleTest : public ::testing::TestWithParam<CleanCase> {};

// Every instantiation below (blanks, references, invalid bytes) runs through this single check.
TEST_P(CleanTitleTest, ShowsTheTitleAsABrowserDoes) {
    EXPECT_EQ(CleanTitleText(GetParam().text), GetParam().title);
}

// The expected texts go through the same conversion as decoded references, so that a
// character the code page cannot hold is compared as the code page has it.
INSTANTIATE_TEST_SUITE_P(
    Blanks, CleanTitleTest,
    ::testing::Values(CleanCase{"LineBreaks", "a\r\nb\nc\rd", "a b c d"},
                      CleanCase{"RunsAndEnds", " \t\f a \t\r\n b \r\n", "a b"},
                      CleanCase{"OtherControls", std::string("a\x01\x1F\x7F\0b", 6), "a b"},
                      CleanCase{"OnlyBlanks", " \r\n\t ", ""}, CleanCase{"Empty", "", ""},
                      CleanCase{"GbkText", Gb18030(u8"中文\r\n\t标题 "), Gb18030(u8"中文 标题")},
                      CleanCase{"IdeographicSpaceStays", Gb18030(u8"中　文"), Gb18030(u8"中　文")}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference is decoded once and its result is then folded like written text, so "&#10;" becomes
// a blank. A name outside the known set, or a reference with no digits, is kept byte for byte.
INSTANTIATE_TEST_SUITE_P(
    References, CleanTitleTest,
    ::testing::Values(
        CleanCase{"Markup", "&amp; &lt; &gt; &quot; &apos; &#39; &AMP;", "& < > \" ' ' &"},
        CleanCase{"DecimalAndHex", "&#20013;&#x6587;&#X6587;&#x4e2d;", Gb18030(u8"中文文中")},
        CleanCase{"NumericWithoutSemicolon", "&#65B&#x41g", "ABAg"},
        CleanCase{"CommonNames",
                  "&middot;&mdash;&ndash;&hellip;&copy;&reg;&laquo;&raquo;&ldquo;&rdquo;&lsquo;&"
                  "rsquo;&times;",
                  Gb18030(u8"·—–…©®«»“”‘’×")},
        CleanCase{"NbspIsACharacter", "&nbsp;a&nbsp;&nbsp;b&nbsp;",
                  Gb18030(u8"\u00A0a\u00A0\u00A0b\u00A0")},
        CleanCase{"NbspBesideBlanksStays", " &nbsp; ", Gb18030(u8"\u00A0")},
        CleanCase{"DecodedBreaksAreBlanks",
                  "a&#10;b&#x0D;&#x0A;c&NewLine;d&Tab;e&#x2028;f&#8233;g&#x85;h&#x81;i&#127;j",
                  Gb18030(u8"a b c d e f g…h i j")},
        CleanCase{"DecodedOnce", "&amp;lt; &amp;#65;", "&lt; &#65;"},
        CleanCase{"UnknownOrMalformedStay", "&foo; &amp &Amp; &#; &#x; &#xg; & &; &verylongname;",
                  "&foo; &amp &Amp; &#; &#x; &#xg; & &; &verylongname;"},
        CleanCase{"InvalidValuesAreReplacementCharacters",
                  "&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;",
                  Gb18030(u8"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
        CleanCase{"Windows1252Range", "&#128;&#x99;&#150;", Gb18030(u8"€™–")},
        CleanCase{"OutsideTheBasicPlane", "&#x1F600;&#x10FFFF;", Gb18030(u8"\U0001F600\U0010FFFF")},
        // (The literal's own leading mark would be dropped as a byte-order mark.)
        CleanCase{"ByteOrderMarkFirst", "&#xFEFF;a", Gb18030(u8"x\uFEFFa").substr(1)},
        CleanCase{"AfterGbkText", Gb18030(u8"标题") + "&amp;" + Gb18030(u8"中"),
                  Gb18030(u8"标题&中")}),
    [](const auto& info) { return std::string(info.param.name); });

// A byte that starts or forms no character becomes "?". Before a reference, the lone lead byte
// turns "\x81&#65;" into "?A" rather than joining the decoded "A" into one two-byte character.
INSTANTIATE_TEST_SUITE_P(
    InvalidBytes, CleanTitleTest,
    ::testing::Values(CleanCase{"LoneLeadByteAtTheEnd", "a\x81", "a?"},
                      CleanCase{"ByteThatIsNoCharacter", "z\xFF", "z?"},
                      CleanCase{"EuroByteStays", "\x80", "\x80"},
                      // The decoded "A" must not become the second byte of a character.
                      CleanCase{"LoneLeadByteBeforeAReference", "\x81&#65;", "?A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts characters, not bytes, so a two-byte GB18030 character counts once.
size_t Characters(const std::string& text) {
    size_t count = 0;
    // `CharLength` gives the byte width of the character at `at`, so the loop steps from character
    // start to character start.
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        ++count;
    }
    return count;
}

TEST(CleanTitleText, CutsAtTheCharacterLimitOnABoundary) {
    // ASCII is one byte per character, so 2000 'a's cut at the limit leave exactly
    // `kTitleMaxChars` bytes.
    EXPECT_EQ(CleanTitleText(std::string(2000, 'a')), std::string(kTitleMaxChars, 'a'));

    std::string chinese;
    for (size_t k = 0; k < 2000; ++k) {
        chinese += Gb18030(u8"中");
    }
    // The leading "\r\n" is folded away at the start and does not count toward the limit.
    const std::string title = CleanTitleText("\r\n" + chinese);
    EXPECT_EQ(Characters(title), kTitleMaxChars);
    // The title is a byte prefix of the input, so the cut fell between two characters and left no
    // half character.
    EXPECT_EQ(title, chinese.substr(0, title.size()));

    // A blank that would be the last character is dropped with the character after it.
    EXPECT_EQ(CleanTitleText(std::string(kTitleMaxChars - 1, 'a') + " b"),
              std::string(kTitleMaxChars - 1, 'a'));

    std::string references;
    for (size_t k = 0; k < 1500; ++k) {
        // Each "&amp;\r\n" cleans to "& ", two characters, so 1500 of them make far more than the
        // limit before the cut.
        references += "&amp;\r\n";
    }
    const std::string ampersands = CleanTitleText(references);
    // The character at the limit would be a blank, and a trailing blank is dropped, so one
    // character fewer than the limit remains.
    EXPECT_EQ(Characters(ampersands), kTitleMaxChars - 1);  // "& & ... &": 500 of them
    EXPECT_EQ(ampersands.substr(0, 4), "& & ");
}

// `utf8` tells `TitleOfElement` whether `element` is UTF-8 to convert into the internal code page,
// or bytes already in the GB family to take as they are.
struct ElementTitleCase {
    const char* name;
    std::string element;
    bool utf8;
    std::string title;
};

class TitleOfElementTest : public ::testing::TestWithParam<ElementTitleCase> {};

// Conversion happens before cleaning, so references and blanks are handled on internal code-page
// text in both modes.
TEST_P(TitleOfElementTest, ConvertsThenCleans) {
    const std::string title = TitleOfElement(GetParam().element, GetParam().utf8);
    EXPECT_EQ(title, GetParam().title);
}

// Copies the bytes of a `char8_t` string unchanged into a `std::string`, which cannot be built
// from a `u8` literal directly.
std::string Utf8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

// In both modes a NUL becomes a blank. A UTF-8 sequence cut short at the end becomes one "?", as
// in "ab\xE4\xB8" → "ab?".
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleOfElementTest,
    ::testing::Values(
        ElementTitleCase{"Utf8", Utf8(u8"\r\n 中文 &amp; 标题\r\n"), true,
                         Gb18030(u8"中文 & 标题")},
        ElementTitleCase{"Utf8OutsideGbk", Utf8(u8"한글 😀"), true, Gb18030(u8"한글 😀")},
        ElementTitleCase{"Utf8NulIsABlank", std::string("a\0b", 3), true, "a b"},
        ElementTitleCase{"Utf8CutInsideACharacter", "ab\xE4\xB8", true, "ab?"},
        ElementTitleCase{"GbFamilyAsItIs", Gb18030(u8"中文\t&#x6807;"), false,
                         Gb18030(u8"中文 标")},
        ElementTitleCase{"GbFamilyNulIsABlank", std::string("a\0b", 3), false, "a b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Line breaks that only a code page beyond GBK can hold (U+0085, U+2028, U+2029) never come out
// as themselves, whether written in the page or as references.
TEST(TitleOfElement, NoUnicodeLineBreakSurvives) {
    // These are the UTF-8 encodings of U+0085, U+2028 and U+2029, written as raw bytes in the
    // page.
    for (const char* breakChar : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        const std::string title = TitleOfElement(std::string("a") + breakChar + "b", true);
        // The title is converted back to UTF-8 so the break's own UTF-8 bytes can be searched for.
        const std::string utf8 = Gb18030ToUtf8(title);
        EXPECT_EQ(utf8.find(breakChar), std::string::npos) << utf8;
        EXPECT_EQ(utf8.size(), 3u) << utf8;  // "a b", or "a?b" where the code page lacks it
    }
}

}  // namespace
}  // namespace brevink
