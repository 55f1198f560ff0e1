// The [Lookups] section of the settings file: the per-host cap of the title fetches, brought
// into 1-100, and the User-Agent, blank meaning the default.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/endpoints_config.h"

namespace brevink {
namespace {

// One parameter set: the whole text written to the settings file, and the titlesPerHost and
// userAgent that ReadLookupSettings must return for it; name becomes the test's suffix through the
// lambda that closes the instantiation.
struct SettingsCase {
    const char* name;
    std::string section;  // the file's text
    // Expected cap, as the cases trace it: 1 and 100 are kept, 0 is raised to 1 and 250 lowered to
    // 100, while a missing section, -3 and a fourteen-digit value all give 4.
    int titlesPerHost;
    // Expected agent with the blanks around the value dropped; empty when the key is absent.
    std::string userAgent;
};

class LookupSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(LookupSettingsTest, ReadsTheSection) {
    // The file name carries the process id, so separate processes running this suite at the same
    // time each write their own file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("lookup_settings_" + std::to_string(getpid()) + ".ini");
    // Binary mode keeps the CR LF line ends exactly as written; the temporary stream is flushed
    // and closed at the end of this statement, before the read.
    std::ofstream(path, std::ios::binary) << GetParam().section;
    const LookupSettings settings = ReadLookupSettings(path.string());
    // Removed before the expectations, so the file is gone whichever of them fails.
    std::filesystem::remove(path);
    EXPECT_EQ(settings.titlesPerHost, GetParam().titlesPerHost);
    EXPECT_EQ(settings.userAgent, GetParam().userAgent);
}

// Each case's name becomes the test name, for example
// Cases/LookupSettingsTest.ReadsTheSection/ZeroIsOne.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupSettingsTest,
    ::testing::Values(SettingsCase{.name = "NoSection",
                                   .section = "[Endpoints]\r\nRankHost=x\r\n",
                                   .titlesPerHost = 4,
                                   .userAgent = ""},
                      SettingsCase{.name = "One",
                                   .section = "[Lookups]\r\nTitlesPerHost=1\r\n",
                                   .titlesPerHost = 1,
                                   .userAgent = ""},
                      SettingsCase{.name = "Hundred",
                                   .section = "[Lookups]\r\nTitlesPerHost=100\r\n",
                                   .titlesPerHost = 100,
                                   .userAgent = ""},
                      SettingsCase{.name = "ZeroIsOne",
                                   .section = "[Lookups]\r\nTitlesPerHost=0\r\n",
                                   .titlesPerHost = 1,
                                   .userAgent = ""},
                      SettingsCase{.name = "AboveIsHundred",
                                   .section = "[Lookups]\r\nTitlesPerHost=250\r\n",
                                   .titlesPerHost = 100,
                                   .userAgent = ""},
                      SettingsCase{.name = "NotANumber",
                                   .section = "[Lookups]\r\nTitlesPerHost=-3\r\n",
                                   .titlesPerHost = 4,
                                   .userAgent = ""},
                      SettingsCase{.name = "HugeNumber",
                                   .section = "[Lookups]\r\nTitlesPerHost=99999999999999\r\n",
                                   .titlesPerHost = 4,
                                   .userAgent = ""},
                      SettingsCase{.name = "Agent",
                                   .section = "[Lookups]\r\nUserAgent=  Brevink/2.0 (test)  \r\n",
                                   .titlesPerHost = 4,
                                   .userAgent = "Brevink/2.0 (test)"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brevink
