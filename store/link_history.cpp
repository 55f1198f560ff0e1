#include "store/link_history.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

#include "store/url_order.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {
namespace {

QueryState StateOf(const std::string& name) {
    return name == "failed"    ? QueryState::Failed
           : name == "stopped" ? QueryState::Stopped
                               : QueryState::Complete;
}

// The complete query of the site before `beforeId` (all when 0): its id and end, or id 0.
std::pair<int64_t, std::string> PreviousComplete(JournalDb& db, const std::string& account,
                                                 const std::string& site, int64_t beforeId) {
    Statement previous(db,
                       "SELECT id, finished_at FROM query WHERE account = ?1 AND site = ?2"
                       " AND state = 'complete' AND (?3 = 0 OR id < ?3) ORDER BY id DESC LIMIT 1");
    previous.Bind(1, account).Bind(2, site).Bind(3, beforeId);
    if (previous.Step() != SQLITE_ROW) {
        return {0, {}};
    }
    return {previous.Int(0), previous.Text(1)};
}

int64_t InsertQuery(JournalDb& db, const std::string& account, const std::string& site,
                    const std::string& startedAt, QueryState state, int64_t linkCount) {
    Statement insert(db,
                     "INSERT INTO query(account, site, started_at, finished_at, state, link_count,"
                     " new_count, lost_count) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, 0)");
    insert.Bind(1, account)
        .Bind(2, site)
        .Bind(3, startedAt)
        .Bind(4, JournalNow())
        .Bind(5, QueryStateName(state))
        .Bind(6, linkCount);
    return insert.Run() ? sqlite3_last_insert_rowid(db.Handle()) : 0;
}

// The query's rows are sorted by URL a run of this many at a time (their texts in memory
// while the run is sorted).
constexpr size_t kRowsPerRun = 65536;

// What the recording does with each distinct URL of the query.
enum class Change : uint8_t { Added, Kept, Changed };

// What the query changes in link_seen, found by reading the site's rows once beside the query's
// URLs in the same order.
struct LinkChanges {
    std::vector<Change> urls;          // by distinct URL of the query, in URL order
    size_t added = 0;                  // URLs no row has
    size_t kept = 0;                   // URLs last seen by the previous query, anchor unchanged
    std::vector<std::string> lost;     // URLs last seen by the previous query, not by this one
    std::vector<std::string> expired;  // URLs last seen before the oldest query kept in detail
};

// The first row of each distinct URL, in URL order.
bool NextUrl(UrlOrder& order) {
    while (order.Next()) {
        if (order.FirstOfUrl()) {
            return true;
        }
    }
    return false;
}

// `keptFrom`: rows last seen before that query (0: none) are no query's detail any more.
bool Compare(JournalDb& db, const std::string& account, const std::string& site, int64_t previousId,
             int64_t keptFrom, const LinkRows& links, const SortedRuns& runs,
             LinkChanges& changes) {
    Statement rows(db,
                   "SELECT url, anchor, last_seen_query FROM link_seen WHERE account = ?1"
                   " AND site = ?2 ORDER BY url");
    rows.Bind(1, account).Bind(2, site);
    UrlOrder order(links, runs);
    bool more = NextUrl(order);
    const auto add = [&](Change change) {
        changes.urls.push_back(change);
        more = NextUrl(order);
    };
    int step = SQLITE_ROW;
    while ((step = rows.Step()) == SQLITE_ROW) {
        const std::string_view url = rows.TextView(0);
        while (more && order.Url() < url) {
            add(Change::Added);
        }
        const int64_t lastSeen = rows.Int(2);
        if (more && order.Url() == url) {
            const bool same =
                previousId != 0 && lastSeen == previousId && order.Anchor() == rows.TextView(1);
            add(same ? Change::Kept : Change::Changed);
        } else if (previousId != 0 && lastSeen == previousId) {
            changes.lost.emplace_back(url);
        } else if (lastSeen < keptFrom) {
            changes.expired.emplace_back(url);
        }
    }
    while (more) {
        add(Change::Added);
    }
    changes.added =
        static_cast<size_t>(std::count(changes.urls.begin(), changes.urls.end(), Change::Added));
    changes.kept =
        static_cast<size_t>(std::count(changes.urls.begin(), changes.urls.end(), Change::Kept));
    return step == SQLITE_DONE && !order.Failed();
}

bool RunForUrls(Statement& statement, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (!statement.BindUnchanged(3, url).Run()) {
            return false;
        }
    }
    return true;
}

