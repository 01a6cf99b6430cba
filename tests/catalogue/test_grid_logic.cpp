// Card grid rules: filter folding, the sort orders, batches and paging, titles.
#include "core/item_text.h"
#include "catalogue/grid_logic.h"
#include "support/fake_panel.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Checks the rules that decide which cards a grid shows and in what order. Short film records are
// parsed into items, run through filter_and_sort, and compared by name or id. One test also sorts
// a larger generated catalogue twice, as items and as JSON records, and expects the same order
// from both. The remaining tests call small functions for sort options, batch ranges, paging and
// row titles, which depend on nothing but their arguments.
ItemVector items_of(const char* json_text) {
    ItemVector out;
    for (const ordered_json& rec : ordered_json::parse(json_text)) out.push_back(ContentItem::from_json(rec));
    return out;
}

// `items` is dereferenced without a check, so the list must exist even when the filter finds
// nothing; the "xyz" case relies on that.
QStringList names(const ItemList& items) {
    QStringList out;
    for (const ContentItem& it : *items) out << it.name;
    return out;
}

// Ids follow the list order, so "default" must give 1 to 5. The set holds two equal ratings, two
// unusable ones ("" and "N/A"), one name without a year, and years with and without brackets.
const char* kFilms = R"J([
    {"type":"vod","id":1,"name":"Çılgın Yaz (2015)","rating":"7.1"},
    {"type":"vod","id":2,"name":"Ağır Roman 1997","rating":"8.4"},
    {"type":"vod","id":3,"name":"Işıklar (2021)","rating":""},
    {"type":"vod","id":4,"name":"Bahçe","rating":"8.4"},
    {"type":"vod","id":5,"name":"Café Society (2016)","rating":"N/A"}])J";

}  // namespace

TEST(GridFilter, FoldsCaseTurkishLettersAndAccents) {
    const ItemVector films = items_of(kFilms);
    struct Case {
        const char* typed;
        QStringList shown;
    };
    // "201" shows that digits are matched as part of the name: it finds 2015 and 2016 but not
    // 2021. An empty text keeps the whole list.
    const Case cases[] = {
        {"", {"Çılgın Yaz (2015)", "Ağır Roman 1997", "Işıklar (2021)", "Bahçe", "Café Society (2016)"}},
        {"cilgin", {"Çılgın Yaz (2015)"}},
        {"ÇILGIN", {"Çılgın Yaz (2015)"}},
        {"agir", {"Ağır Roman 1997"}},
        {"isik", {"Işıklar (2021)"}},
        {"cafe", {"Café Society (2016)"}},
        {"  bahce ", {"Bahçe"}},
        {"201", {"Çılgın Yaz (2015)", "Café Society (2016)"}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const FilteredPool pool = filter_and_sort(films, QString::fromUtf8(c.typed), "default");
        EXPECT_EQ(names(pool.items), c.shown);
        // The pool reports the query it used; blanks alone must count as no query.
        EXPECT_EQ(pool.query.isEmpty(), QString::fromUtf8(c.typed).trimmed().isEmpty());
    }
}

TEST(GridSort, OrdersOfTheSortBox) {
    const ItemVector films = items_of(kFilms);
    struct Case {
        const char* mode;
        std::vector<int> ids;
    };
    // For rating_desc, 4 and 2 share 8.4 and "Bahçe" goes before "Ağır Roman" because the name
    // runs downwards too; 1 follows with 7.1, then the unrated 3 and 5. For rating_asc the tie
    // turns round, but the unrated films still come last, so one order isn't the other reversed.
    const Case cases[] = {
        {"default", {1, 2, 3, 4, 5}},
        {"name_asc", {2, 4, 5, 1, 3}},
        {"name_desc", {3, 1, 5, 4, 2}},
        {"rating_desc", {4, 2, 1, 3, 5}},  // equal ratings: name descending; no rating last
        {"rating_asc", {1, 2, 4, 5, 3}},   // rated first; equal ratings by name
        {"year_desc", {3, 5, 1, 2, 4}},
        {"year_asc", {2, 1, 5, 3, 4}},     // years from the names; none last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const FilteredPool pool = filter_and_sort(films, "", QString::fromLatin1(c.mode));
        std::vector<int> ids;
        for (const ContentItem& it : *pool.items) ids.push_back(it.id.get<int>());
        EXPECT_EQ(ids, c.ids);
    }
}

// The grid's orders are those of sort_stream_items, over a generated catalogue
// and the odd records other pages hand over.
TEST(GridSort, SameOrdersAsSortStreamItems) {
    const test::PanelCatalogue cat = test::generate_catalogue(0, 400, 300, 3);
    ItemVector items;
    std::vector<ordered_json> records;
    // Each item goes into both vectors at the same position. The sorts return indices, so the
    // results can only be compared while the two stay in step.
    auto add = [&](const ContentItem& it) {
        items.push_back(it);
        records.push_back(it.to_json());
    };
    const auto vod = PanelList::from_json(cat.vod_streams);
    for (const PanelRecord r : *vod) add(build_category_item(r, "vod", "1"));
    const auto series = PanelList::from_json(cat.series);
    for (const PanelRecord r : *series) add(build_index_item(r, "series"));
    // Records with gaps: no name, a `year` that differs from the one in the name, a rating of "0"
    // beside rating_5based, and a name that is a number. The test doesn't say where they belong,
    // just that both sorts agree.
    for (const char* extra : {R"J({"type":"vod","id":1})J", R"J({"type":"episode","id":"2","name":"Pilot 1999","year":"2004"})J",
                              R"J({"type":"vod","name":"Yıldız","rating":"0","rating_5based":3.5})J",
                              R"J({"type":"vod","name":17,"rating":"x"})J"})
        add(ContentItem::from_json(ordered_json::parse(extra)));
    for (const char* mode : {"name_asc", "name_desc", "rating_desc", "rating_asc", "year_desc", "year_asc", "default"}) {
        SCOPED_TRACE(mode);
        const auto a = sort_item_indices(items, mode), b = sort_stream_indices(records, mode);
        // Equal index lists also mean that ties are broken alike, not only that the sort keys
        // match.
        EXPECT_EQ(a, b);
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                // Prints the first pair that differs and stops, since one shifted entry makes the
                // rest of the list differ too.
                ADD_FAILURE() << "at " << i << ": " << records[a[i]].dump() << " vs " << records[b[i]].dump();
                break;
            }
    }
}

