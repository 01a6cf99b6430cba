/*
 * Measures and paints the passive text parts of the pop-up. Each widget except the heading takes a
 * width, works out its lines or boxes, fixes its own size from them and paints from what it
 * stored, so the measuring call must come before the first useful paint. CreditRow owns a
 * TextBlock and asks it for its first baseline to line the label up with the value. BadgeRow takes
 * its data and its width in two separate calls. All of them let mouse events through to whatever
 * lies beneath.
 */
#include "home/popup/movie_modal_widgets.h"

#include "home/paint_icons.h"
#include "home/paint_kit.h"
#include "ui/text_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvu {

namespace modal {

// ---- heading ------------------------------------------------------------------------------------

Heading::Heading(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text)) {
    setFixedHeight(24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Heading::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font_cached(16, QFont::Bold));
    p.setPen(TEXT_HEAD);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// ---- text block ---------------------------------------------------------------------------------

TextBlock::TextBlock(double px, QColor color, int weight, int line_height_pct, QWidget* parent)
    : QWidget(parent), _color(std::move(color)), _line_height(line_height_pct) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // QTextDocument adds a margin by default; without this the text would start inside the
    // widget's edge and first_baseline() would shift with it.
    _doc.setDocumentMargin(0);
    _doc.setDefaultFont(make_font(px, weight));
    QTextOption opt = _doc.defaultTextOption();
    // A single word wider than the block is broken inside the word instead of running past the
    // right edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _doc.setDefaultTextOption(opt);
}

// Line height and colour are properties of the document's content, not defaults, so they must be
// put on again after each setPlainText(). Merging leaves the other properties alone. A
// _line_height of 150 means one and a half times the natural height.
void TextBlock::_apply_format() {
    QTextCursor cursor(&_doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(_line_height, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(_color);
    cursor.mergeCharFormat(chars);
}

void TextBlock::set_text(const QString& text, const QColor& color) {
    _text = text;
    if (color.isValid()) _color = color;
    _doc.setPlainText(text);
    _apply_format();
    // New text can need a different number of lines, so the last width is applied again. It is -1
    // until the first fit_width(), and then there is nothing to refit.
    if (_last_width >= 0) fit_width(_last_width);
    update();
}

// Adds the block's top, the line's offset in the block and the line's ascent. Lines exist only
// once the document has been laid out, so call fit_width() first.
double TextBlock::first_baseline() const {
    const QTextBlock block = _doc.firstBlock();
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0) return 0;
    const QTextLine line = block.layout()->lineAt(0);
    const QRectF br = _doc.documentLayout()->blockBoundingRect(block);
    return br.top() + line.y() + line.ascent();
}

int TextBlock::fit_width(int w) {
    _last_width = w;
    const int width = std::max(20, w);
    _doc.setTextWidth(width);
    // Asking for the size after setTextWidth() gives the wrapped height. Rounding up keeps the
    // last line whole: 41.2 becomes 42. Empty text still gets at least 1.
    const int height = std::max(1, int(std::ceil(_doc.size().height())));
    setFixedSize(width, height);
    return height;
}

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    _doc.drawContents(&p);
}

// ---- credit row ---------------------------------------------------------------------------------

