#pragma once
// Writes the program's small files (history, favourites, watch records) on a
// thread of its own, so the GUI thread never waits for the disk's flush when
// playback starts or stops or the user ticks a favourite.
//
// Writes run one at a time in the order they were asked for. A write of a
// file that is still waiting in the queue is replaced by the newer content
// (only the last state matters), keeping its place. Each write holds the
// file's lock (when one is given) while it replaces the file, so other
// writers of the same file (the account sync) never interleave with it. A
// write may compose its content only then, under that lock, from what the
// file holds at that moment (read, apply the change, write).
//
// Readers of these files that did not ask for the write themselves call
// `flush()` first so they see what the program last saved.
#include "core/json_io.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvu {

class FileWriter final {
public:
    // Runs on the writer's thread after the write (or its failure). Keep it
    // short; post to the GUI thread for anything that touches widgets.
    using Done = std::function<void(const SaveResult&)>;

    struct Write {
        QString path;
        QByteArray data;
        bool private_file = false;
        std::mutex* lock = nullptr;  // held around the replace when set
        // When set, called under |lock| right before the write: its result is
        // what is written (|data| is then unused).
        std::function<QByteArray()> compose;
        Done done;  // may be empty
    };

    FileWriter();
    ~FileWriter();  // writes what is queued, then ends the thread
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues |w|. A queued, not yet started write of the same path takes the
    // new data and done callback (the replaced callback is called with the
    // newer write's result, so every caller hears how its content ended).
    void write(Write w);
    // Queues |w| and waits for it; its result.
    SaveResult write_and_wait(Write w);
    // Waits until everything queued before the call is on disk (or failed).
    // |timeout_ms| < 0 waits without limit; false when the time ran out.
    bool flush(int timeout_ms = -1);

    // Writes since the start (tests and benchmarks).
    std::uint64_t writes_done() const;

private:
    struct Job {
        Write w;
        std::vector<Done> extra_done;  // callers whose write this one replaced
        std::uint64_t serial = 0;
    };
    std::uint64_t _enqueue(Write w);  // the serial of the job that carries |w|
    bool _wait_for(std::uint64_t serial, int timeout_ms);
    void _run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::deque<Job> _queue;
    std::uint64_t _queued = 0;     // serial of the last queued job
    std::uint64_t _completed = 0;  // serial up to which every job is done
    std::uint64_t _writes = 0;
    bool _stopping = false;
    std::thread _thread;
};

// The program's one writer.
FileWriter& shared_file_writer();

}  // namespace orvu
