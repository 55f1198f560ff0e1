/*
 * Keeps the record of disavow submissions: a batch row per site, with its links in batch_link,
 * moving from pending through unknown (in flight) to a final state. BeginBatches writes batches
 * and links in one durable transaction, and MarkInFlight marks a batch just before its request.
 * FinishBatch records the outcome and, on success, marks the earlier attempts it repeats as
 * resolved. The readers map rows through BatchOfRow. UrlsInState tells which of a list of URLs
 * already sit in an unresolved batch of a given state.
 */
#include "store/disavow_journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <span>
#include <vector>

#include "web/codepage.h"

namespace brevink {

namespace {

// The column order fixes the indices BatchOfRow reads. The trailing space lets a WHERE or ORDER BY
// clause follow.
constexpr const char* kBatchColumns =
    "SELECT id, account, site, created_at, link_count, state, http_status, reason, finished_at,"
    " retry_of, resolved_by FROM batch ";

// Any text other than the three names, "pending" included, reads as Pending.
BatchState StateOf(const std::string& name) {
    return name == "sent"      ? BatchState::Sent
           : name == "failed"  ? BatchState::Failed
           : name == "unknown" ? BatchState::Unknown
                               : BatchState::Pending;
}

JournalBatch BatchOfRow(const Statement& row) {
    JournalBatch batch;
    batch.id = row.Int(0);
    batch.account = FromJournalText(row.Text(1));
    batch.site = FromJournalText(row.Text(2));
    batch.createdAt = row.Text(3);
    batch.linkCount = row.Int(4);
    batch.state = StateOf(row.Text(5));
    batch.httpStatus = static_cast<int>(row.Int(6));
    batch.reason = FromJournalText(row.Text(7));
    batch.finishedAt = row.Text(8);
    batch.retryOf = row.Int(9);
    batch.resolvedBy = row.Int(10);
    return batch;
}

// Rows of one statement when a batch's links are written: one statement run per link costs more
// than the rows it writes.
constexpr size_t kLinksPerInsert = 50;

// Builds one row of placeholders per link, all sharing ?1 for the batch id. For 3 rows the text is
// (?1, ?2), (?1, ?3), (?1, ?4).
std::string InsertSql(size_t rows) {
    std::string sql = "INSERT INTO batch_link(batch_id, url) VALUES";
    for (size_t row = 0; row < rows; ++row) {
        sql += row == 0 ? "(?1, ?2)" : ", (?1, ?" + std::to_string(row + 2) + ")";
    }
    return sql;
}

// Writes `urls` (at most kLinksPerInsert) as links of batch `id`, in their order.
bool InsertRows(Statement& insert, int64_t id, std::span<const std::string> urls,
                std::vector<std::string>& texts) {
    if (!insert.Ok()) {
        return false;
    }
    insert.Bind(1, id);
    for (size_t row = 0; row < urls.size(); ++row) {
        // The converted texts are kept in texts, which the caller owns and which outlives Run,
        // rather than in temporaries.
        texts[row] = ToJournalText(urls[row]);
        insert.BindUnchanged(static_cast<int>(row + 2), texts[row]);
    }
    return insert.Run();
}

// The links of batch `id` in their order, as the journal keeps texts.
bool InsertLinks(JournalDb& db, int64_t id, std::span<const std::string> urls) {
    std::vector<std::string> texts(kLinksPerInsert);
    // For 120 links, whole is 100: the 50-row statement runs twice, then a 20-row statement writes
    // the rest. With no links nothing is prepared and the result is true.
    const size_t whole = urls.size() - urls.size() % kLinksPerInsert;
    if (whole > 0) {
        Statement insert(db, InsertSql(kLinksPerInsert).c_str());
        for (size_t start = 0; start < whole; start += kLinksPerInsert) {
            if (!InsertRows(insert, id, urls.subspan(start, kLinksPerInsert), texts)) {
                return false;
            }
        }
    }
    if (whole == urls.size()) {
        return true;
    }
    Statement rest(db, InsertSql(urls.size() - whole).c_str());
    return InsertRows(rest, id, urls.subspan(whole), texts);
}

}  // namespace

// These names must match StateOf and the state texts used in the SQL below.
const char* BatchStateName(BatchState state) {
    switch (state) {
        case BatchState::Sent:
            return "sent";
        case BatchState::Failed:
            return "failed";
        case BatchState::Unknown:
            return "unknown";
        case BatchState::Pending:
            break;
    }
    return "pending";
}

std::vector<int64_t> DisavowJournal::BeginBatches(const std::string& account,
                                                  std::span<const NewBatch> batches,
                                                  std::string* why) {
    const auto lock = db_.Lock();
    std::vector<int64_t> ids;
    // On failure the ids gathered so far are dropped, so the caller gets an empty vector and never
    // the id of an uncommitted row.
    const auto fail = [&] {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        ids.clear();
        return ids;
    };
    // This commit is what lets the requests go out: it waits for the disk, as the in-flight
    // mark before each request does (the marks after each answer do not: one lost to a power
    // cut leaves its batch 'unknown').
    const DurableCommits durable(db_);
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return fail();
    }
    Statement batch(db_,
                    "INSERT INTO batch(account, site, created_at, link_count, state, retry_of)"
                    " VALUES(?1, ?2, ?3, ?4, 'pending', ?5)");
    if (!batch.Ok()) {
        return fail();
    }
    // Account and creation time are bound once, so every batch of the call shares them.
    batch.Bind(1, ToJournalText(account)).Bind(3, JournalNow());
    for (const NewBatch& entry : batches) {
        batch.Bind(2, ToJournalText(entry.site)).Bind(4, static_cast<int64_t>(entry.urls.size()));
        // A retryOf of 0 or less means a first attempt and is stored as NULL.
        if (entry.retryOf > 0) {
            batch.Bind(5, entry.retryOf);
        } else {
            batch.BindNull(5);
        }
        if (!batch.Run()) {
            return fail();
        }
        // The row id just inserted becomes the batch's id and the batch_id of its links.
        ids.push_back(sqlite3_last_insert_rowid(db_.Handle()));
        if (!InsertLinks(db_, ids.back(), entry.urls)) {
            return fail();
        }
    }
    return transaction.Commit() ? ids : fail();
}

