// A run's stop token ends its requests (WebRequest and ScriptedRequest) as failed with the
// reason "stopped": in flight, while waiting for a place at a busy server, or before they
// start. Other runs' requests go on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_server.h"
#include "web/scripted_request.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using std::chrono::seconds;
using test::Hold;
using test::HttpReply;
using test::RecordingServer;
using test::Send;

struct Stopped {
    std::string body = "not written";
    std::string failure = "not written";
    std::chrono::steady_clock::duration took{};
};

// The limit is far away, so only the stop can end these requests early.
constexpr int kFarLimitSeconds = 60;

std::future<Stopped> FetchAsync(const std::string& url, std::stop_token stop) {
    return std::async(std::launch::async, [url, stop] {
        Stopped result;
        WebRequestArgs args;
        args.url = url;
        args.stop = stop;
        args.failure = &result.failure;
        args.timeoutSeconds = kFarLimitSeconds;
        const auto start = std::chrono::steady_clock::now();
        result.body = WebRequest(args);
        result.took = std::chrono::steady_clock::now() - start;
        return result;
    });
}

std::future<Stopped> PostAsync(const std::string& address, std::stop_token stop) {
    return std::async(std::launch::async, [address, stop] {
        Stopped result;
        std::string url = address;
        ScriptedRequestArgs args;
        args.url = &url;
        args.method = "post";
        args.body = "urls=a";
        args.stop = stop;
        args.failure = &result.failure;
        args.timeoutSeconds = kFarLimitSeconds;
        const auto start = std::chrono::steady_clock::now();
        result.body = ScriptedRequest(args);
        result.took = std::chrono::steady_clock::now() - start;
        return result;
    });
}

void WaitForRequests(const RecordingServer& server, size_t count) {
    const auto guard = std::chrono::steady_clock::now() + seconds(30);
    while (server.Requests().size() < count && std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.Requests().size(), count);
}

void ExpectStopped(std::future<Stopped>& request) {
    const Stopped result = request.get();
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.failure, "stopped");
    EXPECT_LT(result.took, seconds(kFarLimitSeconds / 2));  // the stop ended it, not the limit
}

TEST(EngineStop, EndsRequestsInFlightOfBothEngines) {
    RecordingServer silent;
    silent.Answer({Hold()});
    std::stop_source run;
    auto fetch = FetchAsync(silent.Url("/page"), run.get_token());
    auto post = PostAsync(silent.Url("/batch"), run.get_token());
    WaitForRequests(silent, 2);
    run.request_stop();
    ExpectStopped(fetch);
    ExpectStopped(post);
}

// Ten requests of another run hold every place at the server; the eleventh waits for one and
// ends when its own run stops, without a request. The other run goes on.
TEST(EngineStop, EndsAWaitForAPlaceAndLeavesOtherRunsAlone) {
    RecordingServer silent;
    silent.Answer({Hold()});
    std::stop_source other;
    std::vector<std::future<Stopped>> holding;
    for (int i = 0; i < 10; ++i) {
        holding.push_back(FetchAsync(silent.Url("/held"), other.get_token()));
    }
    WaitForRequests(silent, 10);
    std::stop_source run;
    auto waiting = FetchAsync(silent.Url("/waits"), run.get_token());
    run.request_stop();
    ExpectStopped(waiting);
    EXPECT_EQ(silent.Requests().size(), 10u);
    for (auto& request : holding) {
        EXPECT_EQ(request.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }

    RecordingServer answering;
    answering.Answer({Send(HttpReply("200 OK", {}, "still here"))});
    WebRequestArgs args;
    args.url = answering.Url("/");
    EXPECT_EQ(WebRequest(args), "still here");
    other.request_stop();
    for (auto& request : holding) {
        ExpectStopped(request);
    }
}

TEST(EngineStop, StoppedTokenSendsNothing) {
    RecordingServer server;
    server.Answer({Send(HttpReply("200 OK", {}, "never asked"))});
    std::stop_source run;
    run.request_stop();
    auto fetch = FetchAsync(server.Url("/page"), run.get_token());
    auto post = PostAsync(server.Url("/batch"), run.get_token());
    ExpectStopped(fetch);
    ExpectStopped(post);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace brevink
