#include "player/vlc_command_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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
    bool gone = false;  // past its last lock: joining waits for nothing (under the left workers' lock)
    std::function<void()> on_drained;
    std::thread thread;
};

// The workers whose queue went before they ended (a libVLC call that hangs
// must not hold up the owner's thread). Each is joined once it has ended: by
// the next look at the list (a new queue, a finish that leaves one, a count)
// or by join_left_workers() at exit. Never destroyed, so a worker still
// running when the process ends is never a joinable thread destroyed.
struct VlcCommandQueue::LeftWorkers {
    std::mutex lock;
    std::condition_variable ended;  // a worker has ended
    std::vector<std::shared_ptr<State>> states;
};

VlcCommandQueue::LeftWorkers& VlcCommandQueue::_left() {
    static LeftWorkers* workers = new LeftWorkers;
    return *workers;
}

// Joins the left workers that have ended; the others stay. With _left().lock held.
void VlcCommandQueue::_join_ended_locked() {
    auto& states = _left().states;
    for (auto it = states.begin(); it != states.end();) {
        if ((*it)->gone) {
            (*it)->thread.join();  // past its last lock: returns at once
            it = states.erase(it);
        } else {
            ++it;
        }
    }
}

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
    {
        std::lock_guard<std::mutex> guard(_left().lock);
        s->gone = true;
    }
    _left().ended.notify_all();
}

VlcCommandQueue::VlcCommandQueue(std::function<void()> on_drained) : _state(std::make_shared<State>()) {
    {
        std::lock_guard<std::mutex> guard(_left().lock);
        _join_ended_locked();
    }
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
    if (ended) {
        _state->thread.join();
    } else {
        std::lock_guard<std::mutex> guard(_left().lock);
        _left().states.push_back(_state);
        _join_ended_locked();  // this one too, should it have ended meanwhile
    }
    return ended;
}

int VlcCommandQueue::live_workers() { return g_live_workers.load(); }

int VlcCommandQueue::left_workers() {
    std::lock_guard<std::mutex> guard(_left().lock);
    _join_ended_locked();
    return static_cast<int>(_left().states.size());
}

bool VlcCommandQueue::join_left_workers(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    std::unique_lock<std::mutex> guard(_left().lock);
    for (;;) {
        _join_ended_locked();
        if (_left().states.empty()) return true;
        if (_left().ended.wait_until(guard, deadline) == std::cv_status::timeout) {
            _join_ended_locked();
            return _left().states.empty();
        }
    }
}

}  // namespace orvu
