#include "core/watch_records.h"

#include "core/api.h"
#include "core/id_form.h"
#include "core/profiles.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

// The record key of a stream address (see record_key_for_url).
QString _record_key_for_url(const QString& url);

// resume_state.json holds one small object per film or episode; anything far
// larger or deeper is not ours.
constexpr qsizetype kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 8;

QString text_of(const ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_number_integer()) return QString::number(v.get<long long>());
    if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<long long>(d));
        return std::isfinite(d) ? QString::number(d) : QString();
    }
    return {};
}

QString field_text(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : text_of(*it);
}

constexpr double kMaxNumber = 9007199254740992.0;  // 2^53

double number_of(const ordered_json& v) {
    double d = 0.0;
    if (v.is_number()) {
        d = v.get<double>();
    } else if (v.is_string()) {
        bool ok = false;
        d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) d = 0.0;
    } else if (v.is_boolean()) {
        d = v.get<bool>() ? 1.0 : 0.0;
    }
    if (!std::isfinite(d)) return 0.0;
    // No time in the table lies beyond 2^53; the bound keeps every conversion to
    // whole milliseconds (also after * 1000) inside the integer range.
    return std::clamp(d, -kMaxNumber, kMaxNumber);
}

double field_number(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return 0.0;
    const auto it = obj.find(key);
    return it == obj.end() ? 0.0 : number_of(*it);
}

bool field_flag(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return false;
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return number_of(*it) != 0.0;
    if (it->is_string()) return !it->get<std::string>().empty();
    return !it->empty();
}

// An id field in its normal form ("" when missing).
QString id_field(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : id_normal_form(*it);
}

QString item_id(const ordered_json& item) {
    QString id = id_field(item, "id");
    if (id.isEmpty()) id = id_field(item, "stream_id");
    return id;
}

QString ext_or_mp4(const ordered_json& item) {
    const QString ext = field_text(item, "ext");
    return ext.isEmpty() ? QStringLiteral("mp4") : ext;
}

// The rules shared by map records and bare positions with a known duration.
WatchProgress with_duration(double pos, double dur) {
    const auto p = static_cast<qint64>(pos);
    const auto d = static_cast<qint64>(dur);
    const double ratio = std::clamp(pos / dur, 0.0, 1.0);
    if (dur - pos < 30000.0 || ratio >= 0.92) return {1.0, p, d, true};
    if (ratio < 0.02) return {0.0, p, d, false};
    return {ratio, p, d, false};
}

// A key's address without its query and fragment. Called for every record
// a scan looks at, so no pattern is built here.
QString address_path(const QString& key) {
    for (int i = 0; i < key.size(); ++i)
        if (key[i] == QLatin1Char('?') || key[i] == QLatin1Char('#')) return key.left(i);
    return key;
}

// The last path segment of a key without its extension ("55" of ".../movie/55.mkv").
QString last_segment_stem(const QString& key) {
    const QString path = address_path(key);
    QString seg = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = seg.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) seg.truncate(dot);
    return seg;
}

qint64 last_updated_of(const ordered_json& rec) {
    return rec.is_object() ? static_cast<qint64>(field_number(rec, "last_updated")) : 0;
}

// Whether |rec| may be one of |provider|'s: a record names the provider it
// was written for (`provider`); one that names none (earlier versions, or
// written without a client) belongs to every provider, as it always did.
bool record_of_provider(const ordered_json& rec, const QString& provider) {
    if (provider.isEmpty() || !rec.is_object()) return true;
    const QString own = field_text(rec, "provider");
    return own.isEmpty() || own == provider;
}

// Whether |rec| is a record |provider| wrote itself (not one of earlier versions).
bool record_written_by(const ordered_json& rec, const QString& provider) {
    return !provider.isEmpty() && rec.is_object() && field_text(rec, "provider") == provider;
}

// The kind an address names by its section: the later of "/movie/" and
// "/series/" in its path.
WatchKind kind_of_address(const QString& key) {
    const QString path = address_path(key);
    const int film = path.lastIndexOf(QLatin1String("/movie/"));
    const int episode = path.lastIndexOf(QLatin1String("/series/"));
    if (film < 0 && episode < 0) return WatchKind::Unknown;
    return film > episode ? WatchKind::Film : WatchKind::Episode;
}

