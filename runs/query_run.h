#pragma once
// The query run: every inbound link of one site into the link table, then the lookups that the
// user ticked. Plain C++ over the LinkTableState it is given, so that it runs the same for the
// window's table and for a table of a test or a benchmark.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "platform/endpoints.h"
#include "platform/lookups.h"
#include "runs/lookup_loop.h"
#include "runs/risk_pass.h"
#include "table/link_state.h"

namespace brevink {

// Where a run stands. Every run reports Started first and Ended last, once each; the stages
// between come in this order and may be left out (a failed count goes on to Lookups at once).
enum class QueryStage {
    Started,  // nothing asked for yet
    Pages,    // the count or a page has arrived
    Lookups,  // no more pages: the page phase is over, the lookups (if any) run
    Ended,    // QueryRunning is already down; the run's lookups have ended
};

struct QueryProgress {
    QueryStage stage = QueryStage::Started;
    int count = 0;  // links the platform reports
    int pages = 0;  // pages fetched
    int links = 0;  // rows added
    // Links read but not kept: the table's text store was full (billions of bytes of text).
    size_t refused = 0;
    LookupProgress lookups;
    // No count could be read: the run ended at once and the previous rows stay.
    bool failed = false;
    // A page that did not arrive (its number; 0: none): the pages after it were not asked for.
    int failedPage = 0;
    std::string reason;  // why, in the internal code page
    // The run was stopped: in the first report after the page phase, pages may be missing (the
    // stop came before the count or between two pages); in the last, pages or lookups are.
    bool stopped = false;

    bool PagePhase() const { return stage == QueryStage::Started || stage == QueryStage::Pages; }
};

struct QueryRunInputs {
    Endpoints endpoints;
    std::string cookie;  // the run's own copy of AccountSession
    std::string site;    // the item chosen in the site box
    // Read once, after the last page: the user may still change them while pages arrive.
    std::function<bool()> titlesTicked;
    std::function<bool()> ranksTicked;
    std::function<void(const QueryProgress&)> progress;  // optional; called on the run's thread
    LookupSettings lookupSettings;
    int titleWorkers = kTitleWorkers;  // title fetches at once
    int rankWorkers = kRankWorkers;    // rank questions at once
    // The risk scores: computed after the page phase and again after the lookups (its
    // titlesLooked and ranksLooked are the run's own).
    RiskPassInputs risk;
    // The user's stop: no page is asked for after it (the page in flight is read and kept),
    // the count and the lookups end at once. The token of RunQuery ends everything at once.
    std::stop_token userStop;
};

// The body of the query thread. Expects TitlesDone and RanksDone true and PagePhase and
// QueryRunning set (the click sets them); clears PagePhase after the last page and
// QueryRunning at the end. The table is emptied only once the count has arrived. Returns only
// when every request it started has ended; a stop request on `stop` (the run's token, shared with
// its requests) ends it at its next step, one on `inputs.userStop` after the page in flight.
void RunQuery(LinkTableState& state, RankCache& rankCache, const QueryRunInputs& inputs,
              std::stop_token stop = {});

// How often the run's wait reports progress; a pool's flag ends the wait at once.
inline constexpr std::chrono::milliseconds kProgressInterval{250};

}  // namespace brevink
