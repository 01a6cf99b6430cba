/*
 * Computes seek targets in milliseconds and keeps them within the stream's length.
 */
#include "player/seek_rules.h"

#include <algorithm>
#include <cmath>

namespace orvu {

qint64 timeline_target_ms(double ratio, qint64 length_ms) {
    // The negated test also sends NaN to 0.
    if (!(ratio > 0.0) || length_ms <= 0) return 0;
    return static_cast<qint64>(std::trunc(std::min(1.0, ratio) * static_cast<double>(length_ms)));
}

qint64 relative_seek_base(bool lock_holds, const std::optional<qint64>& pending_ms, qint64 engine_time_ms,
                          double timeline_value, qint64 length_ms) {
    if (lock_holds && pending_ms) return *pending_ms;
    if (engine_time_ms > 0) return engine_time_ms;
    return timeline_target_ms(timeline_value, length_ms);
}

qint64 relative_seek_target(qint64 base_ms, qint64 delta_ms, qint64 length_ms) {
    // The inner max keeps the bounds in order for a negative length. At 595000 of 600000, a step
    // of 10000 stops at 600000.
    return std::clamp<qint64>(base_ms + delta_ms, 0, std::max<qint64>(0, length_ms));
}

}  // namespace orvu
