// Tick lists read from files of other programs and of our own exports, and the rows they tick.
#include "table/tick_import.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "table/csv_export.h"
#include "table/disavow_file.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using test::TicksOf;
using Texts = std::vector<std::string>;

std::string Gb18030(std::u8string_view utf8) {
    return Gbk(utf8);
}

std::string Utf8(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

struct ReadCase {
    const char* name;
    std::string bytes;
    Texts urls;
    Texts domains;
    size_t unreadable;
};

class ReadTickListTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTickListTest, NamesItsUrlsAndDomains) {
    const ReadCase& c = GetParam();
    const TickList list = ReadTickList(c.bytes);
    EXPECT_EQ(list.urls, c.urls);
    EXPECT_EQ(list.domains, c.domains);
    EXPECT_EQ(list.unreadable, c.unreadable);
}

const std::string kChineseUrl = Gb18030(u8"http://中文.example/页");

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTickListTest,
    ::testing::Values(
        ReadCase{"GoogleFormat",
                 "# disavow\n#domain:commented.example\nhttp://a.example/1\n\n  "
                 "domain:Spam.EXAMPLE  \nDOMAIN:x.example\nhttps://b.example/2 \n",
                 {"http://a.example/1", "https://b.example/2"},
                 {"spam.example", "x.example"},
                 0},
        ReadCase{"Utf8WithBomAndCrLf",
                 "\xEF\xBB\xBFhttp://a.example/1\r\n" + Utf8(u8"http://中文.example/页") + "\r\n",
                 {"http://a.example/1", kChineseUrl},
                 {},
                 0},
        ReadCase{"Utf8WithoutBom", Utf8(u8"http://中文.example/页\n"), {kChineseUrl}, {}, 0},
        ReadCase{"Gb18030WithoutBom",
                 kChineseUrl + "\r\nplain.example\r\n",
                 {kChineseUrl, "plain.example"},
                 {},
                 0},
        ReadCase{"Gb18030WithBom", "\x84\x31\x95\x33" + kChineseUrl + "\n", {kChineseUrl}, {}, 0},
        ReadCase{"JunkLines",
                 "http://a.example/1\nnot a url\n" + Utf8(u8"这不是网址。") +
                     "\nnodot\ndomain:\ndomain:has space.example\nbin\x01ary.example\nnul" +
                     std::string(1, '\0') + ".example\nhttp://localhost/x\n",
                 {"http://a.example/1", "http://localhost/x"},
                 {},
                 7},
        ReadCase{
            "CsvWithUrlColumn",
            "\xEF\xBB\xBF"
            "ID,Url,note\r\n1,http://a.example/1,x\r\n2,\"http://b.example/"
            "p,q\",\"multi\r\nline\"\r\n3,'=cmd.example,\r\n4\r\n\r\n5, http://c.example/ ,\r\n",
            {"http://a.example/1", "http://b.example/p,q", "=cmd.example", "http://c.example/"},
            {},
            1},
        ReadCase{"CsvOfOurListColumn",
                 Utf8(u8"外链URL,锚文本\nhttp://a.example/1,a\n"),
                 {"http://a.example/1"},
                 {},
                 0},
        ReadCase{"CommaWithoutUrlColumnIsALine",
                 "http://a.example/x,y\n",
                 {"http://a.example/x,y"},
                 {},
                 0},
        ReadCase{"Empty", "", {}, {}, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(ApplyTickList, TicksExactUrlsAndHostsUnderListedDomains) {
    LinkTable table;
    AddRows(table,
            {RowSpec("http://a.example/1"), RowSpec(" http://a.example/2 ", "", "", -1, true),
             RowSpec("http://a.example/1/more"), RowSpec("http://spam.example/x"),
             RowSpec("http://www.SPAM.example/y"), RowSpec("http://notspam.example/z"),
             RowSpec("http://example/none")});
    TickList list;
    list.urls = {"http://a.example/1", "http://a.example/2", "http://absent.example/"};
    list.domains = {"spam.example"};
    const TickImport result = ApplyTickList(table, list, table.Generation());
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(result.matched, 4u);
    EXPECT_EQ(result.newly, 3u);

    table.Clear();
    AddRows(table, {RowSpec("http://a.example/1")});
    EXPECT_EQ(ApplyTickList(table, list, table.Generation() - 1).matched, 0u);  // an old list view
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0}));
}

// Rows of many hosts, some ticked: what our own exports write, our import ticks again, exactly.
class RoundTripTest : public ::testing::Test {
  protected:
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
        rows.push_back(RowSpec("=formula.example/1", "", "", -1, true));
        AddRows(source, rows);
        AddRows(target, std::vector<RowSpec>(rows.begin(), rows.end()));
        target.Tick(TickOp::Uncheck, nullptr, target.Generation());
        // The target's rows in another order: matching is by record, not by place.
        std::vector<uint32_t> reversed;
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
                ticks[rows.Row(position).id] = rows.Row(position).checked() ? 1 : 0;
            }
        });
        return ticks;
    }

    void Import(const std::string& file) {
        const TickList list = ReadTickList(file);
        EXPECT_EQ(list.unreadable, 0u);
        ApplyTickList(target, list, target.Generation());
    }

    LinkTable source;
    LinkTable target;
};

// The disavow file leaves out "=formula.example/1": a URL with no host (counted, not written).
std::vector<int> WithoutTheFormulaRow(std::vector<int> ticks) {
    ticks.back() = 0;
    return ticks;
}

TEST_F(RoundTripTest, DisavowFileByUrl) {
    const DisavowFile file = BuildDisavowFile(source, {"s", "d", false});
    EXPECT_EQ(file.unparsed, 1u);
    Import(file.text);
    EXPECT_EQ(TicksById(target), WithoutTheFormulaRow(TicksById(source)));
}

TEST_F(RoundTripTest, DisavowFileByDomain) {
    const DisavowFile file = BuildDisavowFile(source, {"s", "d", true});
    ASSERT_EQ(file.domainLines, 1u) << file.text;  // a.example
    EXPECT_EQ(file.unparsed, 1u);
    Import(file.text);
    EXPECT_EQ(TicksById(target), WithoutTheFormulaRow(TicksById(source)));
}

TEST_F(RoundTripTest, CsvTicksTheTickedRowsWhenOnlyThoseAreListed) {
    // Our CSV lists every row; the ticked ones are those whose "已勾选" is 1. Here every row is
    // ticked in the source, so the CSV names exactly the rows to tick.
    source.Tick(TickOp::Check, nullptr, source.Generation());
    Import(ExportCsv(source));
    EXPECT_EQ(TicksById(target), std::vector<int>(source.RowCount(), 1));
}

}  // namespace
}  // namespace brevink
