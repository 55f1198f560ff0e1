// Bounded bodies: a reply over its limit fails (without the process holding it) or is kept up
// to the limit; the enough-test ends the reading of a page that never ends. Both engines.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "support/endless_server.h"
#include "support/recording_server.h"
#include "web/scripted_request.h"
#include "web/web_request.h"

namespace brevink {
namespace {

using test::EndlessServer;
using test::Hold;
using test::HttpReply;
using test::Pause;
using test::RecordingServer;
using test::Send;

constexpr size_t kMiB = size_t{1} << 20;

struct Result {
    std::string body;
    std::string headers;
    std::string failure = "not written";
    int status = -1;
};

Result Fetch(const std::string& url, const ReplyBounds& bounds, int timeoutSeconds = 60) {
    Result result;
    WebRequestArgs args;
    args.url = url;
    args.bounds = bounds;
    args.timeoutSeconds = timeoutSeconds;
    args.responseHeaders = &result.headers;
    args.failure = &result.failure;
    args.status = &result.status;
    result.body = WebRequest(args);
    return result;
}

// The highest resident size of the process while it lives, sampled every millisecond.
class PeakResidentSize final {
  public:
    PeakResidentSize() : base_(Now()), peak_(base_) {
        sampler_ = std::thread([this] {
            while (!done_) {
                peak_ = std::max(peak_.load(), Now());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakResidentSize() { Stop(); }
    size_t Growth() {
        Stop();
        return peak_ > base_ ? peak_ - base_ : 0;
    }

  private:
    static size_t Now() {
        size_t pages = 0;
        size_t resident = 0;
        std::ifstream("/proc/self/statm") >> pages >> resident;
        return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    }
    void Stop() {
        done_ = true;
        if (sampler_.joinable()) {
            sampler_.join();
        }
    }
    size_t base_;
    std::atomic<size_t> peak_;
    std::atomic<bool> done_{false};
    std::thread sampler_;
};

std::string AsIs(std::string bytes) {
    return bytes;
}

std::string AsChunk(std::string bytes) {
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

// A reply head, and how body bytes go out after it.
struct EndlessCase {
    const char* name;
    std::string head;
    std::string (*frame)(std::string);

    // The head, `start` as the first body bytes, then 64 KiB blocks of "x" without end.
    EndlessServer Serve(const std::string& start, size_t cap = SIZE_MAX) const {
        return EndlessServer(head + (start.empty() ? "" : frame(start)),
                             frame(std::string(64 * 1024, 'x')), cap);
    }
};

void PrintTo(const EndlessCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<EndlessCase> EndlessCases() {
    return {
        {"DeclaredLength", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", AsIs},
        {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", AsChunk},
    };
}

class ReplyOverLimit : public ::testing::TestWithParam<EndlessCase> {};

// A gigabyte on offer: the engine reads to the limit, fails, and the process never holds the
// gigabyte. (The bound leaves room for sanitizer builds, whose bookkeeping of a 4 MiB buffer
// takes a few times its size.)
TEST_P(ReplyOverLimit, FailsWithReasonAndWithoutHoldingTheBody) {
    const EndlessServer server = GetParam().Serve("", size_t{1} << 30);
    PeakResidentSize peak;
    const Result result = Fetch(server.Url("/huge"), {4 * kMiB, OverLimit::Fail, {}});
    EXPECT_LT(peak.Growth(), 64 * kMiB);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.failure, "reply larger than 4 MiB");
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.headers.starts_with("HTTP/1.1 200 OK\r\n")) << result.headers;
    EXPECT_LT(server.FillBytesSent(), 64 * kMiB);
}

// A title that never ends: the first MiB is the page, and the request succeeds.
TEST_P(ReplyOverLimit, KeepPartGivesTheFirstBytes) {
    const EndlessServer server = GetParam().Serve("<html><title>");
    const Result result = Fetch(server.Url("/endless"), {kTitleReadLimit, OverLimit::KeepPart, {}});
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.status, 200);
    ASSERT_EQ(result.body.size(), kTitleReadLimit);
    EXPECT_TRUE(result.body.starts_with("<html><title>xxx"));
}

// The title's end tag has come; the rest of the page is never read.
TEST_P(ReplyOverLimit, EnoughEndsAnEndlessPage) {
    const EndlessServer server = GetParam().Serve("<html><title>Hi</TITLE>");
    const Result result = Fetch(server.Url("/titled"), {kTitleReadLimit, OverLimit::KeepPart,
                                                        EnoughOnceContains("</title>")});
    EXPECT_EQ(result.failure, "");
    EXPECT_TRUE(result.body.starts_with("<html><title>Hi</TITLE>"));
    EXPECT_LT(result.body.size(), kTitleReadLimit);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ReplyOverLimit, ::testing::ValuesIn(EndlessCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The end tag arrives cut in two and the server then holds the connection open: the request
// ends on the tag, not on a time limit (which would fail it).
TEST(ReplyEnough, MarkerSplitBetweenArrivalsEndsTheWait) {
    RecordingServer server;
    server.Answer({Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<title>Hi</ti"),
                   Pause(300), Send("tLe>rest"), Hold()});
    const Result result =
        Fetch(server.Url("/split"), {0, OverLimit::Fail, EnoughOnceContains("</title>")});
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.body, "<title>Hi</titLe>rest");
}

// The limit counts body bytes exactly, for both engines.
TEST(ReplyLimit, ExactlyAtTheLimitIsWhole) {
    RecordingServer server;
    server.Answer("/at", {Send(HttpReply("200 OK", {}, std::string(1024, 'a')))});
    server.Answer("/over", {Send(HttpReply("200 OK", {}, std::string(1025, 'a')))});
    const ReplyBounds fail{1024, OverLimit::Fail, {}};
    const ReplyBounds keep{1024, OverLimit::KeepPart, {}};
    const struct {
        const char* path;
        ReplyBounds bounds;
        size_t size;
        std::string failure;
    } cases[] = {
        {"/at", fail, 1024, ""},
        {"/over", fail, 0, "reply larger than 1 KiB"},
        {"/at", keep, 1024, ""},
        {"/over", keep, 1024, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path +
                     std::string(c.bounds.overLimit == OverLimit::Fail ? " fail" : " keep"));
        const Result web = Fetch(server.Url(c.path), c.bounds);
        EXPECT_EQ(web.body.size(), c.size);
        EXPECT_EQ(web.failure, c.failure);

        std::string url = server.Url(c.path);
        std::string failure = "not written";
        int status = -1;
        ScriptedRequestArgs scripted;
        scripted.url = &url;
        scripted.bounds = c.bounds;
        scripted.timeoutSeconds = 60;
        scripted.failure = &failure;
        scripted.statusCode = &status;
        EXPECT_EQ(ScriptedRequest(scripted).size(), c.size);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(status, c.failure.empty() ? 200 : 0);
    }
}

}  // namespace
}  // namespace brevink
