// The card record and its three builders.
#include "core/item_text.h"
#include "core/panel_records.h"
#include "catalogue/content_item.h"
#include "catalogue/item_list.h"
#include "support/fake_panel.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Feeds small JSON texts through PanelList into the category, index and search builders and
// compares the resulting card records as JSON. The index item is the source of the search item,
// and the category builder differs in taking its category id from the caller instead of the
// record. Saved records take another way in, ContentItem::from_json, which has to keep keys it
// does not know. Comparisons between ordered_json objects also depend on key order, so the
// expected texts fix the order in which to_json() writes its keys.
std::shared_ptr<const PanelList> list_of(const char* json_text) {
    return PanelList::from_json(ordered_json::parse(json_text));
}

}  // namespace

TEST(ContentItem, FilmKeysFromEachBuilder) {
    const auto list = list_of(R"J([{"name":"Kara Şövalye (2008)","stream_id":5001,"category_id":"12",
        "stream_icon":"","cover_big":"http://img.example.net/kara.jpg","rating":"8,16",
        "backdrop_path":["http://img.example.net/back.jpg"],"container_extension":"mkv"}])J");
    // The caller's category "99" wins over the record's own "12". The empty stream_icon is passed
    // over for cover_big, the first entry of backdrop_path becomes the backdrop, and the rating
    // "8,16" is read with its decimal comma and rounded to "8.2".
    const ContentItem cat = build_category_item((*list)[0], QStringLiteral("vod"), QStringLiteral("99"));
    const ContentItem idx = build_index_item((*list)[0], QStringLiteral("vod"));
    // Built from the index item, not from the panel record, so it can hold nothing that the index
    // item lacks. Its one difference is the missing category_id key.
    const ContentItem srch = build_search_item(idx);

    const ordered_json expected_cat = ordered_json::parse(R"J({"type":"vod","id":5001,"name":"Kara Şövalye (2008)",
        "ext":"mkv","artwork_url":"http://img.example.net/kara.jpg","backdrop_url":"http://img.example.net/back.jpg",
        "rating":"8.2","category_id":"99","_norm_name":"kara sovalye (2008)"})J");
    EXPECT_EQ(cat.to_json(), expected_cat);
    ordered_json expected_idx = expected_cat;
    expected_idx["category_id"] = "12";
    EXPECT_EQ(idx.to_json(), expected_idx);
    ordered_json expected_search = expected_cat;
    expected_search.erase("category_id");
    EXPECT_EQ(srch.to_json(), expected_search);
    EXPECT_TRUE(srch.to_json()["id"].is_number());  // the panel's type is kept
    // The id is a number in the JSON, yet id_string() gives it as text, so callers can compare ids
    // without knowing which type the panel sent.
    EXPECT_EQ(srch.id_string(), QStringLiteral("5001"));
}

TEST(ContentItem, SeriesAndLiveKeys) {
    const auto series = list_of(R"J([{"name":"Uzak Şehir","series_id":"7001","cover":"",
        "cover_big":"http://img.example.net/c.jpg","rating":7.94,"backdrop":"http://img.example.net/b.jpg"}])J");
    // series_id is text here and stays text. The numeric rating 7.94 becomes the text "7.9", the
    // plain "backdrop" key serves as the picture, and a record without a category lands in "0".
    const ContentItem s = build_index_item((*series)[0], QStringLiteral("series"));
    EXPECT_EQ(s.to_json(), ordered_json::parse(R"J({"type":"series","id":"7001","name":"Uzak Şehir",
        "artwork_url":"http://img.example.net/c.jpg","backdrop_url":"http://img.example.net/b.jpg","rating":"7.9",
        "category_id":"0","_norm_name":"uzak sehir"})J"));

    const auto live = list_of(R"J([{"name":"TRT Spor HD","stream_id":101,"stream_icon":"null",
        "logo":"http://logos.example.net/trt.png","rating":"9","category_id":1,"container_extension":"ts"}])J");
    // A stream_icon holding the word "null" counts as no picture, so the logo is used. For live
    // channels the rating key stays but is emptied, even though the record says "9", and the
    // container extension is dropped.
    const ContentItem l = build_category_item((*live)[0], QStringLiteral("live"), QStringLiteral("1"));
    const ordered_json j = l.to_json();
    EXPECT_EQ(j, ordered_json::parse(R"J({"type":"live","id":101,"name":"TRT Spor HD",
        "artwork_url":"http://logos.example.net/trt.png","rating":"","category_id":"1","_norm_name":"trt spor hd"})J"));
    EXPECT_FALSE(j.contains("ext"));
    EXPECT_FALSE(j.contains("backdrop_url"));
}

TEST(ContentItem, NamelessRecordPerBuilder) {
    struct Case {
        const char* mode;
        const char* fallback;
    };
    for (const Case& c : {Case{"vod", "Film"}, Case{"series", "Dizi"}, Case{"live", "Kanal"}}) {
        SCOPED_TRACE(c.mode);
        // One record carries both stream_id and series_id, so the same text has an id for each of
        // the three modes.
        const auto list = list_of(R"J([{"stream_id":1,"series_id":2,"name":null}])J");
        const ContentItem cat = build_category_item((*list)[0], QString::fromLatin1(c.mode), QStringLiteral("5"));
        EXPECT_EQ(cat.name, QString::fromLatin1(c.fallback));
        EXPECT_EQ(cat.norm_name, QString());  // shown with a fallback name, but no search key
        const ContentItem idx = build_index_item((*list)[0], QString::fromLatin1(c.mode));
        // The index builder leaves the name empty instead of using the fallback; the record also
        // has no category, hence "0" below.
        EXPECT_EQ(idx.name, QString());
        EXPECT_EQ(idx.category_id, QStringLiteral("0"));
    }
}

