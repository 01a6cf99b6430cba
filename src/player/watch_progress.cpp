/*
 * Finds the watch record of an item and turns it into a ratio, a position and a finished flag. The
 * item's type and id are checked first, then the record is looked up, and its shape picks the
 * rule: a map with its own fields, or a bare position. Item and records are loosely typed JSON, so
 * the small readers turn missing or odd values into empty text or 0 instead of throwing.
 */
#include "player/watch_progress.h"

#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

QString text_of(const ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_number_integer()) return QString::number(v.get<long long>());
    if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A whole number stored as a float, such as 1234.0, gives "1234" and so matches the same
        // id stored as text. The limit keeps the cast in range and the digits exact.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<long long>(d));
        return QString::number(d);
    }
    return {};
}

QString field_text(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : text_of(*it);
}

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
    // Text such as "inf" or "nan" converts without an error, so the check stands here, after all
    // the branches.
    return std::isfinite(d) ? d : 0.0;
}

double field_number(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? 0.0 : number_of(*it);
}

bool truthy(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return number_of(*it) != 0.0;
    if (it->is_string()) return !it->get<std::string>().empty();
    return !it->empty();
}

// The rules shared by map records and bare positions with a known duration.
WatchProgress with_duration(double pos, double dur) {
    const auto p = static_cast<qint64>(pos);
    const auto d = static_cast<qint64>(dur);
    // Both callers make sure that dur is above 0 before this division.
    const double ratio = std::clamp(pos / dur, 0.0, 1.0);
    // Either test is enough. At 275000 of 300000 ms the ratio is below 0.92, but under 30 seconds
    // remain, so it is finished; at 6650000 of 7200000 ms the ratio of about 0.924 decides.
    if (dur - pos < 30000.0 || ratio >= 0.92) return {1.0, p, d, true};
    // Under 2 percent the ratio becomes 0, but the position is kept.
    if (ratio < 0.02) return {0.0, p, d, false};
    return {ratio, p, d, false};
}

// The returned pointer refers into |records| and holds only while that object lives unchanged.
const ordered_json* find_record(const ordered_json& records, const QString& type, const QString& id,
                                const QString& ext, const StreamUrlFn& stream_url) {
    if (!records.is_object()) return nullptr;
    if (stream_url && (type == QLatin1String("vod") || type == QLatin1String("episode"))) {
        const QString url = stream_url(type, id, ext);
        if (!url.isEmpty()) {
            const auto it = records.find(url.toStdString());
            if (it != records.end()) return &*it;
        }
    }
    // The slash and the dot bound the id: 12 matches "/12.mp4" but neither "/112.mp4" nor
    // "/123.mp4". The second form serves keys without an extension.
    const QString inner = QLatin1Char('/') + id + QLatin1Char('.');
    const QString tail = QLatin1Char('/') + id;
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key.contains(inner) || key.endsWith(tail)) return &*it;
    }
    // A separate pass, so that a key match anywhere wins over an earlier record with the same
    // stream_id.
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->is_object() && field_text(*it, "stream_id") == id) return &*it;
    }
    return nullptr;
}

}  // namespace

WatchProgress compute_watch_progress(const ordered_json& item, const ordered_json& records,
                                     const StreamUrlFn& stream_url) {
    if (!item.is_object()) return {};
    const QString type = field_text(item, "type");
    if (type != QLatin1String("episode") && type != QLatin1String("vod") && type != QLatin1String("series")) return {};
    QString id = field_text(item, "id");
    if (id.isEmpty()) id = field_text(item, "stream_id");
    if (id.isEmpty()) return {};
    QString ext = field_text(item, "ext");
    if (ext.isEmpty()) ext = QStringLiteral("mp4");

    const ordered_json* rec = find_record(records, type, id, ext, stream_url);
    if (!rec) return {};
    const double item_duration = field_number(item, "duration_secs") * 1000.0;

    if (rec->is_object()) {
        const double pos = field_number(*rec, "time");
        double dur = field_number(*rec, "duration");
        if (dur <= 0) dur = item_duration;
        // Comes before the duration rules, so a finished record counts in full even when no
        // duration is known.
        if (truthy(*rec, "finished")) return {1.0, static_cast<qint64>(pos), static_cast<qint64>(std::max(0.0, dur)), true};
        if (dur > 0) return with_duration(pos, dur);
        const double ratio = std::clamp(field_number(*rec, "progress"), 0.0, 1.0);
        return {ratio, static_cast<qint64>(pos), 0, false};
    }
    if (!rec->is_number() && !rec->is_string()) return {};
    const double pos = number_of(*rec);
    if (pos <= 0) return {};
    if (item_duration > 0) return with_duration(pos, item_duration);
    // Without any duration, a length of 45 minutes (2700000 ms) is assumed: 1350000 ms gives 0.5.
    // The cap of 0.95 keeps this estimate from looking complete, and the first minute counts as 0.
    const double ratio = pos > 60000.0 ? std::min(pos / 2700000.0, 0.95) : 0.0;
    return {ratio, static_cast<qint64>(pos), 0, false};
}

}  // namespace orvu
