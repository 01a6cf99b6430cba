#pragma once
// The favourites and history pages' rules that need no widgets: constants,
// which records a tab lists and in what order, which tab a refresh picks,
// the card form and texts of a record, batching, and the relative watch time
// of the history menu. No widget headers here.
#include "core/json_io.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>
#include <vector>

namespace orvu {

namespace library {

inline constexpr int PAGE_PAD_X = 32;
inline constexpr int PAGE_CONTENT_TOP_GAP = 30;
inline constexpr int HEADER_H = 50;
inline constexpr int TAB_BAR_H = HEADER_H - 1;
inline constexpr int LOAD_BATCH = 60;
inline constexpr int REMOVE_ANIM_MS = 320;
inline constexpr int FADE_MS = 200;
inline constexpr int BATCH_TRIGGER_PX = 250;
inline constexpr const char* ACCENT = "#3D7BFF";

inline constexpr const char* KIND_FAVORITES = "favorites";
inline constexpr const char* KIND_HISTORY = "history";

// "vod", "series", "live", in tab order.
const QStringList& tab_keys();

}  // namespace library

// A record's identity as text: the first of `id`, `stream_id`, `series_id`
// that holds a non-empty, non-zero value; "" when none does.
QString item_id_of(const ordered_json& record);

// Whole Unix seconds of a watch time: numbers cut toward zero, a text only
// when it is an integer numeral; nullopt otherwise (null, booleans, other texts).
std::optional<qint64> watch_time_seconds(const ordered_json& ts);

// The favourites of a tab as the page lists them: newest favourite first
// (|store_order| is the store's, oldest first).
std::vector<ordered_json> collect_favorites(std::vector<ordered_json> store_order);
// The history of a tab as the page lists it: by `_watched_at` (missing or
// unreadable: 0), newest first; equal times keep the store's order
// (|store_order| is the store's, newest first).
std::vector<ordered_json> collect_history(std::vector<ordered_json> store_order);

// The tab a refresh shows: |current| unless it counts 0, then the first tab
// (vod, series, live) with records; |current| again when all are empty.
QString auto_pick_tab(const QString& current, const QMap<QString, int>& counts);

// Card image and grid cell of a tab's cards.
struct LibraryCardForm {
    bool wide = false;
    QSize icon;
    QSize cell;
};
// Wide (landscape) cards for the live tab of either page and the series tab
// of the history page (episodes); posters otherwise.
LibraryCardForm library_card_form(const QString& page_kind, const QString& tab);

// What the artwork loader is asked for one record (the title before wrapping).
struct LibraryCardRequest {
    QString url;
    QString title;
    QString rating;
    QString item_type;
};
// |tab| is the current tab (the type of a record without one).
LibraryCardRequest library_card_request(const QString& page_kind, const QString& tab, const ordered_json& record);

// Next batch of cards: how many of |total| records to add when |shown| have
// cards (at most LOAD_BATCH; 0 when all are shown).
int next_batch_size(int shown, int total);
// The scroll trigger: a scrollable grid within BATCH_TRIGGER_PX of its end.
bool batch_trigger_reached(int value, int maximum);

// The history kind a record's removal goes to: an episode belongs to
// "series", a film, series or channel to its type, anything else to the tab
// it is listed in.
QString history_kind_of(const ordered_json& record, const QString& tab);

// Relative day text of a watch time (Turkish in both languages): "Bugün HH:MM",
// "Dün HH:MM", "N gün önce" (2..6) or "D Mon" (7 days or more); "" when
// |ts| cannot be read or is not above 0. |now| defaults to the current time,
// |zone| to the system's.
QString relative_when(const ordered_json& ts, std::optional<qint64> now = std::nullopt,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());

// ---- texts (current language) -----------------------------------------------

// Tab labels: nav_vod, nav_series, nav_live.
QString library_tab_label(const QString& tab);
// Title and subtitle of a tab's empty state.
std::pair<QString, QString> library_empty_texts(const QString& page_kind, const QString& tab);
// The history menu's disabled header ("Son izlenme: ..."), "" without a readable time.
QString history_menu_header(const ordered_json& record, std::optional<qint64> now = std::nullopt,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());
// The menu's play entry: "▶  Aç" for a series, "▶  Oynat" otherwise.
QString library_play_entry_text(const ordered_json& record);
// The one page-specific menu entry.
QString library_remove_entry_text(const QString& page_kind);
// The clear-history question for a tab holding |count| entries.
QString history_clear_message(const QString& tab, int count);

}  // namespace orvu
