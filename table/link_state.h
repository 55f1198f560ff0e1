#pragma once
// The data behind the link table, shared by the query run, its lookups and the table
// commands.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "table/link_columns.h"
#include "table/link_table.h"
#include "table/order_scratch.h"

namespace brevink {

// One entry of a lookup queue: the record to fill (its id; records never move).
struct LookupTask {
    uint32_t id = 0;
};

inline constexpr int kTitleWorkers = 100;
inline constexpr int kRankWorkers = 13;

struct LinkTableState {
    LinkTable LinkRecords;
    std::deque<LookupTask> TitleQueue;
    std::deque<LookupTask> RankQueue;
    // Guards the queues. The UI thread never takes it.
    std::mutex QueueLock;
    std::atomic<bool> TitlesDone{false};
    std::atomic<bool> RanksDone{false};
    // Our own flags: a run is adding rows (page phase) / a run is in progress at all.
    std::atomic<bool> PagePhase{false};
    std::atomic<bool> QueryRunning{false};
    // What the last risk pass of the rows knew: every title / every rank was asked for. A pass
    // run again later (the blocklists changed) scores with the same knowledge.
    std::atomic<bool> RiskTitlesLooked{false};
    std::atomic<bool> RiskRanksLooked{false};
    // The direction of each column's last sort (true: ascending), by column; all start false.
    std::array<bool, kLinkColumns> SortAscending{};
    OrderScratch OrderMemory;  // of the sort and the filter
};

}  // namespace brevink
