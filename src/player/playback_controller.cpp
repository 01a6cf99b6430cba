#include "player/playback_controller.h"

#include "core/api.h"
#include "core/monotonic_clock.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/redact.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "player/playback_items.h"
#include "player/track_actions.h"
#include "core/watch_records.h"
#include "player/vlc_options.h"
#include "player/volume_rules.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>

namespace orvu {

namespace {

double wall_clock_seconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
double steady_seconds() { return monotonic_ms() / 1000.0; }

SettingsManager& settings() { return SettingsManager::instance(); }

// One step of a sequence whose failure must not stop the steps after it.
template <typename Fn>
void guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception&) {
    }
}

}  // namespace

PlaybackController::PlaybackController(PlaybackHost& host, std::shared_ptr<PlaybackEngine> engine, QObject* parent)
    : QObject(parent), _host(host), _engine(std::move(engine)), _now(&wall_clock_seconds), _steady(&steady_seconds) {
    _seek_timer = new QTimer(this);
    _seek_timer->setInterval(_timings.tick_ms);
    connect(_seek_timer, &QTimer::timeout, this, &PlaybackController::_update_seek_slider);
    _mouse_poll_timer = new QTimer(this);
    _mouse_poll_timer->setInterval(_timings.poll_ms);
    connect(_mouse_poll_timer, &QTimer::timeout, this, [this] { _host.poll_global_mouse(); });
    _volume_store_timer = new QTimer(this);
    _volume_store_timer->setSingleShot(true);
    connect(_volume_store_timer, &QTimer::timeout, this, &PlaybackController::store_volume_now);
    _tracks = new TrackActions(*this);
    if (_engine) {
        QPointer<PlaybackController> self(this);
        _engine->set_event_listener([self](const EngineEvent& ev) {
            if (self) self->_on_engine_event(ev);
        });
    }
}

PlaybackController::~PlaybackController() {
    if (_engine) _engine->set_event_listener({});
    if (_volume_store_timer->isActive()) store_volume_now();
}

void PlaybackController::set_timings(const Timings& timings) {
    _timings = timings;
    _seek_timer->setInterval(_timings.tick_ms);
    _mouse_poll_timer->setInterval(_timings.poll_ms);
}

void PlaybackController::release_engine() {
    if (!_engine) return;
    _engine->set_event_listener({});
    _engine->set_volume(0);
    _engine->stop();
    _engine.reset();
}

bool PlaybackController::is_live() const { return is_live_item(_playing.item); }

// A state change of the current stream runs the tick at once, so the first
// playing tick (stream preferences, rate) and the end of a stream are not
// left waiting for the next 500 ms beat. The first video output of a start
// is its first picture.
void PlaybackController::_on_engine_event(const EngineEvent& event) {
    if (!_seek_timer->isActive()) return;
    if (event.kind == EngineEvent::Kind::VideoOutput) {
        if (event.video_outputs > 0 && !_first_picture_seen) {
            _first_picture_seen = true;
            Q_EMIT first_picture();
        }
        return;
    }
    if (event.kind != EngineEvent::Kind::StateChanged) return;
    if (event.state == EngineState::Playing) _seen_playing = true;
    if (event.state == EngineState::Playing || event.state == EngineState::Ended ||
        event.state == EngineState::Error)
        _update_seek_slider();
}

// ---- choosing the stream -------------------------------------------------------------

void PlaybackController::play_current_item() {
    const ordered_json item = _host.current_active_item();
    if (!item.is_object()) return;
    const XtreamAPI* api = _host.api();
    if (!api) return;
    BrowseState state;
    state.series_view_active = _host.series_view_active();
    state.active_season = _host.active_season();
    state.episodes_data = _host.current_episodes_data();
    state.stream_format = settings().get_string(QStringLiteral("player.stream_format"), QStringLiteral("ts"));
    const PlayChoice choice = choose_stream(item, state, *api);
    switch (choice.action) {
        case PlayChoice::Action::Nothing: return;
        case PlayChoice::Action::OpenFirstSeason: {
            _host.build_season_dropdown();
            const QStringList seasons = sorted_season_keys(*state.episodes_data);  // held: not null
            if (!seasons.isEmpty()) _host.select_season(seasons.front());
            return;
        }
        case PlayChoice::Action::RequestSeriesDetails:
            _host.set_drill_down_on_load(true);
            _host.request_item_details(item);
            return;
        case PlayChoice::Action::Play:
            if (choice.episode.is_object()) _host.set_current_active_item(choice.episode);
            _start_playback(choice.url, choice.title);
            return;
    }
}

