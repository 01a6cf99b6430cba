/*
 * Draws one card of the continue row and decides what a click on it does. A picture enters through
 * on_image, which takes it only for the current _url, and paintEvent lays shade, title, progress
 * line and hover buttons over it. The layout methods work in unscaled widget coordinates;
 * paintEvent enlarges its painter with the hover, and _scaled_rect repeats that enlargement so
 * that hit tests follow what is on screen.
 */
#include "core/item_text.h"
#include "home/home_cards.h"
#include "home/paint_icons.h"
#include "ui/focus_ring.h"
#include "ui/text_fit.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvu {

const QString ContinueCard::REMOVE_TIP = QStringLiteral("Devam listesinden kaldır");
const QString ContinueCard::PLAY_TEXT = QStringLiteral("Oynat");

ContinueCard::ContinueCard(const ordered_json& item_in, HomeHost* host_in, const Metrics& m, QWidget* parent)
    : CardBase(item_in, host_in, parent) {
    apply_metrics(m.cont_w, m.cont_h);
    QString url = _clean_img_url(record_field_text(_item, "_image_url"));
    // The item's second picture field counts only when the first gives no usable address.
    if (url.isEmpty()) url = _clean_img_url(record_field_text(_item, "artwork_url"));
    _url = url;
    if (!_url.isEmpty()) {
        // With no image source nothing can ever arrive, so the card is marked failed at once;
        // otherwise settled() would stay false.
        if (!_host || !_host->images()) {
            _img_failed = true;
        } else {
            const QPixmap pm = _request_image(_url);
            if (!pm.isNull()) on_image(_url, pm);
        }
    }
}

// The widget is larger than the picture by the paddings, which leave room for the shadow, the
// focus ring and the hover growth. The scaled cover was made for the old size and has to go.
void ContinueCard::apply_metrics(int w, int h) {
    _cw = w;
    _chh = h;
    setFixedSize(w + 2 * PAD_X, h + PAD_TOP + PAD_BOTTOM);
    _drop_scaled();
    update();
}

QRectF ContinueCard::image_rect() const { return QRectF(PAD_X, PAD_TOP, _cw, _chh); }

bool ContinueCard::settled() const { return !_src.isNull() || _img_failed || _url.isEmpty(); }

// An empty or unchanged address is ignored. The old _src is kept, so the card goes on showing it
// until on_image brings the next picture.
void ContinueCard::set_image_url(const QString& url) {
    const QString clean = _clean_img_url(url);
    if (clean.isEmpty() || clean == _url) return;
    _url = clean;
    _img_failed = false;
    if (!_host || !_host->images()) {
        _img_failed = true;
        return;
    }
    const QPixmap pm = _request_image(_url);
    if (!pm.isNull()) on_image(_url, pm);
}

void ContinueCard::set_fade(double fade) {
    // NaN passes through std::clamp unchanged and would spoil the opacity and the scale, so a
    // non-finite value becomes 0 first.
    _fade = std::clamp(std::isfinite(fade) ? fade : 0.0, 0.0, 1.0);
    update();
}

void ContinueCard::on_image(const QString& cleaned_url, const QPixmap& picture) {
    // An answer for an address the card has since left must not replace the newer picture.
    if (_clean_img_url(cleaned_url) != _url) return;
    _src = picture;
    _img_failed = picture.isNull();
    _drop_scaled();
    update();
}

QRectF ContinueCard::remove_rect() const {
    const QRectF r = image_rect();
    return QRectF(r.right() - X_INSET - X_SIZE, r.top() + X_INSET, X_SIZE, X_SIZE);
}

// 41 px before the text hold the play sign and 20 px follow it; the pill's centre sits 4 px above
// the picture's centre.
QRectF ContinueCard::play_pill_rect() const {
    const QRectF r = image_rect();
    const double w = 41 + QFontMetrics(font_cached(13.5, QFont::DemiBold)).horizontalAdvance(PLAY_TEXT) + 20;
    const double h = 38;
    return QRectF(r.center().x() - w / 2.0, r.center().y() - h / 2.0 - 4, w, h);
}

// Enlarges a rectangle about the picture's centre by the same hover factor as paintEvent. At
// _hover 1 a corner 100 px from the centre lands at 104 px. The fade factor is left out, which
// makes no difference once _fade is 1.
QRectF ContinueCard::_scaled_rect(const QRectF& rr) const {
    const QPointF c = image_rect().center();
    const double s = 1.0 + 0.04 * _hover;
    return QRectF(c.x() + (rr.x() - c.x()) * s, c.y() + (rr.y() - c.y()) * s, rr.width() * s, rr.height() * s);
}

// Below a hover of 0.35 the button is still faint, so a click there counts as a click on the card.
bool ContinueCard::hit_remove(const QPointF& pos) const {
    return !_item.is_null() && !_removing && _hover >= 0.35 && _scaled_rect(remove_rect()).contains(pos);
}

void ContinueCard::on_hover_pos(std::optional<QPoint> pos) {
    bool x_hot = false;
    bool play_hot = false;
    if (pos && !_item.is_null() && !_removing) {
        x_hot = _scaled_rect(remove_rect()).contains(*pos);
        // The remove button wins where the two areas overlap, so they are never both hot.
        play_hot = !x_hot && _scaled_rect(play_pill_rect()).contains(*pos);
    }
    // Mouse moves come in quickly; tooltip and repaint are touched only when a hot state flips.
    if (x_hot != _x_hot || play_hot != _play_hot) {
        _x_hot = x_hot;
        _play_hot = play_hot;
        setToolTip(_x_hot ? REMOVE_TIP : QString());
        update();
    }
}

