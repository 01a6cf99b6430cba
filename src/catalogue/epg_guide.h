#pragma once
// The live now/next guide: reading the panel's short-guide answer, the
// programme's progress, the texts of the guide card for a reply or for the
// three no-programme states, the reply cache's freshness, and the SVG text
// of the card's icons (drawn by ui/svg_pixmap.h).
// No widget or Gui headers here.
#include "core/json_io.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

namespace orvu {

// Icons of the card, each a 24 x 24 view box without fill.
extern const char* const SVG_EPG_BROADCAST;
extern const char* const SVG_EPG_CLOCK;
extern const char* const SVG_EPG_NEXT;
extern const char* const SVG_EPG_SIGNAL;

// The stopwatch's SVG text for |color|.
QString timer_svg_text(const QString& color);

inline constexpr double EPG_CACHE_SECS = 300.0;
inline constexpr int EPG_NEXT_TITLE_MAX = 38;
inline constexpr int EPG_NEXT_TITLE_CUT = 36;

// The clock of the guide (wall time); a test may set its own.
QDateTime epg_now();
void set_epg_clock_for_tests(std::function<QDateTime()> clock);  // empty: the real clock
// Seconds since the epoch of epg_now(), with fractions.
double epg_now_secs();

struct EpgProgramme {
    QString title;        // decoded
    bool has_title = false;
    QDateTime start;      // invalid when unreadable
    QDateTime end;
};

// The most programmes of one answer that are read (the client asks for 4).
inline constexpr int EPG_LISTING_MAX = 64;

// The first |limit| programmes of an answer, in the panel's order: an
// object's `epg_listings`, or the answer itself when it is a list; none
// otherwise. Start and end come from `start_timestamp` and `stop_timestamp`
// (seconds since the epoch, shown in local time) when they are readable,
// else from the texts `start` and `end`: a panel may write the texts in
// another zone than its time stamps.
QVector<EpgProgramme> epg_programmes(const ordered_json& reply, int limit = EPG_LISTING_MAX);
// "%Y-%m-%d %H:%M:%S" read as local time; invalid when unreadable.
QDateTime parse_epg_time(const ordered_json& value);
// Seconds since the epoch, as a number or as a text of decimal digits
// (blanks around allowed), as a local time; invalid when missing, not a whole
// number above 0, or past the year 9999.
QDateTime parse_epg_timestamp(const ordered_json& value);

// The programme on air at a moment and the one after it.
struct EpgNowNext {
    bool has_now = false;
    EpgProgramme now;
    bool has_next = false;
    EpgProgramme next;
};
// Chosen from |programmes| at |now|: on air is the first whose start is at or
// before |now| and whose end is after it; next is the one that starts
// soonest after the programme on air started (after |now| when none is on
// air), or, failing that, the one listed right after the programme on air
// when its start cannot be read. When no programme has both times readable,
// the panel's order stands: the first is on air and the second next.
EpgNowNext epg_now_next(const QVector<EpgProgramme>& programmes, const QDateTime& now);
// (now - start) / (end - start) clamped to 0.05..0.95 when end is after
// start; 0.5 otherwise or when a time is unreadable.
double epg_progress(const QDateTime& start, const QDateTime& end, const QDateTime& now);
// A next title over 38 characters: its first 36, trailing white space
// removed, and "…".
QString epg_short_next_title(const QString& title);
// Whether a reply is kept in the cache: anything but null, an empty object or
// an empty list (an object whose programme list is empty is kept).
bool epg_reply_storable(const ordered_json& reply);
// Whether a cache entry fetched at |fetched_at| (seconds) is still used at |now|.
bool epg_cache_fresh(double fetched_at, double now);

enum class EpgIcon { Broadcast, Clock, Next, Signal };
const char* epg_icon_svg(EpgIcon icon);

// What the card shows.
struct EpgCardState {
    EpgIcon tag_icon = EpgIcon::Broadcast;  // 15 px
    QString tag;
    QString now_title;                      // plain text
    QString time_text;
    double progress = 1.0;
    bool sub_visible = true;
    EpgIcon sub_icon = EpgIcon::Signal;     // 13 px
    QString next_text;                      // rich text when next_is_rich, else plain
    bool next_is_rich = false;
};

// The connection state that picks a no-programme look.
struct EpgClientState {
    bool is_ip_banned = false;
    bool is_cache_mode = false;
};

// Before the answer: "ŞU AN YAYINDA", loading texts, "Canlı • HH:MM".
EpgCardState epg_waiting_state(const QDateTime& now);
// For an answer (any shape) at |now|: the programme on air at |now| and the
// next one (epg_now_next), or the no-programme look of |client| (with the
// next programme on its next line when one is coming).
EpgCardState epg_card_state(const ordered_json& reply, const QDateTime& now, const EpgClientState& client);
EpgCardState epg_no_programme_state(const QDateTime& now, const EpgClientState& client);

}  // namespace orvu
