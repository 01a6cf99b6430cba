#include "player/vlc_engine.h"

#include "core/redact.h"
#include "core/version.h"

#include <QByteArray>
#include <QMetaObject>
#include <QtGlobal>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>
#include <vlc/vlc.h>

namespace orvu {

// Shared between the engine (owner's thread) and libVLC's callbacks (its threads).
struct VlcBridge {
    std::atomic<quint64> generation{1};
    VlcEngine* engine = nullptr;
    QObject* relay = nullptr;
    std::mutex secrets_lock;
    QStringList secrets;
};

namespace {

std::mutex g_sink_lock;
std::function<void(const QString&)> g_log_sink;

const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerOpening, libvlc_MediaPlayerPlaying,          libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped, libvlc_MediaPlayerEndReached,       libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerLengthChanged,
};

EngineState state_of(libvlc_state_t s) {
    switch (s) {
        case libvlc_NothingSpecial: return EngineState::Idle;
        case libvlc_Opening: return EngineState::Opening;
        case libvlc_Buffering: return EngineState::Buffering;
        case libvlc_Playing: return EngineState::Playing;
        case libvlc_Paused: return EngineState::Paused;
        case libvlc_Stopped: return EngineState::Stopped;
        case libvlc_Ended: return EngineState::Ended;
        case libvlc_Error: return EngineState::Error;
    }
    return EngineState::Idle;
}

// Runs on libVLC's threads: builds the event and posts it, nothing else.
void on_vlc_event(const libvlc_event_t* event, void* data) {
    auto* bridge = static_cast<VlcBridge*>(data);
    if (!bridge || !bridge->relay) return;
    EngineEvent ev;
    switch (event->type) {
        case libvlc_MediaPlayerOpening: ev.state = EngineState::Opening; break;
        case libvlc_MediaPlayerPlaying: ev.state = EngineState::Playing; break;
        case libvlc_MediaPlayerPaused: ev.state = EngineState::Paused; break;
        case libvlc_MediaPlayerStopped: ev.state = EngineState::Stopped; break;
        case libvlc_MediaPlayerEndReached: ev.state = EngineState::Ended; break;
        case libvlc_MediaPlayerEncounteredError: ev.state = EngineState::Error; break;
        case libvlc_MediaPlayerLengthChanged:
            ev.kind = EngineEvent::Kind::LengthChanged;
            ev.length_ms = static_cast<qint64>(event->u.media_player_length_changed.new_length);
            break;
        default: return;
    }
    const quint64 generation = bridge->generation.load();
    VlcEngine* engine = bridge->engine;
    QMetaObject::invokeMethod(
        bridge->relay, [engine, generation, ev] { engine->_on_posted(generation, ev); }, Qt::QueuedConnection);
}

// libVLC's errors reach the console (redacted) only when ORVU_VLC_LOG is set;
// they are mostly routine (probed outputs, missing session bus).
bool console_log_wanted() {
    static const bool wanted = qEnvironmentVariableIsSet("ORVU_VLC_LOG");
    return wanted;
}

// Runs on libVLC's threads. Nothing is even formatted unless the console or
// a test listens.
void on_vlc_log(void* data, int level, const libvlc_log_t*, const char* fmt, va_list args) {
    std::function<void(const QString&)> sink;
    {
        std::lock_guard<std::mutex> guard(g_sink_lock);
        sink = g_log_sink;
    }
    const bool console = level >= LIBVLC_ERROR && console_log_wanted();
    if (!console && !sink) return;
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    auto* bridge = static_cast<VlcBridge*>(data);
    QStringList secrets;
    if (bridge) {
        std::lock_guard<std::mutex> guard(bridge->secrets_lock);
        secrets = bridge->secrets;
    }
    const QString line = redact(QString::fromUtf8(buf), secrets);
    if (sink) sink(line);
    if (console) std::fprintf(stderr, "[libVLC] %s\n", line.toUtf8().constData());
}

}  // namespace

void VlcEngine::_on_posted(quint64 generation, const EngineEvent& event) {
    if (!_bridge || generation != _bridge->generation.load()) return;
    deliver(event);
}

