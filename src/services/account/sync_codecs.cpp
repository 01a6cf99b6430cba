/*
 * Converts local records to and from the forms that sync exchanges, and holds the JSON helpers
 * both directions rely on. read_entry turns a stored watch record into a keyed resume point in
 * milliseconds, and write_entry puts such a point back in the shape the record already had.
 * item_to_wire and item_from_wire rename the fields of list items and turn their ids between text
 * and number. canonical_json and spaced_json share one recursive writer, and item_fingerprint
 * hashes the canonical text. Input that cannot be used comes back as nullopt or an empty string,
 * not as an exception from the writer.
 */
#include "services/account/sync_codecs.h"

#include "core/id_form.h"
#include "core/item_text.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvu {
namespace {

QString _text(const ordered_json& value) { return _value_text(value); }

// The form of a provider account's name (see provider_identity) on the wire.
const QRegularExpression& provider_form() {
    // Callers trim the text before matching, because $ in this syntax also matches just before a
    // final newline.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return form;
}

// A non-object, or an object without the key, gives an empty string, so callers can copy optional
// fields without testing for them first.
QString _field_text(const ordered_json& obj, const char* key) {
    if (!obj.is_object())
        return QString();
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : _text(*it);
}

// A decimal id as a JSON number when it fits, else the text.
ordered_json _id_value(const QString& text) {
    // "42" becomes the number 42, while "9223372036854775808" overflows toLongLong and stays text,
    // so a long id is never cut or wrapped.
    if (all_ascii_digits(text)) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return static_cast<std::int64_t>(n);
    }
    return text.toStdString();
}

// Appends to |out| as it descends, so after a false return |out| holds a broken fragment, which
// _dump throws away. |depth| counts the levels still allowed, scalars included: [[1]] needs a
// starting depth of 2, since the 1 is written two levels down.
bool _write(const ordered_json& v, std::string& out, bool sort, int depth) {
    if (depth < 0)
        return false;
    if (v.is_object()) {
        std::vector<std::pair<std::string, const ordered_json*>> members;
        for (auto it = v.begin(); it != v.end(); ++it)
            members.emplace_back(it.key(), &it.value());
        // Names are compared byte by byte as UTF-8, with no locale, so the same members give the
        // same text wherever this runs. Unsorted output keeps the order in which the object holds
        // them.
        if (sort)
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto& [name, value] : members) {
            if (!first)
                out += ", ";
            first = false;
            out += ordered_json(name).dump(-1, ' ', false);
            out += ": ";
            if (!_write(*value, out, sort, depth - 1))
                return false;
        }
        out += '}';
        return true;
    }
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first)
                out += ", ";
            first = false;
            if (!_write(e, out, sort, depth - 1))
                return false;
        }
        out += ']';
        return true;
    }
    out += v.dump(-1, ' ', false);  // throws on invalid UTF-8
    return true;
}

std::optional<std::string> _dump(const ordered_json& value, bool sort, int max_depth) {
    try {
        std::string out;
        if (!_write(value, out, sort, max_depth))
            return std::nullopt;
        return out;
    } catch (...) {
        // dump throws on invalid UTF-8 in a name or a string; callers see that the same way as a
        // value nested too deeply.
        return std::nullopt;
    }
}

}  // namespace

// Brings the id part of a key to id_normal_form, so that spellings of one id which share a normal
// form give one key. The id is everything after the first colon that follows the prefix, and later
// colons belong to it. A key with another prefix, or without that colon, is returned unchanged.
std::string normal_sync_key(const std::string& key) {
    for (const char* prefix : {FAV_PREFIX, HIST_PREFIX, RESUME_PREFIX}) {
        const std::string p(prefix);
        if (key.compare(0, p.size(), p) != 0)
            continue;
        const size_t colon = key.find(':', p.size());
        if (colon == std::string::npos)
            return key;
        const QString id = id_normal_form(QString::fromStdString(key.substr(colon + 1)));
        return key.substr(0, colon + 1) + id.toStdString();
    }
    return key;
}

const QStringList& sync_kinds() {
    static const QStringList kinds = {QStringLiteral("live"), QStringLiteral("vod"), QStringLiteral("series")};
    return kinds;
}

// Reads a whole number from the loose types a JSON file may hold. Null gives |unset|, while a
// value that cannot be read as a number gives nullopt, so callers can tell a missing field from a
// bad one if they pass a number as |unset|.
std::optional<qint64> sync_whole_number(const ordered_json& value, std::optional<qint64> unset) {
    if (value.is_null())
        return unset;
    // Unsigned values above the signed maximum are held at that maximum; a plain cast would make
    // them negative.
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? static_cast<qint64>(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                                 std::numeric_limits<qint64>::max()))
                   : static_cast<qint64>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The limit lies a little below 2^63 (about 9.22e18), so the cast to qint64 is always
        // defined. Fractions are cut towards zero: -2.7 gives -2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        bool ok = false;
        // The integer reading comes first because a double is exact only up to 2^53; text such as
        // "12.9" fails it and comes out as 12 through the double.
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) <= 9.0e18)
            return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

