// Global search over the whole-catalogue lists: folding, presets, parental
// filtering and lists fetched by the search itself.
#include "core/api.h"
#include "core/item_text.h"
#include "core/settings_manager.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/search_presets.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace orvu;

namespace {

// Builds a category list with one object per pair, in the order given. The ids are strings, as in
// the stream rows of the fixture, so {"10", "Aksiyon Filmleri"} pairs with a row whose
// "category_id" is "10".
ordered_json cats_of(std::initializer_list<std::pair<const char*, const char*>> rows) {
    ordered_json out = ordered_json::array();
    for (const auto& [id, name] : rows) out.push_back({{"category_id", id}, {"category_name", name}});
    return out;
}

// A small catalogue per mode, served by counting fake sources.
struct Fixture {
    std::map<QString, ordered_json> streams;
    std::map<QString, ordered_json> categories;
    // The call counts get an entry only when a source is called for that mode. A mode that was
    // never asked for is therefore missing from the map, which lets a test compare the whole map
    // or check that it is empty.
    std::map<QString, int> fetch_all_calls;
    std::map<QString, int> fetch_cat_calls;
    // Read each time the whole-catalogue source is called, so a test can switch it between two
    // searches. While it is set, the source returns a default ItemFetch without touching ok or
    // items.
    bool fail_all = false;

    Fixture() {
        // The rows are picked so that one list serves several tests. Names come in Turkish and in
        // plain spelling, "Gece Yarısı 4K" matches 4K by its name alone, category "99" is the
        // adult one, and the trailing string is no object and must be skipped.
        streams["vod"] = ordered_json::parse(R"J([
            {"name":"Kara Şövalye","stream_id":1,"category_id":"10"},
            {"name":"Türkçe Dublaj: Hızlı Takip","stream_id":2,"category_id":"11"},
            {"name":"Turkce dublaj Ejderha","stream_id":3,"category_id":"12"},
            {"name":"Amélie","stream_id":4,"category_id":"13"},
            {"name":"Gece Yarısı 4K","stream_id":5,"category_id":"11"},
            {"name":"Yasak İçerik","stream_id":6,"category_id":"99"},
            "not a record"])J");
        categories["vod"] = cats_of({{"10", "Aksiyon Filmleri"}, {"11", "Komedi"}, {"12", "UHD Sinema"},
                                     {"13", "Dram"}, {"99", "XXX Adult"}});
        streams["series"] = ordered_json::parse(R"J([
            {"name":"Sokak Savaşçısı","series_id":20,"category_id":"30"},
            {"name":"Yerli Hikaye","series_id":21,"category_id":"31"}])J");
        categories["series"] = cats_of({{"30", "ACTION SERIES"}, {"31", "Yerli Diziler"}});
        streams["live"] = ordered_json::parse(R"J([
            {"name":"TRT Spor","stream_id":40,"category_id":"50"},
            {"name":"Kara Kanal","stream_id":41,"category_id":"51"}])J");
        categories["live"] = cats_of({{"50", "Spor"}, {"51", "Ulusal"}});
    }

    // The lambdas hold a pointer to this fixture, so it must outlive the returned sources and stay
    // where it is. They read the maps when called, so edits to streams or categories made before a
    // search take effect.
    SearchSources sources() {
        SearchSources s;
        s.fetch_all = [this](const QString& mode) {
            ++fetch_all_calls[mode];
            ItemFetch f;
            if (fail_all) return f;
            f.ok = true;
            f.items = PanelList::from_json(streams[mode]);
            return f;
        };
        s.fetch_categories = [this](const QString& mode) -> CategoryList {
            ++fetch_cat_calls[mode];
            // Hands out a new copy on each call, so a list already given to the search does not
            // change when a test edits the fixture later.
            return std::make_shared<const ordered_json>(categories[mode]);
        };
        // This is the real name test, not a fake, so the parental tests depend on category names
        // such as "XXX Adult" being recognised by the settings code.
        s.is_adult = [](const QString& name) { return SettingsManager::is_adult_name(name); };
        return s;
    }
};

// Keeps the order of the list, so comparisons with an expected QStringList check order as well as
// content. The list pointer must not be null.
QStringList names(const ItemList& items) {
    QStringList out;
    for (const ContentItem& it : *items) out << it.name;
    return out;
}

// Folds the typed text before it goes into the request, so run_search gets the query in the same
// form as the item keys. The preset stays at its default.
SearchRequest plain(const char* text, bool parental = false) {
    SearchRequest r;
    r.query = _normalize_text(QString::fromUtf8(text));
    r.parental_active = parental;
    return r;
}

