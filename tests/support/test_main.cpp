// Test entry: one QApplication for the whole program, then GoogleTest. The X
// server is scripts/test's, or with ORVU_TEST_PRIVATE_DISPLAY=1 one of the
// program's own.
#include "platform/compositor.h"
#include "support/offline.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A shared Xvfb under a parallel test run now and then turns a connection
// away; the test program then waits a little for it rather than failing
// before its first test.
void wait_for_x_server() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    for (int attempt = 0; attempt < 40; ++attempt) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool ok = c && !xcb_connection_has_error(c);
        if (c) xcb_disconnect(c);
        if (ok) return;
        ::usleep(100 * 1000);
    }
}

void stop_private_display(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // A server that does not end on its own within ten seconds is killed.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
        ::usleep(50 * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Where the program stands on its way out, for the watch below.
std::atomic<const char*> g_leaving{"the application's teardown"};

// The exit code of a test program whose way out hung after its tests.
constexpr int HUNG_AFTER_TESTS_EXIT = 124;

// How long the way out may take: a minute, or ORVU_TEST_EXIT_WATCH_MS (the
// test of this watch).
std::chrono::milliseconds way_out_limit() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORVU_TEST_EXIT_WATCH_MS", &ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 60000);
}

// Once every test has run, the verdict is known, but a teardown that hangs
// (a library's, the server's, a thread nobody joins) is a fault of its own:
// past the limit the program says where it stood and fails with an exit
// code of its own, whatever the tests gave, so a hang at exit never passes
// and never turns into the runner's time-out.
void watch_the_way_out(int result) {
    const std::chrono::milliseconds limit = way_out_limit();
    std::thread([result, limit] {
        std::this_thread::sleep_for(limit);
        std::fprintf(stderr,
                     "test program: still in %s %lld ms after its tests (their result: %s); "
                     "failing with exit code %d\n",
                     g_leaving.load(), static_cast<long long>(limit.count()), result == 0 ? "passed" : "failed",
                     HUNG_AFTER_TESTS_EXIT);
        std::fflush(stderr);
        ::_exit(HUNG_AFTER_TESTS_EXIT);
    }).detach();
}

// The test programs of a parallel run share nothing on a display of their
// own: on one shared server, a window activated by one program loses its
// focus to the next program's, and each sees the others' windows in the
// window list. Xvfb picks a free display itself (-displayfd) and ends with
// this program, even when it crashes. Returns the server's process, or 0 when
// none could be started (the shared display is used then).
pid_t start_private_display() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int out = ::dup(fds[1]);  // the copy is inherited by Xvfb
        const int null = ::open("/dev/null", O_RDWR);
        if (out < 0 || null < 0) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(out);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    const size_t end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        stop_private_display(pid);
        std::fprintf(stderr, "No display of its own (Xvfb did not start); using DISPLAY\n");
        return 0;
    }
    ::setenv("DISPLAY", (":" + number.substr(0, end)).c_str(), 1);
    // Programs this one starts (child roles, the program under test) draw on
    // the same display.
    ::unsetenv("ORVU_TEST_PRIVATE_DISPLAY");
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    orvu::test::keep_off_the_network();
    const pid_t display = qEnvironmentVariableIntValue("ORVU_TEST_PRIVATE_DISPLAY") == 1 ? start_private_display() : 0;
    wait_for_x_server();
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("orvu Player tests"));
        // The looks under test are the composited ones; tests of the opaque form
        // (no compositor, as on plain Xvfb) ask for it themselves.
        orvu::CompositorWatch::instance().force_for_tests(true);
        result = RUN_ALL_TESTS();
        std::fflush(stdout);
        watch_the_way_out(result);
    }
    // The server goes after the application has let go of it.
    g_leaving = "the display server's stop";
    stop_private_display(display);
    g_leaving = "the program's exit";
    return result;
}