// ---- history and record hooks -------------------------------------------------------------

void PlaybackController::_record_watch_history() {
    const ordered_json& item = _playing.item;
    HistoryManager* history = _host.history_manager();
    if (!item.is_object() || !history) return;
    history->add_to_history(_resolve_history_mode(item, _playing.mode), item);
    _host.on_library_data_changed(QStringLiteral("history"));
}

QString PlaybackController::_record_key_for(const QString& url, const ordered_json& item) const {
    std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
    return record_key_for_stream(url, _host.api(), item, _host.watch_history());
}

void PlaybackController::_touch_watch_record(const QString& url) {
    if (url.isEmpty()) return;
    const ordered_json& item = _playing.item;
    const QString key = url == _playing.url ? _playing.record_key : _record_key_for(url, item);
    std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
    touch_watch_record(_host.watch_history(), key, item, static_cast<qint64>(std::floor(now())));
}

// ---- start ---------------------------------------------------------------------------------

PlayingStream PlaybackController::_stream_from_host(const QString& url) const {
    PlayingStream stream;
    stream.item = _host.current_active_item();
    stream.mode = _host.browse_mode();
    stream.url = url;
    stream.record_key = _record_key_for(url, stream.item);
    if (item_field_text(stream.item, "type") == QLatin1String("episode"))
        stream.series_id = item_field_text(stream.item, "series_id");
    return stream;
}

void PlaybackController::_start_playback(const QString& url, const QString& title) {
    if (url.isEmpty()) return;  // an address that could not be built plays nothing
    _start_stream(_stream_from_host(url), title);
}

void PlaybackController::_start_stream(PlayingStream stream, const QString& title) {
    const QString url = stream.url;
    if (url.isEmpty()) return;
    SettingsManager& s = settings();

    // 1. Return target: a stream started from the player itself keeps the one before.
    const PlaybackHost::PendingReturn pending = _host.take_pending_return();
    if (pending.home) {
        _return_home_after_player = true;
        _return_library_after_player.clear();
    } else if (!pending.library.isEmpty()) {
        _return_library_after_player = pending.library;
        _return_home_after_player = false;
    }
    // From here on the stream owns what it plays; the browse page may change
    // its own current item and lists without touching it.
    _playing = std::move(stream);
    _adopt_host_episodes();
    // 2-4. History, record touch, end of the stream before.
    _record_watch_history();
    _touch_watch_record(url);
    _stop_playback();

    // 5.
    ++_stream_serial;
    _first_picture_seen = false;
    _seen_playing = false;
    _current_play_url = url;
    _host.set_header_title(title);
    _pending_seek_target_ms.reset();
    _host.reset_seek_bar();

    PlaybackEngine* e = engine();
    // 6-8. Media, options, video window; mouse and keys stay with the window.
    if (e) {
        e->set_media(url, get_stream_media_options(s));
        e->set_window(_host.video_window_id());
        e->set_input_enabled(false, false);
    }
    // 9-10.
    _initial_vol_synced = false;
    _sync_player_audio_volume();
    if (e) {
        e->play();
        _watch_stream_opening();
    }
    Q_EMIT stream_started(redact(url));
    // 11. The audio output may not exist yet: sync the volume again a few times.
    for (int ms : _timings.volume_resync_ms) QTimer::singleShot(ms, this, [this] { _sync_player_audio_volume(); });
    // 12.
    _stream_configured = false;
    // 13.
    _apply_aspect_ratio();
    // 14. The rate itself is set by the first playing tick.
    const bool live = is_live();
    _host.set_speed_button_rate(live ? 1.0 : s.get_double(QStringLiteral("player.playback_speed"), 1.0));
    // 15-16. Delays and deinterlacing.
    if (e) {
        const int audio_delay = s.get_int(QStringLiteral("audio.delay_ms"), 0);
        const int spu_delay = s.get_int(QStringLiteral("subtitles.delay_ms"), 0);
        if (audio_delay != 0) e->set_audio_delay(static_cast<qint64>(audio_delay) * 1000);
        if (spu_delay != 0) e->set_spu_delay(static_cast<qint64>(spu_delay) * 1000);
        const QString deinterlace = s.get_string(QStringLiteral("player.deinterlace"), QStringLiteral("off"));
        e->set_deinterlace(deinterlace == QLatin1String("auto") || deinterlace == QLatin1String("yadif") ? deinterlace
                                                                                                           : QString());
    }
    // 17-20.
    _host.set_play_button_playing(true);
    _host.show_player_page();
    _seek_timer->start(_timings.tick_ms);
    _mouse_poll_timer->start(_timings.poll_ms);
    _host.show_controls_at_full_opacity();
    // 21-22.
    _host.apply_control_set(live);
    if (!live) {
        _update_player_episode_nav();  // an episode's buttons; a film hides them
        _schedule_resume_offer();
    }
}

