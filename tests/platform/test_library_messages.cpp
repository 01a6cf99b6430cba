// The error printers of the libraries under libVLC (the sound library's,
// the Wayland client library's): their lines go to the sink the program
// gives, or nowhere, and never to the terminal.
#include "platform/platform.h"
#include "support/stderr_capture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdio>
#include <mutex>
#include <string>

using namespace orvu;
using test::stderr_during;

namespace {

// Asks alsa-lib for a device that exists nowhere: it reports the error
// through its printer. False when alsa-lib is not there.
bool open_a_missing_device() {
    void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    using Open = int (*)(void**, const char*, int, int);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(::dlsym(lib, "snd_pcm_open"));
    auto close = reinterpret_cast<Close>(::dlsym(lib, "snd_pcm_close"));
    if (!open) return false;
    void* pcm = nullptr;
    if (open(&pcm, "orvu_no_such_device", 0 /* playback */, 0) == 0 && close) close(pcm);
    return true;
}

}  // namespace

TEST(LibraryMessages, TheSoundLibrarysGoToTheSinkAndNeverToTheTerminal) {
    std::mutex lock;
    QStringList lines;
    const bool there = route_library_messages([&](const QString& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines << line;
    });
    if (!there || !::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD))
        GTEST_SKIP() << "alsa-lib is not installed: nothing of it can print";
    const std::string printed = stderr_during([] { ASSERT_TRUE(open_a_missing_device()); });
    EXPECT_EQ(printed, "") << "nothing reaches the terminal";
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("orvu_no_such_device"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ALSA: ")) && lines.first().contains(QStringLiteral(".c:")))
            << "the library, then file and line: " << lines.first().toStdString();
        lines.clear();
    }

    // Without a sink the lines are dropped: still nothing on the terminal.
    EXPECT_TRUE(route_library_messages({}));
    EXPECT_EQ(stderr_during([] { open_a_missing_device(); }), "");
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(lines.isEmpty());
}

// The Wayland client library's connection attempt without a Wayland
// session ("XDG_RUNTIME_DIR is invalid..." or "failed to connect").
TEST(LibraryMessages, TheWaylandClientsGoToTheSinkAndNeverToTheTerminal) {
    void* lib = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) GTEST_SKIP() << "libwayland-client is not installed: nothing of it can print";
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(::dlsym(lib, "wl_display_connect"));
    auto disconnect = reinterpret_cast<Disconnect>(::dlsym(lib, "wl_display_disconnect"));
    ASSERT_NE(connect, nullptr);
    std::mutex lock;
    QStringList lines;
    ASSERT_TRUE(route_library_messages([&](const QString& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines << line;
    }));
    // Without a runtime folder the library says so through its printer.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const std::string printed = stderr_during([&] {
        void* display = connect("orvu-no-such-display");
        if (display && disconnect) disconnect(display);
    });
    if (had) qputenv("XDG_RUNTIME_DIR", saved);
    route_library_messages({});
    EXPECT_EQ(printed, "") << "nothing reaches the terminal";
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Wayland: "))) << lines.first().toStdString();
}
