/*
 * Cuts a text to a number of lines by measuring words with QFontMetrics, and returns the result as
 * styled HTML. The two helpers choose a font and a width to measure with; _elide_plot_html then
 * wraps, shortens the last line and escapes, in that order. Escaping comes last so that an entity
 * such as &amp; is measured as one character and cannot be cut in half.
 */
#include "ui/plot_elide.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>

namespace orvu {

QFont _elide_measure_font(const QFont& label_font) {
    // A font set in pixels reports a point size of -1, so the pixel size has to be tested as well.
    if (label_font.pixelSize() <= 0 && label_font.pointSizeF() <= 8) {
        QFont f;
        f.setFamily(QStringLiteral("-apple-system"));
        f.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                       QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
        f.setPixelSize(15);
        return f;
    }
    return label_font;
}

int _elide_measure_width(int maximum_width, int current_width) {
    // A widget without a maximum reports 16777215, which must not be taken for a real width.
    if (maximum_width > 0 && maximum_width < 16000) return maximum_width;
    if (current_width > 0) return current_width;
    return 900;
}

namespace {

QString html_escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
            case '&': out += QLatin1String("&amp;"); break;
            case '<': out += QLatin1String("&lt;"); break;
            case '>': out += QLatin1String("&gt;"); break;
            case '"': out += QLatin1String("&quot;"); break;
            case '\'': out += QLatin1String("&#x27;"); break;
            default: out += c;
        }
    }
    return out;
}

int count_words(const QString& line) {
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

}  // namespace

QString _elide_plot_html(const QString& text, const QFont& font, int width, int max_lines) {
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QString();
    if (max_lines < 1) max_lines = 1;
    const QFontMetrics fm(font);
    auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= width; };

    QStringList lines;
    QString current;
    for (const QString& w : words) {
        const QString test = current.isEmpty() ? w : current + QLatin1Char(' ') + w;
        if (fits(test)) {
            current = test;
            continue;
        }
        // |current| is empty when the very first word is too wide; it then gets a line of its own
        // and no blank line goes before it.
        if (!current.isEmpty()) lines << current;
        if (lines.size() >= max_lines) {
            // Dropping the rest here leaves |shown| below the word count, which is how the cut is
            // noticed further down.
            current.clear();
            break;
        }
        current = w;
    }
    if (!current.isEmpty() && lines.size() < max_lines) lines << current;

    int shown = 0;
    for (const QString& l : lines) shown += count_words(l);
    if (lines.size() >= max_lines && shown < words.size()) {
        QString last = lines.last();
        const QString dots = QStringLiteral("...");
        while (!last.isEmpty() && !fits(last + dots)) {
            const int sp = last.lastIndexOf(QLatin1Char(' '));
            if (sp > 0) {
                last.truncate(sp);
                continue;
            }
            // One word too long for the line: its longest fitting start, found
            // by halving (measuring once per character would take seconds).
            int lo = 0, hi = last.size() - 1;
            while (lo < hi) {
                // Rounding up keeps the loop moving: with lo 3 and hi 4, mid is 4, while rounding
                // down would stay at 3 for good. If not even one character fits, lo ends at 0 and
                // only the dots remain.
                const int mid = (lo + hi + 1) / 2;
                if (fits(last.left(mid) + dots)) lo = mid;
                else hi = mid - 1;
            }
            last.truncate(lo);
            break;
        }
        while (!last.isEmpty() && last.back().isSpace()) last.chop(1);
        lines.last() = last + dots;
    }

    QStringList escaped;
    for (const QString& l : lines) escaped << html_escape(l);
    return QStringLiteral("<div style='line-height: 160%; font-size: 14.5px; color: #cbd5e1; font-weight: 400;'>") +
           escaped.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
}

}  // namespace orvu
