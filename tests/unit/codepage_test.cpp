// UTF-8 <-> GB18030 (the internal code page) and the backslash-u decoding. Internal bytes as
// escapes: "\xC4\xE3" is 你, "\xBA\xC3" is 好 (GBK's two-byte codes, kept by GB18030); their
// UTF-8 forms are "\xE4\xBD\xA0" and "\xE5\xA5\xBD". Characters outside GBK have four-byte
// codes: 😀 is "\x94\x39\xFC\x36".
#include "web/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <thread>
#include <vector>

#include "web/text.h"

namespace brevink {
namespace {

const std::string kNiHaoGbk = "\xC4\xE3\xBA\xC3";
const std::string kNiHaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";
const std::string kEmoji = "\x94\x39\xFC\x36";  // U+1F600
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";
const std::string kHangul = "\x83\x36\x84\x33\x82\x38\x84\x37";  // 한글
const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";

struct Case {
    std::string in;
    std::string expected;
};

// Characters that GBK has keep their two-byte codes; the others take four bytes.
TEST(Utf8ToGb18030Test, ConvertsValidText) {
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {kNiHaoUtf8, kNiHaoGbk},
        {"<title>" + kNiHaoUtf8 + "</title>", "<title>" + kNiHaoGbk + "</title>"},
        {"\xC3\xA9\xC2\xB7", "\xA8\xA6\xA1\xA4"},  // é and the middle dot exist in GBK
        {std::string("ab\0\xFF", 4), "ab"},        // the text ends at the first NUL
        {std::string("\0ab", 3), ""},
        {"a" + kEmojiUtf8 + "b", "a" + kEmoji + "b"},
        {kHangulUtf8, kHangul},
        {"\xEF\xBD\xB1\xE3\x82\x94", "\x84\x31\x97\x33\x81\x39\xA6\x36"},  // ｱゔ: kana outside GBK
        {"\xF0\xA0\x80\x80", "\x95\x32\x82\x36"},  // U+20000, CJK Extension B
        {"\xE0\xB8\x81", "\x81\x32\xCE\x39"},      // Thai
        {"\xE2\x82\xAC", "\xA2\xE3"},              // the euro sign
        {"\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},  // U+10FFFF, the last code
        {kNiHaoUtf8.substr(0, 3) + kEmojiUtf8 + kNiHaoUtf8.substr(3),
         kNiHaoGbk.substr(0, 2) + kEmoji + kNiHaoGbk.substr(2)},
        {"\xEF\xBB\xBF" + kNiHaoUtf8, kNiHaoGbk},  // a leading byte-order mark is dropped
        {"\xEF\xBB\xBF", ""},                      // nothing but the mark
        {"x\xEF\xBB\xBF", "x\x84\x31\x95\x33"},    // inside the text it is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGb18030(c.in), c.expected) << testing::PrintToString(c.in);
    }
}

// The strict conversion fails on these; the lenient decoding keeps what it can, and "?"
// stands only for what was invalid.
TEST(Utf8ToGb18030Test, DecodesInvalidInputLeniently) {
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a?b"},  // never a UTF-8 byte
        {"a\x80"
         "b",
         "a?b"},                                       // stray continuation byte
        {"\xE4\xBD", "?"},                             // cut short at the end
        {"\xE4\xBDx" + kNiHaoUtf8, "?x" + kNiHaoGbk},  // cut short in the middle
        {"\xC0\x80", "??"},                            // overlong NUL
        {"\xED\xA0\x80", "???"},                       // an encoded surrogate
        {"\xF4\x90\x80\x80", "????"},                  // beyond U+10FFFF
        {"\xF0\x9F\x98", "?"},                         // an emoji cut short
        {"\xFF" + kEmojiUtf8 + kHangulUtf8, "?" + kEmoji + kHangul},
        {"\xEF\xBB\xBF\xFF", "?"},
        // Private-use characters that glibc's GB18030 table has no code for.
        {"a\xEE\x9E\x8D"
         "b",
         "a?b"},                                      // U+E78D
        {"\xEE\xA1\xA4" + kEmojiUtf8, "?" + kEmoji},  // U+E864
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGb18030(c.in), c.expected) << testing::PrintToString(c.in);
    }
}

