// The home page against a loopback panel: feeds fill the showcase and rails,
// readiness waits for data and pictures, the refresh policy, settled series
// after empty or failed answers, the continue rail and a series card's
// latest episode.
#include "catalogue/home_rules.h"
#include "core/api.h"
#include "core/stores.h"
#include "home/hero_carousel.h"
#include "home/home_cache.h"
#include "home/home_cards.h"
#include "home/home_page.h"
#include "home/image_service.h"
#include "home/rail.h"
#include "support/fake_page_host.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "ui/artwork_loader.h"
#include "ui/image_fetch.h"
#include "ui/page_host.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>

#include <memory>
#include <vector>

using namespace orvu;
using orvu::test::FakePanel;
using orvu::test::PanelCatalogue;
using orvu::test::PanelFailure;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

std::string png(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40 + seed * 7 % 200, 60, 120));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) img.setPixelColor(x, y, QColor((x * 31 + seed) % 256, (y * 17) % 256, 90));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out.toStdString();
}

class HomePageTest : public ::testing::Test {
protected:
    test::ScopedAppDir app;
    FakePanel panel{"demo", "secret", 32};  // keep-alive connections of both pools hold server threads
    std::unique_ptr<test::FakePageHost> host;
    std::unique_ptr<HomePage> page;
    double wall = 10000.0;

    void SetUp() override {
        set_fallback_proxy_base(QString::fromStdString(panel.base_url()) + QStringLiteral("/proxy"));
        panel.set_catalogue(catalogue(12, 6));
    }
    void TearDown() override {
        page.reset();
        host.reset();
        set_fallback_proxy_base(QString());
    }

    PanelCatalogue catalogue(int films, int series) {
        PanelCatalogue c;
        c.vod_categories = ordered_json::parse(R"([{"category_id": "1", "category_name": "Aksiyon"},
            {"category_id": "2", "category_name": "Yetişkin +18"}])");
        c.series_categories = ordered_json::parse(R"([{"category_id": "7", "category_name": "Güncel Diziler"}])");
        const std::string base = panel.base_url();
        for (int i = 0; i < films; ++i) {
            const std::string id = std::to_string(200 + i);
            c.vod_streams.push_back({{"stream_id", 200 + i},
                                     {"name", "Film " + id},
                                     {"added", std::to_string(1000 + i)},
                                     {"category_id", "1"},
                                     {"stream_icon", base + "/img/p" + id + ".png"}});
            panel.add_image("/img/p" + id + ".png", png(120, 180, i));
            c.vod_info[id] = {{"info", {{"plot", "Konu " + id}, {"genre", "Aksiyon"},
                                        {"backdrop_path", {base + "/img/b" + id + ".png"}}}},
                              {"movie_data", {{"stream_id", 200 + i}}}};
            panel.add_image("/img/b" + id + ".png", png(640, 360, i));
        }
        c.vod_streams.push_back({{"stream_id", 999}, {"name", "Gizli"}, {"added", "99999"}, {"category_id", "2"}});
        for (int i = 0; i < series; ++i) {
            const std::string id = std::to_string(300 + i);
            c.series.push_back({{"series_id", 300 + i},
                                {"name", "Dizi " + id},
                                {"category_id", "7"},
                                {"last_modified", std::to_string(500 + i)},
                                {"cover", base + "/img/s" + id + ".png"}});
            panel.add_image("/img/s" + id + ".png", png(120, 180, 50 + i));
            ordered_json eps = ordered_json::array();
            for (int e = 1; e <= 3; ++e)
                eps.push_back({{"id", std::to_string(9000 + i * 10 + e)}, {"episode_num", e}, {"season", 2},
                               {"container_extension", "mkv"}});
            c.series_info[id] = {{"info", {{"name", "Dizi " + id}}}, {"episodes", {{"2", eps}}}};
        }
        return c;
    }

    void make_page(int width = 1200) {
        auto api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), u("demo"), u("secret"),
                                               ProviderCache::Paths{{app.file_path("cache_data.json")},
                                                                    app.file_path("cache_data.json")});
        api->set_timeouts_for_tests({3000, 3000, 3000});
        host = std::make_unique<test::FakePageHost>(api, app.path());
        page = std::make_unique<HomePage>(host.get());
        page->set_random_seed_for_tests(3);
        page->set_refresh_clock_for_tests([this] { return wall; });
        page->resize(width, 900);
        page->show();
    }

    bool wait_ready(int timeout_ms = 15000) {
        bool answered = false, ok = false;
        page->when_ready(
            [&](bool r) {
                answered = true;
                ok = r;
            },
            timeout_ms);
        test::wait_until([&] { return answered; }, timeout_ms + 3000);
        return answered && ok;
    }

    static QStringList ids(const Rail* rail) {
        QStringList out;
        for (const CardBase* c : rail->cards()) out << home::id_text(c->item()["id"]);
        return out;
    }
};

}  // namespace

