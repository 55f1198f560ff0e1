// The link history recorded from the link table itself, its rows read a slice at a time inside
// the transaction: a large table (several sorted runs) recorded and compared with the next
// query in another order; a table emptied part-way, or a process killed while it writes, leaves
// the history as it was; a recording through the database thread marks the new rows in the
// table.
#include "runs/history_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/database.h"
#include "support/journal_folder.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::RawDb;

constexpr const char* kAccount = "demo";
constexpr const char* kSite = "www.example-a.com";

// Link i of every query: a seventh of them with Chinese in the URL, anchors in Chinese; URL
// i % 1000 == 999 stands twice in a query (the second row a copy of the first).
std::vector<InboundLink> Links(const std::vector<int>& numbers) {
    const std::string chinese = Gb18030(u8"中文");
    std::vector<InboundLink> links;
    for (const int i : numbers) {
        InboundLink link{"http://www" + std::to_string(i % 3000) + ".example.com/p/" +
                             std::to_string(i) + (i % 7 == 0 ? "/" + chinese : ""),
                         chinese + std::to_string(i)};
        links.push_back(link);
        if (i % 1000 == 999) {
            links.push_back(link);
        }
    }
    return links;
}

void Fill(LinkTable& table, const std::vector<InboundLink>& links) {
    table.Clear();
    for (size_t first = 0; first < links.size(); first += 500) {
        table.Append({links.begin() + static_cast<long>(first),
                      links.begin() + static_cast<long>(std::min(links.size(), first + 500))});
    }
}

// The table's rows; before read number `clearAt` the table is emptied, as a new query does.
class ClearedMidway final : public LinkRows {
  public:
    ClearedMidway(LinkTable& table, const TableLinks& rows, int clearAt)
        : table_(table), rows_(rows), left_(clearAt) {}
    size_t Size() const override { return rows_.Size(); }
    bool Read(std::span<const uint32_t> rows, SeenLinks& out) const override {
        if (--left_ == 0) {
            table_.Clear();
        }
        return rows_.Read(rows, out);
    }

  private:
    LinkTable& table_;
    const TableLinks& rows_;
    mutable int left_;
};

class HistoryRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
    }
    std::optional<RecordedQuery> Record(const LinkRows& rows) {
        return LinkHistory(*db_).RecordComplete(kAccount, kSite, JournalNow(), rows);
    }
    std::string Column(const std::string& sql) { return RawDb(folder_.DbPath()).Column(sql); }

    test::JournalFolder folder_;
    std::unique_ptr<JournalDb> db_;
    LinkTable table_;
};

// 150,000 links (three sorted runs), then the same less 1,000 and with 1,500 new ones, in
// reverse order: the counts, the rows marked new (duplicates both), every URL and anchor as
// the journal keeps them.
TEST_F(HistoryRecordingTest, ALargeTableComparedWithTheNextQuery) {
    std::vector<int> first(150000);
    for (int i = 0; i < 150000; ++i) {
        first[i] = i;
    }
    Fill(table_, Links(first));
    const size_t firstRows = table_.RecordTotal();
    ASSERT_EQ(firstRows, 150150u);
    const std::optional<RecordedQuery> recorded = Record(TableLinks(table_));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->newCount, 150000);
    EXPECT_TRUE(recorded->newRows.empty());  // nothing to compare with
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen"), "150000");
    EXPECT_EQ(Column("SELECT anchor FROM link_seen WHERE url = 'http://www7.example.com/p/7/" +
                     ToJournalText(Gb18030(u8"中文")) + "'"),
              ToJournalText(Gb18030(u8"中文7")));

    std::vector<int> second;
    for (int i = 151499; i >= 1000; --i) {
        second.push_back(i);
    }
    const std::vector<InboundLink> links = Links(second);
    Fill(table_, links);
    const std::optional<RecordedQuery> again = Record(TableLinks(table_));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->newCount, 1500);
    EXPECT_EQ(again->lostCount, 1000);
    std::vector<uint32_t> expected;
    for (uint32_t id = 0; id < links.size(); ++id) {
        const std::string number = links[id].url.substr(links[id].url.find("/p/") + 3);
        if (std::stoi(number) >= 150000) {
            expected.push_back(id);
        }
    }
    EXPECT_EQ(expected.size(), 1501u);  // 150999 twice
    EXPECT_EQ(again->newRows, expected);
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen WHERE last_seen_query = 2"), "150500");
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen WHERE last_seen_query = 1"), "1000");
    EXPECT_EQ(Column("SELECT count(*) FROM link_seen WHERE first_seen_query = 2"), "1500");
}

