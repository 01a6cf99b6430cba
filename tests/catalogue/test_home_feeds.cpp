// The home page's feeds against a loopback panel: picks, exclusions, ordering,
// the target series category and the rail title, the shared series list.
#include "catalogue/home_feeds.h"
#include "catalogue/home_rules.h"
#include "core/api.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

using namespace orvu;
using namespace orvu::home;
using orvu::test::FakePanel;
using orvu::test::PanelCatalogue;
using orvu::test::PanelFailure;

namespace {

// Runs HomeFeeds through a real XtreamAPI against a panel on the local machine and checks the film
// and series feeds it builds. Each test first gives the panel a catalogue, then makes the API and
// the feeds, and fetches; the panel's record of requests shows what was asked for and how often.
// Time comes from a field of the fixture, so the age of the shared series list can be moved
// without waiting. The HomeFeedRules tests at the end need no panel and call the rules for
// targets, titles, picks and episode cards directly.
QString u(const char* s) { return QString::fromUtf8(s); }
ordered_json j(const char* text) { return ordered_json::parse(text); }

// GoogleTest builds a new fixture for each test, so request counts, cache files and the clock
// start afresh. The API and the feeds are locals of the test body and go before the panel and the
// folder they use.
class HomeFeedsTest : public ::testing::Test {
protected:
    test::ScopedAppDir app;
    FakePanel panel;
    // HomeFeeds gets a function that reads this field at each call, so raising it between two
    // fetches ages what the feeds hold.
    double now = 1000.0;

    // Reads the panel's address and keeps the cache file inside the temporary folder, so nothing
    // is left over for another test to find.
    std::unique_ptr<XtreamAPI> make_api() {
        auto api = std::make_unique<XtreamAPI>(QString::fromStdString(panel.base_url()), u("demo"), u("secret"),
                                               ProviderCache::Paths{{app.file_path("cache_data.json")},
                                                                    app.file_path("cache_data.json")});
        api->set_timeouts_for_tests({3000, 3000, 3000});
        return api;
    }

    // Category 51 takes the given name, and that name decides whether the series feed has a target
    // category. The rest of the catalogue stays the same, so two tests can differ in that point
    // alone.
    static PanelCatalogue catalogue(const char* series_category_name) {
        PanelCatalogue c;
        c.vod_categories = j(R"([{"category_id": "1", "category_name": "Aksiyon"},
            {"category_id": "2", "category_name": "XXX Kanal"},
            {"category_id": "3", "category_name": "Yerli Diziler"}])");
        // Apart from the plain films, the records are there for one rule each: 12 and 13 for their
        // category, 14 and 15 for their names, 16 for a missing date, 17 for a date under
        // `added_at`, then an empty id, a repeated id and an entry that is no object.
        c.vod_streams = j(R"([
            {"stream_id": 10, "name": "Eski Film", "added": "100", "category_id": "1"},
            {"stream_id": 11, "name": "Yeni Film", "added": "900", "category_id": "1", "rating": "7.84",
             "stream_icon": "http://img/11.jpg", "container_extension": "mkv", "year": "2021"},
            {"stream_id": 12, "name": "Yetiskin", "added": "950", "category_id": "2"},
            {"stream_id": 13, "name": "Dizi Bolumu", "added": "960", "category_id": "3"},
            {"stream_id": 14, "name": "Kurtlar Vadisi", "added": "970", "category_id": "1"},
            {"stream_id": 15, "name": "Kurtlar Vadisi 3. Bölüm", "added": "980", "category_id": "1"},
            {"stream_id": 16, "name": "Tarihsiz", "category_id": "1"},
            {"stream_id": 17, "name": "Eşit A", "added_at": "500", "category_id": "1"},
            {"stream_id": 18, "name": "Eşit B", "added": "500", "category_id": "1"},
            {"stream_id": "", "name": "Kimliksiz", "added": "999"},
            {"stream_id": "11", "name": "Yeni Film", "added": "990", "category_id": "1"},
            "not a map"])");
        ordered_json cats = ordered_json::array();
        cats.push_back({{"category_id", "50"}, {"category_name", "Diziler"}});
        cats.push_back({{"category_id", "51"}, {"category_name", series_category_name}});
        c.series_categories = cats;
        // Series 300 has the same name as film 14, which is what the check between films and
        // series looks for. 302 has its date in `added` and lies outside category 51; the null id
        // must never reach a feed.
        c.series = j(R"([
            {"series_id": 300, "name": "Kurtlar Vadisi", "category_id": "51", "last_modified": "10"},
            {"series_id": 301, "name": "Yeni Dizi", "category_id": "51", "last_modified": "30", "cover": "http://img/s.jpg"},
            {"series_id": 302, "name": "Eski Dizi", "category_id": "50", "added": "20"},
            {"series_id": null, "name": "Bozuk", "category_id": "51"}])");
        return c;
    }

    // id_text brings numeric and text ids to one form, so the expected lists needn't follow the
    // type the panel used.
    static QStringList ids(const std::vector<ordered_json>& items) {
        QStringList out;
        for (const ordered_json& i : items) out << id_text(i["id"]);
        return out;
    }
};

}  // namespace

