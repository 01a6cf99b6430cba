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

}  // namespace

// ---- an attempt ---------------------------------------------------------------------------------

void PlaybackController::_begin_attempt(int open_timeout_ms) {
    ++_attempt;
    _attempt_opened = false;
    _attempt_has_audio = false;
    _attempt_error = false;
    _engine_buffering = false;
    _stalled = false;
    _progress_time_ms = -1;
    _progress_steady = steady_now();
    _reopen_pending = false;
    _watch_stream_opening(open_timeout_ms);
    _update_waiting();
}

void PlaybackController::_watch_stream_opening(int timeout_ms) {
    const quint64 serial = _stream_serial;
    const quint64 attempt = _attempt;
    QTimer::singleShot(timeout_ms, this, [this, serial, attempt] {
        if (serial != _stream_serial || attempt != _attempt || _attempt_opened || _stream_failed) return;
        _check_audio_only_open();  // the tick may not have seen it yet
        if (_attempt_opened) return;
        _on_attempt_failed(AttemptEnd::Timeout);
    });
}

void PlaybackController::_check_audio_only_open() {
    PlaybackEngine* e = engine();
    if (!e || _attempt_opened || !e->is_playing()) return;
    if (e->video_track_count() != 0) return;  // a picture is to come (or nothing is known yet)
    if (!_attempt_has_audio && !has_audio_track(*e)) return;
    if (e->time() <= 0) return;
    _on_attempt_opened();
}

void PlaybackController::_on_attempt_opened() {
    _attempt_opened = true;
    const bool reopened = _reopened_attempt;
    _reopened_attempt = false;
    _reconnecting = false;
    _reconnects_used = 0;
    _reopen_at_ms = 0;
    _reconnect_text.clear();
    _stalled = false;
    _progress_steady = steady_now();
    if (PlaybackEngine* e = engine()) _progress_time_ms = e->time();
    _clear_stream_failure();
    if (!_stream_opened) {
        // It plays: now it is in the history, and its record is touched.
        _stream_opened = true;
        Q_EMIT first_picture();
        guarded([this] { _record_watch_history(); });
        guarded([this] { _touch_watch_record(_playing.url); });
        if (_pending_resume) {
            const auto [at, ask] = *_pending_resume;
            _pending_resume.reset();
            _apply_resume_point(at, ask);
        }
    }
    _update_waiting();
    if (reopened) Q_EMIT stream_reopened();
}

// ---- an attempt that did not open, a stream cut off ------------------------------------------------

void PlaybackController::_on_attempt_failed(AttemptEnd how) {
    if (_stream_failed || _reopen_pending) return;
    PlaybackEngine* e = engine();
    const StreamFault fault = fault_of(e);
    // A refusal right after the stream before on the same account, or while
    // reconnecting: the provider may still count the old connection. A new
    // try after a short wait, a few times.
    if (is_refusal_status(fault.http_status) && (_refusal_window || _reconnecting) &&
        _refusal_retries_used < static_cast<int>(_timings.refusal_backoff_ms.size())) {
        const int delay = _timings.refusal_backoff_ms[static_cast<size_t>(_refusal_retries_used++)];
        guarded([this, e] {
            if (!e) return;
            // This provider allows one connection per account: the engine
            // lets an old stream of it go first from now on.
            e->expect_one_connection(stream_account(_playing.url));
            e->stop();
        });
        _schedule_reopen(delay, _reconnecting);
        return;
    }
    if (_reconnecting) {
        // A reconnect that did not open: the next one, unless the stream is
        // gone for good.
        if (!is_gone_status(fault.http_status) && _schedule_reconnect()) return;
        _report_stream_failure(true, AttemptEnd::Interrupted, fault);
        return;
    }
    // A time-out ends an engine still trying; an error or an end has ended it.
    _report_stream_failure(how == AttemptEnd::Timeout, how, fault);
}

void PlaybackController::_on_stream_interrupted() {
    if (_stream_failed || _reopen_pending) return;
    _attempt_opened = false;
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
    _reconnecting = true;
    // The cut-off stream lets go of its connection now.
    guarded([this] {
        if (PlaybackEngine* e = engine()) e->stop();
    });
    _reconnect_text = t(QStringLiteral("osd_reconnecting"),
                        {{QStringLiteral("n"), _reconnects_used}, {QStringLiteral("of"), total}});
    Q_EMIT stream_reconnecting(_reconnects_used, total);
    _schedule_reopen(delay, true);
    return true;
}

void PlaybackController::_schedule_reopen(int delay_ms, bool reconnect) {
    _reconnecting = reconnect;
    _reopen_pending = true;
    const quint64 serial = _stream_serial;
    const quint64 attempt = ++_attempt;
    _update_waiting();
    QTimer::singleShot(std::max(0, delay_ms), this, [this, serial, attempt, reconnect] {
        if (serial != _stream_serial || attempt != _attempt || !_reopen_pending) return;
        _reopen(reconnect);
    });
}

