#pragma once
// The query history in brevink.db: one row per query of a site (when, how it ended, how many
// links, how many new and lost), and one row per link ever seen for an account's site with the
// first and the last complete query that reported it. Only a complete query (every page read)
// touches the links: an incomplete one must never make links look lost. The links of a query
// are recorded in one transaction, so a crash leaves the history as it was before.
// Used on the thread that owns the connection (the Database's).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal_db.h"

namespace brevink {

// Complete: every page was read. Failed: a count or a page did not arrive. Stopped: the user
// ended the query before its last page.
enum class QueryState { Complete, Failed, Stopped };

const char* QueryStateName(QueryState state);  // "complete", "failed", "stopped"

inline constexpr int kAllQueriesKept = 0;

struct HistoryQuery {
    int64_t id = 0;
    std::string startedAt;   // ISO 8601 UTC
    std::string finishedAt;  // ISO 8601 UTC
    QueryState state = QueryState::Complete;
    int64_t linkCount = 0;
    int64_t newCount = 0;
    int64_t lostCount = 0;
};

class SeenLinks;

// The rows of a complete query, read a batch at a time by their indexes: the recording reads
// them more than once and in an order of its own, and never holds them all.
class LinkRows {
  public:
    virtual ~LinkRows() = default;
    virtual size_t Size() const = 0;
    // Appends the rows `rows` (each below Size()) to `out` in that order; false when the rows
    // are gone (the recording then changes nothing).
    virtual bool Read(std::span<const uint32_t> rows, SeenLinks& out) const = 0;
};

// Rows as the journal keeps texts (ToJournalText): row i's URL and anchor, every text in one
// block (a batch of the rows, or a whole query's in tests).
class SeenLinks final : public LinkRows {
  public:
    void Reserve(size_t rows) { ends_.reserve(2 * rows); }
    void Clear() {
        text_.clear();
        ends_.clear();
    }
    // Converts a row's GBK texts as the journal keeps them and adds it.
    void AddGbk(std::string_view url, std::string_view anchor);
    size_t Size() const override { return ends_.size() / 2; }
    std::string_view Url(size_t row) const { return Text(2 * row); }
    std::string_view Anchor(size_t row) const { return Text(2 * row + 1); }
    bool Read(std::span<const uint32_t> rows, SeenLinks& out) const override;

  private:
    std::string_view Text(size_t at) const {
        const size_t begin = at == 0 ? 0 : ends_[at - 1];
        return std::string_view(text_).substr(begin, ends_[at] - begin);
    }
    std::string text_;
    std::vector<size_t> ends_;  // where row i's URL ends at 2i, its anchor at 2i + 1
};

struct RecordedQuery {
    int64_t id = 0;
    int64_t newCount = 0;   // distinct URLs no earlier complete query reported
    int64_t lostCount = 0;  // URLs the previous complete query reported and this one did not
    // When the previous complete query of the site ended; empty when there was none.
    std::string previousAt;
    // Indexes of the rows first seen by this query, ascending; only when
    // an earlier complete query exists (on the first one every row would be new).
    std::vector<uint32_t> newRows;
};

// A link the previous complete query reported and the chosen one did not, as last seen (GBK).
struct LostLink {
    std::string url;
    std::string anchor;
};

class LinkHistory final {
  public:
    // `queriesKept`: how many of a site's latest complete queries keep their lost links when a
    // complete query is recorded (0: all). A link last seen before them is dropped; a link seen
    // by any of them keeps its row, first query included.
    explicit LinkHistory(JournalDb& db, int queriesKept = kAllQueriesKept)
        : db_(db), queriesKept_(queriesKept) {}

    // Records a complete query of `site` for `account` (both GBK): its row, and for every URL
    // its first and last query. Nothing changes (and `why` says why, GBK) when it cannot.
    std::optional<RecordedQuery> RecordComplete(const std::string& account, const std::string& site,
                                                const std::string& startedAt, const LinkRows& links,
                                                std::string* why = nullptr);
    // Records a query that did not read every page: its row only, the links untouched.
    std::optional<int64_t> RecordIncomplete(const std::string& account, const std::string& site,
                                            const std::string& startedAt, QueryState state,
                                            int64_t linkCount, std::string* why = nullptr);

    // The queries of `site` for `account`, oldest first.
    std::vector<HistoryQuery> Queries(const std::string& account, const std::string& site);
    // The links lost by complete query `queryId`: those whose last query is the complete query
    // of the same site before it. None for an incomplete or the first query.
    std::vector<LostLink> LostLinks(int64_t queryId);

  private:
    JournalDb& db_;
    int queriesKept_;
};

}  // namespace brevink