// The play pill has no branch of its own: a click anywhere outside the remove button opens the
// item.
void ContinueCard::activate(const QPoint& pos) {
    if (_removing || !_host) return;
    if (hit_remove(pos))
        _host->remove_continue_item(_item);
    else
        _host->open_item(_item);
}

void ContinueCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const double t = _hover;
    const double f = _fade;
    const QRectF r = image_rect();
    const double R = Theme::RADIUS_CONTINUE;
    // Hover adds up to 4 %, while a fading card starts at 94 %. With t = 0.5 and f = 0.5 the
    // factor is 1.02 * 0.97 = 0.9894.
    const double s = (1.0 + 0.04 * t) * (0.94 + 0.06 * f);
    p.translate(r.center());
    p.scale(s, s);
    p.translate(-r.center());

    p.setOpacity(f * (0.55 + 0.4 * t));
    p.drawPixmap(QPointF(r.x() - 10, r.y() - 3 + 5 * t), soft_shadow(_cw, _chh, R, 10));
    p.setOpacity(f);

    const QPainterPath shape = rr_path(r, R);
    p.fillPath(shape, Theme::SURFACE);
    if (!_src.isNull())
        _draw_cover(&p, shape, _scaled_cover(_src, _src.height() > _src.width() ? 0.22 : 0.5));
    else
        paint_placeholder(&p, r, shape);

    // The upper 35 % stay clear; below that the black deepens to alpha 230 at the bottom edge, so
    // the white title reads on a bright picture.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0.0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.35, QColor(0, 0, 0, 0));
    shade.setColorAt(0.65, QColor(0, 0, 0, 51));
    shade.setColorAt(1.0, QColor(0, 0, 0, 230));
    p.fillPath(shape, shade);
    if (t > 0.01) p.fillPath(shape, QColor(0, 0, 0, int(78 * t)));

    QString title = record_field_text(_item, "_display");
    if (title.trimmed().isEmpty()) title = record_field_text(_item, "name");
    const QFont& font = font_cached(13.5, QFont::DemiBold);
    const QFontMetricsF fm(font);
    const QStringList lines = fit_lines(title, font, _cw - 24, 2);
    const double lh = fm.height() + 1;
    const double top = r.bottom() - 13 - lines.size() * lh;
    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        const double baseline = top + i * lh + (lh - fm.height()) / 2.0 + fm.ascent();
        draw_text_shadowed(&p, r.x() + 12, baseline, lines.at(i), Qt::white, 150);
    }

    // Progress along the bottom edge, cut to the rounded shape.
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(r.x(), r.bottom() - 4, _cw, 4), QColor(255, 255, 255, 51));
    bool ok = false;
    double prog = record_field_text(_item, "_progress").toDouble(&ok);
    // Missing or unreadable progress counts as none. The finite check is needed because "nan"
    // parses with ok set.
    if (!ok || !std::isfinite(prog)) prog = 0.0;
    prog = std::clamp(prog, 0.0, 1.0);
    // Any progress above zero shows at least 4 px: 0.005 of a 300 px card would be a barely
    // visible 1.5 px.
    if (prog > 0) p.fillRect(QRectF(r.x(), r.bottom() - 4, std::max(4.0, _cw * prog), 4), Theme::ACCENT);
    p.restore();

    p.setPen(make_pen(QColor(255, 255, 255, int(26 + 70 * t)), 1.0));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the 1 px outline falls on whole pixels inside the shape.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), R, R);

    if (t > 0.01 && !_removing) _paint_actions(&p, t, f);
    if (hasFocus() && !_removing) {
        p.setOpacity(f);
        paint_focus_ring(p, r.adjusted(-3, -3, 3, 3), R + 3);
    }
}

// Expects the painter already scaled by paintEvent, so the rectangles are used unscaled here. Both
// buttons fade in with t, and each block restores the painter it changed.
void ContinueCard::_paint_actions(QPainter* p, double t, double f) const {
    // Play pill, growing into place about its own centre.
    const QRectF pill = play_pill_rect();
    p->save();
    const double ps = 0.88 + 0.12 * t;
    p->translate(pill.center());
    p->scale(ps, ps);
    p->translate(-pill.center());
    p->setOpacity(f * t * 0.55);
    p->drawPixmap(QPointF(pill.x() - 10, pill.y() - 6), soft_shadow(pill.width(), pill.height(), 19, 10));
    p->setOpacity(f * t);
    p->setPen(Qt::NoPen);
    p->setBrush(_play_hot ? QColor(255, 255, 255) : QColor(240, 243, 248));
    p->drawRoundedRect(pill, 19, 19);
    const QColor ink(QStringLiteral("#0b0d12"));
    paint_play(p, pill.x() + 25.5, pill.center().y(), 15, ink);
    p->setFont(font_cached(13.5, QFont::DemiBold));
    p->setPen(ink);
    p->drawText(QRectF(pill.x() + 41, pill.y(), pill.width() - 41, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                PLAY_TEXT);
    p->restore();

    // Remove button.
    const QRectF xr = remove_rect();
    p->save();
    p->setOpacity(f * t);
    p->setPen(make_pen(QColor(255, 255, 255, _x_hot ? 235 : 70), 1.0));
    p->setBrush(_x_hot ? QColor(239, 68, 68, 240) : QColor(10, 13, 20, 170));
    p->drawEllipse(xr.adjusted(0.5, 0.5, -0.5, -0.5));
    paint_close_x(p, xr.center().x(), xr.center().y(), 9, Qt::white, 1.9);
    p->restore();
}

}  // namespace orvu
