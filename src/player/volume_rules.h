#pragma once
// Volume and mute rules of the control bar: what the slider, the volume
// button (and M), the Up/Down steps and the engine re-sync do to the engine,
// the controls and the stored settings. Every volume taken from the slider is
// rounded to the nearest whole percent, never truncated. No widget headers.
#include <optional>

namespace orvu {

constexpr int DEFAULT_VOLUME = 80;
constexpr int VOLUME_KEY_STEP = 5;

// The slider's 0..1 value as a volume 0..100, rounded.
int volume_from_ratio(double ratio);

struct VolumeOutcome {
    bool muted = false;         // the window's mute state afterwards
    bool engine_mute = false;
    int engine_volume = 0;
    std::optional<double> slider;        // the slider's new value, when it moves
    std::optional<double> button_level;  // the volume button's level, when it changes
    bool button_muted = false;
    std::optional<int> store_volume;     // audio.volume to store
    bool store_muted = false;            // audio.muted, stored every time
    std::optional<int> pre_mute_volume;  // the level to return to on unmute
    bool show_bubble = false;            // the slider's transient value bubble
};

// The slider moved to |ratio| (drag, click or wheel).
VolumeOutcome volume_from_slider(double ratio);
// The volume button or M while audible. |engine_volume| -1 when unknown.
VolumeOutcome volume_mute(int engine_volume, double slider_value);
// The volume button or M while muted.
VolumeOutcome volume_unmute(int pre_mute_volume, int stored_volume);
// Up (+5) or Down (-5).
VolumeOutcome volume_step(int engine_volume, double slider_value, int step);

struct VolumeSync {
    bool engine_mute = false;
    int engine_volume = 0;
    bool button_muted = false;
    double button_level = 0.0;
};
// The engine forced to the shown state; |volume| from the slider (rounded)
// or the stored setting when there is no slider.
VolumeSync volume_sync(bool muted, int volume);

}  // namespace orvu