void PlaybackController::_apply_aspect_ratio() {
    const QString mode = settings().get_string(QStringLiteral("player.aspect_ratio"), QStringLiteral("default"));
    _host.set_aspect_ratio_mode(mode);
    PlaybackEngine* e = engine();
    if (!e) return;
    QString value;
    if (mode == QLatin1String("fill")) {
        const QSize size = _host.video_page_size();
        value = QStringLiteral("%1:%2").arg(std::max(1, size.width())).arg(std::max(1, size.height()));
    } else if (mode != QLatin1String("default") && !mode.isEmpty()) {
        value = mode;
    }
    e->set_aspect_ratio(value);
    e->set_scale(0.0f);
    e->set_crop_geometry(QString());
}

void PlaybackController::_schedule_resume_offer() {
    const ordered_json& item = _playing.item;
    WatchProgress progress;
    if (item.is_object()) progress = _host.get_watch_progress(item);
    ordered_json stored;
    if (progress.position_ms <= 0) {
        std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
        const ordered_json& table = _host.watch_history();
        const auto it = table.find(_playing.record_key.toStdString());
        // Only a record of the item's own kind offers its position.
        if (it != table.end() && watch_record_fits(_playing.record_key, *it, item)) stored = *it;
    }
    const QString mode = settings().get_string(QStringLiteral("playback_ux.resume_mode"), QStringLiteral("ask"));
    const std::optional<qint64> point =
        resume_point(progress.position_ms, progress.duration_ms, progress.finished, stored, mode);
    if (!point) return;
    const quint64 serial = _stream_serial;
    const bool ask = mode != QLatin1String("always");
    const qint64 at = *point;
    // The point belongs to this stream: a later start or a stop cancels it.
    QTimer::singleShot(_timings.resume_delay_ms, this, [this, serial, at, ask] {
        // A stream that could not be opened has nothing to resume.
        if (serial == _stream_serial && !_stream_failed) _apply_resume_point(at, ask);
    });
}

// ---- a stream that cannot be opened ------------------------------------------------------------

void PlaybackController::_watch_stream_opening() {
    const quint64 serial = _stream_serial;
    const quint64 attempt = ++_open_attempt;
    QTimer::singleShot(_timings.open_timeout_ms, this, [this, serial, attempt] {
        if (serial != _stream_serial || attempt != _open_attempt || _seen_playing) return;
        PlaybackEngine* e = engine();
        if (e && e->is_playing()) return;  // the tick has not seen it yet
        _report_stream_failure(true);
    });
}

void PlaybackController::_report_stream_failure(bool stop_engine) {
    if (_stream_failed) return;
    _stream_failed = true;
    ++_open_attempt;
    if (stop_engine)
        guarded([this] {
            if (PlaybackEngine* e = engine()) e->stop();
        });
    _host.set_play_button_playing(false);
    {
        // Nothing played: the record the start touched is no progress.
        std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
        set_aside_unplayed_record(_host.watch_history(), _playing.record_key, static_cast<qint64>(std::floor(now())));
    }
    // The state of the panel's last answer may be long gone (a panel that
    // went down since): the message names the state a fresh check gives.
    _host.show_stream_failure(stream_failure_text(nullptr));
    const quint64 attempt = _open_attempt;
    QPointer<PlaybackController> self(this);
    _host.check_connection([self, attempt](const ConnectionState& fresh) {
        if (!self || !self->_stream_failed || attempt != self->_open_attempt) return;
        self->_host.show_stream_failure(stream_failure_text(&fresh));
    });
    Q_EMIT stream_failed();
}

void PlaybackController::_clear_stream_failure() {
    if (!_stream_failed) return;
    _stream_failed = false;
    _host.clear_stream_failure();
}

void PlaybackController::_retry_failed_stream() {
    if (!_stream_failed) return;
    _clear_stream_failure();
    if (!_seen_playing) _watch_stream_opening();
}

