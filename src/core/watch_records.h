#pragma once
// The watch records: how far each film and episode was played, kept in one
// table (record key -> record) that the main window owns and saves as
// resume_state.json. This file holds every rule over that table: the record
// key, finding an item's record, the progress it gives, the touch at a start,
// the record the playback tick writes, marking watched or not, dismissal from
// the continue-watching rail and the load of older files. Pure functions over
// the table; the caller holds the table's lock. No widget headers.
#include "core/json_io.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvu {

class XtreamAPI;

// (ratio 0..1, position ms, duration ms, finished) of an item's watch record.
struct WatchProgress {
    double ratio = 0.0;
    qint64 position_ms = 0;
    qint64 duration_ms = 0;
    bool finished = false;
};

// ---- providers ------------------------------------------------------------------------

// Whose records |api|'s sign-in writes and reads (provider_identity of its
// address, user name and user_info); "" without a client. Every record these
// functions write with a client names it (`provider`); a lookup with a client
// passes over the records of other providers, while a record that names
// none (earlier versions) stays everyone's, as it was.
QString watch_provider_of(const XtreamAPI* api);
// Records that earlier builds filed under one of |former| (the account's
// stamp-based names, see former_providers) become |provider|'s: their
// `provider` is rewritten, and a key whose fragment names a former name takes
// the provider's (of two records of one item, the one changed last stays).
// True when the table changed.
bool adopt_former_records(ordered_json& table, const QString& provider, const QStringList& former);
// The records of |table| that |api|'s provider may see (its own and those that
// name no provider), in table order; the whole table without a client.
ordered_json watch_records_of_provider(const ordered_json& table, const XtreamAPI* api);

// ---- keys ---------------------------------------------------------------------------

// The stream address without the provider's user name and password: when the
// last four path segments are S, A, B, L (S "movie", "series" or "live"; A, B,
// L non-empty) the key is the address with "/A/B" taken out
// (".../movie/55.mkv"); any other address is its own key.
QString record_key_for_url(const QString& url);

// Whether |key| still names the user or the password: as user info, as a
// whole path segment (plain or percent-encoded) or as a query value.
bool key_holds_credentials(const QString& key, const QString& user, const QString& password);

// Which kind of item a record belongs to. Film stream ids and episode ids are
// separate number spaces on a panel: film 5003 and episode 5003 are two items,
// and no lookup, write or removal of one touches the other's record.
enum class WatchKind { Unknown, Film, Episode };

// The kind of an item type: "vod" a film; "episode" and "series" (a series
// card takes its progress from its own episodes only) an episode.
WatchKind watch_kind_of_type(const QString& type);
WatchKind watch_kind_of_item(const ordered_json& item);

// The kind of the record stored under |key|: its `type` when that names one;
// else (records of earlier versions, bare numbers) its address: "/movie/" a
// film, "/series/" an episode; an untyped "item_" key is a film's.
WatchKind watch_record_kind(const QString& key, const ordered_json& record);

// The key a stream of item |item_id| is recorded under: the record key of
// |url|, or "item_" + id when there is no address or the key would still hold
// the client's user name or password. Empty when neither can be made.
QString record_key_for_stream(const QString& url, const XtreamAPI* api, const QString& item_id);
// The same for |item| over |table|: when its "item_" key already holds a
// record of the other kind, the key names the kind too ("item_episode_" or
// "item_vod_" + id), so the two items never share a record. When the table
// holds nothing there but a record the client's provider wrote for the item
// under another address (the panel moved), that record's key.
QString record_key_for_stream(const QString& url, const XtreamAPI* api, const ordered_json& item,
                              const ordered_json& table);

// The address of a film ("vod") or an episode ("episode"); "" for other types,
// without a client, or when the client refuses the id or extension.
QString watch_stream_url(const XtreamAPI* api, const QString& type, const QString& id, const QString& ext);

// The key of an item's record, looking only at records of the item's kind
// (|type| "vod" a film, "episode" an episode; for "series" see below): the key of its
// usual address when the table holds such a record there; else the first
// record of that kind (table order) whose key's last path segment without
// extension is the id (or whose key is "item_" + id), or whose `stream_id` is
// the id; else the key of the usual address (not in the table); none without
// an id or an address. A series card (|type| "series", |id| the series' id)
// has only the records of its own episodes: of the episode records that name
// it in `series_id`, the one played last; none when no record names it (a
// film, or an episode whose own id is the series' id, never counts).
std::optional<QString> find_watch_record_key(const ordered_json& table, const XtreamAPI* api, const QString& id,
                                             const QString& type = QStringLiteral("episode"),
                                             const QString& ext = QStringLiteral("mp4"));

