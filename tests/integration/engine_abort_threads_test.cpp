// The switch that the program throws when it closes: requests in flight, requests waiting
// for a place at a busy server and requests made afterwards all end at once with no reply.
// Its own executable, since the switch cannot be undone.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_server.h"
#include "web/scripted_request.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using Clock = std::chrono::steady_clock;

struct Ended {
    std::string body = "not written";
    std::string failure = "not written";
};

TEST(EngineAbort, EndsWaitingAndLaterRequestsAtOnce) {
    test::RecordingServer silent;  // accepts and never answers
    silent.Answer(test::Reply{test::Hold()});
    test::RecordingServer answering;
    answering.Answer(test::Reply{test::Send(test::HttpReply("200 OK", {}, "body"))});

    // Eleven requests to one server: ten hold its places, the eleventh waits for one.
    // Their limit is the default 15 s: a time-out would end them "timed out", not "stopped".
    std::vector<std::future<Ended>> inFlight;
    for (int i = 0; i < 11; ++i) {
        inFlight.push_back(std::async(std::launch::async, [&] {
            Ended ended;
            WebRequestArgs args;
            args.url = silent.Url("/slow");
            args.failure = &ended.failure;
            ended.body = WebRequest(args);
            return ended;
        }));
    }
    auto scripted = std::async(std::launch::async, [&] {
        Ended ended;
        std::string url = silent.Url("/batch");
        ScriptedRequestArgs args;
        args.url = &url;
        args.method = "post";
        args.body = "urls%5B%5D=a+url";
        args.failure = &ended.failure;
        ended.body = ScriptedRequest(args);
        return ended;
    });
    const auto guard = Clock::now() + std::chrono::seconds(30);
    while (silent.Requests().size() < 10 && Clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(silent.Requests().size(), 10u);

    AbortAllRequests();
    for (auto& request : inFlight) {
        const Ended ended = request.get();
        EXPECT_EQ(ended.body, "");
        EXPECT_EQ(ended.failure, "stopped");
    }
    const Ended post = scripted.get();
    EXPECT_EQ(post.body, "");
    EXPECT_EQ(post.failure, "stopped");
    EXPECT_EQ(silent.Requests().size(), 10u) << "the waiting request was never sent";

    Ended later;
    WebRequestArgs args;
    args.url = answering.Url("/");
    args.failure = &later.failure;
    EXPECT_EQ(WebRequest(args), "");
    EXPECT_EQ(later.failure, "stopped");
    EXPECT_TRUE(answering.Requests().empty());
}

}  // namespace
}  // namespace brevink
