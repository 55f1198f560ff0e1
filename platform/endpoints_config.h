#pragma once
// The [Endpoints] section of the settings file: where the outside services are. Read once at
// start-up; the window saves never write it.
#include <string>

#include <string_view>

#include "platform/endpoints.h"
#include "platform/lookups.h"

namespace brevink {

// The page bundled with the program: a short guide to using Brevink. Shown in the main
// window's HTML view when AdPage is not set; also a fitting default for HelpPage.
inline constexpr const char* kBundledGuidePage = "qrc:/brevink/guide.html";

// The section and its keys.
inline constexpr const char* kEndpointsSection = "Endpoints";
inline constexpr const char* kAccountHostKey = "AccountHost";
inline constexpr const char* kPortalHostKey = "PortalHost";
inline constexpr const char* kPlatformHostKey = "PlatformHost";
inline constexpr const char* kRankHostKey = "RankHost";
inline constexpr const char* kAdPageKey = "AdPage";
inline constexpr const char* kHelpPageKey = "HelpPage";
inline constexpr const char* kCaFileKey = "CaFile";

// Every key of [Endpoints] that is missing or empty keeps its default. Hosts and pages are GBK
// texts like every other text of the file; CaFile is converted to a file system path (UTF-8)
// because libcurl opens it by name.
Endpoints ReadEndpoints(const std::string& settingsPath);

// The [Lookups] section: how the lookups treat the linking sites. Read once at start-up and
// never written by the program.
inline constexpr std::string_view kLookupsSection = "Lookups";
inline constexpr std::string_view kTitlesPerHostKey = "TitlesPerHost";  // 1-100, default 4
inline constexpr std::string_view kUserAgentKey = "UserAgent";          // blank: kDefaultAgent

// A missing, empty or unreadable count keeps its default; one outside 1-100 is brought into it.
LookupSettings ReadLookupSettings(const std::string& settingsPath);

}  // namespace brevink
