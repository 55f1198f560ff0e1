// The disavow file for the ticked rows: its URL and "domain:" lines, what it leaves out and
// counts, and the format's limits.
#include "table/disavow_file.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using Lines = std::vector<std::string>;

RowSpec Ticked(std::string url) {
    return RowSpec(std::move(url), "", "", -1, true);
}

// The lines of the file that are not comments.
Lines Body(const DisavowFile& file) {
    Lines lines;
    for (const std::string& line : SplitText(file.text, "\n")) {
        if (!line.starts_with("#")) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(DisavowFile, OneLinePerTickedUrlInDisplayOrderUnderAHeader) {
    LinkTable table;
    AddRows(table, {Ticked("http://a.example/1"), RowSpec("http://b.example/2"),
                    Ticked(Gbk(u8"http://中文.example/页")), Ticked("c.example/3")});
    ASSERT_TRUE(table.ApplyOrder({3, 2, 1, 0}, table.Generation()));
    const DisavowFile file = BuildDisavowFile(table, {Gbk(u8"站点.example"), "2026-12-12"});
    EXPECT_TRUE(file.text.starts_with(
        "# Disavow file written by Brevink\n# site: " + GbkToUtf8(Gbk(u8"站点.example")) +
        "\n# date: 2026-12-12\n# ticked links: 3; URL lines: 3; domain lines: 0\n"))
        << file.text;
    EXPECT_EQ(Body(file), (Lines{"c.example/3", GbkToUtf8(Gbk(u8"http://中文.example/页")),
                                 "http://a.example/1"}));
    EXPECT_EQ(file.urlLines, 3u);
    EXPECT_EQ(file.lines, 5u + 3u);
    EXPECT_FALSE(file.OverLimits());
}

// "domain:" stands for the host and every host under it, so it is written only where every
// row of those hosts is ticked (and none is kept); the topmost such host takes the rows under it.
TEST(DisavowFile, WholeHostsBecomeDomainLines) {
    LinkTable table;
    AddRows(table, {Ticked("http://all.example/1"), Ticked("https://ALL.example:8080/2"),
                    Ticked("http://sub.all.example/3"), Ticked("http://part.example/1"),
                    RowSpec("http://part.example/2"), Ticked("http://x.mixed.example/1"),
                    RowSpec("http://y.mixed.example/1"), Ticked("http://mixed.example/1"),
                    Ticked("http://kept.example/1"), Ticked("http://a.keeper.example/1"),
                    Ticked("http://keeper.example/2"), Ticked("nodot")});
    const std::unordered_set<std::string> kept{"a.keeper.example", "kept.example"};
    DisavowFileOptions options{"s", "d", true, &kept};
    const DisavowFile file = BuildDisavowFile(table, options);
    EXPECT_EQ(Body(file),
              (Lines{"domain:all.example", "http://part.example/1", "domain:x.mixed.example",
                     "http://mixed.example/1", "http://keeper.example/2", "nodot"}));
    EXPECT_EQ(file.domainLines, 2u);
    EXPECT_EQ(file.urlLines, 4u);
    EXPECT_EQ(file.kept, 2u);

    options.wholeHosts = false;
    EXPECT_EQ(Body(BuildDisavowFile(table, options)).size(), 8u);
}

TEST(DisavowFile, UrlsBeyondTheFormatAreLeftOutAndCounted) {
    const std::string path(2048 - std::string("http://a.example/").size(), 'p');
    const std::string longest = "http://a.example/" + path;
    // The limit counts characters: over 2,048 bytes of two-byte characters may still fit.
    std::string chinese = "http://a.example/";
    while (chinese.size() < 2048 + 1000) {
        chinese += Gbk(u8"中");
    }
    LinkTable table;
    AddRows(table, {Ticked(longest), Ticked(longest + "q"), Ticked("http://b.example/\r\nx"),
                    Ticked(""), Ticked(chinese)});
    const DisavowFile file = BuildDisavowFile(table, {});
    EXPECT_EQ(Body(file), (Lines{longest, GbkToUtf8(chinese)}));
    EXPECT_EQ(file.tooLong, 1u);
    EXPECT_EQ(file.broken, 2u);
    EXPECT_NE(
        file.text.find(
            "# left out: 1 over 2048 characters, 2 empty or with line breaks, 0 on the keep-list"),
        std::string::npos);
}

TEST(DisavowFile, MoreThanTheFormatsLinesOrBytesIsOverItsLimits) {
    LinkTable table;
    std::vector<RowSpec> rows;
    for (size_t i = 0; i < kDisavowMaxLines - 5; ++i) {
        rows.push_back(Ticked("h.example/" + std::to_string(i)));
    }
    AddRows(table, rows);
    const DisavowFile atLimit = BuildDisavowFile(table, {});
    EXPECT_EQ(atLimit.lines, kDisavowMaxLines);
    EXPECT_LT(atLimit.text.size(), kDisavowMaxBytes);
    EXPECT_FALSE(atLimit.OverLimits());
    AddRows(table, {Ticked("http://h.example/one-more")});
    EXPECT_TRUE(BuildDisavowFile(table, {}).OverLimits());

    LinkTable big;
    AddRows(big, std::vector<RowSpec>(1100, Ticked("http://h.example/" + std::string(2000, 'x'))));
    const DisavowFile bytes = BuildDisavowFile(big, {});
    EXPECT_LT(bytes.lines, kDisavowMaxLines);
    EXPECT_GT(bytes.text.size(), kDisavowMaxBytes);
    EXPECT_TRUE(bytes.OverLimits());
}

}  // namespace
}  // namespace brevink
