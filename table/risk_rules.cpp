/*
 * Parses the rules text into a RiskRuleSet and fills in a rule's caption for a link. RulesReader
 * walks the text line by line: a [id] header opens an existing rule or appends a new one, and key
 * = value lines set fields of the open rule, with patterns += appending. ReadRiskRules runs the
 * reader on a copy of the base set and replaces the base only when the whole text and the final
 * checks pass. ShippedRiskRules reads the compiled-in text once into a static set. RiskReasonText
 * turns each set bit of a reason set into its rule's caption.
 */
#include "table/risk_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "web/codepage.h"

namespace brevink {
namespace {

// The names accepted after kind =, matched exactly and case-sensitively by a linear scan.
constexpr std::array<std::pair<std::string_view, RiskKind>, 11> kKinds = {{
    {"words", RiskKind::Words},
    {"tld", RiskKind::Tld},
    {"ip", RiskKind::Ip},
    {"farm", RiskKind::Farm},
    {"sitewide", RiskKind::Sitewide},
    {"url", RiskKind::Url},
    {"script", RiskKind::Script},
    {"garbled", RiskKind::Garbled},
    {"no-title", RiskKind::NoTitle},
    {"rank-zero", RiskKind::RankZero},
    {"blocklist", RiskKind::Blocklist},
}};

// CheckRules requires patterns for these kinds, Garbled excepted.
bool HasPatterns(RiskKind kind) {
    return kind == RiskKind::Words || kind == RiskKind::Tld || kind == RiskKind::Url ||
           kind == RiskKind::Garbled;
}

bool HasFigure(RiskKind kind) {
    return kind == RiskKind::Farm || kind == RiskKind::Sitewide;
}

// Strips spaces, tabs and carriage returns at both ends. An all-blank text gives an empty view,
// e.g. "  ab " becomes "ab".
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A rule id is one or more ASCII letters, digits, '-' or '_'.
bool IsId(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// The whole text must be a decimal int within [low, high]. Trailing characters, a leading '+',
// overflow or an empty text fail and leave `out` unchanged.
bool ReadNumber(std::string_view text, int low, int high, int& out) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// One file read over a rule set; `fail` records the first problem.
class RulesReader {
  public:
    explicit RulesReader(RiskRuleSet& rules) : rules_(rules) {}

    bool Read(std::string_view text) {
        // The three-byte prefix is dropped so it never joins the first line's text.
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        // The whole text is checked before any line is parsed, so one bad byte fails the file
        // before any rule is touched.
        if (!IsUtf8(text)) {
            return Fail(FirstNonUtf8Line(text), "不是 UTF-8 文本");
        }
        // Lines split on '\n' only; Trim drops a trailing '\r', so CRLF files read the same. line_
        // counts blank and '#' lines too, so problems name the real line.
        for (line_ = 1; !text.empty(); ++line_) {
            const size_t end = text.find('\n');
            const std::string_view line = Trim(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (!line.empty() && line.front() != '#' && !ReadLine(line)) {
                return false;
            }
        }
        line_ = 0;
        return CheckRules();
    }

    RiskRulesProblem problem;

  private:
    // Returns the 1-based number of the first line that is not valid UTF-8 on its own, or 0 when
    // every line passes. A text ending in '\n' also checks the empty piece after it.
    static int FirstNonUtf8Line(std::string_view text) {
        int line = 1;
        for (size_t start = 0; start <= text.size(); ++line) {
            const size_t end = std::min(text.find('\n', start), text.size());
            if (!IsUtf8(text.substr(start, end - start))) {
                return line;
            }
            start = end + 1;
        }
        return 0;
    }

    // Keeps only the latest problem and returns false, so callers can write return Fail(...). The
    // one-argument form uses the current line.
    bool Fail(int line, std::string what) {
        problem = {line, std::move(what)};
        return false;
    }
    bool Fail(std::string what) { return Fail(line_, std::move(what)); }

    // A header needs a valid id between the brackets, with spaces allowed, so "[ spam ]" opens
    // rule spam. Any other line needs an open rule and an '='. The value is everything after the
    // first '=', so it may hold more '='. A '+' just before the '=', even with spaces between,
    // makes the line append.
    bool ReadLine(std::string_view line) {
        if (line.front() == '[') {
            if (line.back() != ']' || !IsId(Trim(line.substr(1, line.size() - 2)))) {
                return Fail("规则名写法不对（应为 [名字]，名字用英文字母、数字、- 或 _）");
            }
            return OpenRule(Trim(line.substr(1, line.size() - 2)));
        }
        if (rule_ == nullptr) {
            return Fail("这一行不在任何 [规则] 之下");
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return Fail("缺少 “=”");
        }
        std::string_view key = Trim(line.substr(0, equals));
        const bool adding = key.ends_with('+');
        if (adding) {
            key = Trim(key.substr(0, key.size() - 1));
        }
        const std::string_view value = Trim(line.substr(equals + 1));
        if (adding && key != "patterns") {
            return Fail("只有 patterns 可以用 “+=”");
        }
        return SetKey(key, value, adding);
    }

    // A repeated id, from this text or an earlier one, reopens that rule, so its keys overwrite.
    // Only rules new to this text are noted, with their header line, for CheckRules. emplace_back
    // may move the vector, but rule_ is set again right after and no older pointer is kept.
    bool OpenRule(std::string_view id) {
        auto known = std::find_if(rules_.rules.begin(), rules_.rules.end(),
                                  [&](const RiskRule& rule) { return rule.id == id; });
        if (known == rules_.rules.end()) {
            if (rules_.rules.size() >= kMaxRiskRules) {
                return Fail("规则超过 " + std::to_string(kMaxRiskRules) + " 条");
            }
            rules_.rules.emplace_back();
            rules_.rules.back().id = id;
            rule_ = &rules_.rules.back();
            newRules_.push_back(rules_.rules.size() - 1);
            lines_.push_back(line_);
        } else {
            rule_ = &*known;
        }
        // Reset for each section, so reopening a rule later in the same file lets a plain patterns
        // = replace its list again.
        patternsSet_ = false;
        return true;
    }

    // Each key overwrites one field of the open rule. A value that fails its check leaves the
    // field as it was and stops the read. figure accepts 1 to 100000000, so 0 means never set.
    bool SetKey(std::string_view key, std::string_view value, bool adding) {
        if (key == "caption") {
            if (value.empty()) {
                return Fail("caption 不能为空");
            }
            rule_->caption = value;
        } else if (key == "kind") {
            const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                           [&](const auto& entry) { return entry.first == value; });
            if (kind == kKinds.end()) {
                return Fail("不认识的 kind：" + std::string(value));
            }
            rule_->kind = kind->second;
        } else if (key == "in") {
            return SetFields(value);
        } else if (key == "patterns") {
            AddPatterns(value, adding);
        } else if (key == "weight") {
            if (!ReadNumber(value, 0, 100, rule_->weight)) {
                return Fail("weight 应为 0 到 100 的整数");
            }
        } else if (key == "figure") {
            if (!ReadNumber(value, 1, 100000000, rule_->figure)) {
                return Fail("figure 应为正整数");
            }
        } else if (key == "enabled") {
            if (value != "yes" && value != "no") {
                return Fail("enabled 应为 yes 或 no");
            }
            rule_->enabled = value == "yes";
        } else {
            return Fail("不认识的键：" + std::string(key));
        }
        return true;
    }

    // Repeated names just set the same bit. Split drops empty pieces and '*', so a value of only
    // commas or '*' is empty and fails. Example: "anchor, title" gives kRiskAnchor | kRiskTitle,
    // which is 3.
    bool SetFields(std::string_view value) {
        uint8_t fields = 0;
        for (const std::string_view name : Split(value)) {
            if (name == "anchor") {
                fields |= kRiskAnchor;
            } else if (name == "title") {
                fields |= kRiskTitle;
            } else {
                return Fail("in 只能是 anchor 和/或 title");
            }
        }
        if (fields == 0) {
            return Fail("in 不能为空");
        }
        rule_->fields = fields;
        return true;
    }

    // The first plain "patterns =" of a rule in a file replaces what an earlier file gave it.
    void AddPatterns(std::string_view value, bool adding) {
        // patterns += never clears, so it adds to whatever patterns the rule already has.
        if (!adding && !patternsSet_) {
            rule_->patterns.clear();
        }
        patternsSet_ = true;
        for (const std::string_view pattern : Split(value)) {
            rule_->patterns.emplace_back(pattern);
        }
    }

    // Pieces are trimmed, and empty ones and a lone '*' are dropped, e.g. "a, ,*,b" gives a and b.
    // The views point into the caller's text.
    static std::vector<std::string_view> Split(std::string_view value) {
        std::vector<std::string_view> pieces;
        while (!value.empty()) {
            const size_t comma = value.find(',');
            const std::string_view piece = Trim(value.substr(0, comma));
            if (!piece.empty() && piece != "*") {
                pieces.push_back(piece);
            }
            value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
        }
        return pieces;
    }

    // A new rule must say what it is; every rule must be usable.
    bool CheckRules() {
        // Caption and figure are checked only for rules this text adds, and each failure names the
        // rule's header line. All captions are checked before any figure, so a missing caption is
        // reported first.
        for (size_t i = 0; i < newRules_.size(); ++i) {
            const RiskRule& rule = rules_.rules[newRules_[i]];
            if (rule.caption.empty()) {
                return Fail(lines_[i], "规则 " + rule.id + " 缺少 caption");
            }
        }
        for (size_t i = 0; i < newRules_.size(); ++i) {
            const RiskRule& rule = rules_.rules[newRules_[i]];
            if (HasFigure(rule.kind) && rule.figure == 0) {
                return Fail(lines_[i], "规则 " + rule.id + " 缺少 figure");
            }
        }
        for (const RiskRule& rule : rules_.rules) {
            if (HasPatterns(rule.kind) && rule.patterns.empty() && rule.kind != RiskKind::Garbled &&
                rule.enabled) {
                return Fail(0, "规则 " + rule.id + " 没有 patterns");
            }
        }
        return true;
    }

    RiskRuleSet& rules_;
    // The rule of the open section; null before the first header.
    RiskRule* rule_ = nullptr;
    bool patternsSet_ = false;
    // The 1-based number of the line being read, or 0 outside the line loop.
    int line_ = 0;
    std::vector<size_t> newRules_;  // indexes of the rules this file adds
    std::vector<int> lines_;        // the line of each one's section
};

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. Example: "{n}+{n}" with "5" becomes "5+5".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// Reading into a copy means a failure midway leaves `base` with none of this text's changes; on
// success the copy replaces it.
bool ReadRiskRules(std::string_view text, RiskRuleSet& base, RiskRulesProblem* problem) {
    RiskRuleSet rules = base;
    RulesReader reader(rules);
    if (!reader.Read(text)) {
        if (problem != nullptr) {
            *problem = reader.problem;
        }
        return false;
    }
    base = std::move(rules);
    return true;
}

// Built once, on first call, by the same reader over an empty set. No problem is kept, and on a
// failure the set stays empty.
const RiskRuleSet& ShippedRiskRules() {
    static const RiskRuleSet rules = [] {
        RiskRuleSet shipped;
        ReadRiskRules(ShippedRiskRulesText(), shipped, nullptr);
        return shipped;
    }();
    return rules;
}

// {n} becomes the figure. {tld} becomes the longest pattern that the host ends with right after a
// dot, with that dot added, or nothing when none matches. Example: host a.b.co.uk with patterns uk
// and co.uk gives ".co.uk". Matching is case-sensitive. Trimming removes edge spaces left by an
// empty fill.
std::string RiskReasonCaption(const RiskRule& rule, std::string_view host) {
    std::string caption = rule.caption;
    ReplaceAll(caption, "{n}", std::to_string(rule.figure));
    if (caption.find("{tld}") != std::string::npos) {
        std::string tld;
        for (const std::string& pattern : rule.patterns) {
            if (host.size() > pattern.size() && host.ends_with(pattern) &&
                host[host.size() - pattern.size() - 1] == '.' && pattern.size() + 1 > tld.size()) {
                tld = "." + pattern;
            }
        }
        ReplaceAll(caption, "{tld}", tld);
    }
    return std::string(Trim(caption));
}

std::string RiskReasonText(const RiskRuleSet& rules, uint64_t reasons, std::string_view host,
                           std::string_view separator) {
    std::string text;
    // Bits past the rule count are ignored, and each set bit i adds rule i's caption. Example:
    // reasons 0b101 give caption 0, the separator, then caption 2.
    for (size_t i = 0; i < rules.rules.size() && i < kMaxRiskRules; ++i) {
        if ((reasons >> i) & 1U) {
            if (!text.empty()) {
                text += separator;
            }
            text += RiskReasonCaption(rules.rules[i], host);
        }
    }
    return text;
}

}  // namespace brevink
