#pragma once
// One steady millisecond clock for the animations and gates that need "now"
// when no test clock is set. Only differences between readings mean anything.
#include <QtGlobal>

namespace orvu {

// Milliseconds since the first call in this process; never goes backwards.
qint64 monotonic_ms();

}  // namespace orvu
