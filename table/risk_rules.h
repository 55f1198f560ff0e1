#pragma once
// The risk rules: what makes a link look like spam, each rule with a caption, a kind, its
// patterns, a weight and a figure. Read from a text file shipped with the program (compiled in)
// and from the user's own file of the same format, which changes or adds rules. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevink {

// A link's reasons are a bit set over the rules of one rule set: bit i = rule i fired.
inline constexpr size_t kMaxRiskRules = 64;

enum class RiskKind {
    Words,     // a pattern in the anchor or the title
    Tld,       // the host ends in ".<pattern>"
    Ip,        // the host is an IP address
    Farm,      // at least `figure` hosts under the link's registrable domain
    Sitewide,  // at least `figure` links from the link's host
    Url,       // a pattern in the URL
    Script,    // the text is mostly in a script that is neither Han nor Latin
    Garbled,   // a pattern, or a character that decodes to nothing, in the text
    NoTitle,   // titles were looked up and this page gave none
    RankZero,  // the rank was looked up and is 0 or empty
    Blocklist  // the host or a parent domain is on a blocklist
};

// Which texts a text rule reads.
enum RiskField : uint8_t { kRiskAnchor = 1, kRiskTitle = 2 };

struct RiskRule {
    std::string id{};
    std::string caption{};  // "{n}": the figure, "{tld}": the link's suffix
    RiskKind kind = RiskKind::Words;
    uint8_t fields = kRiskAnchor | kRiskTitle;
    std::vector<std::string> patterns{};
    int weight = 0;  // 0..100
    int figure = 0;  // the threshold of Farm and Sitewide
    bool enabled = true;
};

struct RiskRuleSet {
    std::vector<RiskRule> rules;  // at most kMaxRiskRules; bit i of a reason set = rules[i]
};

struct RiskRulesProblem {
    int line = 0;  // from 1; 0 for a problem of the whole file
    std::string what;
};

// Reads `text` over `base` (empty for the shipped file): a section of a known id changes that
// rule, a new id adds one. On a problem returns false, fills `problem` and leaves `base` as it
// was.
bool ReadRiskRules(std::string_view text, RiskRuleSet& base, RiskRulesProblem* problem);

// The rules file shipped with the program, as text, and the rules it holds.
std::string_view ShippedRiskRulesText();
const RiskRuleSet& ShippedRiskRules();

// The caption of rule `index` for a link whose host is `host` ({n} and {tld} filled in).
std::string RiskReasonCaption(const RiskRule& rule, std::string_view host);
// The captions of every rule in `reasons`, in rule order, joined by `separator`.
std::string RiskReasonText(const RiskRuleSet& rules, uint64_t reasons, std::string_view host,
                           std::string_view separator);

}  // namespace brevink