// Writes the changes, the query's rows in URL order once more: every link of the query gets it
// as its last query (new ones as their first too), the lost ones keep the previous query, the
// expired ones go. When most links were last seen by the previous query, one statement moves
// them all on and the lost ones are put back: far fewer statements than one per link. The rows
// of new URLs go to `newRows` when `newRows` is given.
bool WriteChanges(JournalDb& db, const std::string& account, const std::string& site,
                  int64_t queryId, int64_t previousId, const LinkRows& links,
                  const SortedRuns& runs, const LinkChanges& changes,
                  std::vector<uint32_t>* newRows) {
    Statement update(db,
                     "UPDATE link_seen SET last_seen_query = ?5 WHERE account = ?1 AND site = ?2"
                     " AND url = ?3");
    Statement rewrite(db,
                      "UPDATE link_seen SET anchor = ?4, last_seen_query = ?5"
                      " WHERE account = ?1 AND site = ?2 AND url = ?3");
    Statement insert(db,
                     "INSERT INTO link_seen(account, site, url, anchor, first_seen_query,"
                     " last_seen_query) VALUES(?1, ?2, ?3, ?4, ?5, ?5)");
    Statement remove(db, "DELETE FROM link_seen WHERE account = ?1 AND site = ?2 AND url = ?3");
    for (Statement* statement : {&update, &rewrite, &insert, &remove}) {
        if (!statement->Ok()) {
            return false;
        }
        statement->Bind(1, account).Bind(2, site);
    }
    update.Bind(5, queryId);
    rewrite.Bind(5, queryId);
    insert.Bind(5, queryId);
    Statement* keep = &update;
    if (changes.kept > changes.lost.size()) {
        Statement moveOn(db,
                         "UPDATE link_seen SET last_seen_query = ?3 WHERE account = ?1"
                         " AND site = ?2 AND last_seen_query = ?4");
        moveOn.Bind(1, account).Bind(2, site).Bind(3, queryId).Bind(4, previousId);
        update.Bind(5, previousId);
        if (!moveOn.Run() || !RunForUrls(update, changes.lost)) {
            return false;
        }
        keep = nullptr;
    }
    UrlOrder order(links, runs);
    size_t url = 0;
    Change change = Change::Added;
    while (order.Next()) {
        if (order.FirstOfUrl()) {
            if (url == changes.urls.size()) {
                return false;  // the rows are not those compared
            }
            change = changes.urls[url++];
            Statement* statement = change == Change::Kept      ? keep
                                   : change == Change::Changed ? &rewrite
                                                               : &insert;
            if (statement != nullptr &&
                !statement->BindUnchanged(3, order.Url()).BindUnchanged(4, order.Anchor()).Run()) {
                return false;
            }
        }
        if (change == Change::Added && newRows != nullptr) {
            newRows->push_back(order.Row());
        }
    }
    if (order.Failed() || url != changes.urls.size()) {
        return false;
    }
    if (newRows != nullptr) {
        std::sort(newRows->begin(), newRows->end());
    }
    return RunForUrls(remove, changes.expired);
}

// The oldest complete query whose lost links are still kept when this one is recorded with
// `queriesKept` queries in detail: their lost links were last seen by the one before it, which
// is returned; 0 when every query keeps its detail (or there are not that many yet).
int64_t KeptFrom(JournalDb& db, const std::string& account, const std::string& site,
                 int queriesKept) {
    if (queriesKept <= 0) {
        return 0;
    }
    Statement kept(db,
                   "SELECT id FROM query WHERE account = ?1 AND site = ?2 AND state = 'complete'"
                   " ORDER BY id DESC LIMIT 1 OFFSET ?3");
    kept.Bind(1, account).Bind(2, site).Bind(3, int64_t{queriesKept - 1});
    return kept.Step() == SQLITE_ROW ? kept.Int(0) : 0;
}

bool SetCounts(JournalDb& db, const RecordedQuery& recorded) {
    Statement update(db,
                     "UPDATE query SET new_count = ?2, lost_count = ?3, finished_at = ?4"
                     " WHERE id = ?1");
    update.Bind(1, recorded.id)
        .Bind(2, recorded.newCount)
        .Bind(3, recorded.lostCount)
        .Bind(4, JournalNow());
    return update.Run();
}

}  // namespace

void SeenLinks::AddGbk(std::string_view url, std::string_view anchor) {
    for (const std::string_view gbk : {url, anchor}) {
        if (IsAscii(gbk)) {
            text_ += gbk;
        } else {
            text_ += ToJournalText(gbk);
        }
        ends_.push_back(text_.size());
    }
}

bool SeenLinks::Read(std::span<const uint32_t> rows, SeenLinks& out) const {
    for (const uint32_t row : rows) {
        if (row >= Size()) {
            return false;
        }
        for (const std::string_view text : {Url(row), Anchor(row)}) {
            out.text_ += text;
            out.ends_.push_back(out.text_.size());
        }
    }
    return true;
}

