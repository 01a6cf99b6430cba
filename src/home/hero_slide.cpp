// Rendering one showcase slide into a cached picture, and its two buttons.
#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "home/card_text.h"
#include "home/hero_carousel.h"
#include "home/hero_logic.h"
#include "home/paint_icons.h"
#include "home/paint_kit.h"
#include "ui/focus_ring.h"
#include "ui/text_fit.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace orvu {

namespace {

double clampd(double v, double a, double b) { return std::max(a, std::min(b, v)); }

// Returns the first value that holds real text, trimmed. Words and zeros that stand for a missing
// value are skipped in any letter case: " 0.0 " followed by "7.4" gives "7.4".
QString first_text(std::initializer_list<QString> values) {
    for (const QString& v : values) {
        const QString t = v.trimmed();
        const QString low = t.toLower();
        if (!t.isEmpty() && low != QLatin1String("none") && low != QLatin1String("null") && low != QLatin1String("0") &&
            low != QLatin1String("0.0"))
            return t;
    }
    return QString();
}

QString one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return QString::fromLatin1(buf);
}

void fill_cover(QPainter* p, const QPainterPath& shape, const QPixmap& cover, const QPointF& at, double ratio) {
    p->fillPath(shape, cover_brush(cover, at, ratio));
}

struct Chip {
    QString text;
    // Not owned: the font has to outlive the chip.
    const QFont* font;
    QColor fg;
    QColor bg;
    ChipStyle style;
};

}  // namespace

// Names the state a slide was rendered in, such as 1200|333|1.5|7; the index is left out because
// _cards is keyed by it. A rise of _gen makes all cached slides stale, while rounding the ratio
// keeps tiny differences from forcing a new render.
QString HeroCarousel::_slide_key(int cw, int ch, double ratio) const {
    return QStringLiteral("%1|%2|%3|%4").arg(cw).arg(ch).arg(std::round(ratio * 100.0) / 100.0).arg(_gen);
}

// Renders on a miss and replaces the stale entry, so an index has one cached picture at most. The
// reference points into _cards: use it before the next insert or clear.
const HeroCarousel::SlideEntry& HeroCarousel::_card_for(int index, int cw, int ch, double ratio) {
    const QString key = _slide_key(cw, ch, ratio);
    auto it = _cards.find(index);
    if (it != _cards.end() && it->key == key) return it.value();
    SlideEntry e;
    e.key = key;
    e.sharp = _render_card(index, cw, ch, ratio, &e.cta);
    it = _cards.insert(index, e);
    return it.value();
}

// Goes through the slide cache, so a hit test that comes before the first paint renders the slide
// here.
std::optional<CtaLayout> HeroCarousel::_cta_layout(int index) {
    if (index < 0 || index >= _items.size()) return std::nullopt;
    const QRectF f = _frame();
    return _card_for(index, int(f.width()), int(f.height()), devicePixelRatioF()).cta;
}

bool HeroCarousel::_is_favorite(int index) const {
    if (!_host || index < 0 || index >= _items.size()) return false;
    // This runs during painting and hit tests, so an exception from the host counts as "not a
    // favourite" instead of escaping into Qt's event handling.
    try {
        return _host->is_favorite(_items.at(index));
    } catch (...) {
        return false;
    }
}

