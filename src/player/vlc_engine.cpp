#include "player/vlc_engine.h"

#include "core/redact.h"
#include "core/version.h"
#include "player/playback_items.h"
#include "platform/memory.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vlc/vlc.h>

namespace orvu {

// Shared between the engine (owner's thread), its worker and libVLC's
// callbacks (its threads). It outlives the engine while a worker left behind
// by a timed-out close or a callback may still use it.
struct VlcBridge {
    std::mutex relay_lock;
    VlcEngine* engine = nullptr;  // valid while relay is set
    QObject* relay = nullptr;     // null once the engine is closing
    std::mutex secrets_lock;
    QStringList secrets;
    // The owner's current stream generation, stamped on what libVLC's log
    // tells about a stream (the log names no player).
    std::atomic<quint64> owner_generation{1};

    // Posts |fn| to the engine's thread, unless the engine is closing.
    template <typename Fn>
    void post(Fn&& fn) {
        std::lock_guard<std::mutex> guard(relay_lock);
        if (relay) QMetaObject::invokeMethod(relay, std::forward<Fn>(fn), Qt::QueuedConnection);
    }
    void close() {
        std::lock_guard<std::mutex> guard(relay_lock);
        relay = nullptr;
        engine = nullptr;
    }
};

// One player's part of the bridge, handed to libVLC's event callbacks.
struct VlcPlayerBridge {
    std::shared_ptr<VlcBridge> shared;
    int slot = 0;
    std::atomic<quint64> generation{1};  // stamped on events: the worker's latest transport call
    // The buffering reported last for this generation: 0 none, 1 filling, 2 filled.
    std::atomic<int> buffering{0};
    void set_generation(quint64 g) {
        generation.store(g);
        buffering.store(0);
    }
};


namespace {

std::mutex g_sink_lock;
std::function<void(const QString&)> g_log_sink;

const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerOpening,         libvlc_MediaPlayerPlaying,       libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped,         libvlc_MediaPlayerEndReached,    libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerLengthChanged,   libvlc_MediaPlayerVout,          libvlc_MediaPlayerBuffering,
    libvlc_MediaPlayerESAdded,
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
    auto* player_bridge = static_cast<VlcPlayerBridge*>(data);
    if (!player_bridge) return;
    VlcBridge* bridge = player_bridge->shared.get();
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
        case libvlc_MediaPlayerVout:
            ev.kind = EngineEvent::Kind::VideoOutput;
            ev.video_outputs = event->u.media_player_vout.new_count;
            break;
        case libvlc_MediaPlayerBuffering: {
            // Many a second while it fills: only the change between filling
            // and filled goes on.
            const float cache = event->u.media_player_buffering.new_cache;
            const int now = cache < 100.0f ? 1 : 2;
            if (player_bridge->buffering.exchange(now) == now) return;
            ev.kind = EngineEvent::Kind::Buffering;
            ev.cache = cache;
            break;
        }
        case libvlc_MediaPlayerESAdded:
            ev.kind = EngineEvent::Kind::TrackAdded;
            switch (event->u.media_player_es_changed.i_type) {
                case libvlc_track_audio: ev.track = TrackKind::Audio; break;
                case libvlc_track_video: ev.track = TrackKind::Video; break;
                case libvlc_track_text: ev.track = TrackKind::Text; break;
                default: ev.track = TrackKind::Unknown; break;
            }
            break;
        default: return;
    }
    const quint64 generation = player_bridge->generation.load();
    const int slot = player_bridge->slot;
    std::lock_guard<std::mutex> guard(bridge->relay_lock);
    if (!bridge->relay) return;
    VlcEngine* engine = bridge->engine;
    QMetaObject::invokeMethod(
        bridge->relay, [engine, generation, ev, slot] { engine->on_posted_event(generation, ev, slot); },
        Qt::QueuedConnection);
}

