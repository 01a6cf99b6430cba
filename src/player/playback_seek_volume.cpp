// PlaybackController: the control bar's seeks (time line and relative steps
// with the seek lock), volume and mute, and the resolution badge.
#include "core/i18n.h"
#include "core/item_text.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "player/playback_steps.h"
#include "player/seek_rules.h"
#include "player/volume_rules.h"

#include <algorithm>

namespace orvu {

// A stream that cannot seek: it was started from the live catalogue, or it
// is a live channel itself (opened from search results, for example).
bool PlaybackController::_seeking_refused() const {
    return _playing.mode == QLatin1String("live") || is_live();
}

// A stream that says it cannot seek, or whose server ignores byte ranges,
// refuses the seek with a short notice (once it is open; before, nothing
// can be sought anyway): the attempt would only freeze the picture and end
// the stream.
bool PlaybackController::_seek_unavailable() {
    PlaybackEngine* e = engine();
    if (!e || _state == AttemptState::Ended || e->can_seek()) return false;
    if (_attempt_open()) {
        _player_state->toast(t(QStringLiteral("osd_seek_unavailable")));
        const double pos = e->position();
        if (pos >= 0.0) _player_state->set_position(pos);
    }
    return true;
}

// A seek after the film's end starts it again at the target.
void PlaybackController::_seek_after_end(qint64 target_ms) {
    _reopen_at_ms = std::max<qint64>(0, target_ms);
    _last_good_time_ms = _reopen_at_ms;
    _player_state->set_playing(true);
    _reopen(AttemptKind::Retry);
}

void PlaybackController::_on_seek_bar_moved(double ratio) {
    _player_state->note_user_position(ratio);
    PlaybackEngine* e = engine();
    if (!e || _seeking_refused()) return;
    if (_state != AttemptState::Ended && !e->can_seek()) return;
    const qint64 length = e->length();
    if (length <= 0) return;
    _player_state->set_length_ms(length);
    _player_state->set_time_text(_format_time_ms(timeline_target_ms(ratio, length)));
}

void PlaybackController::_on_seek_bar_changed(double ratio) {
    _player_state->note_user_position(ratio);
    PlaybackEngine* e = engine();
    if (!e || _seeking_refused() || _seek_unavailable()) return;
    if (_state == AttemptState::Ended) {
        if (_known_length_ms > 0) _seek_after_end(timeline_target_ms(ratio, _known_length_ms));
        return;
    }
    _seek_lock_until = steady_now() + SEEK_LOCK_S;
    const qint64 length = e->length();
    if (length > 0) {
        const qint64 target = timeline_target_ms(ratio, length);
        _pending_seek_target_ms = target;
        e->set_time(target);
        e->set_position(ratio);
        _player_state->set_time_text(_format_time_ms(target));
    } else {
        e->set_position(ratio);
    }
    _player_state->wake_controls();
}

void PlaybackController::_seek_relative(qint64 delta_ms) {
    PlaybackEngine* e = engine();
    if (!e || _seeking_refused() || _seek_unavailable()) return;
    if (_state == AttemptState::Ended) {
        if (_known_length_ms > 0 && delta_ms < 0)
            _seek_after_end(relative_seek_target(_known_length_ms, delta_ms, _known_length_ms));
        return;
    }
    const EngineState state = e->state();
    if (state != EngineState::Playing && state != EngineState::Paused && state != EngineState::Buffering) return;
    const qint64 length = e->length();
    if (length <= 0) return;
    const double t = steady_now();
    const qint64 base =
        relative_seek_base(t < _seek_lock_until, _pending_seek_target_ms, e->time(), _player_state->position(), length);
    const qint64 target = relative_seek_target(base, delta_ms, length);
    _pending_seek_target_ms = target;
    _seek_lock_until = t + SEEK_LOCK_S;
    const double fraction = static_cast<double>(target) / static_cast<double>(length);
    _player_state->set_position(fraction);
    _player_state->set_time_text(_format_time_ms(target));
    e->set_time(target);
    e->set_position(fraction);
    _player_state->wake_controls();
}

// ---- volume ------------------------------------------------------------------------------

void PlaybackController::_apply_volume(const VolumeOutcome& o) {
    _player_state->set_muted(o.muted);
    if (o.pre_mute_volume) _player_state->set_pre_mute_volume(*o.pre_mute_volume);
    if (PlaybackEngine* e = engine()) {
        e->set_mute(o.engine_mute);
        e->set_volume(o.engine_volume);
    }
    if (o.slider) _player_state->set_volume(*o.slider);
    _player_state->set_volume_button(o.button_muted, o.button_level ? *o.button_level : -1.0);
    _store_volume(o);
}

// A drag of the slider or a held key changes the volume many times a second:
// the settings take every change at once, the file is written off the GUI
// thread when the gesture ends, and at most once per interval while it lasts.
void PlaybackController::_store_volume(const VolumeOutcome& o) {
    SettingsManager& s = settings();
    bool changed = false;
    if (o.store_volume) changed = s.set_unsaved(QStringLiteral("audio.volume"), *o.store_volume) || changed;
    changed = s.set_unsaved(QStringLiteral("audio.muted"), o.store_muted) || changed;
    if (!changed) return;
    if (!_volume_store_timer->isActive()) _volume_store_timer->start(_timings.volume_store_ms);
}

void PlaybackController::store_volume_now() {
    _volume_store_timer->stop();
    settings().save_in_background();
}

int PlaybackController::_engine_volume() const {
    const PlaybackEngine* e = engine();
    return e ? e->volume() : -1;
}

double PlaybackController::_slider_value() const {
    const double slider = _player_state->volume();
    return slider >= 0.0 ? slider : settings().get_int(QStringLiteral("audio.volume"), DEFAULT_VOLUME) / 100.0;
}

void PlaybackController::_on_volume_bar_changed(double ratio, bool held) {
    _player_state->note_user_volume(ratio);
    if (!engine()) return;
    _apply_volume(volume_from_slider(ratio));
    if (!held) store_volume_now();  // released, clicked or a wheel step
}

void PlaybackController::toggle_mute() {
    if (!engine()) return;
    const VolumeOutcome o =
        _player_state->muted()
            ? volume_unmute(_player_state->pre_mute_volume(), settings().get_int(QStringLiteral("audio.volume"), DEFAULT_VOLUME))
            : volume_mute(_engine_volume(), _slider_value());
    _apply_volume(o);
    store_volume_now();
    _player_state->flash_volume();
}

void PlaybackController::_volume_step(int step) {
    if (!engine()) return;
    _apply_volume(::orvu::volume_step(_engine_volume(), _slider_value(), step));
    _player_state->wake_controls();
    _player_state->flash_volume();
}

void PlaybackController::_sync_player_audio_volume() {
    PlaybackEngine* e = engine();
    if (!e) return;
    const double slider = _player_state->volume();
    const int v = slider >= 0.0 ? volume_from_ratio(slider)
                                : settings().get_int(QStringLiteral("audio.volume"), DEFAULT_VOLUME);
    const VolumeSync sync = volume_sync(_player_state->muted(), v);
    e->set_mute(sync.engine_mute);
    e->set_volume(sync.engine_volume);
    _player_state->set_volume_button(sync.button_muted, sync.button_level);
}

// ---- resolution badge -----------------------------------------------------------------------

void PlaybackController::_update_video_resolution() {
    PlaybackEngine* e = engine();
    if (!e || !e->is_playing()) return;
    if (is_live()) {
        _player_state->set_picture_size(QSize());
        return;
    }
    // A measured picture; the page makes its badge.
    const QSize size = e->video_size();
    if (!size.isEmpty()) _player_state->set_picture_size(size);
}

}  // namespace orvu
