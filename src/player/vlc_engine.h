#pragma once
// The libVLC engine: one instance and its media players behind the
// PlaybackEngine interface.
//
// Players. A stream plays in the current player. Without spare windows that
// is always the one player made with the engine. With spare windows
// (set_spare_windows) a new stream starts in a player that is not busy
// stopping, each player drawing into a window of its own, while the player
// before it stops on its own worker; the new player's window is brought to
// the front with the new stream's first picture. A player whose stop has
// finished (or that never played) is reused first, so a start after a
// settled stop takes the same player and window as before. The settings of
// the surface and the sound (window, input, aspect, scale, crop,
// deinterlacing, volume, mute, subtitle style) follow the current player.
//
// Threads. The calls that wait for libVLC's own threads (stopping a stream,
// setting a new media, which stops the one before, and releasing a player)
// run on the player's worker, in one ordered queue per player
// (VlcCommandQueue), so the owner's thread (the GUI thread) returns at once:
// on one player, a new play runs only after the stop before it has finished.
// Every other call runs at once on the owner's thread while the current
// player's queue is idle, and joins that queue behind the pending transport
// calls otherwise, so the order of all calls on a player stays the order in
// which they were made. While the queue is busy the readers answer for the
// latest request (a stopped stream reads as stopped, a requested one as
// opening, position and picture as unknown).
//
// Events. libVLC's callbacks run on its own threads and only post to the
// engine's relay object (queued), stamped with the stream generation of
// their player's latest transport call; the engine drops those of a stream
// that has been replaced or stopped since, and holds the current stream's
// events back until its queue is idle, so a listener reading the engine sees
// the stream the event speaks of.
//
// Closing. The destructor queues the release of every player (and, after
// the last, of the instance) and waits for the queues to run dry, at most
// close_timeout_ms() in all; past that the workers finish on their own,
// held by the queue's list of left workers (joined once they have ended, or
// at exit within a bound), and the program goes on.
//
// Adding a call: a setter goes through _call() (stream_bound when it acts on
// the current input, such as a seek, a delay or a track), a reader answers
// from _requested while _busy(). A setting of the player itself is also kept
// in _surface, so a player that becomes current gets it. libVLC's log goes
// through our own callback, which keeps errors only and redacts them (stream
// addresses carry the provider's credentials). No widget headers.
#include "player/engine.h"
#include "player/vlc_command_queue.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace orvu {

// The debug switch (an environment variable) that lets libVLC's messages and
// those of the libraries under it (the sound library's, ALSA, and the Wayland
// client's) reach the terminal: "debug", "notice" or "warning" for libVLC's
// from that level up, any other value (e.g. 1) for its errors; the
// libraries' lines at any value. Unset, all stay quiet.
inline constexpr const char* VLC_LOG_SWITCH = "ORVU_VLC_LOG";

struct VlcBridge;
struct VlcPlayerBridge;

// A stop that a new stream on another player waits for, so the two never
// hold a connection to the same account at once. Released when the stop has
// run, or when its command was dropped unrun (a newer stream took the
// player, and its own start stops the stream first).
struct VlcStopLatch {
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    void release() {
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        done_cv.notify_all();
    }
    bool released() {
        std::lock_guard<std::mutex> guard(lock);
        return done;
    }
    bool wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> guard(lock);
        return done_cv.wait_until(guard, deadline, [this] { return done; });
    }
};

// Releases its latch when it goes (with the command that holds it).
struct VlcStopRelease {
    std::shared_ptr<VlcStopLatch> latch;
    explicit VlcStopRelease(std::shared_ptr<VlcStopLatch> l) : latch(std::move(l)) {}
    ~VlcStopRelease() {
        if (latch) latch->release();
    }
    VlcStopRelease(const VlcStopRelease&) = delete;
    VlcStopRelease& operator=(const VlcStopRelease&) = delete;
};

// What a line of libVLC's log told about the current stream.
struct VlcLogFact {
    int http_status = 0;      // "HTTP <status> error"
    bool connect_failed = false;
    bool unopenable = false;  // the input could not be opened
    bool read_failed = false;  // a seek or read of the stream failed
    int response_status = 0;  // a 2xx answer's status (0: none in this line)
    bool ranges = false;      // that answer allows byte ranges
    bool paused_at_end = false;  // a film opened with ":play-and-pause" was paused at its end
};

// Stops |player| (on its worker). libVLC's stop of a stream that began less
// than its network caching ago waits until that much stream time has passed
// (up to a second with the default caching), holding the stream's connection
// all the while: the stream is run fast for the moment of its stop, so it is
// over at once. The player gets |rate| back for its next stream.
void stop_at_once(libvlc_media_player_t* player, float rate);

