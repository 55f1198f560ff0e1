// Cookie texts: the pair of a Set-Cookie line, the pairs of a header block, and the merge
// of new pairs into the text that a caller keeps.
#include <gtest/gtest.h>

#include "web/cookie_text.h"

namespace brevink {
namespace {

TEST(CookiePairOf, TextBeforeFirstSemicolonOrNothing) {
    EXPECT_EQ(CookiePairOf("BDUSS=abc; path=/; domain=.baidu.com"), "BDUSS=abc");
    EXPECT_EQ(CookiePairOf("a=1;"), "a=1");
    EXPECT_EQ(CookiePairOf("a=1"), "");
    EXPECT_EQ(CookiePairOf(""), "");
}

struct HarvestCase {
    const char* name;
    const char* block;
    const char* pairs;
};

class HarvestCases : public ::testing::TestWithParam<HarvestCase> {};

TEST_P(HarvestCases, Pairs) {
    EXPECT_EQ(HarvestSetCookies(GetParam().block), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HarvestCases,
    ::testing::Values(
        HarvestCase{"InReplyOrder",
                    "HTTP/1.1 200 OK\r\nSet-Cookie: B=2; path=/\r\nX: y\r\n"
                    "Set-Cookie: A=1; expires=Thu, 01 Jan 2099 00:00:00 GMT\r\n\r\n",
                    "B=2;A=1;"},
        HarvestCase{"NameCaseIgnored", "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\n\r\n",
                    "a=1;"},
        HarvestCase{"PairWithoutSemicolonGivesNothing",
                    "HTTP/1.1 200 OK\r\nSet-Cookie: bare=1\r\nSet-Cookie: ok=2;\r\n\r\n", "ok=2;"},
        HarvestCase{"NoSetCookie", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        // The words inside another header are no cookie.
        HarvestCase{"OnlySetCookieLinesCount",
                    "HTTP/1.1 200 OK\r\nX-Note: Set-Cookie: fake=1; path=/\r\n\r\n", ""},
        HarvestCase{"EmptyBlock", "", ""},
        // The value starts after any blanks following the colon, none included.
        HarvestCase{"NoBlankAfterColon", "HTTP/1.1 200 OK\r\nSet-Cookie:a=1; path=/\r\n\r\n",
                    "a=1;"},
        HarvestCase{"SeveralBlanksAfterColon",
                    "HTTP/1.1 200 OK\r\nSet-Cookie:   a=1; path=/\r\n\r\n", "a=1;"},
        HarvestCase{"TabAfterColon", "HTTP/1.1 200 OK\r\nSet-Cookie:\t a=1;\r\n\r\n", "a=1;"},
        HarvestCase{"OnlyBlanksAfterColon", "HTTP/1.1 200 OK\r\nSet-Cookie:  \r\n\r\n", ""},
        // A pair holding a control byte would go out inside the next Cookie line: left out,
        // the other lines' pairs kept.
        HarvestCase{"LoneCrInPairLeftOut",
                    "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\rX-Evil: 2; path=/\r\n"
                    "Set-Cookie: b=2;\r\n\r\n",
                    "b=2;"},
        HarvestCase{"LoneLfInPairLeftOut",
                    "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\nb=2; path=/\r\n\r\n", ""},
        HarvestCase{"TabInPairLeftOut", "HTTP/1.1 200 OK\r\nSet-Cookie: a=\t1;\r\n\r\n", ""},
        HarvestCase{"DelInPairLeftOut", "HTTP/1.1 200 OK\r\nSet-Cookie: a\x7F=1;\r\n\r\n", ""},
        // What follows the pair's ";" is no part of it.
        HarvestCase{"CrAfterPairKeepsIt", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1;\rpath=/\r\n\r\n",
                    "a=1;"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MergeCase {
    const char* name;
    const char* current;
    const char* newPairs;
    const char* merged;
};

class MergeCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCases, Merged) {
    EXPECT_EQ(MergeCookies(GetParam().current, GetParam().newPairs), GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MergeCases,
    ::testing::Values(
        MergeCase{"ReplacedInPlace", "BAIDUID= ;UBI= ;PASSID= ;", "BAIDUID=abc;",
                  "BAIDUID=abc;UBI= ;PASSID= ;"},
        MergeCase{"NewNameAppended", "a=1;", "b=2;", "a=1;b=2;"},
        MergeCase{"IntoEmptyText", "", "a=1;b=2;", "a=1;b=2;"},
        MergeCase{"NameCaseIgnored", "Token=old;x=1;", "TOKEN=new;", "TOKEN=new;x=1;"},
        // A name inside a longer name or inside a value is another cookie.
        MergeCase{"NameInsideLongerNameIsNoMatch", "BAIDUID=1;", "ID=2;", "BAIDUID=1;ID=2;"},
        MergeCase{"NameInsideValueIsNoMatch", "a=ID=7;", "ID=2;", "a=ID=7;ID=2;"},
        MergeCase{"LastPairWithoutSemicolon", "a=1;b=2", "b=3;", "a=1;b=3"},
        MergeCase{"TextWithoutClosingSemicolonKeepsPairsApart", "a=1", "c=3;", "a=1;c=3;"},
        MergeCase{"PieceWithoutEqualsSkipped", "a=1;", "junk;b=2;", "a=1;b=2;"},
        MergeCase{"BlankAfterSemicolon", "a=1; b=2;", "b=3;", "a=1; b=3;"},
        MergeCase{"SeveralNewPairsInOrder", "x=0;", "y=1;x=2;z=3;", "x=2;y=1;z=3;"},
        // Every pair of the name takes the new value, whatever the lengths of the old ones.
        MergeCase{"EveryOccurrenceReplaced", "ID=2;A=1;ID=2;", "id=7;", "id=7;A=1;id=7;"},
        MergeCase{"EveryOccurrenceOfOtherLengths", "ID=;x=1;ID=22222;ID=3", "ID=9;",
                  "ID=9;x=1;ID=9;ID=9"},
        MergeCase{"OccurrencesAmongLookalikes", "ID=1;BAIDUID=2;a=ID=3; ID=4;", "ID=5;",
                  "ID=5;BAIDUID=2;a=ID=3; ID=5;"}),
    [](const auto& info) { return std::string(info.param.name); });

// A harvested pair replaces the old one of its name, whatever blanks followed the colon.
TEST(HarvestAndMerge, PairAfterBlanksReplacesOldPair) {
    for (const char* line : {"Set-Cookie:a=1;", "Set-Cookie:   a=1;", "Set-Cookie:\ta=1;"}) {
        const std::string block = std::string("HTTP/1.1 200 OK\r\n") + line + "\r\n\r\n";
        EXPECT_EQ(MergeCookies("a=0;b=1;", HarvestSetCookies(block)), "a=1;b=1;") << line;
    }
}

}  // namespace
}  // namespace brevink
