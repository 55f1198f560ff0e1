/*
 * Ticks as checked each scored row whose risk is at least the threshold, skipping kept rows, and
 * returns the counts. Rows are gathered under a read of the table and then marked with the same
 * generation. If the table's generation differs, it marks nothing and returns zero counts.
 */
#include "table/risk_ticks.h"

#include <vector>

namespace brevink {

RiskTicks TickRiskAtLeast(LinkTable& table, int threshold, uint64_t generation) {
    RiskTicks count;
    std::vector<uint32_t> ids;
    const bool same = table.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != generation) {
            return false;
        }
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            const LinkRow row = rows.RowById(id);
            count.scored += row.risk >= 0 ? 1 : 0;
            // A negative risk means the row is not scored.
            if (row.risk < 0 || row.risk < threshold) {
                continue;
            }
            if ((row.marks & kMarkKept) != 0) {
                ++count.keptSkipped;
            } else {
                ids.push_back(id);
            }
        }
        return true;
    });
    if (!same) {
        return {};
    }
    count.ticked = ids.size();
    table.SetMarkOfIds(ids, kMarkChecked, true, generation);
    return count;
}

}  // namespace brevink