TEST_F(HomePageTest, FirstViewFillsShowcaseAndRailsAndWaitsForData) {
    make_page();
    // Before the first refresh the page is not ready.
    bool early = true;
    page->when_ready([&early](bool ok) { early = ok; }, 0);
    test::wait_until([&] { return !early; }, 1000);
    EXPECT_FALSE(early);

    page->refresh();
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(page->hero()->items().size(), 5);
    // Every showcase film is one of the 12 films; the adult one never shows.
    QStringList showcase;
    for (const ordered_json& f : page->hero()->items()) showcase << home::id_text(f["id"]);
    EXPECT_FALSE(showcase.contains(u("999")));
    const QStringList films = ids(page->movie_rail());
    EXPECT_EQ(films.size(), 7);
    for (const QString& id : showcase) EXPECT_FALSE(films.contains(id));
    EXPECT_FALSE(films.contains(u("999")));
    EXPECT_EQ(page->series_rail()->title(), u("Güncel Diziler"));
    EXPECT_EQ(ids(page->series_rail()).first(), u("305"));
    // First two slides have their details; the series cards their labels.
    EXPECT_TRUE(page->hero()->details_done().contains(0));
    EXPECT_TRUE(page->hero()->details_done().contains(1));
    for (CardBase* c : page->series_rail()->cards()) {
        auto* card = qobject_cast<PosterCard*>(c);
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->meta_loading());
        EXPECT_EQ(card->label(), u("2. Sezon 3. Bölüm"));
    }
    // Pictures of the first screen are there.
    EXPECT_TRUE(first_view_images_ready(page->first_view(), [this](const QString& url) {
        return page->image_service()->is_settled(url);
    }));
    EXPECT_FALSE(page->state_label()->isVisible());
    // One series list for both feeds.
    EXPECT_EQ(panel.action_count("get_series"), 1);
    // The series data reaches home_cache.json after the save delay.
    ASSERT_TRUE(test::wait_until([&] { return QFile::exists(app.file_path("home_cache.json")); }, 5000));
    HomeCache saved(app.file_path("home_cache.json"));
    EXPECT_EQ(saved.series_count(), 6);
}

TEST_F(HomePageTest, RefreshPolicyKeepsTheShowcase) {
    make_page();
    page->refresh();
    ASSERT_TRUE(wait_ready());
    const auto showcase = page->hero()->items();
    EXPECT_EQ(panel.action_count("get_vod_streams"), 1);
    wall += 100;
    page->refresh();
    EXPECT_FALSE(page->refresh_policy().loading_vod());
    EXPECT_EQ(panel.action_count("get_vod_streams"), 1);
    wall += 900;
    page->refresh();
    EXPECT_TRUE(page->refresh_policy().loading_vod());
    ASSERT_TRUE(test::wait_until([&] { return !page->refresh_policy().loading_vod(); }));
    EXPECT_EQ(panel.action_count("get_vod_streams"), 2);
    EXPECT_EQ(page->hero()->items(), showcase);
    // Series answered once are not asked again.
    EXPECT_EQ(panel.action_count("get_series_info"), 6);
}

