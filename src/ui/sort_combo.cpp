#include "ui/sort_combo.h"

#include "ui/focus_ring.h"

#include "ui/combo_delegate.h"
#include "ui/combo_popup.h"

#include "core/i18n.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvu {

ModernSortCombo::ModernSortCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new ModernComboDelegate(this));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    round_combo_popup(this);
    setFocusPolicy(Qt::TabFocus);  // a click opens the list and leaves the keyboard where it was
}

// One language for the whole face: the prefix comes from the same table as
// the options.
QString ModernSortCombo::face_text() const { return face_text_for(currentIndex()); }

QString ModernSortCombo::face_text_for(int index) const {
    return t(QStringLiteral("sort_by"), {{QStringLiteral("option"), itemText(index)}});
}

QFont ModernSortCombo::face_font() {
    QFont f;
    f.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"), QStringLiteral("SF Pro Text"),
                   QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    f.setPointSizeF(9.5);
    f.setWeight(QFont::DemiBold);
    return f;
}

namespace {

// Room for the text between the sort icon and the chevron: the text box
// starts at x 38 and is 60 px narrower than the pill (the widget less 1 px a side).
constexpr double kFaceChrome = 2.0 + 60.0;
double face_text_width(const QWidget& w) { return std::max(0.0, w.width() - kFaceChrome); }

}  // namespace

double ModernSortCombo::face_text_room() const { return face_text_width(*this); }

// Measured on this widget, so the metrics are those of the screen it is
// painted on (its scale and font resolution).
QString ModernSortCombo::painted_face_text() const {
    return QFontMetricsF(face_font(), this).elidedText(face_text(), Qt::ElideRight, face_text_width(*this));
}

int ModernSortCombo::width_fitting_options(int minimum) const {
    const QFontMetricsF metrics(face_font(), this);
    double widest = 0.0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(face_text_for(i)));
    // One pixel spare for the rounding of the glyph advances at fractional scales.
    return std::max(minimum, static_cast<int>(std::ceil(widest + kFaceChrome)) + 1);
}

QString ModernSortCombo::face_sort_key() const {
    const QString key = currentData(Qt::UserRole).toString();
    return key.isEmpty() ? QStringLiteral("default") : key;
}

void ModernSortCombo::enterEvent(QEvent* event) {
    _hovered = true;
    update();
    QComboBox::enterEvent(event);
}

void ModernSortCombo::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

void ModernSortCombo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const bool hover = _hovered || underMouse();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);

    p.setPen(QPen(QColor(255, 255, 255, hover ? 60 : 28), 1.0));
    p.setBrush(QColor(255, 255, 255, hover ? 24 : 14));
    p.drawRoundedRect(r, 8, 8);

    ModernComboDelegate::draw_sort_icon(&p, face_sort_key(), 20, r.center().y(),
                                         QColor(hover ? "#f1f5f9" : "#94a3b8"), false);

    p.setFont(face_font());
    p.setPen(QColor("#f8fafc"));
    p.drawText(QRectF(38, 0, face_text_width(*this), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               painted_face_text());

    const double x = r.right() - 14, y = r.center().y();
    QPainterPath chevron;
    chevron.moveTo(x - 4.5, y - 2);
    chevron.lineTo(x, y + 2.5);
    chevron.lineTo(x + 4.5, y - 2);
    QPen pen(QColor(hover ? "#ffffff" : "#94a3b8"), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
    if (hasFocus()) paint_focus_ring(p, r, 8);
}

}  // namespace orvu
