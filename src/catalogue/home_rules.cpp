/*
 * Converts text, number and date values from the panel, then uses those conversions to sort series
 * and episodes out of the films. vod_exclusion_reason leans on the rest: it reads members through
 * field, folds names with _norm_tr for the episode pattern and looks up base_name forms in a
 * SeriesNameIndex. The caller builds that index and the series_like_vod_categories map beforehand;
 * while either is empty, its check is skipped. Patterns, the word list and the empty fallback
 * values are function-local statics, built on first use and only read afterwards.
 */
#include "catalogue/home_rules.h"

#include "core/id_form.h"
#include "core/item_text.h"
#include "core/settings_manager.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvu::home {

namespace {

// Makes \b, \w and \d follow Unicode, so a letter such as "ş" belongs to its word. Without it a
// word boundary would fall beside each such letter.
const QRegularExpression::PatternOptions kUnicode = QRegularExpression::UseUnicodePropertiesOption;

QString collapse_spaces(const QString& text) { return text.simplified(); }

// Python-like truthiness of a JSON value.
bool truthy(const ordered_json& v) {
    // The text "0" is true here, whereas is_blank_value calls it blank. Lists and maps are true
    // when they hold anything.
    switch (v.type()) {
        case ordered_json::value_t::null:
        case ordered_json::value_t::discarded:
            return false;
        case ordered_json::value_t::boolean:
            return v.get<bool>();
        case ordered_json::value_t::string:
            return !v.get_ref<const std::string&>().empty();
        case ordered_json::value_t::number_integer:
            return v.get<qint64>() != 0;
        case ordered_json::value_t::number_unsigned:
            return v.get<quint64>() != 0;
        case ordered_json::value_t::number_float:
            return v.get<double>() != 0.0;
        default:
            return !v.empty();
    }
}

// Expects text that is already trimmed; " 0" would pass as usable.
bool usable_text(const QString& trimmed) {
    if (trimmed.isEmpty()) return false;
    const QString low = trimmed.toLower();
    return low != QLatin1String("none") && low != QLatin1String("null") && low != QLatin1String("0") &&
           low != QLatin1String("0.0");
}

}  // namespace

const QStringList& ADULT_WORDS() {
    // Entries must be lower-case, because is_adult_category_name compares them with lower-cased
    // names. The spelling "yetiskin" is there for the folded form of a name.
    static const QStringList words = {
        QStringLiteral("adult"),  QStringLiteral("+18"),    QStringLiteral("18+"),   QStringLiteral("xxx"),
        QStringLiteral("porn"),   QStringLiteral("erotik"), QStringLiteral("erotic"), QStringLiteral("sex"),
        QStringLiteral("cinsel"), QStringLiteral("nsfw"),   QStringLiteral("yetiskin"),
        QString::fromUtf8("yetişkin")};
    return words;
}

// ---- shared item-text functions ---------------------------------------------------------

QString clean_img_url(const ordered_json& value) { return _clean_img_url(value); }
QString clean_img_url(const QString& text) { return _clean_img_url(text); }
QString pick_artwork(const ordered_json& record, const QStringList& keys) { return _pick_artwork(record, keys); }
QString format_rating(std::initializer_list<ordered_json> values) { return _format_rating(values); }
QString normalize_text(const QString& text) { return _normalize_text(text); }

// ---- small helpers ---------------------------------------------------------------------

const ordered_json& as_map(const ordered_json& value) {
    // Static because the function returns a reference. For a real map the result refers to the
    // argument itself, so the argument must outlive it.
    static const ordered_json empty = ordered_json::object();
    return value.is_object() ? value : empty;
}

const ordered_json& field(const ordered_json& record, const char* key) {
    // A missing key and a record that is not a map both give this shared null, so callers can read
    // the result without checking first. A found member is a reference into the record and lives
    // no longer than the record does.
    static const ordered_json null_value;
    if (!record.is_object()) return null_value;
    const auto it = record.find(key);
    return it == record.end() ? null_value : *it;
}

QString id_text(const ordered_json& value) { return id_normal_form(value); }

// Text is compared exactly: "0" is blank, but "0.0" and " " are not. The number 0.0 is blank.
bool is_blank_value(const ordered_json& v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        return s.empty() || s == "0";
    }
    if (v.is_number()) return v.get<double>() == 0.0;
    if (v.is_array() || v.is_object()) return v.empty();
    return false;
}

// ---- text and number functions -----------------------------------------------------------

