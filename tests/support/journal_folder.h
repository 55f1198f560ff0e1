#pragma once
// A fresh folder for a test's brevink.db, removed with everything in it when the test ends,
// and a second plain SQLite connection to the file, to read and change it as a user with the
// sqlite3 tool would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "store/journal_db.h"
#include "store/link_history.h"

namespace brevink::test {

class JournalFolder final {
  public:
    JournalFolder() {
        char pattern[] = "/tmp/brevink-journal.XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "";
    }
    ~JournalFolder() {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string DbPath() const { return folder_ + "/brevink.db"; }

    std::unique_ptr<JournalDb> Open() const {
        std::string why;
        std::unique_ptr<JournalDb> db = JournalDb::Open(DbPath(), &why);
        if (!db) {
            ADD_FAILURE() << why;
        }
        return db;
    }

  private:
    std::string folder_;
};

// A plain connection to the file; closed when it goes. It waits for the program's own
// connection (a database thread may be writing) instead of failing at once with SQLITE_BUSY.
class RawDb final {
  public:
    explicit RawDb(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_busy_timeout(db_, 30000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* Handle() const { return db_; }
    bool Exec(const std::string& sql) const {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of every row of the query, as text ("" for NULL), joined by "|".
    std::string Column(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return "error: " + std::string(sqlite3_errmsg(db_));
        }
        for (bool first = true; sqlite3_step(stmt) == SQLITE_ROW; first = false) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out += (first ? "" : "|") + std::string(text ? text : "");
        }
        sqlite3_finalize(stmt);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Records `links` as a complete query of `account`'s `site` in a forked child and kills it once
// the file's WAL holds 4 MB (the transaction is writing; two minutes at most, a hang guard).
// False when the child had ended before or the WAL had not grown that far. The file must not
// be open in this process.
inline bool KillDuringRecording(const std::string& dbPath, const LinkRows& links,
                                const std::string& account, const std::string& site) {
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        std::unique_ptr<JournalDb> db = JournalDb::Open(dbPath);
        LinkHistory(*db).RecordComplete(account, site, JournalNow(), links);
        _exit(0);
    }
    const std::string wal = dbPath + "-wal";
    constexpr uintmax_t bytes = 4u << 20;
    const auto walBytes = [&] {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(wal, error);
        return error ? 0 : size;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (walBytes() < bytes && std::chrono::steady_clock::now() < deadline &&
           waitpid(child, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uintmax_t written = walBytes();
    const bool killed = kill(child, SIGKILL) == 0;
    waitpid(child, nullptr, 0);
    return killed && written >= bytes;
}

}  // namespace brevink::test
