// The lookups of a run on one transfer loop, against loopback servers: the same request bytes
// as a single fetch, at most K title fetches at once to one host, a host's Retry-After waited
// out without holding the other hosts up, a host that cannot be reached asked no more, and a
// stop that ends the lookups at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/lookups.h"
#include "runs/lookup_loop.h"
#include "support/link_rows.h"
#include "support/recording_server.h"

namespace brevink {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Page(const std::string& title) {
    return test::HttpReply("200 OK", {"Content-Type: text/html; charset=utf-8"},
                           "<html><head><title>" + title + "</title></head></html>");
}

// The title text that a path's page carries.
std::string TitleOf(const std::string& path) {
    return "T" + path.substr(1);
}

// A server whose pages are titled after their path, answered after `delayMs`.
void AnswerTitles(test::RecordingServer& server, int delayMs = 0) {
    server.Answer([delayMs](const test::RecordedRequest& request) {
        test::Reply reply;
        if (delayMs > 0) {
            reply.push_back(test::Pause(delayMs));
        }
        reply.push_back(test::Send(Page(TitleOf(request.Target()))));
        return reply;
    });
}

class LookupLoopTest : public ::testing::Test {
  protected:
    void AddPages(const test::RecordingServer& server, int count, const std::string& prefix) {
        std::vector<test::RowSpec> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back({.url = server.Url("/" + prefix + std::to_string(i))});
        }
        test::AddRows(state.LinkRecords, rows);
    }

    LookupProgress Run(bool titles, bool ranks, const std::stop_token& stop = {}) {
        LookupRunInputs inputs;
        inputs.titles = titles;
        inputs.ranks = ranks;
        inputs.settings = settings;
        return RunLookups(state, endpoints, cache, inputs, stop);
    }

    std::string Title(size_t row) const { return state.LinkRecords.Cell(row, 3); }

    LinkTableState state;
    Endpoints endpoints;
    RankCache cache;
    LookupSettings settings;
};

// The loop sends what a fetch of its own sends, byte for byte; a User-Agent setting changes
// that one line only.
TEST_F(LookupLoopTest, SendsTheBytesOfASingleFetch) {
    test::RecordingServer pages;
    AnswerTitles(pages);
    test::RecordingServer rankService("127.0.0.2");
    rankService.Answer({test::Send(test::HttpReply("200 OK", {}, "3#"))});
    endpoints.rankHost = rankService.HostPort();
    AddPages(pages, 1, "p");
    const std::string url = pages.Url("/p0");

    EXPECT_EQ(FetchPageTitle(endpoints, url), "Tp0");
    RankCache own;
    EXPECT_EQ(FetchSiteRank(endpoints, own, url), "3");
    const LookupProgress done = Run(true, true);
    EXPECT_EQ(done.titlesDone, 1);
    EXPECT_EQ(done.ranksDone, 1);
    EXPECT_EQ(Title(0), "Tp0");
    EXPECT_EQ(state.LinkRecords.Cell(0, 4), "3");

    settings.userAgent = "Brevink-Test/1.0";
    Run(true, false);
    const std::vector<test::RecordedRequest> fetched = pages.Requests();
    const std::vector<test::RecordedRequest> asked = rankService.Requests();
    ASSERT_EQ(fetched.size(), 3u);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(fetched[1].head, fetched[0].head);
    EXPECT_EQ(asked[1].head, asked[0].head);
    std::vector<std::string> expected = fetched[0].Lines();
    for (std::string& line : expected) {
        if (line.starts_with("User-Agent: ")) {
            line = "User-Agent: Brevink-Test/1.0";
        }
    }
    EXPECT_EQ(fetched[2].Lines(), expected);
}

struct CapCase {
    int perHost;
    int atMost;  // the engine keeps 10 connections at most to one server in any case
};

class LookupCapTest : public LookupLoopTest, public ::testing::WithParamInterface<CapCase> {};

// The most requests at once that the server saw, each counted from its arrival for the pause
// that comes before its reply (so a request is never counted after its reply has gone out).
int MostAtOnce(std::vector<Clock::time_point> arrivals, Clock::duration pause) {
    std::sort(arrivals.begin(), arrivals.end());
    int most = 0;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        const auto end = std::lower_bound(arrivals.begin() + static_cast<long>(i), arrivals.end(),
                                          arrivals[i] + pause);
        most = std::max(most, static_cast<int>(end - arrivals.begin()) - static_cast<int>(i));
    }
    return most;
}

