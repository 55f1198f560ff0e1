// The CSV export read back by a CSV reader of the test's own (RFC 4180): every field comes
// back, in display order, and no cell starts as a formula.
#include "formats/csv_export.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using Record = std::vector<std::string>;

// RFC 4180, strictly: quoted fields may hold commas, doubled quotes and line breaks; records
// end with CR LF.
std::vector<Record> ReadCsv(std::string_view text) {
    // One cursor walks the text once; the field being built and the record it joins live outside
    // the loop so a field can span a quoted part and the plain bytes after it.
    std::vector<Record> records;
    Record record;
    std::string field;
    size_t at = 0;
    // After the move, clear() gives a known empty string to reuse for the next field.
    auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
    };
    while (at < text.size()) {
        // A quote opens a quoted part; bytes after its closing quote, up to the next comma or CR
        // LF, are still appended to the same field.
        if (text[at] == '"') {
            for (++at; at < text.size(); ++at) {
                // A doubled quote inside quotes is one quote: "a""b" reads as a"b, and the cursor
                // skips the second quote.
                if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else if (text[at] == '"') {
                    ++at;
                    break;
                } else {
                    field += text[at];
                }
            }
        }
        // The text ended inside or just after a quoted part; the record is flushed after the loop.
        if (at >= text.size()) {
            break;
        }
        if (text[at] == ',') {
            endField();
            ++at;
        } else if (text.substr(at, 2) == "\r\n") {
            endField();
            records.push_back(std::move(record));
            record.clear();
            at += 2;
        } else {
            field += text[at++];
        }
    }
    // Keeps a last record that lacks its CR LF; text ending in CR LF leaves both empty, so no
    // empty record is added.
    if (!field.empty() || !record.empty()) {
        endField();
        records.push_back(std::move(record));
    }
    return records;
}

// Converts internal GB18030 text to the UTF-8 that the exported file holds, so expected cells can
// be built from the same strings the rows were given.
std::string Utf8(const std::string& gbk) {
    return Gb18030ToUtf8(gbk);
}

std::string S(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

TEST(CsvExport, EveryFieldComesBackInDisplayOrder) {
    const std::string anchor = Gb18030(u8"锚文本，中文 \"引号\", 逗号");
    const std::string title = Gb18030(u8"标题 🔥 emoji\r\nsecond line");
    LinkTable table;
    AddRows(table, {RowSpec("http://a.example/p?x=1,2", anchor, title, 3, true),
                    RowSpec{.url = "b.example/\"q\""},
                    RowSpec(Gb18030(u8"http://中文.example/路径"), "a\tb", "t", kRankEmpty, true)});
    // Display order puts the third row first: records[1] is the Chinese URL with ID "1", so IDs
    // number display positions, not insertion order.
    ASSERT_TRUE(table.ApplyOrder({2, 0, 1}, table.Generation()));

    const std::string file = ExportCsv(table);
    // The UTF-8 byte-order mark is stripped by substr(3) before the reader sees the text.
    ASSERT_TRUE(file.starts_with("\xEF\xBB\xBF"));
    const std::vector<Record> records = ReadCsv(file.substr(3));
    // Header plus three rows: the title's CR LF sits inside quotes, so it does not split its
    // record.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (Record{"ID", "URL", S(u8"锚文本"), S(u8"网页标题"), S(u8"权重"),
                                  S(u8"已勾选"), S(u8"域名"), S(u8"风险"), S(u8"风险原因")}));
    // The host column holds the parsed host: an internationalised name as its A-label, as the
    // keep-list and the disavow file write it.
    EXPECT_EQ(records[1], (Record{"1", S(u8"http://中文.example/路径"), "a\tb", "t", "", "1",
                                  "xn--fiq228c.example", "", ""}));
    EXPECT_EQ(records[2], (Record{"2", "http://a.example/p?x=1,2", Utf8(anchor), Utf8(title), "3",
                                  "1", "a.example", "", ""}));
    // An unticked row with no anchor, title or rank gives empty cells and "0"; its host is still
    // parsed without a scheme.
    EXPECT_EQ(records[3], (Record{"3", "b.example/\"q\"", "", "", "", "0", "b.example", "", ""}));
}

// The score and its reasons in words, as the loaded rules name them.
TEST(CsvExport, RiskScoreAndReasonsAreTheLastTwoColumns) {
    LinkTable table;
    AddRows(table, {RowSpec{.url = "http://a.spam.xyz/"}, RowSpec{.url = "http://b.example/"},
                    RowSpec{.url = "http://c.example/"}});
    const RiskRuleSet& rules = ShippedRiskRules();
    uint64_t tldAndIp = 0;
    // Reason bit i stands for rules.rules[i], so the mask is built from the positions of the two
    // rule ids.
    for (size_t i = 0; i < rules.rules.size(); ++i) {
        if (rules.rules[i].id == "risky-tld" || rules.rules[i].id == "ip-host") {
            tldAndIp |= uint64_t{1} << i;
        }
    }
    const uint32_t ids[] = {0, 1};
    const uint8_t scores[] = {45, 0};
    const uint64_t reasons[] = {tldAndIp, 0};
    // Only rows 0 and 1 are scored; row 2 stays unscored.
    table.SetRisk(ids, scores, reasons, table.Generation());
    const std::vector<Record> records =
        ReadCsv(ExportCsv(table, ExportRows::All, &rules).substr(3));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1][7], "45");
    // Both reasons appear, joined by a full-width semicolon.
    EXPECT_EQ(records[1][8], S(u8"高风险后缀 .xyz；主机是 IP 地址"));
    EXPECT_EQ((Record{records[2][7], records[2][8]}), (Record{"0", ""}));
    // An unscored row shows an empty score, unlike a score of 0.
    EXPECT_EQ((Record{records[3][7], records[3][8]}), (Record{"", ""}));  // not scored
    // Without a rule set the reason bits cannot be named, so the column is empty.
    EXPECT_EQ(ReadCsv(ExportCsv(table).substr(3))[1][8], "");             // no rules: no words
}

