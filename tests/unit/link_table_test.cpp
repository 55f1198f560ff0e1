// The link table: records in arrival order read through a display order, generations that
// keep commands for an emptied table away from the new rows, and the coalesced change notes.
#include "table/link_table.h"

#include <gtest/gtest.h>

#include "support/link_rows.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::AddRows;
using test::ColumnOf;
using test::RowSpec;
using test::TicksOf;
using Texts = std::vector<std::string>;

// Three rows, then shown in the order c, a, b.
class ReorderedTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AddRows(table, {{"a.com", "x"}, {"b.com"}, {"c.com", "z"}});
        ASSERT_TRUE(table.ApplyOrder({2, 0, 1}, table.Generation()));
        table.TakeChanges();
    }
    LinkTable table;
};

TEST(LinkTableTest, CellsShowTheRecordsAndIdsCountFromTheTop) {
    LinkTable table;
    AddRows(table, {{"http://a.com/", Gb18030(u8"锚"), "", 3}, {"b.com", "", "T", kRankEmpty}});
    ASSERT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(ColumnOf(table, 0), (Texts{"1", "2"}));
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"http://a.com/", "b.com"}));
    EXPECT_EQ(ColumnOf(table, 2), (Texts{Gb18030(u8"锚"), ""}));
    EXPECT_EQ(ColumnOf(table, 3), (Texts{"", "T"}));
    EXPECT_EQ(ColumnOf(table, 4), (Texts{"3", ""}));  // an empty answer shows as nothing
    EXPECT_EQ(table.Cell(2, 1), "");
    EXPECT_EQ(table.Cell(0, 5), "");
    EXPECT_FALSE(table.Checked(2));
    EXPECT_EQ(table.UrlOf(1), "b.com");
    EXPECT_EQ(table.UrlOf(2), "");
}

TEST(LinkTableTest, CellsShowControlCharactersAsSpacesAndKeepTheStoredText) {
    LinkTable table;
    AddRows(table, {{"u\tv", "a\r\nb"}});
    table.SetTitle(0, "t\x01\x7F");
    EXPECT_EQ(table.Cell(0, 1), "u v");
    EXPECT_EQ(table.Cell(0, 2), "a  b");
    EXPECT_EQ(table.Cell(0, 3), "t  ");
    EXPECT_EQ(table.UrlOf(0), "u\tv");
    table.Read([](const LinkTable& rows) { EXPECT_EQ(rows.Row(0).anchor, "a\r\nb"); });
}

TEST(LinkTableTest, ManyRowsAcrossRecordChunksKeepTheirTexts) {
    LinkTable table;
    std::vector<InboundLink> links;
    for (int i = 0; i < 10000; ++i) {
        links.push_back({"http://h" + std::to_string(i) + ".example/", std::string(i % 7, 'a')});
    }
    // Arriving page by page, as the query run appends them.
    for (size_t from = 0; from < links.size(); from += 100) {
        table.Append({links.begin() + static_cast<long>(from),
                      links.begin() + static_cast<long>(from + 100)});
    }
    ASSERT_EQ(table.RowCount(), links.size());
    for (uint32_t id = 0; id < links.size(); id += 997) {
        table.SetTitle(id, "title " + std::to_string(id));
    }
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            ASSERT_EQ(row.id, position);
            ASSERT_EQ(row.url, links[position].url);
            ASSERT_EQ(row.anchor, links[position].anchor);
            ASSERT_EQ(row.title, position % 997 == 0 ? "title " + std::to_string(position) : "");
        }
    });
}

TEST(LinkTableTest, ClearEmptiesTheTableAndStartsANewGeneration) {
    LinkTable table;
    AddRows(table, {{"a.com"}, {"b.com"}});
    const uint64_t before = table.Generation();
    table.Clear();
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_NE(table.Generation(), before);
    EXPECT_EQ(table.UrlOf(0), "");
    AddRows(table, {{"new.com"}});
    EXPECT_EQ(table.UrlOf(0), "new.com");  // ids start again at 0
    EXPECT_EQ(ColumnOf(table, 0), (Texts{"1"}));
}

TEST(LinkTableTest, ATickForAnEarlierGenerationDoesNothing) {
    LinkTable table;
    AddRows(table, {{"a.com"}, {"b.com"}});
    const uint64_t shown = table.Generation();
    table.Clear();
    AddRows(table, {{"c.com"}, {"d.com"}});
    const std::vector<size_t> rows{0};
    table.Tick(TickOp::Check, &rows, shown);
    table.Tick(TickOp::Invert, nullptr, shown);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 0}));
    table.Tick(TickOp::Check, &rows, table.Generation());
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 0}));
}

