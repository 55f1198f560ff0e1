#pragma once
// The risk rules in force: the shipped ones with the user's "风险规则.txt" (beside the settings
// file) over them. A file that cannot be read or holds a mistake is not used: the shipped
// rules are, and the problem is kept for the status line.
#include <string>

#include "runs/globals.h"

namespace brevink {

// Sets globals.riskRules, riskScorer and riskRulesProblem from the file beside
// globals.settingsPath.
void LoadRiskRules(Globals& globals);

// The rules of `userFile` (a path; a missing file gives the shipped rules) and, when it was not
// used, why (UTF-8, naming the line).
RiskRuleSet RiskRulesOfFile(const std::string& userFile, std::string* problem);

}  // namespace brevink