bool DisavowJournal::MarkInFlight(int64_t id, std::string* why) {
    const auto lock = db_.Lock();
    const DurableCommits durable(db_);
    // Only a pending batch moves to unknown. It stays unknown until FinishBatch records an answer.
    Statement update(db_, "UPDATE batch SET state = 'unknown' WHERE id = ?1 AND state = 'pending'");
    update.Bind(1, id);
    if (!update.Ok() || !update.Run()) {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        return false;
    }
    // No changed row means the id does not exist or the batch is no longer pending, for example
    // when it is marked twice.
    if (sqlite3_changes(db_.Handle()) != 1) {
        if (why) {
            *why = Gb18030(u8"提交记录中没有待发送的第 ") + std::to_string(id) + Gb18030(u8" 批");
        }
        return false;
    }
    return true;
}

bool DisavowJournal::FinishBatch(int64_t id, BatchState state, int httpStatus,
                                 const std::string& reason, std::string* why) {
    const auto lock = db_.Lock();
    const auto fail = [&](std::string text) {
        if (why) {
            *why = std::move(text);
        }
        return false;
    };
    Transaction transaction(db_);
    Statement update(db_,
                     "UPDATE batch SET state = ?2, http_status = ?3, reason = ?4, finished_at = ?5"
                     " WHERE id = ?1 AND state IN ('pending', 'unknown')");
    update.Bind(1, id).Bind(2, BatchStateName(state)).Bind(3, int64_t{httpStatus});
    update.Bind(4, ToJournalText(reason)).Bind(5, JournalNow());
    if (!transaction.Begun() || !update.Ok() || !update.Run()) {
        return fail(db_.Failure(Gb18030(u8"无法写入")));
    }
    // No changed row means there is no such id, or the batch already holds a final state, so a
    // result is never written twice.
    if (sqlite3_changes(db_.Handle()) != 1) {
        return fail(Gb18030(u8"提交记录中没有等待结果的第 ") + std::to_string(id) +
                    Gb18030(u8" 批"));
    }
    // Say batch 9 is finished as sent, 9 retries 6, and 6 retries 4. Then 6 and 4 get resolved_by
    // 9, unless one is already sent or resolved. UNION drops repeated ids, so the walk ends even
    // if a chain loops.
    if (state == BatchState::Sent) {
        // The batches this one repeats, back along retry_of (a retry of a retry).
        Statement resolve(db_,
                          "WITH RECURSIVE repeated(id) AS ("
                          " SELECT retry_of FROM batch WHERE id = ?1 AND retry_of IS NOT NULL"
                          " UNION SELECT b.retry_of FROM batch b JOIN repeated r ON b.id = r.id"
                          " WHERE b.retry_of IS NOT NULL)"
                          " UPDATE batch SET resolved_by = ?1 WHERE id IN repeated"
                          " AND resolved_by IS NULL AND state != 'sent'");
        resolve.Bind(1, id);
        if (!resolve.Ok() || !resolve.Run()) {
            return fail(db_.Failure(Gb18030(u8"无法写入")));
        }
    }
    // A failed commit also returns false through fail, with the connection's reason.
    return transaction.Commit() || fail(db_.Failure(Gb18030(u8"无法写入")));
}

