#include "store/link_history.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

#include "web/codepage.h"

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

// The rows' indexes in URL order: the upsert then walks the primary key in order (pages of the
// file in turn instead of at random), and equal URLs stand together.
std::vector<uint32_t> ByUrl(const std::vector<std::string>& urls) {
    std::vector<uint32_t> order(urls.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return urls[a] < urls[b]; });
    return order;
}

// Every distinct URL written: first seen by `queryId` when new, last seen by it in any case. An
// UPDATE that finds the row, else an INSERT: half the time of one upsert that returns the row's
// first query. False on a write error.
bool UpsertLinks(JournalDb& db, const std::string& account, const std::string& site,
                 int64_t queryId, const SeenLinks& links, RecordedQuery& recorded) {
    Statement seen(db,
                   "UPDATE link_seen SET anchor = ?4, last_seen_query = ?5"
                   " WHERE account = ?1 AND site = ?2 AND url = ?3");
    Statement added(db,
                    "INSERT INTO link_seen(account, site, url, anchor, first_seen_query,"
                    " last_seen_query) VALUES(?1, ?2, ?3, ?4, ?5, ?5)");
    if (!seen.Ok() || !added.Ok()) {
        return false;
    }
    for (Statement* statement : {&seen, &added}) {
        statement->Bind(1, account).Bind(2, site).Bind(5, queryId);
    }
    const std::vector<uint32_t> order = ByUrl(links.urls);
    for (size_t i = 0; i < order.size();) {
        const std::string& url = links.urls[order[i]];
        size_t end = i + 1;
        while (end < order.size() && links.urls[order[end]] == url) {
            ++end;
        }
        const uint32_t row = order[i];
        const std::string_view anchor =
            row < links.anchors.size() ? std::string_view(links.anchors[row]) : "";
        if (!seen.Bind(3, url).Bind(4, anchor).Run()) {
            return false;
        }
        if (sqlite3_changes(db.Handle()) == 0) {
            if (!added.Bind(3, url).Bind(4, anchor).Run()) {
                return false;
            }
            ++recorded.newCount;
            for (size_t k = i; k < end; ++k) {
                recorded.newRows.push_back(order[k]);
            }
        }
        i = end;
    }
    std::sort(recorded.newRows.begin(), recorded.newRows.end());
    return true;
}

int64_t CountLost(JournalDb& db, const std::string& account, const std::string& site,
                  int64_t previousId) {
    Statement count(db,
                    "SELECT COUNT(*) FROM link_seen WHERE account = ?1 AND site = ?2"
                    " AND last_seen_query = ?3");
    count.Bind(1, account).Bind(2, site).Bind(3, previousId);
    return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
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
    const auto lock = db_.Lock();
    const auto fail = [&]() -> std::optional<RecordedQuery> {
        if (why) {
            *why = db_.Failure(Gb18030(u8"无法写入"));
        }
        return std::nullopt;
    };
    const std::string account8 = ToJournalText(account);
    const std::string site8 = ToJournalText(site);
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return fail();
    }
    RecordedQuery recorded;
    const auto [previousId, previousAt] = PreviousComplete(db_, account8, site8, 0);
    recorded.id = InsertQuery(db_, account8, site8, startedAt, QueryState::Complete,
                              static_cast<int64_t>(links.urls.size()));
    if (recorded.id == 0 || !UpsertLinks(db_, account8, site8, recorded.id, links, recorded)) {
        return fail();
    }
    if (previousId != 0) {
        recorded.previousAt = previousAt;
        recorded.lostCount = CountLost(db_, account8, site8, previousId);
    } else {
        recorded.newRows.clear();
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
