#pragma once
// A fresh folder for a test's brevink.db, removed with everything in it when the test ends,
// and a second plain SQLite connection to the file, to read and change it as a user with the
// sqlite3 tool would.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "store/journal_db.h"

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

}  // namespace brevink::test