const char* QueryStateName(QueryState state) {
    switch (state) {
        case QueryState::Failed:
            return "failed";
        case QueryState::Stopped:
            return "stopped";
        case QueryState::Complete:
            break;
    }
    return "complete";
}

std::optional<RecordedQuery> LinkHistory::RecordComplete(const std::string& account,
                                                         const std::string& site,
                                                         const std::string& startedAt,
                                                         const LinkRows& links, std::string* why) {
    const auto lock = db_.Lock();
    const auto fail = [&]() -> std::optional<RecordedQuery> {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        return std::nullopt;
    };
    SortedRuns runs;
    if (!SortRuns(links, runs, kRowsPerRun)) {
        return fail();
    }
    const std::string account8 = ToJournalText(account);
    const std::string site8 = ToJournalText(site);
    // The commit leaves the links in the WAL; the caller has it copied into the file later. The
    // site's rows are read and written once each, in key order: a small page cache does, and
    // no map of the file that would keep every page read resident.
    struct RecordingSettings {
        explicit RecordingSettings(JournalDb& db) : db(db) {
            db.AutoCheckpoint(false);
            db.LeanReads(true);
        }
        ~RecordingSettings() {
            db.LeanReads(false);
            db.AutoCheckpoint(true);
        }
        JournalDb& db;
    } recordingSettings(db_);
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return fail();
    }
    RecordedQuery recorded;
    const auto [previousId, previousAt] = PreviousComplete(db_, account8, site8, 0);
    const int64_t keptFrom = KeptFrom(db_, account8, site8, queriesKept_);
    recorded.id = InsertQuery(db_, account8, site8, startedAt, QueryState::Complete,
                              static_cast<int64_t>(links.Size()));
    LinkChanges changes;
    if (recorded.id == 0 ||
        !Compare(db_, account8, site8, previousId, keptFrom, links, runs, changes) ||
        !WriteChanges(db_, account8, site8, recorded.id, previousId, links, runs, changes,
                      previousId != 0 ? &recorded.newRows : nullptr)) {
        return fail();
    }
    recorded.newCount = static_cast<int64_t>(changes.added);
    if (previousId != 0) {
        recorded.previousAt = previousAt;
        recorded.lostCount = static_cast<int64_t>(changes.lost.size());
    }
    if (!SetCounts(db_, recorded) || !transaction.Commit()) {
        return fail();
    }
    return recorded;
}

std::optional<int64_t> LinkHistory::RecordIncomplete(const std::string& account,
                                                     const std::string& site,
                                                     const std::string& startedAt, QueryState state,
                                                     int64_t linkCount, std::string* why) {
    const auto lock = db_.Lock();
    const int64_t id =
        InsertQuery(db_, ToJournalText(account), ToJournalText(site), startedAt, state, linkCount);
    if (id == 0) {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        return std::nullopt;
    }
    return id;
}

std::vector<HistoryQuery> LinkHistory::Queries(const std::string& account,
                                               const std::string& site) {
    const auto lock = db_.Lock();
    Statement select(db_,
                     "SELECT id, started_at, finished_at, state, link_count, new_count,"
                     " lost_count FROM query WHERE account = ?1 AND site = ?2 ORDER BY id");
    select.Bind(1, ToJournalText(account)).Bind(2, ToJournalText(site));
    std::vector<HistoryQuery> queries;
    while (select.Step() == SQLITE_ROW) {
        queries.push_back({.id = select.Int(0),
                           .startedAt = select.Text(1),
                           .finishedAt = select.Text(2),
                           .state = StateOf(select.Text(3)),
                           .linkCount = select.Int(4),
                           .newCount = select.Int(5),
                           .lostCount = select.Int(6)});
    }
    return queries;
}

std::vector<LostLink> LinkHistory::LostLinks(int64_t queryId) {
    const auto lock = db_.Lock();
    Statement query(db_, "SELECT account, site, state FROM query WHERE id = ?1");
    query.Bind(1, queryId);
    std::vector<LostLink> lost;
    if (query.Step() != SQLITE_ROW || StateOf(query.Text(2)) != QueryState::Complete) {
        return lost;
    }
    const std::string account = query.Text(0);
    const std::string site = query.Text(1);
    const int64_t previousId = PreviousComplete(db_, account, site, queryId).first;
    if (previousId == 0) {
        return lost;
    }
    Statement select(db_,
                     "SELECT url, anchor FROM link_seen WHERE account = ?1 AND site = ?2"
                     " AND last_seen_query = ?3 ORDER BY url");
    select.Bind(1, account).Bind(2, site).Bind(3, previousId);
    while (select.Step() == SQLITE_ROW) {
        lost.push_back({FromJournalText(select.Text(0)), FromJournalText(select.Text(1))});
    }
    return lost;
}

}  // namespace brevink
