#pragma once
// The view filter of the link list: which records the list shows (all, the ticked, the
// unticked, those at or above a risk score, those of chosen domains, the new ones). It hides
// rows from the view only: ticks, counts, exports and the disavow act on every record.
#include <cstdint>
#include <vector>

#include "table/link_table.h"

namespace brevink {

enum class ViewMode : uint8_t { All, Ticked, Unticked, RiskAtLeast, Domains, New };

struct ViewChoice {
    ViewMode mode = ViewMode::All;
    int minRisk = 60;                 // RiskAtLeast: rows scored at least this
    std::vector<uint32_t> domains{};  // Domains: the registrable domains' ids
};

// The test of the rows a choice shows; empty for ViewMode::All (every row).
LinkTable::RowTest ViewTest(const ViewChoice& choice);

// What the tests read of a row besides its marks. The risk score (0-100; -1 while not scored)
// and the id of the row's registrable domain (kNoDomainId when its URL has no host).
inline constexpr uint32_t kNoDomainId = UINT32_MAX;
int RiskOfRow(const LinkRow& row);
uint32_t DomainOfRow(const LinkRow& row);

}  // namespace brevink
