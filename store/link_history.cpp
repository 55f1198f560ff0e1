#include "store/link_history.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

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

size_t SharedStart(std::string_view a, std::string_view b) {
    const size_t most = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < most && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// The rows' indexes in URL order, equal URLs in row order: the site's rows are then read and
// written in the order of their key (pages of the file in turn instead of at random), and
// equal URLs stand together with their first row in front. The URLs' first eight bytes after
// what they all begin with are sorted as numbers, so most comparisons never read the texts.
std::vector<uint32_t> ByUrl(const SeenLinks& links) {
    const size_t rows = links.Size();
    size_t common = rows == 0 ? 0 : links.Url(0).size();
    for (size_t row = 1; row < rows && common > 0; ++row) {
        common = SharedStart(links.Url(0).substr(0, common), links.Url(row));
    }
    struct Keyed {
        uint64_t key;
        uint32_t row;
    };
    std::vector<Keyed> keyed(rows);
    for (uint32_t row = 0; row < rows; ++row) {
        const std::string_view rest = links.Url(row).substr(common, 8);
        uint64_t key = 0;
        for (size_t i = 0; i < 8; ++i) {
            key = (key << 8) | (i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0U);
        }
        keyed[row] = {key, row};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        const int compared =
            links.Url(a.row).substr(common).compare(links.Url(b.row).substr(common));
        return compared < 0 || (compared == 0 && a.row < b.row);
    });
    std::vector<uint32_t> order(rows);
    for (size_t i = 0; i < rows; ++i) {
        order[i] = keyed[i].row;
    }
    return order;
}

// What the query changes in link_seen, found by reading the site's rows once beside its URLs in
// the same order. A "group" is the run of `order` that holds one distinct URL.
struct LinkChanges {
    std::vector<size_t> groups;        // where each group starts in `order`, and order.size() last
    std::vector<uint32_t> added;       // groups whose URL no row has
    std::vector<uint32_t> kept;        // groups last seen by the previous query, anchor unchanged
    std::vector<uint32_t> changed;     // groups of a row otherwise: anchor or last query to write
    std::vector<std::string> lost;     // URLs last seen by the previous query, not by this one
    std::vector<std::string> expired;  // URLs last seen before the oldest query kept in detail
};

std::vector<size_t> Groups(const SeenLinks& links, const std::vector<uint32_t>& order) {
    std::vector<size_t> groups;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || links.Url(order[i]) != links.Url(order[i - 1])) {
            groups.push_back(i);
        }
    }
    groups.push_back(order.size());
    return groups;
}

// `keptFrom`: rows last seen before that query (0: none) are no query's detail any more.
bool Compare(JournalDb& db, const std::string& account, const std::string& site, int64_t previousId,
             int64_t keptFrom, const SeenLinks& links, const std::vector<uint32_t>& order,
             LinkChanges& changes) {
    Statement rows(db,
                   "SELECT url, anchor, last_seen_query FROM link_seen WHERE account = ?1"
                   " AND site = ?2 ORDER BY url");
    rows.Bind(1, account).Bind(2, site);
    const size_t groups = changes.groups.size() - 1;
    const auto urlOf = [&](size_t group) { return links.Url(order[changes.groups[group]]); };
    uint32_t next = 0;
    int step = SQLITE_ROW;
    while ((step = rows.Step()) == SQLITE_ROW) {
        const std::string_view url = rows.TextView(0);
        for (; next < groups && urlOf(next) < url; ++next) {
            changes.added.push_back(next);
        }
        const int64_t lastSeen = rows.Int(2);
        if (next < groups && urlOf(next) == url) {
            const bool same = previousId != 0 && lastSeen == previousId &&
                              links.Anchor(order[changes.groups[next]]) == rows.TextView(1);
            (same ? changes.kept : changes.changed).push_back(next++);
        } else if (previousId != 0 && lastSeen == previousId) {
            changes.lost.emplace_back(url);
        } else if (lastSeen < keptFrom) {
            changes.expired.emplace_back(url);
        }
    }
    for (; next < groups; ++next) {
        changes.added.push_back(next);
    }
    return step == SQLITE_DONE;
}

