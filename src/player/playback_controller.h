#pragma once
// The playback spine: turns the chosen item into a stream address, starts it
// on the engine, drives the 500 ms playback tick and the 100 ms pointer poll,
// pauses, restarts, stops, and leaves the player for the page that started
// it. It works on a PlaybackEngine and a PlaybackHost (the main window), so
// it also runs on a fake engine without any window. GUI thread only.
// No widget headers.
#include "player/engine.h"
#include "player/playback_host.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvu {

class TrackActions;
struct VolumeOutcome;

class PlaybackController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackController)

public:
    struct Timings {
        int tick_ms = 500;
        int poll_ms = 100;
        int resume_delay_ms = 700;
        std::vector<int> volume_resync_ms{100, 300, 600, 1000, 1600, 2500};
        double flush_interval_s = 10.0;  // at most one save of the watch records per interval
        double restart_seek_lock_s = 1.6;
    };
    using Clock = std::function<double()>;  // wall clock, Unix seconds with fractions

    // |engine| may be null (no engine: every engine step is skipped).
    PlaybackController(PlaybackHost& host, std::shared_ptr<PlaybackEngine> engine, QObject* parent = nullptr);
    ~PlaybackController() override;

    // Test seams.
    void set_clock(Clock clock) { _now = std::move(clock); }
    void set_timings(const Timings& timings);
    const Timings& timings() const { return _timings; }

    PlaybackEngine* engine() const { return _engine.get(); }
    PlaybackHost& host() const { return _host; }
    // The track menus and their operations, the automatic subtitle choice and
    // the live subtitle restyle (player/track_actions.h).
    TrackActions* tracks() const { return _tracks; }
    // Raised by every start and stop (a delayed step checks it is still current).
    quint64 stream_serial() const { return _stream_serial; }
    std::shared_ptr<PlaybackEngine> shared_engine() const { return _engine; }
    // Stops and drops the engine (window close); the controller stays usable
    // and every later call skips the engine.
    void release_engine();

    // ---- operations ------------------------------------------------------------
    void play_current_item();
    void _start_playback(const QString& url, const QString& title);
    void _update_seek_slider();  // the playback tick
    void toggle_play();
    void restart_playback();
    void _exit_player_to_browse();
    void _stop_playback();  // safe with no stream, repeatedly, and without engine
    void _apply_initial_stream_preferences();
    void _sync_player_audio_volume();
    void _record_watch_history();
    void _touch_watch_record(const QString& url);
    // The aspect mode of `player.aspect_ratio` on the page and the engine.
    void _apply_aspect_ratio();

    // ---- seeks, volume and the resolution badge (playback_seek_volume.cpp) ----
    // Time-line preview while pressed or dragged: the time label only.
    void _on_seek_bar_moved(double ratio);
    // Time-line commit (release or wheel step).
    void _on_seek_bar_changed(double ratio);
    // Skip buttons and arrow keys; quick steps add up while the lock holds.
    void _seek_relative(qint64 delta_ms);
    void _on_volume_bar_changed(double ratio);
    void toggle_mute();
    // Up (+5) and Down (-5).
    void _volume_step(int step);
    void _update_video_resolution();

    // ---- episode navigation (playback_episodes.cpp) ----
    // The episode |offset| places from the current one across all seasons;
    // null when there is none.
    ordered_json _get_adjacent_episode(int offset) const;
    void _update_player_episode_nav();
    // True when a neighbouring episode was started.
    bool play_next_episode();
    bool play_prev_episode();
    void _play_adjacent_episode(const ordered_json& episode);

    bool is_live() const;
    // A stream is in the engine: opening, buffering, playing or paused.
    bool stream_loaded() const;
    double now() const { return _now(); }

    // ---- state (names as the window's members) ----------------------------------
    QString _current_play_url;          // kept after a stop; empty before the first start
    bool _stream_configured = false;
    bool _initial_vol_synced = false;
    double _last_resume_flush = 0.0;
    bool _return_home_after_player = false;
    QString _return_library_after_player;
    double _seek_lock_until = 0.0;
    std::optional<qint64> _pending_seek_target_ms;
    // True while the modal resume question is open.
    bool _resume_question_open = false;
    QTimer* _seek_timer = nullptr;        // the 500 ms tick
    QTimer* _mouse_poll_timer = nullptr;  // the 100 ms pointer poll

Q_SIGNALS:
    // The first tick of a start that found the engine playing.
    void first_playing_tick();
    // The engine made the first video output of this start: its first picture.
    void first_picture();
    // A stream was handed to the engine (address redacted).
    void stream_started(const QString& redacted_url);

private:
    void _on_engine_event(const EngineEvent& event);
    bool _seeking_refused() const;
    void _apply_volume(const VolumeOutcome& outcome);
    int _engine_volume() const;
    double _slider_value() const;
    void _schedule_resume_offer();
    void _apply_resume_point(qint64 point_ms, bool ask);
    // The record key of the current stream (credentials never in it).
    QString _current_record_key() const;

    PlaybackHost& _host;
    std::shared_ptr<PlaybackEngine> _engine;
    Timings _timings;
    Clock _now;
    // Raised by every start and stop: a delayed step of one stream never acts
    // on another (or on a stopped one).
    quint64 _stream_serial = 0;
    bool _first_picture_seen = false;  // first_picture() was sent for this start
    // The stream of this start has really played (a Playing event or tick):
    // only then does its end start the next episode.
    bool _seen_playing = false;
    TrackActions* _tracks = nullptr;  // child object
};

}  // namespace orvu
