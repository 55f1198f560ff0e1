// A thread's requests share one set of libcurl handles: nothing of one request (options,
// proxy, method, cookies, bounds) reaches the next on the same thread, and a thread that ends
// leaves no handle (and no socket) behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/expect_request.h"
#include "support/recording_server.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using test::HttpReply;
using test::RecordingServer;
using test::Send;

const std::string kBody(64, 'b');

struct Before {
    const char* name;
    std::function<void(WebRequestArgs&, const RecordingServer&)> setUp;
};

std::vector<Before> BeforeCases() {
    return {
        {"ProxyWithLogin",
         [](WebRequestArgs& args, const RecordingServer& server) {
             args.url = "http://127.0.0.9:1/a";
             args.proxy = server.HostPort() + "\x01pu\x01pp";
         }},
        {"ServerLogin",
         [](WebRequestArgs& args, const RecordingServer&) {
             args.serverUser = "u";
             args.serverPassword = "p";
         }},
        {"Post",
         [](WebRequestArgs& args, const RecordingServer&) {
             args.method = "POST";
             args.body = "a=1";
         }},
        {"OwnVerb", [](WebRequestArgs& args, const RecordingServer&) { args.method = "DELETE"; }},
        {"Head", [](WebRequestArgs& args, const RecordingServer&) { args.method = "HEAD"; }},
        {"CallerLinesAndAgent",
         [](WebRequestArgs& args, const RecordingServer&) {
             args.headers = "X-A: 1\r\n";
             args.userAgent = "Agent/1";
         }},
        // The store takes the cookie that /a sets; the next request brings its own text.
        {"CookieStore",
         [](WebRequestArgs& args, const RecordingServer&) { args.cookies = nullptr; }},
        {"SmallLimit",
         [](WebRequestArgs& args, const RecordingServer&) { args.bounds.limit = 10; }},
        {"EnoughAtOnce",
         [](WebRequestArgs& args, const RecordingServer&) {
             args.bounds.enough = EnoughOnceContains("b");
         }},
        {"NoRedirects",
         [](WebRequestArgs& args, const RecordingServer&) { args.followRedirects = false; }},
    };
}

class CarryOver : public ::testing::TestWithParam<Before> {};

// A plain GET with a cookie text of its own after the request of the case, on one thread.
TEST_P(CarryOver, NextRequestOnTheThreadIsAsIfFirst) {
    RecordingServer server;
    server.Answer("/a", {Send(HttpReply("200 OK", {"Set-Cookie: store=1; path=/"}, kBody))});
    server.Answer({Send(HttpReply("200 OK", {}, kBody))});
    std::string cookies = "a=1;";
    WebRequestArgs before;
    before.url = server.Url("/a");
    before.cookies = &cookies;
    GetParam().setUp(before, server);
    WebRequest(before);

    std::string own = "b=1;";
    WebRequestArgs next;
    next.url = server.Url("/b");
    next.cookies = &own;
    EXPECT_EQ(WebRequest(next), kBody);
    const std::vector<test::RecordedRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    const std::vector<std::string> expected = {
        "GET /b HTTP/1.1",
        "Host: {hp}",
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, application/vnd.ms-excel, "
        "application/vnd.ms-powerpoint, application/msword, */*",
        "Referer: http://{hp}/b",
        "Accept-Language: zh-cn",
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
        "Cookie: b=1;"};
    std::vector<std::string> lines;
    for (const std::string& line : expected) {
        lines.push_back(test::WithHostPort(line, server.HostPort()));
    }
    EXPECT_EQ(requests.back().Lines(), lines);
}

INSTANTIATE_TEST_SUITE_P(Requests, CarryOver, ::testing::ValuesIn(BeforeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

int OpenDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return count;
}

TEST(ThreadHandles, ThreadsThatEndLeaveNoDescriptorsBehind) {
    RecordingServer server;
    server.Answer({Send(HttpReply("200 OK", {}, kBody))});
    const auto requestsOnThreads = [&](int count) {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                WebRequestArgs args;
                args.url = server.Url("/t");
                args.timeoutSeconds = 60;  // far away: these requests are to succeed
                EXPECT_EQ(WebRequest(args), kBody);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    requestsOnThreads(1);  // what libcurl and TLS open once per process
    const int before = OpenDescriptors();
    for (int batch = 0; batch < 5; ++batch) {
        requestsOnThreads(10);
    }
    // The server closes its side of each connection a moment after the client has the reply
    // (so `before` may still count the warm-up's); a handle left by each thread would leave
    // 50 or more.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (OpenDescriptors() > before && std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LE(OpenDescriptors(), before);
}

}  // namespace
}  // namespace brevink
