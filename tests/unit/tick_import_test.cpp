// Tick lists read from files of other programs and of our own exports, and the rows they tick.
#include "formats/tick_import.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/csv_export.h"
#include "formats/disavow_file.h"
#include "support/link_rows.h"
#include "support/utf16_bytes.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using test::TicksOf;
using Texts = std::vector<std::string>;

// Copies the bytes of a UTF-8 literal into a std::string, so u8 test text can be joined with plain
// strings and compared with the entries the reader gives.
std::string Utf8(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

using test::Utf16;

// One file's bytes and what reading them should give. The entries come in file order, each with
// its prefix. The unreadable numbers count lines from 1: in the public-suffix case, "domain:com"
// on the first line gives 1.
struct ReadCase {
    const char* name;
    std::string bytes;
    Texts entries;  // "d:" a domain, "u:" a URL's key
    std::vector<size_t> unreadable;
    // The plain ASCII cases expect UTF-8, so only the other cases set this.
    FileEncoding encoding = FileEncoding::Utf8;
};

class ReadTickListTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTickListTest, NamesItsUrlsAndDomainsAndTheLinesItCannotRead) {
    const ReadCase& c = GetParam();
    Texts entries;
    FileLines lines = FileLines::OfBytes(c.bytes, 7);
    // Collects each entry the reader hands back as "d:" or "u:" plus its name, so one vector
    // checks both the kind and the order of the entries.
    const LinesReport report = ReadTickEntries(lines, [&](const TickEntry& entry) {
        entries.push_back((entry.domain ? "d:" : "u:") + entry.name);
    });
    EXPECT_EQ(entries, c.entries);
    // The report keeps at most the first five unreadable line numbers, while the count below
    // covers them all. The public-suffix case has eight unreadable lines, so it expects {1, 2, 3,
    // 4, 5} here and 8 below.
    EXPECT_EQ(report.firstUnreadable,
              std::vector<size_t>(c.unreadable.begin(),
                                  c.unreadable.begin() + std::min<size_t>(5, c.unreadable.size())));
    EXPECT_EQ(report.unreadable, c.unreadable.size());
    EXPECT_EQ(report.read, entries.size());
    // Every line lands in exactly one of three counts: passed (the comments and blanks of the
    // cases), read, or unreadable.
    EXPECT_EQ(report.lines, report.passed + report.read + report.unreadable);
    EXPECT_EQ(report.encoding, c.encoding);
    // Unreadable lines alone never fail the read; they are only counted.
    EXPECT_FALSE(report.failed);
}

