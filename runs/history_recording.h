#pragma once
// The recording of a complete query in the link history, on a thread of the caller's (never
// the UI thread): written on the database thread while this thread waits, the table's rows
// read there a slice at a time (the table's lock is held for one slice only, and no copy of
// every row is made), and the rows that no earlier complete query of the site reported marked
// kMarkNew.
#include <cstdint>
#include <string>
#include <vector>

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

// The table's records by id (ids never move; a sort between two slices changes nothing) in the
// generation they had when this was made: a read fails once the table has been emptied since.
// Texts are converted outside the lock. Read on one thread at a time.
class TableLinks final : public LinkRows {
  public:
    explicit TableLinks(const LinkTable& table);
    size_t Size() const override { return records_; }
    bool Read(std::span<const uint32_t> rows, SeenLinks& out) const override;
    uint64_t Generation() const { return generation_; }
    bool Gone() const { return gone_; }  // a read found the table emptied

  private:
    const LinkTable& table_;
    uint64_t generation_ = 0;
    size_t records_ = 0;
    // A slice's texts as the table holds them, back to back; kept from one read to the next.
    mutable std::string slice_;
    mutable std::vector<size_t> ends_;
    mutable bool gone_ = false;
};

// Copies, records and marks; `links` is the query's row count, for the report; `queriesKept`
// as LinkHistory takes it.
HistoryRecording RecordLinkHistory(LinkTable& table, Database& database, const QueryStart& start,
                                   int links, int queriesKept = kAllQueriesKept);

}  // namespace brevink
