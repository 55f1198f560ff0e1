/*
 * Turns a fault query into a Fault and keeps at most one Fault per target for the services to
 * consult. ParseFault picks the target, checks the fault name against the targets it may apply to,
 * and then applies the page, nth and ms modifiers. FaultPlan stores the result under a mutex. Each
 * Take for a target counts one request and returns the fault only when its nth and page conditions
 * hold. Setting a fault restarts that count.
 */
#include "sandbox/fault_plan.h"

#include <charconv>
#include <set>

#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

const std::set<std::string> kTargets = {"token", "captcha-code", "captcha-image", "login",
                                        "sites", "detail",       "reject",        "rank"};

constexpr int kHangMs = 30'000;   // far beyond any client time limit in tests
constexpr int kTrickleMs = 1000;  // one byte a second
constexpr long long kMaxMs = 600'000;

struct KindRule {
    FaultKind kind;
    std::set<std::string> targets;  // empty: every target
};

// An empty target set means any target; for example, no-count is accepted only for detail, and
// refuse only for detail and reject.
const std::map<std::string, KindRule>& KindRules() {
    static const std::map<std::string, KindRule> rules = {
        {"none", {FaultKind::None, {}}},
        {"not-logged-in", {FaultKind::NotLoggedIn, {"sites", "detail", "reject"}}},
        {"refuse", {FaultKind::Refuse, {"detail", "reject"}}},
        {"no-count", {FaultKind::NoCount, {"detail"}}},
        {"html", {FaultKind::Html, {}}},
        {"truncated", {FaultKind::Truncated, {}}},
        {"empty", {FaultKind::Empty, {}}},
        {"drop", {FaultKind::Drop, {}}},
        {"cut", {FaultKind::Cut, {}}},
        {"hang", {FaultKind::Hang, {}}},
        {"trickle", {FaultKind::Trickle, {}}},
        {"endless", {FaultKind::Endless, {}}},
    };
    return rules;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number within low to high inclusive, so "12x", "" and "-3" with a
    // low of 0 all fail.
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// "http-NNN" with NNN from 400 to 599.
bool ParseHttpStatus(const std::string& name, Fault& fault) {
    long long status = 0;
    // "http-404" sets HttpStatus 404; "http-600" or "http-abc" fails here and falls through to the
    // rule lookup, which reports an unknown fault.
    if (name.rfind("http-", 0) != 0 || !ParseNumber(name.substr(5), 400, 599, status))
        return false;
    fault.kind = FaultKind::HttpStatus;
    fault.httpStatus = static_cast<int>(status);
    return true;
}

bool SetKind(const std::string& name, Fault& fault, std::string& error) {
    // The name is kept as asked so that Text can print it back.
    fault.name = name;
    if (ParseHttpStatus(name, fault))
        return true;
    const auto rule = KindRules().find(name);
    if (rule == KindRules().end()) {
        error = "unknown fault " + name;
        return false;
    }
    if (!rule->second.targets.empty() && rule->second.targets.count(fault.target) == 0) {
        error = "fault " + name + " does not apply to " + fault.target;
        return false;
    }
    fault.kind = rule->second.kind;
    // Hang and Trickle get a default ms here; an ms modifier applied later replaces it.
    fault.ms = fault.kind == FaultKind::Hang      ? kHangMs
               : fault.kind == FaultKind::Trickle ? kTrickleMs
                                                  : 0;
    return true;
}

bool SetModifier(const std::string& name, const std::string& value, Fault& fault,
                 std::string& error) {
    long long number = 0;
    const bool ms = name == "ms";
    // page and nth accept 1 to 1,000,000,000, and ms accepts 0 to 600,000; any other name is
    // refused.
    if ((name != "page" && name != "nth" && !ms) ||
        !ParseNumber(value, ms ? 0 : 1, ms ? kMaxMs : 1'000'000'000, number)) {
        error = "bad parameter " + name + "=" + value;
        return false;
    }
    if (name == "page")
        fault.page = number;
    else if (name == "nth")
        fault.nth = number;
    else
        fault.ms = static_cast<int>(number);
    return true;
}

}  // namespace

bool ParseFault(std::string_view query, Fault& fault, std::string& error) {
    fault = Fault();
    std::string kind;
    std::vector<std::pair<std::string, std::string>> modifiers;
    for (auto& [name, value] : FormPairs(query)) {
        // Only the first target name becomes the target. A second one, as in
        // "detail=drop&rank=hang", is kept as a modifier and then refused as a bad parameter.
        if (kTargets.count(name) > 0 && fault.target.empty()) {
            fault.target = name;
            kind = value;
        } else {
            modifiers.emplace_back(name, value);
        }
    }
    if (fault.target.empty()) {
        error =
            "name one target: token, captcha-code, captcha-image, login, sites, detail, "
            "reject or rank";
        return false;
    }
    // The kind is set before the modifiers, so an ms from the query wins over the kind's default.
    if (!SetKind(kind, fault, error))
        return false;
    for (const auto& [name, value] : modifiers) {
        if (!SetModifier(name, value, fault, error))
            return false;
    }
    // Example: "detail=http-500&page=3" passes, while "rank=drop&page=3" fails here.
    if (fault.page != 0 && fault.target != "detail") {
        error = "page applies to detail only";
        return false;
    }
    return true;
}

void FaultPlan::Set(const Fault& fault) {
    std::lock_guard lock(mutex_);
    if (fault.kind == FaultKind::None) {
        entries_.erase(fault.target);
    } else {
        // Replacing an entry also resets its seen count to zero.
        entries_[fault.target] = Entry{fault, 0};
    }
}

void FaultPlan::ClearAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<Fault> FaultPlan::Take(const std::string& target, long long page) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(target);
    if (found == entries_.end())
        return std::nullopt;
    Entry& entry = found->second;
    // seen grows on every call, even for a request of another page, so with page=3&nth=2 the fault
    // applies only if the target's second request is for page 3. The entry stays after it applies,
    // so nth=3 matches the third call and never the fourth.
    const long long seen = ++entry.seen;
    const Fault& fault = entry.fault;
    if ((fault.nth != 0 && seen != fault.nth) || (fault.page != 0 && page != fault.page))
        return std::nullopt;
    return fault;
}

std::string FaultPlan::Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [target, entry] : entries_) {
        const Fault& f = entry.fault;
        // Each line prints page, nth and ms even when they are zero.
        text += target + "\t" + target + "=" + f.name + "&page=" + std::to_string(f.page) +
                "&nth=" + std::to_string(f.nth) + "&ms=" + std::to_string(f.ms) + "\n";
    }
    return text;
}

}  // namespace sandbox
