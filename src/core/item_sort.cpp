// The orders of the sort box and the measuring half of plot eliding.
#include "core/item_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvu {

namespace {

bool is_ascii_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool is_empty_value(const ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty());
}

// Returns a pointer into |item|, valid only while the item lives unchanged; nullptr when the item
// is no object or lacks the key.
const ordered_json* field(const ordered_json& item, const char* key) {
    if (!item.is_object()) return nullptr;
    const auto it = item.find(key);
    return it == item.end() ? nullptr : &*it;
}

const ordered_json kNull;

}  // namespace

// Gives -1.0 for "no usable rating", which keeps it apart from a real 0. Text may carry a scale
// and a decimal comma: "8,5/10" is cut to "8,5", becomes "8.5" and gives 8.5.
double _parse_rating_float(const ordered_json& value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        return (std::isfinite(d) && d >= 0) ? d : -1.0;
    }
    if (value.is_null() || value.is_boolean()) return -1.0;
    QString s = _value_text(value);
    if (s.isEmpty() || s == QLatin1String("N/A") || s == QLatin1String("null")) return -1.0;
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0) s.truncate(slash);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s = s.trimmed();
    // Only plain decimal numbers count: no "inf", "nan" or hex forms.
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (is_ascii_digit(s[i])) ++digits;
        else if (s[i] == '.' && !point) point = true;
        else break;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E') && digits > 0) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        int exp_digits = 0;
        while (i < n && is_ascii_digit(s[i])) { ++i; ++exp_digits; }
        if (exp_digits == 0) return -1.0;
    }
    // The scan must have reached the end: "8.5 puan" and "1.2.3" stop early and give -1.0 instead
    // of a partial number.
    if (digits == 0 || i != n) return -1.0;
    bool ok = false;
    const double d = s.toDouble(&ok);  // QString::toDouble always uses the C locale
    if (!ok || !std::isfinite(d) || d < 0) return -1.0;
    return d;
}

// Finds the first free-standing 19xx or 20xx, or gives 0. "Film (2019)" and "2019-05-01" give
// 2019; "20190" gives 0, because a letter, digit or underscore may not touch the year on either
// side.
int _parse_year_int(const ordered_json& value) {
    if (is_empty_value(value)) return 0;
    const QString s = _value_text(value);
    const int n = s.size();
    for (int i = 0; i + 4 <= n; ++i) {
        if (i > 0 && is_word_char(s[i - 1])) continue;
        const bool century = (s[i] == '1' && s[i + 1] == '9') || (s[i] == '2' && s[i + 1] == '0');
        if (!century || !is_ascii_digit(s[i + 2]) || !is_ascii_digit(s[i + 3])) continue;
        if (i + 4 < n && is_word_char(s[i + 4])) continue;
        return s.midRef(i, 4).toInt();
    }
    return 0;
}

namespace {

SortKey key_of(const ordered_json& item, bool want_rating, bool want_year) {
    SortKey k;
    const ordered_json* name = field(item, "name");
    k.name = _normalize_text(name ? *name : kNull);
    if (want_rating) {
        const ordered_json* r = field(item, "rating");
        // A rating of 0 counts as not rated, so both 0 and "0" fall back to rating_5based; if that
        // is absent too, the key is -1.0.
        const bool missing = !r || is_empty_value(*r) || _parse_rating_float(*r) == 0.0;
        if (missing) {
            const ordered_json* r5 = field(item, "rating_5based");
            k.rating = _parse_rating_float(r5 ? *r5 : kNull);
        } else {
            k.rating = _parse_rating_float(*r);
        }
    }
    if (want_year) {
        const ordered_json* y = field(item, "year");
        // Without a year field the name is searched, so "Film (1999)" sorts under 1999. A year
        // that is present but unreadable gives 0 and does not fall back.
        if (!y || is_empty_value(*y)) y = name;
        k.year = _parse_year_int(y ? *y : kNull);
    }
    return k;
}

}  // namespace

