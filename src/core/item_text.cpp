#include "core/item_text.h"

#include "core/panel_text.h"

#include <QByteArray>
#include <QLocale>
#include <QSet>
#include <QTextCodec>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace orvu {

const char* const TMDB_IMAGE_BASE = "https://image.tmdb.org";
const char* const IMAGE_PROXY_BASE = "https://wsrv.nl/";
const char* const IMAGE_PROXY_HOST = "wsrv.nl";

namespace {

const char* const kTmdbDomains[] = {"tmdb.org", "themoviedb.org"};

bool is_ascii_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }


QString text_of(const ordered_json& v) { return _value_text(v); }

// Usable text of one value as _first_text sees it: lists join their elements.
QString usable_text(const ordered_json& v) {
    if (v.is_array()) {
        QStringList parts;
        for (const auto& e : v) {
            const QString s = _sanitize_text(e);
            if (!s.isEmpty()) parts << s;
        }
        return parts.join(QStringLiteral(", "));
    }
    return _sanitize_text(v);
}

// Strict decimal number: optional sign, digits with an optional fraction (or
// a bare fraction), optional exponent. Only finite values are accepted.
bool read_decimal(const QString& text, double* out) {
    const int n = text.size();
    int i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int int_digits = 0, frac_digits = 0;
    while (i < n && is_ascii_digit(text[i])) { ++i; ++int_digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_ascii_digit(text[i])) { ++i; ++frac_digits; }
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        int exp_digits = 0;
        while (i < n && is_ascii_digit(text[i])) { ++i; ++exp_digits; }
        if (exp_digits == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

QString two_digits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

bool all_ascii_digits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        if (!is_ascii_digit(c)) return false;
    }
    return true;
}

// ---- plain texts -----------------------------------------------------------

QString _value_text(const ordered_json& v) {
    switch (v.type()) {
        case ordered_json::value_t::null:
        case ordered_json::value_t::discarded:
            return QString();
        case ordered_json::value_t::string:
            return QString::fromStdString(v.get_ref<const std::string&>());
        case ordered_json::value_t::boolean:
            return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        case ordered_json::value_t::number_integer:
            return QString::number(v.get<qint64>());
        case ordered_json::value_t::number_unsigned:
            return QString::number(v.get<quint64>());
        case ordered_json::value_t::number_float: {
            const double d = v.get<double>();
            if (!std::isfinite(d)) return QString();
            return QString::fromStdString(v.dump());
        }
        default:
            return QString::fromUtf8(dump_json(v, -1));
    }
}

QString record_field_text(const ordered_json& record, const char* key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return QString();
    return _value_text(*it);
}

QString _sanitize_text(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return QString();
    if (s.size() <= 5) {
        const QString low = s.toLower();
        if (low == QLatin1String("null") || low == QLatin1String("none") || low == QLatin1String("false"))
            return QString();
    }
    return s;
}

QString _sanitize_text(const ordered_json& value) {
    if (value.is_null()) return QString();
    return _sanitize_text(text_of(value));
}

QString _first_text(std::initializer_list<ordered_json> values, const QString& fallback) {
    for (const auto& v : values) {
        const QString s = usable_text(v);
        if (!s.isEmpty()) return s;
    }
    return fallback;
}

QString _extract_year(std::initializer_list<ordered_json> values) {
    for (const auto& v : values) {
        const QString s = usable_text(v);
        if (s.size() >= 4 && is_ascii_digit(s[0]) && is_ascii_digit(s[1]) && is_ascii_digit(s[2]) &&
            is_ascii_digit(s[3]))
            return s.left(4);
    }
    return QString();
}

QString _format_rating(std::initializer_list<ordered_json> values) {
    QString s = _first_text(values);
    if (s.isEmpty()) return QString();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    double d = 0;
    if (!read_decimal(s, &d)) return s;
    if (!_is_rating_value(d)) return QString();
    // printf rounds the exact binary value, as a shown rating should.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", d);
    return QString::fromLatin1(buf);
}

QString _format_duration(std::initializer_list<ordered_json> values) {
    const QString s = _first_text(values);
    if (s.isEmpty()) return QString();
    if (s.contains(QLatin1Char(':'))) return s;
    if (!all_ascii_digits(s)) return s;
    bool ok = false;
    const qulonglong seconds = s.toULongLong(&ok);
    if (!ok) return s;
    const qulonglong minutes = std::max<qulonglong>(1, seconds / 60);
    const qulonglong hours = minutes / 60;
    if (hours > 0)
        return QStringLiteral("%1sa %2dk").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1dk").arg(minutes);
}

