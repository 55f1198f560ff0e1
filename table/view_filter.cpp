#include "table/view_filter.h"

#include <algorithm>
#include <memory>

namespace brevink {

// A row not scored yet (-1) is shown by no risk view.
int RiskOfRow(const LinkRow& row) {
    return row.risk;
}

uint32_t DomainOfRow(const LinkRow& row) {
    return row.domainId;
}

LinkTable::RowTest ViewTest(const ViewChoice& choice) {
    switch (choice.mode) {
        case ViewMode::All:
            return {};
        case ViewMode::Ticked:
            return [](const LinkRow& row) { return row.checked(); };
        case ViewMode::Unticked:
            return [](const LinkRow& row) { return !row.checked(); };
        case ViewMode::RiskAtLeast:
            return [least = choice.minRisk](const LinkRow& row) {
                const int risk = RiskOfRow(row);
                return risk >= 0 && risk >= least;
            };
        case ViewMode::New:
            return [](const LinkRow& row) { return (row.marks & kMarkNew) != 0; };
        case ViewMode::Domains:
            break;
    }
    // One bit per domain id up to the largest chosen: one look-up per row.
    auto chosen = std::make_shared<std::vector<bool>>();
    for (const uint32_t id : choice.domains) {
        if (id != kNoDomainId) {
            chosen->resize(std::max<size_t>(chosen->size(), size_t{id} + 1), false);
            (*chosen)[id] = true;
        }
    }
    return [chosen](const LinkRow& row) {
        const uint32_t domain = DomainOfRow(row);
        return domain < chosen->size() && (*chosen)[domain];
    };
}

}  // namespace brevink
