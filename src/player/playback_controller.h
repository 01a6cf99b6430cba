#pragma once
// The playback spine: turns the chosen item into a stream address, starts it
// on the engine, drives the 500 ms playback tick and the 100 ms pointer poll,
// pauses, restarts, stops, and leaves the player for the page that started
// it. It works on a PlaybackEngine and a PlaybackHost (the main window), so
// it also runs on a fake engine without any window; what it knows of the
// stream it publishes as its PlayerState, which the page's widgets render.
// GUI thread only.
// No widget headers.
#include "player/engine.h"
#include "player/playback_host.h"
#include "player/player_state.h"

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

// What a stream plays, fixed when it starts. Everything the player does for
// the stream (its record, the live test, seeking, the episode neighbours, the
// menus, the resume offer) reads this, never the browse page, which goes on
// changing its own current item while the stream plays.
struct PlayingStream {
    ordered_json item;       // the film, episode or channel; null before the first start
    QString mode;            // the browse mode the stream was started from
    QString url;             // its address
    QString record_key;      // where its watch record lives (never holds credentials)
    QString series_id;       // an episode's series; "" when unknown or not an episode
    std::shared_ptr<const ordered_json> episodes;    // that series' own lists (season -> episodes), shared; null: none
    bool episodes_known = false;                     // |episodes| are the series' own
};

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
        int volume_store_ms = 500;  // at most one write of the stored volume per interval during a gesture
        // A start that has shown no picture by then (nor, without video, played
        // its sound) has failed; a reconnect's open has a time-out of its own.
        int open_timeout_ms = 15000;
        int reconnect_open_timeout_ms = 8000;
        // The waits before each reconnect of a stream that ended or stopped
        // delivering after it had opened (live, or a film cut off before its
        // end); one reconnect per entry, then the failure message. Together
        // they span a provider's restart (a close, a few seconds of 503).
        std::vector<int> reconnect_backoff_ms{1000, 2000, 4000, 8000};
        // A reopened stream counts as recovered (its reconnects are given
        // back) only once it has played this much past the place it broke.
        qint64 recover_ms = 4000;
        // At most this many requests of one stream within the window, by the
        // program's own reopens: a provider may ban an account that asks for
        // a stream many times a minute. A click of the user is never held back.
        int max_requests_per_window = 6;
        double request_window_s = 60.0;
        // The waits before each new try of a stream that the provider refused
        // (401/403) right after another stream of the same account ended, or
        // during a reconnect: a provider that allows one connection per account
        // may still count the old one for a few seconds after its close (the
        // engine lets it go first from then on, see
        // PlaybackEngine::expect_one_connection). Together they span 4 s;
        // the first comes as quick as a switch.
        std::vector<int> refusal_backoff_ms{150, 600, 1250, 2000};
        double refusal_window_s = 5.0;
        // A playing stream whose time stands still this long shows the waiting
        // state; this long (live) or that long (film) it counts as stopped.
        int stall_notice_ms = 1500;
        // Between its first picture and the picture moving, an attempt's time
        // is looked at this often (the waiting state goes once it moves).
        int motion_poll_ms = 50;
        // libVLC's time of an MPEG-TS stream (a live channel, a .ts or .m3u8
        // address) counts from the stream's clock reference, which runs ahead
        // of the pictures' own times by the stream's mux delay (up to a second
        // by the format's buffer model): right after its first picture such a
        // stream's time moves on while the picture still stands. Its picture
        // counts as moving once the time has gone this far past where it stood
        // at the first picture; other streams' as soon as their time moves.
        qint64 ts_picture_lead_ms = 1000;
        int stall_live_ms = 6000;
        int stall_film_ms = 20000;
        // An end more than this before a known length is no end of the film.
        qint64 early_end_margin_ms = 15000;
    };
    using Clock = std::function<double()>;  // seconds with fractions

    // |engine| may be null (no engine: every engine step is skipped).
    PlaybackController(PlaybackHost& host, std::shared_ptr<PlaybackEngine> engine, QObject* parent = nullptr);
    ~PlaybackController() override;

    // Test seams. set_clock drives both the wall clock (Unix seconds, for the
    // records' stamps) and the steady clock (the seek lock and the save
    // interval); set_steady_clock the steady one alone.
    void set_clock(Clock clock) {
        _now = clock;
        _steady = std::move(clock);
    }
    void set_steady_clock(Clock clock) { _steady = std::move(clock); }
    void set_timings(const Timings& timings);
    const Timings& timings() const { return _timings; }

    PlaybackEngine* engine() const { return _engine.get(); }
    PlaybackHost& host() const { return _host; }
    // What the player shows: the state the page's widgets bind to (a child
    // of the controller; the controller is its only writer).
    PlayerState* player_state() const { return _player_state; }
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
    void start_playback(const QString& url, const QString& title) { _start_playback(url, title); }
    // The playback tick (also what the 500 ms timer runs).
    void playback_tick() { _update_seek_slider(); }
    void toggle_play();
    void restart_playback();
    void exit_player_to_browse() { _exit_player_to_browse(); }
    // Safe with no stream, repeatedly, and without engine.
    void stop_playback() { _stop_playback(); }
    void sync_player_audio_volume() { _sync_player_audio_volume(); }
    // The aspect mode of `player.aspect_ratio` on the page and the engine.
    void apply_aspect_ratio() { _apply_aspect_ratio(); }

    // ---- seeks, volume and the resolution badge (playback_seek_volume.cpp) ----
    // Time-line preview while pressed or dragged: the time label only.
    void seek_bar_moved(double ratio) { _on_seek_bar_moved(ratio); }
    // Time-line commit (release or wheel step).
    void seek_bar_changed(double ratio) { _on_seek_bar_changed(ratio); }
    // Skip buttons and arrow keys; quick steps add up while the lock holds.
    void seek_relative(qint64 delta_ms) { _seek_relative(delta_ms); }
    // The volume bar moved to |ratio|; |held|: the user still drags it (its
    // changes are one gesture until released).
    void volume_bar_changed(double ratio, bool held = false) { _on_volume_bar_changed(ratio, held); }
    void toggle_mute();
    // Up (+5) and Down (-5).
    void volume_step(int step) { _volume_step(step); }
    void update_video_resolution() { _update_video_resolution(); }

    // ---- episode navigation (playback_episodes.cpp) ----
    void update_player_episode_nav() { _update_player_episode_nav(); }
    // True when a neighbouring episode was started.
    bool play_next_episode();
    bool play_prev_episode();

    // The stream started last (kept after it stops).
    const PlayingStream& playing() const { return _playing; }
    // The series' own episode lists arrived: the playing episode of that
    // series takes them (once) and its buttons follow.
    void offer_series_episodes(const QString& series_id, std::shared_ptr<const ordered_json> episodes_by_season);
    // The playing stream is an episode of |series_id| whose lists are not known yet.
    bool awaits_episodes_of(const QString& series_id) const;

    // Whether the playing stream is a live channel.
    bool is_live() const;
    // A stream is in the engine: opening, buffering, playing or paused.
    bool stream_loaded() const;
    double now() const { return _now(); }  // wall clock, Unix seconds
    double steady_now() const { return _steady(); }
    // The stored volume and mute state reach the disk now (off the GUI
    // thread) when a change is still waiting for its write.
    void store_volume_now();

    // ---- what the window and the tests read ----
    // The address of the stream started last; kept after a stop, empty before the first start.
    const QString& current_play_url() const { return _current_play_url; }
    // The first playing tick of this input applied the stream preferences.
    bool stream_configured() const { return _stream_configured; }
    // Where leaving the player goes: the home page, or a library page ("" none).
    bool return_home_after_player() const { return _return_home_after_player; }
    const QString& return_library_after_player() const { return _return_library_after_player; }
    // The target of a seek still settling.
    const std::optional<qint64>& pending_seek_target_ms() const { return _pending_seek_target_ms; }
    QTimer* seek_timer() const { return _seek_timer; }              // the 500 ms tick
    // The 100 ms pointer poll: runs while a stream plays; the page's bars
    // poll the pointer on it (their auto-hide).
    QTimer* mouse_poll_timer() const { return _mouse_poll_timer; }
    // The early volume enforcement runs again, as at a start.
    void resync_initial_volume_for_tests() { _initial_vol_synced = false; }

