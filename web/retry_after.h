#pragma once
// The Retry-After header of a refused reply (429, 503): either a number of seconds or an HTTP
// date. A date is measured against the reply's own Date header when it has a readable one, so
// that a server whose clock runs off ours still gets the pause it asked for; otherwise against
// our clock.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevink::engine {

// The time an HTTP date names (IMF-fixdate, the obsolete RFC 850 form or asctime's), or
// nothing when the text is not a date.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text);

// How long the reply's header lines ask the client to wait: a date in the past waits nothing;
// nothing when the reply has no readable Retry-After.
std::optional<std::chrono::seconds> RetryAfterWait(const std::vector<std::string>& headerLines,
                                                   std::chrono::system_clock::time_point now);

}  // namespace brevink::engine
