#pragma once
// The title and rank lookups of one query run, all on the calling thread: one transfer loop
// keeps at most `titleSlots` title fetches and `rankSlots` rank questions in flight, at most
// `settings.titlesPerHost` fetches at once to one linking host, waits out a host's Retry-After
// without holding the others up, and asks a host that could not be reached no more.
#include <functional>
#include <stop_token>

#include "platform/endpoints.h"
#include "platform/lookups.h"
#include "table/link_state.h"

namespace brevink {

struct LookupProgress {
    int titlesDone = 0;
    int titlesTotal = 0;
    int ranksDone = 0;
    int ranksTotal = 0;
    int titleFetches = 0;  // title requests sent, retries included
};

struct LookupRunInputs {
    bool titles = false;
    bool ranks = false;
    LookupSettings settings;
    int titleSlots = kTitleWorkers;
    int rankSlots = kRankWorkers;
    std::function<void(const LookupProgress&)> progress;  // optional; now and then
};

// Fills the asked-for queues with every row, clears their done flags, works the queues off
// and sets the flags again. Returns when every lookup has ended or, on a stop request, within
// a fraction of a second (tasks not yet taken stay in their queues).
LookupProgress RunLookups(LinkTableState& state, const Endpoints& endpoints, RankCache& rankCache,
                          const LookupRunInputs& inputs, const std::stop_token& stop);

// The text of the rows of a host that could not be reached, in the internal code page.
std::string UnreachableHostText(const std::string& failure);

}  // namespace brevink