QString _format_time_ms(qint64 ms) {
    if (ms <= 0) return QStringLiteral("00:00");
    const qint64 total = ms / 1000;
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 sec = total % 60;
    if (h > 0) return two_digits(h) + QLatin1Char(':') + two_digits(m) + QLatin1Char(':') + two_digits(sec);
    return two_digits(m) + QLatin1Char(':') + two_digits(sec);
}

QString _format_time_ms(const ordered_json& ms) {
    if (ms.is_number_integer()) return _format_time_ms(ms.get<qint64>());
    if (ms.is_number_float()) {
        const double d = ms.get<double>();
        if (!std::isfinite(d) || d <= 0) return _format_time_ms(qint64(0));
        if (d >= 9.2e18) return _format_time_ms(std::numeric_limits<qint64>::max());
        return _format_time_ms(static_cast<qint64>(d));
    }
    if (ms.is_string()) {
        double d = 0;
        if (read_decimal(QString::fromStdString(ms.get<std::string>()).trimmed(), &d))
            return _format_time_ms(ordered_json(d));
    }
    return _format_time_ms(qint64(0));
}

QString _clean_credits(const QString& text, int max_names) {
    QString s = text.trimmed();
    if (s.isEmpty()) return QString();
    for (QChar sep : {QChar('/'), QChar(';'), QChar('|')}) s.replace(sep, QLatin1Char(','));
    QStringList names;
    QSet<QString> seen;
    for (const QString& raw : s.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) continue;
        if (part.size() == 1 || (part.size() == 2 && part[0].isHighSurrogate())) continue;
        const QString low = part.toLower();
        if (seen.contains(low)) continue;
        seen.insert(low);
        names << part;
    }
    if (max_names >= 0 && names.size() > max_names)
        return names.mid(0, max_names).join(QStringLiteral(", ")) + QStringLiteral("...");
    return names.join(QStringLiteral(", "));
}

QString _clean_credits(const ordered_json& value, int max_names) {
    return _clean_credits(text_of(value), max_names);
}

// ---- search key -------------------------------------------------------------

