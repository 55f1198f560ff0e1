#include "store/journal_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

// A writer waits this long for another one (another Brevink on the same file) to finish.
constexpr int kBusyTimeoutMs = 2000;

// SQLite's own default: a commit that leaves the WAL longer than this copies it into the file.
constexpr int kAutoCheckpointPages = 1000;

// Look-ups in a journal of a million links read most of the URL index: a cache of 32 MB and
// reads through a memory map keep them off the file calls (the same sizes in LeanReads). A WAL that
// a large transaction (a query's million links) made long is cut back to 16 MB once it is used
// again. Foreign keys are switched on once the schema is current (a migration rebuilds tables with
// them off).
constexpr const char* kConnectionPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
    " PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;"
    " PRAGMA journal_size_limit=16777216;";

// Each step takes the file from the version before it to its own (index + 1). A table whose
// constraints change is rebuilt as SQLite documents it (a new table, the rows copied, the old
// one dropped, the new one renamed) with foreign keys off, and checked afterwards.
constexpr const char* kSchemaSteps[] = {
    // 1: the journal and the keep-list of hosts.
    "CREATE TABLE batch(id INTEGER PRIMARY KEY, account TEXT, site TEXT, created_at TEXT,"
    " link_count INTEGER, state TEXT CHECK(state IN ('pending','sent','failed')),"
    " http_status INTEGER, reason TEXT, finished_at TEXT, retry_of INTEGER);"
    "CREATE TABLE batch_link(batch_id INTEGER NOT NULL REFERENCES batch(id),"
    " url TEXT NOT NULL);"
    "CREATE INDEX batch_link_url ON batch_link(url);"
    "CREATE INDEX batch_link_batch ON batch_link(batch_id);"
    "CREATE TABLE keep(host TEXT PRIMARY KEY, added_at TEXT);",
    // 2: the state 'unknown' and resolved_by; keep entries are hosts or domains.
    "CREATE TABLE batch_v2(id INTEGER PRIMARY KEY, account TEXT, site TEXT, created_at TEXT,"
    " link_count INTEGER,"
    " state TEXT CHECK(state IN ('pending','sent','failed','unknown')),"
    " http_status INTEGER, reason TEXT, finished_at TEXT, retry_of INTEGER,"
    " resolved_by INTEGER);"
    // A batch left 'pending' by version 1 may have been the one in flight when the program
    // ended: whether the platform has it is not known.
    "INSERT INTO batch_v2(id, account, site, created_at, link_count, state, http_status, reason,"
    " finished_at, retry_of) SELECT id, account, site, created_at, link_count,"
    " CASE state WHEN 'pending' THEN 'unknown' ELSE state END,"
    " http_status, reason, finished_at, retry_of FROM batch;"
    "DROP TABLE batch;"
    "ALTER TABLE batch_v2 RENAME TO batch;"
    "CREATE TABLE keep_v2(host TEXT NOT NULL,"
    " kind TEXT NOT NULL DEFAULT 'host' CHECK(kind IN ('host','domain')), added_at TEXT,"
    " PRIMARY KEY(host, kind));"
    "INSERT INTO keep_v2(host, kind, added_at) SELECT host, 'host', added_at FROM keep;"
    "DROP TABLE keep;"
    "ALTER TABLE keep_v2 RENAME TO keep;",
    // 3: the query history. link_seen has no rowid: its key is the only index, so a link costs
    // one entry in the file whatever the number of queries that saw it.
    "CREATE TABLE query(id INTEGER PRIMARY KEY, account TEXT NOT NULL, site TEXT NOT NULL,"
    " started_at TEXT, finished_at TEXT,"
    " state TEXT CHECK(state IN ('complete','failed','stopped')), link_count INTEGER,"
    " new_count INTEGER, lost_count INTEGER);"
    "CREATE INDEX query_site ON query(account, site);"
    "CREATE TABLE link_seen(account TEXT NOT NULL, site TEXT NOT NULL, url TEXT NOT NULL,"
    " anchor TEXT, first_seen_query INTEGER NOT NULL, last_seen_query INTEGER NOT NULL,"
    " PRIMARY KEY(account, site, url)) WITHOUT ROWID;",
    // 4: blocklists, a row per listed host or domain of each imported file (its name).
    "CREATE TABLE blocklist(domain TEXT NOT NULL, source TEXT NOT NULL, added_at TEXT,"
    " PRIMARY KEY(source, domain)) WITHOUT ROWID;",
};
static_assert(std::size(kSchemaSteps) == kJournalSchemaVersion);

// True when some row breaks a foreign key (after a table was rebuilt).
bool ForeignKeysBroken(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    bool broken = true;
    if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &stmt, nullptr) == SQLITE_OK) {
        broken = sqlite3_step(stmt) != SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    return broken;
}

int64_t UserVersion(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int64_t version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        version = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return version;
}

}  // namespace

std::string JournalPathBeside(const std::string& settingsPath) {
    const size_t slash = settingsPath.rfind('/');
    return slash == std::string::npos ? "brevink.db"
                                      : settingsPath.substr(0, slash + 1) + "brevink.db";
}

