// The whole-catalogue index, the shared tables and the panel requests behind them.
#include "core/api.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/grid_logic.h"
#include "core/panel_text.h"
#include "support/fake_panel.h"
#include "support/panel_client.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::FakePanel;
using orvu::test::PanelFailure;

namespace {

// Parses with the JSON library's throwing parse, so a malformed literal ends the calling test with
// an exception instead of yielding an empty list.
std::shared_ptr<const PanelList> list_of(const char* json_text) {
    return PanelList::from_json(ordered_json::parse(json_text));
}

// Keeps the list's own order, so comparing the result checks order as well as content. It
// dereferences the list unchecked: callers must pass a non-null one.
QStringList names(const ItemList& items) {
    QStringList out;
    for (const ContentItem& it : *items) out << it.name;
    return out;
}

// Gives each test its own fake panel, filled with the small catalogue, and a client bound to it.
// Requests are recorded by the panel and can be read back with action_requests(), and failures set
// in one test do not reach the next.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        panel.set_catalogue(test::small_catalogue());
        api = test::panel_client(panel, dir, 2000);
    }
    // Members are destroyed in reverse order, so the client goes first, while the panel and the
    // directory it was built from still exist. Keep api declared last.
    test::ScopedAppDir dir;
    FakePanel panel;
    std::unique_ptr<XtreamAPI> api;
};

}  // namespace

TEST(ModeIndex, GroupsByCategoryInPanelOrder) {
    // Category ids come both as text ("2") and as a number (1), and one entry is not an object at
    // all. The five entries must give four items: "junk" is dropped without making the index fail,
    // and the items after it are still read.
    const auto list = list_of(R"J([{"name":"a","stream_id":1,"category_id":"2"},{"name":"b","stream_id":2,"category_id":1},
        "junk",{"name":"c","stream_id":3},{"name":"d","stream_id":4,"category_id":"2"}])J");
    const ModeIndex idx = build_mode_index(QStringLiteral("vod"), *list);
    EXPECT_TRUE(idx.ok);
    EXPECT_EQ(names(idx.all), (QStringList{"a", "b", "c", "d"}));
    // The two items of category 2 are not neighbours in the answer (first and last), yet they land
    // in one list in the order they came.
    EXPECT_EQ(names(idx.by_category.value("2")), (QStringList{"a", "d"}));
    EXPECT_EQ(names(idx.by_category.value("1")), (QStringList{"b"}));
    EXPECT_EQ(names(idx.by_category.value("0")), (QStringList{"c"}));  // no category id
    // The counts cover the "0" group too, and their sum, 1 + 1 + 2, equals the size of the whole
    // list.
    EXPECT_EQ(idx.counts, (std::map<QString, int>{{"0", 1}, {"1", 1}, {"2", 2}}));
}

TEST(CatalogueCacheTest, IndexReplacesOnlyTheIdsItSaw) {
    CatalogueCache cache;
    cache.store_category_items("vod", "1", make_item_list({ContentItem::from_json({{"name", "old1"}})}));
    cache.store_category_items("vod", "9", make_item_list({ContentItem::from_json({{"name", "kept"}})}));
    // This index has seen category 1 only, so "old1" gives way to "new1", while category 9, which
    // it says nothing about, keeps its stored list.
    const ModeIndex idx = build_mode_index("vod", *list_of(R"J([{"name":"new1","stream_id":1,"category_id":"1"}])J"));
    cache.apply_index(idx);
    EXPECT_EQ(names(*cache.category_items("vod", "1")), QStringList{"new1"});
    EXPECT_EQ(names(*cache.category_items("vod", "9")), QStringList{"kept"});
    // ItemList is used as a pointer here, so equality asks for the very list the index holds, not
    // for an equal copy.
    EXPECT_EQ(cache.all_items("vod"), idx.all);
    // Modes are kept apart: category 1 is stored for "vod" only, so asking for it under "series"
    // gives no value, which differs from a stored empty list.
    EXPECT_FALSE(cache.category_items("series", "1").has_value());

    ModeIndex failed;
    // Only the mode is set and ok keeps its default. The lists are unset too, so applying this
    // index would replace the good list with nothing if it were not refused.
    failed.mode = "vod";
    cache.apply_index(failed);  // a failed index stores nothing
    EXPECT_EQ(cache.all_items("vod"), idx.all);

    cache.clear();
    EXPECT_EQ(cache.all_items("vod"), nullptr);
    EXPECT_FALSE(cache.category_items("vod", "1").has_value());
}