TEST_F(HomePageTest, SeriesWithEmptyOrFailedDetailsAreSettled) {
    PanelCatalogue c = catalogue(3, 3);
    c.series_info["300"] = ordered_json::object();           // empty answer
    c.series_info["301"] = ordered_json::parse(R"({"x": 1})");  // no episodes either
    panel.set_catalogue(c);
    make_page();
    page->refresh();
    ASSERT_TRUE(wait_ready());
    for (CardBase* card : page->series_rail()->cards()) EXPECT_FALSE(qobject_cast<PosterCard*>(card)->meta_loading());
    // A reload rebuilds the cards; those answered without data do not wait again.
    wall += 1000;
    page->refresh();
    ASSERT_TRUE(test::wait_until([&] { return !page->refresh_policy().loading_series(); }));
    for (CardBase* card : page->series_rail()->cards()) EXPECT_FALSE(qobject_cast<PosterCard*>(card)->meta_loading());
    ASSERT_TRUE(wait_ready());
}

TEST_F(HomePageTest, EmptyPanelShowsTheEmptyText) {
    panel.set_catalogue(PanelCatalogue());
    make_page();
    page->refresh();
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(page->state_label()->isVisible());
    EXPECT_EQ(page->state_label()->text(), u("Gösterilecek içerik bulunamadı."));
    EXPECT_TRUE(page->hero()->items().isEmpty());
}

TEST_F(HomePageTest, ContinueRailFromWatchRecords) {
    make_page();
    ordered_json film{{"type", "vod"}, {"id", 201}, {"name", "Film 201"}, {"ext", "mp4"}};
    host->history.add_to_history(u("vod"), film);
    host->watch_history["http://p/movie/201.mp4"] = {{"time", 600000},       {"duration", 6000000},
                                                     {"finished", false},    {"stream_id", "201"},
                                                     {"type", "vod"},        {"last_updated", 1700000000}};
    host->watch_history["item_202"] = {{"time", 600000}, {"duration", 6000000}, {"stream_id", "202"},
                                       {"type", "vod"}, {"last_updated", 1700000001}};  // no history entry
    page->refresh();
    ASSERT_EQ(page->continue_rail()->cards().size(), 1);
    CardBase* card = page->continue_rail()->cards().first();
    EXPECT_EQ(card->item()["_display"], "Film 201");
    EXPECT_DOUBLE_EQ(card->item()["_progress"].get<double>(), 0.1);
    // The film's backdrop is looked up once and remembered.
    ASSERT_TRUE(test::wait_until([&] { return !page->cache()->get_backdrop(u("vod:201")).isEmpty(); }));
    ASSERT_TRUE(test::wait_until(
        [&] { return QString::fromStdString(card->item()["_image_url"].get<std::string>()).contains(u("/img/b201")); }));
    // An unchanged signature keeps the same card.
    page->refresh();
    EXPECT_EQ(page->continue_rail()->cards().first(), card);
    // Removing asks the window and drops the card; the next entry leaves the rail alone.
    page->remove_continue_item(card->item());
    ASSERT_EQ(host->removed.size(), 1u);
    ASSERT_TRUE(test::wait_until([&] { return page->continue_rail()->cards().isEmpty(); }));
}

TEST_F(HomePageTest, SeriesCardPlaysItsLatestEpisode) {
    make_page();
    page->refresh();
    ASSERT_TRUE(wait_ready());
    const ordered_json series = page->series_rail()->cards().first()->item();
    page->open_item(series);
    ASSERT_EQ(host->opens.size(), 1u);
    EXPECT_TRUE(host->opens[0].second);
    const ordered_json& ep = host->opens[0].first;
    EXPECT_EQ(ep["type"], "episode");
    EXPECT_EQ(ep["id"], "9053");
    EXPECT_EQ(ep["season"], "2");
    EXPECT_EQ(ep["episode_num"], "3");
    EXPECT_EQ(ep["ext"], "mkv");
    // Films from a rail card open through the film pop-up, from the showcase button full screen.
    page->play_item(page->hero()->items().first());
    ASSERT_EQ(host->opens.size(), 2u);
    EXPECT_TRUE(host->opens[1].second);
    EXPECT_EQ(host->opens[1].first["type"], "vod");
}

