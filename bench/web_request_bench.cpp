// The request engine against two references, in rounds (floor, engine, curl, floor, ...):
// - CPU: a minimal libcurl multi loop in this process (one thread, 100 transfers at once,
//   easy handles reused, nothing but the body kept) fetching the same URLs;
// - wall: one `curl --parallel --parallel-max 100` process fetching the same URLs.
// The engine side is 100 threads calling WebRequest, as the title workers do (fewer, and as
// many transfers at once on the other sides, with the third argument). Every side
// fetches N small pages (a 460-byte reply that closes its connection) from a page server on
// 50 loopback addresses (127.0.0.2 ... 127.0.0.51), one epoll loop in a child process whose
// CPU counts for no side. The first round is the first fetch of the fresh process.
//   web_request_bench [rounds] [requests] [at once]   (default 5 rounds of 10,000, 100)
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/multi_floor.h"
#include "web/transfer_loop.h"
#include "web/web_request.h"

namespace {

int parallel = 100;  // threads of the engine side, transfers at once of the others
constexpr int kAddresses = 50;

const std::string kPage =
    "<html><head><title>page</title></head><body>" + std::string(400, 'x') + "</body></html>";

std::string Reply() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(kPage.size()) + "\r\nConnection: close\r\n\r\n" + kPage;
}

int Listen(const std::string& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 1024)) {
        std::perror(address.c_str());
        std::exit(1);
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
    return ntohs(where.sin_port);
}

