// Two provider profiles on two panels whose catalogues use the same ids: what
// was watched, kept or stopped under one is never offered for the other's
// item (continue-watching rail, library pages, hearts, progress and resume),
// it is all there again after signing back in, and a panel that moved to
// another address keeps its entries.
#include "catalogue/continue_watching.h"
#include "core/file_writer.h"
#include "core/profiles.h"
#include "core/stores.h"
#include "core/watch_records.h"
#include "home/rail.h"
#include "mainwindow/pages_host.h"
#include "main_window_fixture.h"

using namespace orvu;
using namespace orvu::test;

namespace {

const ordered_json kFilm = {{"type", "vod"}, {"id", 5001}, {"stream_id", 5001}, {"name", "Kara Şövalye (2008)"},
                            {"ext", "mkv"}, {"category_id", "12"}};
const ordered_json kSeries = {{"type", "series"}, {"series_id", 7001}, {"name", "Uzak Şehir"}};

class ProviderProfilesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Two subscriptions with the same user name on two panels; each
        // account has its own creation stamp, as real panels send it.
        panel.set_user_info({{"created_at", "1650000000"}});
        other.set_catalogue(small_catalogue());
        other.set_user_info({{"created_at", "1690000000"}});
        moved.set_catalogue(small_catalogue());
        moved.set_user_info({{"created_at", "1650000000"}});
    }

    // Signs in to |p| (as the login window does) and opens the main window.
    MainWindow* sign_in(FakePanel& p) {
        if (win) {
            win->hide();
            win.reset();
            QThreadPool::globalInstance()->waitForDone(10000);
        }
        shared_file_writer().flush();
        api = std::make_shared<XtreamAPI>(QString::fromStdString(p.base_url()), QStringLiteral("demo"),
                                          QStringLiteral("secret"));
        EXPECT_TRUE(api->authenticate().ok);
        win = std::make_unique<MainWindow>(api);
        win->set_quit_function_for_tests([this] { ++quit_calls; });
        show_offscreen();
        settle();
        return win.get();
    }

    PagesHost& pages() { return *win->pages(); }
    FavoritesManager& favorites() { return *pages().page_favorites_manager(); }
    HistoryManager& history() { return *pages().page_history_manager(); }
    // The continue-watching rail's entries, from what the host hands the home page.
    std::vector<ordered_json> continue_entries() {
        return home::collect_continue(pages().page_watch_history(), history().get_history(QStringLiteral("vod")),
                                      history().get_history(QStringLiteral("series")));
    }

    // A film stopped at 10:00, two hearts, two history entries, as A keeps them.
    void keep_a_entries() {
        const QString key = win->watch()->record_key_for_stream(
            api->get_vod_url(QStringLiteral("5001"), QStringLiteral("mkv")), kFilm);
        win->watch()->store_record(key, tick_watch_record(600000, 5400000, kFilm, QDateTime::currentSecsSinceEpoch(),
                                                          api.get()));
        win->watch()->save_records(false);
        history().add_to_history(QStringLiteral("vod"), kFilm);
        history().add_to_history(QStringLiteral("series"), kSeries);
        favorites().toggle_favorite(QStringLiteral("vod"), kFilm);
        favorites().toggle_favorite(QStringLiteral("series"), kSeries);
        expect_a_entries();
    }

    // What A watched, kept and stopped.
    void expect_a_entries() {
        EXPECT_TRUE(favorites().is_favorite(QStringLiteral("vod"), ordered_json(5001)));
        EXPECT_TRUE(favorites().is_favorite(QStringLiteral("series"), ordered_json(7001)));
        EXPECT_EQ(favorites().get_favorites_count(QStringLiteral("vod")), 1);
        EXPECT_EQ(history().get_history_count(QStringLiteral("vod")), 1);
        EXPECT_EQ(history().get_history_count(QStringLiteral("series")), 1);
        EXPECT_EQ(win->watch()->get_watch_progress(kFilm).position_ms, 600000);
        ASSERT_EQ(continue_entries().size(), 1u);
        EXPECT_EQ(continue_entries()[0].value("name", std::string()), "Kara Şövalye (2008)");
        ASSERT_TRUE(win->home_page() && win->home_page()->continue_rail());
        win->home_page()->reload_continue();
        EXPECT_TRUE(wait_until([&] { return win->home_page()->continue_rail()->cards().size() == 1; }));
    }

    FakePanel other;
    FakePanel moved;
};

}  // namespace

