/*
 * Builds the entries of the continue-watching rail by joining watch records with the film and
 * episode histories. collect_continue() filters, joins, removes duplicates, sorts and cuts the
 * list; decorate_continue() then adds the title and picture to an entry. continue_signature()
 * reduces the entries to short texts that can be compared between two builds. Entries are copies
 * of history records, so the histories themselves stay unchanged.
 */
#include "catalogue/continue_watching.h"

#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "core/stores.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvu::home {

namespace {

// Finished once 92 % are seen or fewer than 30 s remain.
constexpr double FINISHED_RATIO = 0.92;
constexpr qint64 FINISHED_REMAINING_MS = 30000;

// The map points into |history|, which must outlive it and must not change meanwhile. The first
// entry of an id wins, which is the newest one when the history is ordered newest first.
QHash<QString, const ordered_json*> index_by_id(const std::vector<ordered_json>& history) {
    QHash<QString, const ordered_json*> out;
    for (const ordered_json& entry : history) {
        const QString key = store_item_key(entry);
        if (!key.isEmpty() && !out.contains(key)) out.insert(key, &entry);
    }
    return out;
}

QString text_field(const ordered_json& entry, const char* key) { return _value_text(field(entry, key)); }

}  // namespace

std::vector<ordered_json> collect_continue(const ordered_json& watch_history,
                                           const std::vector<ordered_json>& vod_history,
                                           const std::vector<ordered_json>& series_history) {
    std::vector<ordered_json> entries;
    if (!watch_history.is_object()) return entries;
    const QHash<QString, const ordered_json*> films = index_by_id(vod_history);
    const QHash<QString, const ordered_json*> episodes = index_by_id(series_history);
    QHash<QString, size_t> seen;  // "type|id" -> index in entries

    for (auto it = watch_history.begin(); it != watch_history.end(); ++it) {
        const ordered_json& rec = *it;
        // a. The older bare-position form, or finished.
        if (!rec.is_object()) continue;
        const ordered_json& finished = field(rec, "finished");
        // A boolean is taken at its word; a value of another type counts as finished unless it is
        // blank.
        if (finished.is_boolean() ? finished.get<bool>() : (!is_blank_value(finished))) continue;
        // b. Dismissed and not played since.
        const qint64 dismissed = _to_int(field(rec, "dismissed_at"));
        const qint64 updated = _to_int(field(rec, "last_updated"));
        // Equal times still count as dismissed, so only a later update brings the record back.
        if (dismissed != 0 && updated <= dismissed) continue;
        // c. Seen to the end (only when the duration is known).
        const qint64 duration = _to_int(field(rec, "duration"));
        // A negative position is raised to 0, which keeps the progress from falling below zero.
        const qint64 position = std::max<qint64>(0, _to_int(field(rec, "time")));
        // Either test is enough. In a clip of 300000 ms, position 271000 is only about 90 % but
        // leaves 29000 ms, so it counts as finished; in a film of 6000000 ms, position 5520000
        // reaches 92 % with 480000 ms left.
        if (duration > 0 &&
            (double(position) / double(duration) >= FINISHED_RATIO || duration - position < FINISHED_REMAINING_MS))
            continue;
        // d, e. A stream id and a known kind.
        const QString stream_id = id_text(field(rec, "stream_id"));
        if (stream_id.isEmpty()) continue;
        const QString type = text_field(rec, "type");
        const bool film = type == QLatin1String("vod");
        if (!film && type != QLatin1String("episode") && type != QLatin1String("series")) continue;
        // f. Still in the history.
        const ordered_json* hist = film ? films.value(stream_id) : episodes.value(stream_id);
        if (!hist) continue;

        ordered_json entry = *hist;
        // Watch records of type "series" become "episode" as well, so both kinds share one key
        // below and count as duplicates.
        entry["type"] = film ? "vod" : "episode";
        // Lies between 0 and just under 0.92, since step c skipped the rest; an unknown duration
        // gives 0.0.
        entry["_progress"] = duration > 0 ? double(position) / double(duration) : 0.0;
        const qint64 last = updated != 0 ? updated : _to_int(field(*hist, "_watched_at"));
        entry["_last"] = last;

        const QString key = QString::fromLatin1(film ? "vod|" : "episode|") + stream_id;
        const auto known = seen.constFind(key);
        if (known != seen.constEnd()) {
            ordered_json& held = entries[*known];
            // The newer duplicate replaces the held one in place, so the indexes in `seen` stay
            // valid. On a tie the first one stays.
            if (last > _to_int(field(held, "_last"))) held = std::move(entry);
            continue;
        }
        seen.insert(key, entries.size());
        entries.push_back(std::move(entry));
    }
    // Entries with equal times keep the order of the watch records. The cut below must follow the
    // sort, so that the oldest entries are the ones dropped.
    std::stable_sort(entries.begin(), entries.end(), [](const ordered_json& a, const ordered_json& b) {
        return _to_int(field(a, "_last")) > _to_int(field(b, "_last"));
    });
    if (int(entries.size()) > CONTINUE_MAX_ITEMS) entries.resize(CONTINUE_MAX_ITEMS);
    return entries;
}

