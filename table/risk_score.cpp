/*
 * Compiles a RiskRuleSet into a RiskScorer, then scores one link at a time. The constructor sorts
 * each enabled rule with a nonzero weight, by kind, into bit masks, two pattern automata and
 * threshold lists. Score ORs together the bits fired by the host checks, the anchor and title
 * texts, the URL patterns, a missing title and a zero rank. It then sums the weights of the fired
 * bits, capped at kRiskMax.
 */
#include "table/risk_score.h"

#include <algorithm>

#include "table/link_table.h"
#include "table/text_script.h"
#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

RiskScorer::RiskScorer(const RiskRuleSet& rules) {
    // Rules past kMaxRiskRules get no bit, since a reason set holds only 64. Disabled and
    // zero-weight rules keep weight 0 and are put in no mask or list, so they never fire.
    const size_t count = std::min(rules.rules.size(), kMaxRiskRules);
    weights_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const RiskRule& rule = rules.rules[i];
        const uint64_t bit = uint64_t{1} << i;
        if (!rule.enabled || rule.weight == 0) {
            continue;
        }
        weights_[i] = rule.weight;
        // Only Words, Script and Garbled rules read the anchor or the title; the rule's fields
        // decide which of the two.
        const uint64_t textBit = rule.kind == RiskKind::Words || rule.kind == RiskKind::Script ||
                                         rule.kind == RiskKind::Garbled
                                     ? bit
                                     : 0;
        anchorRules_ |= (rule.fields & kRiskAnchor) ? textBit : 0;
        titleRules_ |= (rule.fields & kRiskTitle) ? textBit : 0;
        switch (rule.kind) {
            case RiskKind::Words:
            case RiskKind::Garbled:
                for (const std::string& pattern : rule.patterns) {
                    textWords_.Add(pattern, bit);
                }
                garbledRules_ |= rule.kind == RiskKind::Garbled ? bit : 0;
                break;
            case RiskKind::Script:
                scriptRules_ |= bit;
                break;
            case RiskKind::Url:
                for (const std::string& pattern : rule.patterns) {
                    urlWords_.Add(pattern, bit);
                }
                break;
            case RiskKind::Tld:
                for (const std::string& pattern : rule.patterns) {
                    // Patterns are lowered and given a leading dot, so "XYZ" and ".xyz" both match
                    // a host ending in ".xyz".
                    std::string tld = AsciiLower(pattern);
                    tlds_.emplace_back(tld.starts_with('.') ? tld : "." + tld, bit);
                }
                break;
            case RiskKind::Ip:
                ipRules_ |= bit;
                break;
            case RiskKind::Farm:
                farms_.emplace_back(static_cast<uint32_t>(rule.figure), bit);
                break;
            case RiskKind::Sitewide:
                sitewides_.emplace_back(static_cast<uint32_t>(rule.figure), bit);
                break;
            case RiskKind::NoTitle:
                noTitleRules_ |= bit;
                break;
            case RiskKind::RankZero:
                rankZeroRules_ |= bit;
                break;
            case RiskKind::Blocklist:
                blocklistRules_ |= bit;
                break;
        }
    }
    textWords_.Build();
    urlWords_.Build();
}

// The rules of `field` that fire on one text (internal code page).
uint64_t RiskScorer::TextReasons(std::string_view text, uint8_t field) const {
    const uint64_t rules = field == kRiskAnchor ? anchorRules_ : titleRules_;
    if (text.empty() || rules == 0) {
        return 0;
    }
    // One buffer per thread, so concurrent Score calls on a shared scorer never write the same
    // string.
    thread_local std::string utf8;
    utf8.clear();
    // ASCII text is the same in both code pages and is copied as is. Other text is converted from
    // GB18030 to UTF-8 to meet the UTF-8 patterns.
    if (IsAscii(text)) {
        utf8.assign(text);
    } else {
        AppendGb18030ToUtf8Lenient(text, utf8);
    }
    uint64_t fired = textWords_.Find(utf8);
    // Script analysis runs only when this field has a Script or Garbled rule and the text is not
    // pure ASCII. The final mask keeps a pattern that only a title rule holds from firing on the
    // anchor.
    if ((rules & (scriptRules_ | garbledRules_)) != 0 && !IsAscii(utf8)) {
        const TextScript script = ReadScript(utf8);
        fired |= MostlyForeign(script) ? scriptRules_ : 0;
        fired |= script.replacement ? garbledRules_ : 0;
    }
    return fired & rules;
}

uint64_t RiskScorer::HostReasons(const RiskInput& input) const {
    uint64_t fired = input.isIp ? ipRules_ : 0;
    fired |= input.blocklisted ? blocklistRules_ : 0;
    for (const auto& [tld, bit] : tlds_) {
        // The host must be longer than the suffix, so a host equal to ".xyz" does not match.
        if (input.host.size() > tld.size() && input.host.ends_with(tld)) {
            fired |= bit;
        }
    }
    for (const auto& [figure, bit] : farms_) {
        // Farm rules never fire for an IP host. Thresholds are inclusive: figure 5 fires at 5
        // hosts.
        fired |= !input.isIp && input.domainHosts >= figure ? bit : 0;
    }
    for (const auto& [figure, bit] : sitewides_) {
        fired |= input.hostLinks >= figure ? bit : 0;
    }
    return fired;
}

RiskResult RiskScorer::Score(const RiskInput& input) const {
    uint64_t fired = HostReasons(input);
    fired |= TextReasons(input.anchor, kRiskAnchor);
    fired |= TextReasons(input.title, kRiskTitle);
    // URL patterns are matched against the URL in the table's code page, without conversion.
    fired |= urlWords_.Empty() ? 0 : urlWords_.Find(input.url);
    fired |= input.titleLooked && input.title.empty() ? noTitleRules_ : 0;
    // kRankEmpty counts as zero, but only when the run looked ranks up.
    fired |= input.rankLooked && (input.rank == 0 || input.rank == kRankEmpty) ? rankZeroRules_ : 0;
    int score = 0;
    for (size_t i = 0; i < weights_.size(); ++i) {
        score += ((fired >> i) & 1U) ? weights_[i] : 0;
    }
    // Example: fired rules weighing 60 and 70 sum to 130 and score 100; reasons still carry both
    // bits.
    return {static_cast<uint8_t>(std::min<int>(score, kRiskMax)), fired};
}

}  // namespace brevink
