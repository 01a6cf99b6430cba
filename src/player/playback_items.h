#pragma once
// Pure rules of the playback spine over item records: the stream to start
// for an item, the season order, the history bucket and the resume point of
// a start (the watch-record rules are in core/watch_records.h). No widget
// headers.
#include "core/json_io.h"

#include <memory>

#include <QString>
#include <QStringList>
#include <optional>

namespace orvu {

class XtreamAPI;
struct ConnectionState;

// The text of item[key] ("" when missing or null; numbers in decimal).
QString item_field_text(const ordered_json& item, const char* key);
// The item's id: `id`, else `stream_id`, in its normal form (id_normal_form).
QString item_id_text(const ordered_json& item);
bool is_live_item(const ordered_json& item);

// Season keys in season order: keys of decimal digits by their number, any
// other key after them (as 9999); equal ranks keep their stored order.
QStringList sorted_season_keys(const ordered_json& episodes_by_season);

// The history bucket of an item: its type, "episode" counted as "series";
// another or no type gives |browse_mode|.
QString _resolve_history_mode(const ordered_json& item, const QString& browse_mode);

// What play_current_item does for the current item.
struct PlayChoice {
    // Unplayable: the item names a stream whose address cannot be built (an
    // id that is not a number, an extension that is no extension).
    enum class Action { Nothing, Play, OpenFirstSeason, RequestSeriesDetails, Unplayable };
    Action action = Action::Nothing;
    QString url;                 // Play: the stream address (never empty)
    QString title;               // Play: the header title
    ordered_json episode;        // Play of a series from the episode view: the episode that becomes current
};

// The browse state play_current_item reads.
struct BrowseState {
    bool series_view_active = false;
    QString active_season = QStringLiteral("1");
    std::shared_ptr<const ordered_json> episodes_data;  // season key -> list of episodes (shared); null: none
    QString stream_format = QStringLiteral("ts");          // player.stream_format
};

// The stream address and title for |item|, or what to do instead. An address
// the provider client cannot build (id not digits, bad extension) plays nothing.
PlayChoice choose_stream(const ordered_json& item, const BrowseState& state, const XtreamAPI& api);

// The resume point of a start: the position to offer, or none (live, finished,
// at most 10 s in, or resume mode "never"). |progress_*| come from
// get_watch_progress; |stored| is the record under the address's key (null
// when none), read when the progress has no position.
std::optional<qint64> resume_point(qint64 progress_position_ms, qint64 progress_duration_ms, bool progress_finished,
                                   const ordered_json& stored, const QString& resume_mode);

// The message over the video when a stream cannot be opened: "Yayın
// açılamadı", followed by the panel's connection state when that explains it
// (IP banned, offline cache); |state| null: not known. A panel that answers
// is not named: it says nothing of the stream's server.
QString stream_failure_text(const ConnectionState* state);

// What the user can act on when a stream failed, from what the engine learnt.
enum class StreamTrouble {
    Unknown,      // nothing more is known: the panel's connection state is asked
    NotFound,     // 404, 410: the provider has no such stream
    Refused,      // 401, 403: refused by the provider, often its connection limit
    Busy,         // 429, 5xx: the server is overloaded or down for a moment
    NotPlayable,  // an answer that is no playable media (empty or broken, or 416 for its first bytes)
    NoAnswer,     // nothing came from the server before the open time-out
    Interrupted,  // it played, stopped and could not be reconnected
    CutOff,       // it played and stopped; no reconnect was tried (a film its server cannot resume)
};

// The trouble of a failed attempt. |http_status| the server's error status
// (0: none); |unopenable| the engine could not open what arrived; |got_data|
// bytes arrived for it; |ended_unopened| it ended before its first picture;
// |timed_out| the open time-out ended it; |interrupted| it had played;
// |reconnect_tried| reconnects were made after it stopped.
StreamTrouble stream_trouble(int http_status, bool unopenable, bool got_data, bool ended_unopened, bool timed_out,
                             bool interrupted, bool reconnect_tried);
// A refusal that a new try may overcome (401, 403).
bool is_refusal_status(int http_status);
// The provider has no such stream (404, 410): no new try brings it back.
bool is_gone_status(int http_status);
// The message for |trouble|; Unknown names the panel's connection state
// when |state| is known and explains it (see stream_failure_text).
QString stream_trouble_text(StreamTrouble trouble, int http_status, const ConnectionState* state);
// Whether the message for |trouble| is better for a fresh check of the panel.
bool stream_trouble_needs_panel_state(StreamTrouble trouble);

// The account a stream address belongs to: its scheme, host and port, and
// the user name of a provider's stream address (/live|movie|series/user/...).
// Two streams of one account may not be allowed at once.
QString stream_account(const QString& url);

}  // namespace orvu
