#include "ui/chip_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace orvu {

namespace {

const QChar ELLIPSIS(0x2026);

}  // namespace

ChipLabel::ChipLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);  // chips show panel texts
    setWordWrap(false);
}

int ChipLabel::text_box_indent() const {
    // QLabel's own rule: a framed label without an indent of its own is
    // indented by half an "x".
    if (indent() >= 0) return indent();
    return frameWidth() > 0 ? std::max(0, fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin()) : 0;
}

QRect ChipLabel::text_box() const {
    const int m = margin();
    QRect box = contentsRect().adjusted(m, m, -m, -m);
    const int in = text_box_indent();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (align & Qt::AlignLeft) {
        box.setLeft(box.left() + in);
    } else if (align & Qt::AlignRight) {
        box.setRight(box.right() - in);
    }
    // A chip lower than its padding asks for keeps the text's whole height,
    // centred over the padding, so that no descender or accent is cut.
    const int need = fontMetrics().height();
    if (box.height() < need) {
        box.setTop(box.top() + (box.height() - need) / 2);
        box.setHeight(need);
        box = box.intersected(rect());
    }
    return box;
}

int ChipLabel::text_room() const { return std::max(0, text_box().width()); }

QSize ChipLabel::minimumSizeHint() const {
    const QSize whole = QLabel::sizeHint();
    const QFontMetrics fm(font());
    const int text_w = fm.horizontalAdvance(text());
    const int ellipsis_w = fm.horizontalAdvance(ELLIPSIS);
    if (text_w <= ellipsis_w) return whole;
    return {whole.width() - (text_w - ellipsis_w), whole.height()};
}

QString ChipLabel::shown_text() const {
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, text_room());
}

void ChipLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawFrame(&p);  // the style sheet's background and border
    style()->drawItemText(&p, text_box(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

}  // namespace orvu
