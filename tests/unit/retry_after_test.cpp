// The pause a refused reply asks for: seconds, or a date in any of HTTP's three forms measured
// against the reply's own Date when it has one.
#include "web/retry_after.h"

#include <gtest/gtest.h>

#include <optional>

using namespace brevink::engine;
using namespace std::chrono;

namespace {

// 1994-11-06 08:49:37 UTC.
const system_clock::time_point kNov6 = sys_days(year(1994) / November / 6) + 8h + 49min + 37s;

TEST(HttpDate, ReadsTheThreeFormsAlike) {
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "sun, 06 nov 1994 08:49:37 gmt"}) {
        const std::optional<system_clock::time_point> read = ParseHttpDate(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, kNov6) << text;
    }
}

TEST(HttpDate, RefusesWhatIsNoDate) {
    for (const char* text :
         {"", "soon", "Sun, 06 Nov 1994", "Sun, 31 Feb 1994 08:49:37 GMT",
          "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT tomorrow",
          "Sun, 06 Nov 1994 08:49 GMT", "Sun, 06 Xyz 1994 08:49:37 GMT", "06 06 06 06"}) {
        EXPECT_FALSE(ParseHttpDate(text).has_value()) << text;
    }
}

struct WaitCase {
    std::vector<std::string> lines;
    std::optional<seconds> wait;
};

TEST(RetryAfter, WaitOfEachForm) {
    const WaitCase cases[] = {
        {.lines = {"Retry-After: 7"}, .wait = 7s},
        {.lines = {"retry-after:0"}, .wait = 0s},
        {.lines = {"Retry-After: 1234567890123"}, .wait = 999999999s},
        // A date against our clock, which reads kNov6.
        {.lines = {"Retry-After: Sun, 06 Nov 1994 08:50:07 GMT"}, .wait = 30s},
        {.lines = {"Retry-After: Sun, 06 Nov 1994 08:40:00 GMT"}, .wait = 0s},
        // A date against the reply's own clock, an hour behind ours: still 20 s.
        {.lines = {"Date: Sun, 06 Nov 1994 07:49:37 GMT",
                   "Retry-After: Sun, 06 Nov 1994 07:49:57 GMT"},
         .wait = 20s},
        {.lines = {"Retry-After: Sun, 06 Nov 1994 07:49:57 GMT",
                   "date: Sunday, 06-Nov-94 07:49:37 GMT"},
         .wait = 20s},
        // An unreadable Date leaves our clock as the measure.
        {.lines = {"Date: yesterday", "Retry-After: Sun, 06 Nov 1994 08:49:47 GMT"}, .wait = 10s},
        {.lines = {"Retry-After: soon"}, .wait = std::nullopt},
        {.lines = {"Retry-After: -5"}, .wait = std::nullopt},
        {.lines = {"Retry-After:"}, .wait = std::nullopt},
        {.lines = {"Content-Type: text/html"}, .wait = std::nullopt},
    };
    for (const WaitCase& each : cases) {
        EXPECT_EQ(RetryAfterWait(each.lines, kNov6), each.wait) << each.lines.back();
    }
}

}  // namespace
