// The lookups read bounded replies: a title fetch stops at the title's end tag and reads at
// most 1 MiB of a page; a rank reply over 1 MiB gives no rank.
#include <gtest/gtest.h>

#include <string>

#include "platform/lookups.h"
#include "support/endless_server.h"
#include "support/recording_server.h"
#include "web/reply_limits.h"

namespace brevink {
namespace {

const std::string kEndlessHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1073741824\r\n\r\n";

// The server holds the page open after the title: only the end tag can end the fetch in
// time; a time limit would fail it (five times) and leave no title.
TEST(TitleLookup, StopsAtTheEndTagOfAPageThatNeverEnds) {
    test::RecordingServer server;
    server.Answer({test::Send(kEndlessHead + "<html><head><title>Endless</TITLE>"), test::Hold()});
    EXPECT_EQ(FetchPageTitle(Endpoints{}, server.Url("/page")), "Endless");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A title that never ends: the fetch ends after the first MiB.
TEST(TitleLookup, ReadsAtMostOneMebibyte) {
    test::EndlessServer server(kEndlessHead + "<html><head><title>", std::string(64 * 1024, 'x'));
    FetchPageTitle(Endpoints{}, server.Url("/page"));
    EXPECT_LT(server.FillBytesSent(), 32 * kTitleReadLimit);
}

TEST(RankLookup, ReplyOverTheLimitGivesNoRank) {
    test::RecordingServer server;
    server.Answer(
        "/ajaxAction/baidurank.php?queryurl=big.example",
        {test::Send(test::HttpReply("200 OK", {}, "7#" + std::string(kRankReplyLimit, 'x')))});
    server.Answer("/ajaxAction/baidurank.php?queryurl=small.example",
                  {test::Send(test::HttpReply("200 OK", {}, "5#" + std::string(1000, 'x')))});
    Endpoints endpoints;
    endpoints.rankHost = server.HostPort();
    RankCache cache;
    EXPECT_EQ(FetchSiteRank(endpoints, cache, "http://big.example/a"), "");
    EXPECT_EQ(FetchSiteRank(endpoints, cache, "http://small.example/a"), "5");
}

}  // namespace
}  // namespace brevink
