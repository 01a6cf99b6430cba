/*
 * Simulates a player engine whose state changes at once while its events reach the listener later,
 * through the Qt event loop. Commands note themselves in calls and then change plain fields that
 * the test reads back. Each event carries the _generation it was posted under; set_media, stop and
 * a fresh play raise that number, so events still queued for an earlier run are dropped. A
 * QCoreApplication must exist and its event loop must run, or no event arrives.
 */
#include "support/fake_engine.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvu::test {

FakeEngine::FakeEngine() = default;

FakeEngine::~FakeEngine() { *_alive = false; }

// Matches the whole call or the name followed by a space, so "set_spu" counts "set_spu 3" but not
// "set_spu_delay 500".
int FakeEngine::count(const QString& call_prefix) const {
    int n = 0;
    for (const QString& c : calls)
        if (c == call_prefix || c.startsWith(call_prefix + QLatin1Char(' '))) ++n;
    return n;
}

void FakeEngine::_post_event(const EngineEvent& event) {
    // Copied now and compared on delivery: an event posted under 4 is dropped if stop() has made
    // it 5 by then.
    const quint64 generation = _generation;
    std::weak_ptr<bool> alive = _alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, generation, event] {
            // The weak pointer expires when the engine is destroyed. It is tested first because
            // reading _generation through a dead this would be invalid.
            if (alive.expired() || generation != _generation) return;
            ++_delivering;
            deliver(event);
            --_delivering;
        },
        Qt::QueuedConnection);
}

void FakeEngine::_post(EngineState state) {
    EngineEvent ev;
    ev.state = state;
    _post_event(ev);
}

// state() shows the new value on return, while the listener hears of it later. The state event is
// posted before the picture event, and the queue keeps that order. Resuming from a pause posts no
// second picture, since _picture_shown is still set.
void FakeEngine::set_state(EngineState state) {
    _state = state;
    _post(state);
    if (state == EngineState::Playing && picture_on_play && !_picture_shown) show_picture();
}

void FakeEngine::show_picture() {
    _picture_shown = true;
    EngineEvent ev;
    ev.kind = EngineEvent::Kind::VideoOutput;
    ev.video_outputs = 1;
    _post_event(ev);
    if (!picture_moves) return;
    const quint64 generation = _generation;
    std::weak_ptr<bool> alive = _alive;
    // Queued after the video-output event, so the listener sees the picture while the time still
    // stands, and the time moves afterwards. A time above 0 that the test has set meanwhile is
    // kept, and a stream paused by then does not move.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, generation] {
            if (alive.expired() || generation != _generation) return;
            if (_state == EngineState::Playing && _time <= 0) _time = moved_time_ms;
        },
        Qt::QueuedConnection);
}

void FakeEngine::post_buffering(float cache) {
    EngineEvent ev;
    ev.kind = EngineEvent::Kind::Buffering;
    ev.cache = cache;
    _post_event(ev);
}

void FakeEngine::add_track(TrackKind kind) {
    EngineEvent ev;
    ev.kind = EngineEvent::Kind::TrackAdded;
    ev.track = kind;
    _post_event(ev);
}

bool FakeEngine::set_media(const QString& url, const QStringList& options) {
    calls << QStringLiteral("set_media");
    // A loaded stream is stopped first, so calls then holds "set_media" followed by "stop". An
    // idle or stopped engine adds no "stop".
    if (_state != EngineState::Idle && _state != EngineState::Stopped) stop();
    ++_generation;
    _picture_shown = false;
    scripted_fault = StreamFault();
    media_url = url;
    media_options = options;
    _state = EngineState::Idle;
    // Time -1 and length 0 mean not known yet, so position() answers -1 until the test or play()
    // sets them. Rate, volume, mute and the audio track are left as they were.
    _time = -1;
    _length = 0;
    spu = -2;
    return true;
}

bool FakeEngine::play() {
    calls << QStringLiteral("play");
    if (media_url.isEmpty()) return false;
    if (_state == EngineState::Playing) return true;
    // Paused is not in this list: resuming keeps the time, the generation and the picture already
    // shown.
    if (_state == EngineState::Ended || _state == EngineState::Stopped || _state == EngineState::Idle ||
        _state == EngineState::Error) {
        // A new run of the media: its own events, its own first picture.
        _time = 0;
        // Raised before on_play and set_state, so whatever they post belongs to the new run and is
        // delivered.
        ++_generation;
        _picture_shown = false;
    }
    // Runs before state_after_play is read, so the hook can choose the outcome of this very
    // attempt.
    if (on_play) on_play(*this);
    set_state(_state == EngineState::Paused ? EngineState::Playing : state_after_play);
    return true;
}

// The call is noted even when the state does not fit and nothing changes; toggle_pause does the
// same.
void FakeEngine::set_pause(bool paused) {
    calls << QStringLiteral("set_pause %1").arg(paused ? 1 : 0);
    if (paused && _state == EngineState::Playing) set_state(EngineState::Paused);
    if (!paused && _state == EngineState::Paused) set_state(EngineState::Playing);
}

