#include "platform/endpoints_config.h"

#include "web/codepage.h"
#include "web/profile_file.h"

namespace brevink {
namespace {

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
    if (!caFile.empty()) {
        endpoints.caFile = Gb18030ToUtf8(caFile);
    }
    return endpoints;
}

}  // namespace brevink