// Live channels get no rating or year orders. The lists are compared whole, so the order of the
// choices is fixed as well.
TEST(GridSort, LiveOffersThreeOrders) {
    QStringList live, vod;
    for (const SortOption& o : sort_options_for_mode("live")) live << o.value;
    for (const SortOption& o : sort_options_for_mode("search")) vod << o.value;
    EXPECT_EQ(live, (QStringList{"default", "name_asc", "name_desc"}));
    EXPECT_EQ(vod, (QStringList{"default", "name_asc", "name_desc", "rating_desc", "rating_asc", "year_desc",
                                "year_asc"}));
}

TEST(GridBatches, SixtyAtATime) {
    struct Case {
        int pool, rendered;
        int begin, end;
    };
    // `begin` is the number already rendered, cut to the pool size, and `end` lies at most 60
    // further: 120 of 150 gives 120 to 150. `end` is exclusive, so equal values mean nothing is
    // left. With 40 rendered and a pool of 10, the range is the empty 10 to 10 and doesn't run
    // backwards.
    const Case cases[] = {{0, 0, 0, 0}, {61, 0, 0, 60}, {61, 60, 60, 61}, {61, 61, 61, 61},
                          {60, 60, 60, 60}, {150, 120, 120, 150}, {10, 40, 10, 10}};
    for (const Case& c : cases) {
        const BatchRange r = next_batch(c.pool, c.rendered);
        EXPECT_EQ(r.begin, c.begin) << c.pool << "/" << c.rendered;
        EXPECT_EQ(r.end, c.end) << c.pool << "/" << c.rendered;
    }
}

// On a range of 1000 paging starts at 750, that value included. A range of 0 needs its own answer:
// position 0 is then also the end, and a short grid would count as scrolled to the bottom.
TEST(GridBatches, PagingNearTheEnd) {
    EXPECT_FALSE(should_page(0, 0, false));  // no scroll range
    EXPECT_FALSE(should_page(749, 1000, false));
    EXPECT_TRUE(should_page(750, 1000, false));
    EXPECT_TRUE(should_page(1000, 1000, false));
    EXPECT_FALSE(should_page(1000, 1000, true));  // the episode view never pages
}

TEST(GridTitles, Texts) {
    // The last argument picks the form: false gives one count, true gives shown and total, even
    // when nothing is shown.
    EXPECT_EQ(grid_row_title("AKSİYON", 3, 3, false), "AKSİYON (3)");
    EXPECT_EQ(grid_row_title("AKSİYON", 0, 12, true), "AKSİYON (0 / 12)");
    // The name is reduced to its kind, so "Yerli" is gone, and "i" becomes the dotted "İ", which
    // plain upper-casing would turn into "I".
    EXPECT_EQ(search_row_title_name("Yerli Diziler"), "ARAMA: DİZİLER");  // Turkish capitals
    EXPECT_EQ(search_row_title_name("Canlı TV"), "ARAMA: TV");
    EXPECT_EQ(search_row_title_name("Live TV"), "ARAMA: TV");
    EXPECT_EQ(search_row_title_name(""), "ARAMA: SONUÇLAR");
    // Symbols and blanks go from both ends. The blank after the first escape is needed: a hex
    // escape takes as many hex digits as follow, so it would swallow the "F" of "Filmler".
    EXPECT_EQ(strip_category_decor(QString::fromUtf8(" \xF0\x9F\x8E\xAC Filmler \xE2\x99\xA5 ")), "Filmler");
    // Both sides are folded, so "turk" finds "Türk"; an empty query matches any row.
    EXPECT_TRUE(category_row_matches("Türk Dizileri", "turk"));
    EXPECT_TRUE(category_row_matches("Haber", ""));
    EXPECT_FALSE(category_row_matches("Haber", "spor"));
}