// One statement per link of `groups`: bound with the link's URL and anchor (?3, ?4).
bool RunForGroups(Statement& statement, const SeenLinks& links, const std::vector<uint32_t>& order,
                  const LinkChanges& changes, const std::vector<uint32_t>& groups) {
    for (const uint32_t group : groups) {
        const uint32_t row = order[changes.groups[group]];
        if (!statement.BindUnchanged(3, links.Url(row)).BindUnchanged(4, links.Anchor(row)).Run()) {
            return false;
        }
    }
    return true;
}

bool RunForUrls(Statement& statement, const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (!statement.BindUnchanged(3, url).Run()) {
            return false;
        }
    }
    return true;
}

// Writes the changes: every link of the query gets it as its last query (new ones as their
// first too), the lost ones keep the previous query, the expired ones go. When most links were
// last seen by the previous query, one statement moves them all on and the lost ones are put
// back: far fewer statements than one per link.
bool WriteChanges(JournalDb& db, const std::string& account, const std::string& site,
                  int64_t queryId, int64_t previousId, const SeenLinks& links,
                  const std::vector<uint32_t>& order, const LinkChanges& changes) {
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
    if (changes.kept.size() > changes.lost.size()) {
        Statement moveOn(db,
                         "UPDATE link_seen SET last_seen_query = ?3 WHERE account = ?1"
                         " AND site = ?2 AND last_seen_query = ?4");
        moveOn.Bind(1, account).Bind(2, site).Bind(3, queryId).Bind(4, previousId);
        update.Bind(5, previousId);
        if (!moveOn.Run() || !RunForUrls(update, changes.lost)) {
            return false;
        }
    } else if (!RunForGroups(update, links, order, changes, changes.kept)) {
        return false;
    }
    return RunForGroups(rewrite, links, order, changes, changes.changed) &&
           RunForGroups(insert, links, order, changes, changes.added) &&
           RunForUrls(remove, changes.expired);
}

// The rows of the new links, ascending.
std::vector<uint32_t> RowsOf(const std::vector<uint32_t>& order, const LinkChanges& changes) {
    std::vector<uint32_t> rows;
    for (const uint32_t group : changes.added) {
        for (size_t i = changes.groups[group]; i < changes.groups[group + 1]; ++i) {
            rows.push_back(order[i]);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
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
                                                         const SeenLinks& links, std::string* why) {
    const std::vector<uint32_t> order = ByUrl(links);
    LinkChanges changes;
    changes.groups = Groups(links, order);
    const auto lock = db_.Lock();
    const auto fail = [&]() -> std::optional<RecordedQuery> {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        return std::nullopt;
    };
    const std::string account8 = ToJournalText(account);
    const std::string site8 = ToJournalText(site);
    // The commit leaves the links in the WAL; the caller has it copied into the file later.
    struct CheckpointLater {
        explicit CheckpointLater(JournalDb& db) : db(db) { db.AutoCheckpoint(false); }
        ~CheckpointLater() { db.AutoCheckpoint(true); }
        JournalDb& db;
    } checkpointLater(db_);
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return fail();
    }
    RecordedQuery recorded;
    const auto [previousId, previousAt] = PreviousComplete(db_, account8, site8, 0);
    const int64_t keptFrom = KeptFrom(db_, account8, site8, queriesKept_);
    recorded.id = InsertQuery(db_, account8, site8, startedAt, QueryState::Complete,
                              static_cast<int64_t>(links.Size()));
    if (recorded.id == 0 ||
        !Compare(db_, account8, site8, previousId, keptFrom, links, order, changes) ||
        !WriteChanges(db_, account8, site8, recorded.id, previousId, links, order, changes)) {
        return fail();
    }
    recorded.newCount = static_cast<int64_t>(changes.added.size());
    if (previousId != 0) {
        recorded.previousAt = previousAt;
        recorded.lostCount = static_cast<int64_t>(changes.lost.size());
        recorded.newRows = RowsOf(order, changes);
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