// The same URL as GB18030 bytes. Its expected key writes the host as its A-label and keeps the
// path as UTF-8, so the UTF-8, UTF-16 and GB18030 cases all expect one key.
const std::string kChineseUrl = Gb18030(u8"http://中文.example/页");
const std::string kChineseKey = "http://xn--fiq228c.example/" + Utf8(u8"页");

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTickListTest,
    ::testing::Values(
        ReadCase{"GoogleFormat",
                 "# disavow\n#domain:commented.example\nhttp://a.example/1\n\n  "
                 "domain:Spam.EXAMPLE  \nDOMAIN:x.example\nhttps://b.example/2 \n",
                 {"u:http://a.example/1", "d:spam.example", "d:x.example", "u:https://b.example/2"},
                 {}},
        ReadCase{"DomainLinesMustNameADomainUnderAPublicSuffix",
                 "domain:com\ndomain:x.com:8080\ndomain:*.x.com\ndomain:https://x/\n"
                 "domain:co.uk\ndomain:\ndomain:has space.example\ndomain:blogspot.com\n"
                 "domain:X.com.\ndomain:sub.example.co.uk\n",
                 {"d:x.com", "d:sub.example.co.uk"},
                 {1, 2, 3, 4, 5, 6, 7, 8}},
        ReadCase{"UrlFormsInTheirOneForm",
                 "HTTP://Kept.COM./x\nhttp://user:pw@kept.com/y#frag\nhttp://kept.com:80/z\n"
                 "https://kept.com:8443/q?x=1\nhttp://evil.com:80@kept.com/h\nkept.com?x=1\n",
                 {"u:http://kept.com/x", "u:http://kept.com/y", "u:http://kept.com/z",
                  "u:https://kept.com:8443/q?x=1", "u:http://kept.com/h", "u:http://kept.com/?x=1"},
                 {}},
        ReadCase{"UnicodeHostsAsTheirALabels",
                 Utf8(u8"domain:中文.example\nhttp://中文.example/页\n"),
                 {"d:xn--fiq228c.example", "u:" + kChineseKey},
                 {}},
        ReadCase{"Utf16LeWithAMark",
                 Utf16(u"http://a.example/1\r\ndomain:中文.example\r\n", false),
                 {"u:http://a.example/1", "d:xn--fiq228c.example"},
                 {},
                 FileEncoding::Utf16Le},
        ReadCase{"Utf16BeWithAMark",
                 Utf16(u"# list\ndomain:b.example\n", true),
                 {"d:b.example"},
                 {},
                 FileEncoding::Utf16Be},
        ReadCase{"Gb18030WithoutAMark",
                 kChineseUrl + "\r\nplain.example\r\n",
                 {"u:" + kChineseKey, "u:http://plain.example/"},
                 {},
                 FileEncoding::Gb18030},
        ReadCase{"Gb18030WithAMark",
                 "\x84\x31\x95\x33" + kChineseUrl + "\n",
                 {"u:" + kChineseKey},
                 {},
                 FileEncoding::Gb18030},
        ReadCase{"JunkLines",
                 "http://a.example/1\nnot a url\n" + Utf8(u8"这不是网址。") +
                     "\nnodot\nbin\x01ary.example\nnul" + std::string(1, '\0') +
                     ".example\nhttp://localhost/x\n\xEF\xBF\xBE\xC3(.example\n",
                 {"u:http://a.example/1", "u:http://localhost/x"},
                 {2, 3, 4, 5, 6, 8},
                 FileEncoding::Utf8AndGb18030},
        ReadCase{
            "CsvWithUrlColumn",
            "\xEF\xBB\xBF"
            "ID,Url,note\r\n1,http://a.example/1,x\r\n2,\"http://b.example/"
            "p,q\",\"multi\r\nline\"\r\n3,'-cmd.example,\r\n4\r\n\r\n5, http://c.example/ ,\r\n"
            "6,\"http://d.example/\nx\",\r\n",
            {"u:http://a.example/1", "u:http://b.example/p,q", "u:http://-cmd.example/",
             "u:http://c.example/"},
            {6, 9}},
        ReadCase{"CsvOfOurListColumn",
                 Utf8(u8"外链URL,锚文本\nhttp://a.example/1,a\n"),
                 {"u:http://a.example/1"},
                 {}},
        ReadCase{"CommaWithoutUrlColumnIsALine",
                 "http://a.example/x,y\n",
                 {"u:http://a.example/x,y"},
                 {}},
        ReadCase{"Empty", "", {}, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(ReadTickList, ALinePastTheCapIsUnreadableAndTheReadGoesOn) {
    const std::string list =
        "http://a.example/1\n" + std::string(kMaxLineBytes + 1, 'x') + "\nhttp://a.example/2\n";
    const TickList read = ReadTickList(list);
    EXPECT_EQ(read.urls.Size(), 2u);
    EXPECT_EQ(read.report.firstUnreadable, std::vector<size_t>{2});
}

// An address is no domain: its labels would take other addresses ("domain:0.0.1" and
// 10.0.0.1). Such lines are unreadable; a URL line of an address still names its row.
TEST(ApplyTickList, DomainLinesOfAddressesAreUnreadable) {
    LinkTable table;
    AddRows(table, {RowSpec("http://10.0.0.1/x"), RowSpec("http://1.2.3.4/y")});
    const TickList list =
        ReadTickList("domain:0.0.1\ndomain:1.2.3.4\ndomain:a.123\nhttp://1.2.3.4/y\n");
    EXPECT_EQ(list.report.unreadable, 3u);
    ApplyTickList(table, list, table.Generation());
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 1}));
}

