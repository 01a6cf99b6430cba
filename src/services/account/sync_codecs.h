#pragma once
// The local side of the account sync's records: the sync key under which each
// resume point, profile, favourite and history entry travels, the conversion
// between local and wire forms, and the fingerprint that tells whether an
// entry changed since it was last synchronised. No widgets, no I/O.
#include "core/json_io.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace orvu {

inline constexpr char RESUME_PREFIX[] = "resume:";
inline constexpr char PROFILE_PREFIX[] = "profile:";
inline constexpr char FAV_PREFIX[] = "fav:";
inline constexpr char HIST_PREFIX[] = "hist:";

// |key| with its id in the one normal form (id_normal_form): "fav:vod:200.0"
// and "fav:vod: 205 " give "fav:vod:200" and "fav:vod:205"; the same for
// "hist:" and "resume:" keys. Profile keys (names) and other keys stay as they are.
std::string normal_sync_key(const std::string& key);

// The kinds of favourites and history entries, always handled in this order.
const QStringList& sync_kinds();  // "live", "vod", "series"

// "resume:vod:<id>" / "resume:series:<id>" from a stream address in either
// record-key form; nothing for live channels and anything else.
std::optional<QString> sync_key_from_url(const QString& address);

// What one watch record contributes to the sync.
struct ResumeEntry {
    QString key;
    qint64 position_ms = 0;
    qint64 duration_ms = 0;  // 0 when missing
    qint64 changed_ms = 0;   // last change, ms since the epoch; 0 when missing
};

// The resume entry of |record| stored under |address|; nothing when the record
// names no film or episode or has no position above 0. A record that names
// its provider account (`provider`) travels under "resume:<kind>:<id>@<provider>".
std::optional<ResumeEntry> read_entry(const QString& address, const ordered_json& record);

// |existing| with a remote position written in, keeping its form: a map gets
// time, duration (when above 0), progress and last_updated and keeps every
// other field; a bare number (or no record) becomes the bare position.
ordered_json write_entry(const ordered_json* existing, qint64 position_ms, qint64 duration_ms, qint64 changed_ms);

// The canonical JSON text used for fingerprints: members sorted by name,
// ", " and ": " separators, non-ASCII kept; nullopt when |value| cannot be
// written (invalid UTF-8, nesting deeper than |max_depth|).
std::optional<std::string> canonical_json(const ordered_json& value, int max_depth = 64);
// The same spacing without sorting (the shadow file's form).
std::optional<std::string> spaced_json(const ordered_json& value, int max_depth = 64);

// 12 lower-case hex digits of HMAC-SHA-1 over the canonical text, keyed with
// this installation's secret |key| (a profile's payload holds its password: an
// unkeyed digest kept on disk would let anyone test password guesses against
// it); "" when the text cannot be written.
QString item_fingerprint(const ordered_json& payload, const QByteArray& key);

// A favourite or history item in its wire form (every field a text), without `at`.
ordered_json item_to_wire(const QString& kind, const ordered_json& item);

struct WireItemLocal {
    QString kind;
    QString id;
    ordered_json item;
};
// The local item of a wire payload; nothing for an empty id or an unknown kind.
std::optional<WireItemLocal> item_from_wire(const ordered_json& payload);

// A whole number read from a JSON value (numbers truncated toward zero, numeric
// texts parsed); nullopt when the value is no number. |unset| for null.
std::optional<qint64> sync_whole_number(const ordered_json& value, std::optional<qint64> unset = 0);

// Python-like truth of a reply field: true, a non-zero number, a non-empty text or collection.
bool json_truthy(const ordered_json& value);

// Order-insensitive equality of two JSON values (objects compared as maps).
bool json_same(const ordered_json& a, const ordered_json& b);

}  // namespace orvu