CreditRow::CreditRow(QString label, QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _value(new TextBlock(14.5, TEXT_CREDIT, QFont::Normal, 150, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CreditRow::set_value(const QString& text) { _value->set_text(text); }

QString CreditRow::value_text() const { return _value->text(); }

// The value gets what the label column leaves: at w = 400 that is 296, and never under 40. The row
// is at least 22 high plus the top pad. set_top_pad() only stores its number, so set it before
// this call.
int CreditRow::fit_width(int w) {
    const int vh = _value->fit_width(std::max(40, w - LABEL_W));
    _value->move(LABEL_W, _top);
    const int h = std::max(vh, 22) + _top;
    setFixedSize(std::max(1, w), h);
    return h;
}

void CreditRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont& f = font_cached(13, QFont::DemiBold);
    p.setFont(f);
    p.setPen(TEXT_MUTED);
    const QString shown = QFontMetricsF(f).elidedText(_label, Qt::ElideRight, 96);
    // Label and value have different font sizes, so they share a baseline rather than a top edge.
    // Cutting the label at 96 leaves 8 px free before the value at LABEL_W.
    p.drawText(QPointF(0, _top + _value->first_baseline()), shown);
}

// ---- title block --------------------------------------------------------------------------------

TitleBlock::TitleBlock(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

int TitleBlock::font_px(const QString& title) {
    const int n = title.size();
    if (n <= 30) return 32;
    if (n <= 48) return 28;
    return 24;
}

void TitleBlock::set_title(const QString& title, int width) {
    _font = make_font(font_px(title), QFont::Bold, -0.4);
    const QFontMetricsF fm(_font);
    _lines = fit_lines(title, _font, width, 2);
    // Keeps one line even when fitting returns none, so the height below never drops to the bottom
    // space alone.
    if (_lines.isEmpty()) _lines = QStringList{title};
    _line_h = int(std::ceil(fm.height())) + 3;
    setFixedSize(std::max(1, width), _line_h * _lines.size() + 14);
    update();
}

void TitleBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(_font);
    const QFontMetricsF fm(_font);
    for (int i = 0; i < _lines.size(); ++i) {
        // Centres the font's height in the line, then goes down by the ascent, because drawText()
        // with a point expects the baseline. The dark copy is drawn first, 1.5 px lower, so the
        // white text covers it.
        const double baseline = i * _line_h + (_line_h - fm.height()) / 2.0 + fm.ascent();
        p.setPen(QColor(0, 0, 0, 150));
        p.drawText(QPointF(0, baseline + 1.5), _lines.at(i));
        p.setPen(Qt::white);
        p.drawText(QPointF(0, baseline), _lines.at(i));
    }
}

// ---- badge row ----------------------------------------------------------------------------------

BadgeRow::BadgeRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(0);
}

// Only stores the badges; the boxes on screen stay as they were until relayout() runs.
void BadgeRow::set_badges(const QVector<Badge>& badges) {
    _badges.clear();
    for (const Badge& b : badges)
        if (!b.text.isEmpty()) _badges.push_back(b);
}

// Places badges left to right and wraps. At width 300, badges of 100, 120 and 90 start at 0, 108
// and 236; the third would end at 326, so it moves to x = 0, y = 36, and the height is 36 + 28 +
// 20 = 84.
void BadgeRow::relayout(int width) {
    const QFontMetricsF fm(font_cached(12.5, QFont::DemiBold));
    _boxes.clear();
    double x = 0;
    double y = 0;
    for (const Badge& b : _badges) {
        const double icon_w = b.kind == QLatin1String("rating") ? 17 : 0;
        double w = fm.horizontalAdvance(b.text) + 24 + icon_w;
        QString shown = b.text;
        if (w > width) {
            w = width;
            shown = fm.elidedText(b.text, Qt::ElideRight, std::max(0.0, width - 24 - icon_w));
        }
        // The x > 0 test stops a badge as wide as the row from leaving an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += BADGE_H + GAP;
        }
        _boxes.push_back({b, QRectF(x, y, w, BADGE_H), shown});
        x += w + GAP;
    }
    const int h = _boxes.isEmpty() ? 0 : int(y) + BADGE_H + PAD_BOTTOM;
    setFixedSize(std::max(1, width), h);
    update();
}

void BadgeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont& regular = font_cached(12.5, QFont::DemiBold);
    for (const Box& box : _boxes) {
        const bool rating = box.badge.kind == QLatin1String("rating");
        const QRectF r = box.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(rating ? QColor(250, 204, 21, 96) : QColor(255, 255, 255, 36), 1.0));
        p.setBrush(QColor(0, 0, 0, 122));
        p.drawRoundedRect(r, 14, 14);
        double tx = box.rect.x() + 12;
        if (rating) {
            paint_star(&p, box.rect.x() + 18.5, box.rect.center().y() - 0.3, 6.6, GOLD);
            // Skips the same 17 px that relayout() added for the star; the two numbers must change
            // together, as must the 12 px side space and its 24.
            tx += 17;
            QFont bold = regular;
            bold.setWeight(QFont::Bold);
            p.setFont(bold);
            p.setPen(Qt::white);
        } else {
            p.setFont(regular);
            p.setPen(QColor(0xe2, 0xe8, 0xf0));
        }
        p.drawText(QRectF(tx, box.rect.y(), std::max(0.0, box.rect.right() - tx), box.rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, box.shown);
    }
}

}  // namespace modal

}  // namespace orvu
