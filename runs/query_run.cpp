#include "runs/query_run.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/inbound_links.h"
#include "runs/thread_priority.h"
#include "table/order_scratch.h"

namespace brevink {
namespace {

void EmptyTableState(LinkTableState& state) {
    state.LinkRecords.Clear();
    std::lock_guard lock(state.QueueLock);
    std::deque<LookupTask>().swap(state.TitleQueue);
    std::deque<LookupTask>().swap(state.RankQueue);
}

void Report(const QueryRunInputs& inputs, const QueryProgress& progress) {
    if (inputs.progress) {
        inputs.progress(progress);
    }
}

// False when no count arrived (or a stop came first): the table is left as it was.
bool FetchCount(LinkTableState& state, const QueryRunInputs& inputs, QueryProgress& progress,
                const std::stop_token& anyStop) {
    const InboundCount count =
        FetchInboundCount(inputs.endpoints, inputs.cookie, inputs.site, anyStop);
    if (!count.ok || anyStop.stop_requested()) {
        progress.failed = true;
        progress.stopped = anyStop.stop_requested();
        progress.reason = count.reason;
        return false;
    }
    EmptyTableState(state);
    progress.stage = QueryStage::Pages;
    progress.count = count.count;
    Report(inputs, progress);
    return true;
}

// A page in flight is read to its end on a stop of the user's (`anyStop` only) and given up at
// once on the run's own (`stop`, the window closing).
void FetchAllPages(LinkTableState& state, const QueryRunInputs& inputs, QueryProgress& progress,
                   const std::stop_token& stop, const std::stop_token& anyStop) {
    for (int page = 1; page <= progress.count; ++page) {
        if (anyStop.stop_requested()) {
            progress.stopped = true;
            return;
        }
        const InboundPage result =
            FetchInboundPage(inputs.endpoints, inputs.cookie, inputs.site, page, stop);
        if (result.state == InboundPage::State::NoSuchPage) {
            break;
        }
        if (result.state == InboundPage::State::Failed) {
            progress.failedPage = page;
            progress.reason = result.reason;
            break;
        }
        state.LinkRecords.Append(result.links);
        progress.pages = page;
        progress.links = static_cast<int>(state.LinkRecords.RecordTotal());
        progress.refused = state.LinkRecords.RowsRefused();
        Report(inputs, progress);
    }
}

bool LookupsUnfinished(const LookupProgress& lookups) {
    return lookups.titlesDone < lookups.titlesTotal || lookups.ranksDone < lookups.ranksTotal;
}

// The lookups that are ticked once the pages are in; their tasks are made only then. False
// when a stop left ticked lookups undone.
bool RunTickedLookups(LinkTableState& state, RankCache& rankCache, const QueryRunInputs& inputs,
                      QueryProgress& progress, const std::stop_token& stop) {
    LookupRunInputs lookups;
    lookups.titles = inputs.titlesTicked && inputs.titlesTicked();
    lookups.ranks = inputs.ranksTicked && inputs.ranksTicked();
    if (!lookups.titles && !lookups.ranks) {
        return true;
    }
    if (stop.stop_requested()) {
        return false;
    }
    lookups.settings = inputs.lookupSettings;
    lookups.titleSlots = inputs.titleWorkers;
    lookups.rankSlots = inputs.rankWorkers;
    lookups.progress = [&](const LookupProgress& now) {
        progress.lookups = now;
        Report(inputs, progress);
    };
    progress.lookups = RunLookups(state, inputs.endpoints, rankCache, lookups, stop);
    return !(stop.stop_requested() && LookupsUnfinished(progress.lookups));
}

// Scores once the pages are in, and again when the lookups have brought titles or ranks for
// every row.
void ScoreRisk(LinkTableState& state, const QueryRunInputs& inputs, const QueryProgress& progress,
               const std::stop_token& stop, bool afterLookups) {
    RiskPassInputs risk = inputs.risk;
    risk.titlesLooked = afterLookups && progress.lookups.titlesTotal > 0;
    risk.ranksLooked = afterLookups && progress.lookups.ranksTotal > 0;
    if (stop.stop_requested() || (afterLookups && !risk.titlesLooked && !risk.ranksLooked)) {
        return;
    }
    state.RiskTitlesLooked.store(risk.titlesLooked);
    state.RiskRanksLooked.store(risk.ranksLooked);
    RunRiskPass(state.LinkRecords, risk, stop);
}

}  // namespace

void RunQuery(LinkTableState& state, RankCache& rankCache, const QueryRunInputs& inputs,
              std::stop_token stop) {
    LowerThisThreadsPriority();
    std::stop_source any;  // either stop
    const auto requestAny = [&any] { any.request_stop(); };
    const std::stop_callback onStop(stop, requestAny);
    const std::stop_callback onUserStop(inputs.userStop, requestAny);
    const std::stop_token anyStop = any.get_token();
    QueryProgress progress;
    Report(inputs, progress);
    if (FetchCount(state, inputs, progress, anyStop)) {
        FetchAllPages(state, inputs, progress, stop, anyStop);
    }
    progress.stopped = progress.stopped || stop.stop_requested();
    state.PagePhase.store(false);
    progress.stage = QueryStage::Lookups;
    Report(inputs, progress);
    // The rows read are scored even when the user stopped the pages; the second pass only when
    // every ticked lookup ran to its end (a stopped lookup leaves rows never asked).
    if (!progress.failed) {
        ScoreRisk(state, inputs, progress, stop, false);
    }
    // No command sorts or filters before the run ends: the first one then finds its memory.
    PrepareOrderScratch(state.OrderMemory, state.LinkRecords.RecordTotal());
    const bool lookupsDone =
        progress.failed || RunTickedLookups(state, rankCache, inputs, progress, anyStop);
    if (!progress.failed && lookupsDone) {
        ScoreRisk(state, inputs, progress, anyStop, true);
    }
    state.QueryRunning.store(false);
    progress.stage = QueryStage::Ended;
    progress.stopped = progress.stopped || !lookupsDone;
    Report(inputs, progress);
}

}  // namespace brevink