QString item_prefix_key(const QString& id) { return QStringLiteral("item_") + id; }

// The "item_" key of item |id| of |kind|: "item_" + id, unless that key holds
// a record of the other kind; then one that names the kind.
QString item_key_for(const ordered_json& table, const QString& id, WatchKind kind) {
    if (id.isEmpty()) return {};
    const QString plain = item_prefix_key(id);
    if (kind == WatchKind::Unknown || !table.is_object()) return plain;
    const auto held = table.find(plain.toStdString());
    if (held == table.end()) return plain;
    const WatchKind other = watch_record_kind(plain, *held);
    if (other == WatchKind::Unknown || other == kind) return plain;
    return QStringLiteral("item_") + (kind == WatchKind::Film ? QStringLiteral("vod_") : QStringLiteral("episode_")) + id;
}

// The key a stream of item |id| of |kind| is recorded under (see
// record_key_for_stream); |table| null: the plain "item_" key.
QString stream_record_key(const QString& url, const XtreamAPI* api, const QString& id, WatchKind kind,
                          const ordered_json* table) {
    const QString fallback = table ? item_key_for(*table, id, kind) : (id.isEmpty() ? QString() : item_prefix_key(id));
    if (url.isEmpty()) return fallback;
    const QString key = _record_key_for_url(url);
    if (api && key_holds_credentials(key, api->username(), api->password())) return fallback;
    return key;
}

// An item's record key and whether the table holds a record of the item's
// kind there.
struct RecordLookup {
    QString key;  // empty: none could be named
    bool found = false;
};

// The record a series card takes its progress from: of the episodes
// recorded with the series' id, the one played last (the first of equal
// ones, in table order). Episode records of earlier versions name no series
// and give none; neither a film nor an episode whose own id is the series'
// id counts.
RecordLookup find_series_record(const ordered_json& table, const QString& series_id, const QString& provider) {
    RecordLookup out;
    if (series_id.isEmpty() || !table.is_object()) return out;
    qint64 best_at = 0;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it->is_object() || id_field(*it, "series_id") != series_id) continue;
        if (!record_of_provider(*it, provider)) continue;
        const QString key = QString::fromStdString(it.key());
        if (watch_record_kind(key, *it) != WatchKind::Episode) continue;
        const qint64 at = last_updated_of(*it);
        if (out.found && at <= best_at) continue;
        out = {key, true};
        best_at = at;
    }
    return out;
}

RecordLookup find_record(const ordered_json& table, const XtreamAPI* api, const QString& id, const QString& type,
                         const QString& ext) {
    if (id.isEmpty()) return {};
    if (type == QLatin1String("series")) return find_series_record(table, id, watch_provider_of(api));
    const WatchKind kind = watch_kind_of_type(type);
    const QString url = watch_stream_url(api, type, id, ext);
    const QString usual = url.isEmpty() ? QString() : stream_record_key(url, api, id, kind, &table);
    if (!table.is_object()) return {usual, false};
    // Another provider's film or episode of the same id is never this one's.
    const QString provider = watch_provider_of(api);
    const auto of_kind = [kind, &provider](const QString& key, const ordered_json& rec) {
        return watch_record_kind(key, rec) == kind && record_of_provider(rec, provider);
    };
    if (!usual.isEmpty()) {
        const auto it = table.find(usual.toStdString());
        if (it != table.end() && of_kind(usual, *it)) return {usual, true};
    }
    // The scan compares the id with whole key segments only: a panel on
    // 192.168.x.x must not hand film 192 another item's record.
    const QString fallback_key = item_prefix_key(id);
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const bool named = key == fallback_key || id_normal_form(last_segment_stem(key)) == id ||
                           (it->is_object() && id_field(*it, "stream_id") == id);
        if (named && of_kind(key, *it)) return {key, true};
    }
    return {usual, false};
}

// When a record last changed here: its last play, or its dismissal from the
// continue-watching rail, whichever came later.
qint64 changed_at_of(const ordered_json& rec) {
    return rec.is_object() ? std::max(last_updated_of(rec), static_cast<qint64>(field_number(rec, "dismissed_at")))
                           : 0;
}

// An episode's record names its series (`series_id`, from the item's own
// `series_id`), so that the series' card finds it; other records name none.
void note_series_of(ordered_json& rec, const ordered_json& item) {
    if (field_text(item, "type") != QLatin1String("episode")) return;
    const QString series = id_field(item, "series_id");
    if (!series.isEmpty()) rec["series_id"] = series.toStdString();
}