// A hostile page or anchor must not make a spreadsheet run a formula; the cell keeps its text
// behind a "'".
TEST(CsvExport, FormulaLikeCellsGetALeadingQuote) {
    // A cell gets "'" when its first non-blank character, after blanks, tabs or U+3000, is = + - @
    // tab or CR, or a full-width =, +, - or @; it is quoted when it holds a comma, quote or CR.
    const struct {
        std::string text;
        std::string cell;
    } cases[] = {
        {"=HYPERLINK(\"http://evil\")", "\"'=HYPERLINK(\"\"http://evil\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"a=b", "a=b"},
        {" =spaced", "' =spaced"},
        {"   -1", "'   -1"},
        {" \t@x", "' \t@x"},
        {Gb18030(u8"\u3000=SUM(A1)"), Gb18030(u8"'\u3000=SUM(A1)")},
        {Gb18030(u8"＝HYPERLINK()"), Gb18030(u8"'＝HYPERLINK()")},
        {Gb18030(u8"＋1"), Gb18030(u8"'＋1")},
        {Gb18030(u8"－1"), Gb18030(u8"'－1")},
        {Gb18030(u8" ＠A1"), Gb18030(u8"' ＠A1")},
        {Gb18030(u8"a＝b"), Gb18030(u8"a＝b")},
        {Gb18030(u8"中＝"), Gb18030(u8"中＝")},
        {"   ", "   "},
        {"", ""},
        {"plain, with comma", "\"plain, with comma\""},
    };
    // CsvCell takes and returns text in the internal code page, as the Gb18030 cases show.
    for (const auto& c : cases) {
        EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
    }
    LinkTable table;
    AddRows(table, {RowSpec("=cmd|' /C calc'!A0", "  -anchor", Gb18030(u8"＠title"))});
    const std::vector<Record> records = ReadCsv(ExportCsv(table).substr(3));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][1], "'=cmd|' /C calc'!A0");
    EXPECT_EQ(records[1][2], "'  -anchor");
    EXPECT_EQ(records[1][3], S(u8"'＠title"));
}

TEST(CsvExport, TextThatIsNotValidInTheCodePageKeepsTheRestOfTheFile) {
    LinkTable table;
    // "\xD6" is a lead byte with no trail byte; that cell alone ends in U+FFFD, and the title
    // still converts.
    AddRows(table, {RowSpec("http://a.example/", "cut \xD6", Gb18030(u8"好"))});
    const std::vector<Record> records = ReadCsv(ExportCsv(table).substr(3));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][2], "cut \xEF\xBF\xBD");
    EXPECT_EQ(records[1][3], S(u8"好"));
}

TEST(CsvExport, AnEmptyTableGivesTheHeaderOnly) {
    // An empty table still gives the BOM and the header, ended by CR LF.
    EXPECT_EQ(ExportCsv(LinkTable{}),
              std::string("\xEF\xBB\xBF") +
                  S(u8"ID,URL,锚文本,网页标题,权重,已勾选,域名,风险,风险原因\r\n"));
}

// A table of plain text cells (the lost links of a query) by the same rules, and a URL list.
TEST(CsvExport, TextRowsAndUrlListsComeBackAsTheyWere) {
    const std::vector<std::vector<std::string>> rows = {
        {"http://a.example/1", Gb18030(u8"锚, \"引号\"\r\n行"), ""},
        {"http://b.example/=2", "=SUM(A1)", Gb18030(u8"已提交 2026-12-12 20:34:08")},
    };
    // Header and cells go in as internal text and follow the same quoting and formula rules as the
    // table export.
    const std::string file = TextRowsCsv({"URL", Gb18030(u8"锚文本"), "x"}, rows);
    ASSERT_TRUE(file.starts_with("\xEF\xBB\xBF"));
    const std::vector<Record> records = ReadCsv(file.substr(3));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (Record{"URL", S(u8"锚文本"), "x"}));
    EXPECT_EQ(records[1], (Record{"http://a.example/1", S(u8"锚, \"引号\"\r\n行"), ""}));
    EXPECT_EQ(records[2],
              (Record{"http://b.example/=2", "'=SUM(A1)", S(u8"已提交 2026-12-12 20:34:08")}));

    // A URL list is one UTF-8 line per URL, each ended by LF, with no BOM; an empty list gives an
    // empty string.
    EXPECT_EQ(UrlListFile({"http://a.example/", Gb18030(u8"http://中文.example/页")}),
              "http://a.example/\n" + S(u8"http://中文.example/页") + "\n");
    EXPECT_EQ(UrlListFile({}), "");
}

}  // namespace
}  // namespace brevink