void PlaybackController::_apply_resume_point(qint64 point_ms, bool ask) {
    const quint64 serial = _stream_serial;
    const QString text = _format_time_ms(point_ms);
    if (ask) {
        // Modal; the stream plays on behind it, but its record keeps the
        // stored position until the answer (the tick writes none meanwhile).
        QPointer<PlaybackController> self(this);
        _resume_question_open = true;
        const bool resume = _host.ask_resume(text);
        if (!self) return;
        _resume_question_open = false;
        if (!resume || serial != _stream_serial) return;
    }
    if (PlaybackEngine* e = engine()) e->set_time(point_ms);
    _host.set_current_time_text(text);
    if (!ask) _host.show_toast(t(QStringLiteral("osd_resumed"), {{QStringLiteral("val"), text}}));
}

// ---- the tick ---------------------------------------------------------------------------------

void PlaybackController::_update_seek_slider() {
    PlaybackEngine* e = engine();
    if (!e) return;
    SettingsManager& s = settings();
    const ordered_json& item = _playing.item;

    // A stream that cannot be opened says so: an engine error, or an end
    // before it ever played.
    const EngineState state = e->state();
    if (state == EngineState::Error || (state == EngineState::Ended && !_seen_playing)) {
        _report_stream_failure(false);
        return;
    }
    // 2. End of stream: the next episode when wanted; the tick ends here. A
    // stream that ended without ever playing (it could not be opened) does
    // not move on, or a dead series would be run through at once.
    if (state == EngineState::Ended) {
        guarded([&] {
            if (_seen_playing && item_field_text(item, "type") == QLatin1String("episode") &&
                s.get_bool(QStringLiteral("playback_ux.auto_next_episode"), true) &&
                _get_adjacent_episode(+1).is_object())
                play_next_episode();
        });
        return;
    }
    // 3. Paused, stopped and failed streams do nothing further.
    if (!e->is_playing()) return;
    _seen_playing = true;
    if (_stream_failed) {
        // It plays after all (a retry): the message goes.
        _clear_stream_failure();
        _host.set_play_button_playing(true);
    }
    // 4. First playing tick of this start.
    if (!_stream_configured) {
        _stream_configured = true;
        _apply_initial_stream_preferences();
        Q_EMIT first_playing_tick();
    }
    // 5. Early volume enforcement.
    if (!_host.is_muted()) {
        const qint64 t = e->time();
        if (t < 3500 || !_initial_vol_synced) {
            const double slider = _host.volume_slider_value();
            const int target =
                slider >= 0 ? volume_from_ratio(slider) : s.get_int(QStringLiteral("audio.volume"), DEFAULT_VOLUME);
            if (target > 0) {
                const int current = e->volume();
                if (current != target && current > 0) e->set_volume(target);
                if (t > 1000) _initial_vol_synced = true;
            }
        }
    }
    // 6. Live: no position, no record.
    if (is_live_item(item)) {
        _host.show_live_state();
        return;
    }
    // 7. A seek still settling.
    if (steady_now() < _seek_lock_until) return;
    // 8.
    const qint64 t = e->time();
    const qint64 d = e->length();
    if (d > 0) _host.set_seek_duration(d);
    if (!_host.seek_bar_dragging()) {
        const double pos = e->position();
        if (pos >= 0.0) _host.set_seek_value(pos);
    }
    // 9. The record: in memory every tick from the fourth second, on disk at
    // most once per flush interval.
    if (t > 0) {
        _host.set_current_time_text(_format_time_ms(t));
        const QString& key = _playing.record_key;
        if (!key.isEmpty() && t > 3000 && !_resume_question_open) {
            {
                std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
                _host.watch_history()[key.toStdString()] =
                    tick_watch_record(t, std::max<qint64>(0, d), item, static_cast<qint64>(std::floor(now())));
            }
            const double steady = steady_now();
            if (steady - _last_resume_flush >= _timings.flush_interval_s) {
                _last_resume_flush = steady;
                _host.save_resume_state(true);
            }
        }
    }
    // 10-11.
    if (d > 0) _host.set_duration_text(_format_time_ms(d));
    if (!_host.resolution_badge_visible()) _update_video_resolution();
}

bool PlaybackController::stream_loaded() const {
    PlaybackEngine* e = engine();
    if (!e) return false;
    switch (e->state()) {
        case EngineState::Opening:
        case EngineState::Buffering:
        case EngineState::Playing:
        case EngineState::Paused: return true;
        default: return false;
    }
}