TEST(Gb18030ToUtf8Test, ConvertsValidGb18030Only) {
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {kNiHaoGbk, kNiHaoUtf8},
        {kEmoji + kHangul, kEmojiUtf8 + kHangulUtf8},
        {"\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
        {kNiHaoGbk + "\xC4", ""},  // a lead byte without its second byte
        {"\xC4", ""},
        {"\xA1\x7F", ""},              // no second byte
        {"\xA1\x40", "\xEE\x93\x86"},  // GBK's user-defined area reads as private use
        {"\xFF", ""},
        {kEmoji.substr(0, 3), ""},  // a four-byte code cut short
        {kEmoji.substr(0, 2), ""},
        {"\x84\x31\xA5\x30", ""},  // after the last code of the BMP: no character
        {"\xE3\x32\x9A\x36", ""},  // after U+10FFFF
        {std::string("\xC4\xE3\0\xFF", 4), "\xE4\xBD\xA0"},  // up to the first NUL
        // GBK wrote the euro sign as one byte; it reads as before, also beside other codes.
        {"\x80", "\xE2\x82\xAC"},
        {"a\x80" + kEmoji + "\x80", "a\xE2\x82\xAC" + kEmojiUtf8 + "\xE2\x82\xAC"},
        {"\x81\x80", "\xE4\xBA\x90"},  // 0x80 as a second byte is part of a character
        {"\x80\xFF", ""},
        // Two-byte codes before a four-byte one or a code that is none: the whole text decides.
        {kNiHaoGbk + "x" + kEmoji + kNiHaoGbk, kNiHaoUtf8 + "x" + kEmojiUtf8 + kNiHaoUtf8},
        {kNiHaoGbk + "\xA1\x7F", ""},
        {kNiHaoGbk + "\xC4\x30", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gb18030ToUtf8(c.in), c.expected) << testing::PrintToString(c.in);
    }
}

// The system's GBK converter decodes what the program wrote while GBK was its code page.
std::string DecodeWithGbk(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    char* src = const_cast<char*>(bytes.data());
    size_t srcLeft = bytes.size();
    char buffer[16];
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    return rc == static_cast<size_t>(-1) ? std::string() : std::string(buffer, dst);
}

// Every text written as GBK reads as the same characters, and those characters are written
// back as the same bytes (the euro sign excepted: it takes its GB18030 code).
TEST(CodepageTest, ReadsAndWritesEveryGbkCharacterAsBefore) {
    size_t characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = DecodeWithGbk(gbk);
            if (utf8.empty()) {
                continue;  // not a character
            }
            ++characters;
            ASSERT_EQ(Gb18030ToUtf8(gbk), utf8) << lead << " " << trail;
            ASSERT_EQ(Utf8ToGb18030(utf8), gbk) << lead << " " << trail;
        }
    }
    EXPECT_EQ(characters, 21791u);
    EXPECT_EQ(Gb18030ToUtf8("\x80"), DecodeWithGbk("\x80"));
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

bool IsUncodedPrivateUse(char32_t cp) {
    static const std::u32string kUncoded =
        U"\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796\uE816\uE817"
        U"\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854\uE855\uE864";
    return kUncoded.find(cp) != std::u32string::npos;
}

// Every Unicode character beyond ASCII has a code that the character-boundary rule reads as
// one character, and that converts back to the same character.
TEST(CodepageTest, EveryCharacterHasOneCodeThatReadsBack) {
    size_t fourByte = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || IsUncodedPrivateUse(cp)) {
            continue;
        }
        const std::string utf8 = EncodeUtf8(cp);
        const std::string code = Utf8ToGb18030("a" + utf8).substr(1);  // U+FEFF leads no text
        ASSERT_TRUE(code.size() == 2 || code.size() == 4) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(CharLength(code, 0), code.size()) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(Gb18030ToUtf8(code), utf8) << std::hex << static_cast<uint32_t>(cp);
        fourByte += code.size() == 4;
    }
    EXPECT_GT(fourByte, 1000000u);
    EXPECT_EQ(Utf8ToGb18030(EncodeUtf8(0xE78D)), "?");
}

TEST(DecodeUnicodeEscapesTest, DecodesEscapesAndPairs) {
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\\u4f60\\u597D", kNiHaoGbk},  // either case of hex digit
        {"a\\u4F60b",
         "a\xC4\xE3"
         "b"},
        {"\\u0041\\u007a", "Az"},
        {"\\u00e9", "\xA8\xA6"},
        {"\\ud83d\\ude00", kEmoji},  // a surrogate pair names one character
        {"\\uD83D\\uDE00x", kEmoji + "x"},
        {"\\ud55c\\uae00", kHangul},
        {"\\u4f60\\ud83d\\ude00\\u597d", "\xC4\xE3" + kEmoji + "\xBA\xC3"},
        {"\\ud840\\udc00", "\x95\x32\x82\x36"},  // U+20000
        {"\\u0e01", "\x81\x32\xCE\x39"},         // Thai
        {"\\ud83d", "?"},                        // lone surrogates
        {"\\ud83dx", "?x"},
        {"\\ude00\\ud83d", "??"},
        {"\\ud83d\\u0041", "?A"},
        {"\\ud83d\\ud83d\\ude00", "?" + kEmoji},
        {"\\u0000x", "?x"},  // a NUL would end the text
        {"\\ue78d", "?"},    // private use without a GB18030 code
        {"\\u12", "\\u12"},  // too short
        {"\\u12G4", "\\u12G4"},
        {"\\", "\\"},
        {"a\\", "a\\"},
        {"\\n\\t\\\"", "\\n\\t\\\""},  // other escapes stay
        {"\\U0001F600", "\\U0001F600"},
        {"\\\\u4f60", "\\\\u4f60"},  // an escaped backslash starts no escape
        {"\\\\\\u4f60", "\\\\\xC4\xE3"},
        {"\x81\\u4f60", "\x81\\u4f60"},  // 0x5C here is the trail byte of "\x81\x5C"
        {"\xC4\xE3\\u4f60", "\xC4\xE3\xC4\xE3"},
        {kEmoji + "\\ud83d\\ude00" + kEmoji, kEmoji + kEmoji + kEmoji},
        {"\xC4", "\xC4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUnicodeEscapes(c.in), c.expected) << c.in;
    }
}