// Returns positions into the input, not items. An unknown mode gives the input order, and items
// with equal keys keep their order.
std::vector<int> stable_sort_order(size_t count, const QString& mode, const SortKeyOf& key_at) {
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    enum Mode { NameAsc, NameDesc, RatingDesc, RatingAsc, YearDesc, YearAsc };
    Mode m;
    if (mode == QLatin1String("name_asc")) m = NameAsc;
    else if (mode == QLatin1String("name_desc")) m = NameDesc;
    else if (mode == QLatin1String("rating_desc")) m = RatingDesc;
    else if (mode == QLatin1String("rating_asc")) m = RatingAsc;
    else if (mode == QLatin1String("year_desc")) m = YearDesc;
    else if (mode == QLatin1String("year_asc")) m = YearAsc;
    else return order;
    if (count < 2) return order;

    const bool want_rating = m == RatingDesc || m == RatingAsc;
    const bool want_year = m == YearDesc || m == YearAsc;
    std::vector<SortKey> keys;
    keys.reserve(count);
    // Keys are built once per item before sorting, so the comparisons parse nothing; |key_at| is
    // told which parts the mode needs, and the others may stay at their defaults.
    for (size_t i = 0; i < count; ++i) keys.push_back(key_at(i, want_rating, want_year));

    auto less = [&](int ia, int ib) -> bool {
        const SortKey& a = keys[size_t(ia)];
        const SortKey& b = keys[size_t(ib)];
        switch (m) {
            case NameAsc: return a.name < b.name;
            // Descending orders swap the operands rather than negate the ascending test: a negated
            // test would call two equal names less than each other, which std::stable_sort does
            // not allow.
            case NameDesc: return b.name < a.name;
            case RatingDesc:
                // Unrated items hold -1.0 and so end up last without a special case; ties run from
                // Z to A.
                if (a.rating != b.rating) return a.rating > b.rating;
                return b.name < a.name;
            case RatingAsc: {
                // Here -1.0 would come first, so having a rating is compared before its value:
                // 7.1, -1.0, 5.0 sorts to 5.0, 7.1, -1.0. Unrated items go by name among
                // themselves.
                const bool ra = a.rating >= 0, rb = b.rating >= 0;
                if (ra != rb) return ra;
                if (ra && a.rating != b.rating) return a.rating < b.rating;
                return a.name < b.name;
            }
            case YearDesc:
                if (a.year != b.year) return a.year > b.year;
                return b.name < a.name;
            case YearAsc: {
                // The same split for years: those above 1900 lead in rising order, and 0, meaning
                // none found, follows by name.
                const bool ya = a.year > 1900, yb = b.year > 1900;
                if (ya != yb) return ya;
                if (ya && a.year != b.year) return a.year < b.year;
                return a.name < b.name;
            }
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

std::vector<int> sort_stream_indices(const std::vector<ordered_json>& items, const QString& mode) {
    return stable_sort_order(items.size(), mode, [&](size_t i, bool want_rating, bool want_year) {
        return key_of(items[i], want_rating, want_year);
    });
}

std::vector<int> sort_stream_indices(const std::vector<const ordered_json*>& items, const QString& mode) {
    return stable_sort_order(items.size(), mode, [&](size_t i, bool want_rating, bool want_year) {
        // A null pointer sorts as an item without fields (empty name, rating -1.0, year 0) and
        // keeps its place in the result, so callers must expect its index.
        return key_of(items[i] ? *items[i] : kNull, want_rating, want_year);
    });
}

// Copies whole items; sort_stream_indices gives the same order without copying them.
std::vector<ordered_json> sort_stream_items(const std::vector<ordered_json>& items, const QString& mode) {
    const std::vector<int> order = sort_stream_indices(items, mode);
    std::vector<ordered_json> out;
    out.reserve(items.size());
    for (int i : order) out.push_back(items[size_t(i)]);
    return out;
}

ordered_json sort_stream_items(const ordered_json& items, const QString& mode) {
    // Anything but a list comes back unchanged.
    if (!items.is_array()) return items;
    const auto& vec = items.get_ref<const ordered_json::array_t&>();
    const std::vector<int> order = sort_stream_indices(vec, mode);
    ordered_json out = ordered_json::array();
    for (int i : order) out.push_back(vec[size_t(i)]);
    return out;
}

}  // namespace orvu
