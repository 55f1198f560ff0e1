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

// The page's links as rows, and a title and a rank task for each.
void AddLinks(LinkTableState& state, const std::vector<InboundLink>& links) {
    const auto first = static_cast<uint32_t>(state.LinkRecords.RowCount());
    state.LinkRecords.Append(links);
    std::lock_guard lock(state.QueueLock);
    for (uint32_t id = first; id < first + links.size(); ++id) {
        state.TitleQueue.push_back({id});
        state.RankQueue.push_back({id});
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
        AddLinks(state, result.links);
        progress.pages = page;
        progress.links = static_cast<int>(state.LinkRecords.RowCount());
        Report(inputs, progress);
    }
}

void StartLookups(LookupPools& pools, const QueryRunInputs& inputs, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        return;
    }
    if (inputs.titlesTicked && inputs.titlesTicked()) {
        pools.Start(LookupKind::Title, inputs.titleWorkers);
    }
    if (inputs.ranksTicked && inputs.ranksTicked()) {
        pools.Start(LookupKind::Rank, inputs.rankWorkers);
    }
}

void AwaitLookups(LookupPools& pools, const QueryRunInputs& inputs, QueryProgress& progress,
                  const std::stop_token& stop) {
    while (!pools.WaitUntilDone(kProgressInterval)) {
        if (stop.stop_requested() && !pools.Started()) {
            break;  // flags left false by the caller; nothing to wait for
        }
        progress.lookups = pools.Progress();
        Report(inputs, progress);
    }
    pools.Join();
    progress.lookups = pools.Progress();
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
        LookupPools pools(state, inputs.endpoints, rankCache, stop);
        StartLookups(pools, inputs, stop);
        AwaitLookups(pools, inputs, progress, stop);
    }
    state.QueryRunning.store(false);
    progress.stage = QueryStage::Ended;
    progress.stopped = stop.stop_requested();
    Report(inputs, progress);
}

}  // namespace brevink
