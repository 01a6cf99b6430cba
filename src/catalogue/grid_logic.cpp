#include "catalogue/grid_logic.h"

#include "core/item_text.h"

#include <algorithm>

namespace orvu {

std::vector<SortOption> sort_options_for_mode(const QString& mode) {
    static const std::vector<SortOption> all = {
        {QStringLiteral("default"), QStringLiteral("sort_default")},
        {QStringLiteral("name_asc"), QStringLiteral("sort_name_az")},
        {QStringLiteral("name_desc"), QStringLiteral("sort_name_za")},
        {QStringLiteral("rating_desc"), QStringLiteral("sort_rating_desc")},
        {QStringLiteral("rating_asc"), QStringLiteral("sort_rating_asc")},
        {QStringLiteral("year_desc"), QStringLiteral("sort_year_desc")},
        {QStringLiteral("year_asc"), QStringLiteral("sort_year_asc")},
    };
    if (mode == QLatin1String("live")) return {all.begin(), all.begin() + 3};
    return all;
}

namespace {

bool empty_value(const ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty());
}

// The keys of one item as sort_stream_items reads them.
SortKey sort_key_of(const ContentItem& it, bool want_rating, bool want_year) {
    SortKey k;
    // The stored search key is the normalised name whenever the item has a
    // name of its own; otherwise the shown name is normalised here.
    const bool own_key = it.has(ContentItem::HAS_NAME) && it.has(ContentItem::HAS_NORM_NAME) &&
                         !(it._norm_name.isEmpty() && !it.name.isEmpty());
    k.name = own_key ? it._norm_name : _normalize_text(it.value("name"));
    if (want_rating) {
        const ordered_json r = it.value("rating");
        if (empty_value(r) || _parse_rating_float(r) == 0.0) k.rating = _parse_rating_float(it.value("rating_5based"));
        else k.rating = _parse_rating_float(r);
    }
    if (want_year) {
        ordered_json y = it.value("year");
        if (empty_value(y)) y = it.value("name");
        k.year = _parse_year_int(y);
    }
    return k;
}

}  // namespace

std::vector<int> sort_item_indices(const ItemVector& items, const QString& sort_mode) {
    // The orders and tie-breaks of sort_stream_items, over keys taken from the
    // items' own fields.
    return stable_sort_order(items.size(), sort_mode, [&](size_t i, bool want_rating, bool want_year) {
        return sort_key_of(items[i], want_rating, want_year);
    });
}

FilteredPool filter_and_sort(const ItemVector& list, const QString& filter_text, const QString& sort_mode) {
    FilteredPool out;
    out.query = _normalize_text(filter_text.trimmed());
    ItemVector passed;
    if (out.query.isEmpty()) {
        passed = list;
    } else {
        for (const ContentItem& it : list)
            if (key_contains(it._norm_name, out.query)) passed.push_back(it);
    }
    const std::vector<int> order = sort_item_indices(passed, sort_mode);
    bool identity = true;
    for (size_t i = 0; i < order.size() && identity; ++i) identity = order[i] == int(i);
    if (identity) {
        out.items = make_item_list(std::move(passed));
        return out;
    }
    ItemVector sorted;
    sorted.reserve(passed.size());
    for (int i : order) sorted.push_back(passed[size_t(i)]);
    out.items = make_item_list(std::move(sorted));
    return out;
}

BatchRange next_batch(int pool_size, int rendered, int batch_size) {
    BatchRange r;
    r.begin = std::max(0, std::min(rendered, pool_size));
    r.end = std::min(pool_size, r.begin + std::max(0, batch_size));
    return r;
}

bool should_page(int value, int maximum, bool episode_view) {
    if (episode_view) return false;
    return maximum > 0 && value >= maximum - GRID_PAGING_MARGIN_PX;
}

QString strip_category_decor(const QString& text) {
    QString s = text;
    for (const char* sym : {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x93\xBA", "\xF0\x9F\x93\xA1", "\xE2\x99\xA5"})
        s.remove(QString::fromUtf8(sym));
    return s.trimmed();
}

QString title_upper(const QString& text) { return text.toUpper(); }

QString grid_row_title(const QString& name, int shown, int total, bool has_query) {
    if (has_query) return QStringLiteral("%1 (%2 / %3)").arg(name).arg(shown).arg(total);
    return QStringLiteral("%1 (%2)").arg(name).arg(shown);
}

QString search_row_title_name(const QString& tab_text) {
    const QStringList words = tab_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = words.isEmpty() ? QStringLiteral("Sonuçlar") : words.last();
    return QStringLiteral("ARAMA: ") + title_upper(word);
}

bool category_row_matches(const QString& display_text, const QString& normalized_query) {
    if (normalized_query.isEmpty()) return true;
    return _normalize_text(display_text).contains(normalized_query);
}

}  // namespace orvu