bool json_truthy(const ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty();
    return false;
}

// Equality that ignores the order of object members, which the == of ordered_json does not. With
// equal sizes and unique names, finding each member of |a| in |b| is enough. Arrays still compare
// position by position.
bool json_same(const ordered_json& a, const ordered_json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !json_same(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!json_same(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

// "/movie/u/p/123.mp4" gives "resume:vod:123" and "/series/45" gives "resume:series:45". A live
// address matches the pattern but yields nullopt, as it has no resume key here.
std::optional<QString> sync_key_from_url(const QString& address) {
    // "/<section>/" then the older form's two segments (user, password) or
    // nothing, then the id with an optional extension, then the end or "?".
    static const QRegularExpression pattern(
        QStringLiteral("/(movie|series|live)/(?:[^/?#]+/[^/?#]+/)?([0-9]+)(?:\\.[A-Za-z0-9]+)?(?:$|\\?)"));
    const QRegularExpressionMatch m = pattern.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    const QString section = m.captured(1);
    if (section == QLatin1String("movie"))
        return QStringLiteral("resume:vod:") + m.captured(2);
    if (section == QLatin1String("series"))
        return QStringLiteral("resume:series:") + m.captured(2);
    return std::nullopt;
}

// Accepts two shapes: an object with its own fields, or a bare number or string holding just the
// position, whose key can come only from |address|.
std::optional<ResumeEntry> read_entry(const QString& address, const ordered_json& record) {
    ResumeEntry e;
    if (record.is_object()) {
        auto field = [&record](const char* key) -> const ordered_json& {
            // Static so that the lambda can return a reference for an absent field without it
            // dangling.
            static const ordered_json null_value;
            const auto it = record.find(key);
            return it == record.end() ? null_value : *it;
        };
        const auto pos = sync_whole_number(field("time"));
        const auto dur = sync_whole_number(field("duration"));
        const auto changed = sync_whole_number(field("last_updated"));
        if (!pos || !dur || !changed)
            return std::nullopt;
        e.position_ms = *pos;
        e.duration_ms = *dur;
        // Seconds in the file; a value past what milliseconds can hold is the far future, not a wrap.
        constexpr qint64 max_secs = std::numeric_limits<qint64>::max() / 1000;
        e.changed_ms = std::clamp(*changed, -max_secs, max_secs) * 1000;
        QString kind = _field_text(record, "type").trimmed();
        if (kind == QLatin1String("episode"))
            kind = QStringLiteral("series");
        const QString id = id_normal_form(record.value("stream_id", ordered_json()));
        // The record's own type and id win over the address: type "episode" with stream_id 45
        // gives "resume:series:45", and provider "abc" then makes it "resume:series:45@abc".
        if ((kind == QLatin1String("vod") || kind == QLatin1String("series")) && !id.isEmpty()) {
            e.key = QStringLiteral("resume:") + kind + QLatin1Char(':') + id;
        } else {
            const auto key = sync_key_from_url(address);
            if (!key)
                return std::nullopt;
            e.key = *key;
        }
        // A record names the provider account it was written for: its resume
        // point travels as that provider's, as favourites and history do, so
        // two providers' points of one id never take each other's place. A
        // record that names none (earlier versions) keeps the plain key, which
        // is also all a device that does not know providers sends and reads.
        const QString provider = _field_text(record, "provider").trimmed();
        if (!provider.isEmpty()) {
            // A malformed name rejects the whole record; falling back to the plain key would mix
            // it with records that name no provider.
            if (!provider_form().match(provider).hasMatch())
                return std::nullopt;
            e.key += QLatin1Char('@') + provider;
        }
    } else {
        if (!record.is_number() && !record.is_string())
            return std::nullopt;
        const auto pos = sync_whole_number(record, std::nullopt);
        if (!pos)
            return std::nullopt;
        e.position_ms = *pos;
        const auto key = sync_key_from_url(address);
        if (!key)
            return std::nullopt;
        e.key = *key;
    }
    // A position of zero or less is nothing to resume, so no entry is made for it.
    if (e.position_ms <= 0)
        return std::nullopt;
    return e;
}

// Without an existing object the result is the bare position, the short shape read_entry also
// accepts, and duration and change time are not kept. Otherwise the record is copied first, so
// fields not touched here survive.
ordered_json write_entry(const ordered_json* existing, qint64 position_ms, qint64 duration_ms, qint64 changed_ms) {
    if (!existing || !existing->is_object())
        return static_cast<std::int64_t>(position_ms);
    ordered_json rec = *existing;
    rec["time"] = static_cast<std::int64_t>(position_ms);
    if (duration_ms > 0)
        rec["duration"] = static_cast<std::int64_t>(duration_ms);
    // Progress uses the duration now in the record, which may be the old one when |duration_ms| is
    // not positive: 30000 of 120000 gives 0.25. With no positive duration at all, any earlier
    // progress stays as it was.
    const qint64 duration = sync_whole_number(rec.contains("duration") ? rec["duration"] : ordered_json()).value_or(0);
    if (duration > 0)
        rec["progress"] = std::clamp(static_cast<double>(position_ms) / static_cast<double>(duration), 0.0, 1.0);
    // The file keeps whole seconds, so 1700000000999 is read back as 1700000000000; a comparison
    // of change times must allow for the lost milliseconds.
    rec["last_updated"] = static_cast<std::int64_t>(changed_ms / 1000);
    return rec;
}

std::optional<std::string> canonical_json(const ordered_json& value, int max_depth) {
    return _dump(value, true, max_depth);
}

std::optional<std::string> spaced_json(const ordered_json& value, int max_depth) {
    return _dump(value, false, max_depth);
}

// HMAC-SHA1 of the canonical text, cut to 12 hex digits (48 bits). Member order does not affect
// it, but any added or changed field does. An empty result means the payload could not be
// serialised.
QString item_fingerprint(const ordered_json& payload, const QByteArray& key) {
    const auto text = canonical_json(payload);
    if (!text)
        return QString();
    const QByteArray digest =
        QMessageAuthenticationCode::hash(QByteArray::fromStdString(*text), key, QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(12));
}

// The id is the first non-empty one of id, stream_id and series_id, and may still be empty, which
// item_from_wire refuses. Text fields are written even when absent locally, as empty strings; only
// the provider is left out.
ordered_json item_to_wire(const QString& kind, const ordered_json& item) {
    const auto id_field = [&](const char* key) {
        const auto it = item.is_object() ? item.find(key) : item.end();
        return it == item.end() ? QString() : id_normal_form(*it);
    };
    QString id = id_field("id");
    if (id.isEmpty())
        id = id_field("stream_id");
    if (id.isEmpty())
        id = id_field("series_id");
    ordered_json w = ordered_json::object();
    w["id"] = id.toStdString();
    w["kind"] = kind.toStdString();
    w["name"] = _field_text(item, "name").toStdString();
    w["icon"] = _field_text(item, "artwork_url").toStdString();
    w["cat"] = _field_text(item, "category_id").toStdString();
    w["ext"] = _field_text(item, "ext").toStdString();
    w["rating"] = _field_text(item, "rating").toStdString();
    w["backdrop"] = _field_text(item, "backdrop_url").toStdString();
    w["plot"] = _field_text(item, "plot").toStdString();
    w["series_id"] = _field_text(item, "series_id").toStdString();
    // Whose entry it is (a device that does not know the field keeps it as an unknown one).
    const QString provider = _field_text(item, "_provider");
    if (!provider.isEmpty())
        w["provider"] = provider.toStdString();
    return w;
}

// The reverse of item_to_wire, refusing a payload without an id or with a kind outside sync_kinds.
// Ids that were text on the wire become numbers again where they fit. Payload members not named
// here are not carried into the item.
std::optional<WireItemLocal> item_from_wire(const ordered_json& payload) {
    if (!payload.is_object())
        return std::nullopt;
    const QString id = id_normal_form(payload.value("id", ordered_json()));
    const QString kind = _field_text(payload, "kind").trimmed();
    if (id.isEmpty() || !sync_kinds().contains(kind))
        return std::nullopt;
    ordered_json item = ordered_json::object();
    item["id"] = _id_value(id);
    item["type"] = kind.toStdString();
    item["name"] = _field_text(payload, "name").toStdString();
    item["artwork_url"] = _field_text(payload, "icon").toStdString();
    item["category_id"] = _field_text(payload, "cat").toStdString();
    item["ext"] = _field_text(payload, "ext").toStdString();
    item["rating"] = _field_text(payload, "rating").toStdString();
    item["backdrop_url"] = _field_text(payload, "backdrop").toStdString();
    const QString plot = _field_text(payload, "plot");
    if (!plot.isEmpty())
        item["plot"] = plot.toStdString();
    const QString series_id = _field_text(payload, "series_id");
    if (!series_id.isEmpty())
        item["series_id"] = _id_value(series_id);
    // A provider's name is a short token (see provider_identity); anything else is dropped.
    const QString provider = _field_text(payload, "provider").trimmed();
    // The form needs at least one character, so an absent provider fails here too and adds no
    // field. Unlike in read_entry, a bad name costs only the field, not the item.
    if (provider_form().match(provider).hasMatch())
        item["_provider"] = provider.toStdString();
    return WireItemLocal{kind, id, std::move(item)};
}

}  // namespace orvu