// The one form of a watch record: position and duration in ms, progress,
// the finished flag, the item's id and type, its series (episodes), when it
// changed and, with a known provider, whose it is.
ordered_json make_record(qint64 time_ms, qint64 duration_ms, double progress, bool finished, const QString& id,
                         const QString& type, const ordered_json& item, qint64 now_s, const QString& provider) {
    ordered_json rec = ordered_json::object();
    rec["time"] = time_ms;
    rec["duration"] = duration_ms;
    rec["progress"] = progress;
    rec["finished"] = finished;
    rec["stream_id"] = id.toStdString();
    rec["type"] = type.toStdString();
    note_series_of(rec, item);
    rec["last_updated"] = now_s;
    if (!provider.isEmpty()) rec["provider"] = provider.toStdString();
    return rec;
}

}  // namespace

QString watch_provider_of(const XtreamAPI* api) {
    if (!api) return QString();
    return provider_identity(api->base_url(), api->username());
}

bool adopt_former_records(ordered_json& table, const QString& provider, const QStringList& former) {
    if (provider.isEmpty() || former.isEmpty() || !table.is_object()) return false;
    const std::string own = provider.toStdString();
    std::vector<std::pair<std::string, std::string>> renames;  // key -> the key it takes
    bool changed = false;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it->is_object()) continue;
        const QString named = field_text(*it, "provider");
        if (named.isEmpty() || !former.contains(named)) continue;
        (*it)["provider"] = own;
        changed = true;
        const std::string& key = it.key();
        const std::string fragment = "#" + named.toStdString();
        if (key.size() > fragment.size() && key.compare(key.size() - fragment.size(), fragment.size(), fragment) == 0)
            renames.emplace_back(key, key.substr(0, key.size() - fragment.size()) + "#" + own);
    }
    for (const auto& [from, to] : renames) {
        ordered_json rec = std::move(table[from]);
        table.erase(from);
        const auto held = table.find(to);
        // Two records of one item: the one changed last stays.
        if (held != table.end() && last_updated_of(*held) >= last_updated_of(rec)) continue;
        table[to] = std::move(rec);
    }
    return changed;
}

ordered_json watch_records_of_provider(const ordered_json& table, const XtreamAPI* api) {
    const QString provider = watch_provider_of(api);
    if (provider.isEmpty() || !table.is_object()) return table;
    ordered_json out = ordered_json::object();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (record_of_provider(*it, provider)) out[it.key()] = *it;
    return out;
}

// ---- kinds --------------------------------------------------------------------------------

WatchKind watch_kind_of_type(const QString& type) {
    if (type == QLatin1String("vod")) return WatchKind::Film;
    if (type == QLatin1String("episode") || type == QLatin1String("series")) return WatchKind::Episode;
    return WatchKind::Unknown;
}

WatchKind watch_kind_of_item(const ordered_json& item) { return watch_kind_of_type(field_text(item, "type")); }

WatchKind watch_record_kind(const QString& key, const ordered_json& record) {
    const WatchKind typed = watch_kind_of_type(field_text(record, "type"));
    if (typed != WatchKind::Unknown) return typed;
    if (key.startsWith(QLatin1String("item_"))) return WatchKind::Film;
    return kind_of_address(key);
}

bool watch_record_fits(const QString& key, const ordered_json& record, const ordered_json& item) {
    const WatchKind kind = watch_record_kind(key, record);
    return kind == WatchKind::Unknown || kind == watch_kind_of_item(item);
}

// ---- keys ---------------------------------------------------------------------------------

namespace {

QString _record_key_for_url(const QString& url) {
    QStringList parts = url.split(QLatin1Char('/'));
    const int n = parts.size();
    if (n < 4) return url;
    const QString& kind = parts[n - 4];
    if (kind != QLatin1String("movie") && kind != QLatin1String("series") && kind != QLatin1String("live")) return url;
    if (parts[n - 3].isEmpty() || parts[n - 2].isEmpty() || parts[n - 1].isEmpty()) return url;
    parts.removeAt(n - 2);
    parts.removeAt(n - 3);
    return parts.join(QLatin1Char('/'));
}

}  // namespace

