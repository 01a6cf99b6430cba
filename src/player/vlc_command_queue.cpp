#include "player/vlc_command_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvu {

namespace {
std::atomic<int> g_live_workers{0};
}  // namespace

// Shared by the queue's owner and its worker thread, so that a worker left
// behind by a finish() that timed out still has everything it uses.
struct VlcCommandQueue::State {
    std::mutex lock;
    std::condition_variable wake;  // the worker waits for work
    std::condition_variable idle;  // finish() waits for the end
    std::deque<Command> queue;
    std::atomic<int> outstanding{0};  // queued + running
    bool quit = false;
    bool ended = false;
    std::function<void()> on_drained;
    std::thread thread;
};

void VlcCommandQueue::_run(const std::shared_ptr<State>& s) {
    for (;;) {
        VlcCommandQueue::Command command;
        {
            std::unique_lock<std::mutex> guard(s->lock);
            s->wake.wait(guard, [&] { return s->quit || !s->queue.empty(); });
            if (s->queue.empty()) break;  // quit with nothing left
            command = std::move(s->queue.front());
            s->queue.pop_front();
        }
        if (command.run) {
            try {
                command.run();
            } catch (...) {
            }
        }
        command.run = nullptr;  // what it captured goes now, outside the lock
        std::function<void()> on_drained;
        {
            std::lock_guard<std::mutex> guard(s->lock);
            if (s->outstanding.fetch_sub(1) == 1) on_drained = s->on_drained;
        }
        s->idle.notify_all();
        if (on_drained) on_drained();
    }
    {
        std::lock_guard<std::mutex> guard(s->lock);
        s->ended = true;
    }
    s->idle.notify_all();
}

VlcCommandQueue::VlcCommandQueue(std::function<void()> on_drained) : _state(std::make_shared<State>()) {
    _state->on_drained = std::move(on_drained);
    std::shared_ptr<State> s = _state;
    ++g_live_workers;
    _state->thread = std::thread([s] {
        _run(s);
        --g_live_workers;
    });
}

VlcCommandQueue::~VlcCommandQueue() {
    if (!_finished) finish({}, 0);
}

void VlcCommandQueue::push(Command command) {
    {
        std::lock_guard<std::mutex> guard(_state->lock);
        if (_state->quit) return;
        ++_state->outstanding;
        _state->queue.push_back(std::move(command));
    }
    _state->wake.notify_one();
}

void VlcCommandQueue::push_stream_start(Command command) {
    std::deque<Command> dropped;  // destroyed outside the lock
    {
        std::lock_guard<std::mutex> guard(_state->lock);
        if (_state->quit) return;
        std::deque<Command> kept;
        for (Command& c : _state->queue) (c.stream_bound ? dropped : kept).push_back(std::move(c));
        _state->queue.swap(kept);
        _state->outstanding -= static_cast<int>(dropped.size());
        ++_state->outstanding;
        _state->queue.push_back(std::move(command));
    }
    _state->wake.notify_one();
}

bool VlcCommandQueue::busy() const { return _state->outstanding.load() > 0; }

void VlcCommandQueue::close(Command last) {
    if (_closed) return;
    _closed = true;
    {
        std::lock_guard<std::mutex> guard(_state->lock);
        if (last.run) {
            ++_state->outstanding;
            _state->queue.push_back(std::move(last));
        }
        _state->quit = true;
        _state->on_drained = nullptr;  // nobody listens any more
    }
    _state->wake.notify_one();
}

bool VlcCommandQueue::finish(Command last, int timeout_ms) {
    if (_finished) return true;
    _finished = true;
    close(std::move(last));
    bool ended = false;
    {
        std::unique_lock<std::mutex> guard(_state->lock);
        ended = _state->idle.wait_for(guard, std::chrono::milliseconds(std::max(0, timeout_ms)),
                                      [&] { return _state->ended; });
    }
    if (ended)
        _state->thread.join();
    else
        _state->thread.detach();
    return ended;
}

int VlcCommandQueue::live_workers() { return g_live_workers.load(); }

}  // namespace orvu
