#pragma once
// Seek arithmetic of the control bar: time-line targets and relative steps
// with the short lock that makes quick repeated steps add up. No widget
// headers.
#include <QtGlobal>
#include <optional>

namespace orvu {

constexpr double SEEK_LOCK_S = 1.6;  // a seek counts as in flight this long

// The time a time-line ratio stands for: trunc(ratio x length).
qint64 timeline_target_ms(double ratio, qint64 length_ms);

// Where a relative step starts: the pending target while the lock holds and
// one exists; else the engine's time, or, when that is 0 or less, the time
// line's value x length.
qint64 relative_seek_base(bool lock_holds, const std::optional<qint64>& pending_ms, qint64 engine_time_ms,
                          double timeline_value, qint64 length_ms);

// base + delta, clamped to 0..length.
qint64 relative_seek_target(qint64 base_ms, qint64 delta_ms, qint64 length_ms);

}  // namespace orvu
