/*
 * Moves a scroll bar through one animation that is restarted for each new target: scroll_by adds
 * to the pending target, scroll_to clamps the sum and starts the move, and each tick sets the bar.
 * Bar and animation are held by QPointer, as either may be deleted first.
 */
#include "home/smooth_scroller.h"

#include "home/paint_kit.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace orvu {

SmoothScroller::SmoothScroller(QScrollBar* bar, QObject* parent, int duration_ms)
    : _bar(bar), _anim(new QVariantAnimation(parent)) {
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    _anim->setDuration(duration_ms);
    QObject::connect(_anim.data(), &QVariantAnimation::valueChanged, _anim.data(), [this](const QVariant& v) {
        if (_bar) _bar->setValue(round_half_even(v.toDouble()));
    });
    QObject::connect(_anim.data(), &QVariantAnimation::finished, _anim.data(), [this] { _has_target = false; });
}

SmoothScroller::~SmoothScroller() {
    if (_anim) {
        // The parent owns the animation, which can outlive this object, and its lambdas capture
        // this.
        QObject::disconnect(_anim.data(), nullptr, nullptr, nullptr);
        _anim->stop();
    }
}

bool SmoothScroller::active() const { return _anim && _anim->state() == QAbstractAnimation::Running; }

void SmoothScroller::scroll_by(double delta) {
    if (!_bar) return;
    // With the bar at 0 and a move to 108 under way, another 108 aims for 216, wherever the bar is
    // by then.
    const double base = (active() && _has_target) ? double(_target) : double(_bar->value());
    scroll_to(base + delta);
}

void SmoothScroller::scroll_to(double target) {
    if (!_bar || !_anim) return;
    const int t = std::clamp(round_half_even(target), _bar->minimum(), _bar->maximum());
    if (t == _bar->value()) {
        stop();
        return;
    }
    _anim->stop();
    _target = t;
    _has_target = true;
    _anim->setStartValue(double(_bar->value()));
    _anim->setEndValue(double(t));
    _anim->start();
}

void SmoothScroller::jump_by(double delta) {
    stop();
    if (_bar) _bar->setValue(_bar->value() + int(delta));
}

void SmoothScroller::stop() {
    if (_anim) _anim->stop();
    _has_target = false;
}

}  // namespace orvu
