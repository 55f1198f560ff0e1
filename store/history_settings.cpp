/*
 * Reads the count of kept queries for the link history from the settings file.
 */
#include "store/history_settings.h"

#include <algorithm>

#include "store/link_history.h"
#include "web/profile_file.h"
#include "web/text.h"

namespace brevink {

int ReadQueriesKept(const std::string& settingsPath) {
    const std::string count =
        TrimBlanks(ReadProfileString(settingsPath, kHistorySection, kQueriesKeptKey, ""));
    const bool digits =
        !count.empty() && count.size() <= 9 &&
        std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
    // At most 9 digits keeps stoi from overflowing; any sign, inner blank or other text gives
    // kAllQueriesKept.
    return digits ? std::stoi(count) : kAllQueriesKept;
}

}  // namespace brevink
