#pragma once
// A media engine for tests: no media is decoded; the test sets the state,
// time and length, and reads the calls the player made. It behaves like
// libVLC where the player depends on it: the rate is kept across streams,
// unpausing an ended or stopped stream does nothing, play() on an ended
// stream starts it from 0, and state events arrive queued, only for the
// current stream.
#include "player/engine.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvu::test {

class FakeEngine final : public PlaybackEngine {
public:
    FakeEngine();
    ~FakeEngine() override;

    // ---- what the player did ----
    QStringList calls;          // "set_media", "play", "set_pause 1", "stop", "set_rate 1.5", ...
    QString media_url;
    QStringList media_options;
    quintptr window_id = 0;
    QString aspect_ratio = QStringLiteral("<unset>");
    int spu = -2;
    qint64 audio_delay_us = 0;
    qint64 spu_delay_us = 0;
    QString deinterlace = QStringLiteral("<unset>");
    bool mouse_input = true;
    bool key_input = true;
    int count(const QString& call_prefix) const;
    void clear_calls() { calls.clear(); }

    // ---- what the test scripts ----
    EngineState state_after_play = EngineState::Playing;
    bool has_audio_output = true;
    // A stream that reaches Playing shows its first picture with it (the
    // video-output event follows the state's), unless this is false.
    bool picture_on_play = true;
    // A picture shown moves on at once (the stream's time steps from 0 to
    // |moved_time_ms|: past the second by which an MPEG-TS stream's time may
    // run ahead of its pictures), unless this is false: the picture then
    // stands until the test sets the time.
    bool picture_moves = true;
    qint64 moved_time_ms = 1040;
    bool seekable = true;      // can_seek() while a stream is loaded
    int video_tracks = 1;      // video_track_count() while playing or paused
    StreamFault scripted_fault;  // fault(); cleared by every set_media
    // Runs at every play() before the state changes: a test scripts each
    // attempt (a refusal, then a stream that plays, ...).
    std::function<void(FakeEngine&)> on_play;
    void set_state(EngineState state);  // also posts the event
    void set_time_ms(qint64 ms) { _time = ms; }
    void set_length_ms(qint64 ms) { _length = ms; }
    void end_of_stream() { set_state(EngineState::Ended); }
    // Posts the stream's first picture (a video-output event).
    void show_picture();
    // Posts a buffering change (cache below 100: filling; 100: filled).
    void post_buffering(float cache);
    void add_track(TrackKind kind);

    // ---- PlaybackEngine ----
    bool set_media(const QString& url, const QStringList& options) override;
    bool play() override;
    void set_pause(bool paused) override;
    void toggle_pause() override;
    void stop() override;
    EngineState state() const override { return _state; }
    bool can_seek() const override { return seekable && _state != EngineState::Idle; }
    int video_track_count() const override {
        return _state == EngineState::Playing || _state == EngineState::Paused ? video_tracks : -1;
    }
    StreamFault fault() const override { return scripted_fault; }
    void expect_one_connection(const QString& account) override { calls << QStringLiteral("expect_one_connection ") + account; }
    bool is_playing() const override { return _state == EngineState::Playing; }
    qint64 time() const override { return _time; }
    void set_time(qint64 ms) override;
    qint64 length() const override { return _length; }
    double position() const override;
    void set_position(double pos) override;
    float rate() const override { return _rate; }
    bool set_rate(float rate) override;
    int volume() const override { return has_audio_output ? _volume : -1; }
    bool set_volume(int volume) override;
    bool is_muted() const override { return _muted; }
    void set_mute(bool muted) override;
    void set_audio_delay(qint64 us) override;
    void set_window(quintptr native_id) override;
    void set_input_enabled(bool mouse, bool keys) override;
    void set_aspect_ratio(const QString& ratio) override;
    void set_scale(float factor) override;
    void set_crop_geometry(const QString& geometry) override;
    void set_deinterlace(const QString& mode) override;
    void set_spu_delay(qint64 us) override;
    bool set_spu(int track_id) override;
    // The picture size while playing; 320 x 240 unless the test sets one.
    std::optional<QSize> video_size_override;
    QSize video_size() const override {
        if (_state != EngineState::Playing) return QSize();
        return video_size_override ? *video_size_override : QSize(320, 240);
    }

    // ---- tracks ----
    // Scripted lists (the "no track" entry -1 as libVLC lists it, when the
    // test puts one in); the current ids are what the player last set.
    QList<TrackDescription> spu_list;
    QList<TrackDescription> audio_list;
    int audio_track = -1;
    bool refuse_spu = false;      // set_spu answers false
    bool refuse_slave = false;    // add_subtitle_slave answers false
    bool refuse_subtitle_file = false;
    // What a subtitle file the engine accepted adds to spu_list (none: nothing).
    std::optional<TrackDescription> slave_track;
    QStringList slaves;           // the addresses and paths given
    std::vector<std::vector<SubtitleStyleVariable>> style_writes;
    bool style_writable = true;
    // From the |look|-th look at the subtitle tracks on (counted from this
    // call), the engine lists |tracks| instead of spu_list: a stream whose
    // tracks the demuxer finds late.
    void list_spu_tracks_from_look(int look, QList<TrackDescription> tracks) {
        _spu_looks = 0;
        _late_spu_look = look;
        _late_spu_list = std::move(tracks);
    }
    int spu_looks() const { return _spu_looks; }
    QList<TrackDescription> spu_tracks() const override {
        ++_spu_looks;
        return _late_spu_look > 0 && _spu_looks >= _late_spu_look ? _late_spu_list : spu_list;
    }
    int current_spu() const override { return spu < -1 ? -1 : spu; }
    QList<TrackDescription> audio_tracks() const override { return audio_list; }
    int current_audio_track() const override { return audio_track; }
    bool set_audio_track(int track_id) override;
    qint64 spu_delay() const override { return spu_delay_us; }
    qint64 audio_delay() const override { return audio_delay_us; }
    bool add_subtitle_slave(const QString& uri) override;
    bool set_subtitle_file(const QString& path) override;
    bool apply_subtitle_style(const std::vector<SubtitleStyleVariable>& variables) override;

    // An event is being delivered to the listener now (its frames are on the stack).
    bool delivering() const { return _delivering > 0; }

private:
    void _post(EngineState state);
    void _post_event(const EngineEvent& event);

    EngineState _state = EngineState::Idle;
    qint64 _time = -1;
    qint64 _length = 0;
    float _rate = 1.0f;
    int _volume = 100;
    bool _muted = false;
    quint64 _generation = 1;
    bool _picture_shown = false;  // the first picture of the current stream was posted
    int _delivering = 0;
    mutable int _spu_looks = 0;
    int _late_spu_look = 0;
    QList<TrackDescription> _late_spu_list;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace orvu::test