std::vector<JournalBatch> DisavowJournal::Batches(size_t limit) {
    const auto lock = db_.Lock();
    Statement rows(db_, (std::string(kBatchColumns) + "ORDER BY id DESC LIMIT ?1").c_str());
    // A limit of 0 binds -1, which SQLite takes as no limit. The newest batches come first.
    rows.Bind(1, limit == 0 ? int64_t{-1} : static_cast<int64_t>(limit));
    std::vector<JournalBatch> batches;
    // A step error ends the list early, as if there were no more rows.
    while (rows.Step() == SQLITE_ROW) {
        batches.push_back(BatchOfRow(rows));
    }
    return batches;
}

std::optional<JournalBatch> DisavowJournal::Batch(int64_t id) {
    const auto lock = db_.Lock();
    Statement row(db_, (std::string(kBatchColumns) + "WHERE id = ?1").c_str());
    row.Bind(1, id);
    if (row.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return BatchOfRow(row);
}

std::vector<std::string> DisavowJournal::BatchLinks(int64_t id) {
    const auto lock = db_.Lock();
    // Row id order is the order in which InsertLinks wrote the links, which follows the caller's
    // list.
    Statement rows(db_, "SELECT url FROM batch_link WHERE batch_id = ?1 ORDER BY rowid");
    rows.Bind(1, id);
    std::vector<std::string> urls;
    while (rows.Step() == SQLITE_ROW) {
        urls.push_back(FromJournalText(rows.Text(0)));
    }
    return urls;
}

std::unordered_map<std::string, std::string> DisavowJournal::SubmittedUrls(
    const std::string& site, const std::vector<std::string>& urls) {
    return UrlsInState(site, urls, BatchState::Sent);
}

std::unordered_map<std::string, std::string> DisavowJournal::UnknownUrls(
    const std::string& site, const std::vector<std::string>& urls) {
    return UrlsInState(site, urls, BatchState::Unknown);
}

std::unordered_map<std::string, std::string> DisavowJournal::UrlsInState(
    const std::string& site, const std::vector<std::string>& urls, BatchState state) {
    const auto lock = db_.Lock();
    std::unordered_map<std::string, std::string> submitted;
    // The URLs go into a temporary table (in memory, seen by this connection only) and meet
    // the URL index in one join: about half the time of a prepared look-up per URL.
    sqlite3* db = db_.Handle();
    // The temp table is created once per connection and emptied on each call. The inserts run
    // inside one explicit transaction rather than each committing alone.
    if (sqlite3_exec(db,
                     "CREATE TEMP TABLE IF NOT EXISTS wanted(url TEXT);"
                     " BEGIN; DELETE FROM temp.wanted;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        // If the batch failed after BEGIN, the open transaction is rolled back so the connection
        // is not left inside it.
        if (!sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return submitted;
    }
    {
        // The row id is the URL's position: the join then runs in position order and groups
        // without a sort.
        Statement insert(db_, "INSERT INTO temp.wanted(rowid, url) VALUES(?1, ?2)");
        // The loop stops once the statement is unusable. A URL whose insert fails is simply absent
        // from the answer.
        for (size_t pos = 0; pos < urls.size() && insert.Ok(); ++pos) {
            insert.Bind(1, static_cast<int64_t>(pos)).Bind(2, ToJournalText(urls[pos])).Run();
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    Statement first(db_,
                    "SELECT w.rowid, MIN(b.finished_at) FROM temp.wanted w"
                    " JOIN batch_link l ON l.url = w.url JOIN batch b ON b.id = l.batch_id"
                    " WHERE b.site = ?1 AND b.state = ?2 AND b.resolved_by IS NULL"
                    " GROUP BY w.rowid");
    // Only this site's batches not yet resolved by a later sent retry count, and MIN picks the
    // earliest finished_at among them.
    first.Bind(1, ToJournalText(site)).Bind(2, BatchStateName(state));
    while (first.Step() == SQLITE_ROW) {
        const auto pos = static_cast<size_t>(first.Int(0));
        // Duplicate input URLs each get their own row, and emplace keeps the first answer for a
        // URL.
        if (pos < urls.size()) {
            submitted.emplace(urls[pos], first.Text(1));
        }
    }
    // Resetting ends the query's read of temp.wanted before its rows are deleted.
    first.Reset();
    sqlite3_exec(db, "DELETE FROM temp.wanted", nullptr, nullptr, nullptr);
    return submitted;
}

}  // namespace brevink
