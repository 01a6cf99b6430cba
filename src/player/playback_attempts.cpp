// PlaybackController: the attempts of a start. A start is one attempt to
// open its stream; so is every reconnect, every new try after a refusal and
// every click on play after a failure, each with its own open time-out. An
// attempt is open with its first picture (without video: its sound playing);
// a start that never opens writes neither its history entry nor its record.
// An opened stream that ends or stops delivering (live, or a film cut off
// before its end) is reconnected a few times with a short back-off, a text
// saying so; then the failure message names what the user can act on.
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/watch_records.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "player/playback_steps.h"
#include "player/vlc_options.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

bool has_audio_track(const PlaybackEngine& e) {
    for (const TrackDescription& track : e.audio_tracks())
        if (track.id >= 0) return true;
    return false;
}

StreamFault fault_of(const PlaybackEngine* e) { return e ? e->fault() : StreamFault(); }

// Whether |url| carries an MPEG-TS stream (the live format, or HLS of it).
bool carries_mpeg_ts(const QString& url, bool live) {
    if (live) return true;
    QString path = url.section(QLatin1Char('?'), 0, 0).toLower();
    return path.endsWith(QLatin1String(".ts")) || path.endsWith(QLatin1String(".m3u8"));
}

}  // namespace

// ---- the state of an attempt -----------------------------------------------------------------------

bool PlaybackController::_attempt_open() const {
    switch (_state) {
        case AttemptState::Opened:
        case AttemptState::Playing:
        case AttemptState::Reopened:
        case AttemptState::Waiting: return true;
        default: return false;
    }
}

void PlaybackController::_begin_attempt(AttemptKind kind) {
    ++_attempt;
    _kind = kind;
    _attempt_has_audio = false;
    _attempt_error = false;
    _enter(AttemptState::Opening);
}

void PlaybackController::_enter(AttemptState state) {
    const AttemptState before = _state;
    _state = state;
    if (state != AttemptState::Opened) _motion_timer->stop();
    PlaybackEngine* e = engine();
    switch (state) {
        case AttemptState::Idle: break;
        case AttemptState::Opening: {
            _progress_time_ms = -1;
            _progress_steady = steady_now();
            // The open time-out of this attempt.
            const quint64 serial = _stream_serial;
            const quint64 attempt = _attempt;
            const int timeout = _kind == AttemptKind::Reconnect ? _timings.reconnect_open_timeout_ms
                                                                 : _timings.open_timeout_ms;
            QTimer::singleShot(timeout, this, [this, serial, attempt] {
                if (serial != _stream_serial || attempt != _attempt) return;
                _attempt_input(AttemptInput::OpenTimeout);
            });
            break;
        }
        case AttemptState::Opened: {
            // It shows a picture: from now on the failure message is gone,
            // and the stall watch runs from here.
            _progress_steady = steady_now();
            _progress_time_ms = e ? e->time() : -1;
            // Where the time stands under the first picture, and how far it
            // may run ahead of the picture.
            _moving_past_ms = std::max<qint64>(0, _progress_time_ms) +
                              (carries_mpeg_ts(_playing.url, is_live()) ? _timings.ts_picture_lead_ms : 0);
            if (!_stream_opened) {
                // It plays: now it is in the history, and its record is touched.
                _stream_opened = true;
                Q_EMIT first_picture();
                guarded([this] { _record_watch_history(); });
                guarded([this] { _touch_watch_record(_playing.url); });
                if (_pending_resume) {
                    const auto [at, ask] = *_pending_resume;
                    _pending_resume.reset();
                    _post_resume_point(at, ask);
                }
            }
            // The waiting state stays until the picture moves: until the time
            // has moved on past where the picture begins.
            _motion_timer->start(_timings.motion_poll_ms);
            break;
        }
        case AttemptState::Playing:
            // Recovered: the reconnects are whole again.
            _reconnects_used = 0;
            _reopen_at_ms = 0;
            _recover_at_ms = 0;
            _reconnect_text.clear();
            break;
        case AttemptState::Reopened:
            if (before == AttemptState::Opened) {
                // It counts as recovered once it has played on past the place
                // it broke: a reopen that shows the last frames and ends again
                // spends its reconnect.
                const qint64 t = e ? std::max<qint64>(0, e->time()) : 0;
                _recover_at_ms = std::max(_reopen_at_ms, t) + _timings.recover_ms;
            }
            break;
        case AttemptState::Waiting: break;
        case AttemptState::BackingOff:
            // The cut-off or refused stream lets go of its connection now.
            guarded([e] {
                if (e) e->stop();
            });
            break;
        case AttemptState::Failed: break;  // _report_stream_failure does the rest
        case AttemptState::Ended: _show_ended_state(); break;
    }
    _update_waiting();
}

