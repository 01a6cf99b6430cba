/*
 * Decides when the player's bars fade and carries it out on their window opacity. Each poll
 * gathers the pointer, drag and keyboard state, lets autohide_poll judge it, then wakes or fades
 * the bars. Both directions go through _run, and the end of a fade-out hides the windows and
 * blanks the cursor. The visibility flag changes when a fade starts, not when it ends, and the
 * last activity time is what the idle timeout counts from.
 */
#include "player/controls_autohide.h"


#include "core/monotonic_clock.h"
#include "core/settings_manager.h"
#include "player/progress_bar.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QWidget>

namespace orvu {

namespace {

// A steady clock: a step of the wall clock neither freezes nor hides the bars.
double steady_seconds() { return monotonic_ms() / 1000.0; }

// An unset hook answers false, so without player_page_current the poll does nothing.
bool call(const std::function<bool()>& fn) { return fn && fn(); }

QPropertyAnimation* opacity_animation(QWidget* bar, QObject* parent) {
    auto* anim = new QPropertyAnimation(bar, "windowOpacity", parent);
    anim->setDuration(400);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    return anim;
}

}  // namespace

ControlsAutoHide::ControlsAutoHide(const Parts& parts, Hooks hooks, QObject* parent)
    : QObject(parent),
      _window(parts.window),
      _page(parts.page),
      _header(parts.header_bar),
      _controls(parts.control_bar),
      _seek_bar(parts.seek_bar),
      _volume_bar(parts.volume_bar),
      _hooks(std::move(hooks)),
      _clock(&steady_seconds),
      _pointer([] { return QCursor::pos(); }) {
    if (_controls) {
        _fade_anim = opacity_animation(_controls, this);
        // Only the control bar's animation reports its end: both bars fade with the same duration,
        // and one handler hides both.
        connect(_fade_anim, &QPropertyAnimation::finished, this, &ControlsAutoHide::_on_fade_finished);
    }
    if (_header) _header_anim = opacity_animation(_header, this);
    _state.last_mouse_move_time = _clock();
}

double ControlsAutoHide::timeout_seconds() const {
    // Zero or a negative override means none; the setting is then read on each call, so a changed
    // value counts from the next poll.
    if (_timeout_override > 0) return _timeout_override;
    return hud_timeout_seconds(
        SettingsManager::instance().get_double(QStringLiteral("playback_ux.hud_timeout"), DEFAULT_HUD_TIMEOUT_S));
}

bool ControlsAutoHide::_pointer_on_visible_bar(const QPoint& global) const {
    for (const QWidget* bar : {_controls.data(), _header.data()})
        if (bar && bar->isVisible() && bar->frameGeometry().contains(global)) return true;
    return false;
}

bool ControlsAutoHide::_slider_dragging() const {
    return (_seek_bar && _seek_bar->is_dragging()) || (_volume_bar && _volume_bar->is_dragging());
}

void ControlsAutoHide::_hide_bubbles() {
    if (_seek_bar) _seek_bar->hide_bubble();
    if (_volume_bar) _volume_bar->hide_bubble();
}

void ControlsAutoHide::_poll_global_mouse() {
    AutoHideView view;
    view.player_page = call(_hooks.player_page_current);
    if (!view.player_page) return;
    view.pointer = _pointer();
    if (_page && _page->isVisible())
        view.pointer_in_page = QRect(_page->mapToGlobal(QPoint(0, 0)), _page->size()).contains(view.pointer);
    view.pointer_on_bar = _pointer_on_visible_bar(view.pointer) || call(_hooks.keyboard_on_bars);
    view.slider_dragging = _slider_dragging();
    const AutoHidePoll step = autohide_poll(_state, view, now(), timeout_seconds());
    // Only a wake from the poll reports pointer movement; wake_player_controls() called from
    // elsewhere does not, so the keyboard keeps its place.
    if (step.wake && _hooks.pointer_moved) _hooks.pointer_moved();
    if (step.wake) _wake_player_controls();
    if (step.fade_out) _fade_out_controls();
}

void ControlsAutoHide::_run(double to, int ms, int curve) {
    for (QPropertyAnimation* anim : {_fade_anim, _header_anim}) {
        if (!anim) continue;
        anim->stop();
        QWidget* bar = qobject_cast<QWidget*>(anim->targetObject());
        anim->setDuration(ms);
        anim->setEasingCurve(static_cast<QEasingCurve::Type>(curve));
        // Starting from the present opacity avoids a jump when the direction turns: a fade-out
        // caught at 0.4 rises from 0.4 to 1.
        anim->setStartValue(bar ? bar->windowOpacity() : 1.0);
        anim->setEndValue(to);
        anim->start();
    }
}

void ControlsAutoHide::_wake_player_controls() {
    // Activity is noted before the early returns, so the idle time restarts even when the bars
    // need no change.
    _state.last_mouse_move_time = now();
    if (!call(_hooks.player_page_current)) return;
    if (_window) _window->setCursor(Qt::ArrowCursor);
    const bool fading = _fade_anim && _fade_anim->state() == QAbstractAnimation::Running;
    if (_is_controls_visible && _controls && _controls->windowOpacity() >= CONTROLS_SHOWN_OPACITY && !fading) return;
    _is_controls_visible = true;
    // Placing comes before showing, so the bars do not appear at an old position first.
    if (_hooks.sync_overlays) _hooks.sync_overlays();
    for (QWidget* bar : {_header.data(), _controls.data()})
        if (bar) bar->show();
    for (QWidget* bar : {_header.data(), _controls.data()})
        if (bar && !QApplication::activePopupWidget()) bar->raise();  // never over an open menu
    _run(1.0, CONTROLS_FADE_IN_MS, QEasingCurve::OutCubic);
}

void ControlsAutoHide::_fade_out_controls() {
    if (!call(_hooks.player_page_current) || !call(_hooks.engine_playing) || _slider_dragging() ||
        !_is_controls_visible)
        return;
    // The pointer is read afresh; resting on a bar, or keyboard use there, earns a whole new
    // timeout instead of a retry at the next poll.
    if (_pointer_on_visible_bar(_pointer()) || call(_hooks.keyboard_on_bars)) {
        _state.last_mouse_move_time = now();
        return;
    }
    _is_controls_visible = false;
    _hide_bubbles();
    _run(0.0, CONTROLS_FADE_OUT_MS, QEasingCurve::InOutQuad);
}

void ControlsAutoHide::_on_fade_finished() {
    // The signal also follows a fade-in; the flag and the opacity tell the two apart, so bars that
    // were woken again stay.
    if (_is_controls_visible || !_controls || _controls->windowOpacity() > CONTROLS_HIDDEN_OPACITY) return;
    _controls->hide();
    if (_header) _header->hide();
    if (_seek_bar) _seek_bar->hide_bubble();
    if (_window && call(_hooks.player_page_current) && call(_hooks.engine_playing))
        _window->setCursor(Qt::BlankCursor);
}

void ControlsAutoHide::show_at_full_opacity() {
    // A running fade would overwrite the opacity set below.
    for (QPropertyAnimation* anim : {_fade_anim, _header_anim})
        if (anim) anim->stop();
    if (_header) _header->setWindowOpacity(1.0);
    if (_controls) _controls->setWindowOpacity(1.0);
    if (_hooks.sync_overlays) _hooks.sync_overlays();
    for (QWidget* bar : {_controls.data(), _header.data()})
        if (bar) bar->show();
    for (QWidget* bar : {_controls.data(), _header.data()})
        if (bar && !QApplication::activePopupWidget()) bar->raise();  // never over an open menu
    _is_controls_visible = true;
    _state.last_mouse_move_time = now();
}

void ControlsAutoHide::hide_all() {
    // A stopped animation does not emit finished, so no late handler blanks the cursor after
    // leaving.
    for (QPropertyAnimation* anim : {_fade_anim, _header_anim})
        if (anim) anim->stop();
    if (_header) _header->hide();
    if (_controls) _controls->hide();
    _hide_bubbles();
}

}  // namespace orvu