SearchRequest preset(const char* key, bool parental = false) {
    SearchRequest r;
    // The key must belong to one of the quick genres, because the lookup result is dereferenced at
    // once.
    r.preset = quick_genre(QString::fromLatin1(key))->preset;
    r.parental_active = parental;
    return r;
}

}  // namespace

// Each row pairs typed text with the films it must find. "hizli" finds "Hızlı Takip" because both
// sides fold to the same key, and "Türkçe" and "turkce" find the same two films whichever spelling
// the film uses.
TEST(Search, FoldsCaseTurkishLettersAndAccents) {
    struct Case {
        const char* typed;
        QStringList vod;
    };
    const Case cases[] = {
        {"kara sovalye", {"Kara Şövalye"}},
        {"KARA ŞÖVALYE", {"Kara Şövalye"}},
        {"Türkçe Dublaj", {"Türkçe Dublaj: Hızlı Takip", "Turkce dublaj Ejderha"}},
        {"turkce dublaj", {"Türkçe Dublaj: Hızlı Takip", "Turkce dublaj Ejderha"}},
        {"hizli", {"Türkçe Dublaj: Hızlı Takip"}},
        {"amelie", {"Amélie"}},
        {"  yarısı  ", {"Gece Yarısı 4K"}},
        {"icerik", {"Yasak İçerik"}},
        {"zzz", {}},
    };
    // The cache is shared by the rows, so after the first search the later queries run over lists
    // already held in memory.
    Fixture f;
    CatalogueCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const SearchResults r = run_search(cache, plain(c.typed), f.sources());
        EXPECT_EQ(names(r.at("vod_res")), c.vod);
    }
}

// "kara" occurs in one film and one channel but in no series, so one query shows both filled and
// empty tabs. The empty tab must still be present with a list, since at() would throw on a missing
// key.
TEST(Search, ResultsAreSearchItemsInListOrderAcrossModes) {
    Fixture f;
    CatalogueCache cache;
    const SearchResults r = run_search(cache, plain("kara"), f.sources());
    EXPECT_EQ(names(r.at("vod_res")), QStringList{"Kara Şövalye"});
    EXPECT_EQ(names(r.at("live_res")), QStringList{"Kara Kanal"});
    EXPECT_TRUE(r.at("series_res")->empty());
    const ordered_json rec = r.at("live_res")->at(0).to_json();
    // The source row has "category_id":"51", but the item handed to the results leaves it out and
    // carries its mode and folded name instead.
    EXPECT_FALSE(rec.contains("category_id"));
    EXPECT_EQ(rec["type"], "live");
    EXPECT_EQ(rec["_norm_name"], "kara kanal");
}

TEST(Search, BeforeTheIndexTheSearchFetchesAndStores) {
    Fixture f;
    CatalogueCache cache;
    run_search(cache, plain("a"), f.sources());
    // Comparing the whole map shows one fetch for each mode and also that no other mode was asked
    // for.
    EXPECT_EQ(f.fetch_all_calls, (std::map<QString, int>{{"vod", 1}, {"series", 1}, {"live", 1}}));
    ASSERT_NE(cache.all_items("vod"), nullptr);
    EXPECT_EQ(cache.all_items("vod")->size(), 6u);  // the non-record entry is skipped
    EXPECT_EQ(cache.all_items("vod")->at(0).norm_name, "kara sovalye");
    EXPECT_TRUE(f.fetch_cat_calls.empty());  // no keywords, no parental control: no category list needed

    run_search(cache, plain("e"), f.sources());
    EXPECT_EQ(f.fetch_all_calls["vod"], 1);  // served from memory

    // A later index result replaces the list the search stored.
    ModeIndex idx = build_mode_index("vod", *PanelList::from_json(ordered_json::parse(R"J([{"name":"Yeni","stream_id":9}])J")));
    // The source would still return the old fixture rows, which hold no "Yeni", so the hit below
    // can only come from the list put in by apply_index.
    cache.apply_index(idx);
    EXPECT_EQ(names(run_search(cache, plain("yeni"), f.sources()).at("vod_res")), QStringList{"Yeni"});
}

