#pragma once
// The [History] section of the settings file: how much of the link history brevink.db keeps.
// Read once at start-up and never written by the program.
#include <string>
#include <string_view>

namespace brevink {

inline constexpr std::string_view kHistorySection = "History";
// How many of a site's latest complete queries keep their lost links (0 or blank: all).
inline constexpr std::string_view kQueriesKeptKey = "QueriesKept";

// A missing, empty, zero or unreadable count keeps every query's detail (kAllQueriesKept).
int ReadQueriesKept(const std::string& settingsPath);

}  // namespace brevink
