#include "player/playback_controller.h"

#include "core/api.h"
#include "core/monotonic_clock.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/redact.h"
#include "core/stores.h"
#include "player/playback_items.h"
#include "player/playback_steps.h"
#include "player/track_actions.h"
#include "core/watch_records.h"
#include "player/volume_rules.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

// A stream's record is written from its fourth second on.
constexpr qint64 RECORD_AFTER_MS = 3000;

double wall_clock_seconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
double steady_seconds() { return monotonic_ms() / 1000.0; }

}  // namespace

PlaybackController::PlaybackController(PlaybackHost& host, std::shared_ptr<PlaybackEngine> engine, QObject* parent)
    : QObject(parent), _host(host), _engine(std::move(engine)), _now(&wall_clock_seconds), _steady(&steady_seconds) {
    _player_state = new PlayerState(this);
    _seek_timer = new QTimer(this);
    _seek_timer->setInterval(_timings.tick_ms);
    connect(_seek_timer, &QTimer::timeout, this, &PlaybackController::_update_seek_slider);
    _mouse_poll_timer = new QTimer(this);
    _mouse_poll_timer->setInterval(_timings.poll_ms);
    // The page's bars poll the pointer on its beat.
    _volume_store_timer = new QTimer(this);
    _volume_store_timer->setSingleShot(true);
    connect(_volume_store_timer, &QTimer::timeout, this, &PlaybackController::store_volume_now);
    _motion_timer = new QTimer(this);
    _motion_timer->setInterval(_timings.motion_poll_ms);
    connect(_motion_timer, &QTimer::timeout, this, [this] {
        PlaybackEngine* e = _engine.get();
        if (e && e->is_playing()) _watch_progress(e->time());
    });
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
    _motion_timer->setInterval(_timings.motion_poll_ms);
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
// left waiting for the next 500 ms beat. The first video output of an
// attempt is its first picture: only then does the stream count as open.
void PlaybackController::_on_engine_event(const EngineEvent& event) {
    if (!_seek_timer->isActive()) return;
    switch (event.kind) {
        case EngineEvent::Kind::VideoOutput:
            if (event.video_outputs > 0) _attempt_input(AttemptInput::Picture);
            return;
        case EngineEvent::Kind::Buffering:
            _attempt_input(event.cache < 100.0f ? AttemptInput::Buffering : AttemptInput::Buffered);
            return;
        case EngineEvent::Kind::TrackAdded:
            if (event.track == TrackKind::Audio) _attempt_has_audio = true;
            return;
        case EngineEvent::Kind::LengthChanged: return;
        case EngineEvent::Kind::StateChanged: break;
    }
    // libVLC reads as ended once an error has been reported: the event
    // tells the two apart.
    if (event.state == EngineState::Error) _attempt_error = true;
    if (event.state == EngineState::Playing || event.state == EngineState::Ended ||
        event.state == EngineState::Error)
        _update_seek_slider();
    else
        _update_waiting();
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
        case PlayChoice::Action::Unplayable: _host.show_unplayable(); return;
        case PlayChoice::Action::OpenFirstSeason: {
            _host.build_season_dropdown();
            const QStringList seasons = sorted_season_keys(*state.episodes_data);  // held: not null
            if (!seasons.isEmpty()) _host.select_season(seasons.front());
            return;
        }
        case PlayChoice::Action::RequestSeriesDetails:
            _host.open_series_details(item);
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
    if (!item.is_object()) return;
    _host.add_to_history(_resolve_history_mode(item, _playing.mode), item);
}

QString PlaybackController::_record_key_for(const QString& url, const ordered_json& item) const {
    return _host.record_key_for(url, item);
}

void PlaybackController::_touch_watch_record(const QString& url) {
    if (url.isEmpty()) return;
    const ordered_json& item = _playing.item;
    const QString key = url == _playing.url ? _playing.record_key : _record_key_for(url, item);
    _host.touch_record(key, item, static_cast<qint64>(std::floor(now())));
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
    // 2-4. The end of the stream before, while it is still the one playing:
    // its record takes its own place, under its own key. The history entry
    // and the record's touch of the new one wait for its first picture: a
    // start that never opens leaves both as they were.
    _stop_playback();
    // From here on the stream owns what it plays; the browse page may change
    // its own current item and lists without touching it.
    _playing = std::move(stream);
    _adopt_host_episodes();

    // 5. The stop above raised the stream serial and cleared the reconnect,
    // the pending resume and seek, and the seek bar; what it keeps for the
    // stream it stopped starts over here.
    _first_tick_sent = false;
    _stream_opened = false;
    _reconnects_used = 0;
    _refusal_retries_used = 0;
    _reopen_at_ms = 0;
    _recover_at_ms = 0;
    _request_steady.clear();
    _last_good_time_ms = 0;
    _known_length_ms = 0;
    // A refusal right after a stream of the same account ended may be the
    // provider still counting that one's connection.
    _refusal_window = steady_now() - _last_stop_steady <= _timings.refusal_window_s &&
                      _last_stop_account == stream_account(url);
    _current_play_url = url;
    _player_state->set_title(title);
    // The time labels start over with the bar, not at the stream before's time.
    _player_state->set_time_text(_format_time_ms(0));
    _player_state->set_length_text(_format_time_ms(0));

    PlaybackEngine* e = engine();
    // 6-8. Media, options, video window; mouse and keys stay with the window.
    if (e) {
        e->set_media(url, _media_options());
        e->set_window(_host.video_window_id());
        e->set_input_enabled(false, false);
    }
    // 9-10.
    _initial_vol_synced = false;
    _sync_player_audio_volume();
    if (e) {
        _count_request();
        e->play();
        _begin_attempt(AttemptKind::Start);
    }
    Q_EMIT stream_started(redact(url));
    // 11. The audio output may not exist yet: sync the volume again a few times.
    for (int ms : _timings.volume_resync_ms) QTimer::singleShot(ms, this, [this] { _sync_player_audio_volume(); });
    // 12.
    _stream_configured = false;
    // 13-16. Aspect ratio, delays and deinterlacing; the speed button (the
    // rate itself is set by the first playing tick).
    _apply_input_settings();
    const bool live = is_live();
    _player_state->set_rate(live ? 1.0 : s.get_double(QStringLiteral("player.playback_speed"), 1.0));
    // 17-20.
    _player_state->set_playing(true);
    _host.show_player_page();
    _seek_timer->start(_timings.tick_ms);
    _mouse_poll_timer->start(_timings.poll_ms);
    // 21-22. The bars at full opacity with the controls of a live channel or a film.
    _player_state->begin_stream(live);
    if (!live) {
        _update_player_episode_nav();  // an episode's buttons; a film hides them
        _schedule_resume_offer();
    }
    // The waiting state until the first picture.
    _update_waiting();
}

void PlaybackController::_apply_aspect_ratio() {
    const QString mode = settings().get_string(QStringLiteral("player.aspect_ratio"), QStringLiteral("default"));
    _player_state->set_aspect_mode(mode);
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

void PlaybackController::_apply_input_settings() {
    SettingsManager& s = settings();
    _apply_aspect_ratio();
    PlaybackEngine* e = engine();
    if (!e) return;
    const int audio_delay = s.get_int(QStringLiteral("audio.delay_ms"), 0);
    const int spu_delay = s.get_int(QStringLiteral("subtitles.delay_ms"), 0);
    if (audio_delay != 0) e->set_audio_delay(static_cast<qint64>(audio_delay) * 1000);
    if (spu_delay != 0) e->set_spu_delay(static_cast<qint64>(spu_delay) * 1000);
    const QString deinterlace = s.get_string(QStringLiteral("player.deinterlace"), QStringLiteral("off"));
    e->set_deinterlace(deinterlace == QLatin1String("auto") || deinterlace == QLatin1String("yadif") ? deinterlace
                                                                                                       : QString());
}

void PlaybackController::_schedule_resume_offer() {
    const ordered_json& item = _playing.item;
    WatchProgress progress;
    if (item.is_object()) progress = _host.get_watch_progress(item);
    ordered_json stored;
    if (progress.position_ms <= 0) {
        std::optional<ordered_json> record = _host.watch_record(_playing.record_key);
        // Only a record of the item's own kind offers its position.
        if (record && watch_record_fits(_playing.record_key, *record, item)) stored = std::move(*record);
    }
    const QString mode = settings().get_string(QStringLiteral("playback_ux.resume_mode"), QStringLiteral("ask"));
    const std::optional<qint64> point =
        resume_point(progress.position_ms, progress.duration_ms, progress.finished, stored, mode);
    if (!point) return;
    const quint64 serial = _stream_serial;
    const bool ask = mode != QLatin1String("always");
    const qint64 at = *point;
    // The point belongs to this stream: a later start or a stop cancels it.
    // A stream not open yet takes it with its first picture; one that could
    // not be opened has nothing to resume.
    QTimer::singleShot(_timings.resume_delay_ms, this, [this, serial, at, ask] {
        if (serial != _stream_serial || _state == AttemptState::Failed) return;
        // (A timer's own call: no engine delivery is under it.)
        if (_stream_opened)
            _apply_resume_point(at, ask);
        else
            _pending_resume = std::make_pair(at, ask);
    });
}

void PlaybackController::_post_resume_point(qint64 point_ms, bool ask) {
    const quint64 serial = _stream_serial;
    QTimer::singleShot(0, this, [this, serial, point_ms, ask] {
        if (serial == _stream_serial && _state != AttemptState::Failed) _apply_resume_point(point_ms, ask);
    });
}

void PlaybackController::_apply_resume_point(qint64 point_ms, bool ask) {
    // A stream whose server allows no seek would only break off.
    if (PlaybackEngine* e = engine(); e && !e->can_seek()) return;
    const quint64 serial = _stream_serial;
    const QString text = _format_time_ms(point_ms);
    qint64 target = point_ms;
    if (ask) {
        // Modal: the stream waits, paused, for the answer, so that either
        // answer starts where it says; its record keeps the stored position
        // until then (the tick writes none meanwhile).
        PlaybackEngine* e = engine();
        const bool pause = e && e->is_playing();
        if (pause) e->set_pause(true);
        QPointer<PlaybackController> self(this);
        _resume_question_open = true;
        const bool resume = _host.ask_resume(text);
        if (!self) return;
        // A stream started while it was open (its stop ended this one's
        // question) records its own place already.
        if (serial != _stream_serial) return;
        _resume_question_open = false;
        target = resume ? point_ms : 0;
        if (PlaybackEngine* now = engine()) {
            now->set_time(target);
            if (pause && now->state() == EngineState::Paused) now->set_pause(false);
        }
        _progress_steady = steady_now();  // the wait was no stall
        _player_state->set_time_text(_format_time_ms(target));
        return;
    }
    if (PlaybackEngine* e = engine()) e->set_time(point_ms);
    _player_state->set_time_text(text);
    _player_state->toast(t(QStringLiteral("osd_resumed"), {{QStringLiteral("val"), text}}));
}

// ---- the tick ---------------------------------------------------------------------------------

void PlaybackController::_update_seek_slider() {
    PlaybackEngine* e = engine();
    if (!e) return;
    // A back-off runs (the engine is stopped until the next try), the
    // message is up, or nothing was started.
    if (_state == AttemptState::BackingOff || _state == AttemptState::Failed || _state == AttemptState::Idle) return;
    SettingsManager& s = settings();
    const ordered_json& item = _playing.item;

    // 1-2. An error, or the end of the stream: the attempt decides what
    // follows (a reconnect, the message, the ended state, the next episode).
    const EngineState state = e->state();
    if (state == EngineState::Error || (state == EngineState::Ended && _attempt_error)) {
        _attempt_input(AttemptInput::Error);
        return;
    }
    if (state == EngineState::Ended) {
        _attempt_input(AttemptInput::Ended);
        return;
    }
    // 3. Paused, stopped and opening streams do nothing further.
    if (!e->is_playing()) {
        _progress_steady = steady_now();  // a pause is no stall
        _update_waiting();
        return;
    }
    _check_audio_only_open();
    // 4. First playing tick of this input.
    if (!_stream_configured) {
        _stream_configured = true;
        _apply_initial_stream_preferences();
        if (!_first_tick_sent) {
            _first_tick_sent = true;
            Q_EMIT first_playing_tick();
        }
    }
    // 5. Early volume enforcement.
    if (!_player_state->muted()) {
        const qint64 t = e->time();
        if (t < 3500 || !_initial_vol_synced) {
            const double slider = _player_state->volume();
            const int target =
                slider >= 0 ? volume_from_ratio(slider) : s.get_int(QStringLiteral("audio.volume"), DEFAULT_VOLUME);
            if (target > 0) {
                const int current = e->volume();
                if (current != target && current > 0) e->set_volume(target);
                if (t > 1000) _initial_vol_synced = true;
            }
        }
    }
    // A stream whose time stands still waits for data; long enough, and it
    // counts as stopped.
    if (_watch_progress(e->time())) return;
    // 6. Live: no position, no record.
    if (is_live_item(item)) {
        _player_state->show_live_timeline();
        return;
    }
    // 7. A seek still settling.
    if (steady_now() < _seek_lock_until) return;
    // The seek has settled: the engine's time is where the film stands again.
    _pending_seek_target_ms.reset();
    // 8.
    const qint64 t = e->time();
    const qint64 d = e->length();
    if (d > 0) {
        _player_state->set_length_ms(d);
        _known_length_ms = d;
    }
    if (!_host.seek_bar_held()) {
        const double pos = e->position();
        if (pos >= 0.0) _player_state->set_position(pos);
    }
    // 9. The record: in memory every tick from the fourth second, on disk at
    // most once per flush interval; only for a stream that shows its picture.
    if (t > 0) {
        _player_state->set_time_text(_format_time_ms(t));
        if (_state == AttemptState::Playing || _state == AttemptState::Reopened) _last_good_time_ms = t;
        const QString& key = _playing.record_key;
        if (!key.isEmpty() && t > RECORD_AFTER_MS && !_resume_question_open && _attempt_open()) {
            _store_place(t, std::max<qint64>(0, d));
            const double steady = steady_now();
            if (steady - _last_resume_flush >= _timings.flush_interval_s) {
                _last_resume_flush = steady;
                _host.save_resume_state(true);
            }
        }
    }
    // 10-11.
    if (d > 0) _player_state->set_length_text(_format_time_ms(d));
    if (!_player_state->resolution_shown()) _update_video_resolution();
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
    _player_state->set_rate(rate > 0.0 ? rate : 1.0);
    if (!s.get_bool(QStringLiteral("subtitles.enabled"), true)) {
        if (PlaybackEngine* e = engine()) e->set_spu(-1);
    } else {
        const QString lang = s.get_string(QStringLiteral("subtitles.default_lang"), QStringLiteral("tr"));
        if (!lang.isEmpty() && lang != QLatin1String("off")) _tracks->auto_select_subtitle_track(lang);
    }
    _sync_player_audio_volume();
}

// ---- pause, restart, stop, leave ------------------------------------------------------------------

void PlaybackController::toggle_play() {
    PlaybackEngine* e = engine();
    if (!e || !_host.player_page_current()) return;
    if (_state == AttemptState::BackingOff && !_current_play_url.isEmpty()) {
        // Waiting for the next try: the click tries now.
        _reopen(_kind);
        _player_state->set_playing(true);
        _player_state->wake_controls();
        return;
    }
    const EngineState state = e->state();
    if (e->is_playing() || state == EngineState::Playing) {
        e->set_pause(true);
        _player_state->set_playing(false);
    } else if ((state == EngineState::Ended || state == EngineState::Stopped || state == EngineState::Error ||
                state == EngineState::Idle) &&
               !_current_play_url.isEmpty()) {
        // Unpausing an ended or stopped stream does nothing: start it again.
        if (_state == AttemptState::Ended) {
            // The film again from its start.
            _player_state->set_position(0.0);
            _player_state->set_time_text(_format_time_ms(0));
        }
        _play_again();
    } else {
        e->set_pause(false);
        _player_state->set_playing(true);
    }
    _player_state->wake_controls();
}

void PlaybackController::restart_playback() {
    PlaybackEngine* e = engine();
    if (!e) return;
    if (is_live()) {
        // A fresh connection, not a seek.
        if (!_current_play_url.isEmpty()) _start_stream(_playing, _player_state->title());
        return;
    }
    _seek_lock_until = steady_now() + _timings.restart_seek_lock_s;
    _pending_seek_target_ms = 0;
    e->set_time(0);
    e->set_position(0.0);
    _player_state->set_position(0.0);
    _player_state->set_time_text(QStringLiteral("00:00"));
    if (!_current_play_url.isEmpty())
        _host.rewind_record(_playing.record_key, static_cast<qint64>(std::floor(now())));
    _reopen_at_ms = 0;
    _last_good_time_ms = 0;
    if (!e->is_playing()) _play_again();
    _player_state->wake_controls();
}

void PlaybackController::_play_again() {
    if (_state == AttemptState::Failed || _state == AttemptState::BackingOff) {
        _retry_failed_stream();
    } else {
        if (PlaybackEngine* e = engine()) e->play();
        if (_seek_timer->isActive()) _begin_attempt(AttemptKind::Start);
    }
    _player_state->set_playing(true);
}

void PlaybackController::_stop_playback() {
    _seek_timer->stop();
    _mouse_poll_timer->stop();
    // The record keeps the place the stream is left at (before anything of
    // the stream is cleared).
    guarded([this] { _record_place_left(); });
    ++_stream_serial;
    ++_attempt;
    if (_state != AttemptState::Idle && _state != AttemptState::Failed) {
        // The stream's connection goes with this stop: a refusal of the next
        // stream on the same account soon after may still be about it. (A
        // stream that failed holds none.)
        _last_stop_steady = steady_now();
        _last_stop_account = stream_account(_current_play_url);
    }
    if (_state == AttemptState::Failed) guarded([this] { _player_state->set_failure_text(QString()); });
    _state = AttemptState::Idle;
    _kind = AttemptKind::Start;
    _motion_timer->stop();
    _reconnect_text.clear();
    _pending_resume.reset();
    _resume_question_open = false;  // a question still open belongs to the stream that ends here
    if (!_player_state->waiting_text().isEmpty()) guarded([this] { _player_state->set_waiting_text(QString()); });
    // A seek in flight belongs to the stream that ends here.
    _pending_seek_target_ms.reset();
    _seek_lock_until = 0.0;
    guarded([this] { _host.save_resume_state(true); });
    guarded([this] {
        if (PlaybackEngine* e = engine()) e->stop();
    });
    guarded([this] { _player_state->set_length_ms(0); });
}

std::optional<qint64> PlaybackController::_place_now() const {
    // A seek not settled yet (its lock holds, or the film has not played
    // since): the film stands at its target, whatever the engine reports.
    if (_pending_seek_target_ms) return *_pending_seek_target_ms;
    const PlaybackEngine* e = engine();
    if (!e) return std::nullopt;
    const EngineState state = e->state();
    if (state != EngineState::Playing && state != EngineState::Paused) return std::nullopt;
    const qint64 t = e->time();  // below 0: the engine cannot tell now
    if (t < 0) return std::nullopt;
    return t;
}

void PlaybackController::_record_place_left() {
    // Only an opened film or episode has a place of its own; while the resume
    // question is open the record keeps the stored position it asks about.
    const QString& key = _playing.record_key;
    if (key.isEmpty() || !_attempt_open() || _resume_question_open || is_live()) return;
    const std::optional<qint64> place = _place_now();
    // As the tick: nothing of a stream's first seconds.
    if (!place || *place <= RECORD_AFTER_MS) return;
    _store_place(*place, std::max<qint64>(0, _film_length_ms()));
}

void PlaybackController::_store_place(qint64 at_ms, qint64 length_ms) {
    _host.store_record(_playing.record_key, tick_watch_record(at_ms, length_ms, _playing.item,
                                                              static_cast<qint64>(std::floor(now())), _host.api()));
}

void PlaybackController::_exit_player_to_browse() {
    _host.leave_fullscreen();
    _player_state->leave();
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