QString record_key_for_url(const QString& url) { return _record_key_for_url(url); }

bool key_holds_credentials(const QString& key, const QString& user, const QString& password) {
    QStringList secrets;
    for (const QString& s : {user, password})
        if (!s.isEmpty()) secrets << s;
    if (secrets.isEmpty()) return false;
    const QUrl url(key);
    if (url.isValid() && !url.userInfo().isEmpty()) return true;
    QString path = key;
    const int cut = path.indexOf(QLatin1Char('?'));
    QString query;
    if (cut >= 0) {
        query = path.mid(cut + 1);
        path.truncate(cut);
    }
    for (const QString& seg : path.split(QLatin1Char('/'))) {
        if (seg.isEmpty()) continue;
        const QString decoded = QUrl::fromPercentEncoding(seg.toUtf8());
        for (const QString& s : secrets)
            if (seg == s || decoded == s) return true;
    }
    if (!query.isEmpty()) {
        const QUrlQuery q(query);
        for (const auto& pair : q.queryItems(QUrl::FullyDecoded))
            for (const QString& s : secrets)
                if (pair.second == s) return true;
    }
    return false;
}

QString record_key_for_stream(const QString& url, const XtreamAPI* api, const QString& item_id) {
    return stream_record_key(url, api, item_id, WatchKind::Unknown, nullptr);
}

QString record_key_for_stream(const QString& url, const XtreamAPI* api, const ordered_json& item,
                              const ordered_json& table) {
    const QString key = stream_record_key(url, api, item_id(item), watch_kind_of_item(item), &table);
    if (key.isEmpty() || !table.is_object()) return key;
    const QString provider = watch_provider_of(api);
    if (const auto held = table.find(key.toStdString()); held != table.end()) {
        // Another account on the same panel keeps its record: this one's goes
        // beside it (the fragment leaves the address, and so the kind and id
        // that the key tells, as they are).
        if (!record_of_provider(*held, provider)) return key + QLatin1Char('#') + provider;
        return key;
    }
    // A panel that moved to another address: the provider's own record of
    // the item under the former address stays the one it plays on.
    const QString type = field_text(item, "type");
    if (provider.isEmpty() || (type != QLatin1String("vod") && type != QLatin1String("episode"))) return key;
    const RecordLookup found = find_record(table, api, item_id(item), type, ext_or_mp4(item));
    if (found.found && record_written_by(table.at(found.key.toStdString()), provider)) return found.key;
    return key;
}

QString watch_stream_url(const XtreamAPI* api, const QString& type, const QString& id, const QString& ext) {
    if (!api || id.isEmpty()) return {};
    if (type == QLatin1String("episode")) return api->get_series_episode_url(id, ext);
    if (type == QLatin1String("vod")) return api->get_vod_url(id, ext);
    return {};
}

namespace {

std::optional<QString> _find_watch_record_key(const ordered_json& table, const XtreamAPI* api, const QString& id,
                                              const QString& type, const QString& ext) {
    const RecordLookup found = find_record(table, api, id, type, ext);
    if (found.key.isEmpty()) return std::nullopt;
    return found.key;
}

}  // namespace

std::optional<QString> find_watch_record_key(const ordered_json& table, const XtreamAPI* api, const QString& id,
                                             const QString& type, const QString& ext) {
    return _find_watch_record_key(table, api, id, type, ext);
}

// ---- reading ----------------------------------------------------------------------------------

bool watch_is_finished(qint64 position_ms, qint64 duration_ms) {
    if (duration_ms <= 0) return false;
    return duration_ms - position_ms < 30000 ||
           static_cast<double>(position_ms) / static_cast<double>(duration_ms) >= 0.92;
}