void FakeEngine::toggle_pause() {
    calls << QStringLiteral("toggle_pause");
    if (_state == EngineState::Playing)
        set_state(EngineState::Paused);
    else if (_state == EngineState::Paused)
        set_state(EngineState::Playing);
}

// Posts no Stopped event: the listener hears nothing, and only state() tells. The time stays where
// it was until the next play() or set_media().
void FakeEngine::stop() {
    calls << QStringLiteral("stop");
    _state = EngineState::Stopped;
    ++_generation;  // events of the stopped stream are dropped
}

// Ignored unless playing or paused, whereas the test's set_time_ms writes the time in any state.
void FakeEngine::set_time(qint64 ms) {
    calls << QStringLiteral("set_time %1").arg(ms);
    if (_state == EngineState::Playing || _state == EngineState::Paused) _time = ms;
}

// A fraction of the length: 30000 of 120000 ms gives 0.25. Without a length or a time the answer
// is -1.
double FakeEngine::position() const {
    if (_length <= 0 || _time < 0) return -1.0;
    return static_cast<double>(_time) / static_cast<double>(_length);
}

// The reverse of position(): 0.25 of 120000 ms sets 30000. Without a length there is nothing to
// scale, so the time stays.
void FakeEngine::set_position(double pos) {
    calls << QStringLiteral("set_position %1").arg(pos);
    if ((_state == EngineState::Playing || _state == EngineState::Paused) && _length > 0)
        _time = static_cast<qint64>(pos * static_cast<double>(_length));
}

bool FakeEngine::set_rate(float rate) {
    calls << QStringLiteral("set_rate %1").arg(static_cast<double>(rate));
    _rate = rate;
    return true;
}

bool FakeEngine::set_volume(int volume) {
    calls << QStringLiteral("set_volume %1").arg(volume);
    _volume = volume;
    return true;
}

void FakeEngine::set_mute(bool muted) {
    calls << QStringLiteral("set_mute %1").arg(muted ? 1 : 0);
    _muted = muted;
}

void FakeEngine::set_audio_delay(qint64 us) {
    calls << QStringLiteral("set_audio_delay %1").arg(us);
    audio_delay_us = us;
}

void FakeEngine::set_window(quintptr native_id) {
    calls << QStringLiteral("set_window");
    window_id = native_id;
}

void FakeEngine::set_input_enabled(bool mouse, bool keys) {
    calls << QStringLiteral("set_input_enabled");
    mouse_input = mouse;
    key_input = keys;
}

void FakeEngine::set_aspect_ratio(const QString& ratio) {
    calls << QStringLiteral("set_aspect_ratio %1").arg(ratio);
    aspect_ratio = ratio;
}

void FakeEngine::set_scale(float factor) { calls << QStringLiteral("set_scale %1").arg(static_cast<double>(factor)); }

void FakeEngine::set_crop_geometry(const QString& geometry) {
    calls << QStringLiteral("set_crop_geometry %1").arg(geometry);
}

void FakeEngine::set_deinterlace(const QString& mode) {
    calls << QStringLiteral("set_deinterlace %1").arg(mode);
    deinterlace = mode;
}

void FakeEngine::set_spu_delay(qint64 us) {
    calls << QStringLiteral("set_spu_delay %1").arg(us);
    spu_delay_us = us;
}

// A refused track is noted in calls, but spu keeps its former value.
bool FakeEngine::set_spu(int track_id) {
    calls << QStringLiteral("set_spu %1").arg(track_id);
    if (refuse_spu) return false;
    spu = track_id;
    return true;
}

bool FakeEngine::set_audio_track(int track_id) {
    calls << QStringLiteral("set_audio_track %1").arg(track_id);
    audio_track = track_id;
    return true;
}

// The address is noted even when refused. An accepted file lists slave_track in spu_list, which
// spu_tracks() shows unless a late list set by the test has taken over.
bool FakeEngine::add_subtitle_slave(const QString& uri) {
    calls << QStringLiteral("add_subtitle_slave");
    slaves << uri;
    if (refuse_slave) return false;
    if (slave_track) spu_list.push_back(*slave_track);
    return true;
}

bool FakeEngine::set_subtitle_file(const QString& path) {
    calls << QStringLiteral("set_subtitle_file");
    slaves << path;
    if (refuse_subtitle_file) return false;
    if (slave_track) spu_list.push_back(*slave_track);
    return true;
}

// The values are kept even when the answer is false, so a test can check what was tried.
bool FakeEngine::apply_subtitle_style(const std::vector<SubtitleStyleVariable>& variables) {
    calls << QStringLiteral("apply_subtitle_style");
    style_writes.push_back(variables);
    return style_writable;
}

}  // namespace orvu::test
