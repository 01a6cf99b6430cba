#include "app/cleanup.h"

#include "core/background_run.h"
#include "core/crash_log.h"
#include "core/file_writer.h"
#include "platform/platform.h"
#include "player/vlc_command_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace orvu {

namespace {

int ms_left(const QDeadlineTimer& t) { return int(std::max<qint64>(0, t.remainingTime())); }

// Every save asked for lands within |t|: the saves' own pool, then what it
// and the program before it queued on the file writer (the playing film's
// last position, a save that failed before).
void land_saves(const QDeadlineTimer& t) {
    wait_for_background_writes(ms_left(t));
    shared_file_writer().flush(ms_left(t));
}

}  // namespace

void Cleanup::run() {
    if (_cleaned_up.exchange(true))
        return;
    log_debug(QStringLiteral("cleanup() cagrildi, tum kaynaklar ve surecler temizleniyor..."));
    // Windows and the media player belong to the GUI thread; a process exit
    // begun on another thread leaves them to the end of the process.
    QCoreApplication* app = QCoreApplication::instance();
    const bool on_gui_thread = !app || QThread::currentThread() == app->thread();
    if (_release && on_gui_thread) {
        try {
            _release();
        } catch (...) {
        }
    }
    // Work that is not a save: what is still queued does not run (every
    // pool: the background pool, the home pool, the process-wide pool of the
    // task runner and the image fetches, the artwork loader's).
    stop_background_work(0);
    stop_quit_pools(0);
    // Every save asked for lands: the saves have their own threads, so none
    // waits behind a request that hangs, and a save is quick; the bound is
    // for a disk that no longer answers (at most QUIT_SAVE_WAIT_MS in all).
    const QDeadlineTimer saves(QUIT_SAVE_WAIT_MS);
    land_saves(saves);
    // The running work may end before the process does: QUIT_WORK_WAIT_MS
    // in all, however many pools (a request that hangs is not waited for).
    const QDeadlineTimer work(QUIT_WORK_WAIT_MS);
    stop_background_work(ms_left(work));
    stop_quit_pools(ms_left(work));
    // A libVLC worker that outlived its player (a stop that hung at the close)
    // gets as long to end and be joined; one that still runs ends with the process.
    VlcCommandQueue::join_left_workers(QUIT_WORK_WAIT_MS);
    // What the work that ended meanwhile asked to save lands too.
    land_saves(saves);
    if (_lock) {
        _lock->release();
        _lock = nullptr;
    }
    // The quit-signal watch thread has kept watch over every step above; it
    // is joined last, right before the end.
    stop_quit_signal_watch();
    if (_end)
        _end(0);
    else
        exit_process_now(0);
}

Cleanup& app_cleanup() {
    static Cleanup* cleanup = new Cleanup;  // never destroyed: exit hooks may still reach it
    return *cleanup;
}

namespace {
void _cleanup_at_exit() { app_cleanup().run(); }
}  // namespace

void install_cleanup_hooks() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { app_cleanup().run(); });
    std::atexit(_cleanup_at_exit);
    // A signal the busy GUI thread does not take still lets the writer's
    // queued saves land (bounded) before the process ends.
    install_quit_signal_handlers([](int) { app_cleanup().run(); },  // a failure is ignored
                                 [] { land_saves(QDeadlineTimer(Cleanup::QUIT_SAVE_WAIT_MS)); });
}

}  // namespace orvu