WatchProgress compute_watch_progress(const ordered_json& table, const XtreamAPI* api, const ordered_json& item) {
    if (!item.is_object()) return {};
    const QString type = field_text(item, "type");
    if (type != QLatin1String("episode") && type != QLatin1String("vod") && type != QLatin1String("series")) return {};
    const QString id = item_id(item);
    if (id.isEmpty()) return {};
    const RecordLookup lookup = find_record(table, api, id, type, ext_or_mp4(item));
    if (!lookup.found) return {};
    const ordered_json& rec = table.at(lookup.key.toStdString());
    // A series card's own duration is not its episode's.
    const double item_duration =
        type == QLatin1String("series") ? 0.0 : std::max(0.0, field_number(item, "duration_secs") * 1000.0);

    if (rec.is_object()) {
        const double pos = field_number(rec, "time");
        double dur = field_number(rec, "duration");
        if (dur <= 0) dur = item_duration;
        if (field_flag(rec, "finished"))
            return {1.0, static_cast<qint64>(pos), static_cast<qint64>(std::max(0.0, dur)), true};
        if (dur > 0) return with_duration(pos, dur);
        const double ratio = std::clamp(field_number(rec, "progress"), 0.0, 1.0);
        return {ratio, static_cast<qint64>(pos), static_cast<qint64>(std::max(0.0, dur)), false};
    }
    if (!rec.is_number()) return {};
    const double pos = number_of(rec);
    if (pos <= 0) return {};
    if (item_duration > 0) return with_duration(pos, item_duration);
    const double ratio = pos > 60000.0 ? std::min(pos / 2700000.0, 0.95) : 0.0;
    return {ratio, static_cast<qint64>(pos), 0, false};
}

// ---- writing ------------------------------------------------------------------------------------

bool touch_watch_record(ordered_json& table, const QString& record_key, const ordered_json& item, qint64 now_s,
                        const XtreamAPI* api) {
    if (!item.is_object() || record_key.isEmpty() || !table.is_object()) return false;
    const QString type = field_text(item, "type");
    if (type != QLatin1String("vod") && type != QLatin1String("episode")) return false;
    const QString id = item_id(item);
    if (id.isEmpty()) return false;
    const QString provider = watch_provider_of(api);
    const std::string key = record_key.toStdString();
    auto it = table.find(key);
    // A record of the other kind, or another provider's, under this key is
    // not the item's to resume.
    if (it != table.end() && (!watch_record_fits(record_key, *it, item) || !record_of_provider(*it, provider)))
        it = table.end();
    if (it != table.end() && it->is_object() && !field_flag(*it, "finished")) {
        (*it)["last_updated"] = now_s;
        if (!it->contains("stream_id")) (*it)["stream_id"] = id.toStdString();
        if (!it->contains("type")) (*it)["type"] = type.toStdString();
        if (!it->contains("series_id")) note_series_of(*it, item);
        // A record of an earlier version becomes the provider's that plays it.
        if (!provider.isEmpty() && !it->contains("provider")) (*it)["provider"] = provider.toStdString();
        return true;
    }
    qint64 position = 0;
    if (it != table.end() && it->is_number()) position = std::max<qint64>(0, static_cast<qint64>(number_of(*it)));
    const qint64 duration =
        position > 0 ? static_cast<qint64>(std::trunc(std::max(0.0, field_number(item, "duration_secs")))) * 1000 : 0;
    const double progress = (position > 0 && duration > 0)
                                ? std::min(1.0, static_cast<double>(position) / static_cast<double>(duration))
                                : 0.0;
    table[key] = make_record(position, duration, progress, false, id, type, item, now_s, provider);
    return true;
}

ordered_json tick_watch_record(qint64 t_ms, qint64 d_ms, const ordered_json& item, qint64 now_s,
                               const XtreamAPI* api) {
    double progress = d_ms > 0 ? std::clamp(static_cast<double>(t_ms) / static_cast<double>(d_ms), 0.0, 1.0) : 0.0;
    bool finished = false;
    if (watch_is_finished(t_ms, d_ms)) {
        finished = true;
        progress = 1.0;
    }
    return make_record(t_ms, d_ms, progress, finished, item_id(item), field_text(item, "type"), item, now_s,
                       watch_provider_of(api));
}

bool rewind_watch_record(ordered_json& table, const QString& record_key, qint64 now_s) {
    if (!table.is_object()) return false;
    const auto it = table.find(record_key.toStdString());
    if (it == table.end() || !it->is_object()) return false;
    (*it)["time"] = 0;
    (*it)["progress"] = 0.0;
    (*it)["finished"] = false;
    (*it)["last_updated"] = now_s;
    return true;
}