// libVLC's messages and those of the libraries under it reach the terminal
// only when the debug switch ORVU_VLC_LOG is set: "debug", "notice" or
// "warning" show libVLC's messages from that level up, any other value its
// errors; the libraries' lines show at any value. Without it all stay quiet:
// they are mostly routine (probed outputs, a missing session bus, no sound
// device).
constexpr int CONSOLE_OFF = 1000;
int console_level_for(const QByteArray& value, bool set) {
    if (!set) return CONSOLE_OFF;
    const QByteArray v = value.trimmed().toLower();
    if (v == "debug") return LIBVLC_DEBUG;
    if (v == "notice" || v == "info") return LIBVLC_NOTICE;
    if (v == "warning") return LIBVLC_WARNING;
    return LIBVLC_ERROR;
}
int console_level() {
    static const int level =
        console_level_for(qgetenv(VLC_LOG_SWITCH), qEnvironmentVariableIsSet(VLC_LOG_SWITCH));
    return level;
}
bool console_log_wanted() { return console_level() != CONSOLE_OFF; }

std::function<void(const QString&)> test_sink() {
    std::lock_guard<std::mutex> guard(g_sink_lock);
    return g_log_sink;
}

// What one log line tells about the stream: the few lines of libVLC's
// network access and input that name a server's answer or a failure, found
// by their format text before anything is formatted.
bool read_log_fact(int level, const char* fmt, va_list args, VlcLogFact& fact) {
    if (!fmt) return false;
    if (std::strcmp(fmt, "pausing at EOF (pause after each)") == 0) {
        fact.paused_at_end = true;
        return true;
    }
    if (level >= LIBVLC_ERROR) {
        if (std::strcmp(fmt, "HTTP %d error") == 0) {
            va_list copy;
            va_copy(copy, args);
            fact.http_status = va_arg(copy, int);
            va_end(copy);
            return fact.http_status >= 400;
        }
        if (std::strcmp(fmt, "HTTP connection failure") == 0) {
            fact.connect_failed = true;
            return true;
        }
        if (std::strncmp(fmt, "VLC is unable to open the MRL", 29) == 0 ||
            std::strcmp(fmt, "Your input can't be opened") == 0) {
            fact.unopenable = true;
            return true;
        }
        if (std::strncmp(fmt, "cannot seek", 11) == 0 || std::strcmp(fmt, "read error: %s") == 0) {
            fact.read_failed = true;
            return true;
        }
        return false;
    }
    if (std::strncmp(fmt, "incoming response:", 18) != 0) return false;
    // The answer's head: its status line and whether it allows byte ranges.
    char buf[2048];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    const QByteArray head = QByteArray(buf).toLower();
    const int http = head.indexOf("http/1.");
    if (http < 0) return false;
    const int status = head.mid(http + 9, 3).toInt();
    if (status < 200 || status >= 300) return false;  // redirects and errors say nothing of ranges
    fact.response_status = status;
    fact.ranges = status == 206 || head.contains("accept-ranges: bytes");
    return true;
}

// Runs on libVLC's threads. Nothing is even formatted unless the console or
// a test listens, or the line is one of those read_log_fact knows.
void on_vlc_log(void* data, int level, const libvlc_log_t*, const char* fmt, va_list args) {
    if (auto* bridge = static_cast<VlcBridge*>(data)) {
        VlcLogFact fact;
        if (read_log_fact(level, fmt, args, fact)) {
            const quint64 generation = bridge->owner_generation.load();
            std::lock_guard<std::mutex> guard(bridge->relay_lock);
            if (bridge->relay) {
                VlcEngine* engine = bridge->engine;
                QMetaObject::invokeMethod(
                    bridge->relay, [engine, generation, fact] { engine->on_log_fact(generation, fact); },
                    Qt::QueuedConnection);
            }
        }
    }
    const std::function<void(const QString&)> sink = test_sink();
    const bool console = level >= console_level();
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

// The error printers of the libraries under libVLC's outputs (the sound
// library's, the Wayland client's) go the same way as libVLC's messages,
// set up before the first instance.
void route_library_messages_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        route_library_messages([](const QString& line) {
            if (const std::function<void(const QString&)> sink = test_sink()) sink(line);
            if (console_log_wanted()) std::fprintf(stderr, "[lib] %s\n", line.toUtf8().constData());
        });
    });
}

void attach_events(libvlc_media_player_t* player, VlcPlayerBridge* bridge) {
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(player);
    if (!em) return;
    for (libvlc_event_type_t type : kEvents) libvlc_event_attach(em, type, &on_vlc_event, bridge);
}