QString continue_display(const ordered_json& entry) {
    if (text_field(entry, "type") == QLatin1String("episode")) {
        QString title = text_field(entry, "full_title");
        // "A•B" becomes "A • B"; simplified() then removes the doubled spaces where the bullet
        // already had some.
        title.replace(QString::fromUtf8("•"), QString::fromUtf8(" • "));
        title = title.simplified();
        if (!title.isEmpty()) return title;
        // Both numbers are needed for the built title: season 2 and episode 5 give the series name
        // followed by "• 2. Sezon 5. Bölüm".
        const QString season = text_field(entry, "season");
        const QString episode = text_field(entry, "episode_num");
        if (!season.isEmpty() && !episode.isEmpty())
            return QString::fromUtf8("%1 • %2. Sezon %3. Bölüm")
                .arg(text_field(entry, "series_name"), season, episode);
        if (!entry.is_object() || !entry.contains("name")) return QString::fromUtf8("Bölüm");
        return text_field(entry, "name");
    }
    return text_field(entry, "name").simplified();
}

QString continue_image(const ordered_json& entry, const ContinueImageSources& sources) {
    const QString own_backdrop = text_field(entry, "backdrop_url");
    if (!own_backdrop.isEmpty()) return own_backdrop;
    const QString artwork = text_field(entry, "artwork_url");
    if (text_field(entry, "type") == QLatin1String("vod")) {
        // An empty std::function throws when called, so each source is tested first. A missing
        // source and an empty answer both lead to the artwork.
        const QString cached = sources.cached_backdrop
                                   ? sources.cached_backdrop(QStringLiteral("vod:") + id_text(field(entry, "id")))
                                   : QString();
        return cached.isEmpty() ? artwork : cached;
    }
    if (sources.series_backdrop) {
        const QString series = sources.series_backdrop(_norm_tr(field(entry, "series_name")));
        if (!series.isEmpty()) return series;
    }
    return artwork;
}

void decorate_continue(ordered_json& entry, const ContinueImageSources& sources) {
    // Neither helper reads the two keys set here, so decorating an entry again simply refreshes
    // them.
    entry["_display"] = continue_display(entry).toStdString();
    entry["_image_url"] = continue_image(entry, sources).toStdString();
}

QString continue_signature_part(const ordered_json& entry) {
    const ordered_json& p = field(entry, "_progress");
    const double progress = p.is_number() ? p.get<double>() : 0.0;
    // Two decimals hide small moves: 0.501 and 0.504 both give "0.50" and leave the signature
    // equal. A progress that is not finite is written as 0.00.
    return text_field(entry, "type") + QLatin1Char('|') + id_text(field(entry, "id")) + QLatin1Char('|') +
           QString::number(std::isfinite(progress) ? progress : 0.0, 'f', 2);
}

QStringList continue_signature(const std::vector<ordered_json>& entries) {
    QStringList sig;
    for (const ordered_json& e : entries) sig << continue_signature_part(e);
    return sig;
}

}  // namespace orvu::home
