#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvu {

namespace {
// On Linux the nice value is a thread's own; 10 weighs about a tenth of 0.
constexpr int WORKER_NICE = 10;
}  // namespace

void lower_current_thread_priority() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (now < WORKER_NICE) (void)::setpriority(PRIO_PROCESS, tid, WORKER_NICE);
}

}  // namespace orvu
