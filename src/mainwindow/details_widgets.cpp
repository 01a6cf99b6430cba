/*
 * Paints the rating badge and the progress bar of the guide card. In both, a setter cleans and
 * stores the value and asks for a repaint, and paintEvent draws from the stored state alone. The
 * badge also decides its own visibility and width from the rating, so a caller just hands over
 * text. A helper accepts either the badge or a plain label and applies the same rating rule to
 * both.
 */
#include "mainwindow/details_widgets.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvu {

// ---- HeroRatingBadge --------------------------------------------------------------------

HeroRatingBadge::HeroRatingBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeroRatingBadge"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(BADGE_H);
    setFixedWidth(MIN_W);
    // Hidden until set_rating finds a tier for its text.
    hide();
}

// Used both to measure the text in set_rating and to draw it in paintEvent; with two different
// fonts the computed width would no longer fit the text.
QFont HeroRatingBadge::badge_font() {
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI Variable Display"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
                   QStringLiteral("sans-serif")});
    f.setPointSizeF(10.2);
    f.setBold(true);
    return f;
}

void HeroRatingBadge::set_rating(const QString& value) {
    QString text = value;
    text.remove(QStringLiteral("★"));
    _text = text.trimmed();
    // _text is already stored here, so text() still returns the value when it has no tier and the
    // badge hides.
    _spec = get_rating_badge_spec(_text);
    if (!_spec) {
        hide();
        return;
    }
    // The painter leaves the text width() - 24 pixels, so the extra 30 gives 6 pixels of slack: a
    // 40 px text makes a 70 px badge with 46 px for it. A 20 px text would make 50 and is raised
    // to MIN_W.
    setFixedWidth(std::max(MIN_W, QFontMetrics(badge_font()).horizontalAdvance(_spec->rating_str) + 30));
    show();
    update();
}

QSize HeroRatingBadge::sizeHint() const { return {width(), BADGE_H}; }

void HeroRatingBadge::paintEvent(QPaintEvent*) {
    if (!_spec) return;
    const RatingBadgeSpec& s = *_spec;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1.1 px border from being cut in half at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath box;
    box.addRoundedRect(r, 7, 7);
    p.fillPath(box, s.base_col.isValid() ? s.base_col : QColor(12, 14, 20, 160));
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, s.bg_start);
    grad.setColorAt(1, s.bg_end);
    p.fillPath(box, grad);
    p.setPen(QPen(s.border, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(box);

    p.setPen(Qt::NoPen);
    p.setBrush(s.star_color);
    p.drawPath(create_vector_star_path(13, height() / 2.0, 5.2, 5.2 * 0.42));

    p.setFont(badge_font());
    p.setPen(s.text_color);
    p.drawText(QRectF(21, 0, width() - 24, height()), Qt::AlignCenter, s.rating_str);
}

void format_hero_rating_badge(QWidget* target, const QString& rating) {
    if (!target) return;
    // The badge is tried before the label; a widget of another type is left untouched.
    if (auto* badge = qobject_cast<HeroRatingBadge*>(target)) {
        badge->set_rating(rating);
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(target)) {
        QString text = rating;
        text.remove(QStringLiteral("★"));
        const std::optional<RatingBadgeSpec> spec = get_rating_badge_spec(text.trimmed());
        if (!spec) {
            label->hide();
            return;
        }
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("★ ") + spec->rating_str);
        label->show();
    }
}

// ---- EpgProgressWidget --------------------------------------------------------------------

EpgProgressWidget::EpgProgressWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(BAR_H);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EpgProgressWidget::setProgress(double value) {
    // NaN passes through std::clamp unchanged, so it is caught first. Infinity also becomes 0
    // here, not 1.
    _progress = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    update();
}

// At least 4 pixels are filled, so the start of a programme is visible: on a 300 px bar 0.5 gives
// 150, while 0.01 gives 3 and is raised to 4.
double EpgProgressWidget::fill_width(double width, double progress) { return std::max(4.0, width * progress); }

void EpgProgressWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double h = 5.0;
    const double top = (height() - h) / 2.0;
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawRoundedRect(QRectF(0, top, width(), h), 2.5, 2.5);

    const double fw = fill_width(width(), _progress);
    // The gradient runs over the filled part, not the whole track, so its last colour sits at the
    // head at any progress.
    QLinearGradient grad(0, 0, fw, 0);
    grad.setColorAt(0, QColor(QStringLiteral("#ffffff")));
    grad.setColorAt(0.6, QColor(QStringLiteral("#f1f5f9")));
    grad.setColorAt(1, QColor(QStringLiteral("#818cf8")));
    p.setBrush(grad);
    p.drawRoundedRect(QRectF(0, top, fw, h), 2.5, 2.5);

    // Near the end the head is left out: at 0.98 of a 200 px bar it would sit at 196, and its 4.5
    // px halo would cross the right edge.
    if (_progress < 0.98) {
        const QPointF head(fw, height() / 2.0);
        p.setBrush(QColor(255, 255, 255, 75));
        p.drawEllipse(head, 4.5, 4.5);
        p.setBrush(QColor(QStringLiteral("#ffffff")));
        p.drawEllipse(head, 2.2, 2.2);
    }
}

}  // namespace orvu