// Measures both buttons; painting and hit tests share the result, so they agree. Font, icon size
// and paddings must stay equal to those in _paint_cta. With h 40 the icon is 16, so the play
// button is 73 px plus its text and the list button 67.4 px plus its text, which changes with the
// favourite state.
QPair<QRectF, QRectF> HeroCarousel::_cta_rects(const CtaLayout& lay, int index) const {
    const QFont& font = font_cached(clampd(14 * lay.k, 13, 15.5), QFont::DemiBold);
    const QFontMetrics fm(font);
    const double i = round_half_even(lay.h * 0.4);
    const QString list_text = _is_favorite(index) ? CTA_LISTED_TEXT : CTA_LIST_TEXT;
    const double w1 = 22 + i + 9 + fm.horizontalAdvance(CTA_PLAY_TEXT) + 26;
    double w2 = 20 + 0.9 * i + 9 + fm.horizontalAdvance(list_text) + 24;
    // In a row too wide for tw the list button alone gives way, though not below a width of h.
    // With tw 300 and w1 160 it gets 128.
    if (w1 + 12 + w2 > lay.tw) w2 = std::max(lay.h, lay.tw - w1 - 12);
    return {QRectF(lay.x, lay.y, w1, lay.h), QRectF(lay.x + w1 + 12, lay.y, w2, lay.h)};
}

QString HeroCarousel::_cta_at(const QPoint& widget_pos) {
    if (_items.isEmpty()) return QString();
    // While the slides move there is no button to hit; the tolerance matches the live test in
    // paintEvent.
    if (std::abs(_pos - _index) > 0.02) return QString();
    const std::optional<CtaLayout> lay = _cta_layout(_index);
    if (!lay) return QString();
    const QPointF origin = hero::slide_rect(_frame(), _index, _pos).topLeft();
    const QPointF p = QPointF(widget_pos) - origin;
    const auto rects = _cta_rects(*lay, _index);
    if (rects.first.contains(p)) return QStringLiteral("play");
    if (rects.second.contains(p)) return QStringLiteral("list");
    return QString();
}

void HeroCarousel::_set_cta_hover(const QString& which) {
    // Has to come before the early return: leaving the buttons cancels a press even when the hover
    // was already empty.
    if (which.isEmpty()) _cta_down.clear();
    if (which == _cta_hover) return;
    _cta_hover = which;
    _cta_target_play = which == QLatin1String("play") ? 1.0 : 0.0;
    _cta_target_list = which == QLatin1String("list") ? 1.0 : 0.0;
    if (!_cta_timer->isActive()) _cta_timer->start();
}

// Moves both hover looks one linear step towards their targets. A step is 16/130, about 0.123, so
// a full fade takes 9 ticks, the last one cut short at the target. The timer stops on the first
// tick that moves neither value.
void HeroCarousel::_cta_tick() {
    bool moved = false;
    auto step = [&moved](double& v, double target) {
        if (std::abs(v - target) > 0.001) {
            const double d = 16.0 / 130.0;
            v = v < target ? std::min(target, v + d) : std::max(target, v - d);
            moved = true;
        } else {
            v = target;
        }
    };
    step(_cta_t_play, _cta_target_play);
    step(_cta_t_list, _cta_target_list);
    update();
    if (!moved) _cta_timer->stop();
}

// Runs the host's action for the named button. Exceptions are logged and end here, since they must
// not pass through Qt's event loop. The final update lets the list button show a changed
// favourite.
void HeroCarousel::_cta_trigger(int index, const QString& which) {
    if (index < 0 || index >= _items.size() || !_host) return;
    try {
        if (which == QLatin1String("play"))
            _host->play_item(_items.at(index));
        else if (which == QLatin1String("list"))
            _host->toggle_favorite(_items.at(index));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Hero] düğme işlemi başarısız: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[Hero] düğme işlemi başarısız: %s\n", "unknown error");
    }
    update();
}

