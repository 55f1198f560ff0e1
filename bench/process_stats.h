#pragma once
// What the kernel says of this process: a line of /proc/self/status ("VmRSS:", "VmHWM:") in
// kB, and the CPU time of all its threads. Header-only, as every bench/*.cpp is a program.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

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

}  // namespace brevink::bench
