/*
 * Runs queued file writes on one background thread. Callers put a job in the queue under the mutex
 * and may wait for its serial; the thread takes jobs from the front, writes without holding the
 * mutex, calls the callbacks and then raises the completed serial. Since serials are given in
 * queue order, that one number answers every wait.
 */
#include "core/file_writer.h"

#include "core/store_file.h"

#include <chrono>

namespace orvu {

// The thread is the last member declared, so the mutex, conditions and queue already exist when
// _run() starts.
FileWriter::FileWriter() : _thread([this] { _run(); }) {}

FileWriter::~FileWriter() {
    {
        std::lock_guard<std::mutex> g(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

std::uint64_t FileWriter::_enqueue(Write w) {
    std::uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> g(_mutex);
        for (Job& queued : _queue) {
            if (queued.w.path != w.path) continue;
            if (queued.w.done) queued.extra_done.push_back(std::move(queued.w.done));
            queued.w.data = std::move(w.data);
            queued.w.compose = std::move(w.compose);
            // Once one of the merged writes asked for a private file, the job stays private.
            queued.w.private_file = queued.w.private_file || w.private_file;
            if (w.lock) queued.w.lock = w.lock;
            queued.w.done = std::move(w.done);
            // The job keeps its old serial, so a caller whose content was merged waits for the job
            // that now carries it.
            return queued.serial;
        }
        Job job;
        job.w = std::move(w);
        job.serial = serial = ++_queued;
        _queue.push_back(std::move(job));
    }
    _wake.notify_all();
    return serial;
}

void FileWriter::write(Write w) { _enqueue(std::move(w)); }

// Not to be called from a Done callback, which runs on the writer's thread and would wait for
// itself, nor while holding |w.lock|, which the writer needs.
SaveResult FileWriter::write_and_wait(Write w) {
    auto result = std::make_shared<SaveResult>();
    Done caller = std::move(w.done);
    w.done = [result, caller](const SaveResult& r) {
        *result = r;
        if (caller) caller(r);
    };
    const std::uint64_t serial = _enqueue(std::move(w));
    // The callback has filled |result| by the time this returns, because the serial is completed
    // after the callbacks, even for a write that was replaced.
    _wait_for(serial, -1);
    return *result;
}

bool FileWriter::flush(int timeout_ms) {
    std::uint64_t target;
    {
        std::lock_guard<std::mutex> g(_mutex);
        target = _queued;
    }
    return _wait_for(target, timeout_ms);
}

bool FileWriter::_wait_for(std::uint64_t serial, int timeout_ms) {
    std::unique_lock<std::mutex> g(_mutex);
    auto done = [&] { return _completed >= serial; };
    if (timeout_ms < 0) {
        _finished.wait(g, done);
        return true;
    }
    return _finished.wait_for(g, std::chrono::milliseconds(timeout_ms), done);
}

std::uint64_t FileWriter::writes_done() const {
    std::lock_guard<std::mutex> g(_mutex);
    return _writes;
}

void FileWriter::_run() {
    std::unique_lock<std::mutex> g(_mutex);
    for (;;) {
        _wake.wait(g, [&] { return _stopping || !_queue.empty(); });
        if (_queue.empty()) return;  // stopping, and everything is written
        Job job = std::move(_queue.front());
        _queue.pop_front();
        // Unlocked during the write so that callers can go on queueing. A write of the same path
        // arriving now finds no queued job and becomes a new one, written after this.
        g.unlock();

        SaveResult r;
        try {
            auto replace = [&job] {
                if (job.w.compose) job.w.data = job.w.compose();
                return save_file_atomic(job.w.path, job.w.data, job.w.private_file);
            };
            if (job.w.lock) {
                std::lock_guard<std::mutex> file_lock(*job.w.lock);
                r = replace();
            } else {
                r = replace();
            }
        } catch (...) {
            r = {false, QStringLiteral("cannot write %1").arg(job.w.path)};
        }
        // A file whose earlier save failed is written again: the notice that
        // changes cannot be saved hears of it.
        if (r.ok) report_save_done(job.w.path);
        // Callers of replaced writes hear first, then the latest one; an exception from one
        // callback does not keep the others from being called.
        for (const Done& d : job.extra_done) {
            try {
                if (d) d(r);
            } catch (...) {
            }
        }
        try {
            if (job.w.done) job.w.done(r);
        } catch (...) {
        }

        g.lock();
        ++_writes;
        // Jobs run in serial order, so every job up to this one is done.
        _completed = job.serial;
        _finished.notify_all();
    }
}

FileWriter& shared_file_writer() {
    static FileWriter writer;
    return writer;
}

}  // namespace orvu
