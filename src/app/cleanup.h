#pragma once
// The one clean-up at exit. It may be entered from the application's
// aboutToQuit, the process-exit hook or a quit signal; only the first entry
// runs it, and it ends the process with exit code 0 once every save asked for
// has landed (the background saves and the file writer's queue; at most
// Cleanup::QUIT_SAVE_WAIT_MS in all) and the running work of every pool has
// ended or had Cleanup::QUIT_WORK_WAIT_MS in all.
#include <atomic>
#include <functional>

namespace orvu {

class InstanceLock;

class Cleanup {
public:
    // How long the end waits in all for the saves asked for.
    static constexpr int QUIT_SAVE_WAIT_MS = 3000;
    // How long the end waits in all for the pools' running background work.
    static constexpr int QUIT_WORK_WAIT_MS = 1000;

    // Step 3 and 4 (status poll, playback); set once the chain exists.
    void set_release_resources(std::function<void()> release) { _release = std::move(release); }
    // Step 5: the single-instance lock held since start-up (may be null).
    void set_instance_lock(InstanceLock* lock) { _lock = lock; }
    // Test seam: how the process ends (default: exit_process_now).
    void set_end_process(std::function<void(int)> end) { _end = std::move(end); }

    // Runs the clean-up unless it has begun already.
    void run();
    bool cleaned_up() const { return _cleaned_up.load(); }

private:
    std::atomic<bool> _cleaned_up{false};
    std::function<void()> _release;
    InstanceLock* _lock = nullptr;
    std::function<void(int)> _end;
};

// The process-wide clean-up that main() wires to its hooks.
Cleanup& app_cleanup();

// Registers app_cleanup() for aboutToQuit of the application object, for
// process exit (atexit) and for SIGINT/SIGTERM. Needs the application object.
void install_cleanup_hooks();

}  // namespace orvu
