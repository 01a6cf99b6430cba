/*
 * Wraps and cuts text using only widths from the caller's measure, so it needs no font.
 * wrap_and_elide fills lines word by word and hands an overwide word, or the last line with all
 * that is left, to elide_right. That function searches the grapheme cluster ends for the longest
 * start that fits together with the ellipsis.
 */
#include "ui/text_lines.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu {

namespace {

// Absorbs floating-point error, so a text exactly as wide as the line still fits.
constexpr double SLACK = 1e-6;

bool fits(const QString& s, double width, const TextMeasure& measure) { return measure(s) <= width + SLACK; }

// Positions after each grapheme cluster of |text| (the last is its length).
std::vector<int> cluster_ends(const QString& text) {
    std::vector<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary gives -1 past the end, which ends the loop; empty text yields no positions.
    while (finder.toNextBoundary() > 0)
        ends.push_back(finder.position());
    return ends;
}

QString with_ellipsis(const QString& start) {
    QString s = start;
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s + QChar(ELLIPSIS);
}

}  // namespace

QString elide_right(const QString& text, double width, const TextMeasure& measure) {
    if (fits(text, width, measure))
        return text;
    const QString dots = QString(QChar(ELLIPSIS));
    // Tested before the search, so the fallback to the dots alone below is known to fit.
    if (!fits(dots, width, measure))
        return QString();
    const std::vector<int> ends = cluster_ends(text);
    // The longest start whose cut form fits: a binary search over cluster
    // ends (widths grow with the start), then a step back should kerning
    // have made a longer start narrower.
    int lo = 0, hi = static_cast<int>(ends.size()) - 1;  // ends[k]: start of k + 1 clusters
    // Stays -1 when not even one cluster fits. For "abcde" at 10 px a character and width 40,
    // index 2 fits as "abc…", index 3 does not, and the search ends with 2.
    int best = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(with_ellipsis(text.left(ends[mid])), width, measure)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    while (best >= 0 && !fits(with_ellipsis(text.left(ends[best])), width, measure))
        --best;
    if (best < 0)
        return dots;
    return with_ellipsis(text.left(ends[best]));
}

QStringList wrap_and_elide(const QString& text, double width, int line_limit, const TextMeasure& measure) {
    QStringList lines;
    // Written as a negation so that a NaN width is refused too.
    if (line_limit < 1 || !(width >= 1))
        return lines;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return lines;

    const auto cut_rest = [&words](int from) { return words.mid(from).join(QLatin1Char(' ')); };

    QString current;
    int i = 0;
    while (i < words.size()) {
        const QString& word = words.at(i);
        if (current.isEmpty()) {
            if (fits(word, width, measure)) {
                current = word;
                ++i;
                continue;
            }
            // A word wider than a whole line: on its own line, cut.
            const bool last = static_cast<int>(lines.size()) + 1 == line_limit;
            // On the last line the remaining words join the cut text; on earlier lines only this
            // word is cut and the next word starts a new line.
            const QString cut = elide_right(last ? cut_rest(i) : word, width, measure);
            if (cut.isEmpty())
                return lines;  // not even "…" fits
            lines << cut;
            if (last)
                return lines;
            ++i;
            continue;
        }
        const QString trial = current + QLatin1Char(' ') + word;
        if (fits(trial, width, measure)) {
            current = trial;
            ++i;
            continue;
        }
        // The line is full.
        if (static_cast<int>(lines.size()) + 1 == line_limit) {
            // The next word did not fit, so the joined text is cut. "aa bb cc" at 10 px a
            // character, width 50 and one line, becomes "aa b…".
            lines << elide_right(current + QLatin1Char(' ') + cut_rest(i), width, measure);
            return lines;
        }
        lines << current;
        // The index is not advanced: the same word is tried again on the empty line.
        current.clear();
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

int lines_that_fit(double box_height, double line_height, int line_limit) {
    if (line_limit < 1)
        return 0;
    if (!(line_height > 0) || !(box_height > 0))
        return 1;
    // The slack saves a quotient that falls just short: 0.3 / 0.1 computes slightly below 3 and
    // still counts as 3 lines.
    const int n = static_cast<int>(std::floor(box_height / line_height + SLACK));
    return std::clamp(n, 1, line_limit);
}

}  // namespace orvu