void PlaybackController::_attempt_input(AttemptInput input) {
    PlaybackEngine* e = engine();
    switch (input) {
        case AttemptInput::Picture:
            if (_state == AttemptState::Opening) _enter(AttemptState::Opened);
            return;
        case AttemptInput::Moved: {
            const qint64 t = e ? e->time() : 0;
            if (_state == AttemptState::Opened) {
                if (t <= _moving_past_ms) return;
                _enter(_kind == AttemptKind::Reconnect ? AttemptState::Reopened : AttemptState::Playing);
                if (_kind != AttemptKind::Start) Q_EMIT stream_reopened();
            } else if (_state == AttemptState::Waiting) {
                _enter(_recover_at_ms > 0 ? AttemptState::Reopened : AttemptState::Playing);
            }
            if (_state == AttemptState::Reopened && t >= _recover_at_ms) _enter(AttemptState::Playing);
            return;
        }
        case AttemptInput::Buffering:
        case AttemptInput::Stalled:
            if (_state == AttemptState::Playing || _state == AttemptState::Reopened) _enter(AttemptState::Waiting);
            return;
        case AttemptInput::Buffered:
            if (_state == AttemptState::Waiting)
                _enter(_recover_at_ms > 0 ? AttemptState::Reopened : AttemptState::Playing);
            return;
        case AttemptInput::Cut:
            if (_attempt_open()) _on_stream_interrupted();
            return;
        case AttemptInput::Error:
            // An attempt that errs before its picture did not open; an opened
            // stream that errs has been cut off.
            if (_state == AttemptState::Opening)
                _on_attempt_failed(AttemptEnd::Error);
            else if (_attempt_open())
                _on_stream_interrupted();
            return;
        case AttemptInput::Ended: {
            if (_state == AttemptState::Opening) {
                _on_attempt_failed(AttemptEnd::EndedUnopened);
                return;
            }
            if (!_attempt_open()) return;
            // A live stream never ends: it is reconnected; so is a film cut
            // off before its end. A film's real end shows the ended state, or
            // starts the next episode when wanted.
            if (is_live() || _ended_early()) {
                _on_stream_interrupted();
                return;
            }
            bool next = false;
            guarded([&] {
                if (item_field_text(_playing.item, "type") == QLatin1String("episode") &&
                    settings().get_bool(QStringLiteral("playback_ux.auto_next_episode"), true) &&
                    _get_adjacent_episode(+1).is_object())
                    next = play_next_episode();
            });
            if (!next) _enter(AttemptState::Ended);
            return;
        }
        case AttemptInput::OpenTimeout:
            if (_state != AttemptState::Opening) return;
            _check_audio_only_open();  // the tick may not have seen it yet
            if (_state != AttemptState::Opening) return;
            _on_attempt_failed(AttemptEnd::Timeout);
            return;
    }
}

void PlaybackController::_check_audio_only_open() {
    PlaybackEngine* e = engine();
    if (!e || _state != AttemptState::Opening || !e->is_playing()) return;
    if (e->video_track_count() != 0) return;  // a picture is to come (or nothing is known yet)
    if (!_attempt_has_audio && !has_audio_track(*e)) return;
    if (e->time() <= 0) return;
    // Its sound plays: open, and already moving.
    _attempt_input(AttemptInput::Picture);
    _progress_time_ms = -1;
    _moving_past_ms = 0;
    _attempt_input(AttemptInput::Moved);
}

// ---- an attempt that did not open, a stream cut off ------------------------------------------------

void PlaybackController::_on_attempt_failed(AttemptEnd how) {
    PlaybackEngine* e = engine();
    const StreamFault fault = fault_of(e);
    const bool reconnecting = _kind == AttemptKind::Reconnect;
    // A refusal right after the stream before on the same account, or while
    // reconnecting: the provider may still count the old connection. A new
    // try after a short wait, a few times.
    const bool refused = is_refusal_status(fault.http_status);
    if (refused && (_refusal_window || reconnecting) &&
        _refusal_retries_used < static_cast<int>(_timings.refusal_backoff_ms.size())) {
        const int delay = _timings.refusal_backoff_ms[static_cast<size_t>(_refusal_retries_used++)];
        guarded([this, e] {
            // This provider allows one connection per account: the engine
            // lets an old stream of it go first from now on.
            if (e) e->expect_one_connection(stream_account(_playing.url));
        });
        _schedule_reopen(delay, reconnecting ? AttemptKind::Reconnect : AttemptKind::Retry);
        return;
    }
    if (reconnecting) {
        // A reconnect that did not open: the next one, unless the stream is
        // gone for good.
        if (!is_gone_status(fault.http_status) && _schedule_reconnect()) return;
        _report_stream_failure(true, AttemptEnd::Interrupted, fault);
        return;
    }
    // A time-out ends an engine still trying; an error or an end has ended it.
    _report_stream_failure(how == AttemptEnd::Timeout, how, fault, refused && _refusal_window);
}

