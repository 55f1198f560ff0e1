// brevink.db shared with other processes, as users share it: a reader with the sqlite3 library
// (as README invites) reads the file while Brevink writes, a second Brevink writes the same
// file, and Brevink is killed with SIGKILL. Every commit Brevink made (and said so) is in the
// file afterwards: no process deleted the WAL under another. (Processes are forked while the
// test's server runs threads, which ThreadSanitizer cannot follow: not a "threads" test.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "runs/reject_run.h"
#include "store/database.h"
#include "store/disavow_journal.h"
#include "store/keep_list.h"
#include "support/journal_folder.h"
#include "support/recording_server.h"

namespace brevink {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe from a child: one byte per commit it made.
class CommitPipe final {
  public:
    CommitPipe() {
        if (::pipe(fds_) != 0) {
            ADD_FAILURE() << "no pipe";
        }
    }
    ~CommitPipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    CommitPipe(const CommitPipe&) = delete;
    CommitPipe& operator=(const CommitPipe&) = delete;

    void Tell() const { (void)!::write(fds_[1], "c", 1); }  // in the child
    // Reads what has arrived (waiting up to `ms` for the first byte); the total so far.
    size_t Count(int ms = 0) {
        pollfd p{fds_[0], POLLIN, 0};
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char bytes[256];
            const ssize_t n = ::read(fds_[0], bytes, sizeof bytes);
            if (n <= 0) {
                break;
            }
            count_ += static_cast<size_t>(n);
            ms = 0;
        }
        return count_;
    }

  private:
    int fds_[2] = {-1, -1};
    size_t count_ = 0;
};

pid_t Spawn(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    return child;
}

void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);  // only a hang takes this
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Another program: opens the file with the sqlite3 library, reads, closes, again and again
// (each close is the moment a reader that believes itself alone checkpoints and deletes the
// WAL). One byte per read.
void ReadForever(const std::string& path, const CommitPipe& reads) {
    for (;;) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            if (sqlite3_exec(db, "SELECT count(*) FROM batch; SELECT count(*) FROM keep", nullptr,
                             nullptr, nullptr) == SQLITE_OK) {
                reads.Tell();
            }
        }
        sqlite3_close(db);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(JournalKill, AnOutsideReaderAndAKillLoseNoCommittedBatchOrKeepEntry) {
    test::RecordingServer platform;
    std::atomic<int> seen{0};
    const std::string ok =
        test::HttpReply("200 OK", {"Content-Type: application/json"}, R"({"status":0})");
    platform.Answer([&](const test::RecordedRequest&) {
        return ++seen <= 4 ? test::Reply{test::Send(ok)} : test::Reply{test::Hold()};
    });
    test::JournalFolder folder;
    folder.Open().reset();  // the file exists before the reader starts
    CommitPipe kept;
    CommitPipe reads;

    const pid_t reader = Spawn([&] { ReadForever(folder.DbPath(), reads); });
    ASSERT_TRUE(WaitUntil([&] { return reads.Count() >= 5; }));
    const pid_t brevink = Spawn([&] {
        Database database(folder.DbPath());
        for (int i = 0; i < 10; ++i) {
            database.Run([&](JournalDb& db) {
                if (KeepList(db).Add("k" + std::to_string(i) + ".example", KeepKind::Host)) {
                    kept.Tell();
                }
            });
            // Other owners come and go in the same process (a second window, a look at the
            // file): SQLite alone opens and closes it, so the first owner's locks stay.
            Database(folder.DbPath()).Run([](JournalDb&) {});
            JournalDb::Open(folder.DbPath()).reset();
        }
        std::vector<std::string> urls;
        for (int i = 0; i < 5000; ++i) {
            urls.push_back("http://link.example/" + std::to_string(i));
        }
        RejectSession session;
        session.endpoints.platformHost = platform.HostPort();
        session.cookies = "BDUSS=abc;";
        SubmitRejects(urls, "www.example-a.com", session, database, {});
    });
    ASSERT_TRUE(WaitUntil([&] { return platform.Requests().size() == 5; }));
    const size_t readsBefore = reads.Count();
    ASSERT_TRUE(WaitUntil([&] { return reads.Count() >= readsBefore + 20; }));  // reading on
    Kill(brevink);
    Kill(reader);
    EXPECT_EQ(kept.Count(), 10u);
    platform.Stop();

    test::RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.Column("SELECT count(*) FROM keep"), "10");
    EXPECT_EQ(raw.Column("SELECT state FROM batch ORDER BY id"), "sent|sent|sent|sent|unknown");
    EXPECT_EQ(raw.Column("SELECT count(*) FROM batch_link"), "5000");
}

// Two Brevinks on one settings file: one ends normally while the other writes on; then the other
// is killed. Every batch either said it committed is in the file.
TEST(JournalKill, TwoOwnersInTwoProcessesLoseNothingWhenOneEndsAndTheOtherIsKilled) {
    test::JournalFolder folder;
    CommitPipe first;
    CommitPipe second;
    const auto writer = [&](const CommitPipe& told, int batches, const char* site) {
        Database database(folder.DbPath());
        const std::vector<std::string> urls = {"http://a.example/", "http://b.example/"};
        for (int i = 0; i < batches; ++i) {
            database.Run([&](JournalDb& db) {
                DisavowJournal journal(db);
                const NewBatch batch{site, urls, 0};
                const std::vector<int64_t> ids = journal.BeginBatches("demo", {&batch, 1});
                if (ids.size() == 1 && journal.FinishBatch(ids[0], BatchState::Sent, 200, "")) {
                    told.Tell();
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    const pid_t one = Spawn([&] { writer(first, 30, "one.example"); });
    const pid_t two = Spawn([&] { writer(second, 1000000, "two.example"); });
    int status = 0;
    ASSERT_EQ(::waitpid(one, &status, 0), one);  // ends normally: its connection closes
    ASSERT_TRUE(WIFEXITED(status));
    const size_t secondBefore = second.Count();
    ASSERT_TRUE(WaitUntil([&] { return second.Count() >= secondBefore + 30; }));
    Kill(two);
    const size_t told = second.Count(100);

    test::RawDb raw(folder.DbPath());
    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.Column("SELECT count(*) FROM batch WHERE site = 'one.example'"), "30");
    const int inFile = std::stoi(
        raw.Column("SELECT count(*) FROM batch WHERE site = 'two.example' AND state = 'sent'"));
    EXPECT_GE(inFile, static_cast<int>(told));  // a last commit may not have been told yet
    EXPECT_LE(inFile, static_cast<int>(told) + 1);
    EXPECT_EQ(first.Count(), 30u);
}

}  // namespace
}  // namespace brevink
