/*
 * Works out what each volume action leaves behind and returns it as plain values; the engine, the
 * controls and the settings are not touched here. For the slider and the steps, volume 0 and mute
 * are one state: reaching 0 sets the mute flags and a higher level clears them. An optional field
 * left unset means that the action has no new value for it.
 */
#include "player/volume_rules.h"

#include <algorithm>
#include <cmath>

namespace orvu {

int volume_from_ratio(double ratio) {
    if (!(ratio > 0.0)) return 0;  // also NaN
    // Rounding matters because 0.29 * 100 is slightly below 29 in floating point and would be cut
    // to 28.
    return std::clamp(static_cast<int>(std::lround(ratio * 100.0)), 0, 100);
}

VolumeOutcome volume_from_slider(double ratio) {
    VolumeOutcome o;
    const int v = volume_from_ratio(ratio);
    o.muted = v == 0;
    o.engine_mute = o.muted;
    o.engine_volume = v;
    // The button gets the unrounded position: at 0.004 the volume is 0 and muted, but the level is
    // still 0.004.
    o.button_level = std::clamp(ratio, 0.0, 1.0);
    o.button_muted = o.muted;
    o.store_volume = v;
    o.store_muted = o.muted;
    return o;
}

VolumeOutcome volume_mute(int engine_volume, double slider_value) {
    VolumeOutcome o;
    o.muted = true;
    if (engine_volume > 0) {
        o.pre_mute_volume = engine_volume;
    } else {
        // With the engine at 0 or unknown, a slider at 0.35 gives 35 to return to; a slider at 0
        // gives the default, so unmuting is audible.
        const int from_slider = volume_from_ratio(slider_value);
        o.pre_mute_volume = from_slider > 0 ? from_slider : DEFAULT_VOLUME;
    }
    o.engine_mute = true;
    o.engine_volume = 0;
    o.slider = 0.0;
    o.button_muted = true;
    o.store_muted = true;  // audio.volume keeps the last audible level
    o.show_bubble = true;
    return o;
}

VolumeOutcome volume_unmute(int pre_mute_volume, int stored_volume) {
    VolumeOutcome o;
    int level = pre_mute_volume;
    if (level <= 0) level = stored_volume;
    if (level <= 0) level = DEFAULT_VOLUME;
    level = std::min(level, 100);
    o.muted = false;
    o.engine_mute = false;
    o.engine_volume = level;
    o.slider = level / 100.0;
    o.button_level = level / 100.0;
    o.button_muted = false;
    o.store_volume = level;
    o.store_muted = false;
    o.show_bubble = true;
    return o;
}

VolumeOutcome volume_step(int engine_volume, double slider_value, int step) {
    VolumeOutcome o;
    const int current = engine_volume > 0 ? engine_volume : volume_from_ratio(slider_value);
    // From 98 a step of +5 stops at 100; from 3 a step of -5 stops at 0 and mutes.
    const int n = std::clamp(current + step, 0, 100);
    o.muted = n == 0;
    o.engine_mute = o.muted;
    o.engine_volume = n;
    o.slider = n / 100.0;
    o.button_level = n / 100.0;
    o.button_muted = o.muted;
    o.store_volume = n;
    o.store_muted = o.muted;
    o.show_bubble = true;
    return o;
}

VolumeSync volume_sync(bool muted, int volume) {
    VolumeSync s;
    const int v = std::clamp(volume, 0, 100);
    s.engine_mute = muted || v == 0;
    s.engine_volume = s.engine_mute ? 0 : v;
    s.button_muted = s.engine_mute;
    s.button_level = muted ? 0.0 : v / 100.0;
    return s;
}

}  // namespace orvu