// One epoll loop: accept, read the request head, write the page, close.
[[noreturn]] void ServePages(const std::vector<int>& listeners) {
    const int poller = epoll_create1(0);
    for (const int fd : listeners) {
        epoll_event event{EPOLLIN, {.u64 = static_cast<uint64_t>(fd) | (1ull << 32)}};
        epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
    }
    const std::string reply = Reply();
    std::unordered_map<int, std::string> heads;
    epoll_event events[256];
    for (;;) {
        const int n = epoll_wait(poller, events, 256, -1);
        for (int e = 0; e < n; ++e) {
            const int fd = static_cast<int>(events[e].data.u64 & 0xffffffff);
            if (events[e].data.u64 >> 32) {
                for (int client; (client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    epoll_event event{EPOLLIN, {.u64 = static_cast<uint64_t>(client)}};
                    epoll_ctl(poller, EPOLL_CTL_ADD, client, &event);
                }
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            std::string& head = heads[fd];
            if (got > 0) {
                head.append(buffer, static_cast<size_t>(got));
                if (head.find("\r\n\r\n") == std::string::npos) {
                    continue;
                }
                // A small reply fits the socket buffer whole.
                (void)!write(fd, reply.data(), reply.size());
            }
            heads.erase(fd);
            close(fd);
        }
    }
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    int failures = 0;
};

// Times `fetch` (which returns its failures) by the wall clock and by the CPU of `who`.
template <typename Fetch>
Run Measure(int who, Fetch fetch) {
    const double cpuBefore = CpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    const int failures = fetch();
    return {Seconds(std::chrono::steady_clock::now() - start), CpuSeconds(who) - cpuBefore,
            failures};
}

int EngineFetch(const std::vector<std::string>& urls) {
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < parallel; ++t) {
        threads.emplace_back([&] {
            pthread_setname_np(pthread_self(), "engine-worker");  // for profilers
            for (size_t i; (i = next++) < urls.size();) {
                brevink::WebRequestArgs args;
                args.url = urls[i];
                if (brevink::WebRequest(args) != kPage) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return failures.load();
}

// The lookups' way: one thread, one transfer loop, `parallel` requests in flight, each made
// and read as WebRequest makes and reads it.
class UrlSource final : public brevink::engine::TransferSource {
  public:
    explicit UrlSource(const std::vector<std::string>& urls) : urls_(urls) {}
    std::optional<brevink::engine::LoopRequest> Next(
        brevink::engine::LoopClock::time_point, brevink::engine::LoopClock::time_point&) override {
        if (inFlight_ >= parallel || next_ >= urls_.size()) {
            return std::nullopt;
        }
        brevink::WebRequestArgs args;
        args.url = urls_[next_];
        auto transfer = brevink::WebTransferOf(args);
        ++inFlight_;
        return brevink::engine::LoopRequest{
            std::get<brevink::engine::TransferRequest>(std::move(transfer)), next_++};
    }
    void Finished(uint64_t tag, brevink::engine::TransferReply reply) override {
        --inFlight_;
        brevink::WebRequestArgs args;
        args.url = urls_[tag];
        failures += brevink::WebReplyOf(args, std::move(reply)) != kPage ? 1 : 0;
    }
    bool Exhausted() const override { return inFlight_ == 0 && next_ >= urls_.size(); }
    int failures = 0;

  private:
    const std::vector<std::string>& urls_;
    size_t next_ = 0;
    int inFlight_ = 0;
};

int LoopFetch(const std::vector<std::string>& urls) {
    UrlSource source(urls);
    brevink::engine::TransferSource* sources[] = {&source};
    brevink::engine::RunTransferLoop(sources, {});
    return source.failures;
}

// The least a libcurl program does for the same fetches (bench/multi_floor.h).
int FloorFetch(const std::vector<std::string>& urls) {
    return brevink::bench::MultiFloorFetch(urls, parallel, kPage);
}

int CurlParallelFetch(const std::string& configFile) {
    const std::string command = "curl --parallel --parallel-max " + std::to_string(parallel) +
                                " -sf --noproxy '*' -K " + configFile + " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? 0 : -1;
}

std::string WriteCurlConfig(const std::vector<std::string>& urls) {
    const std::string path = "/tmp/web_request_bench_" + std::to_string(getpid()) + ".cfg";
    std::ofstream out(path);
    for (const std::string& url : urls) {
        out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    return path;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void PrintSpread(const char* what, const std::vector<double>& values, const char* unit) {
    const Spread s = SpreadOf(values);
    std::printf("%-34s min %8.3f  median %8.3f  max %8.3f %s\n", what, s.min, s.median, s.max,
                unit);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int requests = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    parallel = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    std::vector<int> listeners;
    std::vector<std::string> bases;
    for (int a = 0; a < kAddresses; ++a) {
        const std::string address = "127.0.0." + std::to_string(2 + a);
        listeners.push_back(Listen(address));
        bases.push_back("http://" + address + ":" + std::to_string(PortOf(listeners.back())));
    }
    const pid_t server = fork();
    if (server == 0) {
        ServePages(listeners);
    }
    for (const int fd : listeners) {
        close(fd);
    }
    std::vector<std::string> urls;
    for (int i = 0; i < requests; ++i) {
        urls.push_back(bases[static_cast<size_t>(i % kAddresses)] + "/page/" + std::to_string(i));
    }
    const std::string config = WriteCurlConfig(urls);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::printf("%d GET requests per side and round, %d at once, %d loopback addresses\n", requests,
                parallel, kAddresses);
    std::printf(
        "round | floor CPU us/req | engine CPU us/req | CPU ratio | loop CPU us/req | "
        "loop ratio | curl wall s | engine wall s | wall ratio | loop wall s | failures f/e/l/c\n");
    std::vector<double> floorCpu, engineCpu, cpuRatio, curlWall, engineWall, wallRatio;
    std::vector<double> loopCpu, loopRatio, loopWall;
    int failed = 0;
    for (int r = 1; r <= rounds; ++r) {
        const Run floor = Measure(RUSAGE_SELF, [&] { return FloorFetch(urls); });
        const Run engine = Measure(RUSAGE_SELF, [&] { return EngineFetch(urls); });
        const Run loop = Measure(RUSAGE_SELF, [&] { return LoopFetch(urls); });
        const Run curl = Measure(RUSAGE_CHILDREN, [&] { return CurlParallelFetch(config); });
        loopCpu.push_back(loop.cpu / requests * 1e6);
        loopRatio.push_back(loop.cpu / floor.cpu);
        loopWall.push_back(loop.wall);
        floorCpu.push_back(floor.cpu / requests * 1e6);
        engineCpu.push_back(engine.cpu / requests * 1e6);
        cpuRatio.push_back(engine.cpu / floor.cpu);
        curlWall.push_back(curl.wall);
        engineWall.push_back(engine.wall);
        wallRatio.push_back(engine.wall / curl.wall);
        failed += floor.failures + engine.failures + loop.failures + (curl.failures != 0 ? 1 : 0);
        std::printf(
            "%5d | %16.1f | %17.1f | %9.3f | %15.1f | %10.3f | %11.3f | %13.3f | %10.3f | %11.3f | "
            "%d/%d/%d/%d\n",
            r, floorCpu.back(), engineCpu.back(), cpuRatio.back(), loopCpu.back(), loopRatio.back(),
            curl.wall, engine.wall, wallRatio.back(), loop.wall, floor.failures, engine.failures,
            loop.failures, curl.failures);
        std::fflush(stdout);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::remove(config.c_str());

    PrintSpread("floor CPU per request", floorCpu, "us");
    PrintSpread("engine CPU per request", engineCpu, "us");
    PrintSpread("CPU ratio engine/floor (<= 1.3)", cpuRatio, "");
    PrintSpread("loop CPU per request", loopCpu, "us");
    PrintSpread("CPU ratio loop/floor (<= 1.15)", loopRatio, "");
    PrintSpread("curl --parallel wall", curlWall, "s");
    PrintSpread("loop wall", loopWall, "s");
    PrintSpread("engine wall", engineWall, "s");
    PrintSpread("wall ratio engine/curl (<= 1.0)", wallRatio, "");
    return failed == 0 ? 0 : 1;
}