TEST(CatalogueCacheTest, SearchStoreKeepsTheIndexList) {
    CatalogueCache cache;
    const ItemList from_index = make_item_list({ContentItem::from_json({{"name", "index"}})});
    cache.store_all_items("live", from_index);
    // A list with no items, but not a null one. What decides in the two calls below is whether the
    // mode already holds a list, not how long the offered one is.
    const WholeList from_search{make_item_list({}), nullptr};
    // The return value is the list in force after the call: "live" already has one, so the offered
    // list is passed over and the index's comes back. "vod" has none, so there the offered list
    // itself is returned.
    EXPECT_EQ(cache.store_all_items_if_empty("live", from_search).items, from_index);
    EXPECT_EQ(cache.store_all_items_if_empty("vod", from_search).items, from_search.items);
}

TEST_F(PanelFixture, WholeCatalogueIndex) {
    const ModeIndex idx = run_mode_index(*api, "vod");
    ASSERT_TRUE(idx.ok);
    EXPECT_EQ(idx.all->size(), 3u);
    EXPECT_EQ(idx.counts.at("12"), 2);
    EXPECT_EQ(idx.counts.at("7"), 1);
    // The whole catalogue is fetched with one request that carries no category; the grouping is
    // done on this side from each record's own category id.
    EXPECT_EQ(panel.action_requests("get_vod_streams").at(0).param("category_id"), "");
}