bool set_item_watched_status(ordered_json& table, const XtreamAPI* api, const ordered_json& item, bool is_finished,
                             qint64 now_s) {
    if (!item.is_object() || !table.is_object()) return false;
    const QString id = item_id(item);
    if (id.isEmpty()) return false;
    QString type = field_text(item, "type");
    if (type.isEmpty()) type = QStringLiteral("episode");
    const RecordLookup found = find_record(table, api, id, type, ext_or_mp4(item));
    if (!is_finished) return found.found && table.erase(found.key.toStdString()) > 0;
    const std::string key =
        (found.key.isEmpty() ? item_key_for(table, id, watch_kind_of_type(type)) : found.key).toStdString();
    qint64 duration = static_cast<qint64>(std::max(0.0, field_number(item, "duration_secs")) * 1000.0);
    if (duration <= 0) duration = 3600000;
    table[key] = make_record(duration, duration, 1.0, true, id, type, item, now_s, watch_provider_of(api));
    return true;
}

int remove_from_continue_watching(ordered_json& table, const ordered_json& item, qint64 now_s,
                                  const XtreamAPI* api) {
    if (!item.is_object() || !table.is_object()) return 0;
    const QString type = field_text(item, "type");
    if (type != QLatin1String("vod") && type != QLatin1String("episode") && type != QLatin1String("series")) return 0;
    const QString id = item_id(item);
    if (id.isEmpty()) return 0;
    const WatchKind kind = watch_kind_of_type(type);
    const QString provider = watch_provider_of(api);
    int marked = 0;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it->is_object() || id_field(*it, "stream_id") != id) continue;
        if (!record_of_provider(*it, provider)) continue;
        if (watch_record_kind(QString::fromStdString(it.key()), *it) != kind) continue;
        (*it)["dismissed_at"] = std::max(now_s, last_updated_of(*it));
        ++marked;
    }
    return marked;
}

std::vector<CardMenuEntry> card_menu_entries(const WatchProgress& progress) {
    std::vector<CardMenuEntry> out{CardMenuEntry::Play};
    if (progress.finished) {
        out.push_back(CardMenuEntry::Reset);
    } else {
        out.push_back(CardMenuEntry::MarkWatched);
        if (progress.position_ms > 0) out.push_back(CardMenuEntry::Reset);
    }
    return out;
}

// ---- the file ---------------------------------------------------------------------------------------

LoadedWatchRecords parse_watch_records(const QByteArray& bytes) {
    LoadedWatchRecords out;
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes) return out;
    const ordered_json parsed = ordered_json::parse(
        bytes.constBegin(), bytes.constEnd(),
        [](int depth, ordered_json::parse_event_t, ordered_json&) { return depth <= kMaxDepth; }, false);
    if (parsed.is_discarded() || !parsed.is_object()) return out;
    return rekey_watch_records(parsed);
}

LoadedWatchRecords rekey_watch_records(const ordered_json& parsed) {
    LoadedWatchRecords out;
    if (!parsed.is_object()) return out;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const QString old_key = QString::fromStdString(it.key());
        const QString key = _record_key_for_url(old_key);
        if (key != old_key) out.rewritten = true;
        const std::string k = key.toStdString();
        const auto held = out.table.find(k);
        if (held == out.table.end()) {
            out.table[k] = it.value();
        } else if (last_updated_of(it.value()) > last_updated_of(*held)) {
            *held = it.value();
        }
    }
    return out;
}

// ---- after an account sync ---------------------------------------------------------------------------

bool merge_synced_records(ordered_json& table, const ordered_json& before, const ordered_json& synced) {
    if (!table.is_object() || !before.is_object() || !synced.is_object()) return false;
    bool changed = false;
    for (auto it = synced.begin(); it != synced.end(); ++it) {
        const auto start = before.find(it.key());
        if (start != before.end() && *start == *it) continue;  // the sync left it alone
        const auto local = table.find(it.key());
        const bool local_moved = start == before.end() ? local != table.end() : (local == table.end() || *local != *start);
        if (local_moved) {
            // Written (or removed) here while the sync ran: a removal stands,
            // and of two records the later change stays, the local one on a tie.
            if (local == table.end() || last_updated_of(*it) <= changed_at_of(*local)) continue;
        }
        table[it.key()] = *it;
        changed = true;
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (synced.contains(it.key())) continue;
        const auto local = table.find(it.key());
        // Only a record nobody touched since the sync began goes with it.
        if (local == table.end() || *local != *it) continue;
        table.erase(local);
        changed = true;
    }
    return changed;
}

}  // namespace orvu
