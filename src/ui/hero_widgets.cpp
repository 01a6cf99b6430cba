/*
 * Paints and lays out the small widgets of the hero area: a progress pill, two animated buttons, a
 * row of chips and a plot label. Their setters store state, update the widget's own size or
 * children where needed and ask for a repaint, while painting derives everything else from that
 * state. Both buttons ease a hover value towards a target that the enter and leave events set,
 * driven by a timer that runs only while something moves. The chip row turns one text into typed
 * chips and shares its width among them, and the plot label passes its full text to the shared
 * tooltip.
 */
#include "ui/hero_widgets.h"

#include "ui/focus_ring.h"

#include "ui/glass_tooltip.h"
#include "core/i18n.h"
#include "core/monotonic_clock.h"
#include "ui/theme.h"
#include "ui/card_art.h"
#include "catalogue/epg_guide.h"
#include "ui/svg_pixmap.h"
#include "ui/chip_label.h"
#include "ui/text_fit.h"
#include "ui/widget_helpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cmath>
#include <numeric>
#include <algorithm>

namespace orvu {

namespace {

// The stopwatch of the progress pill: the guide's timer icon in |color|.
QPixmap stopwatch_pixmap(const QString& color, int size) { return make_timer_pixmap(color, size); }

QPen round_pen(const QColor& c, double w) {
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

// ---- progress pill ------------------------------------------------------------

HeroProgressBadge::HeroProgressBadge(QWidget* parent) : QWidget(parent) {
    setFixedHeight(BADGE_H);
    hide();
}

QFont HeroProgressBadge::badge_font() {
    QFont f;
    f.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"), QStringLiteral("Segoe UI"),
                   QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

void HeroProgressBadge::set_progress(const QString& text, bool finished) {
    _text = text;
    _finished = finished;
    // An empty text is the way to remove the pill; the constructor hides it too, so it first
    // appears with real text.
    if (text.isEmpty()) {
        hide();
        return;
    }
    // The text starts 36 pixels in, after the icon, and the other 8 are room on the right. The
    // font has to be the one used for painting, or the text would be cut.
    setFixedWidth(QFontMetrics(badge_font()).horizontalAdvance(text) + 44);
    show();
    update();
}

void HeroProgressBadge::paintEvent(QPaintEvent*) {
    if (_text.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel of inset puts the one-pixel border on whole pixels, which keeps it sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    if (_finished) {
        g.setColorAt(0, QColor(16, 185, 129, 45));
        g.setColorAt(1, QColor(5, 150, 105, 30));
        p.setPen(QPen(QColor(52, 211, 153, 110), 1.0));
    } else {
        g.setColorAt(0, QColor(203, 213, 225, 40));
        g.setColorAt(1, QColor(148, 163, 184, 25));
        p.setPen(QPen(QColor(241, 245, 249, 120), 1.0));
    }
    p.setBrush(g);
    p.drawRoundedRect(r, 8, 8);

    const double left = rect().left();
    const double cy = rect().center().y() + 0.5;
    if (_finished) {
        // The tick spans x 13 to 22.5, so it begins at the same place as the stopwatch icon of the
        // unfinished state.
        const double x0 = left + 18;
        QPainterPath tick;
        tick.moveTo(x0 - 5, cy - 0.5);
        tick.lineTo(x0 - 1.5, cy + 3);
        tick.lineTo(x0 + 4.5, cy - 4);
        p.setPen(round_pen(QColor("#34d399"), 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        // Made at the first paint that needs it and kept, since its colour and size do not change.
        if (_timer_icon.isNull()) _timer_icon = stopwatch_pixmap(QStringLiteral("#f1f5f9"), 16);
        p.drawPixmap(static_cast<int>(std::floor(left + 13)), static_cast<int>(std::floor(height() / 2.0 - 8)),
                     _timer_icon);
    }
    p.setFont(badge_font());
    p.setPen(QColor(_finished ? "#d1fae5" : "#e0f2fe"));
    p.drawText(QRectF(left + 36, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// ---- eased hover ---------------------------------------------------------------

bool EasedHover::step() {
    // Each call covers 28% of the remaining distance and the last one snaps to the target,
    // returning true so the caller can stop its timer. Going from 0 to 1 takes ten moves and an
    // eleventh call that snaps, about 180 ms at 16 ms a tick.
    const double d = target - value;
    if (std::abs(d) < 0.04) {
        value = target;
        return true;
    }
    value += 0.28 * d;
    return false;
}

// ---- play button ---------------------------------------------------------------

HeroPlayButton::HeroPlayButton(const QString& text, QWidget* parent) : QPushButton(text, parent), _btn_text(text) {
    setFixedSize(BTN_W, BTN_H);
    setCursor(Qt::PointingHandCursor);
    take_keys_like_a_dialog_button(this);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, &HeroPlayButton::tick);
}

// The base class's setText is not virtual, so a call through a base pointer would leave the
// painted copy in _btn_text as it was.
void HeroPlayButton::setText(const QString& text) {
    _btn_text = text;
    QPushButton::setText(text);
    update();
}

void HeroPlayButton::tick() {
    // The repaint still follows after the timer has stopped, because that last step moved the
    // value to its exact end.
    if (_hover.step()) _timer.stop();
    update();
}

void HeroPlayButton::enterEvent(QEvent* event) {
    // Only the target changes, so a pointer that leaves in mid-animation turns it round from the
    // current value without a jump.
    _hover.target = 1.0;
    _timer.start();
    QPushButton::enterEvent(event);
}

void HeroPlayButton::leaveEvent(QEvent* event) {
    _hover.target = 0.0;
    _timer.start();
    QPushButton::leaveEvent(event);
}

void HeroPlayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double v = _hover.value;
    const int w = width(), h = height();
    if (v > 0.02) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 113, 227, static_cast<int>(70 * v)));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
    const QRectF body(2, 2, w - 4, h - 4);
    QLinearGradient g(0, 0, w, h);
    // Blends from nearly white at rest to blue under the pointer: this stop goes from 255, 255,
    // 255 to 0, 113, 227 and the next from 245, 247, 250 to 64, 172, 255.
    g.setColorAt(0, QColor(int(255 - 255 * v), int(255 - 142 * v), int(255 - 28 * v)));
    g.setColorAt(1, QColor(int(245 - 181 * v), int(247 - 75 * v), std::min(255, int(250 + 5 * v))));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(body, 12, 12);
    p.setPen(QPen(QColor(255, 255, 255, std::min(255, int(50 + 160 * v))), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 12, 12);

    // Icon and text go from almost black (15) to white (255) as the body turns blue, so they keep
    // their contrast.
    const int grey = std::min(255, int(15 + 240 * v));
    const QColor fg(grey, grey, grey);
    QPainterPath tri;
    tri.moveTo(24, h / 2.0 - 7);
    tri.lineTo(37, h / 2.0);
    tri.lineTo(24, h / 2.0 + 7);
    tri.closeSubpath();
    p.fillPath(tri, fg);

    p.setFont(card_font(11.5, false, QFont::Bold));
    p.setPen(fg);
    p.drawText(QRectF(45, 0, w - 49, h), Qt::AlignLeft | Qt::AlignVCenter, _btn_text);
    if (hasFocus()) paint_focus_ring(p, QRectF(rect()).adjusted(1, 1, -1, -1), 13);
}

// ---- favourite button ------------------------------------------------------------

HeroFavoriteButton::HeroFavoriteButton(QWidget* parent) : QPushButton(parent) {
    setFixedHeight(BTN_H);
    setCursor(Qt::PointingHandCursor);
    take_keys_like_a_dialog_button(this);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, &HeroFavoriteButton::tick);
    // Gives the button its label and width from the start; before this call it has neither.
    set_favorite(false);
}

// The start of the pop and its elapsed time must both come from this clock, since their difference
// drives the animation.
qint64 HeroFavoriteButton::_now() const { return _clock ? _clock() : monotonic_ms(); }

void HeroFavoriteButton::set_favorite(bool is_favorite, bool animate) {
    _is_favorite = is_favorite;
    // The two leading spaces belong to the label and are part of the measured width as well as of
    // the painted text.
    const QString label = QStringLiteral("  ") + t(is_favorite ? QStringLiteral("hero_remove_fav")
                                                             : QStringLiteral("hero_add_fav"));
    setText(label);
    const int advance = QFontMetrics(card_font(10, false, QFont::Bold)).horizontalAdvance(label);
    // The text begins at 38, after the heart, with 12 more on the right. The minimum widths keep
    // short translations from shrinking the button.
    setFixedWidth(std::max(is_favorite ? 172 : 162, 38 + advance + 12));
    if (animate) {
        _pop_start = _now();
        _timer.start();
    }
    update();
}

// Pure function of the elapsed time, giving the heart's scale and the glow's alpha. The pop starts
// at 1.0 and 90, reaches 1.28 and 45 halfway, and outside its duration gives the resting 1.0 and
// 0.
std::pair<double, int> HeroFavoriteButton::pop_state(qint64 elapsed_ms) {
    if (elapsed_ms < 0 || elapsed_ms >= POP_MS) return {1.0, 0};
    const double p = elapsed_ms / double(POP_MS);
    return {1.0 + 0.28 * std::sin(M_PI * p), static_cast<int>(90 * (1.0 - p))};
}

std::pair<double, int> HeroFavoriteButton::current_pop() const {
    // A negative start time means that no pop has been started.
    if (_pop_start < 0) return {1.0, 0};
    return pop_state(_now() - _pop_start);
}

void HeroFavoriteButton::tick() {
    _hover.step();
    // Hover and pop share one timer, so it may stop only when both are done; stopping on the hover
    // alone would freeze a pop halfway.
    const bool pop_over = _pop_start < 0 || _now() - _pop_start >= POP_TIMER_MIN_MS;
    if (pop_over && std::abs(_hover.value - _hover.target) < 0.02) _timer.stop();
    update();
}

void HeroFavoriteButton::enterEvent(QEvent* event) {
    _hover.target = 1.0;
    _timer.start();
    QPushButton::enterEvent(event);
}

void HeroFavoriteButton::leaveEvent(QEvent* event) {
    _hover.target = 0.0;
    _timer.start();
    QPushButton::leaveEvent(event);
}

void HeroFavoriteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double v = _hover.value;
    const int w = width(), h = height();
    // Taken from the clock rather than from a count of ticks, so late ticks skip frames but do not
    // stretch the pop.
    const auto [scale, glow] = current_pop();
    if (glow > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(244, 63, 94, glow));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(BASE_FILL_A + HOVER_FILL_A * v)));
    p.drawRoundedRect(QRectF(rect()), 12.5, 12.5);
    p.setPen(QPen(QColor(255, 255, 255, int(BASE_BORDER_A + HOVER_BORDER_A * v)), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const double cy = h / 2.0;
    const QPainterPath heart = make_plump_heart_path(24, cy, 14.5 * scale);
    if (_is_favorite) {
        QLinearGradient g(24 - 7, cy - 7, 24 + 7, cy + 7);
        g.setColorAt(0, QColor("#fb7185"));
        g.setColorAt(1, QColor("#e11d48"));
        p.setBrush(g);
        p.setPen(QPen(QColor("#ffffff"), 0.6));
    } else {
        p.setBrush(Qt::NoBrush);
        // The outline and the label switch colour at once when the hover passes 0.3, while the
        // fill and border change gradually.
        p.setPen(round_pen(QColor(v > 0.3 ? "#ffffff" : "#cbd5e1"), 1.6));
    }
    p.drawPath(heart);

    p.setFont(card_font(10, false, QFont::Bold));
    p.setPen(QColor((_is_favorite || v > 0.3) ? "#ffffff" : "#e2e8f0"));
    p.drawText(QRectF(38, 0, w - 46, h), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) paint_focus_ring(p, QRectF(rect()).adjusted(1, 1, -1, -1), 12);
}

// ---- meta chips ----------------------------------------------------------------------

HeroMetaChipsWidget::HeroMetaChipsWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeroMetaChips"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// With wanted widths 50, 200, 100, small minimums and a room of 240, the shortest chip takes its
// 50, and the other two share the remaining 190 as 95 each, giving 50, 95, 95.
QVector<int> HeroMetaChipsWidget::fit_widths(const QVector<int>& wanted, const QVector<int>& least, int room) {
    QVector<int> widths = wanted;
    const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
    if (total <= room) return widths;
    // Short chips keep their whole text; the longer ones share what is left
    // evenly, never below the width of their ellipsis.
    QVector<int> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    // Going from short to long is what makes the sharing work: whatever a short chip leaves of its
    // share goes to the longer ones after it.
    std::stable_sort(order.begin(), order.end(), [&wanted](int a, int b) { return wanted[a] < wanted[b]; });
    int left = room;
    int count = order.size();
    for (const int i : order) {
        const int share = count > 0 ? std::max(0, left) / count : 0;
        // When the minimum widths alone exceed the room, the sum does too and the row overflows;
        // the zero floor on the share keeps later widths from going negative.
        widths[i] = std::min(wanted[i], std::max(least.value(i), share));
        left -= widths[i];
        --count;
    }
    return widths;
}

int HeroMetaChipsWidget::row_height() const {
    // Starting from the standard height keeps an empty row as high as one with ordinary chips.
    int h = CHIP_H;
    for (const QLabel* chip : _chips) h = std::max(h, chip->minimumHeight());
    return h;
}

QSize HeroMetaChipsWidget::sizeHint() const {
    int w = 0;
    for (const QLabel* chip : _chips) w += chip->sizeHint().width();
    if (!_chips.isEmpty()) w += CHIP_SPACING * (_chips.size() - 1);
    return {w, row_height()};
}

QSize HeroMetaChipsWidget::minimumSizeHint() const {
    int w = 0;
    // Adds up the narrowest widths of the chips, so a layout may squeeze the row below its size
    // hint and leave the shortening to place_chips().
    for (const QLabel* chip : _chips) w += chip->minimumSizeHint().width();
    if (!_chips.isEmpty()) w += CHIP_SPACING * (_chips.size() - 1);
    return {w, row_height()};
}

void HeroMetaChipsWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_chips();
}

void HeroMetaChipsWidget::place_chips() {
    if (_chips.isEmpty()) return;
    QVector<int> wanted, least;
    for (const QLabel* chip : _chips) {
        wanted << chip->sizeHint().width();
        least << chip->minimumSizeHint().width();
    }
    // The gaps come off first, because fit_widths() knows only about the chips themselves.
    const QVector<int> widths = fit_widths(wanted, least, width() - CHIP_SPACING * (_chips.size() - 1));
    int x = 0;
    for (int i = 0; i < _chips.size(); ++i) {
        const int h = _chips[i]->minimumHeight();
        _chips[i]->setGeometry(x, (height() - h) / 2, widths[i], h);
        x += widths[i] + CHIP_SPACING;
    }
}

// Splits the text at bullets and sorts the pieces by kind, whatever their order. "Dram • 2021 •
// 1080p • 7.8" becomes year 2021, quality 1080P, genre Dram and other 7.8.
QVector<HeroMetaChipsWidget::Chip> HeroMetaChipsWidget::classify(const QString& text) {
    QStringList pieces;
    for (const QString& part : text.split(QChar(0x2022))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) pieces << trimmed;
    }
    // A text of nothing but bullets is kept as a single piece, so the result has at least one
    // chip.
    if (pieces.isEmpty()) pieces << text.trimmed();

    static const QRegularExpression year_re(QStringLiteral("^(19|20)\\d{2}$"));
    static const QRegularExpression clock_re(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?$"));
    static const QStringList qualities = {QStringLiteral("4K"),  QStringLiteral("4K UHD"), QStringLiteral("UHD"),
                                          QStringLiteral("FHD"), QStringLiteral("1080P"),  QStringLiteral("HD"),
                                          QStringLiteral("720P"), QStringLiteral("SD")};
    auto has_digit = [](const QString& s) {
        for (QChar c : s) {
            if (c.isDigit()) return true;
        }
        return false;
    };

    QString slot[4];
    bool taken[4] = {false, false, false, false};
    QStringList others;
    for (const QString& piece : pieces) {
        int kind = 4;
        QString shown = piece;
        // The order of the tests matters: "HD" and "UHD" have no digit and would pass as a genre
        // if the quality list were not asked first.
        if (year_re.match(piece).hasMatch()) {
            kind = 0;
        } else if (piece.contains(QLatin1String("Sezon")) || piece.contains(QStringLiteral("Bölüm")) ||
                   piece.contains(QLatin1String("dk")) || clock_re.match(piece).hasMatch()) {
            kind = 1;
        } else if (qualities.contains(piece.toUpper())) {
            kind = 2;
            shown = piece.toUpper();
        } else if (!has_digit(piece)) {
            kind = 3;
        }
        // Each kind has one slot and the first match takes it; a second genre, for example, is
        // kept as an Other chip at the end, in its original spelling.
        if (kind < 4 && !taken[kind]) {
            taken[kind] = true;
            slot[kind] = shown;
        } else {
            others << piece;
        }
    }
    QVector<Chip> chips;
    const ChipKind kinds[4] = {ChipKind::Year, ChipKind::Duration, ChipKind::Quality, ChipKind::Genre};
    for (int k = 0; k < 4; ++k) {
        if (taken[k]) chips.append({kinds[k], slot[k]});
    }
    for (const QString& o : others) chips.append({ChipKind::Other, o});
    return chips;
}

QString HeroMetaChipsWidget::chip_style(ChipKind kind) {
    const char* bg = "";
    const char* border = "";
    const char* color = "";
    int size = 12, weight = 600, pad_v = 3, pad_h = 9;
    switch (kind) {
    case ChipKind::Year:
        bg = "rgba(255, 255, 255, 0.07)", border = "rgba(255, 255, 255, 0.14)", color = "#e2e8f0";
        weight = 700;
        break;
    case ChipKind::Duration:
        bg = "rgba(255, 255, 255, 0.08)", border = "rgba(255, 255, 255, 0.16)", color = "#ffffff";
        weight = 700, pad_h = 10;
        break;
    case ChipKind::Quality:
        bg = "rgba(241, 245, 249, 0.12)", border = "rgba(241, 245, 249, 0.40)", color = "#f1f5f9";
        size = 11, weight = 800, pad_v = 2, pad_h = 7;
        break;
    case ChipKind::Genre:
        bg = "rgba(255, 255, 255, 0.05)", border = "rgba(255, 255, 255, 0.12)", color = "#94a3b8";
        pad_h = 10;
        break;
    case ChipKind::Other:
        bg = "rgba(255, 255, 255, 0.06)", border = "rgba(255, 255, 255, 0.13)", color = "#cbd5e1";
        break;
    }
    // The three strings are filled in together, then each number takes the lowest marker left, so
    // the order of the later arg() calls has to match %4 to %7.
    return QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; border-radius: 6px; color: %3;"
                          " font-size: %4px; font-weight: %5; padding: %6px %7px; }")
        .arg(QLatin1String(bg), QLatin1String(border), QLatin1String(color))
        .arg(size)
        .arg(weight)
        .arg(pad_v)
        .arg(pad_h);
}

void HeroMetaChipsWidget::setText(const QString& text) {
    for (QLabel* chip : _chips) {
        // deleteLater() acts only once control is back in the event loop, so the old chips are
        // hidden now or they would show through the new ones.
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    _text = text;
    // A blank text hides the whole row, while _text still holds what was passed in.
    if (text.trimmed().isEmpty()) {
        hide();
        return;
    }
    for (const Chip& c : classify(text)) {
        auto* label = new ChipLabel(c.text, this);
        label->setStyleSheet(chip_style(c.kind));
        if (c.kind == ChipKind::Quality) {
            QFont f = label->font();
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            label->setFont(f);
        }
        label->ensurePolished();  // measured with the style sheet's font and padding
        // The row's height, or more when the text with a pixel of air and
        // the border above and below needs it (the chip draws its text over
        // its vertical padding rather than cut a descender).
        label->setFixedHeight(std::max(CHIP_H, QFontMetrics(label->font()).height() + 4));
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        label->show();
        _chips.append(label);
    }
    updateGeometry();
    // The row may keep its size, in which case no resize event comes to place the new chips.
    place_chips();
    show();
}

// ---- plot label -------------------------------------------------------------------------

HoverableHeroPlot::HoverableHeroPlot(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// Setting a text ends any fitting, so keep_fitted() has to be called after this and not before.
void HoverableHeroPlot::setText(const QString& text) {
    // Only the plot eliding's own markup passes as it is; any other text (a
    // panel plot may well start with "<") is escaped.
    _fit_lines = 0;  // a text set here is shown as it is, not fitted
    if (!text.isEmpty() && !is_plot_rich_text(text)) {
        QLabel::setText(plot_rich_text({text}));
        return;
    }
    QLabel::setText(text);
}

void HoverableHeroPlot::keep_fitted(int max_lines) {
    _fit_lines = std::max(0, max_lines);
    // No real width is -1, so the next resize fits the plot again even when the width has not
    // changed. A line count of zero or less turns fitting off.
    _fitted_width = -1;
}

void HoverableHeroPlot::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (_fit_lines < 1) return;
    const int drawn = plot_drawn_width(this);
    if (drawn == _fitted_width) return;
    // Stored before the fitting, so that a further resize at the same width, should the new text
    // bring one, returns early instead of fitting again.
    _fitted_width = drawn;
    fit_plot_into(this, _full_plot, _fit_lines);
}

void HoverableHeroPlot::set_full_plot(const QString& text) { _full_plot = text; }

bool HoverableHeroPlot::wants_tooltip() const {
    // Counts code points rather than UTF-16 units, so an emoji outside the basic plane counts as
    // one character.
    const int chars = _full_plot.toUcs4().size();
    const QString shown = QLabel::text();
    // A plot of more than 80 characters gets a tip even when it is shown whole, and a shorter one
    // only when the visible text has an ellipsis. If the full plot is empty, the tooltip takes the
    // empty text as a request to hide.
    return (!_full_plot.isEmpty() && chars > 80) || shown.contains(QChar(ELLIPSIS)) ||
           shown.contains(QLatin1String("..."));
}

void HoverableHeroPlot::enterEvent(QEvent* event) {
    if (wants_tooltip()) ModernGlassTooltip::show_tip(this, _full_plot, QStringLiteral("auto"));
    QLabel::enterEvent(event);
}

void HoverableHeroPlot::leaveEvent(QEvent* event) {
    // Sent without asking whether a tip was shown: it also cancels one still waiting for its
    // delay, and does nothing when no tooltip exists yet.
    ModernGlassTooltip::hide_tip();
    QLabel::leaveEvent(event);
}

}  // namespace orvu
