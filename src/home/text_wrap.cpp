#include "home/text_wrap.h"

namespace orvu {

QStringList wrap_text(const QString& text, const QFontMetricsF& fm, double width_in, int max_lines) {
    const int width = int(width_in);
    QStringList lines;
    if (width < 8 || max_lines < 1) return lines;
    // No visible character is narrower than 2 px in the fonts painted here, so
    // only the first characters can show: the rest is cut before any work,
    // and the cut stands as an ellipsis (the cost never grows with a text).
    const int room = max_lines * (width / 2 + 2);
    bool cut = text.size() > 4 * room;
    QString clean = (cut ? text.left(4 * room) : text).simplified();
    if (clean.size() > room) {
        clean.truncate(clean.at(room - 1).isHighSurrogate() ? room - 1 : room);
        cut = true;
    }
    if (cut) clean += QChar(0x2026);
    if (clean.isEmpty()) return lines;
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