void PlaybackController::_apply_initial_stream_preferences() {
    SettingsManager& s = settings();
    _apply_aspect_ratio();
    // The engine keeps the rate of the stream before, so every stream gets its
    // own rate explicitly: the setting for films and episodes, 1.0 for live.
    const bool live = is_live();
    const double rate = live ? 1.0 : s.get_double(QStringLiteral("player.playback_speed"), 1.0);
    if (PlaybackEngine* e = engine()) e->set_rate(static_cast<float>(rate > 0.0 ? rate : 1.0));
    _host.set_speed_button_rate(rate > 0.0 ? rate : 1.0);
    if (!s.get_bool(QStringLiteral("subtitles.enabled"), true)) {
        if (PlaybackEngine* e = engine()) e->set_spu(-1);
    } else {
        const QString lang = s.get_string(QStringLiteral("subtitles.default_lang"), QStringLiteral("tr"));
        if (!lang.isEmpty() && lang != QLatin1String("off")) _tracks->_auto_select_subtitle_track(lang);
    }
    _sync_player_audio_volume();
}

// ---- pause, restart, stop, leave ------------------------------------------------------------------

void PlaybackController::toggle_play() {
    PlaybackEngine* e = engine();
    if (!e || !_host.player_page_current()) return;
    const EngineState state = e->state();
    if (e->is_playing() || state == EngineState::Playing) {
        e->set_pause(true);
        _host.set_play_button_playing(false);
    } else if ((state == EngineState::Ended || state == EngineState::Stopped || state == EngineState::Error ||
                state == EngineState::Idle) &&
               !_current_play_url.isEmpty()) {
        // Unpausing an ended or stopped stream does nothing: start it again.
        _retry_failed_stream();
        e->play();
        _host.set_play_button_playing(true);
    } else {
        e->set_pause(false);
        _host.set_play_button_playing(true);
    }
    _host.wake_player_controls();
}

void PlaybackController::restart_playback() {
    PlaybackEngine* e = engine();
    if (!e) return;
    if (is_live()) {
        // A fresh connection, not a seek.
        if (!_current_play_url.isEmpty()) _start_stream(_playing, _host.header_title());
        return;
    }
    _seek_lock_until = steady_now() + _timings.restart_seek_lock_s;
    _pending_seek_target_ms = 0;
    e->set_time(0);
    e->set_position(0.0);
    _host.set_seek_value(0.0);
    _host.set_current_time_text(QStringLiteral("00:00"));
    if (!_current_play_url.isEmpty()) {
        std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
        ordered_json& table = _host.watch_history();
        const auto it = table.find(_playing.record_key.toStdString());
        if (it != table.end() && it->is_object()) {
            (*it)["time"] = 0;
            (*it)["progress"] = 0.0;
            (*it)["finished"] = false;
            (*it)["last_updated"] = static_cast<qint64>(std::floor(now()));
        }
    }
    if (!e->is_playing()) {
        _retry_failed_stream();
        e->play();
        _host.set_play_button_playing(true);
    }
    _host.wake_player_controls();
}

void PlaybackController::_stop_playback() {
    _seek_timer->stop();
    _mouse_poll_timer->stop();
    ++_stream_serial;
    _clear_stream_failure();
    // A seek in flight belongs to the stream that ends here.
    _pending_seek_target_ms.reset();
    _seek_lock_until = 0.0;
    guarded([this] { _host.save_resume_state(true); });
    guarded([this] {
        if (PlaybackEngine* e = engine()) e->stop();
    });
    guarded([this] { _host.reset_seek_bar(); });
}

void PlaybackController::_exit_player_to_browse() {
    if (_host.is_fullscreen()) _host.exit_fullscreen();
    _host.reset_fullscreen_button();
    _host.hide_player_overlays();
    _stop_playback();
    _host.show_browse_page();

    // The episode that played brings its season's cards; the details pane
    // shows what the browse page has chosen.
    const ordered_json& played = _playing.item;
    if (_host.has_card_list()) {
        const QString season = item_field_text(played, "season");
        if (_host.series_view_active() && item_field_text(played, "type") == QLatin1String("episode") &&
            !season.isEmpty() && season != _host.card_list_season())
            _host.select_season(season);
        _host.repaint_card_list();
    }
    const ordered_json item = _host.current_active_item();
    if (item.is_object()) _host.update_hero_details(item);

    if (_return_home_after_player) {
        _return_home_after_player = false;
        guarded([this] { _host.switch_mode(QStringLiteral("home")); });
    } else if (!_return_library_after_player.isEmpty()) {
        const QString key = _return_library_after_player;
        _return_library_after_player.clear();
        guarded([this, &key] { _host.switch_mode(key); });
    }
}

}  // namespace orvu
