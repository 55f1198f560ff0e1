// Blocklists in a real brevink.db: a file's names stored under its name, a second import of
// the same name replacing them, sources with their counts, removal, the matcher read back,
// and a file of the schema before blocklists brought up to date with every row kept.
#include "store/blocklist.h"

#include <gtest/gtest.h>

#include "store/keep_list.h"
#include "support/journal_folder.h"

namespace brevink {
namespace {

TEST(BlocklistStoreTest, ImportsReplaceTheirSourceAndAreListedCountedAndRemoved) {
    test::JournalFolder folder;
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    Blocklist lists(*db);
    ASSERT_TRUE(lists.Replace("spam.txt", {"a.example", "b.example", "c.example"}));
    ASSERT_TRUE(lists.Replace("more.txt", {"b.example", "d.example"}));
    ASSERT_TRUE(lists.Replace("spam.txt", {"a.example", "e.example"}));  // the same file again

    std::vector<BlocklistSource> sources;
    ASSERT_TRUE(lists.Sources(sources));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "more.txt");
    EXPECT_EQ(sources[0].count, 2u);
    EXPECT_EQ(sources[1].name, "spam.txt");
    EXPECT_EQ(sources[1].count, 2u);
    EXPECT_EQ(sources[1].addedAt.size(), 20u);

    DomainList listed;
    ASSERT_TRUE(lists.Names(listed));
    EXPECT_EQ(listed.Size(), 4u);  // a, b, d, e: c went with the first import of spam.txt
    EXPECT_TRUE(listed.ListsHostOrParent("www.e.example"));
    EXPECT_FALSE(listed.ListsHostOrParent("c.example"));

    size_t removed = 0;
    ASSERT_TRUE(lists.Remove("more.txt", &removed));
    EXPECT_EQ(removed, 2u);
    ASSERT_TRUE(lists.Remove("never.txt", &removed));
    EXPECT_EQ(removed, 0u);
    ASSERT_TRUE(lists.Names(listed));
    EXPECT_FALSE(listed.ListsHostOrParent("b.example"));
    EXPECT_TRUE(listed.ListsHostOrParent("a.example"));

    db.reset();
    EXPECT_EQ(test::RawDb(folder.DbPath())
                  .Column("SELECT source || ' ' || domain FROM blocklist ORDER BY domain"),
              "spam.txt a.example|spam.txt e.example");
}

TEST(BlocklistStoreTest, ThroughTheDatabaseThreadWithNoFileTheListIsEmpty) {
    test::JournalFolder folder;
    Database database(folder.DbPath());
    DomainList listed;
    std::string why;
    ASSERT_TRUE(ReadBlocklists(database, listed, &why, false)) << why;
    EXPECT_TRUE(listed.Empty());
    ASSERT_TRUE(database.Run([](JournalDb& db) { Blocklist(db).Replace("x.txt", {"x.example"}); }));
    ASSERT_TRUE(ReadBlocklists(database, listed, &why)) << why;
    EXPECT_TRUE(listed.ListsHostOrParent("a.x.example"));
}

TEST(BlocklistStoreTest, AFileOfTheSchemaBeforeBlocklistsKeepsEveryRow) {
    test::JournalFolder folder;
    {
        std::unique_ptr<JournalDb> db = folder.Open();
        ASSERT_TRUE(db);
        ASSERT_TRUE(KeepList(*db).Add("kept.example", KeepKind::Domain));
    }
    {
        // The file as the program before blocklists left it.
        test::RawDb raw(folder.DbPath());
        ASSERT_TRUE(raw.Exec(
            "DROP TABLE blocklist;"
            "INSERT INTO batch VALUES(1, 'demo', 'a.com', '2026-01-01T00:00:00Z', 1, 'sent', 200,"
            " '', '2026-01-01T00:00:01Z', NULL, NULL);"
            "INSERT INTO batch_link VALUES(1, 'http://1.com/');"
            "INSERT INTO query VALUES(1, 'demo', 'a.com', 's', 'f', 'complete', 1, 1, 0);"
            "INSERT INTO link_seen VALUES('demo', 'a.com', 'http://1.com/', 'x', 1, 1);"
            "PRAGMA user_version=3;"));
    }
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    test::RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA user_version"), std::to_string(kJournalSchemaVersion));
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.Column("SELECT id || ' ' || state FROM batch"), "1 sent");
    EXPECT_EQ(raw.Column("SELECT url FROM batch_link"), "http://1.com/");
    EXPECT_EQ(raw.Column("SELECT host || ' ' || kind FROM keep"), "kept.example domain");
    EXPECT_EQ(raw.Column("SELECT link_count FROM query"), "1");
    EXPECT_EQ(raw.Column("SELECT url FROM link_seen"), "http://1.com/");
    EXPECT_TRUE(Blocklist(*db).Replace("x.txt", {"x.example"}));
}

}  // namespace
}  // namespace brevink
