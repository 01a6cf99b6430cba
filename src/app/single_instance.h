#pragma once
// The single-instance step of start-up.
#include <QString>

#include <functional>
#include <memory>

namespace orvu {

class InstanceLock;

struct SingleInstanceOptions {
    QString lock_dir;             // empty: the runtime directory
    int ping_timeout_ms = 2000;   // how long a window may take to answer before it counts as hung
    int kill_wait_ms = 3000;      // how long an ended hung instance may take to go away
    std::function<void(int)> exit_now;  // default: exit_process_now
};

// Returns only when this process may go on, with the lock it now holds, or
// null when it goes on without one (the step failed, or a hung window of
// another program stood in the way). When another instance holds the lock:
// with no visible window titled "orvu"/"iptv" the process ends at once (0);
// a hung window of this program has its process ended and start-up goes on;
// otherwise that window is raised and activated and the process ends at once (0).
std::unique_ptr<InstanceLock> ensure_single_instance(const SingleInstanceOptions& options = {});

}  // namespace orvu