namespace {

// The Turkish fold; 0 when |c| is not one of its letters.
inline char16_t turkish_fold(char16_t c) {
    switch (c) {
        case u'ı': case u'İ': return u'i';
        case u'ğ': case u'Ğ': return u'g';
        case u'ü': case u'Ü': return u'u';
        case u'ş': case u'Ş': return u's';
        case u'ö': case u'Ö': return u'o';
        case u'ç': case u'Ç': return u'c';
        default: return 0;
    }
}

inline bool is_trim_space(ushort c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

inline ushort ascii_lower(ushort c) { return (c >= 'A' && c <= 'Z') ? ushort(c + 32) : c; }

// Lower-cases and trims text that holds ASCII only after dropping everything else.
QString finish_ascii(const QChar* data, int n) {
    int b = 0, e = n;
    while (b < e && (data[b].unicode() >= 0x80 || is_trim_space(data[b].unicode()))) ++b;
    while (e > b && (data[e - 1].unicode() >= 0x80 || is_trim_space(data[e - 1].unicode()))) --e;
    QString out(e - b, Qt::Uninitialized);
    QChar* o = out.data();
    int k = 0;
    for (int i = b; i < e; ++i) {
        const ushort c = data[i].unicode();
        if (c < 0x80) o[k++] = QChar(ascii_lower(c));
    }
    out.truncate(k);
    return out;
}

// What NFKD followed by the ASCII filter leaves of one character below
// U+0300. No character there is a combining mark, so the decomposition of a
// text of such characters is the decompositions of its characters side by
// side, and the table gives the same result as normalising the whole text.
struct AsciiResidue {
    char text[4];
    std::uint8_t len;
    bool known;  // false: more than four characters (never seen; normalised the long way)
};
constexpr int kResidueEnd = 0x300;

const AsciiResidue* ascii_residues() {
    static const std::vector<AsciiResidue> table = [] {
        std::vector<AsciiResidue> t(kResidueEnd);
        for (int c = 0; c < kResidueEnd; ++c) {
            const QString nfkd = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
            AsciiResidue r{{0, 0, 0, 0}, 0, true};
            for (QChar d : nfkd) {
                if (d.unicode() >= 0x80) continue;
                if (r.len == sizeof r.text) {
                    r.known = false;
                    break;
                }
                r.text[r.len++] = char(d.unicode());
            }
            t[size_t(c)] = r;
        }
        return t;
    }();
    return table.data();
}

}  // namespace

QString _normalize_text(const QString& text) {
    if (text.isEmpty()) return QString();
    const QChar* d = text.constData();
    const int n = text.size();
    bool ascii = true;
    for (int i = 0; i < n; ++i) {
        if (d[i].unicode() >= 0x80) { ascii = false; break; }
    }
    if (ascii) return finish_ascii(d, n);

    // The fold comes first: the dotless ı has no decomposition and NFKD
    // followed by the ASCII filter would drop it.
    QString folded(text);
    QChar* f = folded.data();
    for (int i = 0; i < n; ++i) {
        const ushort c = f[i].unicode();
        if (c >= 0xc0) {
            if (const char16_t r = turkish_fold(c)) f[i] = QChar(r);
        } else if (c == 'I') {
            f[i] = QChar('i');
        }
    }
    // Latin letters with marks (the usual case) come from a table; other
    // scripts are normalised in full.
    const AsciiResidue* residues = ascii_residues();
    QString left(n * 4, Qt::Uninitialized);  // at most four per character
    QChar* o = left.data();
    int k = 0;
    bool by_table = true;
    for (int i = 0; i < n; ++i) {
        const ushort c = f[i].unicode();
        if (c < 0x80) {
            o[k++] = f[i];
            continue;
        }
        if (c >= kResidueEnd || !residues[c].known) {
            by_table = false;
            break;
        }
        for (int j = 0; j < residues[c].len; ++j) o[k++] = QChar(ushort(residues[c].text[j]));
    }
    if (by_table) return finish_ascii(left.constData(), k);
    const QString nfkd = folded.normalized(QString::NormalizationForm_KD);
    return finish_ascii(nfkd.constData(), nfkd.size());
}

bool normalize_latin_utf8(std::string_view utf8, size_t max_chars, std::string& out) {
    // The same steps as above on the bytes: the fold, the table, then
    // finish_ascii (whose drop of non-ASCII has nothing left to drop).
    const AsciiResidue* residues = ascii_residues();
    const size_t start = out.size();
    out.resize(start + utf8.size() * 2);  // a character's two bytes give at most four letters
    char* const begin = &out[start];
    char* o = begin;
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++chars) {
        if (chars >= max_chars) return fail();
        // Eight ASCII bytes at a time while they last (most of a name).
        while (i + 8 <= utf8.size() && chars + 8 <= max_chars) {
            std::uint64_t w;
            std::memcpy(&w, utf8.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
            constexpr std::uint64_t ones = 0x0101010101010101ull;
            // A byte's high bit set where it is 'A'..'Z', moved down to 0x20.
            const std::uint64_t upper = ((w + ones * (0x80 - 'A')) & ~(w + ones * (0x80 - 'Z' - 1))) & (ones * 0x80);
            w |= upper >> 2;
            std::memcpy(o, &w, 8);
            o += 8;
            i += 8;
            chars += 8;
        }
        if (i >= utf8.size()) break;
        if (chars >= max_chars) return fail();
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            *o++ = char(ascii_lower(c));
            ++i;
            continue;
        }
        // Below U+0300 in UTF-8: a lead byte C2..CB and one continuation byte.
        if (c < 0xC2 || c > 0xCB || i + 1 >= utf8.size()) return fail();
        const auto d = static_cast<unsigned char>(utf8[i + 1]);
        if ((d & 0xC0) != 0x80) return fail();
        const auto cp = char16_t(((c & 0x1F) << 6) | (d & 0x3F));
        i += 2;
        if (const char16_t f = turkish_fold(cp)) {
            *o++ = char(f);
            continue;
        }
        const AsciiResidue& r = residues[cp];
        if (!r.known) return fail();
        for (int k = 0; k < r.len; ++k) *o++ = char(ascii_lower(ushort(r.text[k])));
    }
    char* b = begin;
    char* e = o;
    while (b < e && is_trim_space(ushort(*b))) ++b;
    while (e > b && is_trim_space(ushort(e[-1]))) --e;
    if (b > begin) std::memmove(begin, b, size_t(e - b));
    out.resize(start + size_t(e - b));
    return true;
}

