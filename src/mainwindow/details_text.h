#pragma once
// The texts and choices of the details pane (the hero) that need no widget:
// the title's size rule, the meta lines per kind, the watch-progress pill,
// the credit lines, the live category badge, the artwork addresses of films
// and series, and the text column widths.
#include "core/json_io.h"
#include "core/watch_records.h"

#include <QString>

namespace orvu {

// A film's or series' details answer worth keeping for the next click: a
// non-empty object or array (an empty or failed answer is asked for again).
bool details_answer_worth_keeping(const ordered_json& reply);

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

// «Dizi  •  2. Sezon 5. Bölüm  •  45 dk» from an episode record.
QString episode_meta_text(const ordered_json& episode);
// Year and genre of a film or series record (before its details arrive).
QString item_meta_text(const ordered_json& item);
// Year, duration and genre of a film's details.
QString vod_meta_text(const ordered_json& info, const ordered_json& movie_data);
// Year, "<n> Sezon" and genre of a series' details.
QString series_meta_text(const ordered_json& info, int season_count);
// A series answer's `info` with what it lacks (none at all, or empty texts)
// taken from the records the series came with: the item shown (the series
// list's record) and then the season view's series. Plot, year, genre, cast,
// director and rating stay what the list gave when the answer says nothing.
ordered_json series_info_or_list(const ordered_json& info, const ordered_json& item, const ordered_json& series);
// The year of a film's movie_data `added`: a Unix time is read as such.
QString year_of_added(const ordered_json& added);

// ---- watch progress --------------------------------------------------------------------

struct ProgressPill {
    QString text;  // empty: hidden
    bool finished = false;
};
ProgressPill progress_pill_for(const WatchProgress& progress);

// ---- plot ------------------------------------------------------------------------------

// An episode's plot: its `plot`, else `sub_title`, else |series_plot|, else
// "Bölüm detayı bulunmuyor.".
QString episode_plot_text(const ordered_json& episode, const QString& series_plot);
QString vod_plot_text(const ordered_json& info, const ordered_json& movie_data);
QString series_plot_text(const ordered_json& info, const QString& series_plot);

// ---- credits ---------------------------------------------------------------------------

inline constexpr int HERO_CAST_MAX = 8;
inline constexpr int HERO_DIRECTOR_MAX = 4;
// The rich text of a credit line: the tag pill (|label| upper-cased, a
// trailing ":" removed), a blank and the names, every piece HTML-escaped;
// empty when |names| is empty.
QString credit_line_html(const QString& label, const QString& names);
// Names from a film's or series' details (already cleaned, at most 8 / 4).
QString vod_cast_names(const ordered_json& info, const ordered_json& movie_data);
QString vod_director_names(const ordered_json& info, const ordered_json& movie_data);
QString series_cast_names(const ordered_json& info);
QString series_director_names(const ordered_json& info);

// ---- live badges -----------------------------------------------------------------------

// The category text with the marks "📡", "📺", "🎬", "⭐", "♥", "❤" removed, trimmed.
QString clean_live_category(const QString& text);
// Tag and category: the category alone when its upper-cased text contains
// the tag; tag " • " category; tag; category; "CANLI".
QString live_category_badge_text(const QString& tag, const QString& category);

// ---- artwork ---------------------------------------------------------------------------

// Whether an address may be fetched here: it begins with "http".
bool is_web_address(const QString& url);
// A film's ("vod") or series' ("series") backdrop and cover from its details.
QString reply_backdrop(const QString& type, const ordered_json& reply);
QString reply_cover(const QString& type, const ordered_json& reply);
// The item's own backdrop: `backdrop_url`, `backdrop_path`, `backdrop`.
QString item_backdrop(const ordered_json& item);
QString item_artwork(const ordered_json& item);

struct HeroArtwork {
    QString main;      // empty: none
    QString fallback;  // empty: none
};
// The addresses of the fill with a cached reply (|reply| an object) or without one.
HeroArtwork fill_artwork(const QString& type, const ordered_json& item, const ordered_json* reply);
// The addresses once details are applied.
HeroArtwork applied_artwork(const QString& type, const ordered_json& reply, const ordered_json& item);

// ---- text column -----------------------------------------------------------------------

// The live column: min(560, max(380, width - 368 - 36 - 2 x PAGE_PAD_X)).
int hero_live_column_width(int width);

// ---- small readers ---------------------------------------------------------------------

QString json_text(const ordered_json& obj, const char* key);
const ordered_json& json_member(const ordered_json& obj, const char* key);
// The object under |key|, or an empty object; read in place, never copied.
const ordered_json& json_object(const ordered_json& obj, const char* key);

}  // namespace orvu
