/*
 * Takes the single-instance lock or deals with the process that holds it: a responsive window is
 * raised and this process ends, a hung one has its process ended and the lock is tried again. An
 * exception anywhere is logged and start-up goes on without a lock.
 */
#include "app/single_instance.h"

#include "core/crash_log.h"
#include "platform/platform.h"

#include <exception>

namespace orvu {

namespace {

void _exit_now(const SingleInstanceOptions& options) {
    if (options.exit_now)
        options.exit_now(0);
    else
        exit_process_now(0);
}

}  // namespace

std::unique_ptr<InstanceLock> ensure_single_instance(const SingleInstanceOptions& options) {
    try {
        auto lock = std::make_unique<InstanceLock>(QString::fromLatin1(SINGLE_INSTANCE_NAME), options.lock_dir);
        if (lock->try_acquire())
            return lock;

        log_debug(QStringLiteral("Zaten açık bir uygulama örneği tespit edildi. Mevcut pencere öne getiriliyor..."));
        // The holder's own window wins over other programs' windows whose
        // titles happen to match (a terminal in the program's folder, say).
        const auto window =
            find_window_by_title({QStringLiteral("orvu"), QStringLiteral("iptv")}, lock->holder_pid());
        if (!window) {
            // The return below is reached only when a supplied exit_now comes back.
            _exit_now(options);
            return nullptr;
        }
        if (is_window_hung(window->id, options.ping_timeout_ms)) {
            log_debug(QStringLiteral("Açık olan pencere yanıt vermiyor (asılı kalmış), eski süreç sonlandırılıyor..."));
            const qint64 pid = window->pid;
            // Checked from left to right: a process is ended only if its pid is known and it runs
            // our program.
            if (pid > 0 && process_runs_our_program(pid) && terminate_process(pid)) {
                wait_for_process_exit(pid, options.kill_wait_ms);
                if (lock->try_acquire())
                    return lock;
            }
            // Goes on without a lock: the hung process was not ours, could not be ended, or the
            // lock was still held after the wait.
            return nullptr;
        }
        raise_and_activate_window(window->id);
        _exit_now(options);
        return nullptr;
    } catch (const std::exception& e) {
        log_debug(QStringLiteral("ensure_single_instance hatası: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log_debug(QStringLiteral("ensure_single_instance hatası: unknown error"));
    }
    return nullptr;
}

}  // namespace orvu
