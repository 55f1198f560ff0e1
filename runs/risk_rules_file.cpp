/*
 * Builds the rule set in force from the user's rules file laid over the shipped rules, reading at
 * most 1 MB. Any open, size or parse problem is reported in `problem` as a Chinese message.
 * LoadRiskRules then builds one scorer from that set and stores both in the globals.
 */
#include "runs/risk_rules_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "web/settings_location.h"

namespace brevink {
namespace {

constexpr std::streamsize kMaxRulesBytes = 1 << 20;

}  // namespace

RiskRuleSet RiskRulesOfFile(const std::string& userFile, std::string* problem) {
    // `problem` must not be null. It is cleared first so that a load that succeeds leaves no
    // earlier message behind.
    problem->clear();
    std::ifstream file(userFile, std::ios::binary);
    // A missing file (ENOENT) is silent and gives the shipped rules; any other open error is
    // reported with its strerror text.
    if (!file) {
        if (errno != ENOENT) {
            *problem = "风险规则.txt 无法读取（" + std::string(std::strerror(errno)) +
                       "），已使用内置规则";
        }
        return ShippedRiskRules();
    }
    // Asks for one byte past the cap, so a larger file shows as a count above it: a 1,048,577-byte
    // file gives gcount 1,048,577 > 1,048,576.
    std::string text(static_cast<size_t>(kMaxRulesBytes) + 1, '\0');
    file.read(text.data(), kMaxRulesBytes + 1);
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > static_cast<size_t>(kMaxRulesBytes)) {
        *problem = "风险规则.txt 超过 1 MB，已使用内置规则";
        return ShippedRiskRules();
    }
    RiskRulesProblem found;
    // Starts from the shipped rules so that the file's lines are read on top of them.
    RiskRuleSet rules = ShippedRiskRules();
    if (!ReadRiskRules(text, rules, &found)) {
        *problem = "风险规则.txt " +
                   (found.line > 0 ? "第 " + std::to_string(found.line) + " 行：" : std::string()) +
                   found.what + "，已使用内置规则";
    }
    return rules;
}

void LoadRiskRules(Globals& globals) {
    auto rules = std::make_shared<const RiskRuleSet>(
        RiskRulesOfFile(RiskRulesPathBeside(globals.settingsPath), &globals.riskRulesProblem));
    // The scorer is built from the same set that riskRules keeps.
    globals.riskScorer = std::make_shared<const RiskScorer>(*rules);
    globals.riskRules = std::move(rules);
}

}  // namespace brevink
