#pragma once
// Work on the process's background pool (core/background_run.h) whose
// result reaches |receiver| on the GUI thread, and only while the receiver
// still exists. A worker never touches the receiver; at quit, work not yet
// begun is dropped and the running work is waited for.
#include "core/background_run.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <utility>

namespace orvu {

// As run_in_background (core/background_run.h), with a limit: when no result has come |limit_ms| after the
// start, |give_up| runs instead (on the GUI thread, while the receiver
// exists) and the late result is dropped. |limit_ms| <= 0: no limit.
template <class Work, class Deliver, class GiveUp>
void run_in_background_within(QObject* receiver, int limit_ms, Work work, Deliver deliver, GiveUp give_up) {
    // Read and written on the GUI thread only.
    auto settled = std::make_shared<bool>(false);
    run_in_background(receiver, std::move(work), [settled, deliver = std::move(deliver)](auto result) mutable {
        if (*settled)
            return;
        *settled = true;
        deliver(std::move(result));
    });
    if (limit_ms > 0)
        QTimer::singleShot(limit_ms, receiver, [settled, give_up = std::move(give_up)]() mutable {
            if (*settled)
                return;
            *settled = true;
            give_up();
        });
}

}  // namespace orvu
