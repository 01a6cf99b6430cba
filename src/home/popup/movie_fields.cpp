/*
 * Merges two loosely typed JSON maps, a film's card item and its later details, into the plain
 * strings and lists that get shown. compose_movie drives this: where both maps can hold a field,
 * the details win and the item is the fallback, and raw values pass through the text rules defined
 * above it. Those rules share no state, and they answer unusable input with an empty result, so
 * callers test for emptiness. modal_card_width stands apart as plain arithmetic on the window
 * width.
 */
#include "home/popup/movie_fields.h"

#include "catalogue/home_rules.h"
#include "core/item_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvu {

namespace {

QString field_text(const ordered_json& record, const char* key) {
    return record.is_object() ? record_field_text(record, key).trimmed() : QString();
}

// Expects text already lowered: "None" counts as a real word unless the caller runs toLower()
// first, as both callers do.
bool is_blank_word(const QString& lower) {
    return lower == QLatin1String("none") || lower == QLatin1String("null") || lower == QLatin1String("n/a");
}

QString element_text(const ordered_json& v) { return _value_text(v); }

// Filters list elements before they become text, so null, false, 0, "" and empty containers add no
// part. A text of blanks still passes and is dropped by the callers after trimming.
bool truthy(const ordered_json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_number_integer()) return v.get<qint64>() != 0;
    if (v.is_number_unsigned()) return v.get<quint64>() != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    return !v.empty();
}

}  // namespace

int modal_card_width(double window_width) {
    const double W = std::isfinite(window_width) ? window_width : 0.0;
    long long w = std::llrint(W * 0.62);  // to nearest, halves to even
    w = std::clamp<long long>(w, 750, 850);
    // A width of 1280 gives 794 (793.6 rounded). At 700 the clamp lifts 434 to 750, then this
    // limit cuts it to 668. At 300, or for a non-finite width taken as 0, the floor of 320 wins,
    // so the card can be wider than the window.
    const long long limit = static_cast<long long>(std::trunc(W)) - 32;
    return int(std::max<long long>(320, std::min(w, limit)));
}

QString clean_credits(const ordered_json& raw, int max_names) {
    QString text;
    if (raw.is_array()) {
        QStringList parts;
        for (const ordered_json& e : raw)
            if (truthy(e)) parts << element_text(e);
        // Joining first lets a list entry such as "Ann / Bob" be split by the same separators as
        // plain text.
        text = parts.join(QStringLiteral(", "));
    } else {
        text = element_text(raw);
    }
    text = text.trimmed();
    if (text.isEmpty() || is_blank_word(text.toLower())) return QString();
    for (const QChar c : {QChar('/'), QChar(';'), QChar('|')}) text.replace(c, QChar(','));
    QStringList taken;
    QSet<QString> seen;
    for (const QString& part : text.split(QChar(','))) {
        const QString name = part.trimmed();
        if (name.size() <= 1) continue;
        const QString low = name.toLower();
        if (seen.contains(low)) continue;
        seen.insert(low);
        taken << name;
    }
    if (taken.isEmpty()) return QString();
    // A negative max_names means no cap. With a cap of 2, "Ann; Bob; ann; Cem" leaves three names
    // and gives "Ann, Bob…".
    if (max_names >= 0 && taken.size() > max_names)
        return QStringList(taken.mid(0, max_names)).join(QStringLiteral(", ")) + QString::fromUtf8("…");
    return taken.join(QStringLiteral(", "));
}

QStringList split_genres(const ordered_json& raw, int limit) {
    QStringList parts;
    if (raw.is_array()) {
        for (const ordered_json& e : raw)
            if (truthy(e)) parts << element_text(e);
    } else {
        static const QRegularExpression seps(QString::fromUtf8("[,/;|•]"));
        parts = element_text(raw).split(seps);
    }
    QStringList out;
    QSet<QString> seen;
    for (const QString& p : parts) {
        // The limit counts accepted names, so repeats and blanks don't use it up.
        if (out.size() >= limit) break;
        const QString name = p.trimmed();
        if (name.isEmpty()) continue;
        const QString low = name.toLower();
        if (is_blank_word(low) || seen.contains(low)) continue;
        seen.insert(low);
        out << name;
    }
    return out;
}

