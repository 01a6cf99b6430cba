#include "home/text_wrap.h"

namespace orvu {

QStringList wrap_text(const QString& text, const QFontMetricsF& fm, double width_in, int max_lines) {
    const QString clean = text.simplified();
    const int width = int(width_in);
    QStringList lines;
    if (clean.isEmpty() || width < 8 || max_lines < 1) return lines;
    const QStringList words = clean.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    int i = 0;
    bool stopped = false;
    for (; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) {
            lines << line;
            line.clear();
            if (lines.size() >= max_lines) {
                stopped = true;
                break;
            }
            // The word starts the next line.
            if (fm.horizontalAdvance(word) <= width) {
                line = word;
                continue;
            }
        }
        lines << fm.elidedText(word, Qt::ElideRight, width);
        if (lines.size() >= max_lines) {
            ++i;
            stopped = true;
            break;
        }
    }
    if (!stopped && !line.isEmpty()) lines << line;
    if (stopped && i < words.size() && !lines.isEmpty()) {
        const QString rest = words.mid(i).join(QLatin1Char(' '));
        lines.last() = fm.elidedText(lines.last() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
    }
    while (lines.size() > max_lines) lines.removeLast();
    return lines;
}

}  // namespace orvu
