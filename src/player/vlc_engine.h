#pragma once
// The libVLC engine: one instance and one media player behind the
// PlaybackEngine interface. libVLC's callbacks run on its own threads and only
// post to the engine's relay object (queued), stamped with the stream
// generation current when they were raised; the engine drops those of a
// stream that has been replaced or stopped. libVLC's log goes through our own
// callback, which keeps errors only and redacts them (stream addresses carry
// the provider's credentials). No widget headers.
#include "player/engine.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace orvu {

struct VlcBridge;

class VlcEngine final : public PlaybackEngine {
public:
    // Creates the instance from |args| and its media player; is_valid() is
    // false when libVLC refuses the arguments.
    explicit VlcEngine(const QStringList& args);
    ~VlcEngine() override;
    VlcEngine(const VlcEngine&) = delete;
    VlcEngine& operator=(const VlcEngine&) = delete;

    bool is_valid() const { return _instance && _player; }
    libvlc_instance_t* instance() const { return _instance; }
    libvlc_media_player_t* native_player() const { return _player; }

    // The application name and default HTTP user agent, and the application
    // id; failures are ignored.
    void set_user_agent(const QString& app_name, const QString& http_agent);
    void set_app_id(const QString& id, const QString& version, const QString& icon);

    // Texts masked in every log line kept (the provider's user name and password).
    void set_log_secrets(const QStringList& secrets);
    // Test seam: receives every libVLC log line (any level), already redacted.
    // Empty function: none. Process-wide.
    static void set_log_sink_for_tests(std::function<void(const QString&)> sink);

    // The current stream generation (raised by set_media and stop).
    quint64 generation() const;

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
    void set_input_enabled(bool mouse, bool keys) override;
    void set_aspect_ratio(const QString& ratio) override;
    void set_scale(float factor) override;
    void set_crop_geometry(const QString& geometry) override;
    void set_deinterlace(const QString& mode) override;
    void set_spu_delay(qint64 us) override;
    void set_spu(int track_id) override;
    QSize video_size() const override;

    // Internal: a posted libVLC event arriving on the owner's thread; dropped
    // unless |generation| is still the current one.
    void _on_posted(quint64 generation, const EngineEvent& event);

private:
    void _attach_events();
    void _detach_events();

    libvlc_instance_t* _instance = nullptr;
    libvlc_media_player_t* _player = nullptr;
    std::unique_ptr<QObject> _relay;  // receives the posted events on the owner's thread
    std::unique_ptr<VlcBridge> _bridge;
    bool _events_attached = false;
};

// The program's engine: an instance from |args| with the user agent
// (APP_NAME, "IPTVSmartersPro") and application id ("com.orvu.player", the
// program version, "icon"). Null when libVLC refuses the arguments.
std::unique_ptr<VlcEngine> make_app_vlc_engine(const QStringList& args);

}  // namespace orvu
