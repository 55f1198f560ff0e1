// The keep-list in a real brevink.db: hosts and domains, stored in their canonical form, read
// back as the rules every disavow path goes through.
#include "store/keep_list.h"

#include <gtest/gtest.h>

#include "support/journal_folder.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

TEST(KeepList, HostsAndDomainsAreAddedRemovedAndListed) {
    test::JournalFolder folder;
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    KeepList keep(*db);
    const std::string chinese = Gb18030(u8"中文.example");
    const std::string aLabel = CanonicalHost(chinese);
    ASSERT_FALSE(aLabel.empty());
    EXPECT_TRUE(keep.Add(" WWW.Example.com. ", KeepKind::Host));
    EXPECT_TRUE(keep.Add("www.example.com", KeepKind::Host));  // already there: still one row
    EXPECT_TRUE(keep.Add(chinese, KeepKind::Host));
    EXPECT_TRUE(keep.Add("Kept2.example", KeepKind::Domain));
    for (const char* refused : {"  ", "x.com:8080", "*.x.com", "http://x.com/"}) {
        std::string why;
        EXPECT_FALSE(keep.Add(refused, KeepKind::Domain, &why)) << refused;
        EXPECT_FALSE(why.empty());
    }

    std::vector<KeptHost> listed;
    ASSERT_TRUE(keep.List(listed));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].host, "www.example.com");
    EXPECT_EQ(listed[0].kind, KeepKind::Host);
    EXPECT_EQ(listed[1].host, aLabel);
    EXPECT_EQ(listed[2].host, "kept2.example");
    EXPECT_EQ(listed[2].kind, KeepKind::Domain);
    EXPECT_EQ(listed[0].addedAt.size(), 20u);

    KeepRules rules;
    ASSERT_TRUE(keep.Rules(rules));
    EXPECT_TRUE(rules.KeepsHost("www.example.com"));
    EXPECT_FALSE(rules.KeepsHost("example.com"));  // a host entry keeps the host only
    EXPECT_TRUE(rules.KeepsHost("kept2.example"));
    EXPECT_TRUE(rules.KeepsHost("a.b.kept2.example"));  // a domain keeps its subdomains
    EXPECT_TRUE(rules.KeepsHost(aLabel));

    size_t removed = 0;
    // Only host entries go: the domain entry stays.
    ASSERT_TRUE(keep.RemoveHosts({"WWW.EXAMPLE.COM", "never.example", "kept2.example"}, &removed));
    EXPECT_EQ(removed, 1u);
    ASSERT_TRUE(keep.Rules(rules));
    EXPECT_EQ(rules.hosts, std::unordered_set<std::string>{aLabel});
    EXPECT_EQ(rules.domains, std::unordered_set<std::string>{"kept2.example"});

    // Kept across a reopening, as the sqlite3 tool shows it.
    db.reset();
    EXPECT_EQ(test::RawDb(folder.DbPath())
                  .Column("SELECT kind || ':' || host FROM keep ORDER BY kind, host"),
              "domain:kept2.example|host:" + aLabel);
}

// Taking a registrable domain off takes every entry under it, host or domain, and no other.
TEST(KeepList, RemovingADomainTakesEveryEntryUnderIt) {
    test::JournalFolder folder;
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    KeepList keep(*db);
    KeepRules entries;
    entries.hosts = {"example.com", "a.example.com", "b.c.example.com", "notexample.com",
                     "example.com.cn"};
    entries.domains = {"example.com", "blog.example.com", "other.com"};
    size_t added = 0;
    ASSERT_TRUE(keep.AddAll(entries, &added));
    size_t removed = 0;
    ASSERT_TRUE(keep.RemoveUnder({"example.com", "none.example"}, &removed));
    EXPECT_EQ(removed, 5u);
    EXPECT_EQ(test::RawDb(folder.DbPath())
                  .Column("SELECT kind || ':' || host FROM keep ORDER BY kind, host"),
              "domain:other.com|host:example.com.cn|host:notexample.com");
}

TEST(KeepList, ManyEntriesGoInOneTransactionOrNotAtAll) {
    test::JournalFolder folder;
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    KeepList keep(*db);
    ASSERT_TRUE(keep.Add("a.example", KeepKind::Host));
    KeepRules entries;
    entries.hosts = {"a.example", "b.example"};
    entries.domains = {"c.example", "a.example"};
    size_t added = 0;
    ASSERT_TRUE(keep.AddAll(entries, &added));
    EXPECT_EQ(added, 3u);  // a.example as a host was there already

    entries = {};
    entries.hosts = {"d.example", "not a host"};
    std::string why;
    EXPECT_FALSE(keep.AddAll(entries, &added, &why));
    EXPECT_EQ(added, 0u);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(test::RawDb(folder.DbPath()).Column("SELECT count(*) FROM keep"), "4");

    // Another program holds the write lock: nothing is added, and the reason says so.
    test::RawDb other(folder.DbPath());
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    entries = {};
    entries.hosts = {"e.example"};
    EXPECT_FALSE(keep.AddAll(entries, &added, &why));
    EXPECT_NE(why.find("locked"), std::string::npos) << why;
    other.Exec("ROLLBACK");
}

// The keep-list through the database thread: a list that cannot be read gives no rules but a
// reason; no file, when none is to be made, gives empty rules.
TEST(KeepList, RulesReadThroughTheDatabaseSayWhyTheyCannotBeRead) {
    test::JournalFolder folder;
    Database database(folder.DbPath());
    KeepRules rules;
    std::string why;
    EXPECT_TRUE(ReadKeepRules(database, rules, &why, false));
    EXPECT_TRUE(rules.Empty());
    EXPECT_TRUE(database.Run(
        [](JournalDb& db) { ASSERT_TRUE(KeepList(db).Add("kept.example", KeepKind::Domain)); }));
    ASSERT_TRUE(ReadKeepRules(database, rules, &why));
    EXPECT_TRUE(rules.KeepsHost("www.kept.example"));

    // A user's sqlite3 session has taken the table away: the rules cannot be read.
    test::RawDb other(folder.DbPath());
    ASSERT_TRUE(other.Exec("ALTER TABLE keep RENAME TO keep_aside"));
    EXPECT_FALSE(ReadKeepRules(database, rules, &why));
    EXPECT_TRUE(rules.Empty());
    EXPECT_NE(why.find("keep"), std::string::npos) << why;
    ASSERT_TRUE(other.Exec("ALTER TABLE keep_aside RENAME TO keep"));
    EXPECT_TRUE(ReadKeepRules(database, rules, &why));
    EXPECT_TRUE(rules.KeepsHost("kept.example"));
}

// Another program holds the file in exclusive locking mode when the database is first used:
// nothing can be read, and the reason names the lock.
TEST(KeepList, AFileLockedAtStartGivesNoRulesButAReason) {
    test::JournalFolder folder;
    folder.Open().reset();  // the file with its tables
    test::RawDb other(folder.DbPath());
    ASSERT_TRUE(
        other.Exec("PRAGMA locking_mode=EXCLUSIVE; INSERT INTO keep(host) VALUES('x.com')"));
    Database database(folder.DbPath());
    KeepRules rules;
    std::string why;
    EXPECT_FALSE(ReadKeepRules(database, rules, &why, false));
    EXPECT_NE(why.find("locked"), std::string::npos) << why;
}

}  // namespace
}  // namespace brevink
