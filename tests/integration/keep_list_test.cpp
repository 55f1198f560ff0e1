// The keep-list in a real brevink.db, and the links it keeps out of a disavow.
#include "table/keep_list.h"

#include <gtest/gtest.h>

#include "support/journal_folder.h"
#include "web/codepage.h"

namespace brevink {
namespace {

TEST(KeepList, AddRemoveContainsAndList) {
    test::JournalFolder folder;
    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    KeepList keep(*db);
    const std::string chinese = Gbk(u8"中文.example");
    EXPECT_TRUE(keep.Add(" WWW.Example.com "));
    EXPECT_TRUE(keep.Add("www.example.com"));  // already there: still true, still one row
    EXPECT_TRUE(keep.Add(chinese));
    std::string why;
    EXPECT_FALSE(keep.Add("  ", &why));
    EXPECT_FALSE(why.empty());

    EXPECT_TRUE(keep.Contains("www.example.com"));
    EXPECT_TRUE(keep.Contains("Www.Example.COM"));
    EXPECT_TRUE(keep.Contains(chinese));
    EXPECT_FALSE(keep.Contains("example.com"));  // the host itself, not its parents
    const std::vector<KeptHost> listed = keep.List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].host, "www.example.com");
    EXPECT_EQ(listed[1].host, chinese);
    EXPECT_EQ(listed[0].addedAt.size(), 20u);

    EXPECT_TRUE(keep.Remove("WWW.EXAMPLE.COM"));
    EXPECT_TRUE(keep.Remove("never.example"));
    EXPECT_FALSE(keep.Contains("www.example.com"));
    EXPECT_EQ(keep.Hosts(), std::unordered_set<std::string>{chinese});

    // Kept across a reopening, in UTF-8 for the sqlite3 tool.
    keep.Add("kept.example");
    db.reset();
    EXPECT_EQ(test::RawDb(folder.DbPath()).Column("SELECT host FROM keep ORDER BY host"),
              "kept.example|中文.example");
}

TEST(KeepList, LinksOfKeptHostsAreLeftOutInOrder) {
    const std::vector<std::string> urls = {"http://a.example/1",
                                           "http://KEPT.example/2",
                                           "https://kept.example:8080/3",
                                           "http://b.example/kept.example",
                                           "kept.example/5",
                                           "http://sub.kept.example/6"};
    size_t skipped = 0;
    EXPECT_EQ(WithoutKeptHosts(urls, {"kept.example"}, &skipped),
              (std::vector<std::string>{"http://a.example/1", "http://b.example/kept.example",
                                        "http://sub.kept.example/6"}));
    EXPECT_EQ(skipped, 3u);
    EXPECT_EQ(WithoutKeptHosts(urls, {}, &skipped), urls);
    EXPECT_EQ(skipped, 0u);
}

}  // namespace
}  // namespace brevink