TEST_F(PanelFixture, FailedRequestsAreNotEmptyAnswers) {
    struct Case {
        const char* name;
        PanelFailure failure;
    };
    const Case cases[] = {{"status 500", PanelFailure::status_code(500)},
                          {"dropped", PanelFailure::dropped()},
                          {"not json", PanelFailure::body_text("<html>oops</html>")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure stays set for both calls below, and the next case replaces it. The index
        // reports it through ok, the category fetch by an optional without a value.
        panel.fail_action("get_vod_streams", c.failure);
        EXPECT_FALSE(run_mode_index(*api, "vod").ok);
        EXPECT_FALSE(fetch_category_items(*api, "vod", "12").has_value());
    }
    // Categories come from an action of their own, which needs its own failure; here the sign of
    // failure is a null list. The stream failure from the loop is still set until clear_failures()
    // below.
    panel.fail_action("get_vod_categories", PanelFailure::status_code(500));
    EXPECT_EQ(fetch_categories(*api, "vod"), nullptr);
    panel.clear_failures();

    // An empty answer is a real empty category.
    panel.fail_action("get_vod_streams", PanelFailure::body_text("[]", 200, "application/json"));
    // The body is "[]" with status 200: the optional has a value and the list in it has no items.
    // A caller can therefore show an empty category without taking it for a lost connection.
    const auto empty = fetch_category_items(*api, "vod", "12");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE((*empty)->empty());
    EXPECT_TRUE(run_mode_index(*api, "vod").ok);
}

TEST_F(PanelFixture, CategoryFetchBuildsCategoryItems) {
    const auto items = fetch_category_items(*api, "series", "30");
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(names(*items), QStringList{"Uzak Şehir"});
    // Two steps of dereferencing: the optional first, then the shared list inside it.
    EXPECT_EQ((**items)[0].category_id, "30");
    EXPECT_EQ(panel.action_requests("get_series").at(0).param("category_id"), "30");
    const CategoryList cats = fetch_categories(*api, "live");
    ASSERT_NE(cats, nullptr);
    EXPECT_EQ(cats->size(), 2u);
}

// The index keeps one stored form of a mode's items; the whole list, every
// category's list, search results and the grid's filtered and sorted pools
// share it. Each must read exactly as the items the builders make one by one
// (and as the same items held as plain values).
TEST(ModeIndex, SharedStoredListsReadAsTheirItems) {
    // The generated records are ordinary ones; the odd ones are added by hand below, so each
    // comparison runs over both.
    test::PanelCatalogue cat = test::generate_catalogue(200, 200, 200, 11);
    // Awkward records: text, fractional and huge ids, no name, escapes, a
    // picture list, a folder-less picture, a numeric category id.
    for (const char* extra : {
             R"J({"stream_id":"77","name":"Ş\u00f6l\"en\" \/ 4K","stream_icon":"a.png","category_id":5,"rating":"7,25"})J",
             R"J({"stream_id":12.5,"stream_icon":["http://img.example/x/1.jpg"],"rating":null,"container_extension":null})J",
             R"J({"stream_id":18446744073709551615,"name":"Büyük Kimlik (2001)","cover":"https://image.tmdb.org/t/p/w500/k.jpg"})J",
             R"J({"series_id":"s-1","name":"","backdrop_path":["/t/p/w1280/b.jpg"],"category_id":null})J",
             // The same raw text in the rating, the extension and the category:
             // each field reads its own text.
             R"J({"stream_id":300,"series_id":300,"name":"  Sekiz\t ","rating":"8","category_id":"8","stream_icon":" NULL "})J",
             R"J({"stream_id":301,"series_id":301,"name":"Bos","rating":"","container_extension":"","category_id":""})J",
             R"J({"stream_id":302,"series_id":302,"name":"Yine","rating":"8","container_extension":"8","category_id":"8"})J",
             // Pictures refused and taken, with escapes; ids as a second start reads them.
             R"J({"stream_id":200.0,"series_id":" 205 ","name":"\u00c7ay","stream_icon":"http:\/\/img.example\/None",
                  "cover":"x\/placeholder.png","cover_big":" http:\/\/img.example\/c\/b.jpg ","logo":"\/l.png",
                  "movie_image":"http:\/\/img.example\/\u00e7\/m.jpg","backdrop":"\/b\/d.jpg"})J",
             // Addresses read without unescaping them whole, and those that are not.
             R"J({"stream_id":304,"series_id":304,"name":"Kac","stream_icon":"http:\/\/img.example\/p\/None",
                  "cover":"http:\/\/img.example\/p\/placeholder.png","cover_big":"http:\/\/img.example\/a\\\/b\/c.jpg",
                  "logo":"http:\/\/img.example\/l\/x.png ","backdrop_path":"http:\/\/img.example\/d\/\u00e7.jpg"})J",
             R"J({"stream_id":305,"series_id":305,"name":"Son","stream_icon":"http:\/\/img.example\/k\/","cover":"\/",
                  "cover_big":"img.example\/\u0130\/r.jpg","logo":"/plain/l.png","backdrop":"\/b\/d.jpg\t"})J",
             R"J({"stream_id":306,"series_id":306,"name":"Yol","stream_icon":"http:\/\/img.example\/p\/k.jpg",
                  "cover":"http:\/\/img.example\/p\/k.jpg","logo":"http:\/\/img.example\/p\/k.jpg"})J",
             R"J({"stream_id":-7,"series_id":-7,"name":"A\u0130B","stream_icon":["  none "],"cover":"n\u00fcll",
                  "cover_big":"http:\/\/img.example\/null","logo":"L","rating":"7,25"})J"}) {
        // Each odd record goes into all three lists, whatever id field it has. The first has only
        // a stream_id and is still read as a series, so a missing id is covered as well.
        for (auto* list : {&cat.live_streams, &cat.vod_streams, &cat.series})
            list->push_back(test::panel_json::parse(extra));
    }
    for (auto* list : {&cat.live_streams, &cat.vod_streams, &cat.series}) {
        test::panel_json r;
        // The name below is 320 + 5 = 325 characters long. One such record is added to each list,
        // so clipping is compared in each mode.
        r["stream_id"] = r["series_id"] = 303;
        r["name"] = std::string(320, 'a') + " Uzun";  // clipped to the longest name kept
        list->push_back(r);
    }
    const std::pair<const char*, const test::panel_json*> kinds[] = {
        {"live", &cat.live_streams}, {"vod", &cat.vod_streams}, {"series", &cat.series}};
    // Compares items by their full JSON form, so a difference in any exported field shows.
    // Equality of ordered_json also depends on the order of the keys.
    auto json_of = [](const ItemSeq& items) {
        std::vector<ordered_json> out;
        for (const ContentItem& it : items) out.push_back(it.to_json());
        return out;
    };
    for (const auto& [mode_name, records] : kinds) {
        const QString mode = QString::fromLatin1(mode_name);
        const auto list = PanelList::from_json(*records);
        const ModeIndex idx = build_mode_index(mode, *list);
        ItemVector one_by_one;
        // The reference: each record built alone into a plain value, with no storage shared
        // between items. The shared lists below are measured against it.
        for (const auto& r : *records) one_by_one.push_back(build_index_item(r, mode));
        ASSERT_EQ(json_of(*idx.all), json_of(ItemSeq(one_by_one))) << mode_name;
        // The same records as a PHP panel writes them ("\/", "\u00e7").
        const PanelAnswer escaped = parse_panel_answer(test::php_escape_json(records->dump()));
        // Must stop the test here, since the next line dereferences the parsed list.
        ASSERT_EQ(escaped.kind, PanelAnswer::Kind::Array);
        EXPECT_EQ(json_of(*build_mode_index(mode, *escaped.list).all), json_of(ItemSeq(one_by_one))) << mode_name;

        for (auto c = idx.by_category.constBegin(); c != idx.by_category.constEnd(); ++c) {
            // The expected list is filtered from the reference in panel order, so an item in the
            // wrong group, or in the wrong place within it, fails.
            ItemVector expected;
            for (const ContentItem& it : one_by_one)
                if (it.category_id == c.key()) expected.push_back(it);
            EXPECT_EQ(json_of(*c.value()), json_of(ItemSeq(expected))) << mode_name << " category " << c.key().toStdString();
        }

        for (const char* q : {"a", "ol", "kimlik", "zzz"}) {
            // Category 5 is the one the first odd record gives as a number, so the set has to
            // match the text form of that id.
            const std::set<QString> adult = {QStringLiteral("5")};
            // The left search runs over the shared list with the index's prepared keys, the right
            // one over plain values without them. Both must find the same items in the same order.
            // The keys stay owned by idx, which outlives the call.
            EXPECT_EQ(json_of(*search_items(*idx.all, q, adult, idx.keys.get())),
                      json_of(*search_items(one_by_one, q, adult)))
                << mode_name << " " << q;
        }
        // Seven orders times three filters make 21 combinations for each mode. The full sequence
        // is compared, so items that tie in the sort must also come out in the same order from
        // both forms.
        for (const char* sort : {"default", "name_asc", "name_desc", "rating_desc", "rating_asc", "year_desc", "year_asc"})
            for (const char* filter : {"", "e", "4k"})
                EXPECT_EQ(json_of(*filter_and_sort(idx.all, filter, sort).items),
                          json_of(*filter_and_sort(one_by_one, filter, sort).items))
                    << mode_name << " " << sort << " '" << filter << "'";

        ItemVector fetched;
        // A category fetch is told its category by the caller. The records carry other ids, such
        // as "8", or none, and both builders are given the same "9".
        for (const auto& r : *records) fetched.push_back(build_category_item(r, mode, QStringLiteral("9")));
        EXPECT_EQ(json_of(*build_category_list(*list, mode, QStringLiteral("9"))), json_of(ItemSeq(fetched)));
    }
}