VlcEngine::VlcEngine(const QStringList& args) : _relay(new QObject), _bridge(new VlcBridge) {
    _bridge->engine = this;
    _bridge->relay = _relay.get();
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(args.size()));
    std::vector<const char*> argv;
    for (const QString& a : args) {
        if (a.isEmpty()) continue;
        storage.push_back(a.toUtf8());
        argv.push_back(storage.back().constData());
    }
    _instance = libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
    if (!_instance) return;
    libvlc_log_set(_instance, &on_vlc_log, _bridge.get());
    _player = libvlc_media_player_new(_instance);
    if (!_player) return;
    _attach_events();
}

VlcEngine::~VlcEngine() {
    _detach_events();  // no callback runs after this returns
    if (_player) {
        libvlc_media_player_stop(_player);
        libvlc_media_player_release(_player);
        _player = nullptr;
    }
    if (_instance) {
        libvlc_log_unset(_instance);
        libvlc_release(_instance);
        _instance = nullptr;
    }
    _relay.reset();  // drops events still queued
}

void VlcEngine::_attach_events() {
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(_player);
    if (!em) return;
    for (libvlc_event_type_t type : kEvents) libvlc_event_attach(em, type, &on_vlc_event, _bridge.get());
    _events_attached = true;
}

void VlcEngine::_detach_events() {
    if (!_events_attached || !_player) return;
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(_player);
    if (em)
        for (libvlc_event_type_t type : kEvents) libvlc_event_detach(em, type, &on_vlc_event, _bridge.get());
    _events_attached = false;
}

void VlcEngine::set_user_agent(const QString& app_name, const QString& http_agent) {
    if (_instance) libvlc_set_user_agent(_instance, app_name.toUtf8().constData(), http_agent.toUtf8().constData());
}

void VlcEngine::set_app_id(const QString& id, const QString& version, const QString& icon) {
    if (_instance)
        libvlc_set_app_id(_instance, id.toUtf8().constData(), version.toUtf8().constData(), icon.toUtf8().constData());
}

void VlcEngine::set_log_secrets(const QStringList& secrets) {
    std::lock_guard<std::mutex> guard(_bridge->secrets_lock);
    _bridge->secrets = secrets;
}

void VlcEngine::set_log_sink_for_tests(std::function<void(const QString&)> sink) {
    std::lock_guard<std::mutex> guard(g_sink_lock);
    g_log_sink = std::move(sink);
}

quint64 VlcEngine::generation() const { return _bridge->generation.load(); }

bool VlcEngine::set_media(const QString& url, const QStringList& options) {
    if (!_player) return false;
    libvlc_media_player_stop(_player);  // its events still carry the old generation
    _bridge->generation.fetch_add(1);
    libvlc_media_t* media = libvlc_media_new_location(_instance, url.toUtf8().constData());
    if (!media) return false;
    for (const QString& option : options) libvlc_media_add_option(media, option.toUtf8().constData());
    libvlc_media_player_set_media(_player, media);
    libvlc_media_release(media);  // the player holds its own reference
    return true;
}

bool VlcEngine::play() {
    if (!_player) return false;
    // libVLC keeps an ended or failed input until it is stopped, and play()
    // would only message that dead input: stop first so the media starts anew.
    const libvlc_state_t s = libvlc_media_player_get_state(_player);
    if (s == libvlc_Ended || s == libvlc_Error) {
        libvlc_media_player_stop(_player);
        _bridge->generation.fetch_add(1);
    }
    return libvlc_media_player_play(_player) == 0;
}

void VlcEngine::set_pause(bool paused) {
    if (_player) libvlc_media_player_set_pause(_player, paused ? 1 : 0);
}

void VlcEngine::toggle_pause() {
    if (_player) libvlc_media_player_pause(_player);
}

void VlcEngine::stop() {
    if (!_player) return;
    libvlc_media_player_stop(_player);
    _bridge->generation.fetch_add(1);
}

EngineState VlcEngine::state() const {
    return _player ? state_of(libvlc_media_player_get_state(_player)) : EngineState::Idle;
}

bool VlcEngine::is_playing() const { return _player && libvlc_media_player_is_playing(_player) != 0; }

