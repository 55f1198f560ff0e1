#pragma once
// brevink.db, the SQLite file beside the settings file that holds the disavow journal, the
// keep-list, the query history and the blocklists: made owner-only (0600) by the first open, in WAL
// mode, its schema versioned by PRAGMA user_version (older files are brought up to date, every row
// kept). One connection per JournalDb; the program's one connection belongs to its Database
// (table/database.h), whose thread alone uses it. Nothing here opens the file but SQLite.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brevink {

inline constexpr int kJournalSchemaVersion = 4;

// "brevink.db" in the folder of the settings file.
std::string JournalPathBeside(const std::string& settingsPath);

class JournalDb final {
  public:
    // Opens the file, creating it (mode 0600) and its tables when new, migrating an older
    // schema. Null, with the reason
    // (GBK) in `why`, when the file cannot be opened or created, or a newer program made it.
    static std::unique_ptr<JournalDb> Open(const std::string& path, std::string* why = nullptr);
    ~JournalDb();
    JournalDb(const JournalDb&) = delete;
    JournalDb& operator=(const JournalDb&) = delete;

    const std::string& Path() const { return path_; }

    // Held for every statement and transaction on the connection.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
    sqlite3* Handle() { return db_; }
    // The reason (GBK) of the connection's last failure, with the file's name.
    std::string Failure(std::string_view what);

    // Off: commits leave what they wrote in the WAL (where a crash keeps it all the same)
    // instead of copying it into the file on the committer's time; on again: as SQLite does by
    // default. Checkpoint() copies the WAL into the file now, as far as no reader holds it back.
    void AutoCheckpoint(bool on);
    void Checkpoint();
    // On: for work that reads or writes a large part of the file once, in key order: no memory
    // map (a mapped page counts in the process's resident size as long as it stays mapped; the
    // pages mapped so far are let go), a page cache of 4 MB instead of 32, and what SQLite
    // keeps aside for a statement (an UPDATE of a million rows keeps their keys) in a file
    // instead of memory (temporary tables are dropped); off: as the connection starts.
    void LeanReads(bool on);

  private:
    JournalDb(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    bool Prepare(std::string* why);
    bool Migrate(std::string* why);

    sqlite3* db_;
    std::string path_;
    std::mutex mutex_;
};

// A prepared statement, finalized when it goes.
class Statement final {
  public:
    Statement(JournalDb& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::string_view utf8);
    Statement& Bind(int index, int64_t value);
    Statement& BindNull(int index);
    // Binds without a copy: `utf8` must stay as it is until the statement is reset or bound again.
    Statement& BindUnchanged(int index, std::string_view utf8);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    bool Run();  // steps once; true when it is done without error
    void Reset();
    std::string Text(int column) const;  // UTF-8 as stored
    // The same without a copy: valid until the next step, reset or read of the column.
    std::string_view TextView(int column) const;
    int64_t Int(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE (the write lock taken at once, waiting for another writer up to the busy
// time-out) on construction; rolled back on destruction unless committed.
class Transaction final {
  public:
    explicit Transaction(JournalDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Begun() const { return begun_; }
    bool Commit();

  private:
    JournalDb& db_;
    bool begun_ = false;
    bool done_ = false;
};

// While it lives, commits wait until the disk has them (synchronous=FULL); otherwise a commit
// survives a crash of the program but may be lost to a power cut (WAL with synchronous=NORMAL).
class DurableCommits final {
  public:
    explicit DurableCommits(JournalDb& db);
    ~DurableCommits();
    DurableCommits(const DurableCommits&) = delete;
    DurableCommits& operator=(const DurableCommits&) = delete;

  private:
    JournalDb& db_;
};

// The journal keeps UTF-8; the core's texts are GBK. ASCII passes through unconverted.
// A text that is not valid GBK is kept as its bytes, so that it comes back unchanged.
std::string ToJournalText(std::string_view gbk);
std::string FromJournalText(std::string_view utf8);

// The current time as ISO 8601 UTC, "2026-12-12T18:34:08Z".
std::string JournalNow();

}  // namespace brevink
