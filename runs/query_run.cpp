#include "runs/query_run.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/inbound_links.h"
#include "runs/thread_priority.h"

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

// False when no count arrived: the table is left as it was.
bool FetchCount(LinkTableState& state, const QueryRunInputs& inputs, QueryProgress& progress,
                std::stop_token stop) {
    const InboundCount count =
        FetchInboundCount(inputs.endpoints, inputs.cookie, inputs.site, std::move(stop));
    if (!count.ok) {
        progress.failed = true;
        progress.reason = count.reason;
        return false;
    }
    EmptyTableState(state);
    progress.stage = QueryStage::Pages;
    progress.count = count.count;
    Report(inputs, progress);
    return true;
}

void FetchAllPages(LinkTableState& state, const QueryRunInputs& inputs, QueryProgress& progress,
                   const std::stop_token& stop) {
    for (int page = 1; page <= progress.count && !stop.stop_requested(); ++page) {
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
        Report(inputs, progress);
    }
}

// The lookups that are ticked once the pages are in; their tasks are made only then.
void RunTickedLookups(LinkTableState& state, RankCache& rankCache, const QueryRunInputs& inputs,
                      QueryProgress& progress, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        return;
    }
    LookupRunInputs lookups;
    lookups.titles = inputs.titlesTicked && inputs.titlesTicked();
    lookups.ranks = inputs.ranksTicked && inputs.ranksTicked();
    lookups.settings = inputs.lookupSettings;
    lookups.titleSlots = inputs.titleWorkers;
    lookups.rankSlots = inputs.rankWorkers;
    lookups.progress = [&](const LookupProgress& now) {
        progress.lookups = now;
        Report(inputs, progress);
    };
    progress.lookups = RunLookups(state, inputs.endpoints, rankCache, lookups, stop);
}

}  // namespace

void RunQuery(LinkTableState& state, RankCache& rankCache, const QueryRunInputs& inputs,
              std::stop_token stop) {
    LowerThisThreadsPriority();
    QueryProgress progress;
    Report(inputs, progress);
    if (FetchCount(state, inputs, progress, stop)) {
        FetchAllPages(state, inputs, progress, stop);
    }
    progress.stopped = stop.stop_requested();
    state.PagePhase.store(false);
    progress.stage = QueryStage::Lookups;
    Report(inputs, progress);
    if (!progress.failed) {
        RunTickedLookups(state, rankCache, inputs, progress, stop);
    }
    state.QueryRunning.store(false);
    progress.stage = QueryStage::Ended;
    progress.stopped = stop.stop_requested();
    Report(inputs, progress);
}

}  // namespace brevink
