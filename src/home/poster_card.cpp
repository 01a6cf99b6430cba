/*
 * Draws a film or series poster card and answers hovering and clicks on it. The constructor sets
 * the size and asks for the artwork, which arrives either at once or later through on_image(); a
 * series also waits for set_meta(). These setters only change state and request a repaint, and
 * paintEvent() builds the picture from the back forwards. The kind decides the title text, the
 * pill, the chip and what a click opens.
 */
#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "home/card_text.h"
#include "home/episode_pill.h"
#include "home/home_cards.h"
#include "home/paint_icons.h"
#include "ui/focus_ring.h"
#include "ui/text_fit.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace orvu {

namespace {

// With that rounding 7.25 gives "7.2" and 7.75 gives "7.8".
QString one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);  // ties to even on an exact half
    return QString::fromLatin1(buf);
}

}  // namespace

PosterCard::PosterCard(const ordered_json& item_in, const QString& kind_in, HomeHost* host_in, const Metrics& m,
                       QWidget* parent)
    : CardBase(item_in, host_in, parent), _kind(kind_in) {
    // Only a series waits for set_meta(). For any other kind settled() depends on the artwork
    // alone.
    _meta_loading = _kind == QLatin1String("series");
    apply_metrics(m.poster_w, m.poster_h);
    set_artwork_url(record_field_text(_item, "artwork_url"));
}

// The scaled cover was made for the old size and the label may now fit differently, so both are
// redone. The title needs no reset here, because paintEvent() compares its stored width with _pw.
void PosterCard::apply_metrics(int w, int h) {
    _pw = w;
    _ph = h;
    setFixedSize(w + 2 * PAD_X, h + PAD_TOP + PAD_BOTTOM);
    _drop_scaled();
    _sync_pill_tooltip();
    update();
}

QRectF PosterCard::image_rect() const { return QRectF(PAD_X, PAD_TOP, _pw, _ph); }

// True once nothing more is awaited: the label and date are in, and the artwork has arrived,
// failed or was never given.
bool PosterCard::settled() const { return !_meta_loading && (!_src.isNull() || _img_failed || _url.isEmpty()); }

void PosterCard::set_meta(const QString& label_in, const QString& date_in) {
    _label = label_in;
    _date_text = date_in;
    // Cleared even when the label is empty, so the loading capsule goes away and the slot stays
    // bare.
    _meta_loading = false;
    _sync_pill_tooltip();
    update();
}

void PosterCard::set_artwork_url(const QString& url) {
    _url = _clean_img_url(url);
    _img_failed = false;
    if (_url.isEmpty()) return;
    if (!_host || !_host->images()) {
        // Without an image source no picture will come; marking it as failed keeps settled() from
        // waiting for one.
        _img_failed = true;
        return;
    }
    // A null result means the picture is not at hand yet. One that is goes through on_image() as a
    // late one would.
    const QPixmap pm = _request_image(_url);
    if (!pm.isNull()) on_image(_url, pm);
}

void PosterCard::on_image(const QString& cleaned_url, const QPixmap& picture) {
    if (!cleaned_url.isEmpty() && cleaned_url != _url) return;  // a late picture of an older address
    _src = picture;
    // A null picture is how a failed load is reported; the placeholder stays and settled() stops
    // waiting. An empty address skips the check above.
    _img_failed = picture.isNull();
    _drop_scaled();
    update();
}

// Ends 8 px inside the picture's right edge (36 - 28). The top of 18 is counted from the widget,
// not from PAD_TOP, so changing that padding does not move the heart.
QRectF PosterCard::heart_rect() const { return QRectF(PAD_X + _pw - 36, 18, 28, 28); }

bool PosterCard::heart_hit(const QPointF& pos) const { return heart_rect().adjusted(-3, -3, 3, 3).contains(pos); }

void PosterCard::on_hover_pos(std::optional<QPoint> pos) {
    // No position counts as not over the heart. The repaint below happens only when the answer
    // changes, not on each pointer move.
    const bool hot = pos && heart_hit(*pos);
    if (hot != _heart_hover) {
        _heart_hover = hot;
        update();
    }
}