TEST_F(HomeFeedsTest, FilmFeedFiltersAndOrdersNewestFirst) {
    panel.set_catalogue(catalogue("Güncel Diziler - Tüm Bölümler"));
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    const FilmFeed feed = feeds.fetch_vod_items(*api);
    // Adult (12), series-like category (13), series name with a target (14),
    // episode name (15) and the record without id are dropped; equal dates
    // keep the panel's order; no date comes last; the second listing of 11
    // (newer date) is left out before sorting.
    EXPECT_EQ(ids(feed.items), (QStringList{u("11"), u("17"), u("18"), u("10"), u("16")}));
    // Seven of the twelve records are missing from the feed, yet four are counted, which fits 12
    // to 15. The empty id, the repeated 11 and the entry that is no object don't add to the
    // number.
    EXPECT_EQ(feed.dropped, 4);
    const ordered_json& first = feed.items.front();
    EXPECT_EQ(first["type"], "vod");
    EXPECT_EQ(first["name"], "Yeni Film");
    EXPECT_EQ(first["ext"], "mkv");
    // "7.84" is shortened to one decimal for the card.
    EXPECT_EQ(first["rating"], "7.8");
    EXPECT_EQ(first["year"], "2021");
    EXPECT_EQ(first["artwork_url"], "http://img/11.jpg");
    // The panel's text becomes a number, as the sort needs. 900 and not 990 also shows that the
    // first listing of 11 was the one kept.
    EXPECT_EQ(first["_added"], 900);
    // Feed records go without the folded name.
    EXPECT_FALSE(first.contains("_norm_name"));
    EXPECT_EQ(feed.items[1]["_added"], 500);  // from added_at
}

// With a target the feed is limited to category 51, so 302 from category 50 is absent. The rail
// takes its title from the category, with the dash turned into a middle dot.
TEST_F(HomeFeedsTest, SeriesFeedUsesTargetCategoryAndTitle) {
    panel.set_catalogue(catalogue("Güncel Diziler - Tüm Bölümler"));
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    const SeriesFeed feed = feeds.fetch_series_items(*api);
    EXPECT_EQ(feed.title, u("Güncel Diziler · Tüm Bölümler"));
    // 301 was modified at 30 and 300 at 10; the record with the null id is left out.
    EXPECT_EQ(ids(feed.items), (QStringList{u("301"), u("300")}));
    EXPECT_EQ(feed.items[0]["type"], "series");
    EXPECT_EQ(feed.items[0]["artwork_url"], "http://img/s.jpg");
    EXPECT_EQ(feed.items[0]["_modified"], 30);
    // One request, made with the category's id: the panel does the narrowing, and the whole
    // catalogue isn't loaded first.
    EXPECT_EQ(panel.action_requests("get_series").size(), 1u);
    EXPECT_EQ(panel.action_requests("get_series")[0].param("category_id"), "51");
}

// "Belgesel" doesn't name a target, so the request goes out without a category and the rail has
// its general title.
TEST_F(HomeFeedsTest, WithoutTargetTheWholeCatalogueAndNoNameCheck) {
    panel.set_catalogue(catalogue("Belgesel"));
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    const SeriesFeed series = feeds.fetch_series_items(*api);
    EXPECT_EQ(series.title, u("Son Eklenen Diziler"));
    // The dates are 30, 20 and 10, where the 20 of series 302 comes from `added` because it has no
    // last_modified.
    EXPECT_EQ(ids(series.items), (QStringList{u("301"), u("302"), u("300")}));
    EXPECT_TRUE(panel.action_requests("get_series")[0].param("category_id").empty());
    // The film named like a series stays: no target, no cross-check.
    const FilmFeed films = feeds.fetch_vod_items(*api);
    EXPECT_TRUE(ids(films.items).contains(u("14")));
}

