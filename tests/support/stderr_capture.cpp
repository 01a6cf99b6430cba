/*
 * Points descriptor 2 at a temporary file while a callback runs, then restores it and returns what
 * the file holds.
 */
#include "support/stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvu::test {

std::string stderr_during(const std::function<void()>& run) {
    // Text still buffered from before must go to the old target, not into the capture.
    std::fflush(stderr);
    char path[] = "/tmp/orvu-stderr-XXXXXX";
    const int file = ::mkstemp(path);
    if (file < 0) return "<no capture>";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string out;
    ::lseek(file, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = ::read(file, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(file);
    ::unlink(path);
    return out;
}

}  // namespace orvu::test
