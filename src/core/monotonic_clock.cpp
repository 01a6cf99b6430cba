/*
 * Reads elapsed time off one lazily started static timer.
 */
#include "core/monotonic_clock.h"

#include <QElapsedTimer>

namespace orvu {

qint64 monotonic_ms() {
    // Started in the initializer, as elapsed() needs a started timer.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

}  // namespace orvu
