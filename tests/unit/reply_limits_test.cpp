// The enough-test for end markers (it looks only at new bytes and a short overlap) and the
// size texts of failure reasons.
#include "web/reply_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevink {
namespace {

// Feeds `pieces` one by one as the engine does; the index of the first piece after which the
// test says enough, or -1.
int EnoughAfter(const EnoughTest& enough, const std::vector<std::string>& pieces) {
    std::string body;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t fresh = body.size();
        body += pieces[i];
        if (enough(body, fresh)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(EnoughOnceContains, FindsTheMarkerInTheArrivalThatCompletesIt) {
    const EnoughTest enough = EnoughOnceContains("</title>");
    const struct {
        std::vector<std::string> pieces;
        int expected;
    } cases[] = {
        {{"<html><title>a</title>"}, 0},
        {{"<html>", "<title>a", "</TiTlE>", "rest"}, 2},
        {{"<title>a</", "tit", "le>"}, 2},
        {{"<title>a<", "/title", ">x"}, 2},
        {{"<title>a", "</title"}, -1},
        {{"<title>a</title >"}, -1},
        {{"", "</title>"}, 1},
        {{"</title>", ""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pieces));
        EXPECT_EQ(EnoughAfter(enough, c.pieces), c.expected);
    }
}

// Every place where the marker can be cut between two arrivals.
TEST(EnoughOnceContains, MarkerSplitAnywhereIsFound) {
    const std::string page = std::string(100, 'x') + "</TITLE>" + std::string(10, 'y');
    for (size_t cut = 1; cut < page.size(); ++cut) {
        SCOPED_TRACE(cut);
        const int expected = cut >= 108 ? 0 : 1;
        EXPECT_EQ(
            EnoughAfter(EnoughOnceContains("</title>"), {page.substr(0, cut), page.substr(cut)}),
            expected);
    }
}

// Bytes seen before the overlap are not searched again (the engine asked about them then).
TEST(EnoughOnceContains, LooksOnlyAtNewBytesAndTheOverlap) {
    const EnoughTest enough = EnoughOnceContains("end");
    EXPECT_FALSE(enough("end and more", 5));
    EXPECT_TRUE(enough("xxend", 3));
    EXPECT_TRUE(enough("xxend", 4));
    EXPECT_FALSE(enough("xxend", 5));
}

TEST(SizeText, BinaryUnitsWhenWhole) {
    EXPECT_EQ(SizeText(kPlatformReplyLimit), "64 MiB");
    EXPECT_EQ(SizeText(kTitleReadLimit), "1 MiB");
    EXPECT_EQ(SizeText(512 * 1024), "512 KiB");
    EXPECT_EQ(SizeText((1 << 20) + 1024), "1025 KiB");
    EXPECT_EQ(SizeText(1000), "1000 bytes");
    EXPECT_EQ(SizeText(0), "0 bytes");
}

}  // namespace
}  // namespace brevink