Q_SIGNALS:
    // The first tick of a start that found the engine playing.
    void first_playing_tick();
    // The engine made the first video output of this start: its first
    // picture (for a stream without video: its sound began to play). Only
    // then does the stream count as open.
    void first_picture();
    // A stream was handed to the engine (address redacted).
    void stream_started(const QString& redacted_url);
    // The stream of this start could not be opened (an engine error, an end
    // before its first picture, or no picture within the open time-out), or
    // it stopped and could not be reconnected: the message is on screen.
    void stream_failed();
    // A reconnect of this start is under way (|attempt| of |of|).
    void stream_reconnecting(int attempt, int of);
    // A new attempt of this start (a reconnect, a new try after a refusal,
    // a click on play after a failure) shows its picture, and it moves.
    void stream_reopened();
    // The film played to its end: the ended state is on screen.
    void stream_ended();

private:
    // ---- the operations' own work (names as the window's) ----
    void _start_playback(const QString& url, const QString& title);
    void _update_seek_slider();  // the playback tick
    void _exit_player_to_browse();
    void _stop_playback();
    void _apply_initial_stream_preferences();
    void _sync_player_audio_volume();
    void _record_watch_history();
    void _touch_watch_record(const QString& url);
    void _apply_aspect_ratio();
    void _on_seek_bar_moved(double ratio);
    void _on_seek_bar_changed(double ratio);
    void _seek_relative(qint64 delta_ms);
    void _on_volume_bar_changed(double ratio, bool held);
    void _volume_step(int step);
    void _update_video_resolution();
    // The episode |offset| places from the current one across all seasons;
    // null when there is none.
    ordered_json _get_adjacent_episode(int offset) const;
    void _update_player_episode_nav();
    void _play_adjacent_episode(const ordered_json& episode);

    // ---- state (names as the window's members) ----
    QString _current_play_url;          // kept after a stop; empty before the first start
    bool _stream_configured = false;
    bool _initial_vol_synced = false;
    double _last_resume_flush = -1e300;  // steady clock; the first record tick saves
    bool _return_home_after_player = false;
    QString _return_library_after_player;
    double _seek_lock_until = 0.0;  // steady clock
    std::optional<qint64> _pending_seek_target_ms;
    // True while the modal resume question is open.
    bool _resume_question_open = false;
    QTimer* _seek_timer = nullptr;        // the 500 ms tick
    QTimer* _mouse_poll_timer = nullptr;  // the 100 ms pointer poll
    PlayerState* _player_state = nullptr;  // child object

    void _on_engine_event(const EngineEvent& event);
    // The stream a start from the browse page plays: the host's current item
    // and mode, and its series' lists when the host holds that series' own.
    PlayingStream _stream_from_host(const QString& url) const;
    // Where |item|'s record lives when it plays |url| (never holds credentials).
    QString _record_key_for(const QString& url, const ordered_json& item) const;
    // Starts |stream| (the body of _start_playback).
    void _start_stream(PlayingStream stream, const QString& title);
    // The host's lists when they are the playing episode's series' own.
    void _adopt_host_episodes();
    // A volume change is kept in the settings; the file follows at the end
    // of the gesture or at most every interval while it lasts.
    void _store_volume(const VolumeOutcome& outcome);
    // ---- the attempt (playback_attempts.cpp) ----
    // Where the current attempt to play the stream stands; one state, changed
    // only by _attempt_input (and by the start and the stop).
    enum class AttemptState {
        Idle,        // no stream is loaded
        Opening,     // an attempt waits for its first picture
        Opened,      // its first picture is out, but the picture does not move yet
        Playing,     // it plays; its reconnects are whole (recovered)
        Reopened,    // a reopen plays, not yet far enough past where it broke
        Waiting,     // it played and now waits for data (buffering, the time stands still)
        BackingOff,  // the engine is stopped until the next reconnect or new try
        Failed,      // the failure message is on screen
        Ended,       // the film played to its end
    };
    // What an attempt is: the start (or a replay), a reconnect of a stream
    // that broke off, or a new try (after a refusal, a failure, an end).
    enum class AttemptKind { Start, Reconnect, Retry };
    // What the engine events, the tick and the timers tell the attempt.
    enum class AttemptInput {
        Picture,      // the first video output (or, without video, the sound playing)
        Moved,        // the stream's time moved on
        Buffering,    // the engine began to fill its buffer
        Buffered,     // ... and filled it
        Stalled,      // the time stands still for a moment
        Cut,          // the time stood still long enough: the stream stopped delivering
        Error,        // the engine reported an error
        Ended,        // the engine reached the end of the stream
        OpenTimeout,  // the attempt's open time-out ran out
    };
    // Why an attempt to open the stream came to nothing.
    enum class AttemptEnd { Error, EndedUnopened, Timeout, Interrupted };
    // The one transition function of the attempt.
    void _attempt_input(AttemptInput input);
    // Sets |state| and runs its entry actions.
    void _enter(AttemptState state);
    // The attempt showed its picture and has not broken off since.
    bool _attempt_open() const;
    // A new attempt of |kind|: its own open time-out, the waiting state.
    void _begin_attempt(AttemptKind kind);
    // Audio only: playing, an audio track and no video track, the clock running.
    void _check_audio_only_open();
    // The current attempt did not open: a new try after a refusal, the next
    // reconnect, or the failure message.
    void _on_attempt_failed(AttemptEnd how);
    // The opened stream ended or stopped delivering (live, or a film cut off).
    void _on_stream_interrupted();
    // The next reconnect after its back-off, or false when none is left.
    bool _schedule_reconnect();
    // Opens the stream again as an attempt of |kind| after |delay_ms| (held
    // back further while the stream was asked for too often).
    void _schedule_reopen(int delay_ms, AttemptKind kind);
    // Sets the stream's media on the engine again and plays it.
    void _reopen(AttemptKind kind);
    // The stream is asked for (a start or a reopen): counted for the limit.
    void _count_request();
    // How long the next reopen must wait so the stream is not asked for too often.
    int _request_wait_ms() const;
    // The per-input settings of a start: aspect, delays, deinterlacing.
    void _apply_input_settings();
    // A real end of a film: play button, position at the end, the record finished.
    void _show_ended_state();
    // The film's length: as last read by the tick, else as the engine has it now.
    qint64 _film_length_ms() const;
    // The end of an opened film came before its end (a failed read or a cut connection).
    bool _ended_early() const;
    // Feeds the time |t| to the attempt (moved, stalled, cut); true when it ended the attempt.
    bool _watch_progress(qint64 t);
    // The waiting state the attempt's state calls for (none, buffering, reconnecting).
    void _update_waiting();
    // The failure on screen: the paused icon, the controls and the message
    // naming |how| and |fault| (what the engine knows of the attempt);
    // |stop_engine| ends an engine still trying, so a click on play tries
    // again; |own_connection|: a refusal that followed the program's own
    // switch on that account.
    void _report_stream_failure(bool stop_engine, AttemptEnd how, const StreamFault& fault,
                                bool own_connection = false);
    // Play or restart on a failed stream is a new attempt to open it: the
    // message goes and the open timeout runs again.
    void _retry_failed_stream();
    // Play or restart on a stream that is not playing: the failed one tried
    // again, any other played anew, each a new attempt with its own open
    // time-out; the play button shows playing.
    void _play_again();
    // Where the film stands now: the target of a seek not settled yet, else
    // the engine's time while it plays or is paused; none when unknown.
    std::optional<qint64> _place_now() const;
    // At a stop: the record of the opened film or episode takes the place it
    // is left at (the finished rule applies to that place).
    void _record_place_left();
    // The playing stream's record: at |at_ms| of |length_ms| (0: unknown), now.
    void _store_place(qint64 at_ms, qint64 length_ms);
    bool _seeking_refused() const;
    // The media options of the stream about to be opened.
    QStringList _media_options() const;
    // No seek is possible in this stream: a short notice says so.
    bool _seek_unavailable();
    void _seek_after_end(qint64 target_ms);
    void _apply_volume(const VolumeOutcome& outcome);
    int _engine_volume() const;
    double _slider_value() const;
    void _schedule_resume_offer();
    // Applies the resume point after the current event delivery has returned
    // (the question is modal: no engine or controller frame stays under it).
    void _post_resume_point(qint64 point_ms, bool ask);
    void _apply_resume_point(qint64 point_ms, bool ask);

    PlaybackHost& _host;
    std::shared_ptr<PlaybackEngine> _engine;
    Timings _timings;
    Clock _now;
    Clock _steady;
    PlayingStream _playing;
    QTimer* _volume_store_timer = nullptr;  // single shot: the throttled write of the volume
    // Raised by every start and stop: a delayed step of one stream never acts
    // on another (or on a stopped one).
    quint64 _stream_serial = 0;
    bool _first_tick_sent = false;  // first_playing_tick() was sent for this start
    // Raised by every attempt, by its end and by a stop: an older time-out or
    // back-off does nothing.
    quint64 _attempt = 0;
    AttemptState _state = AttemptState::Idle;
    AttemptKind _kind = AttemptKind::Start;
    bool _attempt_has_audio = false;  // the engine reported an audio track in this attempt
    bool _attempt_error = false;      // the engine reported an error in this attempt
    bool _engine_paused_for_question = false;  // the resume question paused the stream
    // This start was opened once: first_picture() was sent, its history
    // entry and record touch are written, and only then does its end start
    // the next episode.
    bool _stream_opened = false;
    int _reconnects_used = 0;        // since the stream last recovered
    int _refusal_retries_used = 0;   // since the start
    bool _refusal_window = false;    // this start came right after a stream of the same account
    qint64 _reopen_at_ms = 0;        // where a film's reconnect starts
    qint64 _recover_at_ms = 0;       // a reopened stream has recovered once its time reaches this
    qint64 _last_good_time_ms = 0;   // the film's last time while it played
    qint64 _known_length_ms = 0;     // the stream's length as last read
    qint64 _progress_time_ms = -1;   // the time as last seen to move
    qint64 _moving_past_ms = 0;      // an opened attempt's picture moves once the time is past this
    double _progress_steady = 0.0;   // when it last moved (steady clock)
    std::vector<double> _request_steady;  // when this start's stream was asked for (steady clock)
    QTimer* _motion_timer = nullptr;  // looks at the time while the first picture stands
    QString _reconnect_text;         // "Reconnecting (n/N)" while a reconnect runs
    // The resume point waits for the first picture when it comes earlier.
    std::optional<std::pair<qint64, bool>> _pending_resume;
    // The stream before: when and on which account it ended (the refusal window).
    double _last_stop_steady = -1e300;
    QString _last_stop_account;
    TrackActions* _tracks = nullptr;  // child object
};

}  // namespace orvu
