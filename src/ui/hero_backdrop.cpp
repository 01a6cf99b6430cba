/*
 * Shows artwork with a cross-fade by keeping two sets of state, the current picture and the
 * outgoing one, each with its source pixmap, layout flags and a layer composed at the widget's
 * size. A new picture moves the current set to the outgoing one and restarts the animation, whose
 * value is the opacity of the new layer. The sources are kept beside the layers so that both can
 * be composed again when the size changes, even in mid-fade.
 */
#include "ui/hero_backdrop.h"

#include "ui/theme.h"
#include "ui/hero_layers.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace orvu {

namespace {
bool usable(const QPixmap& pm) { return !pm.isNull() && pm.width() > 0 && pm.height() > 0; }
}  // namespace

HeroBackdrop::HeroBackdrop(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeroContainer"));
    setMinimumHeight(HERO_MIN_H);
    setMaximumHeight(HERO_MAX_H);
    _fade.setStartValue(0.0);
    _fade.setEndValue(1.0);
    _fade.setDuration(FADE_MS);
    _fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _transition_progress = v.toDouble();
        update();
    });
    // Dropping the outgoing source as well as its layer matters: otherwise the next resize or
    // paint would compose it again.
    connect(&_fade, &QVariantAnimation::finished, this, [this] {
        _transition_progress = 1.0;
        _old_layer = QPixmap();
        _old_pixmap = QPixmap();
        update();
    });
}

void HeroBackdrop::_notify_resized() {
    if (_on_resized) _on_resized(width(), height());
}

void HeroBackdrop::_restart_fade() {
    // Stopping an animation midway does not emit finished, so the outgoing layer that set_artwork
    // has just stored survives this call.
    _fade.stop();
    _transition_progress = 0.0;
    _fade.setCurrentTime(0);
    _fade.start();
}

void HeroBackdrop::set_artwork(const QPixmap& pixmap, bool is_live) {
    const QPixmap incoming = usable(pixmap) ? pixmap : QPixmap();
    // Copies of one QPixmap share a cache key, so this compares identity without looking at
    // pixels; two null pictures also count as the same.
    const bool same_picture = (incoming.isNull() && _pixmap.isNull()) ||
                              (!incoming.isNull() && !_pixmap.isNull() && incoming.cacheKey() == _pixmap.cacheKey());
    if (same_picture && is_live == _is_live_mode) return;

    const bool new_portrait = !incoming.isNull() && hero_is_portrait(incoming.size());

    // What is on screen now becomes the outgoing artwork.
    const bool has_current_pic = !_pixmap.isNull();
    // With no current layer, an outgoing one that is still fading stays the source, so picture A,
    // then none, then B quickly still fades from A to B.
    const QPixmap source_layer = !_current_layer.isNull() ? _current_layer : _old_layer;
    const QPixmap source_pixmap = has_current_pic ? _pixmap : _old_pixmap;
    const bool source_live = has_current_pic ? _is_live_mode : _old_is_live_mode;
    const bool source_portrait = has_current_pic ? _is_portrait : _old_is_portrait;

    const QPixmap new_layer =
        (!incoming.isNull() && _has_size()) ? compose_hero_layer(incoming, is_live, size()) : QPixmap();

    if (!source_layer.isNull()) {
        _old_layer = source_layer;
        _old_pixmap = source_pixmap;
        _old_is_live_mode = source_live;
        _old_is_portrait = source_portrait;
        _transition_progress = 0.0;
        _current_layer = new_layer;
        _pixmap = incoming;
        _is_live_mode = is_live;
        _is_portrait = new_portrait;
        // The new flags are stored before this call because the listener may read is_live_mode()
        // and is_portrait() from it.
        _notify_resized();
        _restart_fade();
        return;
    }
    _old_layer = QPixmap();
    _old_pixmap = QPixmap();
    _old_is_live_mode = false;
    _old_is_portrait = false;
    _current_layer = new_layer;
    _pixmap = incoming;
    _is_live_mode = is_live;
    _is_portrait = new_portrait;
    _notify_resized();
    // With nothing on screen before, a picture fades in over the plain background, and an empty
    // one needs no animation.
    if (!incoming.isNull()) {
        _restart_fade();
    } else {
        _fade.stop();
        _transition_progress = 1.0;
        update();
    }
}

void HeroBackdrop::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_has_size()) {
        if (!_pixmap.isNull()) _current_layer = compose_hero_layer(_pixmap, _is_live_mode, size());
        if (!_old_pixmap.isNull()) _old_layer = compose_hero_layer(_old_pixmap, _old_is_live_mode, size());
    }
    _notify_resized();
}

void HeroBackdrop::paintEvent(QPaintEvent*) {
    if (!_has_size()) return;
    // Covers artwork that arrived before the widget had a size, when set_artwork could not compose
    // a layer.
    if (!_pixmap.isNull() && (_current_layer.isNull() || _current_layer.size() != size())) {
        _current_layer = compose_hero_layer(_pixmap, _is_live_mode, size());
    }
    if (!_old_pixmap.isNull() && (_old_layer.isNull() || _old_layer.size() != size())) {
        _old_layer = compose_hero_layer(_old_pixmap, _old_is_live_mode, size());
    }
    QPainter p(this);
    const QColor bg = app_bg_color(255);
    p.fillRect(rect(), bg);
    if (_transition_progress < 1.0 && !_old_layer.isNull()) {
        p.setOpacity(1.0 - _transition_progress);
        p.drawPixmap(0, 0, _old_layer);
    }
    if (!_current_layer.isNull()) {
        p.setOpacity(_transition_progress);
        p.drawPixmap(0, 0, _current_layer);
    }
    p.setOpacity(1.0);
    const int h = height(), w = width();
    // Drawn last and at full opacity, so the lower edge blends into the page colour at every stage
    // of the cross-fade.
    QLinearGradient fade(0, h - HERO_BOTTOM_FADE_H, 0, h);
    fade.setColorAt(0, app_bg_color(0));
    fade.setColorAt(1, app_bg_color(255));
    p.fillRect(QRect(0, h - HERO_BOTTOM_FADE_H, w, HERO_BOTTOM_FADE_H), fade);
}

}  // namespace orvu