void PosterCard::activate(const QPoint& pos) {
    if (!_host) return;
    // The heart is tested first because it lies on the poster; otherwise a click on it would open
    // the item.
    if (heart_hit(pos)) {
        _host->toggle_favorite(_item);
        update();
    } else if (_kind == QLatin1String("movie")) {
        _host->open_movie_modal(_item);
    } else {
        _host->open_item(_item);
    }
}

void PosterCard::_sync_pill_tooltip() {
    if (_kind != QLatin1String("series") || _label.isEmpty()) return;
    const QString collapsed = _label.simplified();
    // The tooltip carries the whole label only when the pill had to shorten it. The comparison
    // uses the label with its white space collapsed, so extra spaces alone do not bring one up.
    // The 20 px match the slot width in paintEvent().
    const EpisodeFit fit = fit_episode_label(_label, _pw - 20);
    setToolTip(fit.text != collapsed ? collapsed : QString());
}

void PosterCard::_paint_episode_pill(QPainter* p, const QRectF& slot) const {
    if (!_label.isEmpty()) {
        const EpisodePill pill = episode_pill_geometry(_label, slot);
        const QRectF body = pill.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(make_pen(QColor(61, 123, 255, 235), 1.0));
        p->setBrush(QColor(10, 24, 62, 222));
        p->drawRoundedRect(body, body.height() / 2.0, body.height() / 2.0);
        draw_episode_pill_text(p, pill.rect, pill.text, pill.px);
    } else if (_meta_loading) {
        // While the label is awaited a faint empty capsule holds its place, at most 84 wide: a
        // slot of 120 gives 84, a slot of 60 gives 60. With neither a label nor loading, nothing
        // is drawn.
        const double w = std::min(slot.width(), 84.0);
        const QRectF cap(slot.x(), slot.center().y() - 9.0, w, 18.0);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 26));
        p->drawRoundedRect(cap, 9.0, 9.0);
    }
}

void PosterCard::_paint_heart(QPainter* p) const {
    const QRectF hr = heart_rect();
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, _heart_hover ? 190 : 138));
    p->drawEllipse(hr);
    // Asked on every paint rather than stored, which is why activate() only needs update() after
    // toggling.
    const bool fav = _host && _host->is_favorite(_item);
    if (fav)
        paint_heart(p, hr.center().x(), hr.center().y(), 15.5, true, Theme::HEART_RED);
    else
        paint_heart(p, hr.center().x(), hr.center().y(), 15.5, false, QColor(255, 255, 255, _heart_hover ? 255 : 190),
                    1.7);
}

void PosterCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const double t = _hover;
    const QRectF r = image_rect();
    const double R = Theme::RADIUS_CARD;
    const double s = 1.0 + 0.04 * t;
    // Moving the origin to the centre and back makes the card grow evenly on all sides, by 4 % at
    // t = 1. Everything painted after this, heart and focus ring included, grows with it.
    p.translate(r.center());
    p.scale(s, s);
    p.translate(-r.center());

    p.setOpacity(0.55 + 0.4 * t);
    // Hovering darkens the shadow from 0.55 to 0.95 and lowers it by 5 px. The opacity must go
    // back to 1 afterwards or the rest of the card would be see-through.
    p.drawPixmap(QPointF(r.x() - 10, r.y() - 3 + 5 * t), soft_shadow(_pw, _ph, R, 10));
    p.setOpacity(1.0);

    const QPainterPath shape = rr_path(r, R);
    p.fillPath(shape, Theme::SURFACE);
    if (!_src.isNull())
        _draw_cover(&p, shape, _scaled_cover(_src, 0.3));
    else
        paint_placeholder(&p, r, shape);

    // Text block: the title above the series' episode capsule.
    const bool series = _kind == QLatin1String("series");
    // Text is stacked from the bottom up. With r.bottom() at 310 and a pill 24 high, the slot
    // starts at 276 and the title ends at 270; without a pill the title ends at 300.
    const double bottom = r.bottom() - 10;
    QRectF slot;
    double title_bottom = bottom;
    if (series) {
        const int pill_h = episode_pill_height();
        slot = QRectF(r.x() + 10, bottom - pill_h, _pw - 20, pill_h);
        title_bottom = slot.top() - 6;
    }
    const QFont& font = font_cached(13.5, QFont::DemiBold);
    const QFontMetricsF fm(font);
    // Measured once per width, not on every paint.
    if (_title_lines_width != _pw) {
        // Width is the only key of this cache, so code that changes the name or year in _item must
        // also reset _title_lines_width.
        const QString name = record_field_text(_item, "name");
        const QString title =
            series ? name.simplified() : home::_title_with_year(name, record_field_text(_item, "year"));
        _title_lines = fit_lines(title, font, _pw - 20, 2);
        _title_lines_width = _pw;
    }
    const QStringList& lines = _title_lines;
    const double lh = fm.height() + 1;
    const double title_top = title_bottom - lines.size() * lh;
    double block_top = lines.isEmpty() ? title_bottom : title_top;
    if (series) block_top = std::min(block_top, slot.top());

    // The shade begins 34 px above the text but never in the top 28 % of the poster. For a top of
    // 10 and a height of 300 that limit is 94: text at 250 gives 216, text at 120 gives 94 instead
    // of 86.
    const double g = std::max(r.top() + 0.28 * _ph, block_top - 34);
    if (g < r.bottom()) {
        // The gradient runs upwards: stop 0 is the dark bottom edge and stop 1 the clear upper
        // end.
        QLinearGradient shade(QPointF(0, r.bottom()), QPointF(0, g));
        shade.setColorAt(0.0, QColor(0, 0, 0, 242));
        shade.setColorAt(0.5, QColor(0, 0, 0, 153));
        shade.setColorAt(1.0, QColor(0, 0, 0, 0));
        QPainterPath lower;
        lower.addRect(QRectF(r.x(), g, r.width(), r.bottom() - g));
        // Intersecting with the card's shape keeps the shade out of the rounded bottom corners.
        p.fillPath(shape.intersected(lower), shade);
    }

    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        const double top = title_top + i * lh;
        const double baseline = top + (lh - fm.height()) / 2.0 + fm.ascent();
        draw_text_shadowed(&p, r.x() + 10, baseline, lines.at(i), Qt::white, 150);
    }
    if (series) _paint_episode_pill(&p, slot);

    // Top-left chip: a film's rating, a series' date.
    if (!series) {
        const double rating = card_text::rating_number(record_field_text(_item, "rating"));
        // A rating of zero or less gets no chip.
        if (rating > 0) {
            ChipStyle st;
            st.border = QColor(255, 255, 255, 40);
            st.icon = QStringLiteral("star");
            st.icon_colour = Theme::GOLD;
            st.max_w = r.width() - 16;
            draw_chip(&p, r.x() + 8, r.y() + 8, 24, one_decimal(rating), font_cached(12, QFont::Bold), Qt::white,
                      QColor(0, 0, 0, 168), st);
        }
    } else {
        QString date = _date_text;
        if (date.isEmpty()) {
            bool ok = false;
            // The date from set_meta() comes first; this is the fallback. If the field is not a
            // whole number, ok stays false and no chip is drawn.
            const qint64 secs = record_field_text(_item, "_modified").toLongLong(&ok);
            if (ok) date = home::_fmt_date(secs);
        }
        if (!date.isEmpty()) {
            ChipStyle st;
            st.border = QColor(96, 165, 250, 128);
            st.icon = QStringLiteral("clock");
            st.icon_colour = Theme::BLUE_SOFT;
            st.radius = 8;
            st.max_w = r.width() - 16;
            draw_chip(&p, r.x() + 8, r.y() + 8, 24, date, font_cached(11.5, QFont::Bold), Theme::BLUE_PALE,
                      QColor(0, 0, 0, 184), st);
        }
    }

    _paint_heart(&p);

    // Drawn late so that the picture and shade do not cover the border; its alpha rises from 15 to
    // 60 on hover. The half-pixel inset below puts the 1 px line on whole pixels when the card is
    // not enlarged.
    p.setPen(make_pen(QColor(255, 255, 255, int(15 + 45 * t)), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), R, R);
    // The ring lies 3 px outside the card, and adding 3 to the radius keeps its corners parallel
    // to the card's.
    if (hasFocus()) paint_focus_ring(p, r.adjusted(-3, -3, 3, 3), R + 3);
}

}  // namespace orvu
