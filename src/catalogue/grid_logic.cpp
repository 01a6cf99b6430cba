/*
 * Turns a loaded item list into what a card grid shows. filter_and_sort makes a pool that shares
 * the source list's items, next_batch walks through it in slices as should_page reports the scroll
 * bar near its end, and the remaining helpers make titles and category-row texts. No progress is
 * kept here: the caller holds the rendered count and hands it back for each batch. Queries are
 * compared in normalised form, so category_row_matches needs one that already went through
 * _normalize_text.
 */
#include "catalogue/grid_logic.h"

#include "core/i18n.h"
#include "core/item_text.h"
#include "core/text_case.h"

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
    // "live" takes the first three entries by position, so "default" and the two name orders must
    // stay at the front of the table.
    if (mode == QLatin1String("live")) return {all.begin(), all.begin() + 3};
    return all;
}

std::vector<int> sort_item_indices(const ItemSeq& items, const QString& sort_mode) {
    // The orders and tie-breaks of sort_stream_items, over keys taken from the
    // items' own fields.
    return stable_sort_order(items.size(), sort_mode, [&](size_t i, bool want_rating, bool want_year) {
        return items.sort_key(i, want_rating, want_year);
    });
}

std::vector<int> sort_item_indices(const ItemVector& items, const QString& sort_mode) {
    return sort_item_indices(ItemSeq(items), sort_mode);
}

FilteredPool filter_and_sort(const ItemList& list, const QString& filter_text, const QString& sort_mode) {
    FilteredPool out;
    out.query = _normalize_text(filter_text.trimmed());
    // A null list becomes the shared empty one, so the dereferences below hold.
    const ItemList source = list ? list : empty_item_list();
    // The items that pass, as positions of |source|; the pool shares its items.
    ItemList passed = source;
    if (!out.query.isEmpty()) {
        // The query's bytes are made once for the whole scan. |q| only views |utf8|, which
        // therefore has to outlive the loop.
        const QByteArray utf8 = key_bytes(out.query);
        const std::string_view q(utf8.constData(), size_t(utf8.size()));
        std::vector<std::uint32_t> hits;
        for (size_t i = 0; i < source->size(); ++i)
            if (source->key_contains(i, out.query, q)) hits.push_back(std::uint32_t(i));
        // |hits| is ascending, so the picked list keeps the source order that the stable sort
        // falls back on for ties.
        passed = source->pick(hits);
    }
    const std::vector<int> order = sort_item_indices(*passed, sort_mode);
    // |order| holds positions in |passed|, not in |source|. {0, 1, 2} hands |passed| on as it is;
    // {1, 0, 2} ends the check at the first entry and picks a reordered list.
    bool identity = true;
    for (size_t i = 0; i < order.size() && identity; ++i) identity = order[i] == int(i);
    if (identity) {
        out.items = passed;
        return out;
    }
    out.items = passed->pick(std::vector<std::uint32_t>(order.begin(), order.end()));
    return out;
}

FilteredPool filter_and_sort(const ItemVector& list, const QString& filter_text, const QString& sort_mode) {
    return filter_and_sort(make_item_list(list), filter_text, sort_mode);
}

BatchRange next_batch(int pool_size, int rendered, int batch_size) {
    BatchRange r;
    // With 130 items and batches of 60, rendered 120 gives 120 to 130, and rendered 130 gives the
    // empty range 130 to 130. A negative batch size counts as 0.
    r.begin = std::max(0, std::min(rendered, pool_size));
    r.end = std::min(pool_size, r.begin + std::max(0, batch_size));
    return r;
}

bool should_page(int value, int maximum, bool episode_view) {
    if (episode_view) return false;
    // A maximum of 1000 pages from value 750 on. A maximum of 0 means there is nothing to scroll,
    // and without that test it would pass at once.
    return maximum > 0 && value >= maximum - GRID_PAGING_MARGIN_PX;
}

QString strip_category_decor(const QString& text) {
    QString s = text;
    for (const char* sym : {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x93\xBA", "\xF0\x9F\x93\xA1", "\xE2\x99\xA5"})
        s.remove(QString::fromUtf8(sym));
    return s.trimmed();
}

QString category_search_placeholder(const QString& row_text) {
    return t(QStringLiteral("cat_box_placeholder"), {{QStringLiteral("name"), strip_category_decor(row_text)}});
}

QString grid_row_title(const QString& name, int shown, int total, bool has_query) {
    if (has_query) return QStringLiteral("%1 (%2 / %3)").arg(name).arg(shown).arg(total);
    return QStringLiteral("%1 (%2)").arg(name).arg(shown);
}

QString search_row_title_name(const QString& tab_text) {
    const QStringList words = tab_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = words.isEmpty() ? QStringLiteral("Sonuçlar") : words.last();
    return QStringLiteral("ARAMA: ") + display_upper(word);
}

bool category_row_matches(const QString& display_text, const QString& normalized_query) {
    if (normalized_query.isEmpty()) return true;
    return _normalize_text(display_text).contains(normalized_query);
}

}  // namespace orvu