TEST(LinkTableTest, TickIgnoresPositionsPastTheEnd) {
    LinkTable table;
    AddRows(table, {{"a.com"}, {"b.com"}});
    const std::vector<size_t> rows{1, 2, 99};
    table.Tick(TickOp::Invert, &rows, table.Generation());
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 1}));
}

TEST(LinkTableTest, MarksBesideTheTickLeaveItAlone) {
    LinkTable table;
    AddRows(table, {{"a.com"}, {"b.com"}});
    table.SetMark(0, kMarkSubmitted, true);
    table.SetMark(1, kMarkKept, true);
    table.SetMark(5, kMarkChecked, true);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 0}));
    table.Read([](const LinkTable& rows) {
        EXPECT_EQ(rows.Row(0).marks, kMarkSubmitted);
        EXPECT_EQ(rows.Row(1).marks, kMarkKept);
    });
    table.SetMark(1, kMarkChecked, true);
    table.SetMark(1, kMarkKept, false);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 1}));
}

TEST_F(ReorderedTableTest, TheOrderMovesRowsButNotTheirIds) {
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"c.com", "a.com", "b.com"}));
    EXPECT_EQ(ColumnOf(table, 0), (Texts{"1", "2", "3"}));
    table.Read([](const LinkTable& rows) {
        EXPECT_EQ(rows.IdAt(0), 2u);
        EXPECT_EQ(rows.PositionOf(0), 1u);
        EXPECT_EQ(rows.PositionOf(2), 0u);
    });
}

TEST_F(ReorderedTableTest, TitlesRanksAndTicksFollowTheirRecord) {
    table.SetTitle(0, "title of a");
    table.SetRank(1, 4);
    const std::vector<size_t> top{0};
    table.Tick(TickOp::Check, &top, table.Generation());
    EXPECT_EQ(ColumnOf(table, 3), (Texts{"", "title of a", ""}));
    EXPECT_EQ(ColumnOf(table, 4), (Texts{"", "", "4"}));
    ASSERT_TRUE(table.ApplyOrder({0, 1, 2}, table.Generation()));
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"a.com", "b.com", "c.com"}));
    EXPECT_EQ(ColumnOf(table, 3), (Texts{"title of a", "", ""}));
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 0, 1}));
}

TEST_F(ReorderedTableTest, RowsAppendedAfterAnOrderComeLast) {
    AddRows(table, {{"d.com"}});
    table.SetTitle(3, "title of d");
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"c.com", "a.com", "b.com", "d.com"}));
    EXPECT_EQ(ColumnOf(table, 3), (Texts{"", "", "", "title of d"}));
    table.Read([](const LinkTable& rows) { EXPECT_EQ(rows.PositionOf(3), 3u); });
}

TEST_F(ReorderedTableTest, AnOrderForAnotherGenerationOrSizeIsRefused) {
    const uint64_t generation = table.Generation();
    EXPECT_FALSE(table.ApplyOrder({0, 1}, generation));
    EXPECT_FALSE(table.ApplyOrder({0, 1, 2, 3}, generation));
    EXPECT_FALSE(table.ApplyOrder({0, 1, 2}, generation + 1));
    EXPECT_FALSE(table.ApplyOrder({0, 0, 2}, generation));  // not a permutation
    EXPECT_FALSE(table.ApplyOrder({0, 1, 7}, generation));  // an id the table does not hold
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"c.com", "a.com", "b.com"}));
    // Computed before rows arrived: they would be lost from the order.
    AddRows(table, {{"d.com"}});
    EXPECT_FALSE(table.ApplyOrder({0, 1, 2}, generation));
    // Computed for the rows of an emptied table of the same size.
    table.Clear();
    AddRows(table, {{"x.com"}, {"y.com"}, {"z.com"}});
    EXPECT_FALSE(table.ApplyOrder({2, 1, 0}, generation));
    EXPECT_EQ(ColumnOf(table, 1), (Texts{"x.com", "y.com", "z.com"}));
}