QString rating_text(std::initializer_list<ordered_json> values) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    for (const ordered_json& v : values) {
        QString text = element_text(v).trimmed();
        text.replace(QChar(','), QChar('.'));
        // Exponents, words and forms such as "8/10" fail here and leave the turn to the next
        // value. "7,8" already reads 7.8 by now.
        if (!decimal.match(text).hasMatch()) continue;
        bool ok = false;
        double n = text.toDouble(&ok);
        if (!ok || !std::isfinite(n)) continue;
        if (n > 10) n = n <= 100 ? n / 10.0 : 10.0;
        if (n > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", n);  // exact binary value, ties to even (7.25 -> 7.2)
            return QString::fromLatin1(buf);
        }
    }
    return QString();
}

QString find_year(const QString& text) {
    // The digit guards reject longer runs: "2021-10-22" gives 2021, "20211022" gives nothing.
    static const QRegularExpression year(QStringLiteral("(?<!\\d)(?:19|20)\\d{2}(?!\\d)"));
    const QRegularExpressionMatch m = year.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString strip_title_year(const QString& name) {
    static const QRegularExpression tail(QStringLiteral("\\s*[\\(\\[]\\s*(?:19|20)\\d{2}\\s*[\\)\\]]\\s*$"));
    return QString(name).remove(tail).trimmed();
}

MovieFields compose_movie(const ordered_json& item_in, const ordered_json& details_in) {
    static const ordered_json empty = ordered_json::object();
    const ordered_json& item = item_in.is_object() ? item_in : empty;
    const ordered_json& details = details_in.is_object() ? details_in : empty;

    MovieFields f;
    QString raw = field_text(item, "name").simplified();
    if (raw.isEmpty()) raw = QStringLiteral("Film");

    f.title = strip_title_year(raw);
    // A film named just "(2021)" would lose its whole title, so the full name comes back.
    if (f.title.isEmpty()) f.title = raw;

    // Must outlive the references that value_of hands out for absent keys.
    const ordered_json null_value;
    auto value_of = [&](const ordered_json& r, const char* key) -> const ordered_json& {
        const auto it = r.find(key);
        return it == r.end() ? null_value : *it;
    };
    f.rating = rating_text({value_of(details, "rating"), value_of(item, "rating")});

    f.year = find_year(field_text(details, "year"));
    if (f.year.isEmpty()) f.year = find_year(field_text(item, "year"));
    // Searches raw because f.title has already lost its bracketed year.
    if (f.year.isEmpty()) f.year = find_year(raw);

    f.duration = field_text(details, "duration");
    f.quality = home::_extract_quality(raw);

    const ordered_json& genres = value_of(details, "genres");
    // An empty list or blank text under "genres" hands over to "genre".
    const bool genres_given = genres.is_array() ? !genres.empty() : !element_text(genres).trimmed().isEmpty();
    f.genres = split_genres(genres_given ? genres : value_of(details, "genre"), 3);

    f.plot = field_text(details, "plot");
    if (f.plot.isEmpty()) f.plot = field_text(item, "plot");

    f.director = clean_credits(value_of(details, "director"), 4);
    f.cast = clean_credits(value_of(details, "cast"), 8);

    f.backdrop_url = field_text(details, "backdrop");
    if (f.backdrop_url.isEmpty()) f.backdrop_url = field_text(item, "backdrop_url");
    f.poster_url = field_text(details, "poster");
    if (f.poster_url.isEmpty()) f.poster_url = field_text(item, "artwork_url");
    return f;
}

}  // namespace orvu