// Slow pages on one host and quick ones on another: the slow host never has more than K
// fetches at once, and they do reach K.
TEST_P(LookupCapTest, NoMoreThanKFetchesAtOnceToOneHost) {
    settings.titlesPerHost = GetParam().perHost;
    constexpr auto kPause = 30ms;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    test::RecordingServer slow;
    slow.Answer([&](const test::RecordedRequest& request) {
        std::lock_guard lock(mutex);
        arrivals.push_back(Clock::now());
        return test::Reply{test::Pause(static_cast<int>(kPause.count())),
                           test::Send(Page(TitleOf(request.Target())))};
    });
    test::RecordingServer quick("127.0.0.2");
    AnswerTitles(quick);
    AddPages(slow, 24, "s");
    AddPages(quick, 24, "q");

    const LookupProgress done = Run(true, false);
    EXPECT_EQ(done.titlesDone, 48);
    EXPECT_EQ(MostAtOnce(arrivals, kPause), GetParam().atMost);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(Title(i), "Ts" + std::to_string(i));
        EXPECT_EQ(Title(24 + i), "Tq" + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Caps, LookupCapTest,
                         ::testing::Values(CapCase{.perHost = 1, .atMost = 1},
                                           CapCase{.perHost = 4, .atMost = 4},
                                           CapCase{.perHost = 100, .atMost = 10}));

// How the busy host's first reply says "come back in a second".
struct RetryCase {
    const char* status;
    std::vector<std::string> headers;
};

class LookupRetryTest : public LookupLoopTest, public ::testing::WithParamInterface<RetryCase> {};

// The busy host answers its first request with a refusal that asks for a second's pause: its
// next request comes a second later, while the other host's pages are all fetched meanwhile.
TEST_P(LookupRetryTest, RetryAfterHoldsThatHostOnly) {
    std::mutex mutex;
    std::vector<Clock::time_point> busyArrivals;
    Clock::time_point lastOtherArrival;
    test::RecordingServer busy;
    busy.Answer([&](const test::RecordedRequest& request) {
        std::lock_guard lock(mutex);
        busyArrivals.push_back(Clock::now());
        if (busyArrivals.size() == 1) {
            return test::Reply{test::Send(test::HttpReply(GetParam().status, GetParam().headers,
                                                          "<title>slow down</title>"))};
        }
        return test::Reply{test::Send(Page(TitleOf(request.Target())))};
    });
    test::RecordingServer other("127.0.0.2");
    other.Answer([&](const test::RecordedRequest& request) {
        std::lock_guard lock(mutex);
        lastOtherArrival = Clock::now();
        return test::Reply{test::Send(Page(TitleOf(request.Target())))};
    });
    settings.titlesPerHost = 1;
    AddPages(busy, 2, "b");
    AddPages(other, 20, "o");

    Run(true, false);
    ASSERT_EQ(busyArrivals.size(), 3u);
    EXPECT_GE(busyArrivals[1] - busyArrivals[0], 1s);
    EXPECT_LT(lastOtherArrival, busyArrivals[1]);
    EXPECT_EQ(Title(0), "Tb0");  // the refused request is asked again, not titled "slow down"
    EXPECT_EQ(Title(1), "Tb1");
    EXPECT_EQ(Title(21), "To19");
}

// The date form is read against the reply's own clock (years behind ours here): were it read
// against ours, the date would be long past and there would be no pause.
INSTANTIATE_TEST_SUITE_P(
    Forms, LookupRetryTest,
    ::testing::Values(RetryCase{.status = "429 Too Many Requests", .headers = {"Retry-After: 1"}},
                      RetryCase{.status = "503 Service Unavailable",
                                .headers = {"Date: Sun, 06 Nov 1994 08:49:37 GMT",
                                            "Retry-After: Sun, 06 Nov 1994 08:49:38 GMT"}},
                      RetryCase{.status = "429 Too Many Requests",
                                .headers = {"Retry-After: Sunday, 06-Nov-94 08:49:38 GMT",
                                            "Date: Sun Nov  6 08:49:37 1994"}}));

// Nothing listens on the closed host's port: one attempt, and every row of it says why.
TEST_F(LookupLoopTest, AHostThatCannotBeReachedIsAskedNoMore) {
    std::string closedUrl;
    {
        test::RecordingServer gone("127.0.0.3");
        closedUrl = gone.Url("/c");
    }
    test::RecordingServer open;
    AnswerTitles(open);
    settings.titlesPerHost = 1;
    std::vector<test::RowSpec> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back({.url = closedUrl + std::to_string(i)});
    }
    test::AddRows(state.LinkRecords, rows);
    AddPages(open, 3, "p");

    const LookupProgress done = Run(true, false);
    EXPECT_EQ(done.titleFetches, 1 + 3);
    EXPECT_EQ(done.titlesDone, 9);
    const std::string why = Title(0);
    EXPECT_EQ(why.rfind(UnreachableHostText(""), 0), 0u) << why;
    EXPECT_NE(why.find("Connection refused"), std::string::npos) << why;
    for (size_t row = 1; row < 6; ++row) {
        EXPECT_EQ(Title(row), why);
    }
    EXPECT_EQ(Title(6), "Tp0");
}

// Every page is held open: the lookups end at the stop, long before any time limit.
TEST_F(LookupLoopTest, AStopEndsTheLookupsAtOnce) {
    test::RecordingServer held;
    held.Answer({test::Hold()});
    test::RecordingServer rankService("127.0.0.2");
    rankService.Answer({test::Hold()});
    endpoints.rankHost = rankService.HostPort();
    AddPages(held, 40, "h");

    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    LookupProgress progress;
    std::jthread run([&] {
        progress = Run(true, true, stop.get_token());
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    const auto guard = Clock::now() + 60s;
    while ((held.Requests().size() < 4 || rankService.Requests().empty()) && Clock::now() < guard) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(held.Requests().size(), 4u);  // the host's cap
    const auto stopped = Clock::now();
    stop.request_stop();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ended.wait_until(lock, guard, [&] { return done; }));
    EXPECT_LT(Clock::now() - stopped, 15s);  // one transfer timeout
    EXPECT_EQ(progress.titlesDone, 0);
    EXPECT_TRUE(state.TitlesDone && state.RanksDone);
    EXPECT_FALSE(state.TitleQueue.empty());  // tasks left untaken
}

}  // namespace
}  // namespace brevink
