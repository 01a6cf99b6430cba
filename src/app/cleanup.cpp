#include "app/cleanup.h"

#include "core/background_run.h"
#include "core/crash_log.h"
#include "core/file_writer.h"
#include "home/home_jobs.h"
#include "platform/platform.h"
#include "player/vlc_command_queue.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>

namespace orvu {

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
    // Background work: what is still queued does not run, what runs may end
    // before the process does (at most QUIT_WORK_WAIT_MS for each pool).
    stop_home_pool(QUIT_WORK_WAIT_MS);
    stop_background_work(QUIT_WORK_WAIT_MS);
    // A libVLC worker that outlived its player (a stop that hung at the close)
    // gets as long to end and be joined; one that still runs ends with the process.
    VlcCommandQueue::join_left_workers(QUIT_WORK_WAIT_MS);
    // What the release and the program before it queued on the file writer
    // (the playing film's last position, a save that failed before) lands
    // before the process ends: at most QUIT_SAVE_WAIT_MS more.
    shared_file_writer().flush(QUIT_SAVE_WAIT_MS);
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
                                 [] { shared_file_writer().flush(Cleanup::QUIT_SAVE_WAIT_MS); });
}

}  // namespace orvu