TEST_F(HomePageTest, UnknownSeriesIsResolvedOnceBeforePlaying) {
    make_page();
    ordered_json series{{"type", "series"}, {"id", 304}, {"name", "Dizi 304"}};
    page->open_item(series);
    page->open_item(series);
    ASSERT_TRUE(test::wait_until([&] { return !host->opens.empty(); }));
    EXPECT_EQ(panel.action_count("get_series_info"), 1);
    EXPECT_EQ(host->opens[0].first["id"], "9043");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A second start: home_cache.json holds every series with an older episode.
// The cached data shows at once, yet every series is asked again, so the
// cards follow the panel and a click plays the panel's newest episode.
TEST_F(HomePageTest, SeriesFromAnEarlierRunAreAskedAgain) {
    {
        HomeCache earlier(app.file_path("home_cache.json"));
        for (int i = 0; i < 6; ++i) {
            home::SeriesLatestMeta meta;
            meta.label = u("1. Sezon 1. Bölüm");
            meta.episode_id = QString::number(1000 + i);
            meta.season = 1;
            meta.episode_num = 1;
            earlier.set_series(QString::number(300 + i), meta);
        }
        ASSERT_TRUE(earlier.save().ok);
    }
    make_page();
    // A click before the feeds answer asks the series instead of playing the cached episode.
    page->open_item(ordered_json{{"type", "series"}, {"id", 304}, {"name", "Dizi 304"}});
    ASSERT_TRUE(test::wait_until([&] { return !host->opens.empty(); }));
    EXPECT_EQ(host->opens[0].first["id"], "9043");

    page->refresh();
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(test::wait_until([&] {
        for (CardBase* c : page->series_rail()->cards())
            if (qobject_cast<PosterCard*>(c)->label() != u("2. Sezon 3. Bölüm")) return false;
        return true;
    }));
    EXPECT_EQ(page->series_rail()->cards().size(), 6);
    EXPECT_EQ(page->series_done().size(), 6);
    page->open_item(page->series_rail()->cards().first()->item());
    ASSERT_EQ(host->opens.size(), 2u);
    EXPECT_EQ(host->opens[1].first["id"], "9053");
    EXPECT_EQ(host->opens[1].first["season"], "2");
    // The newer episodes replace the old ones in the cache file.
    ASSERT_TRUE(test::wait_until([&] {
        HomeCache saved(app.file_path("home_cache.json"));
        const auto meta = saved.get_series(u("300"));
        return meta && meta->episode_id == u("9003");
    }, 5000));
}

// Film ids sent as decimals or padded text: the showcase finds its slides,
// so readiness answers before its deadline with every slide's details, and
// the favourites and watch records match the plain id.
TEST_F(HomePageTest, DecimalAndPaddedFilmIdsCompleteTheShowcase) {
    PanelCatalogue c = catalogue(2, 1);
    c.vod_streams[0]["stream_id"] = "200.0";
    c.vod_streams[1]["stream_id"] = " 205 ";
    c.vod_info["205"] = c.vod_info["201"];
    c.vod_info["205"]["info"]["genre"] = "Dram";
    panel.set_catalogue(c);
    make_page();
    host->history.add_to_history(u("vod"), {{"type", "vod"}, {"id", 205.0}, {"name", "Film 205"}});
    host->watch_history["item_205"] = {{"time", 600000},  {"duration", 6000000}, {"stream_id", "205.0"},
                                       {"type", "vod"},   {"last_updated", 1700000000}};
    page->refresh();
    ASSERT_TRUE(wait_ready());  // answered as ready, not at the deadline
    ASSERT_EQ(page->hero()->items().size(), 2);
    EXPECT_TRUE(page->hero()->details_done().contains(0));
    EXPECT_TRUE(page->hero()->details_done().contains(1));
    QStringList genres;
    for (int i = 0; i < 2; ++i) genres << page->hero()->details().value(i).genre;
    genres.sort();
    EXPECT_EQ(genres, (QStringList{u("Aksiyon"), u("Dram")}));
    // The continue rail lists the film whose record and history write the id differently.
    ASSERT_EQ(page->continue_rail()->cards().size(), 1);
    // A heart set on the showcase film is the favourite of the plain id.
    for (const ordered_json& film : page->hero()->items()) {
        page->toggle_favorite(film);
        EXPECT_TRUE(page->is_favorite(film));
    }
    EXPECT_TRUE(host->favorites.is_favorite(u("vod"), ordered_json(200)));
    EXPECT_TRUE(host->favorites.is_favorite(u("vod"), u("205")));
}
