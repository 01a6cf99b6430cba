#include "ui/eliding_combo.h"

#include "ui/focus_ring.h"

#include "ui/combo_popup.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace orvu {

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) { round_combo_popup(this); }

QRect ElidingComboBox::text_box() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    // The style sheet's field also leaves out the drop-down's width inside
    // the right padding that already holds it; the text may run up to a few
    // pixels before the drop-down instead.
    QRect box = field;
    if (arrow.isValid() && arrow.left() - ARROW_GAP > field.right()) box.setRight(arrow.left() - ARROW_GAP);
    return box;
}

int ElidingComboBox::text_room() const { return std::max(0, text_box().width()); }

QString ElidingComboBox::shown_text() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, text_room());
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);  // box, drop-down and arrow
    if (isEditable()) {
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
        return;
    }
    QPalette pal = palette();
    if (currentIndex() < 0) pal.setColor(QPalette::Text, pal.color(QPalette::Text).lighter());
    const QRect box = text_box();
    painter.setClipRect(box);
    style()->drawItemText(&painter, box, QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter),
                          pal, isEnabled(), shown_text(), QPalette::Text);
    if (hasFocus()) {
        painter.setClipping(false);
        paint_focus_ring(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
    }
}

}  // namespace orvu
