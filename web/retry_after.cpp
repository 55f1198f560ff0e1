/*
 * Turns a reply's Retry-After header into a wait in seconds. ParseHttpDate splits text at blanks,
 * commas, dashes and tabs, and hands each token to ReadToken, which fills DateParts by the token's
 * shape. The filled parts then become a UTC time point. RetryAfterWait keeps the first Retry-After
 * and first Date lines. It reads a digits-only value as seconds, and otherwise measures the parsed
 * date against the Date header or the caller's clock.
 */
#include "web/retry_after.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "web/header_lines.h"
#include "web/text.h"

namespace brevink::engine {
namespace {

using std::chrono::system_clock;

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"mon", "tue", "wed", "thu",
                                                       "fri", "sat", "sun"};

// The pieces of a date in any of the three forms, found by their shape: "06", "Nov", "1994" or
// "94", "08:49:37"; a weekday and "GMT" are passed over, anything else makes it no date.
struct DateParts {
    // -1 marks a part not yet seen. ReadToken relies on it to take only the first day, month, year
    // and time, and ParseHttpDate rejects a date still missing any part.
    int day = -1;
    int month = -1;
    int year = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

// Takes one to four decimal digits and nothing else, so "1994" reads but "12345" or "6a" does not.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.size() > 4 || error != std::errc() ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool ReadTime(std::string_view text, DateParts& parts) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return false;
    }
    const auto hour = Number(text.substr(0, 2));
    const auto minute = Number(text.substr(3, 2));
    const auto second = Number(text.substr(6, 2));
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) {
        return false;
    }
    parts.hour = *hour;
    parts.minute = *minute;
    parts.second = std::min(*second, 59);  // a leap second reads as the second before it
    return true;
}

bool ReadToken(std::string_view token, DateParts& parts) {
    const std::string lower = AsciiLower(token);
    // A token with a colon can only be the time, and only the first such token is accepted.
    if (token.find(':') != std::string_view::npos) {
        return parts.hour < 0 && ReadTime(token, parts);
    }
    if (lower == "gmt" || lower == "utc") {
        return true;
    }
    if (const auto number = Number(token)) {
        // The first number of one or two digits is the day, a later number is the year, and a
        // third number ends the parse. Example: in "Sunday, 06-Nov-94 08:49:37 GMT", "06" gives
        // day 6 and "94" gives 1994.
        if (parts.day < 0 && token.size() <= 2) {
            parts.day = *number;
        } else if (parts.year < 0) {
            // The obsolete form's two digits: 70-99 the last century, the rest this one.
            parts.year = token.size() == 2 ? *number + (*number >= 70 ? 1900 : 2000) : *number;
        } else {
            return false;
        }
        return true;
    }
    // A month must be exactly its three letters, while a weekday needs only its first three, so
    // both "Sun" and "Sunday" are passed over.
    const std::string_view prefix = std::string_view(lower).substr(0, 3);
    if (const auto month = std::find(kMonths.begin(), kMonths.end(), prefix);
        month != kMonths.end() && lower.size() == 3 && parts.month < 0) {
        parts.month = static_cast<int>(month - kMonths.begin()) + 1;
        return true;
    }
    return lower.size() >= 3 &&
           std::find(kWeekdays.begin(), kWeekdays.end(), prefix) != kWeekdays.end();
}

}  // namespace

std::optional<system_clock::time_point> ParseHttpDate(std::string_view text) {
    DateParts parts;
    size_t start = 0;
    // The loop runs one step past the end so the last token is read. The i > start test skips the
    // empty token between two separators, as in asctime's "Nov  6".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '-' &&
            text[i] != '\t') {
            continue;
        }
        if (i > start && !ReadToken(text.substr(start, i - start), parts)) {
            return std::nullopt;
        }
        start = i + 1;
    }
    if (parts.day < 0 || parts.month < 0 || parts.year < 0 || parts.hour < 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(parts.year),
                                           std::chrono::month(static_cast<unsigned>(parts.month)),
                                           std::chrono::day(static_cast<unsigned>(parts.day))};
    // ok() rejects a day the month does not have, such as 31 in February.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(parts.hour) +
           std::chrono::minutes(parts.minute) + std::chrono::seconds(parts.second);
}

std::optional<std::chrono::seconds> RetryAfterWait(const std::vector<std::string>& headerLines,
                                                   system_clock::time_point now) {
    std::optional<std::string> retryAfter;
    std::optional<system_clock::time_point> sent;
    for (const std::string& line : headerLines) {
        const auto value = [&] {
            return TrimBlanks(std::string_view(line).substr(line.find(':') + 1));
        };
        if (!retryAfter && IsHeaderNamed(line, "Retry-After")) {
            retryAfter = value();
        } else if (!sent && IsHeaderNamed(line, "Date")) {
            sent = ParseHttpDate(value());
        }
    }
    if (!retryAfter || retryAfter->empty()) {
        return std::nullopt;
    }
    if (std::all_of(retryAfter->begin(), retryAfter->end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        // Beyond nine digits only "a very long time": read as the most an int holds here.
        return std::chrono::seconds(retryAfter->size() > 9 ? 999999999 : std::stoi(*retryAfter));
    }
    const std::optional<system_clock::time_point> until = ParseHttpDate(*retryAfter);
    if (!until) {
        return std::nullopt;
    }
    // Example: for Retry-After 12:00:30 with a Date header of 12:00:00, the wait is 30 s whatever
    // our clock says. ceil turns 0.2 s into 1 s, and a past date gives 0 through the max.
    const auto wait = std::chrono::ceil<std::chrono::seconds>(*until - sent.value_or(now));
    return std::max(wait, std::chrono::seconds(0));
}

}  // namespace brevink::engine