void detach_events(libvlc_media_player_t* player, VlcPlayerBridge* bridge) {
    libvlc_event_manager_t* em = libvlc_media_player_event_manager(player);
    if (!em) return;
    for (libvlc_event_type_t type : kEvents) libvlc_event_detach(em, type, &on_vlc_event, bridge);
}

}  // namespace

void stop_at_once(libvlc_media_player_t* player, float rate) {
    switch (libvlc_media_player_get_state(player)) {
        case libvlc_Opening:
        case libvlc_Buffering:
        case libvlc_Playing:
        case libvlc_Paused: libvlc_media_player_set_rate(player, 32.0f); break;
        default: break;
    }
    libvlc_media_player_stop(player);
    libvlc_media_player_set_rate(player, rate > 0.0f ? rate : 1.0f);
}

// ---- life ---------------------------------------------------------------------------------------

VlcEngine::VlcEngine(const QStringList& args) : _relay(new QObject), _bridge(std::make_shared<VlcBridge>()) {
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
    route_library_messages_once();
    _instance = libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
    if (!_instance) return;
    libvlc_log_set(_instance, &on_vlc_log, _bridge.get());
    if (_add_slot(0)) _player = _slots.front()->player;
}

bool VlcEngine::_add_slot(quintptr window) {
    libvlc_media_player_t* player = libvlc_media_player_new(_instance);
    if (!player) return false;
    auto slot = std::make_unique<Slot>();
    slot->player = player;
    slot->window = window;
    slot->bridge = std::make_shared<VlcPlayerBridge>();
    slot->bridge->shared = _bridge;
    slot->bridge->slot = static_cast<int>(_slots.size());
    slot->queue = std::make_unique<VlcCommandQueue>([bridge = _bridge] {
        bridge->post([bridge] {
            // On the owner's thread; the engine is alive while the relay is.
            if (VlcEngine* engine = bridge->engine) engine->on_queue_drained();
        });
    });
    attach_events(player, slot->bridge.get());
    _slots.push_back(std::move(slot));
    return true;
}

