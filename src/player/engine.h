#pragma once
// The small interface the player drives a media engine through: the state,
// the transport calls, a few video-surface settings, and state events.
// One real implementation (VlcEngine, over libVLC) and a fake for tests.
// Header only, no widget headers.
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace orvu {

// The engine's state, as libVLC reports it.
enum class EngineState { Idle, Opening, Buffering, Playing, Paused, Stopped, Ended, Error };

inline const char* engine_state_name(EngineState s) {
    switch (s) {
        case EngineState::Idle: return "idle";
        case EngineState::Opening: return "opening";
        case EngineState::Buffering: return "buffering";
        case EngineState::Playing: return "playing";
        case EngineState::Paused: return "paused";
        case EngineState::Stopped: return "stopped";
        case EngineState::Ended: return "ended";
        case EngineState::Error: return "error";
    }
    return "?";
}

// What the engine reports about the current stream. Events are delivered on
// the thread that owns the engine (the GUI thread), never from the engine's
// own threads, and only for the stream set by the latest set_media: events of
// a stream that has been replaced or stopped are dropped.
// The kind of an elementary stream (a track) of the stream.
enum class TrackKind { Unknown, Audio, Video, Text };

struct EngineEvent {
    // VideoOutput: the number of video outputs changed; the first one comes
    // with the stream's first decoded picture. Buffering: the engine began
    // to fill its buffer (cache below 100) or has filled it (100); only the
    // changes between the two are reported. TrackAdded: the stream gained a
    // track of |track| kind.
    enum class Kind { StateChanged, LengthChanged, VideoOutput, Buffering, TrackAdded };
    Kind kind = Kind::StateChanged;
    EngineState state = EngineState::Idle;  // StateChanged
    qint64 length_ms = 0;                   // LengthChanged
    int video_outputs = 0;                  // VideoOutput
    float cache = 0.0f;                     // Buffering: 0..100
    TrackKind track = TrackKind::Unknown;   // TrackAdded
};

// What the engine learnt about the current stream's trouble, from the
// server's answers and the engine's own reports: why it did not open, or why
// it stopped. Reset by every new stream.
struct StreamFault {
    int http_status = 0;          // the server's error status (400 and up); 0: none seen
    bool connect_failed = false;  // the server could not be reached (or the connection broke)
    bool unopenable = false;      // what arrived could not be opened as media
    bool read_failed = false;     // a read or a seek of the opened stream failed
    qint64 bytes_read = -1;       // bytes received for the stream; -1: unknown
};

// One entry of a track list as the engine names it; id -1 is the engine's
// "no track" entry.
struct TrackDescription {
    int id = -1;
    QString name;
};

// One subtitle style variable of the live restyle, as a 64-bit integer.
struct SubtitleStyleVariable {
    QByteArray name;
    qint64 value = 0;
};

class PlaybackEngine {
public:
    using EventListener = std::function<void(const EngineEvent&)>;

    virtual ~PlaybackEngine() = default;

    // ---- transport ----
    // Makes a media from the address, adds the options in order and sets it on
    // the player (the previous stream is stopped first). False when no media
    // could be made.
    virtual bool set_media(const QString& url, const QStringList& options) = 0;
    // Starts or resumes the media; an ended or failed stream starts again
    // from its beginning.
    virtual bool play() = 0;
    virtual void set_pause(bool paused) = 0;
    virtual void toggle_pause() = 0;
    virtual void stop() = 0;

    // ---- state and position ----
    virtual EngineState state() const = 0;
    virtual bool is_playing() const = 0;
    virtual qint64 time() const = 0;    // ms; -1 when unknown
    virtual void set_time(qint64 ms) = 0;
    virtual qint64 length() const = 0;  // ms; 0 or -1 when unknown
    virtual double position() const = 0;  // 0..1; -1 when unknown
    virtual void set_position(double pos) = 0;
    // Whether a seek in the current stream can work: the stream says it can,
    // and its server honours byte ranges. False while unknown.
    virtual bool can_seek() const { return true; }
    // The current stream's video tracks; -1 while unknown.
    virtual int video_track_count() const { return -1; }
    // What went wrong with the current stream, as far as the engine knows.
    virtual StreamFault fault() const { return {}; }
    // The provider of |account| (player/playback_items.h: stream_account)
    // allows one stream connection at a time: an engine that stops a stream
    // while the next one starts lets the old one go first from now on.
    virtual void expect_one_connection(const QString& account) { Q_UNUSED(account); }
    virtual float rate() const = 0;
    virtual bool set_rate(float rate) = 0;

    // ---- audio ----
    virtual int volume() const = 0;  // 0..100 (more with boost); -1 when unknown
    virtual bool set_volume(int volume) = 0;
    virtual bool is_muted() const = 0;
    virtual void set_mute(bool muted) = 0;
    virtual void set_audio_delay(qint64 us) = 0;

    // ---- video surface ----
    // The native window (X11 window id here) the picture is drawn into.
    virtual void set_window(quintptr native_id) = 0;
    // Spare native windows at the same place as set_window's, one for each
    // further player an engine may run: a new stream can then start in one
    // of them while the stream before it still stops, and |bring_to_front|
    // (called on the owner's thread) puts the window whose stream shows its
    // first picture in front of the others. An engine with one player keeps
    // to set_window's window.
    virtual void set_spare_windows(const QList<quintptr>& ids, std::function<void(quintptr)> bring_to_front) {
        Q_UNUSED(ids);
        Q_UNUSED(bring_to_front);
    }
    // Whether the engine itself handles mouse and key input on its window.
    virtual void set_input_enabled(bool mouse, bool keys) = 0;
    // "W:H"; empty for the source's own ratio.
    virtual void set_aspect_ratio(const QString& ratio) = 0;
    virtual void set_scale(float factor) = 0;
    // Empty for no crop.
    virtual void set_crop_geometry(const QString& geometry) = 0;
    // "" switches deinterlacing off.
    virtual void set_deinterlace(const QString& mode) = 0;
    virtual void set_spu_delay(qint64 us) = 0;
    // Subtitle track id; -1 switches subtitles off. False when the engine
    // refused it.
    virtual bool set_spu(int track_id) = 0;
    // The picture's size; empty when unknown.
    virtual QSize video_size() const = 0;

    // ---- tracks (player/vlc_engine_tracks.cpp for the real engine) ----
    // The lists in the engine's order, the "no track" entry (-1) included
    // where the engine lists one; empty while unknown.
    virtual QList<TrackDescription> spu_tracks() const = 0;
    virtual int current_spu() const = 0;  // -1: none shown
    virtual QList<TrackDescription> audio_tracks() const = 0;
    virtual int current_audio_track() const = 0;
    virtual bool set_audio_track(int track_id) = 0;
    // Current delays in microseconds.
    virtual qint64 spu_delay() const = 0;
    virtual qint64 audio_delay() const = 0;
    // Adds a subtitle file (a file:// address) to the playing stream and
    // selects it; true when the engine accepted the request (the track shows
    // up later, when the file has been read).
    virtual bool add_subtitle_slave(const QString& uri) = 0;
    // The older way of the same, with a plain local path.
    virtual bool set_subtitle_file(const QString& path) = 0;
    // Writes the subtitle style variables on the engine's objects, so a
    // running stream can pick them up; false when that is not possible here.
    virtual bool apply_subtitle_style(const std::vector<SubtitleStyleVariable>& variables) = 0;

    // ---- events ----
    void set_event_listener(EventListener listener) { _listener = std::move(listener); }

protected:
    void deliver(const EngineEvent& event) const {
        if (_listener) _listener(event);
    }

private:
    EventListener _listener;
};

}  // namespace orvu