class VlcEngine final : public PlaybackEngine {
public:
    static constexpr int kDefaultCloseTimeoutMs = 4000;

    // Creates the instance from |args| and its media player; is_valid() is
    // false when libVLC refuses the arguments.
    explicit VlcEngine(const QStringList& args);
    ~VlcEngine() override;
    VlcEngine(const VlcEngine&) = delete;
    VlcEngine& operator=(const VlcEngine&) = delete;

    bool is_valid() const { return _instance && _player; }
    libvlc_instance_t* instance() const { return _instance; }
    // The current player.
    libvlc_media_player_t* native_player() const { return _player; }
    // Players made so far (one, plus one per spare window taken into use).
    int player_count() const { return static_cast<int>(_slots.size()); }
    // The window the current player draws into, and the one in front.
    quintptr current_window() const;
    quintptr front_window() const;

    // The application name and default HTTP user agent, and the application
    // id; failures are ignored.
    void set_user_agent(const QString& app_name, const QString& http_agent);
    void set_app_id(const QString& id, const QString& version, const QString& icon);

    // Texts masked in every log line kept (the provider's user name and password).
    void set_log_secrets(const QStringList& secrets);
    // Test seam: receives every libVLC log line (any level), already
    // redacted, and every line of the libraries under it ("ALSA: ...",
    // "Wayland: ..."). Empty function: none. Process-wide.
    static void set_log_sink_for_tests(std::function<void(const QString&)> sink);

    // The current stream generation (raised by set_media, stop and a play
    // that starts an ended stream again).
    quint64 generation() const { return _generation; }
    // True while transport calls are queued or running on any player's worker.
    bool busy() const;

    // How long the destructor waits for the queue to run dry.
    int close_timeout_ms() const { return _close_timeout_ms; }
    void set_close_timeout_ms(int ms) { _close_timeout_ms = ms; }
    // Test seam: runs |fn| on the current player's worker, in order with the
    // other calls.
    void run_on_worker_for_tests(std::function<void()> fn);
    // Worker threads not yet ended, process-wide (for tests).
    static int live_workers() { return VlcCommandQueue::live_workers(); }

    // ---- PlaybackEngine ----
    bool set_media(const QString& url, const QStringList& options) override;
    bool play() override;
    void set_pause(bool paused) override;
    void toggle_pause() override;
    void stop() override;
    EngineState state() const override;
    bool is_playing() const override;
    qint64 time() const override;
    void set_time(qint64 ms) override;
    qint64 length() const override;
    double position() const override;
    void set_position(double pos) override;
    float rate() const override;
    bool set_rate(float rate) override;
    int volume() const override;
    bool set_volume(int volume) override;
    bool is_muted() const override;
    void set_mute(bool muted) override;
    void set_audio_delay(qint64 us) override;
    void set_window(quintptr native_id) override;
    void set_spare_windows(const QList<quintptr>& ids, std::function<void(quintptr)> bring_to_front) override;
    void set_input_enabled(bool mouse, bool keys) override;
    void set_aspect_ratio(const QString& ratio) override;
    void set_scale(float factor) override;
    void set_crop_geometry(const QString& geometry) override;
    void set_deinterlace(const QString& mode) override;
    void set_spu_delay(qint64 us) override;
    bool set_spu(int track_id) override;
    QSize video_size() const override;
    // Tracks, delays, subtitle files and the live style (vlc_engine_tracks.cpp).
    QList<TrackDescription> spu_tracks() const override;
    int current_spu() const override;
    QList<TrackDescription> audio_tracks() const override;
    int current_audio_track() const override;
    bool set_audio_track(int track_id) override;
    qint64 spu_delay() const override;
    qint64 audio_delay() const override;
    bool add_subtitle_slave(const QString& uri) override;
    bool set_subtitle_file(const QString& path) override;
    bool apply_subtitle_style(const std::vector<SubtitleStyleVariable>& variables) override;
    // Diagnostics and tests: an integer style variable as the media player,
    // or the player's current input, holds it now; none when it is not set
    // there or libvlccore cannot be reached.
    std::optional<qint64> player_style_variable(const char* name) const;
    std::optional<qint64> input_style_variable(const char* name) const;

    bool can_seek() const override;
    int video_track_count() const override;
    StreamFault fault() const override;

    // An account whose provider refused a stream while another of its
    // streams was still stopping allows one connection at a time: from then
    // on a new stream of that account opens only once every stream of it on
    // the other players has stopped (at most this long; past that it goes
    // ahead, and a refusal gets the controller's new try). Other accounts
    // never wait: their new stream starts while the old one stops.
    // (The account: stream_account in player/playback_items.h.)
    static constexpr int kCloseBeforeOpenMs = 1500;
    void expect_one_connection(const QString& account) override;
    bool one_connection(const QString& account) const { return _one_connection.contains(account); }