VlcEngine::~VlcEngine() {
    // No event reaches the engine from here on; queued ones die with the relay.
    _bridge->close();
    _relay.reset();
    // Each release runs last on its player's worker, after every queued call;
    // the instance goes with the last player released (its holder is shared
    // by the releases), and the bridges live until then (libVLC's callbacks
    // and log use them).
    std::shared_ptr<VlcBridge> bridge = _bridge;
    std::shared_ptr<libvlc_instance_t> instance;
    if (_instance)
        instance = std::shared_ptr<libvlc_instance_t>(_instance, [bridge](libvlc_instance_t* i) {
            libvlc_log_unset(i);  // the log's bridge is kept alive by this deleter
            libvlc_release(i);
        });
    _player = nullptr;
    _instance = nullptr;
    for (const std::unique_ptr<Slot>& slot : _slots) {
        slot->queue->close({[player = slot->player, pb = slot->bridge, instance] {
                                detach_events(player, pb.get());  // no callback after this
                                libvlc_media_player_stop(player);
                                libvlc_media_player_release(player);
                            },
                            false});
    }
    instance.reset();
    // The players stop side by side; the waits share one bound.
    QElapsedTimer waited;
    waited.start();
    bool done = true;
    for (const std::unique_ptr<Slot>& slot : _slots)
        done = slot->queue->finish({}, static_cast<int>(std::max<qint64>(0, _close_timeout_ms - waited.elapsed()))) && done;
    if (!done)
        std::fprintf(stderr, "libVLC did not stop within %d ms; its player is released when it does\n",
                     _close_timeout_ms);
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

void VlcEngine::run_on_worker_for_tests(std::function<void()> fn) {
    if (!_slots.empty()) _queue().push({std::move(fn), false});
}

bool VlcEngine::busy() const {
    for (const std::unique_ptr<Slot>& slot : _slots)
        if (slot->queue->busy()) return true;
    return false;
}

bool VlcEngine::_busy() const { return !_slots.empty() && _queue().busy(); }

quintptr VlcEngine::current_window() const { return _slots.empty() ? 0 : _slots[_current]->window; }

quintptr VlcEngine::front_window() const { return _slots.empty() ? 0 : _slots[_front]->window; }

// ---- events -------------------------------------------------------------------------------------

void VlcEngine::on_posted_event(quint64 generation, const EngineEvent& event, int slot) {
    if (generation != _generation) return;
    // The first picture of a stream: its window comes to the front (the one
    // before shows the old stream until then). Also when it is taken to be
    // in front already: a window that other native windows cover gets no
    // picture from libVLC's X11 output at all, and its stream stalls.
    const size_t index = static_cast<size_t>(slot);
    if (event.kind == EngineEvent::Kind::VideoOutput && event.video_outputs > 0 && index < _slots.size()) {
        _front = index;
        if (_bring_to_front) _bring_to_front(_slots[index]->window);
    }
    if (_busy()) {
        _held.emplace_back(generation, event);
        return;
    }
    _flush_held();  // the events before this one go first
    if (generation != _generation) return;
    if (_busy())
        _held.emplace_back(generation, event);
    else
        deliver(_seen(event));
}

EngineEvent VlcEngine::_seen(EngineEvent event) {
    if (event.kind != EngineEvent::Kind::StateChanged) return event;
    if (event.state == EngineState::Paused && _end_logged && !_pause_asked) {
        _paused_at_end = true;
        event.state = EngineState::Ended;
    } else if (event.state != EngineState::Paused) {
        _paused_at_end = false;
    }
    return event;
}

void VlcEngine::on_log_fact(quint64 generation, const VlcLogFact& fact) {
    if (generation != _generation) return;
    if (fact.http_status >= 400) _fault.http_status = fact.http_status;
    if (fact.connect_failed) _fault.connect_failed = true;
    if (fact.unopenable) _fault.unopenable = true;
    if (fact.read_failed) _fault.read_failed = true;
    if (fact.response_status > 0) _ranges_refused = !fact.ranges;  // the last answer counts (after redirects)
    if (fact.paused_at_end) _end_logged = true;
}

quint64 VlcEngine::_next_generation() {
    ++_generation;
    _bridge->owner_generation.store(_generation);
    _held.clear();
    _fault = StreamFault();
    _ranges_refused = false;
    _pause_asked = false;
    _end_logged = false;
    _paused_at_end = false;
    return _generation;
}

void VlcEngine::expect_one_connection(const QString& account) {
    if (!account.isEmpty() && !_one_connection.contains(account)) _one_connection.push_back(account);
}

void VlcEngine::on_queue_drained() {
    if (!_busy()) _flush_held();
}

// Delivers the held events in order while the queue stays idle; a listener
// that queues work again leaves the rest held for the next drain.
void VlcEngine::_flush_held() {
    while (!_held.empty() && !_busy()) {
        const std::pair<quint64, EngineEvent> next = _held.front();
        _held.erase(_held.begin());
        if (next.first == _generation) deliver(_seen(next.second));
    }
}

void VlcEngine::_call(std::function<void(libvlc_media_player_t*)> fn, bool stream_bound) {
    if (!_player) return;
    if (!_busy()) {
        fn(_player);
        return;
    }
    libvlc_media_player_t* player = _player;
    _queue().push({[player, fn = std::move(fn)] { fn(player); }, stream_bound});
}

// ---- transport: always on the worker -----------------------------------------------------------------

bool VlcEngine::set_media(const QString& url, const QStringList& options) {
    if (!_player) return false;
    // Making the media touches no stream: it is done here, so a failure is
    // known at once. The worker stops the stream before and sets this one.
    libvlc_media_t* media = libvlc_media_new_location(_instance, url.toUtf8().constData());
    if (!media) return false;
    for (const QString& option : options) libvlc_media_add_option(media, option.toUtf8().constData());
    const size_t next = _pick_slot();
    const QString account = stream_account(url);
    if (next != _current) _switch_to(next);
    // On an account that allows one connection, the streams of it still
    // stopping on the other players go first (bounded): the provider would
    // refuse the new one while an old one is open.
    std::vector<std::shared_ptr<VlcStopLatch>> before;
    if (one_connection(account))
        for (size_t i = 0; i < _slots.size(); ++i)
            if (i != _current && _slots[i]->account == account && _slots[i]->stopped &&
                !_slots[i]->stopped->released())
                before.push_back(_slots[i]->stopped);
    _slots[_current]->account = account;
    const quint64 generation = _next_generation();
    _requested.state = EngineState::Idle;
    _requested.spu = -1;
    _requested.audio_track = -1;
    _requested.spu_delay_us = 0;
    _requested.audio_delay_us = 0;
    std::shared_ptr<libvlc_media_t> owned(media, &libvlc_media_release);  // dropped unset: released
    libvlc_media_player_t* player = _player;
    std::shared_ptr<VlcPlayerBridge> bridge = _slots[_current]->bridge;
    const float rate = _requested.rate;
    _queue().push_stream_start({[player, bridge, owned, generation, before, rate] {
                                  const auto deadline = std::chrono::steady_clock::now() +
                                                        std::chrono::milliseconds(kCloseBeforeOpenMs);
                                  for (const std::shared_ptr<VlcStopLatch>& latch : before) latch->wait_until(deadline);
                                  stop_at_once(player, rate);  // its events still carry the old generation
                                  bridge->set_generation(generation);
                                  libvlc_media_player_set_media(player, owned.get());  // the player keeps its own reference
                              },
                              false});
    return true;
}

bool VlcEngine::play() {
    if (!_player) return false;
    // libVLC keeps an ended or failed input until it is stopped, and play()
    // would only message that dead input: it is stopped first so the media
    // starts anew, as a new stream.
    const EngineState before = state();
    const bool restart = before == EngineState::Ended || before == EngineState::Error;
    if (restart) _next_generation();
    _pause_asked = false;
    const quint64 generation = _generation;
    _requested.state = before == EngineState::Playing ? EngineState::Playing : EngineState::Opening;
    libvlc_media_player_t* player = _player;
    std::shared_ptr<VlcPlayerBridge> bridge = _slots[_current]->bridge;
    _queue().push({[player, bridge, generation, restart] {
                     const libvlc_state_t s = libvlc_media_player_get_state(player);
                     if (restart || s == libvlc_Ended || s == libvlc_Error) libvlc_media_player_stop(player);
                     bridge->set_generation(generation);
                     libvlc_media_player_play(player);
                 },
                 true});
    return true;
}

void VlcEngine::stop() {
    if (!_player) return;
    const quint64 generation = _next_generation();  // the stopped stream's events are dropped from here on
    _requested.state = EngineState::Stopped;
    libvlc_media_player_t* player = _player;
    Slot& slot = *_slots[_current];
    std::shared_ptr<VlcPlayerBridge> bridge = slot.bridge;
    if (!_busy()) {
        // Nothing to stop: the player stays free for the next stream.
        const libvlc_state_t s = libvlc_media_player_get_state(player);
        if (s == libvlc_NothingSpecial || s == libvlc_Stopped) {
            bridge->set_generation(generation);
            return;
        }
    }
    std::shared_ptr<VlcStopRelease> release = slot.arm_stop();
    const float rate = _requested.rate;
    _queue().push({[player, bridge, generation, release, rate] {
                     stop_at_once(player, rate);
                     bridge->set_generation(generation);
                     release_free_memory();  // what the stream's threads freed
                 },
                 true});
}

// ---- other calls: at once when idle, in order otherwise -----------------------------------------------

void VlcEngine::set_pause(bool paused) {
    if (!_player) return;
    _pause_asked = paused;
    if (_busy()) {
        const EngineState s = _requested.state;
        if (paused && (s == EngineState::Playing || s == EngineState::Opening || s == EngineState::Buffering))
            _requested.state = EngineState::Paused;
        else if (!paused && s == EngineState::Paused)
            _requested.state = EngineState::Opening;
    }
    _call([paused](libvlc_media_player_t* p) { libvlc_media_player_set_pause(p, paused ? 1 : 0); }, true);
}

void VlcEngine::toggle_pause() {
    if (!_player) return;
    const EngineState before = state();
    _pause_asked = before != EngineState::Paused && before != EngineState::Ended;
    if (_busy()) {
        if (_requested.state == EngineState::Paused)
            _requested.state = EngineState::Opening;
        else if (_requested.state == EngineState::Playing)
            _requested.state = EngineState::Paused;
    }
    _call([](libvlc_media_player_t* p) { libvlc_media_player_pause(p); }, true);
}

EngineState VlcEngine::state() const {
    if (!_player) return EngineState::Idle;
    if (_busy()) return _requested.state;
    const EngineState s = state_of(libvlc_media_player_get_state(_player));
    return s == EngineState::Paused && _paused_at_end ? EngineState::Ended : s;
}

bool VlcEngine::is_playing() const {
    return _player && !_busy() && libvlc_media_player_is_playing(_player) != 0;
}

qint64 VlcEngine::time() const {
    if (!_player || _busy()) return -1;
    return static_cast<qint64>(libvlc_media_player_get_time(_player));
}

void VlcEngine::set_time(qint64 ms) {
    _end_logged = false;  // a seek takes the film from its end
    _call([ms](libvlc_media_player_t* p) { libvlc_media_player_set_time(p, static_cast<libvlc_time_t>(ms)); }, true);
}

qint64 VlcEngine::length() const {
    if (!_player || _busy()) return -1;
    return static_cast<qint64>(libvlc_media_player_get_length(_player));
}

double VlcEngine::position() const {
    if (!_player || _busy()) return -1.0;
    return static_cast<double>(libvlc_media_player_get_position(_player));
}

void VlcEngine::set_position(double pos) {
    _end_logged = false;
    _call([pos](libvlc_media_player_t* p) { libvlc_media_player_set_position(p, static_cast<float>(pos)); }, true);
}

float VlcEngine::rate() const {
    if (!_player) return 1.0f;
    if (_busy()) return _requested.rate;
    return libvlc_media_player_get_rate(_player);
}

bool VlcEngine::set_rate(float rate) {
    if (!_player) return false;
    _requested.rate = rate;
    if (!_busy()) {
        // The player's rate is the one its streams start with: setting the
        // same again would only make libVLC rework the running input's clock
        // (after which its stop waits out the whole network caching).
        if (libvlc_media_player_get_rate(_player) == rate) return true;
        return libvlc_media_player_set_rate(_player, rate) == 0;
    }
    _call(
        [rate](libvlc_media_player_t* p) {
            if (libvlc_media_player_get_rate(p) != rate) libvlc_media_player_set_rate(p, rate);
        },
        false);
    return true;
}

int VlcEngine::volume() const {
    if (!_player) return -1;
    if (_busy()) return _requested.volume;
    return libvlc_audio_get_volume(_player);
}

bool VlcEngine::set_volume(int volume) {
    if (!_player) return false;
    _requested.volume = volume;
    if (!_busy()) return libvlc_audio_set_volume(_player, volume) == 0;
    _call([volume](libvlc_media_player_t* p) { libvlc_audio_set_volume(p, volume); }, false);
    return true;
}

bool VlcEngine::is_muted() const {
    if (!_player) return false;
    if (_busy()) return _requested.muted;
    return libvlc_audio_get_mute(_player) == 1;
}

void VlcEngine::set_mute(bool muted) {
    if (!_player) return;
    _requested.muted = muted;
    _call([muted](libvlc_media_player_t* p) { libvlc_audio_set_mute(p, muted ? 1 : 0); }, false);
}


bool VlcEngine::can_seek() const {
    return _player && !_busy() && !_ranges_refused && libvlc_media_player_is_seekable(_player) != 0;
}

int VlcEngine::video_track_count() const {
    if (!_player || _busy()) return -1;
    return libvlc_video_get_track_count(_player);
}

StreamFault VlcEngine::fault() const {
    StreamFault out = _fault;
    if (!_player || _busy()) return out;
    if (libvlc_media_t* media = libvlc_media_player_get_media(_player)) {
        libvlc_media_stats_t stats{};
        if (libvlc_media_get_stats(media, &stats)) out.bytes_read = stats.i_read_bytes;
        libvlc_media_release(media);
    }
    return out;
}

QSize VlcEngine::video_size() const {
    unsigned w = 0;
    unsigned h = 0;
    if (!_player || _busy() || libvlc_video_get_size(_player, 0, &w, &h) != 0) return {};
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