TEST(Search, FailedWholeCatalogueIsAskedAgain) {
    Fixture f;
    f.fail_all = true;
    CatalogueCache cache;
    EXPECT_TRUE(run_search(cache, plain("kara"), f.sources()).at("vod_res")->empty());
    EXPECT_EQ(cache.all_items("vod"), nullptr);  // not taken for an empty catalogue
    f.fail_all = false;
    EXPECT_EQ(names(run_search(cache, plain("kara"), f.sources()).at("vod_res")), QStringList{"Kara Şövalye"});
    // One call failed and one succeeded. A stored failure would have left the count at 1 and the
    // second search empty.
    EXPECT_EQ(f.fetch_all_calls["vod"], 2);
}

TEST(Search, ParentalControlLeavesOutAdultCategories) {
    Fixture f;
    CatalogueCache cache;
    EXPECT_EQ(names(run_search(cache, plain("yasak"), f.sources()).at("vod_res")), QStringList{"Yasak İçerik"});
    // The same cache and query as above, now with parental control on: the item is in category
    // "99", so its category name has to be looked up and the film drops out.
    EXPECT_TRUE(run_search(cache, plain("yasak", true), f.sources()).at("vod_res")->empty());
    // Stored category lists are used when present; fetched ones are not stored.
    EXPECT_EQ(f.fetch_cat_calls["vod"], 1);
    EXPECT_EQ(cache.categories("vod"), nullptr);
    // With the list now in the cache, the next filtered search must not call the category source,
    // so its count stays at 1.
    cache.store_categories("vod", std::make_shared<const ordered_json>(f.categories["vod"]));
    EXPECT_TRUE(run_search(cache, plain("yasak", true), f.sources()).at("vod_res")->empty());
    EXPECT_EQ(f.fetch_cat_calls["vod"], 1);
}

