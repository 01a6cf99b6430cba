#pragma once
// Text fitting of the episode capsule on series cards: the full label at 11
// or 10 px, else its compact form ("S1 • B14"), else that form elided. The
// card paints the capsule's border and fill; this draws its text.
#include <QRectF>
#include <QString>

class QPainter;

namespace orvu {

// "1. Sezon 14. Bölüm" -> "S1 • B14", "18. Bölüm" -> "B18", "3. Sezon" -> "S3";
// any other text comes back with its white space collapsed.
QString compact_episode_label(const QString& label);

struct EpisodeFit {
    QString text;      // what the capsule shows
    int px = 11;       // font pixel size
    double width = 0;  // the text's advance
};
// Memoised for the 1024 most recent (label, width) pairs.
EpisodeFit fit_episode_label(const QString& label, double max_width);

// Capsule height: one bold 11 px line plus padding and border (the same at 10 px).
int episode_pill_height();

struct EpisodePill {
    QRectF rect;  // left-aligned in the slot, as wide as its text, never wider than the slot
    QString text;
    int px = 11;
};
EpisodePill episode_pill_geometry(const QString& label, const QRectF& slot);

// The text centred in |rect| on its cap height, in the accent text colour.
void draw_episode_pill_text(QPainter* p, const QRectF& rect, const QString& text, int px);

}  // namespace orvu