qint64 VlcEngine::time() const { return _player ? static_cast<qint64>(libvlc_media_player_get_time(_player)) : -1; }

void VlcEngine::set_time(qint64 ms) {
    if (_player) libvlc_media_player_set_time(_player, static_cast<libvlc_time_t>(ms));
}

qint64 VlcEngine::length() const {
    return _player ? static_cast<qint64>(libvlc_media_player_get_length(_player)) : -1;
}

double VlcEngine::position() const {
    return _player ? static_cast<double>(libvlc_media_player_get_position(_player)) : -1.0;
}

void VlcEngine::set_position(double pos) {
    if (_player) libvlc_media_player_set_position(_player, static_cast<float>(pos));
}

float VlcEngine::rate() const { return _player ? libvlc_media_player_get_rate(_player) : 1.0f; }

bool VlcEngine::set_rate(float rate) { return _player && libvlc_media_player_set_rate(_player, rate) == 0; }

int VlcEngine::volume() const { return _player ? libvlc_audio_get_volume(_player) : -1; }

bool VlcEngine::set_volume(int volume) { return _player && libvlc_audio_set_volume(_player, volume) == 0; }

bool VlcEngine::is_muted() const { return _player && libvlc_audio_get_mute(_player) == 1; }

void VlcEngine::set_mute(bool muted) {
    if (_player) libvlc_audio_set_mute(_player, muted ? 1 : 0);
}

void VlcEngine::set_audio_delay(qint64 us) {
    if (_player) libvlc_audio_set_delay(_player, static_cast<int64_t>(us));
}

void VlcEngine::set_window(quintptr native_id) {
    if (_player) libvlc_media_player_set_xwindow(_player, static_cast<uint32_t>(native_id));
}

void VlcEngine::set_input_enabled(bool mouse, bool keys) {
    if (!_player) return;
    libvlc_video_set_mouse_input(_player, mouse ? 1 : 0);
    libvlc_video_set_key_input(_player, keys ? 1 : 0);
}

void VlcEngine::set_aspect_ratio(const QString& ratio) {
    if (!_player) return;
    if (ratio.isEmpty()) {
        libvlc_video_set_aspect_ratio(_player, nullptr);
    } else {
        const QByteArray r = ratio.toUtf8();
        libvlc_video_set_aspect_ratio(_player, r.constData());
    }
}

void VlcEngine::set_scale(float factor) {
    if (_player) libvlc_video_set_scale(_player, factor);
}

void VlcEngine::set_crop_geometry(const QString& geometry) {
    if (!_player) return;
    if (geometry.isEmpty()) {
        libvlc_video_set_crop_geometry(_player, nullptr);
    } else {
        const QByteArray g = geometry.toUtf8();
        libvlc_video_set_crop_geometry(_player, g.constData());
    }
}

void VlcEngine::set_deinterlace(const QString& mode) {
    if (!_player) return;
    if (mode.isEmpty()) {
        libvlc_video_set_deinterlace(_player, nullptr);
    } else {
        const QByteArray m = mode.toUtf8();
        libvlc_video_set_deinterlace(_player, m.constData());
    }
}

void VlcEngine::set_spu_delay(qint64 us) {
    if (_player) libvlc_video_set_spu_delay(_player, static_cast<int64_t>(us));
}

void VlcEngine::set_spu(int track_id) {
    if (_player) libvlc_video_set_spu(_player, track_id);
}

QSize VlcEngine::video_size() const {
    unsigned w = 0;
    unsigned h = 0;
    if (!_player || libvlc_video_get_size(_player, 0, &w, &h) != 0) return {};
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

std::unique_ptr<VlcEngine> make_app_vlc_engine(const QStringList& args) {
    auto engine = std::make_unique<VlcEngine>(args);
    if (!engine->is_valid()) return nullptr;
    engine->set_user_agent(QString::fromUtf8(APP_NAME), QStringLiteral("IPTVSmartersPro"));
    engine->set_app_id(QStringLiteral("com.orvu.player"), QString::fromUtf8(APP_VERSION), QStringLiteral("icon"));
    return engine;
}

}  // namespace orvu