// The URL forms that spammers write: each row is named by its parsed host and URL, never by a
// host cut by hand.
TEST(ApplyTickList, MatchesRowsByTheirParsedHostAndUrl) {
    // Thirteen rows whose positions index every ticks vector below. Some rows hide their host
    // behind a user part, a port, a fragment or a trailing dot.
    LinkTable table;
    AddRows(table,
            {RowSpec("http://kept.com?x=1"), RowSpec("http://kept.com#frag"),
             RowSpec("http://kept.com./f"), RowSpec("http://user@kept.com/g"),
             RowSpec("http://evil.com:80@kept.com/h"), RowSpec("http://kept.com:80@evil.com/i"),
             RowSpec("http://sub.kept.com/j"), RowSpec("http://notkept.com/k"),
             RowSpec("http://KEPT.COM/l"), RowSpec("http://xn--fiq228c.example/b"),
             RowSpec(Gb18030(u8"http://中文.example/b")), RowSpec("not a url at all"),
             RowSpec(" http://other.com/x ")});
    // A list text, the tick expected on each row, and how many of its lines matched at least one
    // row. In "a line per name, some twice" both evil.com lines count, giving 4, while
    // absent.example counts 0.
    const struct {
        const char* name;
        std::string list;
        std::vector<int> ticks;
        size_t matchedLines;
    } cases[] = {
        {"domain", "domain:kept.com\n", {1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0}, 1},
        {"public suffix", "domain:com\n", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"unicode domain",
         Utf8(u8"domain:中文.example\n"),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
         1},
        {"a-label domain",
         "domain:XN--FIQ228C.example\n",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
         1},
        {"urls",
         "http://kept.com/f\nhttp://KEPT.com.:80/l\nhttp://kept.com/?x=1\nhttp://other.com/x\n",
         {1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
         4},
        {"unicode url",
         Utf8(u8"http://中文.example/b\nhttp://absent.example/\n"),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
         1},
        {"a line per name, some twice",
         "domain:evil.com\ndomain:evil.com\nhttp://notkept.com/k\ndomain:sub.kept.com\n"
         "domain:absent.example\n",
         {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0},
         4},
    };
    for (const auto& c : cases) {
        // Each case expects only its own ticks, so every tick left by the previous case is cleared
        // first.
        table.Tick(TickOp::Uncheck, nullptr, table.Generation());
        const TickList list = ReadTickList(c.list);
        const TickImport result = ApplyTickList(table, list, table.Generation());
        EXPECT_EQ(TicksOf(table), c.ticks) << c.name;
        EXPECT_EQ(result.matchedLines, c.matchedLines) << c.name;
        // All rows start unticked, so the rows matched equal the ticks set. For "domain" that is
        // 7: kept.com and its subdomain, but not evil.com or notkept.com.
        EXPECT_EQ(result.matched,
                  static_cast<size_t>(std::count(c.ticks.begin(), c.ticks.end(), 1)))
            << c.name;
    }
}

TEST(ApplyTickList, CountsNewTicksAndLeavesAnEmptiedTableAlone) {
    LinkTable table;
    AddRows(table,
            {RowSpec("http://a.example/1"), RowSpec{.url = " http://a.example/2 ", .checked = true},
             RowSpec("http://a.example/1/more"), RowSpec("http://spam.example/x"),
             RowSpec("http://www.SPAM.example/y"), RowSpec("http://notspam.example/z"),
             RowSpec("http://example/none")});
    const TickList list = ReadTickList(
        "http://a.example/1\nhttp://a.example/2\nhttp://absent.example/\ndomain:spam.example\n");
    const TickImport result = ApplyTickList(table, list, table.Generation());
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 1, 0, 1, 1, 0, 0}));
    // Rows 0, 1, 3 and 4 match, but row 1 was already ticked, so 3 ticks are new. Three list lines
    // match, because absent.example names no row.
    EXPECT_EQ(result.matched, 4u);
    EXPECT_EQ(result.newly, 3u);
    EXPECT_EQ(result.matchedLines, 3u);

    table.Clear();
    AddRows(table, {RowSpec("http://a.example/1")});
    // One less than the current generation stands for a view from before the Clear, so nothing is
    // ticked.
    EXPECT_EQ(ApplyTickList(table, list, table.Generation() - 1).matched, 0u);  // an old list view
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0}));

    // Rows found before the table was emptied tick nothing in the new rows.
    const RowsFound found = FindNamedRows(table, list);
    table.Clear();
    AddRows(table, {RowSpec("http://a.example/1")});
    EXPECT_EQ(TickRowsFound(table, found).matched, 0u);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0}));
}

