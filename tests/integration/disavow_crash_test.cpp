// A program killed while a batch is on its way: the journal file keeps the run's batches, the
// one in flight 'unknown' (the platform may have it) and those after it 'pending' (never sent),
// readable and whole, so the user can see them and send them again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runs/reject_run.h"
#include "support/journal_folder.h"
#include "support/recording_server.h"

namespace brevink {
namespace {

TEST(DisavowCrash, AKillDuringARequestLeavesItUnknownAndTheRestPending) {
    test::RecordingServer platform;
    platform.Answer(test::Reply{test::Hold()});  // the request arrives; no reply ever comes
    test::JournalFolder folder;
    std::vector<std::string> urls;
    for (int i = 0; i < 2500; ++i) {
        urls.push_back("http://link.example/" + std::to_string(i));
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The run as the program makes it, in a process of its own that is about to die.
        Database database(folder.DbPath());
        RejectSession session;
        session.endpoints.platformHost = platform.HostPort();
        session.cookies = "BDUSS=abc;";
        SubmitRejects(urls, "www.example-a.com", session, database, {});
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(platform.Requests().size(), 1u);
    platform.Stop();

    test::RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.Column("SELECT state || ':' || link_count FROM batch ORDER BY id"),
              "unknown:1000|pending:1000|pending:500");
    EXPECT_EQ(raw.Column("SELECT count(*) FROM batch_link"), "2500");

    std::unique_ptr<JournalDb> db = folder.Open();
    ASSERT_TRUE(db);
    DisavowJournal journal(*db);
    const std::vector<JournalBatch> batches = journal.Batches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(journal.BatchLinks(batches.back().id),
              std::vector<std::string>(urls.begin(), urls.begin() + 1000));
}

}  // namespace
}  // namespace brevink