TEST_F(ProviderProfilesTest, NothingOfOneProviderIsOfferedForAnothersItemsOfTheSameIds) {
    sign_in(panel);
    keep_a_entries();

    // Provider B, whose film 5001 and series 7001 are other titles.
    sign_in(other);
    EXPECT_FALSE(favorites().is_favorite(QStringLiteral("vod"), ordered_json(5001)));
    EXPECT_FALSE(favorites().is_favorite(QStringLiteral("series"), ordered_json(7001)));
    EXPECT_TRUE(favorites().get_favorites(QStringLiteral("vod")).empty());
    EXPECT_TRUE(favorites().get_favorites(QStringLiteral("series")).empty());
    EXPECT_TRUE(history().get_history(QStringLiteral("vod")).empty());
    EXPECT_TRUE(history().get_history(QStringLiteral("series")).empty());
    const WatchProgress b_progress = win->watch()->get_watch_progress(kFilm);
    EXPECT_EQ(b_progress.position_ms, 0);  // no progress bar, no resume offer
    EXPECT_FALSE(b_progress.finished);
    EXPECT_TRUE(pages().page_watch_history().empty());
    EXPECT_TRUE(continue_entries().empty());
    ASSERT_TRUE(win->home_page() && win->home_page()->continue_rail());
    win->home_page()->reload_continue();
    settle();
    EXPECT_TRUE(win->home_page()->continue_rail()->cards().isEmpty());
    // B's own heart on its film 5001 is B's alone.
    favorites().toggle_favorite(QStringLiteral("vod"), {{"type", "vod"}, {"id", 5001}, {"name", "B'nin filmi"}});

    // Back to A: everything is there, B's heart is not.
    sign_in(panel);
    expect_a_entries();
    EXPECT_EQ(favorites().get_favorites(QStringLiteral("vod"))[0].value("name", std::string()), "Kara Şövalye (2008)");

    // The same user name at another address is another account: what A kept
    // is A's alone (an account is its panel and its user name).
    sign_in(moved);
    EXPECT_FALSE(favorites().is_favorite(QStringLiteral("vod"), ordered_json(5001)));
    EXPECT_TRUE(history().get_history(QStringLiteral("vod")).empty());
    EXPECT_EQ(win->watch()->get_watch_progress(kFilm).position_ms, 0);
    sign_in(panel);
    expect_a_entries();
}

TEST_F(ProviderProfilesTest, AnAccountWhosePanelMovesItsStampAtEveryAnswerKeepsWhatItKept) {
    // A panel that computes its creation stamp anew at every answer (as
    // "now minus a year"), or re-creates the line at its renewal.
    panel.set_user_info({{"created_at", "1702900000"}});
    sign_in(panel);
    keep_a_entries();
    for (const char* stamp : {"1702900031", "1734500000"}) {
        panel.set_user_info({{"created_at", stamp}});
        sign_in(panel);
        expect_a_entries();
    }
}

TEST_F(ProviderProfilesTest, WhatAnEarlierBuildFiledUnderTheStampIsFoundAgain) {
    // An earlier build named the account by its user name and the stamp its
    // panel sent at that sign-in (kept in the profile); the panel sends
    // another one now.
    const ordered_json then = {{"auth", 1}, {"username", "demo"}, {"created_at", "1702900000"}};
    const std::string former = stamped_provider_identity(QStringLiteral("demo"), then).toStdString();
    const std::string theirs = stamped_provider_identity(QStringLiteral("demo"), {{"created_at", "1690000000"}}).toStdString();
    ordered_json profiles = {{"Ev",
                              {{"name", "Ev"}, {"url", panel.base_url()}, {"username", "demo"},
                               {"password", "secret"}, {"user_info", then}}}};
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"), QByteArray::fromStdString(profiles.dump())));
    ordered_json film = kFilm;
    film["_provider"] = former;
    ordered_json series = kSeries;
    series["_provider"] = former;
    ordered_json others = kFilm;
    others["name"] = "Başka hesabın filmi";
    others["_provider"] = theirs;
    ordered_json watched = film;
    watched["_watched_at"] = 1702900100;
    ordered_json watched_series = series;
    watched_series["_watched_at"] = 1702900200;
    const ordered_json favs = {{"vod", {film, others}}, {"series", {series}}, {"live", ordered_json::array()}};
    const ordered_json hist = {{"vod", {watched}}, {"series", {watched_series}}, {"live", ordered_json::array()}};
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), QByteArray::fromStdString(favs.dump())));
    ASSERT_TRUE(dir.write_file(QStringLiteral("history.json"), QByteArray::fromStdString(hist.dump())));
    const std::string record_key = panel.base_url() + "/movie/5001.mkv";
    const ordered_json records = {{record_key,
                                   {{"time", 600000}, {"duration", 5400000}, {"progress", 0.111}, {"finished", false},
                                    {"stream_id", "5001"}, {"type", "vod"},
                                    {"last_updated", QDateTime::currentSecsSinceEpoch()}, {"provider", former}}}};
    ASSERT_TRUE(dir.write_file(QStringLiteral("resume_state.json"), QByteArray::fromStdString(records.dump())));

    panel.set_user_info({{"created_at", "1702900077"}});
    sign_in(panel);
    expect_a_entries();
    // Filed as the account's own now: found at the next sign-in whatever the
    // stamp, and the other account's entry stays where it was.
    panel.set_user_info({{"created_at", "1702900150"}});
    sign_in(panel);
    expect_a_entries();
    const ordered_json written = ordered_json::parse(dir.read_file(QStringLiteral("favorites.json")).toStdString());
    ASSERT_EQ(written["vod"].size(), 2u);
    EXPECT_EQ(written["vod"][1]["_provider"], theirs);
}