    // Internal, on the owner's thread: a posted libVLC event of player
    // |slot| (dropped unless |generation| is still the current one), a fact
    // from the log, and a queue running dry.
    void on_posted_event(quint64 generation, const EngineEvent& event, int slot);
    void on_log_fact(quint64 generation, const VlcLogFact& fact);
    void on_queue_drained();

private:
    // What the latest requests asked for; the readers' answers while busy.
    struct Requested {
        EngineState state = EngineState::Idle;
        int volume = -1;  // never set: unknown
        bool muted = false;
        float rate = 1.0f;
        // Tracks and delays of the requested stream (a new media resets them).
        int spu = -1;
        int audio_track = -1;
        qint64 spu_delay_us = 0;
        qint64 audio_delay_us = 0;
    };

    // The settings of the player itself that a player becoming current gets
    // (none set: the player keeps its own).
    struct Surface {
        std::optional<std::pair<bool, bool>> input;  // mouse, keys
        std::optional<QByteArray> aspect;  // empty: the source's ratio
        std::optional<float> scale;
        std::optional<QByteArray> crop;
        std::optional<QByteArray> deinterlace;
        std::optional<std::vector<SubtitleStyleVariable>> style;
    };

    // One media player, the window it draws into and its worker.
    struct Slot {
        libvlc_media_player_t* player = nullptr;
        quintptr window = 0;
        std::shared_ptr<VlcPlayerBridge> bridge;
        std::unique_ptr<VlcCommandQueue> queue;
        quint64 retired = 0;  // when it stopped being current (older first)
        QString account;      // of the stream set on it last
        std::shared_ptr<VlcStopLatch> stopped;  // released when its last stop has finished (or was dropped)
        // A new stop of this player: |stopped| is a new latch, released when
        // the holder returned goes (with the worker's call that stops it).
        std::shared_ptr<VlcStopRelease> arm_stop() {
            stopped = std::make_shared<VlcStopLatch>();
            return std::make_shared<VlcStopRelease>(stopped);
        }
    };

    // Makes a player with its worker; false when libVLC refuses.
    bool _add_slot(quintptr window);
    // The player for a new stream: the current one when it is free, else
    // one that is not busy, a new one, or the one retired longest ago.
    size_t _pick_slot();
    // Makes |index| current: the current player stops on its worker, and the
    // new one gets the window and the surface settings first.
    void _switch_to(size_t index);
    // A new stream generation: the events and facts of the one before are dropped.
    quint64 _next_generation();
    bool _busy() const;  // the current player's queue
    VlcCommandQueue& _queue() const { return *_slots[_current]->queue; }

    // Runs |fn| on the player now when the queue is idle, else queues it.
    void _call(std::function<void(libvlc_media_player_t*)> fn, bool stream_bound);
    void _flush_held();
    // |event| as the listener sees it: the pause at a film's end is its end.
    EngineEvent _seen(EngineEvent event);

    libvlc_instance_t* _instance = nullptr;
    libvlc_media_player_t* _player = nullptr;  // the current slot's
    std::unique_ptr<QObject> _relay;  // receives the posted events on the owner's thread
    std::shared_ptr<VlcBridge> _bridge;
    std::vector<std::unique_ptr<Slot>> _slots;
    size_t _current = 0;
    size_t _front = 0;  // the slot whose window is in front
    quint64 _retire_count = 0;
    QList<quintptr> _spare_windows;
    std::function<void(quintptr)> _bring_to_front;
    quint64 _generation = 1;  // the owner's view: the latest request's stream
    Requested _requested;
    Surface _surface;
    std::vector<std::pair<quint64, EngineEvent>> _held;  // current-stream events waiting for an idle queue
    // What the log told about the current stream.
    StreamFault _fault;
    bool _ranges_refused = false;  // its server answered without byte ranges
    // The end of a film opened with ":play-and-pause": libVLC pauses on its
    // last picture instead of ending. The log tells that pause; one that
    // nobody asked for is the end (reported as Ended from then on).
    bool _pause_asked = false;    // the latest pause request of this stream was a pause
    bool _end_logged = false;     // libVLC logged the pause at the end, no seek since
    bool _paused_at_end = false;  // the pause delivered last was that one
    QStringList _one_connection;   // accounts that allow one connection at a time
    int _close_timeout_ms = kDefaultCloseTimeoutMs;
};

// The program's engine: an instance from |args| with the user agent
// (APP_NAME, "IPTVSmartersPro") and application id ("com.orvu.player", the
// program version, "icon"). Null when libVLC refuses the arguments.
std::unique_ptr<VlcEngine> make_app_vlc_engine(const QStringList& args);

}  // namespace orvu
