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

// What a character reads as before the decomposition: the Turkish letters
// (the dotless ı has no decomposition of its own), and the forms panels
// write for a space, an apostrophe, a quote and a dash. 0 when |c| stays.
inline char16_t pre_fold(char16_t c) {
    switch (c) {
        case u'I': case u'ı': case u'İ': return u'i';
        case u'ğ': case u'Ğ': return u'g';
        case u'ü': case u'Ü': return u'u';
        case u'ş': case u'Ş': return u's';
        case u'ö': case u'Ö': return u'o';
        case u'ç': case u'Ç': return u'c';
        case u'_': return u' ';
        case u'\u2018': case u'\u2019': case u'\u00b4': return u'\'';
        case u'\u201c': case u'\u201d': return u'"';
        case u'\u2013': case u'\u2014': return u'-';
        default: return 0;
    }
}

inline bool is_trim_space(ushort c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

inline ushort ascii_lower(ushort c) { return (c >= 'A' && c <= 'Z') ? ushort(c + 32) : c; }

// Scripts whose accents and points a search looks through, as it does a
// Latin letter's: a mark after one of their letters, or after a digit, a
// space or a sign, is dropped. After a letter of any other script (kana's
// voicing marks, Indic vowel signs) the mark is part of the letter and stays.
bool marks_dropped_after(QChar::Script s) {
    switch (s) {
    case QChar::Script_Latin: case QChar::Script_Greek: case QChar::Script_Coptic: case QChar::Script_Cyrillic:
    case QChar::Script_Arabic: case QChar::Script_Hebrew: case QChar::Script_Common:
    case QChar::Script_Inherited: case QChar::Script_Unknown:
        return true;
    default:
        return false;
    }
}

bool is_mark(QChar::Category c) {
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing;
}

bool is_letter_or_number(QChar::Category c) {
    return (c >= QChar::Number_DecimalDigit && c <= QChar::Number_Other) ||
           (c >= QChar::Letter_Uppercase && c <= QChar::Letter_Other);
}

// The key of a text already pre-folded and decomposed (NFKD), its spaces
// not yet squeezed: ASCII kept but for control characters, white space of
// any kind as a space, letters
// and digits of every script case-folded, marks as marks_dropped_after says,
// anything else (signs, symbols, format characters) dropped. True when the
// key must be composed again (a mark that stayed, Hangul jamo).
bool append_key(const QString& nfkd, QString& out) {
    bool compose = false;
    bool keep_marks = false;
    const QChar* d = nfkd.constData();
    const int n = nfkd.size();
    for (int i = 0; i < n; ++i) {
        uint u = d[i].unicode();
        if (u < 0x80) {
            keep_marks = false;
            if (is_trim_space(ushort(u))) out += QLatin1Char(' ');
            else if (u >= 0x20 && u != 0x7f) out += QChar(ascii_lower(ushort(u)));
            continue;
        }
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(d[i], d[i + 1]);
            ++i;
        }
        const QChar::Category cat = QChar::category(u);
        if (is_mark(cat)) {
            if (keep_marks) {
                out += QString::fromUcs4(&u, 1);
                compose = true;
            }
            continue;
        }
        keep_marks = false;
        if (QChar::isSpace(u)) {
            out += QLatin1Char(' ');
        } else if (is_letter_or_number(cat)) {
            const uint f = QChar::toCaseFolded(u);
            out += QString::fromUcs4(&f, 1);
            keep_marks = !marks_dropped_after(QChar::script(u));
            if (u >= 0x1100 && u <= 0x11ff) compose = true;
        }
    }
    return compose;
}

QString key_of_text(const QString& text) {
    QString folded(text);
    for (QChar& c : folded)
        if (const char16_t r = pre_fold(c.unicode())) c = QChar(r);
    QString raw;
    raw.reserve(folded.size());
    const bool compose = append_key(folded.normalized(QString::NormalizationForm_KD), raw);
    // Runs of spaces as one, none at the ends.
    QString out(raw.size(), Qt::Uninitialized);
    QChar* o = out.data();
    int k = 0;
    for (QChar c : raw) {
        if (c.unicode() == ' ' && (k == 0 || o[k - 1].unicode() == ' ')) continue;
        o[k++] = c;
    }
    if (k > 0 && o[k - 1].unicode() == ' ') --k;
    out.truncate(k);
    return compose ? out.normalized(QString::NormalizationForm_C) : out;
}

// The key of each character below U+0300 alone, with its spaces (runs and
// ends are left to the caller). No character there is a combining mark, and
// none decomposes to a mark that stays, so the key of a text of such
// characters is their keys side by side with the spaces collapsed: the
// table gives the same result as key_of_text.
struct KeyPiece {
    char16_t text[4];
    char utf8[12];
    std::uint8_t len, utf8_len;
    bool known;  // false: more than four characters (normalised the long way)
};
constexpr int kPieceEnd = 0x300;

