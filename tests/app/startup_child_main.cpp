// A small program that the start-up tests run as a child process, for what
// only a whole process shows: the application object's handling of an error
// that escapes an event handler, the clean-up's hooks and exit code, and the
// single-instance step between two processes.
//
// Usage: app_startup_child <role> <app dir> [<lock dir>]
// The app dir becomes the install (and data) directory, so that
// debug_crash.log lands there.
#include "app/app_setup.h"
#include "app/cleanup.h"
#include "app/orvu_application.h"
#include "app/single_instance.h"
#include "core/background_task.h"
#include "core/crash_log.h"
#include "core/file_writer.h"
#include "core/version.h"
#include "platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <chrono>
#include <string>
#include <thread>

using namespace orvu;

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Says "ready", then never lets the GUI thread back to its event loop; a
// minute later the child gives up by itself (code 4), so a signal that
// cannot end it fails the test rather than hanging it.
[[noreturn]] void hold_the_gui_thread() {
    say("ready");
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 60000) {
    }
    std::_Exit(4);
}

}  // namespace

// Outside the unnamed namespace so that its name shows in the trace.
[[gnu::noinline]] void throw_from_handler() { throw std::runtime_error("boom from a handler"); }

// Recurses until the stack runs out (the frame is kept, the call is no tail call).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int overflow_the_stack(int depth) {
    volatile char frame[512];
    frame[depth % 512] = char(depth);
    return overflow_the_stack(depth + 1) + frame[(depth + 1) % 512];
}
#pragma GCC diagnostic pop

namespace {

class Thrower final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw_from_handler();
        return QObject::event(e);
    }
};

}  // namespace

namespace {

// A save the release queues on the file writer, as the stop of a playing
// film does: resume_state.json in |dir|, whose content takes |compose_ms|
// to make (a slow disk). Its bytes end in "end".
void queue_slow_save(const QString& dir, int compose_ms) {
    FileWriter::Write w;
    w.path = QDir(dir).filePath(QStringLiteral("resume_state.json"));
    w.compose = [compose_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(compose_ms));
        return QByteArray(256 * 1024, 'x') + QByteArray("end");
    };
    shared_file_writer().write(std::move(w));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 64;
    const QString role = QString::fromLocal8Bit(argv[1]);
    set_app_dir_override(QString::fromLocal8Bit(argv[2]));
    {
        // A portable install: the crash log lands in the test's folder.
        QFile marker(QDir(QString::fromLocal8Bit(argv[2])).filePath(QString::fromLatin1(PORTABLE_MARKER)));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
    }
    const QString lock_dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    set_early_environment();
    install_crash_handlers();

    std::unique_ptr<InstanceLock> lock;
    if (role == QLatin1String("instance")) {
        SingleInstanceOptions options;
        options.lock_dir = lock_dir;
        options.ping_timeout_ms = 500;
        lock = ensure_single_instance(options);
        if (!lock)
            return 65;  // went on without the lock
    }

    OrvuApplication app(argc, argv);
    set_application_names();
    app_cleanup().set_instance_lock(lock.get());
    app_cleanup().set_release_resources([] { log_debug(QStringLiteral("child: resources released")); });

    if (role == QLatin1String("throw")) {
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, [] { throw std::logic_error("boom from a timer"); });
        QTimer::singleShot(20, [] {
            log_debug(QStringLiteral("child: still running"));
            QCoreApplication::exit(0);
        });
        return app.exec();
    }

    if (role == QLatin1String("overflow")) {
        QTimer::singleShot(0, [] { overflow_the_stack(0); });
        return app.exec();
    }
    if (role == QLatin1String("worker-overflow")) {
        QThreadPool::globalInstance()->start(new BackgroundTask([] { return QVariant(overflow_the_stack(0)); }));
        return app.exec();
    }

    install_cleanup_hooks();
    // The release queues a save that takes 600 ms (or, "stuck", 30 s).
    const QString data_dir = QString::fromLocal8Bit(argv[2]);
    if (role == QLatin1String("quit-saving") || role == QLatin1String("signal-saving") ||
        role == QLatin1String("quit-stuck")) {
        const int compose_ms = role == QLatin1String("quit-stuck") ? 30000 : 600;
        app_cleanup().set_release_resources([data_dir, compose_ms] {
            log_debug(QStringLiteral("child: resources released"));
            queue_slow_save(data_dir, compose_ms);
        });
        if (role == QLatin1String("signal-saving"))
            QTimer::singleShot(0, [] { say("ready"); });
        else
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        app.exec();
        return 3;
    }
    if (role == QLatin1String("busy-saving")) {
        // A save is under way when the signal comes, and the GUI thread
        // never takes the signal.
        QTimer::singleShot(0, [data_dir] {
            queue_slow_save(data_dir, 4000);
            hold_the_gui_thread();
        });
        app.exec();
        return 3;
    }
    if (role == QLatin1String("quit")) {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        app.exec();
        return 3;  // not reached: the clean-up ends the process
    }
    if (role == QLatin1String("exit")) {
        std::exit(5);  // the process-exit hook turns this into the clean-up's 0
    }
    if (role == QLatin1String("busy")) {
        // The GUI thread never comes back to its event loop.
        QTimer::singleShot(0, [] { hold_the_gui_thread(); });
        app.exec();
        return 3;
    }
    if (role == QLatin1String("wm-class")) {
        // The X11 class of a window of the program, read back from the
        // server: "wm-class <instance>|<class>".
        QWidget window;
        window.setWindowTitle(QString::fromUtf8(APP_NAME));
        window.resize(200, 100);
        window.show();
        const auto id = static_cast<xcb_window_t>(window.winId());
        QTimer::singleShot(200, [id] {
            std::string line = "wm-class ";
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            if (c && !xcb_connection_has_error(c)) {
                const xcb_get_property_cookie_t cookie =
                    xcb_get_property(c, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
                if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
                    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
                    std::string value(bytes, static_cast<size_t>(xcb_get_property_value_length(reply)));
                    if (!value.empty() && value.back() == '\0') value.pop_back();
                    for (char& ch : value)
                        if (ch == '\0') ch = '|';
                    line += value;
                    free(reply);
                }
            }
            if (c) xcb_disconnect(c);
            say(line.c_str());
            QCoreApplication::exit(0);
        });
        return app.exec();
    }
    if (role == QLatin1String("signal") || role == QLatin1String("instance")) {
        QWidget window;
        if (role == QLatin1String("instance")) {
            window.setWindowTitle(QString::fromUtf8(APP_NAME));
            window.resize(400, 300);
            window.show();
        }
        QTimer::singleShot(0, [] { say("ready"); });
        app.exec();
        return 3;
    }
    return 64;
}