TEST(LinkTableChangesTest, ChangesCoalesceUntilTaken) {
    LinkTable table;
    AddRows(table, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}});
    TableChanges changes = table.TakeChanges();
    EXPECT_TRUE(changes.appended);
    EXPECT_EQ(changes.rows, 8u);
    EXPECT_EQ(changes.generation, table.Generation());

    table.SetTitle(5, "t");
    table.SetRank(2, 1);
    table.SetRank(6, 1);
    changes = table.TakeChanges();
    EXPECT_FALSE(changes.reset || changes.appended);
    EXPECT_EQ(changes.firstChanged, 2);
    EXPECT_EQ(changes.lastChanged, 6);

    changes = table.TakeChanges();
    EXPECT_EQ(changes.firstChanged, -1);
    EXPECT_EQ(changes.lastChanged, -1);
    EXPECT_FALSE(changes.reset || changes.appended);
    EXPECT_EQ(changes.rows, 8u);
}

TEST(LinkTableChangesTest, ChangedPositionsAreDisplayPositions) {
    LinkTable table;
    AddRows(table, {{"a"}, {"b"}, {"c"}, {"d"}});
    ASSERT_TRUE(table.ApplyOrder({3, 2, 1, 0}, table.Generation()));
    table.TakeChanges();
    table.SetTitle(3, "t");
    const TableChanges changes = table.TakeChanges();
    EXPECT_EQ(changes.firstChanged, 0);
    EXPECT_EQ(changes.lastChanged, 0);
}

TEST(LinkTableChangesTest, ClearThenAppendIsOneResetWithTheNewRows) {
    LinkTable table;
    AddRows(table, {{"a"}, {"b"}});
    table.TakeChanges();
    table.SetRank(1, 3);
    table.Clear();
    AddRows(table, {{"c"}});
    const TableChanges changes = table.TakeChanges();
    EXPECT_TRUE(changes.reset);
    EXPECT_TRUE(changes.appended);
    EXPECT_EQ(changes.rows, 1u);
    EXPECT_EQ(changes.firstChanged, -1);  // the rank belonged to a row that is gone
    EXPECT_EQ(changes.generation, table.Generation());
}

TEST(LinkTableChangesTest, TheListenerHearsOncePerBatch) {
    LinkTable table;
    int notes = 0;
    table.SetChangeListener([&notes] { ++notes; });
    AddRows(table, {{"a"}, {"b"}});
    table.SetTitle(0, "t");
    table.SetRank(1, 2);
    table.Tick(TickOp::Check, nullptr, table.Generation());
    EXPECT_EQ(notes, 1);
    table.TakeChanges();
    table.SetRank(0, 1);
    table.Clear();
    EXPECT_EQ(notes, 2);
    table.TakeChanges();
    table.Append({});  // nothing added: nothing to tell
    table.Tick(TickOp::Check, nullptr, table.Generation() + 1);
    EXPECT_EQ(notes, 2);
    table.Clear();
    EXPECT_EQ(notes, 3);
}

// A viewer that goes while a newer one listens (a window made before the last one is
// destroyed) leaves the newer one listening.
TEST(LinkTableChangesTest, AViewerThatGoesLeavesANewerListenerInPlace) {
    LinkTable table;
    int older = 0;
    int newer = 0;
    const int olderOwner = 0;
    const int newerOwner = 0;
    table.SetChangeListener([&older] { ++older; }, &olderOwner);
    table.SetChangeListener([&newer] { ++newer; }, &newerOwner);
    table.DropChangeListener(&olderOwner);
    AddRows(table, {{"a"}});
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
    table.TakeChanges();
    table.DropChangeListener(&newerOwner);
    AddRows(table, {{"b"}});
    EXPECT_EQ(newer, 1);
}

struct DisplayCase {
    std::string stored;
    std::string shown;
};

class DisplayTextTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, ControlCharactersShowAsSpaces) {
    EXPECT_EQ(DisplayText(GetParam().stored), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextTest,
    ::testing::Values(DisplayCase{"", ""}, DisplayCase{"plain text ~", "plain text ~"},
                      DisplayCase{"a\r\nb", "a  b"}, DisplayCase{"\ta\t", " a "},
                      DisplayCase{std::string("x\0y", 3), "x y"}, DisplayCase{"\x1F\x7F", "  "},
                      // Bytes of two- and four-byte characters are never control characters.
                      DisplayCase{Gb18030(u8"中文"), Gb18030(u8"中文")},
                      DisplayCase{"\x81\x30\x81\x30", "\x81\x30\x81\x30"},
                      DisplayCase{"\x80\xFF", "\x80\xFF"}));

TEST(RankTextTest, OnlyALookedUpRankShows) {
    EXPECT_EQ(RankText(-1), "");
    EXPECT_EQ(RankText(kRankEmpty), "");
    EXPECT_EQ(RankText(0), "0");
    EXPECT_EQ(RankText(10), "10");
}

// A URL is held as its origin (shared by the rows of one origin) and the rest; every reader
// sees the text that arrived, byte for byte, whatever its form.
TEST(LinkTableTest, UrlsReadBackAsTheyArrivedWhateverTheirForm) {
    const std::vector<std::string> urls{
        "http://a.example.com/1",
        "http://a.example.com/2?q=1#f",
        "http://a.example.com",
        "http://a.example.com?x",
        "HTTP://A.Example.COM./3",
        "https://user:pw@a.example.com:8443/4",
        "a.example.com/5",
        "http://[::1]:81/6",
        "http://kept.com\\@evil.com/7",
        "http://[bad/",
        "javascript:alert(1)",
        "",
        "http://a.example.com/" + std::string(70000, 'x'),
        Gb18030(u8"http://例子.com/页面"),
    };
    std::vector<RowSpec> rows;
    for (size_t i = 0; i < urls.size(); ++i) {
        // Anchors across the one- and two-byte length forms.
        rows.push_back({.url = urls[i], .anchor = std::string(i * 20, 'a'), .title = urls[i]});
    }
    LinkTable table;
    AddRows(table, rows);
    table.Read([&](const LinkTable& read) {
        std::string scratch;
        for (uint32_t id = 0; id < urls.size(); ++id) {
            const LinkRow row = read.RowById(id);
            EXPECT_EQ(row.url, urls[id]) << id;
            EXPECT_EQ(row.url.size(), urls[id].size()) << id;
            EXPECT_EQ(row.url.Joined(scratch), urls[id]) << id;
            EXPECT_EQ(row.anchor, std::string(id * 20, 'a')) << id;
            EXPECT_EQ(row.title, urls[id]) << id;
        }
    });
    for (uint32_t id = 0; id < urls.size(); ++id) {
        EXPECT_EQ(table.UrlOf(id), urls[id]) << id;
        EXPECT_EQ(table.Cell(id, 1), DisplayText(urls[id])) << id;
    }
}

// Each row's host and registrable domain as the URL model gives them, every name stored once:
// rows of one host share its id, hosts of one domain share the domain's id.
TEST(LinkTableTest, RowsCarryTheIdsOfTheirHostAndDomain) {
    LinkTable table;
    struct Case {
        std::string url;
        std::string host;  // "" when the URL has none
        std::string domain;
    };
    const std::vector<Case> cases{
        {.url = "http://a.example.com/1", .host = "a.example.com", .domain = "example.com"},
        {.url = "HTTP://A.Example.COM.:8080/2", .host = "a.example.com", .domain = "example.com"},
        {.url = "https://b.example.com/", .host = "b.example.com", .domain = "example.com"},
        {.url = "http://x.sub.example.com.cn/",
         .host = "x.sub.example.com.cn",
         .domain = "example.com.cn"},
        {.url = "http://[bad/", .host = "", .domain = ""},
        {.url = "http://127.0.0.1:81/", .host = "127.0.0.1", .domain = "127.0.0.1"},
        {.url = Gb18030(u8"http://www.例子.com/"),
         .host = "www.xn--fsqu00a.com",
         .domain = "xn--fsqu00a.com"},
        {.url = "http://xn--fsqu00a.com/", .host = "xn--fsqu00a.com", .domain = "xn--fsqu00a.com"},
    };
    std::vector<RowSpec> rows;
    for (const Case& c : cases) {
        rows.push_back({.url = c.url});
    }
    // In two appends: ids given by the first hold in the second.
    AddRows(table, {rows.begin(), rows.begin() + 3});
    AddRows(table, {rows.begin() + 3, rows.end()});
    table.Read([&](const LinkTable& read) {
        EXPECT_EQ(read.HostCount(), 6u);
        EXPECT_EQ(read.DomainCount(), 4u);
        for (uint32_t id = 0; id < cases.size(); ++id) {
            const LinkRow row = read.RowById(id);
            SCOPED_TRACE(cases[id].url);
            EXPECT_EQ(read.HostName(row.hostId), cases[id].host);
            EXPECT_EQ(read.DomainName(row.domainId), cases[id].domain);
            EXPECT_EQ(read.DomainOfHost(row.hostId), row.domainId);
            EXPECT_EQ(row.hostId == kNoHost, cases[id].host.empty());
        }
        EXPECT_EQ(read.RowById(0).hostId, read.RowById(1).hostId);
        EXPECT_NE(read.RowById(0).hostId, read.RowById(2).hostId);
        EXPECT_EQ(read.RowById(0).domainId, read.RowById(2).domainId);
        EXPECT_EQ(read.RowById(6).domainId, read.RowById(7).domainId);
        EXPECT_EQ(read.HostName(kNoHost), "");
        EXPECT_EQ(read.DomainOfHost(kNoHost), kNoHost);
        EXPECT_EQ(read.DomainName(99), "");
    });
    table.Clear();
    AddRows(table, {{.url = "http://c.example.org/"}});
    table.Read([](const LinkTable& read) {
        EXPECT_EQ(read.HostCount(), 1u);
        EXPECT_EQ(read.DomainCount(), 1u);
        EXPECT_EQ(read.RowById(0).hostId, 0u);
        EXPECT_EQ(read.DomainName(read.RowById(0).domainId), "example.org");
    });
}

// The texts' arena full (a table with room for two 256 KiB slots instead of 4 GiB): the links
// that find no room are refused and counted, every row before them stays whole, a title that
// finds no room is not set, and Clear gives the room back.
TEST(LinkTableTest, LinksPastTheTextsRoomAreRefusedWhole) {
    LinkTable table(2);
    std::vector<InboundLink> links;
    for (int i = 0; i < 12000; ++i) {
        links.push_back({"http://h.example/" + std::to_string(i) + std::string(40, 'p'),
                         "anchor " + std::to_string(i)});
    }
    for (size_t from = 0; from < links.size(); from += 1000) {
        table.Append({links.begin() + static_cast<long>(from),
                      links.begin() + static_cast<long>(from + 1000)});
    }
    const size_t kept = table.RecordTotal();
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, links.size());
    EXPECT_EQ(table.RowsRefused(), links.size() - kept);
    table.SetTitle(0, std::string(1000, 't'));
    table.Read([&](const LinkTable& rows) {
        for (uint32_t id = 0; id < kept; ++id) {
            const LinkRow row = rows.RowById(id);
            ASSERT_EQ(row.url, links[id].url);
            ASSERT_EQ(row.anchor, links[id].anchor);
        }
        EXPECT_EQ(rows.RowById(0).title, "");
    });
    table.Clear();
    EXPECT_EQ(table.RowsRefused(), 0u);
    table.Append({links.begin(), links.begin() + 10});
    table.SetTitle(3, "title");
    EXPECT_EQ(table.RecordTotal(), 10u);
    EXPECT_EQ(table.UrlOf(9), links[9].url);
    table.Read([&](const LinkTable& rows) { EXPECT_EQ(rows.RowById(3).title, "title"); });
}