QString _normalize_text(const ordered_json& value) {
    if (value.is_null() || (value.is_boolean() && !value.get<bool>())) return QString();
    return _normalize_text(text_of(value));
}

// ---- image addresses ---------------------------------------------------------

QString _image_proxy_url(const QString& target) {
    QString enc;
    enc.reserve(target.size() + 8);
    for (QChar c : target) {
        const ushort u = c.unicode();
        if (u == ' ' || u == '&' || u == '#' || u == '+' || u < 0x20 || u == 0x7f)
            enc += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            enc += c;
    }
    return QLatin1String(IMAGE_PROXY_BASE) + QStringLiteral("?url=") + enc;
}

QString _clean_img_url(const QString& text) {
    QString url = _sanitize_text(text);
    if (url.isEmpty()) return QString();

    const bool bare = url.startsWith(QLatin1Char('/')) || url.startsWith(QLatin1String("t/p/")) ||
                      (!url.startsWith(QLatin1String("http")) &&
                       (url.endsWith(QLatin1String(".jpg")) || url.endsWith(QLatin1String(".png")) ||
                        url.endsWith(QLatin1String(".jpeg")) || url.endsWith(QLatin1String(".webp"))));
    if (bare) {
        if (!url.startsWith(QLatin1Char('/'))) url.prepend(QLatin1Char('/'));
        if (!url.startsWith(QLatin1String("/t/p/"))) url.prepend(QLatin1String("/t/p/w500"));
        url.prepend(QLatin1String(TMDB_IMAGE_BASE));
    }

    bool on_tmdb = false;
    for (const char* dom : kTmdbDomains) on_tmdb = on_tmdb || url.contains(QLatin1String(dom));
    if (!on_tmdb) return url;

    const int tp = url.indexOf(QLatin1String("/t/p/"));
    if (tp >= 0) return _image_proxy_url(QLatin1String(TMDB_IMAGE_BASE) + url.mid(tp));
    if (url.contains(QLatin1String(IMAGE_PROXY_HOST))) return url;
    return _image_proxy_url(url);
}

QString _clean_img_url(const ordered_json& value) {
    if (value.is_null()) return QString();
    return _clean_img_url(text_of(value));
}

QString _pick_artwork(const ordered_json& record, const QStringList& keys) {
    if (!record.is_object()) return QString();
    for (const QString& key : keys) {
        const auto it = record.find(key.toStdString());
        if (it == record.end()) continue;
        const ordered_json* v = &*it;
        if (v->is_array()) {
            if (v->empty()) continue;
            v = &(*v)[0];
        }
        if (!v->is_string()) continue;
        const QString url = _clean_img_url(*v);
        if (url.isEmpty() || url.endsWith(QLatin1String("/None")) || url.endsWith(QLatin1String("/null")) ||
            url.endsWith(QLatin1String("placeholder.png")))
            continue;
        return url;
    }
    return QString();
}

// ---- guide titles --------------------------------------------------------------

namespace {

bool is_b64_char(ushort c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard Base64 with "=" padding, nothing else allowed; then strict UTF-8.
bool strict_b64_utf8(const QString& s, QString* out) {
    const int n = s.size();
    if (n % 4 != 0) return false;
    int pad = 0;
    while (pad < 2 && pad < n && s[n - 1 - pad] == '=') ++pad;
    for (int i = 0; i < n - pad; ++i) {
        if (!is_b64_char(s[i].unicode())) return false;
    }
    const QByteArray bytes = QByteArray::fromBase64(s.toLatin1());
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) return false;
    *out = text;
    return true;
}

}  // namespace

QString _decode_epg_title(const QString& text) {
    const QString raw = text.trimmed();
    if (raw.isEmpty()) return QString();
    QString decoded;
    if (strict_b64_utf8(raw, &decoded)) {
        // The Base64 hid the text from the answer's decoding: its entities
        // are read here ("Tom &amp; Jerry"), as in every other title.
        decoded = decode_html_entities(decoded).trimmed();
        if (!decoded.isEmpty()) return decoded;
    }
    return raw;
}

QString _decode_epg_title(const ordered_json& value) {
    if (value.is_null()) return QString();
    return _decode_epg_title(text_of(value));
}

}  // namespace orvu
