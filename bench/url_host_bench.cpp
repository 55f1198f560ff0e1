// Host parsing of 1,000,000 URLs (target: 1 s). Ours: UrlHost on each URL as the link table
// holds it (internal code page). Floor: libcurl's parser alone on the same URLs, already in
// UTF-8, on one reused handle: curl_url_set of the URL and curl_url_get of the host, nothing
// folded. The two alternate which goes first in each round; the first round is the first call
// of a fresh process (the thread's handle is made there). Thread CPU time (steadier than wall
// time on a loaded machine) and wall time, min / median / max; peak memory at the end.
//
//   build-xxx/bench/url_host_bench [urls] [rounds]
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "web/codepage.h"
#include "web/url_model.h"

using namespace brevink;

namespace {

struct Times {
    double cpu = 0;
    double wall = 0;
};

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class F>
Times Measure(F&& work) {
    const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wall = Seconds(CLOCK_MONOTONIC);
    work();
    return {Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu, Seconds(CLOCK_MONOTONIC) - wall};
}

// Links as the platform reports them: mostly plain http(s) URLs of forum, news and blog pages
// (30-120 bytes), some with a port, userinfo, upper case or a trailing dot, 1 in 20 with a
// Chinese host, 1 in 50 an IPv6 or IPv4 literal, 1 in 100 refused.
std::vector<std::string> MakeUrls(size_t count) {
    const std::string chinese[] = {Gb18030(u8"例子"), Gb18030(u8"中文网"), Gb18030(u8"论坛")};
    std::vector<std::string> urls;
    urls.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string host = "www" + std::to_string(i % 37) + ".site-" +
                                 std::to_string(i % 50021) + (i % 3 == 0 ? ".com" : ".com.cn");
        std::string url;
        switch (i % 100) {
            case 1:
            case 21:
            case 41:
            case 61:
            case 81:
                url = "http://bbs." + chinese[i % 3] + ".com/" + Gb18030(u8"帖子") + n + ".html";
                break;
            case 2:
                url = "http://[2001:db8::" + std::to_string(i % 9999) + "]:8080/p/" + n;
                break;
            case 3:
                url = "http://10.0." + std::to_string(i % 250) + ".7/p?id=" + n;
                break;
            case 4:
                url = "http://user:pw@" + host + ":8080/forum-thread-" + n + "-1-1.html";
                break;
            case 5:
                url = "HTTP://" + host + "./Blog/Archives/" + n + ".HTML";
                break;
            case 6:
                url = "http://" + host + "..bad/" + n;  // refused
                break;
            default:
                url = (i % 4 == 0 ? "https://" : "http://") + host +
                      (i % 2 == 0 ? "/forum.php?mod=viewthread&tid=" + n + "&extra=page%3D1"
                                  : "/news/2019/0" + std::to_string(1 + i % 9) + "15/article_" + n +
                                        ".shtml");
        }
        urls.push_back(std::move(url));
    }
    return urls;
}

void Print(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-34s %7.0f / %7.0f / %7.0f ms\n", name, values.front() * 1000,
                values[values.size() / 2] * 1000, values.back() * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::vector<std::string> urls = MakeUrls(count);
    std::vector<std::string> utf8;
    utf8.reserve(urls.size());
    for (const std::string& url : urls) {
        utf8.push_back(Gb18030ToUtf8(url));
    }

    CURLU* handle = curl_url();
    size_t oursHosts = 0;
    size_t floorHosts = 0;
    auto ours = [&] {
        oursHosts = 0;
        for (const std::string& url : urls) {
            oursHosts += UrlHost(url).empty() ? 0 : 1;
        }
    };
    auto floor = [&] {
        floorHosts = 0;
        for (const std::string& url : utf8) {
            curl_url_set(handle, CURLUPART_URL, nullptr, 0);
            if (curl_url_set(handle, CURLUPART_URL, url.c_str(),
                             CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME | CURLU_ALLOW_SPACE) !=
                CURLUE_OK) {
                continue;
            }
            char* host = nullptr;
            if (curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
                ++floorHosts;
                curl_free(host);
            }
        }
    };

    std::vector<double> oursCpu, oursWall, floorCpu, floorWall, ratio;
    for (int round = 0; round < rounds; ++round) {
        Times a, b;
        if (round % 2 == 0) {
            a = Measure(ours);
            b = Measure(floor);
        } else {
            b = Measure(floor);
            a = Measure(ours);
        }
        oursCpu.push_back(a.cpu);
        oursWall.push_back(a.wall);
        floorCpu.push_back(b.cpu);
        floorWall.push_back(b.wall);
        ratio.push_back(a.cpu / b.cpu);
        if (round == 0) {
            std::printf("first round (fresh process): ours %.0f ms CPU, floor %.0f ms CPU\n",
                        a.cpu * 1000, b.cpu * 1000);
        }
    }
    curl_url_cleanup(handle);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%zu URLs, %d rounds; hosts: ours %zu, floor %zu (the floor also takes what ours "
        "refuses)\n",
        urls.size(), rounds, oursHosts, floorHosts);
    std::printf("min / median / max:\n");
    Print("UrlHost, thread CPU", oursCpu);
    Print("UrlHost, wall", oursWall);
    Print("floor (curl_url_set+get), CPU", floorCpu);
    Print("floor (curl_url_set+get), wall", floorWall);
    std::sort(ratio.begin(), ratio.end());
    std::printf("  ratio of CPU times, ours / floor:  %.2f / %.2f / %.2f\n", ratio.front(),
                ratio[ratio.size() / 2], ratio.back());
    std::printf("peak memory: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
