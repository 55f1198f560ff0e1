// The disavow file for the ticked rows: its URL and "domain:" lines, what it leaves out and
// counts, and the format's limits.
#include "formats/disavow_file.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using Lines = std::vector<std::string>;

RowSpec Ticked(std::string url) {
    return RowSpec{.url = std::move(url), .checked = true};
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
                    Ticked(Gb18030(u8"http://中文.example/页")), Ticked("c.example/3")});
    ASSERT_TRUE(table.ApplyOrder({3, 2, 1, 0}, table.Generation()));
    const DisavowFile file = BuildDisavowFile(table, {Gb18030(u8"站点.example"), "2026-12-12"});
    EXPECT_TRUE(file.text.starts_with(
        "# Disavow file written by Brevink\n# site: " + Gb18030ToUtf8(Gb18030(u8"站点.example")) +
        "\n# date: 2026-12-12\n# ticked links: 3; URL lines: 3; domain lines: 0\n"))
        << file.text;
    EXPECT_EQ(Body(file), (Lines{"c.example/3", Gb18030ToUtf8(Gb18030(u8"http://中文.example/页")),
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
    const KeepRules kept{{"a.keeper.example", "kept.example"}, {}};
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

struct FormCase {
    std::string url;  // internal code page
    std::string host;
    bool kept;
    bool domainLine;  // "domain:" + host is written (else the URL, unless kept or refused)
};

// The keep-list: hosts kept exactly, "keptdomain.org" with its subdomains.
const KeepRules& FormKeepRules() {
    static const KeepRules rules{{"kept.com", "sub.kept2.com", "[::1]", "xn--fsqu00a.com"},
                                 {"keptdomain.org"}};
    return rules;
}

class DisavowFormTest : public ::testing::TestWithParam<FormCase> {};

// Each URL form alone in a table, ticked, with "domain:" lines asked for: the row is kept out
// when its host is kept, a "domain:" line names the parsed host only and never one under which
// something is kept, and a URL with no host is counted, never written.
TEST_P(DisavowFormTest, KeptOrDomainLineOrUrlByTheParsedHost) {
    const FormCase& c = GetParam();
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    LinkTable table;
    AddRows(table, {Ticked(c.url)});
    const DisavowFile file = BuildDisavowFile(table, {"s", "d", true, &FormKeepRules()});
    Lines expected;
    if (c.host.empty() || c.kept) {
        expected = {};
    } else if (c.domainLine) {
        expected = {"domain:" + c.host};
    } else {
        expected = {Gb18030ToUtf8(c.url)};
    }
    EXPECT_EQ(Body(file), expected) << c.url;
    EXPECT_EQ(file.kept, c.kept ? 1u : 0u) << c.url;
    EXPECT_EQ(file.unparsed, c.host.empty() ? 1u : 0u) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DisavowFormTest,
    ::testing::Values(
        FormCase{"http://kept.com?x=1", "kept.com", true, false},
        FormCase{"http://kept.com#frag", "kept.com", true, false},
        FormCase{"http://kept.com./f", "kept.com", true, false},
        FormCase{"http://user@kept.com/g", "kept.com", true, false},
        FormCase{"http://user:pw@KEPT.COM:8080/g", "kept.com", true, false},
        FormCase{"http://evil.com:80@kept.com/h", "kept.com", true, false},
        FormCase{"http://kept.com:80@evil.com/i", "evil.com", false, true},
        FormCase{"http://EVIL2.com.:81/?q", "evil2.com", false, true},
        FormCase{"http://kept.com\\@evil.com/", "", false, false},
        FormCase{"http://a..kept.com/", "", false, false},
        // A kept host under a domain: no "domain:" line for the domain, the kept host's rows
        // out, a host under the kept one not kept (hosts are kept exactly).
        FormCase{"http://kept2.com/x", "kept2.com", false, false},
        FormCase{"http://sub.kept2.com/x", "sub.kept2.com", true, false},
        FormCase{"http://a.sub.kept2.com/x", "a.sub.kept2.com", false, true},
        FormCase{"http://keptdomain.org./x", "keptdomain.org", true, false},
        FormCase{"http://a.b.KeptDomain.org/x", "a.b.keptdomain.org", true, false},
        FormCase{"http://notkeptdomain.org/x", "notkeptdomain.org", false, true},
        // IP literals: kept by address, never a "domain:" line.
        FormCase{"http://[::1]:8080/x", "[::1]", true, false},
        FormCase{"http://[0:0::1]/x", "[::1]", true, false},
        FormCase{"http://[::2]/x", "[::2]", false, false},
        FormCase{"http://127.0.0.1/x", "127.0.0.1", false, false},
        // Internationalised names, raw, as A-labels and percent-encoded.
        FormCase{Gb18030(u8"http://例子.com/页"), "xn--fsqu00a.com", true, false},
        FormCase{"http://XN--FSQU00A.com/", "xn--fsqu00a.com", true, false},
        FormCase{"http://%E4%BE%8B%E5%AD%90.com/", "xn--fsqu00a.com", true, false},
        FormCase{Gb18030(u8"http://例子.中国/"), "xn--fsqu00a.xn--fiqs8s", false, true},
        FormCase{"http://%C0%FD%D7%D3.com/", "", false, false},
        // Percent-encoded ASCII.
        FormCase{"http://%6Bept.com/", "kept.com", true, false},
        FormCase{"http://ex%2Eample.com/", "ex.ample.com", false, true},
        // Never a "domain:" line for a public suffix.
        FormCase{"http://com.cn/x", "com.cn", false, false},
        FormCase{"http://shop.example.com.cn/x", "shop.example.com.cn", false, true}));

// With a large keep-list, each "domain:" candidate is one look-up; the answers are those of
// the rules: nothing kept under the host, whatever else is kept.
TEST(DisavowFile, DomainLinesAgainstALargeKeepList) {
    KeepRules kept;
    for (int i = 0; i < 50000; ++i) {
        kept.hosts.insert("h" + std::to_string(i) + ".kept" + std::to_string(i % 100) + ".com");
    }
    kept.domains.insert("d.free.com");
    LinkTable table;
    AddRows(table, {Ticked("http://kept5.com/1"), Ticked("http://x.kept5.com/2"),
                    Ticked("http://free.com/3"), Ticked("http://y.d.free.com/4"),
                    Ticked("http://h7.kept7.com/5"), Ticked("http://a.h7.kept7.com/6")});
    const DisavowFile file = BuildDisavowFile(table, {"s", "d", true, &kept});
    EXPECT_EQ(Body(file), (Lines{"http://kept5.com/1", "domain:x.kept5.com", "http://free.com/3",
                                 "domain:a.h7.kept7.com"}));
    EXPECT_EQ(file.kept, 2u);
    for (const char* domain : {"kept5.com", "com", "free.com", "h7.kept7.com", "x.d.free.com"}) {
        EXPECT_TRUE(kept.KeepsSomethingUnder(domain)) << domain;
        EXPECT_TRUE(KeptUnderIndex(kept).KeepsSomethingUnder(domain)) << domain;
    }
    for (const char* domain : {"x.kept5.com", "a.h7.kept7.com", "kept100.com", "ree.com", ""}) {
        EXPECT_FALSE(kept.KeepsSomethingUnder(domain)) << domain;
        EXPECT_FALSE(KeptUnderIndex(kept).KeepsSomethingUnder(domain)) << domain;
    }
}

TEST(DisavowFile, UnparsedRowsAreCountedInTheHeader) {
    LinkTable table;
    AddRows(table, {Ticked("http://a..b/"), Ticked("javascript:x"), Ticked("http://ok.example/")});
    const DisavowFile file = BuildDisavowFile(table, {});
    EXPECT_EQ(Body(file), (Lines{"http://ok.example/"}));
    EXPECT_EQ(file.unparsed, 2u);
    EXPECT_NE(file.text.find("0 on the keep-list, 2 whose address could not be parsed\n"),
              std::string::npos)
        << file.text;
}

TEST(DisavowFile, UrlsBeyondTheFormatAreLeftOutAndCounted) {
    const std::string path(2048 - std::string("http://a.example/").size(), 'p');
    const std::string longest = "http://a.example/" + path;
    // The limit counts characters: over 2,048 bytes of two-byte characters may still fit.
    std::string chinese = "http://a.example/";
    while (chinese.size() < 2048 + 1000) {
        chinese += Gb18030(u8"中");
    }
    LinkTable table;
    AddRows(table, {Ticked(longest), Ticked(longest + "q"), Ticked("http://b.example/\r\nx"),
                    Ticked(""), Ticked(chinese)});
    const DisavowFile file = BuildDisavowFile(table, {});
    EXPECT_EQ(Body(file), (Lines{longest, Gb18030ToUtf8(chinese)}));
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
