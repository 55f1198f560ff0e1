#pragma once
// The risk score of one link: the rules of a rule set that fire for it (its reasons, a bit set)
// and the sum of their weights, at most 100. Pure: everything the rules look at comes in
// RiskInput.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "table/risk_rules.h"
#include "table/word_matcher.h"

namespace brevink {

inline constexpr uint8_t kRiskMax = 100;
inline constexpr uint8_t kNotScored = 255;

struct RiskInput {
    std::string_view host;    // canonical (UrlHost); empty when the URL has none
    std::string_view domain;  // its registrable domain
    // Internal code page, as the table holds them; the title empty when the page gave none or
    // could not be reached.
    std::string_view url, anchor, title;
    int rank = -1;
    bool titleLooked = false;  // the run looked titles up
    bool rankLooked = false;   // the run looked ranks up
    bool isIp = false;
    bool blocklisted = false;  // the host or a parent domain is on a blocklist
    uint32_t hostLinks = 0;    // links from this host
    uint32_t domainHosts = 0;  // distinct hosts under this registrable domain
};

struct RiskResult {
    uint8_t score = 0;
    uint64_t reasons = 0;
};

// A rule set made ready to score many links: the patterns of all text rules in one automaton
// per place (texts, URLs). Safe to share between threads once made.
class RiskScorer final {
  public:
    explicit RiskScorer(const RiskRuleSet& rules);
    RiskResult Score(const RiskInput& input) const;

  private:
    uint64_t TextReasons(std::string_view text, uint8_t field) const;
    uint64_t HostReasons(const RiskInput& input) const;

    std::vector<int> weights_;
    WordMatcher textWords_;  // words and garbled patterns, over UTF-8
    WordMatcher urlWords_;
    uint64_t anchorRules_ = 0;  // text rules that read the anchor / the title
    uint64_t titleRules_ = 0;
    uint64_t scriptRules_ = 0;
    uint64_t garbledRules_ = 0;
    std::vector<std::pair<std::string, uint64_t>> tlds_;  // ".xyz" and its rules
    uint64_t ipRules_ = 0, noTitleRules_ = 0, rankZeroRules_ = 0, blocklistRules_ = 0;
    std::vector<std::pair<uint32_t, uint64_t>> farms_, sitewides_;  // figure and rule
};

}  // namespace brevink
