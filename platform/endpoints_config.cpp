#include "platform/endpoints_config.h"

#include <algorithm>

#include "web/codepage.h"
#include "web/profile_file.h"
#include "web/text.h"

namespace brevink {
namespace {

constexpr std::string_view kSection = "Endpoints";

void ReadKey(const std::string& path, std::string_view key, std::string& value) {
    std::string read = ReadProfileString(path, kSection, key, "");
    if (!read.empty()) {
        value = std::move(read);
    }
}

}  // namespace

Endpoints ReadEndpoints(const std::string& settingsPath) {
    Endpoints endpoints;
    ReadKey(settingsPath, "AccountHost", endpoints.accountHost);
    ReadKey(settingsPath, "PortalHost", endpoints.portalHost);
    ReadKey(settingsPath, "PlatformHost", endpoints.platformHost);
    ReadKey(settingsPath, "RankHost", endpoints.rankHost);
    ReadKey(settingsPath, "AdPage", endpoints.adPage);
    ReadKey(settingsPath, "HelpPage", endpoints.helpPage);
    std::string caFile;
    ReadKey(settingsPath, "CaFile", caFile);
    if (!caFile.empty()) {
        endpoints.caFile = Gb18030ToUtf8(caFile);
    }
    return endpoints;
}

LookupSettings ReadLookupSettings(const std::string& settingsPath) {
    LookupSettings settings;
    const std::string count =
        TrimBlanks(ReadProfileString(settingsPath, kLookupsSection, kTitlesPerHostKey, ""));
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
