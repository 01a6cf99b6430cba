#include "ui/text_fit.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

constexpr double SLACK = 1e-6;
// Narrower lines than this hold no letter beside an ellipsis: none are made.
constexpr double MIN_WIDTH = 8;

// |text| cut to at most |units| UTF-16 units, at a grapheme cluster's end.
QString cluster_start(const QString& text, int units) {
    if (text.size() <= units) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(units);
    if (!finder.isAtBoundary()) finder.toPreviousBoundary();
    return text.left(std::max(0, finder.position()));
}

QString drop_trailing_blanks(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// |text| elided at the right to |width|, blanks before the ellipsis dropped;
// with |at_word_end| the kept start ends after a whole word when it holds one.
QString elide_rest(const QString& text, const QFontMetricsF& fm, double width, bool at_word_end) {
    if (fm.horizontalAdvance(text) <= width + SLACK) return text;
    const QString dots = QString(QChar(ELLIPSIS));
    if (fm.horizontalAdvance(dots) > width + SLACK) return QString();
    const QString elided = fm.elidedText(text, Qt::ElideRight, width);
    // elidedText keeps the start and adds its ellipsis; anything else (a
    // font without the ellipsis glyph gives "...") is taken apart the same way.
    int kept = 0;
    while (kept < elided.size() && kept < text.size() && elided.at(kept) == text.at(kept)) ++kept;
    QString start = text.left(kept);
    if (at_word_end && kept < text.size() && !text.at(kept).isSpace()) {
        const int blank = start.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) start.truncate(blank);
    }
    start = drop_trailing_blanks(start);
    return start + dots;
}

}  // namespace

FittedText fit_text(const QString& text, const QFont& font, double width, int line_limit, TextCut cut_mode) {
    FittedText out;
    width = std::floor(width);  // whole pixels, as the boxes are laid out
    if (line_limit < 1 || !(width >= MIN_WIDTH)) return out;
    // No visible character is narrower than 2 px in the fonts drawn here, so
    // only the first characters can show: the rest is cut before any work,
    // and the cut stands as an ellipsis (the cost never grows with a text).
    const int room = line_limit * (static_cast<int>(std::min(width, 1e6)) / 2 + 2);
    bool cut = text.size() > 4 * room;
    QString clean = cluster_start(text, 4 * room);
    clean.replace(QChar(0x9c), QLatin1Char(' '));  // elidedText's length-variant separator
    clean = clean.simplified();
    if (clean.size() > room) {
        clean = cluster_start(clean, room);
        cut = true;
    }
    if (clean.isEmpty()) return out;
    if (cut) clean += QChar(ELLIPSIS);

    const QFontMetricsF fm(font);
    QTextLayout layout(clean, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Span {
        int start, length;
        double width;
    };
    QVector<Span> spans;
    while (spans.size() < line_limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
        if (line.naturalTextWidth() > width + SLACK) break;  // one cluster wider than the line
    }
    layout.endLayout();
    if (spans.isEmpty()) return out;

    const bool at_word_end = cut_mode == TextCut::AtWordEnd;
    for (int i = 0; i < spans.size(); ++i) {
        const Span& s = spans.at(i);
        const bool last = i + 1 == spans.size();
        const bool rest_left = s.start + s.length < clean.size();
        if (!last && s.width <= width + SLACK) {
            out.lines << drop_trailing_blanks(clean.mid(s.start, s.length));
            continue;
        }
        // The last line (or one no cluster of which fits): it takes the rest.
        const QString rest = drop_trailing_blanks(clean.mid(s.start));
        const QString shown = elide_rest(rest, fm, width, at_word_end);
        if (shown.isEmpty()) break;
        out.lines << shown;
        out.cut = cut || rest_left || shown != rest;
        break;
    }
    if (out.lines.isEmpty()) out.cut = false;
    return out;
}

QStringList fit_lines(const QString& text, const QFont& font, double width, int line_limit, TextCut cut) {
    return fit_text(text, font, width, line_limit, cut).lines;
}

QString elide_line(const QString& text, const QFont& font, double width) {
    if (!(width >= 0)) return QString();
    return elide_rest(text, QFontMetricsF(font), width, false);
}

int lines_that_fit(double box_height, double line_height, int line_limit) {
    if (line_limit < 1) return 0;
    if (!(line_height > 0) || !(box_height > 0)) return 1;
    const int n = static_cast<int>(std::floor(box_height / line_height + SLACK));
    return std::clamp(n, 1, line_limit);
}

}  // namespace orvu
