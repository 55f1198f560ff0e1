#include "runs/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brevink {

void LowerThisThreadsPriority() {
    // On Linux the nice value belongs to the thread (task) named by its id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, tid);
    ::setpriority(PRIO_PROCESS, tid, current < 10 ? 10 : current);
}

}  // namespace brevink
