/*
 * Shortens episode labels and fits them into a capsule of limited width. episode_pill_geometry
 * asks fit_episode_label for the text and font size, which in turn tries the form from
 * compact_episode_label when the full label is too wide. The results then go to
 * draw_episode_pill_text, whose font must be the one that was measured.
 */
#include "home/episode_pill.h"

#include "home/paint_kit.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace orvu {

namespace {

// Works on text, so long digit runs cannot overflow. The last digit always stays: "007" gives "7"
// and "000" gives "0".
QString strip_zeros(const QString& digits) {
    int i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

QString collapse(const QString& s) { return s.simplified(); }

}  // namespace

QString compact_episode_label(const QString& label) {
    const QString text = collapse(label);
    // Without the Unicode option \w would stop at the "ö" of "Bölüm" and the anchored patterns
    // would not match.
    const auto opts = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression both(QStringLiteral("^(\\d+)\\s*\\.\\s*Sezon\\s*(\\d+)\\s*\\.\\s*B\\w*$"), opts);
    static const QRegularExpression episode(QStringLiteral("^(\\d+)\\s*\\.\\s*B\\w*$"), opts);
    static const QRegularExpression season(QStringLiteral("^(\\d+)\\s*\\.\\s*Sezon$"), opts);
    auto m = both.match(text);
    if (m.hasMatch())
        return QStringLiteral("S") + strip_zeros(m.captured(1)) + QStringLiteral(" \u2022 B") + strip_zeros(m.captured(2));
    m = episode.match(text);
    if (m.hasMatch()) return QStringLiteral("B") + strip_zeros(m.captured(1));
    m = season.match(text);
    if (m.hasMatch()) return QStringLiteral("S") + strip_zeros(m.captured(1));
    return text;
}

EpisodeFit fit_episode_label(const QString& label, double max_width) {
    static QCache<QString, EpisodeFit> memo(1024);
    // The separator keeps pairs apart: "B1" with width 20 and "B12" with width 0 would otherwise
    // both read "B120".
    const QString key = label + QChar(0x1f) + QString::number(max_width, 'g', 10);
    if (const EpisodeFit* hit = memo.object(key)) return *hit;

    // Padding and border on both sides come off first; a slot narrower than those leaves 0, not a
    // negative width.
    const double room = std::max(0.0, max_width - 2.0 * (EP_PILL_PAD_X + EP_PILL_BORDER));
    const QString full = collapse(label);
    const QString compact = compact_episode_label(full);
    // The order sets the preference: the full label in the larger then the smaller font, and only
    // then the compact form in both sizes.
    QStringList candidates{full};
    if (compact != full) candidates << compact;

    EpisodeFit fit;
    bool found = false;
    for (const QString& c : candidates) {
        for (int px : {EP_PILL_FONT_PX, EP_PILL_FONT_MIN_PX}) {
            const double adv = QFontMetricsF(font_cached(px, QFont::Bold)).horizontalAdvance(c);
            if (adv <= room) {
                fit = EpisodeFit{c, px, adv};
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (!found) {
        const QFontMetricsF fm(font_cached(EP_PILL_FONT_MIN_PX, QFont::Bold));
        const QString elided = fm.elidedText(compact, Qt::ElideRight, room);
        fit = EpisodeFit{elided, EP_PILL_FONT_MIN_PX, fm.horizontalAdvance(elided)};
    }
    // The cache owns the new object and may delete it on a later insert, which is why callers get
    // copies.
    memo.insert(key, new EpisodeFit(fit));
    return fit;
}

int episode_pill_height() {
    static const int h = int(std::ceil(QFontMetricsF(font_cached(EP_PILL_FONT_PX, QFont::Bold)).height())) +
                         2 * EP_PILL_PAD_Y + 2 * EP_PILL_BORDER;
    return h;
}

EpisodePill episode_pill_geometry(const QString& label, const QRectF& slot) {
    // Whole pixels keep the memo small: slots of 83.2 and 83.7 px share the entry for 83.
    const EpisodeFit fit = fit_episode_label(label, double(int(slot.width())));
    const double w = std::min(slot.width(), fit.width + 2.0 * (EP_PILL_PAD_X + EP_PILL_BORDER));
    return EpisodePill{QRectF(slot.x(), slot.y(), w, slot.height()), fit.text, fit.px};
}

void draw_episode_pill_text(QPainter* p, const QRectF& rect, const QString& text, int px) {
    const QFont& font = font_cached(px, QFont::Bold);
    const QFontMetricsF fm(font);
    double cap = fm.capHeight();
    // Some fonts report no cap height; 0.7 of the ascent stands in for it.
    if (cap <= 0) cap = 0.7 * fm.ascent();
    const double x = rect.x() + (rect.width() - fm.horizontalAdvance(text)) / 2.0;
    // Capitals rise from the baseline, so it lies half their height below the centre: centre 12
    // and cap 8 give 16.
    const int baseline = round_half_even(rect.center().y() + cap / 2.0);
    p->save();
    p->setFont(font);
    p->setPen(Theme::ACCENT_TEXT);
    p->drawText(QPointF(x, baseline), text);
    p->restore();
}

}  // namespace orvu