// Long runs of escapes, and escapes between plain characters, over a text of a megabyte.
TEST(DecodeUnicodeEscapesTest, TakesMegabytes) {
    std::string escaped;
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
        escaped += "\\u4f60\\ud83d\\ude00a\\u597d";
        expected += "\xC4\xE3" + kEmoji + "a\xBA\xC3";
    }
    EXPECT_EQ(DecodeUnicodeEscapes(escaped), expected);
}

TEST(Gb18030Test, ConvertsOurLiterals) {
    EXPECT_EQ(Gb18030(u8"完成"), "\xCD\xEA\xB3\xC9");
    EXPECT_EQ(Gb18030(u8"你好"), kNiHaoGbk);
    EXPECT_EQ(Gb18030(u8"😀"), kEmoji);
    EXPECT_EQ(Gb18030("Brevink"), "Brevink");
    EXPECT_EQ(Gb18030(""), "");
}

// The lookup workers convert at the same time, each thread with its own converters.
TEST(CodepageTest, ConvertsFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(16, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 500; ++i) {
                failures[t] += Utf8ToGb18030(kNiHaoUtf8 + "\xFF") != kNiHaoGbk + "?";
                failures[t] += Utf8ToGb18030(kEmojiUtf8) != kEmoji;
                failures[t] += Gb18030ToUtf8(kNiHaoGbk) != kNiHaoUtf8;
                failures[t] += Gb18030ToUtf8(kEmoji + "\xFF") != "";
                failures[t] += DecodeUnicodeEscapes("\\u4f60\\ud83d\\ude00") != "\xC4\xE3" + kEmoji;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(16, 0));
}

TEST(CodepageTest, TakesMegabytes) {
    std::string utf8;
    for (int i = 0; i < 200000; ++i) {
        utf8 += kNiHaoUtf8 + kEmojiUtf8;
    }
    EXPECT_EQ(Utf8ToGb18030(utf8).size(), 1600000u);
    EXPECT_EQ(Utf8ToGb18030(utf8 + "\xFF").size(), 1600001u);
    EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030(utf8)), utf8);
}

// The characters of a u8"" literal as plain bytes.
std::string Bytes(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

TEST(LenientGb18030ToUtf8Test, AgreesWithTheConverterForEveryTwoByteCode) {
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;  // no trail byte: the lead byte stands alone
            }
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string converted = Gb18030ToUtf8(code);
            ASSERT_EQ(Gb18030ToUtf8Lenient(code), converted.empty() ? "\xEF\xBF\xBD" : converted)
                << lead << " " << trail;
            if (!converted.empty()) {
                all += code + "a";
            }
        }
    }
    EXPECT_EQ(Gb18030ToUtf8Lenient(all), Gb18030ToUtf8(all));  // a whole text in one go, too
}

TEST(LenientGb18030ToUtf8Test, KeepsWhatItCanOfTextThatIsNotValid) {
    const std::string text = "a" + Gb18030(u8"中🔥") + "\x80" + "b\xD6";
    EXPECT_EQ(Gb18030ToUtf8Lenient(text), Bytes(u8"a中🔥€b\uFFFD"));
    EXPECT_EQ(Gb18030ToUtf8Lenient(""), "");
    std::string out = "x";
    AppendGb18030ToUtf8Lenient(Gb18030(u8"页"), out);
    EXPECT_EQ(out, Bytes(u8"x页"));
}

TEST(IsUtf8Test, RefusesOverlongFormsSurrogatesAndGb18030) {
    EXPECT_TRUE(IsUtf8(Bytes(u8"中文🔥")));
    EXPECT_FALSE(IsUtf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsUtf8(Gb18030(u8"中文")));
}

}  // namespace
}  // namespace brevink
