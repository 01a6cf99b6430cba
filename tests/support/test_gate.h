#pragma once
// A gate a worker thread waits at until the test opens it (at most 15 s, so
// a fault cannot hang the run); the test can ask whether it was reached.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvu::test {

struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    bool reached = false;
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        reached = true;
        cv.notify_all();
        cv.wait_for(guard, std::chrono::seconds(15), [this] { return open; });
    }
    bool was_reached() {
        std::lock_guard<std::mutex> guard(lock);
        return reached;
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        cv.notify_all();
    }
};

}  // namespace orvu::test
