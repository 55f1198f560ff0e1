#pragma once
// What the kernel says of this process: a line of /proc/self/status ("VmRSS:", "VmHWM:") in
// kB, and the CPU time of all its threads. Header-only, as every bench/*.cpp is a program.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace brevink::bench {

// The figure of the status line that starts with `key`, in kB; 0 when there is none.
inline long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(key));
        }
    }
    return 0;
}

// CPU time of the whole process (every thread), ms.
inline double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A run's figures, one entry a round: wall and CPU time (ms), the peak memory's growth over it
// and the memory its result still holds at its end (MB).
struct RunFigures {
    std::vector<double> wall, cpu, peak, kept;
};

// Runs `work` once from a trimmed heap with the peak reset; the function it returns (the
// result's release) runs after what the result holds has been read.
inline void MeasureRun(RunFigures& figures, const std::function<std::function<void()>()>& work) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    const double cpu = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::function<void()> release = work();
    const auto end = std::chrono::steady_clock::now();
    figures.cpu.push_back(ProcessCpuMs() - cpu);
    figures.wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    figures.peak.push_back(static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0);
    malloc_trim(0);
    figures.kept.push_back(static_cast<double>(StatusKb("VmRSS:") - before) / 1024.0);
    release();
}

// "min / median / max" in whole units.
inline std::string WholeSpread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.0f / %.0f / %.0f", values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

}  // namespace brevink::bench
