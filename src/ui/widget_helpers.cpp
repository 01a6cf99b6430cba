/*
 * Prepares text, icons and shadows for widgets, and above all fits a plot into a label.
 * elide_multiline first hands the whole text to a label that can take it, then fit_plot_into asks
 * for the font and width the label draws with, has the text cut to lines and sets them as HTML.
 * The font is measured through the same plot_rich_text that makes the final text, so fitting and
 * drawing agree.
 */
#include "ui/widget_helpers.h"

#include "ui/hero_widgets.h"
#include "ui/text_fit.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace orvu {

QString shown_as_is(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void apply_soft_shadow(QWidget* widget, const QColor& color, qreal blur, qreal y_offset, qreal x_offset) {
    if (!widget) return;
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(blur);
    effect->setColor(color);
    effect->setOffset(x_offset, y_offset);
    widget->setGraphicsEffect(effect);  // deletes the earlier effect
}

QIcon make_search_icon(const QColor& color, int size) {
    if (size < 1) size = 1;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color);
    pen.setWidthF(1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal c = 0.42 * size;
    const qreal r = 0.32 * size;
    p.drawEllipse(QPointF(c, c), r, r);
    // The handle starts just outside the ring, as 0.75 is a little more than the 0.707 of a 45
    // degree point. For size 16: centre 6.72, radius 5.12, handle from 10.56 to 14.08.
    p.drawLine(QPointF(c + 0.75 * r, c + 0.75 * r), QPointF(0.88 * size, 0.88 * size));
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pm);
}

namespace {

const QString PLOT_LOOK_OPEN =
    QStringLiteral("<div style='line-height: 160%; font-size: 14.5px; color: #cbd5e1; font-weight: 400;'>");
const QString PLOT_LOOK_CLOSE = QStringLiteral("</div>");

}  // namespace

QString plot_rich_text(const QStringList& lines) {
    QStringList escaped;
    // toHtmlEscaped() leaves the single quote alone. It is replaced afterwards, or the "&" of
    // "&#x27;" would be escaped as well.
    for (const QString& line : lines) escaped << line.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#x27;"));
    return PLOT_LOOK_OPEN + escaped.join(QStringLiteral("<br>")) + PLOT_LOOK_CLOSE;
}

// The 30 characters compared are "<div style='line-height: 160%;", so a change to the rest of the
// look does not matter here.
bool is_plot_rich_text(const QString& text) { return text.startsWith(PLOT_LOOK_OPEN.left(30)); }

QFont plot_drawn_font(const QFont& label_font) {
    // The label reads the look's rich text over its own font; the font of its
    // first letter is the one every line is drawn in.
    QTextDocument doc;
    doc.setDefaultFont(label_font);
    doc.setHtml(plot_rich_text({QStringLiteral("x")}));
    QTextCursor cursor(&doc);
    // charFormat() describes the character before the cursor, so position 1 reads the "x".
    cursor.setPosition(1);
    return cursor.charFormat().font().resolve(label_font);
}

int plot_drawn_width(const QLabel* label) {
    if (!label) return 900;
    const int maximum = label->maximumWidth();
    // Qt's default maximum of 16777215 counts as no bound.
    const bool bounded = maximum > 0 && maximum < 16000;
    if (label->isVisible()) {
        const int m = label->margin();
        const int drawn = label->contentsRect().width() - 2 * m;
        if (drawn > 0) return bounded ? std::min(drawn, maximum) : drawn;
    }
    if (bounded) return maximum;
    return 900;
}

QString plot_html(const QString& text, const QFont& font, int width, int max_lines) {
    const QStringList lines = fit_lines(text, font, width, std::max(1, max_lines), TextCut::AtWordEnd);
    if (lines.isEmpty()) return QString();
    return plot_rich_text(lines);
}

void fit_plot_into(QLabel* label, const QString& text, int max_lines) {
    if (!label) return;
    label->ensurePolished();  // the style sheet's font is the one drawn
    label->setText(plot_html(text, plot_drawn_font(label->font()), plot_drawn_width(label), max_lines));
}

namespace {

void _elide_multiline(QLabel* label, const QString& text, int max_lines) {
    if (!label) return;
    // indexOfMethod() gives -1 for a label without the method, which is then skipped. The direct
    // call finishes before the fitting below.
    if (label->metaObject()->indexOfMethod("set_full_plot(QString)") >= 0)
        QMetaObject::invokeMethod(label, "set_full_plot", Qt::DirectConnection, Q_ARG(QString, text));
    // The hero's plot label fits the plot again whenever its width changes.
    if (auto* plot = qobject_cast<HoverableHeroPlot*>(label)) plot->keep_fitted(max_lines);
    fit_plot_into(label, text, max_lines);
}

}  // namespace

void elide_multiline(QLabel* label, const QString& text, int max_lines) { _elide_multiline(label, text, max_lines); }

}  // namespace orvu