// A panel that sends its dates as text: the series rail and the films are
// still newest first, whatever the panel's order, and the cards keep the
// date in Unix seconds.
TEST_F(HomeFeedsTest, DatesAsTextOrderTheRailsNewestFirst) {
    // Dates sent as text carry no zone and are read as local time. The expected seconds are worked
    // out the same way, so the test holds in whatever zone it runs.
    auto local = [](int y, int mo, int d, int h = 0, int mi = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toSecsSinceEpoch();
    };
    // Without a target the feed spans the whole catalogue, so the order rests on the dates alone.
    PanelCatalogue c = catalogue("Belgesel");
    // Mixes a date, a date with a time, a number and no date at all, and lists them out of order.
    // 401 and 404 share a day: the one with a time must come first, as a bare date stands for
    // midnight.
    c.series = j(R"([
        {"series_id": 400, "name": "Eski", "category_id": "50", "last_modified": "2025-01-02"},
        {"series_id": 401, "name": "En Yeni", "category_id": "50", "last_modified": "2026-12-14 10:22:00"},
        {"series_id": 402, "name": "Sayıyla", "category_id": "50", "last_modified": 1767225600},
        {"series_id": 403, "name": "Tarihsiz", "category_id": "50"},
        {"series_id": 404, "name": "Yeni", "category_id": "50", "last_modified": "2026-12-14"}])");
    c.vod_streams = j(R"([
        {"stream_id": 20, "name": "Eski Film", "added": "2024-05-01", "category_id": "1"},
        {"stream_id": 21, "name": "Yeni Film", "added": "2026-12-14 08:00:00", "category_id": "1"},
        {"stream_id": 22, "name": "Sayılı Film", "added": "1767225600", "category_id": "1"}])");
    panel.set_catalogue(c);
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    const SeriesFeed series = feeds.fetch_series_items(*api);
    EXPECT_EQ(series.title, u("Son Eklenen Diziler"));
    // 1767225600 is 2026-01-01 00:00 UTC.
    EXPECT_EQ(ids(series.items), (QStringList{u("401"), u("404"), u("402"), u("400"), u("403")}));
    EXPECT_EQ(series.items[0]["_modified"], local(2026, 12, 14, 10, 22));
    EXPECT_EQ(series.items[1]["_modified"], local(2026, 12, 14));
    // No date is stored as 0, which puts the record last without a rule of its own.
    EXPECT_EQ(series.items[4]["_modified"], 0);
    const FilmFeed films = feeds.fetch_vod_items(*api);
    // 22 has its Unix seconds as text, and they must be read as a number and not as a date. It
    // then falls between the other two, which are months away from it, so the zone can't change
    // the order.
    EXPECT_EQ(ids(films.items), (QStringList{u("21"), u("22"), u("20")}));
    EXPECT_EQ(films.items[0]["_added"], local(2026, 12, 14, 8, 0));
}

TEST_F(HomeFeedsTest, SeriesListIsSharedFor45Seconds) {
    panel.set_catalogue(catalogue("Yeni Bölümler"));
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    EXPECT_EQ(feeds.fetch_series_items(*api).title, u("Yeni Bölümler"));
    // The film feed needs the series names for its cross-check, since this category is a target.
    // It must take them from the list the series feed has just loaded, so the count stays at one.
    feeds.fetch_vod_items(*api);
    EXPECT_EQ(panel.action_count("get_series"), 1);
    EXPECT_EQ(panel.action_count("get_series_categories"), 1);
    now += 44.9;
    feeds.fetch_series_items(*api);
    EXPECT_EQ(panel.action_count("get_series"), 1);
    now += 0.2;
    // The panel is asked again only by this call: moving the clock loads nothing by itself.
    feeds.fetch_series_items(*api);
    EXPECT_EQ(panel.action_count("get_series"), 2);
}

// With the panel answering 500, both fetches must return normally with empty lists. The series
// title falls back to the general one, as the categories couldn't be read and no target is known.
TEST_F(HomeFeedsTest, UnreachablePanelGivesEmptyFeeds) {
    panel.set_catalogue(catalogue("Yeni Bölümler"));
    panel.fail_action("*", PanelFailure::status_code(500));
    auto api = make_api();
    HomeFeeds feeds([this] { return now; });
    EXPECT_TRUE(feeds.fetch_vod_items(*api).items.empty());
    const SeriesFeed series = feeds.fetch_series_items(*api);
    EXPECT_TRUE(series.items.empty());
    EXPECT_EQ(series.title, u("Son Eklenen Diziler"));
}