QString _norm_tr(const QString& text) {
    QString s = text;
    // Must run before toLower, which turns "İ" into "i" plus a combining dot that no later step
    // would remove. The other letters are folded after it, so their lower-case forms suffice:
    // "BÖLÜM" becomes "bölüm", then "bolum".
    s.replace(QChar(0x0130), QLatin1Char('i'));  // İ
    s.replace(QLatin1Char('I'), QLatin1Char('i'));
    s = s.toLower();
    s.replace(QChar(0x0131), QLatin1Char('i'));  // ı
    s.replace(QChar(0x011F), QLatin1Char('g'));  // ğ
    s.replace(QChar(0x00FC), QLatin1Char('u'));  // ü
    s.replace(QChar(0x015F), QLatin1Char('s'));  // ş
    s.replace(QChar(0x00F6), QLatin1Char('o'));  // ö
    s.replace(QChar(0x00E7), QLatin1Char('c'));  // ç
    return s;
}

QString _norm_tr(const ordered_json& value) { return _norm_tr(_value_text(value)); }

qint64 _to_int(const QString& raw, qint64 fallback) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return fallback;
    bool ok = false;
    // Whole numbers are read exactly first, since a double would lose digits beyond 2^53. Only
    // fractions, exponents and integers that do not fit reach the double below: "12.9" gives 12,
    // "-3.7" gives -3 and "1e3" gives 1000.
    const qint64 exact = text.toLongLong(&ok);
    if (ok) return exact;
    // Only plain decimal forms: no "inf", "nan" or hexadecimal.
    for (QChar c : text) {
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                             c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('e') ||
                             c == QLatin1Char('E');
        if (!allowed) return fallback;
    }
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return fallback;
    // The bound lies just inside the qint64 range, because casting a double outside that range is
    // undefined.
    if (d >= 9.2e18 || d <= -9.2e18) return fallback;
    return qint64(std::trunc(d));
}

qint64 _to_int(const ordered_json& value, qint64 fallback) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? fallback : qint64(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return fallback;
        return qint64(std::trunc(d));
    }
    // Texts go through the other overload, so both accept the same forms. Null, booleans, lists
    // and maps end at the fallback below.
    if (value.is_string()) return _to_int(QString::fromStdString(value.get<std::string>()), fallback);
    return fallback;
}

qint64 _date_secs(const QString& value) {
    static const QRegularExpression date_text(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = date_text.match(value.trimmed());
    qint64 secs = 0;
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Without a time part the captures are empty and toInt gives 0, so "2024-03-05" means
        // local midnight.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // A text shaped like a date but impossible, such as "2024-02-30", ends here as 0 and is
        // not tried as a number.
        if (!date.isValid() || !time.isValid()) return 0;
        secs = QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
    } else {
        secs = _to_int(value);
    }
    return secs > 0 ? secs : 0;
}

qint64 _date_secs(const ordered_json& value) {
    if (value.is_string()) return _date_secs(QString::fromStdString(value.get_ref<const std::string&>()));
    const qint64 secs = _to_int(value);
    return secs > 0 ? secs : 0;
}

QString _fmt_date(qint64 unix_seconds) {
    if (unix_seconds <= 0) return QString();
    // Beyond year 9999 the date has no four-digit form.
    if (unix_seconds > 253402300799LL) return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(unix_seconds, Qt::LocalTime);
    if (!when.isValid()) return QString();
    return when.toString(QStringLiteral("dd.MM.yyyy"));
}

QString _first(std::initializer_list<ordered_json> values) {
    for (const ordered_json& v : values) {
        const ordered_json* value = &v;
        if (value->is_array()) {
            // Only the first truthy element is tried. In ["", "0", "x"] that is "0", which
            // usable_text rejects, so the search moves on to the next argument and does not reach
            // "x".
            const ordered_json* pick = nullptr;
            for (const ordered_json& el : *value)
                if (truthy(el)) {
                    pick = &el;
                    break;
                }
            if (!pick) continue;
            value = pick;
        }
        if (value->is_null()) continue;
        const QString text = _value_text(*value).trimmed();
        if (usable_text(text)) return text;
    }
    return QString();
}

QString _year_of(const QString& name, const QString& year) {
    const QString y = year.trimmed();
    // Only the first four characters need to be digits, so a full date works too: "2006-05-01"
    // gives "2006".
    if (y.size() >= 4 && all_ascii_digits(y.left(4))) return y.left(4);
    static const QRegularExpression paren(QStringLiteral("\\((\\d{4})\\)"));
    const QRegularExpressionMatch m = paren.match(name);
    if (m.hasMatch()) return m.captured(1);
    return QString();
}

