#pragma once
// Pipes in a data file's place: a program file that must never wait on one.
#include <QString>

#include <functional>

namespace orvu::test {

// Makes a named pipe at |path| (no writer ever opens it); false on failure.
bool make_fifo(const QString& path);
// True when |path| itself (not what it links to) is a named pipe.
bool is_fifo(const QString& path);

// Runs |load| on a thread of its own and says whether it came back by itself.
// A load that waits on the pipe at |fifo| (an open or a read with no writer)
// is let go after a generous guard by a writer that opens and closes the pipe,
// so that a regression fails the test instead of hanging it.
bool returns_without_a_writer(const QString& fifo, const std::function<void()>& load);

}  // namespace orvu::test
