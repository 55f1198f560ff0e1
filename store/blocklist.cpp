/*
 * Reads and writes the blocklist table through one JournalDb, each method holding the connection's
 * lock for its whole run. Failures go through Failed, which puts the blocklist label before the
 * connection's failure text and returns false. ReadBlocklists is the entry for worker threads: it
 * runs Names as a task on the Database thread and waits for it.
 */
#include "store/blocklist.h"

#include <sqlite3.h>

#include "web/codepage.h"

namespace brevink {

namespace {

bool Failed(JournalDb& db, std::u8string_view what, std::string* why) {
    if (why) {
        *why = Gb18030(u8"屏蔽名单：") + db.Failure(Gb18030(what));
    }
    return false;
}

}  // namespace

bool Blocklist::Replace(const std::string& source, const std::vector<std::string>& names,
                        std::string* why) {
    const auto lock = db_.Lock();
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return Failed(db_, u8"无法写入", why);
    }
    // The source's old rows are deleted in the same transaction as the inserts, so a re-import of
    // a file replaces its names.
    Statement drop(db_, "DELETE FROM blocklist WHERE source = ?1");
    drop.Bind(1, source);
    if (!drop.Ok() || !drop.Run()) {
        return Failed(db_, u8"无法写入", why);
    }
    // OR IGNORE skips a row that would break a table constraint instead of failing the whole
    // import.
    Statement insert(
        db_, "INSERT OR IGNORE INTO blocklist(domain, source, added_at) VALUES(?1, ?2, ?3)");
    const std::string now = JournalNow();
    // Source and time are bound once. Each name then goes into position 1 and the statement runs
    // again, so all rows of one import share one added_at.
    insert.Bind(2, source).Bind(3, now);
    for (const std::string& name : names) {
        insert.Bind(1, name);
        if (!insert.Ok() || !insert.Run()) {
            return Failed(db_, u8"无法写入", why);
        }
    }
    if (!transaction.Commit()) {
        return Failed(db_, u8"无法写入", why);
    }
    return true;
}

bool Blocklist::Remove(const std::string& source, size_t* removed, std::string* why) {
    const auto lock = db_.Lock();
    *removed = 0;
    // This is a single DELETE with no transaction. Afterwards sqlite3_changes gives the rows it
    // removed: 0 for an unknown source, which still returns true.
    Statement drop(db_, "DELETE FROM blocklist WHERE source = ?1");
    drop.Bind(1, source);
    if (!drop.Ok() || !drop.Run()) {
        return Failed(db_, u8"无法写入", why);
    }
    *removed = static_cast<size_t>(sqlite3_changes(db_.Handle()));
    return true;
}

bool Blocklist::Sources(std::vector<BlocklistSource>& sources, std::string* why) {
    const auto lock = db_.Lock();
    sources.clear();
    Statement list(db_,
                   "SELECT source, COUNT(*), MAX(added_at) FROM blocklist GROUP BY source"
                   " ORDER BY source");
    // Starting at SQLITE_MISUSE makes a statement that failed to prepare count as a read error. An
    // empty table ends at SQLITE_DONE and returns true.
    int step = SQLITE_MISUSE;
    while (list.Ok() && (step = list.Step()) == SQLITE_ROW) {
        sources.push_back({list.Text(0), static_cast<size_t>(list.Int(1)), list.Text(2)});
    }
    if (step != SQLITE_DONE) {
        sources.clear();
        return Failed(db_, u8"无法读取", why);
    }
    return true;
}

bool Blocklist::Names(DomainList& list, std::string* why) {
    const auto lock = db_.Lock();
    list = DomainList();
    // DISTINCT, because the same domain may come from several sources.
    Statement names(db_, "SELECT DISTINCT domain FROM blocklist");
    int step = SQLITE_MISUSE;
    while (names.Ok() && (step = names.Step()) == SQLITE_ROW) {
        list.Add(names.Text(0));
    }
    if (step != SQLITE_DONE) {
        list = DomainList();
        return Failed(db_, u8"无法读取", why);
    }
    return true;
}

bool ReadBlocklists(Database& database, DomainList& list, std::string* why, bool create) {
    bool read = false;
    std::string fail;
    const bool ran = database.Run([&](JournalDb& db) { read = Blocklist(db).Names(list, &fail); },
                                  &fail, create);
    // A Run that fails with no reason while create is false means the file is not there: the
    // result is true and nothing is read.
    if (!ran && fail.empty() && !create) {
        return true;  // no file yet: no list
    }
    if (!ran || !read) {
        if (why) {
            *why = fail;
        }
        return false;
    }
    return true;
}

}  // namespace brevink