QString _year_of(const ordered_json& name, const ordered_json& year) {
    return _year_of(_value_text(name), _value_text(year));
}

QString _title_with_year(const QString& name, const QString& year) {
    const QString title = collapse_spaces(name);
    // The empty name keeps _year_of to the year text alone. "Dune" with "2021-09-15" becomes "Dune
    // (2021)", while "Dune 2021" stays as it is.
    const QString y = _year_of(QString(), year);
    if (y.isEmpty()) return title;
    static const QRegularExpression has_year(QStringLiteral("\\b(19|20)\\d{2}\\b"), kUnicode);
    if (has_year.match(title).hasMatch()) return title;
    return title + QStringLiteral(" (") + y + QLatin1Char(')');
}

QString _extract_quality(const QString& name) {
    // The order of the tests decides: the highest quality wins when a name holds several markers.
    // "FULL HD" also contains " HD", so the 1080 test has to come before the 720 test.
    const QString up = name.toUpper();
    if (up.contains(QLatin1String("4K")) || up.contains(QLatin1String("2160P")) || up.contains(QLatin1String("UHD")))
        return QStringLiteral("4K UHD");
    if (up.contains(QLatin1String("1080P")) || up.contains(QLatin1String("FHD")) ||
        up.contains(QLatin1String("FULL HD")) || up.contains(QLatin1String("FULLHD")) ||
        up.contains(QLatin1String("1080")))
        return QStringLiteral("1080p FHD");
    if (up.contains(QLatin1String("720P")) || up.contains(QLatin1String("720")) ||
        up.contains(QLatin1String(" HD")) || up.startsWith(QLatin1String("HD ")) ||
        up.contains(QLatin1String("[HD]")))
        return QStringLiteral("720p HD");
    // A name without any marker gets the same label as a 1080p one.
    return QStringLiteral("1080p FHD");
}

QString _clean_genre(const QString& text) {
    static const QRegularExpression sep(QStringLiteral("[,/;]"));
    QStringList parts;
    for (const QString& raw : text.split(sep)) {
        const QString p = raw.trimmed();
        if (p.isEmpty()) continue;
        const QString low = p.toLower();
        // Placeholders are dropped before counting, so they take none of the three places:
        // "Drama/null,Komedi;Aksiyon,Suç" gives "Drama • Komedi • Aksiyon". Repeated genres are
        // kept, unlike in _split_names.
        if (low == QLatin1String("null") || low == QLatin1String("none")) continue;
        parts << p;
        if (parts.size() == 3) break;
    }
    return parts.join(QString::fromUtf8(" • "));
}

QString _fmt_duration(const QString& raw) {
    const QString s = raw.trimmed();
    if (s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("00:00:00")) return QString();
    // Every part is checked against the longest duration before it is scaled,
    // so no product can leave the integer range.
    const auto read_part = [](const QString& text, qint64* out) -> int {  // 1 read, 0 not an integer, -1 absurd
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok) {
            // toLongLong fails both for text and for an integer too large to hold. The pattern
            // tells them apart: an oversized integer is absurd and shows nothing, other text is
            // returned as it came.
            static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
            return integer.match(text).hasMatch() ? -1 : 0;
        }
        if (n < 0 || n > MAX_DURATION_SECS) return -1;
        *out = n;
        return 1;
    };
    qint64 seconds = 0;
    if (s.contains(QLatin1Char(':'))) {
        QStringList parts = s.split(QLatin1Char(':')).mid(0, 3);
        qint64 nums[3] = {0, 0, 0};
        // Aligns the parts to the right, so two parts mean minutes and seconds: "52:03" fills
        // nums[1] and nums[2], makes 3123 seconds and shows "52dk".
        const int pad = 3 - parts.size();
        bool absurd = false;
        for (int i = 0; i < parts.size(); ++i) {
            const int r = read_part(parts[i].trimmed(), &nums[pad + i]);
            if (r == 0) return s;
            absurd = absurd || r < 0;
        }
        // Decided after the loop, so a later part that is not a number still returns the text
        // unchanged.
        if (absurd) return QString();
        seconds = nums[0] * 3600 + nums[1] * 60 + nums[2];
    } else if (all_ascii_digits(s)) {
        if (read_part(s, &seconds) < 0) return QString();
        // Small plain numbers are taken as minutes: 112 becomes 6720 seconds and shows "1sa 52dk".
        // From 400 on the number is already seconds, so 400 shows "6dk".
        if (seconds < 400) seconds *= 60;
    } else {
        return s;
    }
    // Needed although each part was checked, because scaling can pass the limit: "200:00:00" has
    // an acceptable 200 but makes 720000 seconds.
    if (seconds > MAX_DURATION_SECS) return QString();
    // Seconds are cut off, but a film shorter than a minute still shows "1dk".
    const qint64 minutes = std::max<qint64>(1, seconds / 60);
    const qint64 hours = minutes / 60;
    if (hours > 0) return QStringLiteral("%1sa %2dk").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1dk").arg(minutes);
}

