/*
 * Reads the [Endpoints] and [Lookups] sections into their structures. Each field keeps its default
 * unless its key gives a usable value.
 */
#include "platform/endpoints_config.h"

#include <algorithm>

#include "web/codepage.h"
#include "web/profile_file.h"
#include "web/text.h"

namespace brevink {
namespace {

// Assigns only a non-empty read, so a missing or empty key leaves the field's default in place.
void ReadKey(const std::string& path, std::string_view key, std::string& value) {
    std::string read = ReadProfileString(path, kEndpointsSection, key, "");
    if (!read.empty()) {
        value = std::move(read);
    }
}

}  // namespace

Endpoints ReadEndpoints(const std::string& settingsPath) {
    Endpoints endpoints;
    ReadKey(settingsPath, kAccountHostKey, endpoints.accountHost);
    ReadKey(settingsPath, kPortalHostKey, endpoints.portalHost);
    ReadKey(settingsPath, kPlatformHostKey, endpoints.platformHost);
    ReadKey(settingsPath, kRankHostKey, endpoints.rankHost);
    ReadKey(settingsPath, kAdPageKey, endpoints.adPage);
    ReadKey(settingsPath, kHelpPageKey, endpoints.helpPage);
    std::string caFile;
    ReadKey(settingsPath, kCaFileKey, caFile);
    // The local caFile starts empty, so without a key no conversion runs and endpoints.caFile
    // keeps its default.
    if (!caFile.empty()) {
        endpoints.caFile = Gb18030ToUtf8(caFile);
    }
    return endpoints;
}

LookupSettings ReadLookupSettings(const std::string& settingsPath) {
    LookupSettings settings;
    const std::string count =
        TrimBlanks(ReadProfileString(settingsPath, kLookupsSection, kTitlesPerHostKey, ""));
    // A sign or any other character keeps the default. At most nine digits keep std::stoi inside
    // int, so it cannot throw; "0" becomes 1 after clamping.
    const bool digits =
        !count.empty() && count.size() <= 9 &&
        std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        settings.titlesPerHost = std::clamp(std::stoi(count), 1, kMaxTitlesPerHost);
    }
    settings.userAgent =
        TrimBlanks(ReadProfileString(settingsPath, kLookupsSection, kUserAgentKey, ""));
    return settings;
}

}  // namespace brevink
