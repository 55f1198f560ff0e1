// Memory of the title lookups against huge pages: 100 threads (the title pool's size) each
// fetch titles of 50 MiB pages whose title comes only at their end (so every fetch reads up to
// its 1 MiB limit) and of pages whose title never ends. Prints the process's peak resident
// size (target: under 300 MB) and the time.
//
//   build/bench/title_memory_bench [threads] [fetches per thread]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_stats.h"
#include "platform/lookups.h"
#include "support/sandbox_process.h"

using namespace brevink;

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 100;
    const int fetches = argc > 2 ? std::atoi(argv[2]) : 2;
    test::SandboxOptions options;
    options.pageHosts = 50;
    options.hostile = true;
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    // Any page host serves the hostile pages; the first one of the default range.
    const std::string pages = sandbox.Get("/sandbox/expected?site=hostile.example");
    const size_t at = pages.find("/hostile/");
    const size_t start = pages.rfind("http:", at);
    const std::string base = at == std::string::npos ? "" : pages.substr(start, at - start);
    if (base.empty()) {
        std::fprintf(stderr, "no hostile page address\n");
        return 1;
    }
    const long before = bench::StatusKb("VmRSS:");
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int f = 0; f < fetches; ++f) {
                const char* page =
                    (t + f) % 2 == 0 ? "/hostile/huge-late?mb=50" : "/hostile/endless-title";
                FetchPageTitle(sandbox.Endpoints(), base + page);
            }
        });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    std::printf(
        "%d threads x %d fetches of 50 MiB / endless pages: %.1f s; resident before %ld "
        "kB, peak %ld kB (%.1f MB; target < 300 MB)\n",
        threads, fetches, took.count(), before, bench::StatusKb("VmHWM:"),
        bench::StatusKb("VmHWM:") / 1024.0);
    return 0;
}
