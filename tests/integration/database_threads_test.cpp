// The one owner of brevink.db under many callers: worker threads waiting for their work and the
// UI's posts, all done on the database thread in their order; a stop that lets queued work end
// and leaves no caller waiting.
#include "store/database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "store/disavow_journal.h"
#include "support/journal_folder.h"

namespace brevink {
namespace {

TEST(DatabaseThreads, ManyWorkersAndPostsAreDoneOnOneThreadInTheirOrder) {
    test::JournalFolder folder;
    Database database(folder.DbPath());
    const std::vector<std::string> urls = {"http://a.example/", "http://b.example/"};
    std::atomic<int> committed{0};
    std::thread::id owner;
    std::atomic<bool> oneThread{true};
    const auto note = [&] {
        if (owner == std::thread::id()) {
            owner = std::this_thread::get_id();  // only ever written on the database thread
        }
        oneThread = oneThread && owner == std::this_thread::get_id();
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                const bool ran = database.Run([&](JournalDb& db) {
                    note();
                    DisavowJournal journal(db);
                    const NewBatch batch{"a.com", urls, 0};
                    const std::vector<int64_t> ids = journal.BeginBatches("demo", {&batch, 1});
                    if (ids.size() == 1 && journal.FinishBatch(ids[0], BatchState::Sent, 200, "")) {
                        ++committed;
                    }
                });
                EXPECT_TRUE(ran);
            }
        });
    }
    std::vector<int> order;  // written by the posts, on the database thread
    for (int i = 0; i < 100; ++i) {
        database.Post([&, i](JournalDb* db, const std::string&) {
            note();
            EXPECT_NE(db, nullptr);
            order.push_back(i);
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    database.Stop();  // the posts still queued are done first
    EXPECT_EQ(committed.load(), 240);
    EXPECT_TRUE(oneThread.load());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    EXPECT_EQ(test::RawDb(folder.DbPath()).Column("SELECT count(*) FROM batch"), "240");
}

TEST(DatabaseThreads, AStopLeavesNoCallerWaitingAndRefusesLaterWork) {
    test::JournalFolder folder;
    Database database(folder.DbPath());
    std::atomic<int> refused{0};
    std::atomic<int> served{0};  // workers whose first call has run
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            std::string why;
            for (bool first = true; database.Run([](JournalDb&) {}, &why); first = false) {
                served += first ? 1 : 0;
            }
            EXPECT_FALSE(why.empty());
            ++refused;
        });
    }
    // The stop comes while every worker is calling (a stop before their first call would
    // only show the refusal of later work).
    while (served.load() + refused.load() < 4) {
        std::this_thread::yield();
    }
    database.Stop();
    for (std::thread& worker : workers) {
        worker.join();  // a hang here: a caller left waiting
    }
    EXPECT_EQ(refused.load(), 4);
    bool ran = false;
    EXPECT_FALSE(database.Post([&](JournalDb*, const std::string&) { ran = true; }));
    EXPECT_FALSE(database.Run([&](JournalDb&) { ran = true; }));
    EXPECT_FALSE(ran);
    database.Stop();  // again: nothing happens
}

}  // namespace
}  // namespace brevink