void PlaybackController::_reopen(bool reconnect) {
    PlaybackEngine* e = engine();
    _reopen_pending = false;
    if (!e || _playing.url.isEmpty()) return;
    QStringList options = get_stream_media_options(settings());
    if (_reopen_at_ms > 0) options << QStringLiteral(":start-time=%1").arg(static_cast<double>(_reopen_at_ms) / 1000.0, 0, 'f', 3);
    e->set_media(_playing.url, options);
    e->set_window(_host.video_window_id());
    e->set_input_enabled(false, false);
    _sync_player_audio_volume();
    e->play();
    _reconnecting = reconnect;
    _reopened_attempt = true;
    // The new input gets the stream preferences again with its first tick.
    _stream_configured = false;
    _begin_attempt(reconnect ? _timings.reconnect_open_timeout_ms : _timings.open_timeout_ms);
    _apply_input_settings();
}

void PlaybackController::_retry_failed_stream() {
    if (!_stream_failed && !_reopen_pending) return;
    _clear_stream_failure();
    _reconnects_used = 0;
    _refusal_retries_used = 0;
    _reopen(false);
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
    _ended_shown = true;
    _update_waiting();
    _host.set_play_button_playing(false);
    const qint64 d = _film_length_ms();
    if (d > 0) {
        _host.set_seek_duration(d);
        _host.set_seek_value(1.0);
        _host.set_current_time_text(_format_time_ms(d));
        _host.set_duration_text(_format_time_ms(d));
        const QString& key = _playing.record_key;
        if (!key.isEmpty() && !is_live()) {
            std::lock_guard<std::recursive_mutex> guard(_host.watch_history_lock());
            _host.watch_history()[key.toStdString()] =
                tick_watch_record(d, d, _playing.item, static_cast<qint64>(std::floor(now())), _host.api());
        }
        guarded([this] { _host.save_resume_state(true); });
    }
    _host.wake_player_controls();
    Q_EMIT stream_ended();
}

// ---- stalls and the waiting state ------------------------------------------------------------------

bool PlaybackController::_watch_progress(qint64 t) {
    const double steady = steady_now();
    if (t != _progress_time_ms) {
        _progress_time_ms = t;
        _progress_steady = steady;
        _stalled = false;
        _update_waiting();
        return false;
    }
    if (!_attempt_opened) return false;
    const double still_ms = (steady - _progress_steady) * 1000.0;
    _stalled = still_ms >= _timings.stall_notice_ms;
    if (still_ms >= (is_live() ? _timings.stall_live_ms : _timings.stall_film_ms)) {
        _on_stream_interrupted();
        return true;
    }
    _update_waiting();
    return false;
}

void PlaybackController::_update_waiting() {
    QString text;
    PlaybackEngine* e = engine();
    if (_seek_timer->isActive() && !_stream_failed && !_ended_shown && e) {
        const bool paused = e->state() == EngineState::Paused;
        if (_reconnecting && !_reconnect_text.isEmpty() && !_attempt_opened)
            text = _reconnect_text;
        else if (!_attempt_opened || ((_engine_buffering || _stalled) && !paused))
            text = t(QStringLiteral("player_buffering"));
    }
    if (text == _waiting_text) return;
    _waiting_text = text;
    if (text.isEmpty())
        _host.clear_stream_waiting();
    else
        _host.show_stream_waiting(text);
}

// ---- the failure message ---------------------------------------------------------------------------

void PlaybackController::_report_stream_failure(bool stop_engine, AttemptEnd how, const StreamFault& fault) {
    if (_stream_failed) return;
    PlaybackEngine* e = engine();
    _stream_failed = true;
    _reopen_pending = false;
    _reconnecting = false;
    _attempt_opened = false;
    ++_attempt;
    if (stop_engine)
        guarded([e] {
            if (e) e->stop();
        });
    _host.set_play_button_playing(false);
    _update_waiting();
    // What arrived was no media only when the server did answer.
    const bool answered = !fault.connect_failed;
    const StreamTrouble trouble =
        stream_trouble(fault.http_status, fault.unopenable && answered, fault.bytes_read > 0,
                       how == AttemptEnd::EndedUnopened && answered, how == AttemptEnd::Timeout,
                       how == AttemptEnd::Interrupted);
    const int status = fault.http_status;
    _host.show_stream_failure(stream_trouble_text(trouble, status, nullptr));
    if (stream_trouble_needs_panel_state(trouble)) {
        // The state of the panel's last answer may be long gone (a panel that
        // went down since): the message names the state a fresh check gives.
        const quint64 attempt = _attempt;
        QPointer<PlaybackController> self(this);
        _host.check_connection([self, attempt, trouble, status](const ConnectionState& fresh) {
            if (!self || !self->_stream_failed || attempt != self->_attempt) return;
            self->_host.show_stream_failure(stream_trouble_text(trouble, status, &fresh));
        });
    }
    Q_EMIT stream_failed();
}

void PlaybackController::_clear_stream_failure() {
    if (!_stream_failed) return;
    _stream_failed = false;
    _host.clear_stream_failure();
}

}  // namespace orvu