// SQLite alone opens the file. When it makes the file, the file is made owner-only before
// anything is written (SQLite gives the WAL and the shared memory the database's mode).
std::unique_ptr<JournalDb> JournalDb::Open(const std::string& path, std::string* why) {
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    std::unique_ptr<JournalDb> journal(new JournalDb(db, path));
    if (rc != SQLITE_OK) {
        if (why) {
            *why = journal->Failure(Gb18030(u8"无法打开"));
        }
        return nullptr;
    }
    if (!existed && ::chmod(path.c_str(), 0600) != 0) {
        if (why) {
            *why = Gb18030(u8"无法设置提交记录文件 ") + path + Gb18030(u8" 的权限：") +
                   std::strerror(errno);
        }
        return nullptr;
    }
    if (!journal->Prepare(why)) {
        return nullptr;
    }
    return journal;
}

JournalDb::~JournalDb() {
    sqlite3_close_v2(db_);
}

std::string JournalDb::Failure(std::string_view what) {
    std::string text = Gb18030(u8"提交记录 ") + path_ + " " + std::string(what) + Gb18030(u8"：");
    return text + (db_ ? Utf8ToGb18030(sqlite3_errmsg(db_)) : std::string("out of memory"));
}

// WAL, foreign keys, the busy time-out, and the schema brought to the current version.
bool JournalDb::Prepare(std::string* why) {
    const auto fail = [&](std::u8string_view what) {
        if (why) {
            *why = Failure(Gb18030(what));
        }
        return false;
    };
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (sqlite3_exec(db_, kConnectionPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail(u8"无法设置");
    }
    // A current file is only read here, so another program writing it does not stop the
    // opening; an older or new one is brought up to date under the write lock.
    if (UserVersion(db_) != kJournalSchemaVersion && !Migrate(why)) {
        return false;
    }
    if (sqlite3_exec(db_, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail(u8"无法设置");
    }
    return true;
}

bool JournalDb::Migrate(std::string* why) {
    const auto fail = [&](std::u8string_view what) {
        if (why) {
            *why = Failure(Gb18030(what));
        }
        return false;
    };
    Transaction transaction(*this);
    if (!transaction.Begun()) {
        return fail(u8"无法写入");
    }
    const int64_t version = UserVersion(db_);
    if (version < 0) {
        return fail(u8"无法读取");
    }
    if (version > kJournalSchemaVersion) {
        if (why) {
            *why = Gb18030(u8"提交记录 ") + path_ + Gb18030(u8" 由较新版本的程序创建（版本 ") +
                   std::to_string(version) + Gb18030(u8"），无法使用");
        }
        return false;
    }
    for (int64_t step = version; step < kJournalSchemaVersion; ++step) {
        if (sqlite3_exec(db_, kSchemaSteps[step], nullptr, nullptr, nullptr) != SQLITE_OK) {
            return fail(u8"无法建立表");
        }
    }
    if (version < kJournalSchemaVersion && ForeignKeysBroken(db_)) {
        return fail(u8"升级后外键不一致");
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kJournalSchemaVersion);
    if (sqlite3_exec(db_, setVersion.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        !transaction.Commit()) {
        return fail(u8"无法写入");
    }
    return true;
}

void JournalDb::AutoCheckpoint(bool on) {
    sqlite3_wal_autocheckpoint(db_, on ? kAutoCheckpointPages : 0);
}

void JournalDb::LeanReads(bool on) {
    sqlite3_exec(db_,
                 on ? "PRAGMA mmap_size=0; PRAGMA cache_size=-4096; PRAGMA temp_store=FILE"
                    : "PRAGMA mmap_size=268435456; PRAGMA cache_size=-32768;"
                      " PRAGMA temp_store=MEMORY",
                 nullptr, nullptr, nullptr);
}

void JournalDb::Checkpoint() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

Statement::Statement(JournalDb& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view utf8) {
    sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindUnchanged(int index, std::string_view utf8) {
    sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

int Statement::Step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

bool Statement::Run() {
    const bool done = Step() == SQLITE_DONE;
    Reset();
    return done;
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
}

std::string Statement::Text(int column) const {
    return std::string(TextView(column));
}

std::string_view Statement::TextView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string_view();
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(JournalDb& db) : db_(db) {
    begun_ = sqlite3_exec(db_.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Transaction::~Transaction() {
    if (begun_ && !done_) {
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool Transaction::Commit() {
    done_ = sqlite3_exec(db_.Handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return done_;
}

DurableCommits::DurableCommits(JournalDb& db) : db_(db) {
    sqlite3_exec(db_.Handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

DurableCommits::~DurableCommits() {
    sqlite3_exec(db_.Handle(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

std::string ToJournalText(std::string_view gbk) {
    if (IsAscii(gbk)) {
        return std::string(gbk);
    }
    std::string utf8 = Gb18030ToUtf8(gbk);
    return utf8.empty() ? std::string(gbk) : utf8;
}

std::string FromJournalText(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    std::string gbk = Utf8ToGb18030(utf8);
    return Gb18030ToUtf8(gbk) == utf8 ? gbk : std::string(utf8);
}

std::string JournalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace brevink
