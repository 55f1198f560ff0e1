// A 100 MB list read through each import in bounded memory: the file goes through a buffer, a
// line past the cap is passed over, and memory grows by the result, not by the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "formats/file_lines.h"
#include "formats/keep_list_file.h"
#include "formats/tick_import.h"

namespace brevink {
namespace {

constexpr size_t kLines = 100'000;
constexpr size_t kLineBytes = 1000;
constexpr size_t kHosts = 1000;
constexpr size_t kLongLine = 3 * kMaxLineBytes;
constexpr size_t kLongLineAt = kLines / 2;  // its number: after that many list lines

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // freed memory is held back in quarantine
#else
constexpr bool kSanitized = false;
#endif

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// How far the resident memory rose above where it stood while `work` ran, in MiB.
double PeakGrowthMb(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = StatusKb("VmRSS:");
    work();
    return static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
}

class ImportBoundsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        path_ = (std::filesystem::temp_directory_path() /
                 ("brevink-import-" + std::to_string(getpid()) + ".txt"))
                    .string();
        std::ofstream file(path_, std::ios::binary);
        std::string line;
        for (size_t i = 0; i < kLines; ++i) {
            if (i == kLongLineAt) {
                file << std::string(kLongLine, 'x') << '\n';
            }
            line = i % 100 == 0 ? "domain:d" + std::to_string(i % kHosts) + ".example"
                                : "http://host" + std::to_string(i % kHosts) + ".example/";
            line.resize(kLineBytes - 1, i % 100 == 0 ? ' ' : 'p');
            file << line << '\n';
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove(path_); }

    static void ExpectCounts(const LinesReport& report) {
        EXPECT_FALSE(report.failed) << report.why;
        EXPECT_EQ(report.lines, kLines + 1);
        EXPECT_EQ(report.read, kLines);
        EXPECT_EQ(report.firstUnreadable, std::vector<size_t>{kLongLineAt + 1});
    }

    static void ExpectBounded(double grewMb, double boundMb) {
        std::printf("peak growth %.1f MB reading %.0f MB\n", grewMb,
                    std::filesystem::file_size(path_) / 1048576.0);
        if (!kSanitized) {
            EXPECT_LT(grewMb, boundMb);
        }
    }

    static inline std::string path_;
};

TEST_F(ImportBoundsTest, TheLineReaderHoldsALineAtATime) {
    size_t lines = 0;
    size_t tooLong = 0;
    const double grew = PeakGrowthMb([&] {
        FileLines reader = FileLines::OfFile(path_);
        FileLine line;
        while (reader.Next(line)) {
            ++lines;
            tooLong += line.tooLong ? 1 : 0;
        }
    });
    EXPECT_EQ(lines, kLines + 1);
    EXPECT_EQ(tooLong, 1u);
    ExpectBounded(grew, 8);
}

TEST_F(ImportBoundsTest, ATickListGrowsByItsNamesOnly) {
    TickList list;
    const double grew = PeakGrowthMb([&] {
        FileLines reader = FileLines::OfFile(path_);
        list = ReadTickList(reader);
    });
    ExpectCounts(list.report);
    EXPECT_EQ(list.urls.Size(), kHosts - kHosts / 100);  // every hundredth line a domain line
    EXPECT_EQ(list.domains.Size(), kHosts / 100);
    ExpectBounded(grew, 16);
}

TEST_F(ImportBoundsTest, AKeepListGrowsByItsEntriesOnly) {
    KeepListImport read;
    const double grew = PeakGrowthMb([&] {
        FileLines reader = FileLines::OfFile(path_);
        read = ReadKeepList(reader);
    });
    ExpectCounts(read.report);
    EXPECT_EQ(read.rules.hosts.size(), kHosts - kHosts / 100);
    EXPECT_EQ(read.rules.domains.size(), kHosts / 100);
    ExpectBounded(grew, 16);
}

}  // namespace
}  // namespace brevink