// Rows of many hosts, some ticked: what our own exports write, our import ticks again, exactly.
class RoundTripTest : public ::testing::Test {
  protected:
    // Builds the same 61 rows in two tables: a ticked source, and a target left unticked and in
    // reverse order. Row 7 adds GB18030 characters to its path, and row 9 adds a comma and a
    // quote, so the exports must escape them.
    RoundTripTest() {
        std::vector<RowSpec> rows;
        const char* const hosts[] = {"a.example", "b.example", "sub.b.example", "c.example",
                                     "d.example"};
        for (int i = 0; i < 60; ++i) {
            const std::string host = hosts[i % 5];
            // a.example all ticked, d.example none, the others some.
            const bool ticked = i % 5 == 0 || (i % 5 != 4 && i % 3 == 0);
            rows.push_back(RowSpec("http://" + host + "/" + std::to_string(i) +
                                       (i == 7 ? Gb18030(u8"/中文🔥") : "") + (i == 9 ? ",x\"" : ""),
                                   "", "", -1, ticked));
        }
        // A cell that a spreadsheet would run, guarded in the CSV; the URL model reads it.
        rows.push_back(RowSpec{.url = "-formula.example/1", .checked = true});
        AddRows(source, rows);
        AddRows(target, std::vector<RowSpec>(rows.begin(), rows.end()));
        target.Tick(TickOp::Uncheck, nullptr, target.Generation());
        // The target's rows in another order: matching is by record, not by place.
        std::vector<uint32_t> reversed;
        // Counts down from 60 to 0, so the target shows its last-added record first.
        for (size_t i = rows.size(); i-- > 0;) {
            reversed.push_back(static_cast<uint32_t>(i));
        }
        target.ApplyOrder(reversed, target.Generation());
    }

    // The ticks of the records, by arrival.
    static std::vector<int> TicksById(const LinkTable& table) {
        std::vector<int> ticks(table.RowCount());
        table.Read([&](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                // Indexing by id instead of position undoes the target's reversed order, so source
                // and target are compared record by record.
                ticks[rows.Row(position).id] = rows.Row(position).checked() ? 1 : 0;
            }
        });
        return ticks;
    }

    void Import(const std::string& file) {
        const TickList list = ReadTickList(file);
        // Every line that our own exports write must be readable.
        EXPECT_EQ(list.report.unreadable, 0u) << file;
        ApplyTickList(target, list, target.Generation());
    }

    LinkTable source;
    LinkTable target;
};

TEST_F(RoundTripTest, DisavowFileByUrl) {
    // The two disavow tests differ only in the last field, false here and true below, which their
    // names take as by URL and by domain.
    Import(BuildDisavowFile(source, {"s", "d", false}).text);
    EXPECT_EQ(TicksById(target), TicksById(source));
}

TEST_F(RoundTripTest, DisavowFileByDomain) {
    const DisavowFile file = BuildDisavowFile(source, {"s", "d", true});
    // A domain line would tick every row of its host. Only a.example and -formula.example have all
    // their rows ticked, and the equality below checks that the mixed hosts come back URL by URL.
    ASSERT_EQ(file.domainLines, 2u) << file.text;  // a.example, -formula.example
    Import(file.text);
    EXPECT_EQ(TicksById(target), TicksById(source));
}

TEST_F(RoundTripTest, CsvTicksTheTickedRowsWhenOnlyThoseAreListed) {
    // Our CSV lists every row; the ticked ones are those whose "已勾选" is 1. Here every row is
    // ticked in the source, so the CSV names exactly the rows to tick.
    source.Tick(TickOp::Check, nullptr, source.Generation());
    // The exported CSV, with its guarded formula cell and escaped URLs, is read back as a tick
    // list through its URL column.
    Import(ExportCsv(source));
    EXPECT_EQ(TicksById(target), std::vector<int>(source.RowCount(), 1));
}

}  // namespace
}  // namespace brevink
