#pragma once
// Ticks by risk score. The score never acts alone: rows of kept hosts are skipped, as the
// disavow skips them, and nothing is ever unticked.
#include <cstddef>
#include <cstdint>

#include "table/link_table.h"

namespace brevink {

struct RiskTicks {
    size_t ticked = 0;       // records at or above the score, now ticked
    size_t keptSkipped = 0;  // records at or above the score whose host is kept: left alone
    size_t scored = 0;       // records that have a score at all
};

// Ticks every record (whatever the display order shows) scored at least `threshold`, in table
// generation `generation` (nothing when it has changed since).
RiskTicks TickRiskAtLeast(LinkTable& table, int threshold, uint64_t generation);

}  // namespace brevink
