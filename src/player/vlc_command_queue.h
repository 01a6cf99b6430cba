#pragma once
// One ordered queue of libVLC calls, run by a thread of its own, so that the
// calls that wait for libVLC's threads (stop, a new media, release) never
// hold up the thread that asks for them. Commands run one after another in
// the order they were queued; a command that starts a new stream drops the
// queued commands that belong to the streams before it (they would only be
// undone by its own stop). No Qt widgets, no libVLC types.
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

namespace orvu {

class VlcCommandQueue final {
public:
    struct Command {
        std::function<void()> run;
        // Belongs to the stream current when it was queued (pause, seek,
        // delays, play, stop); dropped once a newer stream is asked for.
        bool stream_bound = false;
    };

    // |on_drained| runs on the worker each time the last queued command has
    // finished and nothing else is queued.
    explicit VlcCommandQueue(std::function<void()> on_drained);
    // Finishes the queue (see finish()) when that has not happened yet.
    ~VlcCommandQueue();
    VlcCommandQueue(const VlcCommandQueue&) = delete;
    VlcCommandQueue& operator=(const VlcCommandQueue&) = delete;

    // Queues |command| behind the ones already queued.
    void push(Command command);
    // Queues the start of a new stream: every queued stream-bound command
    // not yet started is dropped first.
    void push_stream_start(Command command);

    // True while a command is queued or running. Only the thread that pushes
    // may rely on a false answer staying false (nobody else adds work).
    bool busy() const;

    // Queues |last|, then waits at most |timeout_ms| for every command to
    // have run and joins the worker. False when the time ran out: the worker
    // then finishes on its own (it owns what it still needs), held by the
    // process-wide list of left workers, which joins it once it has ended.
    bool finish(Command last, int timeout_ms);
    // finish() in two steps, so several queues can run dry side by side:
    // close() queues |last| and lets nothing more in; finish() then waits.
    void close(Command last);

    // Worker threads that have not ended yet, process-wide (for tests).
    static int live_workers();
    // Workers left by a finish() that timed out and not joined yet; those
    // that have ended are joined first (never waits for a running one).
    static int left_workers();
    // Waits at most |timeout_ms| for the left workers to end and joins them
    // (at exit). False when one still runs: the end of the process ends it.
    static bool join_left_workers(int timeout_ms);

private:
    struct State;
    struct LeftWorkers;
    static void _run(const std::shared_ptr<State>& s);  // the worker's loop
    static LeftWorkers& _left();
    static void _join_ended_locked();

    std::shared_ptr<State> _state;
    bool _closed = false;
    bool _finished = false;
};

}  // namespace orvu