// Draws the buttons over the cached slide picture, so hover and press need no new render. With
// |live| false both get their plain look. |origin| is the slide's top left corner in the widget,
// because the layout is in slide coordinates.
void HeroCarousel::_paint_cta(QPainter* p, const QPointF& origin, int index, const CtaLayout& lay, bool live) {
    const auto rects = _cta_rects(lay, index);
    const QFont& font = font_cached(clampd(14 * lay.k, 13, 15.5), QFont::DemiBold);
    const QFontMetrics fm(font);
    const double i = round_half_even(lay.h * 0.4);
    const bool fav = _is_favorite(index);
    p->save();
    p->translate(origin);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setFont(font);

    // Scales about the button's centre. Full hover gives 1.025, and a press on top of that 0.99;
    // _cta_at still tests the unscaled rectangle.
    auto scale_about = [p](const QRectF& r, double s) {
        p->translate(r.center());
        p->scale(s, s);
        p->translate(-r.center());
    };

    // Play button.
    {
        const QRectF r = rects.first;
        const double t = live ? _cta_t_play : 0.0;
        const bool pressed = live && _cta_down == QLatin1String("play");
        p->save();
        scale_about(r, 1 + 0.025 * t - (pressed ? 0.035 : 0.0));
        p->setOpacity(0.35 + 0.25 * t);
        p->drawPixmap(QPointF(r.x() - 10, r.y() - 6), soft_shadow(r.width(), r.height(), 12, 10));
        p->setOpacity(1.0);
        const QColor a = Theme::ACCENT;
        const QColor b(QStringLiteral("#6a9bff"));
        QColor fill(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                    int(a.blue() + (b.blue() - a.blue()) * t));
        if (pressed) fill = fill.darker(118);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(r, CTA_RADIUS, CTA_RADIUS);
        paint_play(p, r.x() + 22 + i / 2.0, r.center().y(), i, Qt::white);
        p->setPen(Qt::white);
        // Left padding 22, the icon and a gap of 9 come first, as summed in w1 of _cta_rects; the
        // last 26 px of that sum stay free on the right.
        p->drawText(QRectF(r.x() + 22 + i + 9, r.y(), r.width() - (22 + i + 9), r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, CTA_PLAY_TEXT);
        if (live && hasFocus() && _cta_focus == QLatin1String("play"))
            paint_focus_ring(*p, r.adjusted(-4, -4, 4, 4), CTA_RADIUS + 4);
        p->restore();
    }
    // List button.
    {
        const QRectF r = rects.second;
        const double t = live ? _cta_t_list : 0.0;
        const bool pressed = live && _cta_down == QLatin1String("list");
        p->save();
        scale_about(r, 1 + 0.025 * t - (pressed ? 0.035 : 0.0));
        // Half of the 1.5 px pen falls outside the path, so this inset keeps the border within the
        // button.
        const QRectF shape = r.adjusted(0.75, 0.75, -0.75, -0.75);
        if (!fav) {
            p->setPen(make_pen(QColor(255, 255, 255, 118 + int(112 * t)), 1.5));
            p->setBrush(QColor(255, 255, 255, 30 + int(34 * t) + (pressed ? 18 : 0)));
        } else {
            p->setPen(make_pen(QColor(147, 197, 253, 118 + int(112 * t)), 1.5));
            p->setBrush(QColor(61, 123, 255, 40 + int(34 * t)));
        }
        p->drawRoundedRect(shape, CTA_RADIUS, CTA_RADIUS);
        const double mx = r.x() + 20 + 0.45 * i;
        if (fav)
            paint_check(p, mx, r.center().y(), 0.9 * i, Theme::BLUE_SOFT, 2.0);
        else
            paint_plus(p, mx, r.center().y(), 0.82 * 0.9 * i, Qt::white, 2.0);
        const double text_x = r.x() + 20 + 0.9 * i + 9;
        // At its natural width the button leaves the text 14 px of slack, so eliding starts once
        // _cta_rects has narrowed it by more than that.
        const double room = std::max(0.0, r.right() - 10 - text_x);
        const QString text = fm.elidedText(fav ? CTA_LISTED_TEXT : CTA_LIST_TEXT, Qt::ElideRight, int(room));
        p->setPen(fav ? Theme::BLUE_PALE : QColor(Qt::white));
        p->drawText(QRectF(text_x, r.y(), room + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (live && hasFocus() && _cta_focus == QLatin1String("list"))
            paint_focus_ring(*p, r.adjusted(-4, -4, 4, 4), CTA_RADIUS + 4);
        p->restore();
    }
    p->restore();
}

// Paints the unchanging part of a slide: background, shades, poster and text column. The button
// row is just placed here and reported through |layout_out|. Details that have not arrived read as
// empty, and the film's own record then supplies rating, year, plot and poster.
QImage HeroCarousel::_render_card(int index, int cw, int ch, double ratio, CtaLayout* layout_out) {
    QImage img(std::max(1, round_half_even(cw * ratio)), std::max(1, round_half_even(ch * ratio)),
               QImage::Format_ARGB32_Premultiplied);
    // The image is sized in device pixels, and with the ratio set the painting below works in
    // logical units: a 1200 px wide slide at ratio 1.5 has 1800 pixels across.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    // An index without a film gives a transparent image and leaves |layout_out| untouched.
    if (index < 0 || index >= _items.size()) return img;
    const ordered_json& film = _items.at(index);
    const home::VodInfoSummary d = _details.value(index);
    const QString name = record_field_text(film, "name").simplified();

    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF full(0, 0, cw, ch);
    const QPainterPath shape = rr_path(full, Theme::RADIUS_HERO);
    p.fillPath(shape, QColor(QStringLiteral("#0F121A")));
    const QPixmap bg = glow_source(index);
    if (!bg.isNull()) fill_cover(&p, shape, scaled_cover(bg, cw, ch, ratio, 0.3), QPointF(0, 0), ratio);

    // Layout.
    const double wide = clampd((cw - 900.0) / 700.0, 0, 1);
    const double pad = clampd(ch * 0.07, 13, 30);
    const double padx = std::max(pad, std::min(64.0, cw * 0.032));
    const double ph = ch - 2 * pad;
    const double pw = ph * 2.0 / 3.0;
    const double gap = clampd(ch * 0.09, 18, 44);
    const double tx = padx + pw + gap;
    // A 1200 x 333 frame gives pad 23.3, padx 38.4, a poster of 190.9 x 286.4, tx 259.3 and tw
    // 552. In a narrow frame the room left over decides: 300 x 200 gives tw 121.3.
    const double tw = std::min(cw - tx - padx - 18, std::max(480.0, cw * 0.46));

    // Shades.
    const double s1 = std::min(0.42, tx / cw) * wide + 0.42 * (1 - wide);
    // |wide| runs from 0 at 900 px to 1 at 1600 px and blends fixed gradient stops into ones that
    // follow the text column. At 1200 px it is 0.43, which gives s1 0.33 and s2 0.72.
    double s2 = std::min(0.94, (tx + tw + 40) / cw) * wide + 0.72 * (1 - wide);
    // Keeps the two middle stops apart and in rising order.
    s2 = std::max(s2, s1 + 0.06);
    const int a_mid = round_half_even(204 - 4 * wide);
    const int a_end = round_half_even(176 - 102 * wide);
    QLinearGradient left(0, 0, cw, 0);
    left.setColorAt(0.0, QColor(8, 11, 18, 248));
    left.setColorAt(s1, QColor(8, 11, 18, 240));
    left.setColorAt(std::min(1.0, s2), QColor(8, 11, 18, a_mid));
    left.setColorAt(1.0, QColor(8, 11, 18, a_end));
    p.fillPath(shape, left);
    QLinearGradient vert(0, 0, 0, ch);
    vert.setColorAt(0.0, QColor(0, 0, 0, 85));
    vert.setColorAt(0.4, QColor(0, 0, 0, 0));
    vert.setColorAt(1.0, QColor(0, 0, 0, 136));
    p.fillPath(shape, vert);

    // Poster.
    const QRectF poster_r(padx, pad, pw, ph);
    p.setOpacity(0.75);
    p.drawPixmap(QPointF(padx - 14, pad - 9), soft_shadow(pw, ph, 12, 14));
    p.setOpacity(1.0);
    const QPainterPath poster_shape = rr_path(poster_r, 12);
    p.fillPath(poster_shape, QColor(QStringLiteral("#1B202D")));
    // The poster from the details goes before the record's own. Until one is there a placeholder
    // is painted; a picture that arrives raises _gen, and the slide is rendered again.
    const QPixmap poster = _first_img({d.poster, record_field_text(film, "artwork_url")});
    if (!poster.isNull())
        fill_cover(&p, poster_shape, scaled_cover(poster, pw, ph, ratio, 0.3), poster_r.topLeft(), ratio);
    else
        paint_placeholder(&p, poster_r, poster_shape);
    p.setPen(make_pen(QColor(255, 255, 255, 46), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(poster_r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    // Text column contents.
    const double k = clampd(ch / 290.0, 0.84, 1.22);
    const QFont& title_font = font_cached(clampd(ch * 0.083, 18, 32), QFont::Bold);
    const QFontMetricsF tfm(title_font);
    QStringList title_lines = fit_lines(name, title_font, tw, 2);
    const double tlh = 1.06 * tfm.height();

    const QString quality = home::_extract_quality(name);
    const bool is4k = quality.contains(QLatin1String("4K")) || quality.contains(QLatin1String("UHD"));
    const QColor qcol = is4k ? Theme::AMBER : Theme::SKY;
    const QString rating_raw = first_text({d.rating, record_field_text(film, "rating")});
    const double rating = card_text::rating_number(rating_raw);
    const QString year = home::_year_of(name, first_text({d.year, record_field_text(film, "year")}));
    const QString duration = d.duration;
    const double chip_h = clampd(25 * k, 22, 32);
    const QFont& qfont = font_cached(12.5 * k, QFont::Bold, 0.3);
    const QFont& cfont = font_cached(12.5 * k, QFont::Bold);

    // The order is a priority: the row drawn below ends at the first chip that does not fit, so
    // later chips are lost before earlier ones.
    QVector<Chip> chips;
    {
        Chip c{quality, &qfont, qcol, QColor(0, 0, 0, 153), ChipStyle()};
        c.style.border = with_alpha(qcol, 190);
        c.style.icon = QStringLiteral("hq");
        c.style.icon_colour = qcol;
        c.style.pad = 9;
        chips << c;
    }
    if (rating > 0) {
        Chip c{one_decimal(rating), &cfont, Qt::white, QColor(0, 0, 0, 128), ChipStyle()};
        c.style.border = QColor(255, 255, 255, 41);
        c.style.icon = QStringLiteral("star");
        c.style.icon_colour = Theme::STAR_YELLOW;
        c.style.pad = 9;
        chips << c;
    }
    if (!year.isEmpty()) {
        Chip c{year, &cfont, Qt::white, QColor(0, 0, 0, 128), ChipStyle()};
        c.style.border = QColor(255, 255, 255, 41);
        c.style.pad = 10;
        chips << c;
    }
    if (!duration.isEmpty() && cw >= 560) {
        Chip c{duration, &cfont, Qt::white, QColor(0, 0, 0, 128), ChipStyle()};
        c.style.border = QColor(255, 255, 255, 41);
        c.style.icon = QStringLiteral("clock");
        c.style.icon_colour = QColor(255, 255, 255, 190);
        c.style.pad = 9;
        chips << c;
    }
    for (Chip& c : chips) c.style.radius = 7;

    QString genre = d.genre;
    const QFont& genre_font = font_cached(13.5 * k, QFont::DemiBold);
    const QFontMetricsF gfm(genre_font);
    const QString plot = first_text({d.plot, record_field_text(film, "plot")}).simplified();
    const QFont& plot_font = font_cached(13.5 * k, QFont::Normal);
    const QFontMetricsF pfm(plot_font);
    int plot_max = ch >= 340 ? 3 : 2;
    QStringList plot_lines = fit_lines(plot, plot_font, tw, plot_max);
    const double plh = 1.28 * pfm.height();
    // A frame 290 px high gives k 1 and h 40; one of 333 px gives k 1.15 and h 46.
    const double h = clampd(round_half_even(40 * k), 34, 46);

    // Height of the text column including the buttons. It captures by reference, so a call
    // measures whatever the loop below has left. Its gaps of 11, 11, 9 and 16 must match the steps
    // |y| takes while drawing.
    auto block_height = [&] {
        double b = title_lines.size() * tlh + 11 + chip_h;
        if (!genre.isEmpty()) b += 11 + gfm.height();
        if (!plot_lines.isEmpty()) b += 9 + plot_lines.size() * plh;
        return b + 16 + h;
    };
    // Sheds content until the column fits the poster's height, give or take 2 px: plot lines from
    // the last one up, then the genre, then the title's second line. One title line, the chips and
    // the buttons stay even if they overflow.
    while (block_height() > ph + 2) {
        if (plot_lines.size() > 1) {
            plot_max = plot_lines.size() - 1;
            plot_lines = fit_lines(plot, plot_font, tw, plot_max);
        } else if (plot_lines.size() == 1) {
            plot_lines.clear();
        } else if (!genre.isEmpty()) {
            genre.clear();
        } else if (title_lines.size() == 2) {
            title_lines = fit_lines(name, title_font, tw, 1);
        } else {
            break;
        }
    }
    double y = (ch - block_height()) / 2.0;

    p.setFont(title_font);
    for (int i = 0; i < title_lines.size(); ++i) {
        // tlh is 1.06 times the font height; half of the extra goes above the text, and the ascent
        // leads from its top to the baseline.
        const double baseline = y + i * tlh + (tlh - tfm.height()) / 2.0 + tfm.ascent();
        draw_text_shadowed(&p, tx, baseline, title_lines.at(i), Qt::white, 200);
    }
    y += title_lines.size() * tlh + 11;

    double x = tx;
    for (int i = 0; i < chips.size(); ++i) {
        Chip c = chips.at(i);
        c.style.dry = true;
        // A dry run without a painter measures the chip before max_w is set. The break ends the
        // row, so a shorter chip further on is not tried.
        const double w = draw_chip(nullptr, x, y, chip_h, c.text, *c.font, c.fg, c.bg, c.style);
        if (i > 0 && x + w > tx + tw) break;
        c.style.dry = false;
        c.style.max_w = std::max(1.0, tx + tw - x);  // the first chip is elided rather than dropped
        draw_chip(&p, x, y, chip_h, c.text, *c.font, c.fg, c.bg, c.style);
        x += w + 6;
    }
    y += chip_h;

    if (!genre.isEmpty()) {
        y += 11;
        p.setFont(genre_font);
        p.setPen(Theme::BLUE_SOFT);
        p.drawText(QRectF(tx, y, tw, gfm.height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
                   gfm.elidedText(genre, Qt::ElideRight, tw));
        y += gfm.height();
    }
    if (!plot_lines.isEmpty()) {
        y += 9;
        p.setFont(plot_font);
        p.setPen(QColor(255, 255, 255, 178));
        // The lines were already broken to tw by fit_lines; the 4 px of extra width are slack
        // against clipping.
        for (int i = 0; i < plot_lines.size(); ++i)
            p.drawText(QRectF(tx, y + i * plh, tw + 4, plh), Qt::AlignLeft | Qt::AlignVCenter, plot_lines.at(i));
        y += plot_lines.size() * plh;
    }
    p.end();
    // The 16 px gap and h are what block_height reserved for the row. k and tw go along because
    // _cta_rects needs them for the font size and the width limit.
    if (layout_out) *layout_out = CtaLayout{tx, y + 16, h, k, tw};
    return img;
}

}  // namespace orvu