QString base_name(const QString& name) {
    static const QRegularExpression years(QStringLiteral("\\(\\s*(19|20)\\d{2}\\s*\\)"));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    // Folding comes first, or the a-z filter would turn letters such as "ş" into spaces. Years go
    // next, while their parentheses still exist. "Kuruluş: Osman (2019)" becomes "kurulus osman";
    // a year without parentheses stays in the name.
    QString s = _norm_tr(name);
    s.replace(years, QStringLiteral(" "));
    s.replace(other, QStringLiteral(" "));
    return s.simplified();
}

QStringList _split_names(const ordered_json& value, int limit) {
    QStringList raw;
    if (value.is_array()) {
        // Elements of a list are taken whole; only a plain text is split at the separators.
        for (const ordered_json& el : value)
            if (truthy(el)) raw << _value_text(el);
    } else if (value.is_string()) {
        static const QRegularExpression sep(QString::fromUtf8("[,/;|•]"));
        raw = QString::fromStdString(value.get<std::string>()).split(sep);
    } else if (!value.is_null()) {
        raw << _value_text(value);
    }
    QStringList out;
    QSet<QString> seen;
    for (const QString& r : raw) {
        // Tested before each name is added, so a limit of 0 gives an empty list.
        if (out.size() >= limit) break;
        const QString p = r.trimmed();
        if (p.isEmpty()) continue;
        const QString low = p.toLower();
        if (low == QLatin1String("null") || low == QLatin1String("none") || low == QLatin1String("n/a")) continue;
        // The first spelling is kept: "Tom Hanks, TOM HANKS" gives only "Tom Hanks".
        if (seen.contains(low)) continue;
        seen.insert(low);
        out << p;
    }
    return out;
}

// ---- category and record tests ---------------------------------------------------------

bool is_adult_category_name(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    // If the settings store throws, the word list below still decides.
    try {
        if (SettingsManager::instance().is_adult_category(name)) return true;
    } catch (...) {
    }
    const QString low = name.toLower();
    // Catches capitals that plain lower-casing spells differently: "YETİŞKİN" folds to "yetiskin",
    // which is in the list.
    const QString folded = _norm_tr(name);
    for (const QString& word : ADULT_WORDS())
        if (low.contains(word) || folded.contains(word)) return true;
    return false;
}

QHash<QString, QString> series_like_vod_categories(const ordered_json& categories) {
    // Matched against the folded name, so the words are written without Turkish letters. The first
    // group also accepts endings: "Yerli Diziler" matches through "dizi" and "Bölümler" through
    // "bolum". The others must stand as whole words.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:(?:dizi|bolum|sezon|staffel)\\w*|series|serie|serien|season|seasons|episode|episodes|"
                       "tv\\s?shows?)\\b"),
        kUnicode);
    QHash<QString, QString> out;
    if (!categories.is_array()) return out;
    for (const ordered_json& cat : categories) {
        if (!cat.is_object()) continue;
        const QString id = id_text(field(cat, "category_id"));
        if (id.isEmpty()) continue;
        const QString name = _value_text(field(cat, "category_name"));
        // When an id occurs twice among matching categories, the later name replaces the earlier
        // one.
        if (pattern.match(_norm_tr(name)).hasMatch()) out.insert(id, name);
    }
    return out;
}

bool looks_like_episode_name(const QString& folded) {
    // The argument must come from _norm_tr, since the pattern knows only lower-case, unaccented
    // spellings. For "sezon" and "bolum" a number on either side is enough, but "season 2" alone
    // does not match; it needs an episode number as well, as in "season 2 episode 5".
    static const QRegularExpression pattern(
        QStringLiteral("\\bs\\d{1,2}\\s*[-_. ]?\\s*e\\d{1,3}\\b"
                       "|\\b\\d{1,2}\\s*\\.?\\s*sezon\\b"
                       "|\\bsezon\\s*\\d"
                       "|\\b\\d{1,3}\\s*\\.?\\s*bolum\\b"
                       "|\\bbolum\\s*\\d"
                       "|\\bseason\\s*\\d+\\W+(?:episode|ep)\\W*\\d+"),
        kUnicode);
    return pattern.match(folded).hasMatch();
}

