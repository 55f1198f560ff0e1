// Work by host on the link table: ticking the rows of the selected rows' hosts, the keep-list's
// mark and what it keeps out of a disavow, the keep-list as a file, and rows for the clipboard.
#include "table/host_marks.h"

#include <gtest/gtest.h>

#include "formats/keep_list_file.h"
#include "formats/row_copy.h"
#include "support/link_rows.h"
#include "table/keep_rules.h"
#include "table/tick_commands.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using test::AddRows;
using test::RowSpec;
using test::TicksOf;
using Rows = std::vector<size_t>;

KeepRules Hosts(std::unordered_set<std::string> hosts) {
    return KeepRules{std::move(hosts), {}};
}

// Rows of the hosts a, b, c (and one whose URL the parser refuses), shown in another order
// than they came.
class HostMarksTest : public ::testing::Test {
  protected:
    HostMarksTest() {
        AddRows(table, {RowSpec("http://a.example/1"), RowSpec("http://b.example/1"),
                        RowSpec("https://A.example:81/2"), RowSpec("c.example/x"),
                        RowSpec("http://sub.a.example/3"), RowSpec("http://no..host/"),
                        RowSpec("b.example")});
        table.ApplyOrder({6, 5, 4, 3, 2, 1, 0}, table.Generation());
    }

    std::vector<int> KeptMarks() const {
        std::vector<int> marks;
        table.Read([&](const LinkTable& rows) {
            for (size_t position = 0; position < rows.Size(); ++position) {
                marks.push_back((rows.Row(position).marks & kMarkKept) ? 1 : 0);
            }
        });
        return marks;
    }

    LinkTable table;
};