TEST(Search, QuickGenrePresets) {
    struct Case {
        const char* key;
        QStringList vod, series, live;
    };
    // Expected names stand in list order, not by kind of match. For 4K the category match "Turkce
    // dublaj Ejderha" precedes the name match "Gece Yarısı 4K" because it is the third row and the
    // other the fifth.
    const Case cases[] = {
        {"genre_action", {"Kara Şövalye"}, {"Sokak Savaşçısı"}, {}},
        {"genre_local_series", {}, {"Yerli Hikaye"}, {}},
        {"genre_comedy", {"Türkçe Dublaj: Hızlı Takip", "Gece Yarısı 4K"}, {}, {}},
        // by category name ("UHD Sinema") or by item name ("... 4K")
        {"genre_4k_movies", {"Turkce dublaj Ejderha", "Gece Yarısı 4K"}, {}, {}},
        {"genre_sports_channels", {}, {}, {"TRT Spor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new fixture and cache for each row, so the fetch counts checked at the end start from
        // nothing.
        Fixture f;
        CatalogueCache cache;
        const SearchResults r = run_search(cache, preset(c.key), f.sources());
        EXPECT_EQ(names(r.at("vod_res")), c.vod);
        EXPECT_EQ(names(r.at("series_res")), c.series);
        EXPECT_EQ(names(r.at("live_res")), c.live);
        // Modes without keywords are passed over before anything is fetched.
        const SearchPreset& p = quick_genre(c.key)->preset;
        // A mode that was passed over has no entry, and [] then yields 0, which is the count
        // expected for it.
        for (const QString& mode : {QStringLiteral("vod"), QStringLiteral("series"), QStringLiteral("live")})
            EXPECT_EQ(f.fetch_all_calls[mode], p.skips(mode) ? 0 : 1) << mode.toStdString();
    }
}

// Category "99" is renamed to "Adult Action" so that it matches the action keywords itself.
// Without parental control its two films are found; with it only the film from category "10" is
// left.
TEST(Search, PresetsNeverMatchAdultCategories) {
    Fixture f;
    f.categories["vod"] = cats_of({{"10", "Aksiyon Filmleri"}, {"99", "Adult Action"}});
    // Appended after the other rows, including the one that is no record, so "Gizli" comes last in
    // the expected list.
    f.streams["vod"].push_back({{"name", "Gizli"}, {"stream_id", 7}, {"category_id", "99"}});
    CatalogueCache cache;
    EXPECT_EQ(names(run_search(cache, preset("genre_action"), f.sources()).at("vod_res")),
              (QStringList{"Kara Şövalye", "Yasak İçerik", "Gizli"}));
    EXPECT_EQ(names(run_search(cache, preset("genre_action", true), f.sources()).at("vod_res")),
              QStringList{"Kara Şövalye"});
}

// The scan over the keys laid back to back finds what the per-item test finds.
TEST(Search, KeyBlockScanAgreesWithPerItemTest) {
    // Neighbouring names can spell a query that neither contains: "dab" appears only where "cd"
    // meets "abc". The empty name and the repeated "ab" check that hits are still assigned to the
    // right item.
    ItemVector items;
    for (const char* n : {"ab", "cd", "abc", "", "bcab", "c", "ab"})
        items.push_back(ContentItem::from_json({{"name", n}}));
    const SearchKeysPtr keys = SearchKeys::build(items);
    ASSERT_NE(keys, nullptr);
    for (const char* q : {"ab", "bc", "b", "c", "abc", "bca", "dab", "x", "cab"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(names(search_items(items, q, {}, keys.get())), names(search_items(items, q, {})));
    }
    // Keys in other scripts are in the block too; a query is found where a
    // character begins (the second byte of "я" is the first of none).
    for (const char* n : {"Россия 24", "Дом", "東京 物語", "مسلسل الحب", "ая"})
        items.push_back(ContentItem::from_json({{"name", n}}));
    // The keys are built again because items has grown; the earlier block covers only the first
    // seven names.
    const SearchKeysPtr all = SearchKeys::build(items);
    ASSERT_NE(all, nullptr);
    for (const char* q : {"россия", "я 2", "物語", "東", "الحب", "ab", "\x8f", "дом", "я"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(names(search_items(items, QString::fromUtf8(q), {}, all.get())),
                  names(search_items(items, QString::fromUtf8(q), {})));
    }
    // The comparisons above would also hold if both ways found nothing, so this one pins an actual
    // hit.
    EXPECT_EQ(names(search_items(items, QString::fromUtf8("россия"), {}, all.get())), QStringList{"Россия 24"});
}

TEST(Search, SearchDataTables) {
    EXPECT_EQ(POPULAR_SEARCHES(), (QStringList{"Netflix", "Marvel", "Disney", "Türkçe Dublaj", "Harry Potter",
                                               "Star Wars", "Yerli Film"}));
    QStringList keys, icons, tabs;
    for (const QuickGenre& g : SEARCH_QUICK_GENRES()) {
        keys << g.label_key;
        icons << g.icon;
        tabs << g.preset.first_tab;
    }
    // Compared as a whole list, so reordering the genres fails here as well as adding or removing
    // one.
    EXPECT_EQ(keys, (QStringList{"genre_action", "genre_local_series", "genre_comedy", "genre_4k_movies",
                                 "genre_sports_channels"}));
    EXPECT_EQ(icons, (QStringList{"zap", "tv", "smile", "film", "trophy"}));
    EXPECT_EQ(tabs, (QStringList{"vod_res", "series_res", "vod_res", "vod_res", "live_res"}));
    // Keywords are in search-key form already.
    for (const QuickGenre& g : SEARCH_QUICK_GENRES())
        for (const auto& m : {g.preset.categories, g.preset.names})
            for (const auto& [mode, words] : m)
                for (const QString& w : words) EXPECT_EQ(_normalize_text(w), w);
}

TEST(Search, ResultsOpenTheFirstTabThatFoundSomething) {
    // Makes n items named "x0", "x1" and so on. Only the number matters, and 0 gives an empty list
    // rather than a null one.
    auto items = [](int n) {
        ItemVector seq;
        for (int i = 0; i < n; ++i) seq.push_back(ContentItem::from_json({{"name", "x" + std::to_string(i)}}));
        return make_item_list(std::move(seq));
    };
    auto results = [&](int vod, int series, int live) {
        return SearchResults{{"vod_res", items(vod)}, {"series_res", items(series)}, {"live_res", items(live)}};
    };
    struct Case {
        const char* current;
        SearchResults found;
        const char* target;
    };
    // When the current tab is empty, vod is tried first, then series, then live: with 0, 2 and 6
    // hits the series tab wins over the fuller live tab. In the last row a missing tab and a null
    // list both count as no hits.
    const Case cases[] = {
        {"vod_res", results(0, 0, 6), "live_res"},      // "Filmler (0)" gives way to "Canlı TV"
        {"vod_res", results(0, 2, 6), "series_res"},
        {"live_res", results(3, 0, 0), "vod_res"},
        {"series_res", results(3, 1, 0), "series_res"},  // a tab with results stays
        {"live_res", results(0, 0, 0), "live_res"},      // nothing anywhere: it stays
        {"", results(0, 0, 1), "live_res"},
        {"", results(0, 0, 0), "vod_res"},
        {"vod_res", SearchResults{{"series_res", items(1)}, {"live_res", nullptr}}, "series_res"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_target_tab(QString::fromLatin1(c.current), c.found), QString::fromLatin1(c.target)) << c.current;
}