// Every row reads back the reasons it was given, past the 65,535 distinct sets a record's
// 16-bit id can name (the rest are kept by record), when a row's reasons change between the
// two kinds, and after Clear.
TEST(LinkTableTest, RiskReasonsReadBackPastTheDistinctSetsNamed) {
    constexpr uint32_t kRows = 70000;
    LinkTable table;
    std::vector<InboundLink> links(kRows, InboundLink{"http://a.example/", "a"});
    table.Append(links);
    std::vector<uint32_t> ids(kRows);
    std::vector<uint8_t> scores(kRows, 50);
    std::vector<uint64_t> reasons(kRows);
    for (uint32_t id = 0; id < kRows; ++id) {
        ids[id] = id;
        // Distinct sets, a few repeated, the empty set and the highest bit among them.
        reasons[id] = id % 1000 == 0 ? 0 : (uint64_t{1} << 63) | (id % 3000 == 1 ? 1 : id);
    }
    const auto expectReasons = [&](const char* when) {
        SCOPED_TRACE(when);
        table.Read([&](const LinkTable& rows) {
            for (uint32_t id = 0; id < kRows; ++id) {
                ASSERT_EQ(rows.RowById(id).riskReasons, reasons[id]) << id;
            }
        });
    };
    table.SetRisk(ids, scores, reasons, table.Generation());
    expectReasons("first scores");
    // The last rows (their sets kept by record) take sets that have ids, and the other way.
    std::swap(reasons[1], reasons[kRows - 1]);
    std::swap(reasons[2], reasons[kRows - 2]);
    reasons[kRows - 3] = 0;
    table.SetRisk(ids, scores, reasons, table.Generation());
    expectReasons("scored again");
    table.Clear();
    table.Append({links.begin(), links.begin() + 2});
    table.Read([&](const LinkTable& rows) {
        EXPECT_EQ(rows.RowById(1).riskReasons, 0u);
        EXPECT_EQ(rows.RowById(1).risk, -1);
    });
}

}  // namespace
}  // namespace brevink
