#pragma once
// The recording of a complete query in the link history, on a thread of the caller's (never
// the UI thread): the table's links copied a slice at a time (the table's lock is held for one
// slice only), written on the database thread while this thread waits, and the rows that no
// earlier complete query of the site reported marked kMarkNew.
#include <cstdint>
#include <string>

#include "store/database.h"
#include "store/link_history.h"
#include "table/link_table.h"

namespace brevink {

// Who asked for which site, and when (GBK; the time as ISO 8601 UTC).
struct QueryStart {
    std::string account;
    std::string site;
    std::string startedAt;
};

struct HistoryRecording {
    QueryStart start;
    int links = 0;  // rows of the query
    uint64_t generation = 0;
    bool recorded = false;
    std::string why;  // GBK, when not recorded
    RecordedQuery result;
};

// Every record's URL and anchor by id (ids never move; a sort between two slices changes
// nothing), as the journal keeps texts, in the generation of the first slice; false when the
// table was emptied meanwhile. Texts are converted outside the lock.
bool CopyLinks(const LinkTable& table, uint64_t& generation, SeenLinks& links);

// Copies, records and marks; `links` is the query's row count, for the report; `queriesKept`
// as LinkHistory takes it.
HistoryRecording RecordLinkHistory(LinkTable& table, Database& database, const QueryStart& start,
                                   int links, int queriesKept = kAllQueriesKept);

}  // namespace brevink
