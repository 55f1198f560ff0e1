#pragma once
// The reason bit of a shipped risk rule, by its id (0 and a test failure for an unknown id).
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "table/risk_rules.h"

namespace brevink::test {

inline uint64_t RuleBit(std::string_view id) {
    const auto& rules = ShippedRiskRules().rules;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].id == id) {
            return uint64_t{1} << i;
        }
    }
    ADD_FAILURE() << "no shipped rule " << id;
    return 0;
}

}  // namespace brevink::test