// A new query empties the table while the rows are sorted or written: nothing is recorded,
// the history stays as it was, and the reader says the rows are gone.
TEST_F(HistoryRecordingTest, ATableEmptiedPartWayRecordsNothing) {
    std::vector<int> numbers(70000);
    for (int i = 0; i < 70000; ++i) {
        numbers[i] = i;
    }
    const std::vector<InboundLink> links = Links(numbers);
    Fill(table_, {links.begin(), links.begin() + 100});
    ASSERT_TRUE(Record(TableLinks(table_)));
    const std::string before = "SELECT group_concat(url || last_seen_query) FROM link_seen";
    const std::string rows = Column(before);
    // Sorting reads each of the 2 runs once; each walk of the merged order (the comparison,
    // then the writing) reads 1,024 rows of a run at a time, about 70 reads.
    for (const int clearAt : {1, 2, 5, 40, 120}) {
        SCOPED_TRACE(clearAt);
        Fill(table_, links);
        const TableLinks tableRows(table_);
        std::string why;
        EXPECT_FALSE(LinkHistory(*db_).RecordComplete(
            kAccount, kSite, JournalNow(), ClearedMidway(table_, tableRows, clearAt), &why));
        EXPECT_TRUE(tableRows.Gone());
        EXPECT_EQ(Column("SELECT count(*) FROM query"), "1");
        EXPECT_EQ(Column(before), rows);
    }
}

// A process killed while it records a large table (the WAL growing: the transaction is writing
// rows it reads from the table) leaves the history as it was.
TEST_F(HistoryRecordingTest, AKillWhileTheTableIsRecordedKeepsTheHistoryBefore) {
    Fill(table_, Links({1, 2}));
    ASSERT_TRUE(Record(TableLinks(table_)));
    const std::string before = "SELECT group_concat(url || last_seen_query) FROM link_seen";
    const std::string rows = Column(before);
    db_.reset();  // the child has the file to itself, the WAL checkpointed away
    // About 40 MB of rows, far more than the recording's page cache of 4 MB: the pages go to
    // the WAL as they are written, long before the commit.
    std::vector<InboundLink> links;
    for (int i = 0; i < 200000; ++i) {
        links.push_back({"http://many.example/" + std::to_string(i), std::string(150, 'a')});
    }
    LinkTable table;
    Fill(table, links);
    ASSERT_TRUE(test::KillDuringRecording(folder_.DbPath(), TableLinks(table), kAccount, kSite))
        << "the child ended, or its WAL stayed short, before it was killed";

    db_ = folder_.Open();
    ASSERT_TRUE(db_);
    EXPECT_EQ(Column(before), rows);
    EXPECT_EQ(Column("SELECT count(*) FROM query"), "1");
    Fill(table_, Links({2, 3}));
    const std::optional<RecordedQuery> next = Record(TableLinks(table_));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->newCount, 1);
    EXPECT_EQ(next->lostCount, 1);
}

// Through the database thread: the rows first seen by the second query are marked new in the
// table.
TEST_F(HistoryRecordingTest, TheNewRowsAreMarkedInTheTable) {
    db_.reset();
    Database database(folder_.DbPath());
    Fill(table_, Links({1, 2, 3}));
    ASSERT_TRUE(RecordLinkHistory(table_, database, {kAccount, kSite, JournalNow()}, 3).recorded);
    Fill(table_, Links({4, 2, 5, 3}));
    const HistoryRecording second =
        RecordLinkHistory(table_, database, {kAccount, kSite, JournalNow()}, 4);
    ASSERT_TRUE(second.recorded) << second.why;
    EXPECT_EQ(second.result.newRows, (std::vector<uint32_t>{0, 2}));
    std::vector<bool> marked;
    table_.Read([&](const LinkTable& rows) {
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            marked.push_back((rows.RowById(id).marks & kMarkNew) != 0);
        }
    });
    EXPECT_EQ(marked, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace brevink
