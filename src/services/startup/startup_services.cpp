/*
 * Answers each start-up request with its let-through result and no windows. Callbacks of the
 * update check, status gate and lock window go through a zero timer, so they run from the event
 * loop after the call has returned, while fade_out_splash runs its callback directly.
 */
#include "services/startup/startup_services.h"

#include <QTimer>

namespace orvu {

void PassThroughStartupServices::check_updates_and_run(Action proceed, bool /*hold_splash*/) {
    // The timer has no receiver and the callback is moved into it, so it still runs if this object
    // is destroyed first.
    QTimer::singleShot(0, [proceed = std::move(proceed)] {
        if (proceed)
            proceed();
    });
}

void PassThroughStartupServices::when_status_done(StatusCallback done) {
    QTimer::singleShot(0, [done = std::move(done)] {
        if (done)
            done(true, ordered_json::object());
    });
}

void PassThroughStartupServices::show_maintenance_lock(const ordered_json& /*lock_data*/, Action on_closed) {
    // No lock window to show: it counts as closed at once.
    QTimer::singleShot(0, [on_closed = std::move(on_closed)] {
        if (on_closed)
            on_closed();
    });
}

void PassThroughStartupServices::fade_out_splash(Action then) {
    if (then)
        then();
}

}  // namespace orvu
