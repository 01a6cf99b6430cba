/*
 * Turns an item's details record into what the hero displays: title style, meta line, progress
 * pill, credit markup, live badge text and picture addresses. The functions share no changing
 * state, so they can be called in any order and as often as a fill needs. A missing value travels
 * as an empty string from the record to the result: join_parts drops it from a line, and an empty
 * result means there is nothing to display. The visible words are fixed Turkish text, while the
 * label of a credit line comes from the caller.
 */
#include "mainwindow/details_text.h"

#include "core/item_text.h"
#include "core/text_case.h"
#include "ui/theme.h"

#include <QStringList>
#include <algorithm>

namespace orvu {

namespace {

// Blank parts are dropped before joining, so a missing value leaves no leading or doubled
// separator: {"2019", "", "Dram"} gives "2019 • Dram".
QString join_parts(const QStringList& parts, const QString& sep) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(sep);
}

const QString kBullet = QStringLiteral(" • ");

}  // namespace

// ---- title ----------------------------------------------------------------------------

HeroTitleStyle hero_title_style(const QString& text, bool is_live) {
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two characters.
    const int n = text.trimmed().size();
    if (is_live) {
        // The longest band is tested first and the first match wins: 35 characters give 24 px, 34
        // give 28 px, 22 give 32 px and 14 give 36 px.
        if (n > 34) return {24, -0.4, 80};
        if (n >= 23) return {28, -0.5, 80};
        if (n >= 15) return {32, -0.6, 80};
        return {36, -0.7, 80};
    }
    // Here 41 characters give 29 px, 40 still give 33 px and 25 give 38 px.
    if (n > 40) return {29, -0.5, 96};
    if (n >= 26) return {33, -0.6, 96};
    return {38, -0.7, 96};
}

QString hero_title_qss(const HeroTitleStyle& style) {
    // arg() writes a double with a point whatever the locale, as the style sheet needs; a decimal
    // comma would break the rule.
    return QStringLiteral("QLabel#HeroTitle { font-size: %1px; font-weight: 700; color: #ffffff; "
                          "letter-spacing: %2px; background: transparent; }")
        .arg(style.font_px)
        .arg(style.letter_spacing_px);
}

// ---- meta lines -------------------------------------------------------------------------

QString hero_meta_text(const ItemDetails& d) {
    if (d.type == QLatin1String("episode")) {
        QStringList parts;
        // Without a season the series name and the episode number are left out too, and at most
        // the length remains.
        if (!d.season.isEmpty()) {
            if (!d.series_name.isEmpty()) parts << d.series_name;
            parts << d.season + QStringLiteral(". Sezon ") + d.episode_num + QStringLiteral(". Bölüm");
        }
        if (d.minutes > 0) parts << QString::number(d.minutes) + QStringLiteral(" dk");
        return join_parts(parts, QStringLiteral("  •  "));
    }
    if (!d.has_details) return join_parts({d.year, d.genre}, kBullet);
    if (d.type == QLatin1String("series")) {
        // A count of zero becomes an empty part, which join_parts removes, so "0 Sezon" is not
        // displayed.
        const QString seasons = d.season_count > 0 ? QString::number(d.season_count) + QStringLiteral(" Sezon") : QString();
        return join_parts({d.year, seasons, d.genre}, kBullet);
    }
    return join_parts({d.year, d.duration, d.genre}, kBullet);
}

// ---- watch progress --------------------------------------------------------------------

ProgressPill progress_pill_for(const WatchProgress& p) {
    // The finished flag is tested first, so it wins over a stored position.
    if (p.finished) return {QStringLiteral("Tamamı İzlendi"), true};
    // Exactly 10000 ms still counts as not started and ends in the empty pill below.
    if (p.position_ms > 10000) {
        const QString at = _format_time_ms(p.position_ms);
        if (p.duration_ms > 0) {
            // Whole minutes, rounded down: 5400000 - 3000000 ms leaves 40. The floor of 1 covers
            // the last minute (30000 ms would give 0) and a position past the stated duration,
            // which would give a negative number.
            const qint64 left_min = std::max<qint64>(1, (p.duration_ms - p.position_ms) / 60000);
            return {QString::number(left_min) + QStringLiteral(" dk kaldı  •  Kaldığın yer: ") + at, false};
        }
        return {QStringLiteral("Kaldığın yer: ") + at, false};
    }
    return {};
}