// A whole-catalogue answer is indexed as it is read, a piece of records at a
// time; the index must be the one its list gives when held whole (as the
// offline copy is), through the panel request too, and stay so when a name
// late in the answer has to be cut first.
TEST(ModeIndex, AnAnswerIndexedAsItIsReadIsTheIndexOfItsList) {
    test::PanelCatalogue cat = test::generate_catalogue(3000, 3000, 1500, 5);
    test::panel_json long_name;
    long_name["stream_id"] = long_name["series_id"] = 99999;
    // 704 characters, put at the very end of the "vod" list, so the need to cut a name shows up
    // only after the records before it have been read.
    long_name["name"] = std::string(700, 'u') + " Son";
    long_name["category_id"] = "1";
    cat.vod_streams.push_back(long_name);
    test::FakePanel panel;
    panel.set_catalogue(cat);
    test::ScopedAppDir dir;
    const std::unique_ptr<XtreamAPI> client = test::panel_client(panel, dir, 5000);
    XtreamAPI& api = *client;

    // An ASSERT in this lambda returns from the lambda only, and the test goes on with its next
    // step. The sizes and key lists are asserted first because the loops after them index and
    // dereference both sides without checks.
    auto same = [](const ModeIndex& a, const ModeIndex& b) {
        EXPECT_TRUE(a.ok && b.ok);
        EXPECT_EQ(a.counts, b.counts);
        ASSERT_EQ(a.all->size(), b.all->size());
        for (size_t i = 0; i < a.all->size(); ++i) ASSERT_EQ((*a.all)[i].to_json(), (*b.all)[i].to_json()) << i;
        // With equal keys, the lookup by key below finds a list in b for each category of a.
        ASSERT_EQ(a.by_category.keys(), b.by_category.keys());
        for (auto c = a.by_category.constBegin(); c != a.by_category.constEnd(); ++c) {
            const ItemList other = b.by_category.value(c.key());
            ASSERT_EQ(c.value()->size(), other->size());
            for (size_t i = 0; i < other->size(); ++i) EXPECT_EQ((*c.value())[i].to_json(), (*other)[i].to_json());
        }
        for (const char* q : {"a", "son", "zzz"})
            EXPECT_EQ(search_items(*a.all, q, {}, a.keys.get())->size(), search_items(*b.all, q, {}, b.keys.get())->size());
    };
    for (const char* mode_name : {"live", "vod", "series"}) {
        SCOPED_TRACE(mode_name);
        const QString mode = QString::fromLatin1(mode_name);
        const std::string action = mode == "live" ? "get_live_streams" : mode == "vod" ? "get_vod_streams" : "get_series";
        // A copy of its own, because the decoding below changes the text in place.
        std::string body = panel.answer_text(action);
        // The limit is 600 × 1024 = 614,400 bytes. A smaller generated catalogue would stop the
        // test here instead of letting it pass without reading in pieces.
        ASSERT_GT(body.size(), size_t(600) << 10);  // long enough to be read in pieces
        // Has to come before both readings: the held list and the piecewise index start from the
        // same decoded text, so a difference can only come from the way it is read.
        decode_panel_json_text(body);
        const PanelAnswer whole = parse_clipped_panel_answer(body);
        ASSERT_EQ(whole.kind, PanelAnswer::Kind::Array);
        const ModeIndex held = build_mode_index(mode, *whole.list);
        const std::optional<ModeIndex> read = index_answer(mode, body);
        ASSERT_TRUE(read.has_value());
        same(*read, held);
        // The same comparison through a real request to the fake panel, where the client fetches
        // and prepares the answer itself.
        same(run_mode_index(api, mode), held);
    }
    // Text that is not a JSON array gives no index at all, rather than an index with no items.
    EXPECT_FALSE(index_answer("vod", "<html>503</html>").has_value());
}
