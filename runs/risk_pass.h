#pragma once
// The risk pass: every record of the link table scored by the loaded rules, its score and
// reasons written back in bulk. Runs on the query thread, after the page phase and again
// after the lookups; the table's lock is held for one chunk of records at a time.
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "table/link_table.h"
#include "table/risk_score.h"

namespace brevink {

struct RiskPassInputs {
    std::shared_ptr<const RiskScorer> scorer;  // none: nothing is scored
    // True when the host (canonical) or a parent domain of it is on a blocklist; may be empty.
    std::function<bool(std::string_view host)> blocklisted;
    bool titlesLooked = false;  // every record's title was asked for
    bool ranksLooked = false;   // every record's rank was asked for
};

// False when it stopped early: a stop request, or the table was emptied meanwhile.
bool RunRiskPass(LinkTable& table, const RiskPassInputs& inputs, const std::stop_token& stop = {});

}  // namespace brevink