TEST_F(HostMarksTest, TickSameHostsTicksEveryRowOfTheSelectedRowsHosts) {
    // Shown: b.example, no..host, sub.a, c, A.example:81, b/1, a/1.
    size_t unparsed = 9;
    EXPECT_EQ(TickSameHosts(table, {4, 1}, table.Generation(), &unparsed), 2u);  // a.example
    EXPECT_EQ(unparsed, 1u);  // no..host: matched to nothing
    EXPECT_EQ(TicksOf(table), (std::vector<int>{0, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(TickSameHosts(table, {1}, table.Generation(), &unparsed), 0u);
    EXPECT_EQ(unparsed, 1u);
    EXPECT_EQ(TickSameHosts(table, {0}, table.Generation()), 2u);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(TickSameHosts(table, {}, table.Generation()), 0u);
    EXPECT_EQ(TickSameHosts(table, {3}, table.Generation() + 1), 0u);  // an emptied table's rows
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(HostsOfRows(table, {0, 1, 6, 99}, &unparsed),
              (std::unordered_set<std::string>{"b.example", "a.example"}));
    EXPECT_EQ(unparsed, 1u);
}

TEST_F(HostMarksTest, KeptMarksFollowTheListAndOnlyChangedRowsAreWritten) {
    table.TakeChanges();
    EXPECT_EQ(MarkKeptRows(table, Hosts({"a.example"}), table.Generation()), 2u);
    EXPECT_EQ(KeptMarks(), (std::vector<int>{0, 0, 0, 0, 1, 0, 1}));
    TableChanges changes = table.TakeChanges();
    EXPECT_EQ(changes.firstChanged, 4);
    EXPECT_EQ(changes.lastChanged, 6);

    EXPECT_EQ(MarkKeptRows(table, Hosts({"b.example", "sub.a.example"}), table.Generation()), 3u);
    EXPECT_EQ(KeptMarks(), (std::vector<int>{1, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(MarkKeptRows(table, Hosts({"b.example", "sub.a.example"}), table.Generation()), 3u);
    table.TakeChanges();
    EXPECT_EQ(MarkKeptRows(table, Hosts({"b.example", "sub.a.example"}), table.Generation()), 3u);
    EXPECT_EQ(table.TakeChanges().firstChanged, -1);  // nothing to change, nothing written

    // A range of records: those a query run has just added (ids 4-6, shown at the top).
    EXPECT_EQ(MarkKeptRows(table, {}, table.Generation(), 4, 7), 0u);
    EXPECT_EQ(KeptMarks(), (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(MarkKeptRows(table, Hosts({"a.example"}), table.Generation() + 1), 0u);
    EXPECT_EQ(KeptMarks(), (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
}

// Kept domains keep their subdomains; a row whose URL the parser refuses is never kept, and the
// URL forms a cut by hand misread are kept by their parsed host.
TEST(KeptMarks, DomainsKeepSubdomainsAndUrlFormsMatchByTheParsedHost) {
    LinkTable table;
    AddRows(table,
            {RowSpec("http://kept.com?x=1"), RowSpec("http://kept.com#f"),
             RowSpec("http://kept.com./p"), RowSpec("http://u@kept.com/"),
             RowSpec("http://evil.com:80@kept.com/"), RowSpec("http://kept.com:80@evil.com/"),
             RowSpec("http://a.b.kd.org/"), RowSpec("http://kd.org/"), RowSpec("http://notkd.org/"),
             RowSpec("http://kept.com\\@evil.com/"), RowSpec(Gb18030(u8"http://例子.com/")),
             RowSpec("http://..kept.com/")});
    const KeepRules kept{{"kept.com", "xn--fsqu00a.com"}, {"kd.org"}};
    EXPECT_EQ(MarkKeptRows(table, kept, table.Generation()), 8u);
    std::vector<int> marks;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            marks.push_back((rows.Row(position).marks & kMarkKept) ? 1 : 0);
        }
    });
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0}));

    // Ticking by the host of kept.com's first row takes its other forms, not evil.com's row.
    EXPECT_EQ(TickSameHosts(table, {0}, table.Generation()), 5u);
    EXPECT_EQ(TicksOf(table), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
}

// The disavow takes the ticked links less those of kept hosts: the ticked rows of kept hosts are
// exactly what ChooseDisavowable leaves out for the keep-list.
TEST_F(HostMarksTest, TickedRowsOfKeptHostsAreLeftOutOfADisavow) {
    table.Tick(TickOp::Check, nullptr, table.Generation());
    const std::unordered_set<std::string> kept{"a.example", "c.example"};
    EXPECT_EQ(MarkKeptRows(table, Hosts(kept), table.Generation()), 3u);
    const DisavowChoice choice = ChooseDisavowable(TickedUrls(table), Hosts(kept));
    EXPECT_EQ(choice.urls, (std::vector<std::string>{"b.example", "http://sub.a.example/3",
                                                     "http://b.example/1"}));
    EXPECT_EQ(choice.kept, 3u);
    EXPECT_EQ(choice.unparsed, 1u);  // http://no..host/ is never sent
    std::vector<std::string> keptRows;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            if (rows.Row(position).marks & kMarkKept) {
                keptRows.emplace_back(rows.Row(position).url);
            }
        }
    });
    EXPECT_EQ(keptRows, (std::vector<std::string>{"c.example/x", "https://A.example:81/2",
                                                  "http://a.example/1"}));
}

// The file written from the list reads back to the same hosts and domains: a domain stays a
// domain, a Unicode host comes back in the A-label form the list keeps.
TEST(KeepListFile, EntriesGoOutOneALineAndComeBackOfTheSameKind) {
    const std::string chinese = Gb18030(u8"中文.example");
    const std::string file =
        HostListFile({{"a.example", "t"}, {chinese, "t"}, {"d.example", "t", KeepKind::Domain}});
    EXPECT_EQ(file, "a.example\n" + Gb18030ToUtf8(chinese) + "\ndomain:d.example\n");
    const std::string aLabel = CanonicalHost(chinese);
    ASSERT_EQ(aLabel.rfind("xn--", 0), 0u) << aLabel;
    const KeepListImport read = ReadKeepList(file);
    EXPECT_EQ(read.rules.hosts, (std::unordered_set<std::string>{"a.example", aLabel}));
    EXPECT_EQ(read.rules.domains, (std::unordered_set<std::string>{"d.example"}));
}

TEST(RowCopy, SelectedRowsAsTabSeparatedLinesOfTheFiveColumns) {
    LinkTable table;
    AddRows(table, {RowSpec("http://a.example/", "anchor\twith tab", Gb18030(u8"标题\r\n"), 3),
                    RowSpec{.url = "b", .rank = kRankEmpty}, RowSpec("c", "x", "y", 0)});
    EXPECT_EQ(RowsAsTabText(table, {0, 2, 7}), "1\thttp://a.example/\tanchor with tab\t" +
                                                   Gb18030(u8"标题  ") +
                                                   "\t3\t\n3\tc\tx\ty\t0\t\n");
    EXPECT_EQ(RowsAsTabText(table, {1}), "2\tb\t\t\t\t\n");
    EXPECT_EQ(RowsAsTabText(table, {}), "");
}

}  // namespace
}  // namespace brevink