// ---- reading ----------------------------------------------------------------------------

// The item's progress; zero progress for a non-map, a type other than
// "episode", "vod" or "series", no id or no record.
WatchProgress compute_watch_progress(const ordered_json& table, const XtreamAPI* api, const ordered_json& item);

// Whether the record under |key| may be |item|'s: it is of the item's kind,
// or of no kind that its type or address tells.
bool watch_record_fits(const QString& key, const ordered_json& record, const ordered_json& item);

// The finished rule: fewer than 30000 ms left of a known duration, or 92 %.
bool watch_is_finished(qint64 position_ms, qint64 duration_ms);

// ---- writing (|now_s| is Unix time in whole seconds) ---------------------------------------

// The touch at a start (films and episodes): an unfinished record map of the
// item's kind gets `last_updated` (and `stream_id`/`type` when missing);
// anything else is replaced by a fresh record (a bare position of the item's
// kind kept). Returns whether the table changed.
// Another provider's record under the key counts as none; a record of an
// earlier version is taken over by the client's provider.
bool touch_watch_record(ordered_json& table, const QString& record_key, const ordered_json& item, qint64 now_s,
                        const XtreamAPI* api = nullptr);

// Every record these write for an episode names its series (`series_id`,
// from the item's `series_id`, when it has one); records of earlier versions
// without it stay readable and simply belong to no series card.

// The record the playback tick stores for position |t_ms| of |d_ms|.
ordered_json tick_watch_record(qint64 t_ms, qint64 d_ms, const ordered_json& item, qint64 now_s,
                               const XtreamAPI* api = nullptr);

// A restart from the beginning: the record map under |record_key|, when
// there is one, back at position 0, not finished, stamped |now_s|; a bare
// position or no record stays as it is. Returns whether the table changed.
bool rewind_watch_record(ordered_json& table, const QString& record_key, qint64 now_s);

// Marks the item watched (a record of its duration, one hour when unknown) or
// deletes the record its lookup finds; records of the other kind stay as they
// are. Returns whether the table changed.
bool set_item_watched_status(ordered_json& table, const XtreamAPI* api, const ordered_json& item, bool is_finished,
                             qint64 now_s);

// Marks every record of the item (same stream_id and kind) dismissed from the
// continue-watching rail; returns how many were marked.
int remove_from_continue_watching(ordered_json& table, const ordered_json& item, qint64 now_s,
                                  const XtreamAPI* api = nullptr);

// The watch entries of a film or episode card's context menu after "Play":
// a finished item offers the reset; any other the mark and, once it has a
// position, the reset too.
enum class CardMenuEntry { Play, MarkWatched, Reset };
std::vector<CardMenuEntry> card_menu_entries(const WatchProgress& progress);

// ---- after an account sync ----------------------------------------------------------------

// Takes a sync round trip's result into |table|, the table as it stands now:
// |before| is what the sync started from, |synced| what it made of it. For
// every record the sync changed or added, the local one stays when it was
// written here meanwhile and changed no earlier (`last_updated`, or its
// `dismissed_at` when later) than the synced one, or was removed here
// meanwhile; otherwise the synced one is taken. A record the sync removed goes only when it is still as it was when
// the sync began. Returns whether |table| changed.
bool merge_synced_records(ordered_json& table, const ordered_json& before, const ordered_json& synced);

// ---- the file ------------------------------------------------------------------------------

struct LoadedWatchRecords {
    ordered_json table = ordered_json::object();
    bool rewritten = false;  // an older key was shortened: save at once
};

// The table from the bytes of resume_state.json: anything but a JSON object
// gives an empty table. Keys of the older form, which still hold the user
// name and password, are rewritten to their record keys; where two records
// meet under one key the later `last_updated` stays (a bare number counts as
// 0; the first met wins a tie).
LoadedWatchRecords parse_watch_records(const QByteArray& bytes);
// The same for an already parsed document.
LoadedWatchRecords rekey_watch_records(const ordered_json& doc);

}  // namespace orvu