// A category becomes the target through words for current or new episodes; "Diziler" alone isn't
// enough, and neither is "Güncel" with films. Without a target pick_series_target returns an empty
// optional, which series_rail_title turns into the general title.
TEST(HomeFeedRules, SeriesTargetsAndTitles) {
    struct Case {
        const char* name;
        bool target;
        const char* title;
    } cases[] = {
        {"Güncel Diziler - Tüm Bölümler", true, "Güncel Diziler · Tüm Bölümler"},
        {"Yeni Bölümler", true, "Yeni Bölümler"},
        {"SON BÖLÜMLER", true, "SON BÖLÜMLER"},
        {"Güncel Diziler", true, "Güncel Diziler"},
        {"Diziler", false, "Son Eklenen Diziler"},
        {"Güncel Filmler", false, "Son Eklenen Diziler"},
    };
    for (const Case& c : cases) {
        // Each case has a single category, so the outcome can't come from a choice among several.
        ordered_json cats = ordered_json::array();
        cats.push_back({{"category_id", "7"}, {"category_name", c.name}});
        const auto target = pick_series_target(cats);
        EXPECT_EQ(target.has_value(), c.target) << c.name;
        EXPECT_EQ(series_rail_title(target), u(c.title)) << c.name;
    }
}

TEST(HomeFeedRules, HeroPicksAndFilmsRail) {
    std::vector<ordered_json> items;
    // The id equals the position, so comparing an id with HERO_POOL tells whether the pick came
    // from the front of the list, where the newest films are.
    for (int i = 0; i < 30; ++i) items.push_back({{"id", i}});
    // The fixed seed makes a failure repeatable. The generator is kept across the rounds, so each
    // round draws on from the last one and tries other picks.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const auto hero = pick_hero_items(items, rng);
        ASSERT_EQ(hero.size(), 5u);
        QSet<int> seen;
        for (const ordered_json& h : hero) {
            const int id = h["id"].get<int>();
            EXPECT_LT(id, HERO_POOL);
            seen.insert(id);
        }
        // The set drops repeats, so five entries mean that no film was picked twice.
        EXPECT_EQ(seen.size(), 5);
        const auto rail = films_rail_items(items, hero);
        // Five of thirty films are in the showcase and 25 remain. The rail can only be full while
        // RAIL_MAX_ITEMS is at most 25, so raising it further needs a longer list here.
        EXPECT_EQ(rail.size(), size_t(RAIL_MAX_ITEMS));
        for (const ordered_json& r : rail) EXPECT_FALSE(seen.contains(r["id"].get<int>()));
    }
    // Fewer than five films: all of them in the showcase, an empty rail.
    const std::vector<ordered_json> three(items.begin(), items.begin() + 3);
    const auto hero = pick_hero_items(three, rng);
    EXPECT_EQ(hero.size(), 3u);
    EXPECT_TRUE(films_rail_items(three, hero).empty());
}

// The episode card is put together from the series record and the small metadata of its latest
// episode; no episode list is needed. Id and extension come from the metadata, artwork and rating
// from the series.
TEST(HomeFeedRules, LatestEpisodeItem) {
    const ordered_json series = j(R"({"type": "series", "id": 300, "name": "Dizi A", "artwork_url": "http://i/a.jpg",
        "backdrop_url": "", "rating": "8.1"})");
    SeriesLatestMeta meta;
    meta.label = u("14. Bölüm");
    meta.episode_id = u("9001");
    // A null extension stands for one the panel didn't give, and the card then gets "mp4".
    meta.ext = QString();
    const ordered_json ep = make_latest_episode_item(series, meta);
    EXPECT_EQ(ep["type"], "episode");
    EXPECT_EQ(ep["id"], "9001");
    EXPECT_EQ(ep["ext"], "mp4");
    // Read from the label: "14. Bölüm" gives 14. It names no season, so that field stays empty
    // instead of being guessed as 1.
    EXPECT_EQ(ep["episode_num"], "14");
    EXPECT_EQ(ep["season"], "");
    EXPECT_EQ(ep["series_id"], "300");
    EXPECT_EQ(QString::fromStdString(ep["full_title"].get<std::string>()), u("Dizi A  •  14. Bölüm"));
    EXPECT_EQ(ep["artwork_url"], "http://i/a.jpg");
    EXPECT_EQ(ep["rating"], "8.1");
    EXPECT_EQ(ep["duration_secs"], 0);

    meta.label = u("2. Sezon 5. Bölüm");
    EXPECT_EQ(make_latest_episode_item(series, meta)["season"], "2");
    // The label still says season 2, but a season set in the metadata wins over one read from the
    // text.
    meta.season = 3;
    meta.episode_num = 1;
    EXPECT_EQ(make_latest_episode_item(series, meta)["season"], "3");
    // Without a label the name is the bare word "Bölüm", and the full title is the series name
    // with no separator left hanging after it.
    meta.label = QString();
    const ordered_json bare = make_latest_episode_item(series, meta);
    EXPECT_EQ(QString::fromStdString(bare["name"].get<std::string>()), u("Bölüm"));
    EXPECT_EQ(bare["full_title"], "Dizi A");
}