void PlaybackController::_on_stream_interrupted() {
    PlaybackEngine* e = engine();
    // A film goes on where it stood, where its server allows a seek; from
    // the start it would only play what was seen: the message.
    bool can_go_on = true;
    if (!is_live()) {
        can_go_on = e && e->can_seek();
        const qint64 at = _pending_seek_target_ms ? *_pending_seek_target_ms : _last_good_time_ms;
        _reopen_at_ms = can_go_on ? std::max<qint64>(0, at) : 0;
    }
    if (can_go_on && _schedule_reconnect()) return;
    _report_stream_failure(true, AttemptEnd::Interrupted, fault_of(e));
}

bool PlaybackController::_schedule_reconnect() {
    const int total = static_cast<int>(_timings.reconnect_backoff_ms.size());
    if (_reconnects_used >= total) return false;
    const int delay = _timings.reconnect_backoff_ms[static_cast<size_t>(_reconnects_used)];
    ++_reconnects_used;
    _reconnect_text = t(QStringLiteral("osd_reconnecting"),
                        {{QStringLiteral("n"), _reconnects_used}, {QStringLiteral("of"), total}});
    Q_EMIT stream_reconnecting(_reconnects_used, total);
    _schedule_reopen(delay, AttemptKind::Reconnect);
    return true;
}

void PlaybackController::_count_request() {
    const double now_s = steady_now();
    const double window = _timings.request_window_s;
    _request_steady.erase(std::remove_if(_request_steady.begin(), _request_steady.end(),
                                         [&](double at) { return now_s - at >= window; }),
                          _request_steady.end());
    _request_steady.push_back(now_s);
}

int PlaybackController::_request_wait_ms() const {
    const int cap = _timings.max_requests_per_window;
    const int n = static_cast<int>(_request_steady.size());
    if (cap <= 0 || n < cap) return 0;
    // The oldest request that keeps the window full must leave it first.
    const double frees_at = _request_steady[static_cast<size_t>(n - cap)] + _timings.request_window_s;
    return std::max(0, static_cast<int>(std::ceil((frees_at - steady_now()) * 1000.0)));
}

void PlaybackController::_schedule_reopen(int delay_ms, AttemptKind kind) {
    _kind = kind;
    ++_attempt;
    _enter(AttemptState::BackingOff);
    const quint64 serial = _stream_serial;
    const quint64 attempt = _attempt;
    const int wait = std::max({0, delay_ms, _request_wait_ms()});
    QTimer::singleShot(wait, this, [this, serial, attempt, kind] {
        if (serial != _stream_serial || attempt != _attempt || _state != AttemptState::BackingOff) return;
        _reopen(kind);
    });
}

// A film keeps its last picture at its end (the engine reports the pause
// there as the end), so the window shows it fitted between the bars as the
// playing picture was; a stream that ends lets go of its picture, and the
// window would keep what it showed last at the size it had then.
QStringList PlaybackController::_media_options() const {
    QStringList options = get_stream_media_options(settings());
    if (!_seeking_refused()) options << QStringLiteral(":play-and-pause");
    return options;
}

void PlaybackController::_reopen(AttemptKind kind) {
    PlaybackEngine* e = engine();
    if (!e || _playing.url.isEmpty()) return;
    QStringList options = _media_options();
    if (_reopen_at_ms > 0) options << QStringLiteral(":start-time=%1").arg(static_cast<double>(_reopen_at_ms) / 1000.0, 0, 'f', 3);
    e->set_media(_playing.url, options);
    e->set_window(_host.video_window_id());
    e->set_input_enabled(false, false);
    _sync_player_audio_volume();
    _count_request();
    e->play();
    // The new input gets the stream preferences again with its first tick.
    _stream_configured = false;
    _begin_attempt(kind);
    _apply_input_settings();
}

void PlaybackController::_retry_failed_stream() {
    if (_state != AttemptState::Failed && _state != AttemptState::BackingOff) return;
    _player_state->set_failure_text(QString());
    _reconnects_used = 0;
    _recover_at_ms = 0;
    _refusal_retries_used = 0;
    _reopen(_state == AttemptState::BackingOff ? _kind : AttemptKind::Retry);
}

// ---- the end of a film ---------------------------------------------------------------------------