// ---- credits ---------------------------------------------------------------------------

QString credit_line_html(const QString& label, const QString& names) {
    if (names.trimmed().isEmpty()) return QString();
    QString tag = display_upper(label.trimmed());
    if (tag.endsWith(QLatin1Char(':'))) tag.chop(1);
    // Trimmed again because a blank may have stood before the colon: "CAST :" becomes "CAST " and
    // then "CAST".
    tag = tag.trimmed();
    return QStringLiteral("<span style='background-color: rgba(255, 255, 255, 0.06); border: 1px solid rgba(255, "
                          "255, 255, 0.12); border-radius: 4px; padding: 2px 7px; font-size: 11px; font-weight: "
                          "700; color: #94a3b8; letter-spacing: 0.5px;'>&nbsp;%1&nbsp;</span> "
                          "<span style='color: #f1f5f9; font-size: 13.5px; font-weight: 500; margin-left: "
                          "6px;'>%2</span>")
        .arg(tag.toHtmlEscaped(), names.toHtmlEscaped());
}

// ---- live badges -----------------------------------------------------------------------

QString clean_live_category(const QString& text) {
    QString s = text;
    for (const char* mark : {"📡", "📺", "🎬", "⭐", "♥", "❤"}) s.remove(QString::fromUtf8(mark));
    s.remove(QChar(0xFE0F));  // the emoji form selector that may follow ❤ or ⭐
    return s.trimmed();
}

QString live_category_badge_text(const QString& tag, const QString& category) {
    const QString tg = tag.trimmed();
    const QString cat = category.trimmed();
    if (!tg.isEmpty() && !cat.isEmpty()) {
        // Both sides are folded, so case does not matter: "hd" with "Spor HD" gives "Spor HD",
        // while "HD" with "Spor" gives "HD • Spor".
        if (fold_case(cat).contains(fold_case(tg))) return cat;
        return tg + kBullet + cat;
    }
    if (!tg.isEmpty()) return tg;
    if (!cat.isEmpty()) return cat;
    return QStringLiteral("CANLI");
}

// ---- artwork ---------------------------------------------------------------------------

HeroArtwork fill_artwork(const ItemDetails& d) {
    HeroArtwork a;
    if (d.has_details) {
        a.main = d.backdrop.isEmpty() ? d.list_backdrop : d.backdrop;
        a.fallback = d.poster;
        // With no backdrop at all the poster moves up to the main picture, and the fallback is
        // cleared so the same address is not offered twice.
        if (a.main.isEmpty()) {
            a.main = a.fallback;
            a.fallback.clear();
        }
        return a;
    }
    a.main = d.list_backdrop;
    // The list poster serves only as the fallback of a list backdrop; without that backdrop both
    // addresses stay empty.
    if (!a.main.isEmpty()) a.fallback = d.list_poster;
    return a;
}

HeroArtwork applied_artwork(const ItemDetails& d) {
    HeroArtwork a;
    // Unlike fill_artwork, this ignores list_backdrop: a record without its own backdrop goes
    // straight to the poster.
    a.main = d.backdrop;
    a.fallback = d.poster;
    if (a.main.isEmpty()) {
        a.main = a.fallback;
        a.fallback.clear();
    }
    return a;
}

// ---- text column -----------------------------------------------------------------------

int hero_live_column_width(int width) { return std::min(560, std::max(380, width - 368 - 36 - 2 * PAGE_PAD_X)); }

}  // namespace orvu