bool name_has_year(const QString& name) {
    // The word boundaries keep digits inside a longer number from counting, so "12006" holds no
    // year.
    static const QRegularExpression pattern(QStringLiteral("\\(\\s*(?:19|20)\\d{2}\\s*\\)|\\b(?:19|20)\\d{2}\\b"),
                                            kUnicode);
    return pattern.match(name).hasMatch();
}

SeriesNameIndex::SeriesNameIndex(const QStringList& base_names) {
    for (const QString& n : base_names)
        if (!n.isEmpty()) _sorted << n;
    // Both lookups are binary searches and depend on this order. The names are not folded here, so
    // the caller must pass base_name forms and search with them too.
    std::sort(_sorted.begin(), _sorted.end());
    _sorted.erase(std::unique(_sorted.begin(), _sorted.end()), _sorted.end());
}

bool SeriesNameIndex::contains(const QString& name) const {
    return std::binary_search(_sorted.begin(), _sorted.end(), name);
}

bool SeriesNameIndex::has_prefix(const QString& prefix) const {
    // Names that begin with the prefix sort directly from this position, so testing one entry is
    // enough. With "dark", "dark matter" and "dune", the prefix "dark " lands on "dark matter".
    const auto it = std::lower_bound(_sorted.begin(), _sorted.end(), prefix);
    return it != _sorted.end() && it->startsWith(prefix);
}

QString vod_exclusion_reason(const ordered_json& record, const QHash<QString, QString>& series_like,
                             const SeriesNameIndex& series_names) {
    // The tests run in a fixed order and the first that applies names the reason. A missing
    // stream_type passes, but any value other than "movie" excludes the record, whereas `type`
    // excludes only for the three values listed below.
    const QString stream_type = _value_text(field(record, "stream_type")).trimmed().toLower();
    if (!stream_type.isEmpty() && stream_type != QLatin1String("movie")) return QStringLiteral("stream_type");

    const QString type = _value_text(field(record, "type")).trimmed().toLower();
    if (type == QLatin1String("series") || type == QLatin1String("episode") || type == QLatin1String("season"))
        return QStringLiteral("type");

    if (record.is_object() && record.contains("series_id")) {
        // operator[] on a const map requires the key to exist, which the contains test guarantees.
        const ordered_json& sid = record["series_id"];
        const bool empty_like = sid.is_null() || (sid.is_string() && (sid.get_ref<const std::string&>().empty() ||
                                                                      sid.get_ref<const std::string&>() == "0")) ||
                                (sid.is_number() && sid.get<double>() == 0.0) ||
                                (sid.is_boolean() && !sid.get<bool>());
        if (!empty_like) return QStringLiteral("series_id");
    }

    for (const char* key : {"seasons", "episodes", "season", "season_number", "episode_num", "episode"}) {
        if (!record.is_object()) break;
        const auto it = record.find(key);
        // Blank values do not count, so a film sent with "season": 0 or "episodes": [] passes. The
        // key itself is the reason returned.
        if (it != record.end() && !is_blank_value(*it)) return QString::fromLatin1(key);
    }

    if (!series_like.isEmpty()) {
        const QString cat = _value_text(field(record, "category_id")).trimmed();
        if (series_like.contains(cat)) return QStringLiteral("kategori");
    }

    const QString raw_name = _value_text(field(record, "name"));
    if (looks_like_episode_name(_norm_tr(raw_name))) return QStringLiteral("ad_kalibi");

    // A name with a year skips the comparison with series. base_name would drop the year, and
    // "Fargo (1996)" would then equal a series called "fargo".
    if (!series_names.empty() && !name_has_year(raw_name)) {
        const QString b = base_name(raw_name);
        if (b.size() >= 3) {
            if (series_names.contains(b)) return QStringLiteral("dizi_adi");
            // The added space demands a whole word: "dark" is excluded by the series "dark matter"
            // but not by "darkness". Names under three characters are not compared at all, and
            // three-character names only for equality.
            if (b.size() >= 4 && series_names.has_prefix(b + QLatin1Char(' '))) return QStringLiteral("dizi_adi");
        }
    }
    return QString();
}

}  // namespace orvu::home