qint64 PlaybackController::_film_length_ms() const {
    if (_known_length_ms > 0) return _known_length_ms;
    const PlaybackEngine* e = engine();
    return e ? e->length() : 0;
}

bool PlaybackController::_ended_early() const {
    const PlaybackEngine* e = engine();
    if (e && e->fault().read_failed) return true;
    const qint64 d = _film_length_ms();
    if (d <= 0) return false;  // nothing tells where the end is
    const qint64 last = std::max(_last_good_time_ms, e ? e->time() : 0);
    return last + _timings.early_end_margin_ms < d;
}

void PlaybackController::_show_ended_state() {
    _player_state->set_playing(false);
    const qint64 d = _film_length_ms();
    if (d > 0) {
        _player_state->set_length_ms(d);
        _player_state->set_position(1.0);
        _player_state->set_time_text(_format_time_ms(d));
        _player_state->set_length_text(_format_time_ms(d));
        const QString& key = _playing.record_key;
        if (!key.isEmpty() && !is_live())
            _store_place(d, d);
        guarded([this] { _host.save_resume_state(true); });
    }
    _player_state->wake_controls();
    Q_EMIT stream_ended();
}

// ---- stalls and the waiting state ------------------------------------------------------------------

bool PlaybackController::_watch_progress(qint64 t) {
    const double steady = steady_now();
    if (t != _progress_time_ms) {
        _progress_time_ms = t;
        _progress_steady = steady;
        _attempt_input(AttemptInput::Moved);
        return false;
    }
    if (!_attempt_open()) return false;
    const double still_ms = (steady - _progress_steady) * 1000.0;
    if (still_ms >= (is_live() ? _timings.stall_live_ms : _timings.stall_film_ms)) {
        _attempt_input(AttemptInput::Cut);
        return true;
    }
    if (still_ms >= _timings.stall_notice_ms) _attempt_input(AttemptInput::Stalled);
    return false;
}

void PlaybackController::_update_waiting() {
    QString text;
    PlaybackEngine* e = engine();
    if (_seek_timer->isActive() && e) {
        const bool paused = e->state() == EngineState::Paused;
        const bool reconnect = _kind == AttemptKind::Reconnect && !_reconnect_text.isEmpty();
        switch (_state) {
            case AttemptState::Opening:
            case AttemptState::BackingOff:
                text = reconnect ? _reconnect_text : t(QStringLiteral("player_buffering"));
                break;
            case AttemptState::Opened:
            case AttemptState::Waiting:
                if (!paused) text = t(QStringLiteral("player_buffering"));
                break;
            default: break;
        }
    }
    if (text != _player_state->waiting_text()) _player_state->set_waiting_text(text);
}

// ---- the failure message ---------------------------------------------------------------------------

void PlaybackController::_report_stream_failure(bool stop_engine, AttemptEnd how, const StreamFault& fault,
                                                bool own_connection) {
    if (_state == AttemptState::Failed) return;
    PlaybackEngine* e = engine();
    ++_attempt;
    if (stop_engine)
        guarded([e] {
            if (e) e->stop();
        });
    _enter(AttemptState::Failed);
    _player_state->set_playing(false);
    // The message points at the play button: the controls show it.
    _player_state->wake_controls();
    // What arrived was no media only when the server did answer.
    const bool answered = !fault.connect_failed;
    const StreamTrouble trouble =
        stream_trouble(fault.http_status, fault.unopenable && answered, fault.bytes_read > 0,
                       how == AttemptEnd::EndedUnopened && answered, how == AttemptEnd::Timeout,
                       how == AttemptEnd::Interrupted, _reconnects_used > 0);
    const int status = fault.http_status;
    if (trouble == StreamTrouble::Refused && own_connection) {
        // The connection the provider still counts is this program's own
        // stream before: no other device to close.
        _player_state->set_failure_text(t(QStringLiteral("osd_stream_refused_own"), {{QStringLiteral("code"), status}}));
        Q_EMIT stream_failed();
        return;
    }
    _player_state->set_failure_text(stream_trouble_text(trouble, status, nullptr));
    if (stream_trouble_needs_panel_state(trouble)) {
        // The state of the panel's last answer may be long gone (a panel that
        // went down since): the message names the state a fresh check gives.
        const quint64 attempt = _attempt;
        QPointer<PlaybackController> self(this);
        _host.check_connection([self, attempt, trouble, status](const ConnectionState& fresh) {
            if (!self || self->_state != AttemptState::Failed || attempt != self->_attempt) return;
            self->_player_state->set_failure_text(stream_trouble_text(trouble, status, &fresh));
        });
    }
    Q_EMIT stream_failed();
}

}  // namespace orvu