const KeyPiece* key_pieces() {
    static const std::vector<KeyPiece> table = [] {
        std::vector<KeyPiece> t(kPieceEnd);
        for (int c = 0; c < kPieceEnd; ++c) {
            const char16_t f = pre_fold(char16_t(c));
            QString piece;
            const bool compose =
                append_key(QString(QChar(f ? f : char16_t(c))).normalized(QString::NormalizationForm_KD), piece);
            KeyPiece& p = t[size_t(c)];
            p = KeyPiece{};
            p.known = !compose && piece.size() <= 4;
            if (!p.known) continue;
            p.len = std::uint8_t(piece.size());
            for (int i = 0; i < piece.size(); ++i) p.text[i] = piece[i].unicode();
            const QByteArray u8 = piece.toUtf8();
            p.utf8_len = std::uint8_t(u8.size());
            std::memcpy(p.utf8, u8.constData(), size_t(u8.size()));
        }
        return t;
    }();
    return table.data();
}

// Runs of spaces in |key| made one, and none at its ends.
void squeeze_spaces(std::string& key, size_t from) {
    size_t w = from;
    bool space = true;
    for (size_t r = from; r < key.size(); ++r) {
        const char c = key[r];
        if (c == ' ') {
            if (space) continue;
            space = true;
        } else {
            space = false;
        }
        key[w++] = c;
    }
    if (w > from && key[w - 1] == ' ') --w;
    key.resize(w);
}

}  // namespace

QString _normalize_text(const QString& text) {
    if (text.isEmpty()) return QString();
    const QChar* d = text.constData();
    const int n = text.size();
    // ASCII and Latin letters with marks (the usual names) from the table;
    // other scripts the long way.
    const KeyPiece* pieces = key_pieces();
    QString out(n * 4, Qt::Uninitialized);  // at most four per character
    QChar* o = out.data();
    int k = 0;
    auto put = [&](ushort c) {
        if (c == ' ' && (k == 0 || o[k - 1].unicode() == ' ')) return;
        o[k++] = QChar(c);
    };
    for (int i = 0; i < n; ++i) {
        const ushort c = d[i].unicode();
        if (c < 0x80) {
            if (is_trim_space(c) || c == '_') put(' ');
            else if (c >= 0x20 && c != 0x7f) o[k++] = QChar(ascii_lower(c));
            continue;
        }
        if (c >= kPieceEnd || !pieces[c].known) return key_of_text(text);
        for (int j = 0; j < pieces[c].len; ++j) put(pieces[c].text[j]);
    }
    if (k > 0 && o[k - 1].unicode() == ' ') --k;
    out.truncate(k);
    return out;
}

bool normalize_latin_utf8(std::string_view utf8, size_t max_chars, std::string& out) {
    // The same steps as above on the bytes: the table, then the spaces
    // squeezed.
    const KeyPiece* pieces = key_pieces();
    const size_t start = out.size();
    out.resize(start + utf8.size() * 6);  // a character's two bytes give at most twelve
    char* const begin = &out[start];
    char* o = begin;
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    bool spaces = false;  // whether a space was written (the key is squeezed then)
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++chars) {
        if (chars >= max_chars) return fail();
        // Eight plain ASCII bytes at a time while they last (most of a name):
        // no control character, no DEL, no underscore.
        while (i + 8 <= utf8.size() && chars + 8 <= max_chars) {
            std::uint64_t w;
            std::memcpy(&w, utf8.data() + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ull;
            constexpr std::uint64_t highs = ones * 0x80;
            if (w & highs) break;
            auto zero_byte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
            if (((w - ones * 0x20) & ~w & highs) || zero_byte(w ^ (ones * 0x7f)) || zero_byte(w ^ (ones * '_'))) break;
            spaces = spaces || zero_byte(w ^ (ones * ' '));
            // A byte's high bit set where it is 'A'..'Z', moved down to 0x20.
            const std::uint64_t upper = ((w + ones * (0x80 - 'A')) & ~(w + ones * (0x80 - 'Z' - 1))) & highs;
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
            ++i;
            if (is_trim_space(c) || c == '_') {
                *o++ = ' ';
                spaces = true;
            } else if (c >= 0x20 && c != 0x7f) {
                *o++ = char(ascii_lower(c));
            }
            continue;
        }
        // Below U+0300 in UTF-8: a lead byte C2..CB and one continuation byte.
        if (c < 0xC2 || c > 0xCB || i + 1 >= utf8.size()) return fail();
        const auto d = static_cast<unsigned char>(utf8[i + 1]);
        if ((d & 0xC0) != 0x80) return fail();
        const auto cp = char16_t(((c & 0x1F) << 6) | (d & 0x3F));
        i += 2;
        const KeyPiece& p = pieces[cp];
        if (!p.known) return fail();
        for (int k = 0; k < p.utf8_len; ++k) {
            spaces = spaces || p.utf8[k] == ' ';
            *o++ = p.utf8[k];
        }
    }
    out.resize(size_t(o - &out[0]));
    if (spaces) squeeze_spaces(out, start);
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
