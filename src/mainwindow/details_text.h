#pragma once
// The texts and choices of the details pane (the hero) that need no widget:
// the title's size rule, the meta lines per kind, the watch-progress pill,
// the credit lines, the live category badge, the pictures shown of films
// and series, and the text column widths. They render an item's details
// record (catalogue/item_details.h).
#include "catalogue/item_details.h"
#include "core/watch_records.h"

#include <QString>

namespace orvu {

// ---- title ----------------------------------------------------------------------------

struct HeroTitleStyle {
    int font_px = 38;
    double letter_spacing_px = -0.7;
    int max_height = 96;
};
// By the trimmed text's length in characters and the kind.
HeroTitleStyle hero_title_style(const QString& text, bool is_live);
// The style-sheet rule of QLabel#HeroTitle for |style|.
QString hero_title_qss(const HeroTitleStyle& style);

// ---- meta lines -------------------------------------------------------------------------

// The meta line of |details| (the chips widget splits it at its bullets):
// an episode's «Dizi  •  2. Sezon 5. Bölüm  •  45 dk»; a film's year,
// length and genre; a series' year, "<n> Sezon" and genre; before details,
// year and genre.
QString hero_meta_text(const ItemDetails& details);

// ---- watch progress --------------------------------------------------------------------

struct ProgressPill {
    QString text;  // empty: hidden
    bool finished = false;
};
ProgressPill progress_pill_for(const WatchProgress& progress);

// ---- credits ---------------------------------------------------------------------------

// The rich text of a credit line: the tag pill (|label| upper-cased, a
// trailing ":" removed), a blank and the names, every piece HTML-escaped;
// empty when |names| is empty.
QString credit_line_html(const QString& label, const QString& names);

// ---- live badges -----------------------------------------------------------------------

// The category text with the marks "📡", "📺", "🎬", "⭐", "♥", "❤" removed, trimmed.
QString clean_live_category(const QString& text);
// Tag and category: the category alone when its upper-cased text contains
// the tag; tag " • " category; tag; category; "CANLI".
QString live_category_badge_text(const QString& tag, const QString& category);

// ---- artwork ---------------------------------------------------------------------------

struct HeroArtwork {
    QString main;      // empty: none
    QString fallback;  // empty: none
};
// The addresses of the fill, with a kept answer in |details| or without one.
HeroArtwork fill_artwork(const ItemDetails& details);
// The addresses once details are applied.
HeroArtwork applied_artwork(const ItemDetails& details);

// ---- text column -----------------------------------------------------------------------

// The live column: min(560, max(380, width - 368 - 36 - 2 x PAGE_PAD_X)).
int hero_live_column_width(int width);

}  // namespace orvu