TEST(ContentItem, FilmExtensionDefaultsToMp4) {
    const auto list = list_of(R"J([{"name":"a","stream_id":1},{"name":"b","stream_id":2,"container_extension":""},
        {"name":"c","stream_id":3,"container_extension":"avi"}])J");
    // A missing extension and an empty one both end as "mp4"; a given one is kept.
    const char* expected[] = {"mp4", "mp4", "avi"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(build_index_item((*list)[i], QStringLiteral("vod")).ext, QString::fromLatin1(expected[i]));
}

// The builders over compact records give what the JSON builders give for the
// same records, over a realistic generated catalogue.
TEST(ContentItem, CompactAndJsonBuildersAgree) {
    const test::PanelCatalogue cat = test::generate_catalogue(300, 300, 300, 7);
    const std::pair<const char*, const test::panel_json*> kinds[] = {
        {"live", &cat.live_streams}, {"vod", &cat.vod_streams}, {"series", &cat.series}};
    for (const auto& [mode, records] : kinds) {
        const auto list = PanelList::from_json(*records);
        // Both sides are read with the same index below, so a record dropped by PanelList would
        // pair the wrong records. The sizes must match before the loop starts.
        ASSERT_EQ(list->size(), records->size());
        for (size_t i = 0; i < list->size(); ++i) {
            const QString m = QString::fromLatin1(mode);
            ASSERT_EQ(build_index_item((*list)[i], m).to_json(), build_index_item((*records)[i], m).to_json())
                << mode << " " << i;
            ASSERT_EQ(build_category_item((*list)[i], m, QStringLiteral("3")).to_json(),
                      build_category_item((*records)[i], m, QStringLiteral("3")).to_json());
        }
    }
}

TEST(ContentItem, ForeignRecordsRoundTrip) {
    const ordered_json episode = ordered_json::parse(R"J({"type":"episode","id":"9001","name":"1. Bölüm",
        "series_id":7001,"season":"1","ext":"mkv","_watched_at":1700000000})J");
    // This record has both id and series_id, and the id decides its identity. Keys without a
    // builder meaning, such as season and _watched_at, survive the round trip.
    const ContentItem it = ContentItem::from_json(episode);
    EXPECT_EQ(it.type, QStringLiteral("episode"));
    EXPECT_EQ(it.norm_name, QStringLiteral("1. bolum"));  // computed for filters
    // Converting to plain nlohmann::json sorts the keys, so this comparison ignores their order
    // and checks just keys and values.
    EXPECT_EQ(nlohmann::json(it.to_json()), nlohmann::json(episode));  // not added to the record
    EXPECT_EQ(it.value("season"), "1");
    EXPECT_EQ(it.identity(), QStringLiteral("9001"));

    // Without an id, identity() falls back to series_id and gives it as text.
    const ContentItem by_series = ContentItem::from_json(ordered_json::parse(R"J({"type":"series","series_id":55})J"));
    EXPECT_EQ(by_series.identity(), QStringLiteral("55"));
    // An array is not a record; the result has no key flags set instead of an error.
    EXPECT_EQ(ContentItem::from_json(ordered_json::array()).keys, 0);
}

// A record saved with a key of the rule before (letters outside ASCII
// dropped, runs of spaces kept) is found by its name again.
TEST(ContentItem, SavedRecordsGetTheirKeyFromTheName) {
    struct Case {
        const char* saved;
        const char* key;
    };
    // In each case the key follows from the name whatever was saved: "24" grows to "россия 24", an
    // empty key becomes "東京 物語", the double space in "mr  robot" shrinks to one, and a key that is
    // already right stays as it is.
    const Case cases[] = {
        {R"J({"type":"live","id":1,"name":"Россия 24","_norm_name":"24"})J", "россия 24"},
        {R"J({"type":"vod","id":2,"name":"東京 物語","_norm_name":""})J", "東京 物語"},
        {R"J({"type":"vod","id":3,"name":"Mr  Robot","_norm_name":"mr  robot"})J", "mr robot"},
        {R"J({"type":"vod","id":4,"name":"Kara Şövalye","_norm_name":"kara sovalye"})J", "kara sovalye"},
    };
    for (const Case& c : cases) {
        const ordered_json saved = ordered_json::parse(c.saved);
        const ContentItem it = ContentItem::from_json(saved);
        EXPECT_EQ(it.norm_name, QString::fromUtf8(c.key)) << c.saved;
        // The search text goes through the same normalizing as the stored key. With a stale key
        // such as "24" the full name would not be found in it.
        EXPECT_TRUE(ItemSeq(ItemVector{it}).key_contains(0, _normalize_text(it.name), {})) << c.saved;
        EXPECT_TRUE(it.to_json().contains("_norm_name"));  // still saved with the record
    }
}

TEST(ContentItem, CategoryListSkipsNonRecords) {
    const auto list = list_of(R"J([{"name":"a","stream_id":1}, 5, "x", {"name":"b","stream_id":2}])J");
    const ItemList items = build_category_list(*list, QStringLiteral("vod"), QStringLiteral("4"));
    ASSERT_EQ(items->size(), 2u);
    // "b" is fourth in the panel's list but second here: the number and the text before it leave
    // no gap, so positions in the result are not positions in the source.
    EXPECT_EQ((*items)[1].name, QStringLiteral("b"));
    EXPECT_EQ((*items)[1].category_id, QStringLiteral("4"));
}
