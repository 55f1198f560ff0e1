// Lines of the files users bring: the encodings (a mark, or each line's own bytes), line
// breaks at every place of the chunks they are read in, lines past the cap, and read failures.
#include "formats/file_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/utf16_bytes.h"
#include "web/codepage.h"

namespace brevink {
namespace {

std::string S(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

using test::Utf16;

struct Read {
    std::vector<std::string> texts;
    std::vector<int> flags;  // 0 clean, 1 damaged, 2 too long
    FileEncoding encoding = FileEncoding::Utf8;
};

// Drains the reader and checks that line numbers run 1, 2, 3 with no gap, passed-over long lines
// included; the flag takes tooLong before damaged. Encoding is read after the last line, so the
// expected value is the one for the whole input.
Read ReadAll(FileLines lines) {
    Read read;
    FileLine line;
    size_t number = 0;
    while (lines.Next(line)) {
        EXPECT_EQ(line.number, ++number);
        read.texts.push_back(line.text);
        read.flags.push_back(line.tooLong ? 2 : line.damaged ? 1 : 0);
    }
    EXPECT_FALSE(lines.Failed());
    read.encoding = lines.Encoding();
    return read;
}

TEST(FileLines, EachEncodingReadsTheSameLinesAtEveryChunkSize) {
    // Every expected text below is in GB18030 whatever the file's encoding, so this one byte
    // string serves all the cases.
    const std::string chinese = Gb18030(u8"中文🔥");
    // A damaged character comes out as ? with flag 1, while a NUL byte becomes 0x1A with no flag;
    // a mark alone or no bytes at all gives no lines.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
        std::vector<int> flags;
        FileEncoding encoding;
    } cases[] = {
        {"utf-8 mark",
         "\xEF\xBB\xBF" + S(u8"a中文🔥\r\nb\n"),
         {"a" + chinese, "b"},
         {0, 0},
         FileEncoding::Utf8},
        {"utf-8 no mark, no last break",
         S(u8"中文🔥\nx.example"),
         {chinese, "x.example"},
         {0, 0},
         FileEncoding::Utf8},
        {"ascii", "a\r\n\r\nb\n", {"a", "", "b"}, {0, 0, 0}, FileEncoding::Utf8},
        {"gb18030 mark",
         "\x84\x31\x95\x33" + chinese + "\n",
         {chinese},
         {0},
         FileEncoding::Gb18030},
        {"gb18030 no mark",
         "a\n" + chinese + "\r\n",
         {"a", chinese},
         {0, 0},
         FileEncoding::Gb18030},
        {"each line its own",
         chinese + "\n" + S(u8"中文🔥"),
         {chinese, chinese},
         {0, 0},
         FileEncoding::Utf8AndGb18030},
        {"utf-16le mark",
         Utf16(u"a中文🔥\r\nb\n", false),
         {"a" + chinese, "b"},
         {0, 0},
         FileEncoding::Utf16Le},
        {"utf-16be mark",
         Utf16(u"a中文🔥\r\nb", true),
         {"a" + chinese, "b"},
         {0, 0},
         FileEncoding::Utf16Be},
        {"utf-16 lone surrogate",
         Utf16(u"a\xD800z\nb", false),
         {"a?z", "b"},
         {1, 0},
         FileEncoding::Utf16Le},
        {"utf-16 cut unit", Utf16(u"ab", false) + "c", {"ab?"}, {1}, FileEncoding::Utf16Le},
        {"utf-16 break byte inside a unit",
         Utf16(u"\u0A00\u0D0A", true),
         {Gb18030(u8"\u0A00\u0D0A")},
         {0},
         FileEncoding::Utf16Be},
        {"broken utf-8 after a mark",
         "\xEF\xBB\xBF"
         "a\xC3(b\n",
         {"a?(b"},
         {1},
         FileEncoding::Utf8},
        {"a nul spoils its own line",
         std::string("a\0b\nc", 5),
         {"a\x1A"
          "b",
          "c"},
         {0, 0},
         FileEncoding::Utf8},
        {"a mark alone", "\xEF\xBB\xBF", {}, {}, FileEncoding::Utf8},
        {"empty", "", {}, {}, FileEncoding::Utf8},
    };
    for (const auto& c : cases) {
        // Chunk sizes 1, 2, 3 and 5 put the chunk boundaries inside marks, multi-byte characters,
        // UTF-16 units and CR LF pairs at every offset; 64 KiB reads each input in one go.
        for (const size_t chunk : {1, 2, 3, 5, 64 * 1024}) {
            const Read read = ReadAll(FileLines::OfBytes(c.bytes, chunk));
            EXPECT_EQ(read.texts, c.texts) << c.name << " chunk " << chunk;
            EXPECT_EQ(read.flags, c.flags) << c.name << " chunk " << chunk;
            EXPECT_EQ(read.encoding, c.encoding) << c.name << " chunk " << chunk;
        }
    }
}

TEST(FileLines, ALinePastTheCapIsPassedOverAndNamed) {
    const std::string longLine(25, 'x');
    for (const size_t chunk : {1, 4, 64}) {
        Read read =
            ReadAll(FileLines::OfBytes("short\n" + longLine + "\r\nafter\n" + longLine, chunk, 10));
        EXPECT_EQ(read.texts, (std::vector<std::string>{"short", "", "after", ""})) << chunk;
        EXPECT_EQ(read.flags, (std::vector<int>{0, 2, 0, 2})) << chunk;
        // Exactly the cap is still a line.
        read = ReadAll(FileLines::OfBytes(std::string(10, 'y') + "\n", chunk, 10));
        EXPECT_EQ(read.flags, (std::vector<int>{0})) << chunk;
    }
    // Thirty 中 exceed the cap in UTF-16 and in GB18030 alike; chunk 3 splits code units across
    // reads, and the final ok is still read even without a break.
    const Read utf16 = ReadAll(
        FileLines::OfBytes(Utf16(u"ok\n" + std::u16string(30, u'中') + u"\nok", false), 3, 10));
    EXPECT_EQ(utf16.flags, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(utf16.texts.back(), "ok");
}

TEST(FileLines, AFileThatCannotBeReadSaysWhy) {
    // A missing file reports failure before any Next, and Next then gives nothing.
    FileLines missing = FileLines::OfFile("/nonexistent/list.txt");
    FileLine line;
    EXPECT_TRUE(missing.Failed());
    EXPECT_FALSE(missing.Next(line));
    EXPECT_FALSE(missing.Why().empty());

    // A directory path is checked through Next: no line comes back and a reason is set.
    FileLines folder = FileLines::OfFile(std::filesystem::temp_directory_path().string());
    EXPECT_FALSE(folder.Next(line));
    EXPECT_TRUE(folder.Failed());
    EXPECT_FALSE(folder.Why().empty());

    // A failure in the middle: what came before is read, then the reader stops.
    int calls = 0;
    // The reader takes a callback that fills the buffer and returns the byte count, or -1 with the
    // reason in why. Here the first call gives a\nb and the second fails.
    FileLines broken([&](char* buffer, size_t, std::string& why) -> long {
        if (++calls > 1) {
            why = "Input/output error";
            return -1;
        }
        // Three bytes, so the literal's closing NUL is not copied.
        std::copy_n("a\nb", 3, buffer);
        return 3;
    });
    std::vector<std::string> texts;
    while (broken.Next(line)) {
        texts.push_back(line.text);
    }
    // b has no break, yet it is delivered before the failure stops the reader.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(broken.Failed());
    EXPECT_EQ(broken.Why(), "Input/output error");
}

TEST(FileLines, ReadsAFileOnDisk) {
    const std::string path = std::filesystem::temp_directory_path() /
                             ("brevink-lines-" + std::to_string(getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << Utf16(u"http://a.example/\r\n中文\r\n", false);
    const Read read = ReadAll(FileLines::OfFile(path));
    // The file is removed before the checks, so it is gone whatever they find.
    std::filesystem::remove(path);
    EXPECT_EQ(read.texts, (std::vector<std::string>{"http://a.example/", Gb18030(u8"中文")}));
    EXPECT_EQ(read.encoding, FileEncoding::Utf16Le);
    EXPECT_EQ(EncodingName(read.encoding), "UTF-16LE");
}

}  // namespace
}  // namespace brevink
