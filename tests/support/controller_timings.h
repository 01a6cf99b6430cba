#pragma once
// The player tests change one or two of the controller's timings and keep the
// rest of what their rig set.
#include "player/playback_controller.h"

#include <functional>

namespace orvu::test {

inline void change_timings(PlaybackController& controller,
                           const std::function<void(PlaybackController::Timings&)>& change) {
    PlaybackController::Timings timings = controller.timings();
    change(timings);
    controller.set_timings(timings);
}

}  // namespace orvu::test
