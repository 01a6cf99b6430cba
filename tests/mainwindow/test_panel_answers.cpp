// The main window over panels that answer as real providers do: sections
// without anything in them, a web page instead of a list, a series without
// episodes or without its `info`, an item whose address cannot be built, and
// texts with HTML entities.
#include "main_window_fixture.h"

#include "catalogue/epg_guide.h"
#include "home/hero_carousel.h"
#include "mainwindow/card_grid.h"
#include "mainwindow/catalogue_browser.h"
#include "ui/hero_widgets.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

using namespace orvu;
using orvu::test::PanelFailure;
using orvu::test::panel_json;
using orvu::test::wait_until;

namespace {

// The expected texts hold Turkish letters in UTF-8, which a Latin-1 conversion would turn into
// wrong characters.
QString u(const char* s) { return QString::fromUtf8(s); }

// The window's picture, written to ORVU_SHOT_DIR when it is set.
void save_shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("ORVU_SHOT_DIR");
    // Without the variable the tests leave no pictures behind, and a picture that cannot be saved
    // fails no test.
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// The 503 stands only in the page's text. ListFailuresSayWhatCame picks this case by its status
// 200, so the window has to recognise the page by its content, not by an error status.
const char* const kPage =
    "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head><body><h1>Bakım</h1></body></html>";

// Adds to the main window fixture the steps these tests share: choosing a category, waiting for
// the details pane to say something, and checking that no button is offered without an item.
class PanelAnswersWindow : public test::MainWindowTest {
protected:
    void select(const QString& id) {
        QListWidgetItem* r = row(id);
        // A failed ASSERT leaves this helper but not the test that called it, so later failures
        // may only be a result of this one.
        ASSERT_NE(r, nullptr) << id.toStdString();
        win->browser()->category_list()->setCurrentItem(r);
        // Called directly as well, because setCurrentItem() reports no change when the row is
        // already the current one and the category would then not be loaded.
        win->browser()->on_category_selected(r);
    }
    ::testing::AssertionResult pane_says(const QString& title, const QString& plot) {
        // Title and text are compared in the same poll. Checked one after the other, they could
        // match two different messages passing through the pane.
        if (wait_until([&] { return win->details()->hero_title()->text() == title && win->details()->raw_plot() == plot; }))
            return ::testing::AssertionSuccess();
        // Says what the pane, the grid and the panel's request counter hold at the end, since a
        // timeout by itself would not show which step got stuck.
        return ::testing::AssertionFailure() << "cards " << win->grid()->card_list()->count() << " mode "
                                             << win->mode().toStdString() << " requests "
                                             << panel.action_count("get_vod_streams") << " the pane says \"" << win->details()->hero_title()->text().toStdString()
                                             << "\" / \"" << win->details()->raw_plot().toStdString() << "\"";
    }
    // Neither a play button nor a heart without an item.
    void expect_no_dead_buttons() {
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // in the tests that do not show the window, and the check would then prove nothing.
        EXPECT_TRUE(win->details()->play_btn()->isHidden());
        EXPECT_TRUE(win->details()->fav_btn()->isHidden());
    }
};

}  // namespace

TEST_F(PanelAnswersWindow, EmptySectionsAreSaidAsSuch) {
    test::PanelCatalogue cat = test::small_catalogue();
    cat.vod_categories = panel_json::array();
    cat.vod_streams = panel_json::array();
    cat.series_categories = panel_json::array();
    cat.series = panel_json::array();
    cat.live_categories = panel_json::array();
    cat.live_streams = panel_json::array();
    // The panel must have this catalogue before the window is built, because the window starts
    // loading on its own.
    panel.set_catalogue(cat);
    build_shown();
    win->resize(1420, 880);
    // The home page: no showcase frame without films.
    ASSERT_TRUE(home_settled());
    EXPECT_TRUE(win->home_page()->hero()->isHidden());
    save_shot(win.get(), "empty_home.png");

    struct Case {
        const char* mode;
        const char* plot;
        const char* row_title;
    };
    const Case cases[] = {
        {"vod", "Sağlayıcınız bu hesapta film sunmuyor.", "FİLMLER (0)"},
        {"series", "Sağlayıcınız bu hesapta dizi sunmuyor.", "DİZİLER (0)"},
        {"live", "Sağlayıcınız bu hesapta canlı kanal sunmuyor.", "CANLI TV (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        win->switch_mode(QString::fromLatin1(c.mode));
        // The pane is waited for first. Once it says that the section is empty, the title and both
        // lists can be checked without waiting.
        ASSERT_TRUE(pane_says(u("Bu bölüm boş"), u(c.plot)));
        EXPECT_EQ(win->grid()->row_title()->text(), u(c.row_title));
        EXPECT_EQ(win->browser()->category_list()->count(), 0);
        EXPECT_EQ(win->grid()->card_list()->count(), 0);
        expect_no_dead_buttons();
        // Lets pending layout and paint events run, so the picture shows the finished state.
        QApplication::processEvents();
        save_shot(win.get(), (std::string("empty_") + c.mode + ".png").c_str());
    }
    // In English.
    set_language(QStringLiteral("en"));
    // The loop ended in "live", so this is a real change of mode and the message is made anew in
    // English.
    win->switch_mode(QStringLiteral("vod"));
    // EXPECT instead of ASSERT: a failure must not skip the next line, which sets the language
    // back to Turkish.
    EXPECT_TRUE(pane_says(u("This section is empty"), u("Your provider offers no films on this account.")));
    set_language(QStringLiteral("tr"));
}

TEST_F(PanelAnswersWindow, AfterASearchAnEmptySectionShowsItsOwnTitleAndFilter) {
    test::PanelCatalogue cat = test::small_catalogue();
    cat.series_categories = panel_json::array();
    cat.series = panel_json::array();
    panel.set_catalogue(cat);
    build_shown();
    // The search reads the index, so the two sections that have entries must be in it first.
    // Series are left out because this catalogue has none.
    for (const char* m : {"vod", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    win->search()->popular_search_clicked_for_tests(QStringLiteral("kara"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith(QStringLiteral("ARAMA: ")); }));
    // Leaves a filter text behind in the grid. It belongs to the search results and would wrongly
    // filter the next section if it stayed.
    win->grid()->search_input()->setText(QStringLiteral("kar"));

    win->switch_mode("series");
    ASSERT_TRUE(pane_says(u("Bu bölüm boş"), u("Sağlayıcınız bu hesapta dizi sunmuyor.")));
    // The heading must be that of the section, not the "ARAMA: " title left by the search.
    EXPECT_EQ(win->grid()->row_title()->text(), u("DİZİLER (0)"));
    EXPECT_TRUE(win->grid()->search_input()->text().isEmpty());
    ASSERT_NE(win->browser()->filter_input(), nullptr);
    EXPECT_TRUE(win->browser()->filter_input()->text().isEmpty());
    expect_no_dead_buttons();
}

TEST_F(PanelAnswersWindow, ListFailuresSayWhatCame) {
    struct Case {
        const char* name;
        PanelFailure failure;
        const char* title;
        const char* plot;
    };
    const Case cases[] = {
        {"web page", PanelFailure::body_text(kPage), "Panel verisi gelmedi",
         "Sunucu panel verisi yerine bir web sayfası gönderdi. Daha sonra tekrar deneyin."},
        {"server error", PanelFailure::status_code(500), "Kategori yüklenemedi",
         "Sunucu geçersiz bir yanıt verdi. Kategoriyi yeniden seçerek tekrar deneyin."},
        {"nothing answered", PanelFailure::dropped(), "Kategori yüklenemedi",
         "Sunucuya ulaşılamadı. Kategoriyi yeniden seçerek tekrar deneyin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel outlives the windows of this loop, so the failure set for the round before has
        // to be taken away first.
        panel.clear_failures();
        panel.fail_action("get_vod_streams", c.failure);
        // Each case gets a new window, so the message is the one for its first load and not
        // something left from the case before.
        build();
        ASSERT_TRUE(categories_loaded());
        ASSERT_TRUE(pane_says(u(c.title), u(c.plot)));
        expect_no_dead_buttons();
        // True for the web page alone: the other two cases are an error status and a dropped
        // connection. It is the one case whose message is also checked on the browse page and kept
        // as a picture.
        if (c.failure.status == 200) {
            show_offscreen();
            win->resize(1420, 880);
            win->switch_mode("vod");  // the browse page, as it stands
            ASSERT_TRUE(pane_says(u(c.title), u(c.plot)));
            QApplication::processEvents();
            save_shot(win.get(), "list_web_page.png");
        }
        win->hide();
        win.reset();
        // Requests of the destroyed window may still be running in the shared thread pool. Waiting
        // for them, 10 seconds at most, keeps them out of the next round with its different
        // failure.
        QThreadPool::globalInstance()->waitForDone(10000);
    }
}

TEST_F(PanelAnswersWindow, CategoryListAsAPageSaysSo) {
    panel.fail_action("get_vod_categories", PanelFailure::body_text(kPage));
    build();
    // There is no wait for the categories before this one, as they do not arrive. The message in
    // the pane is itself the sign that the load has ended.
    EXPECT_TRUE(pane_says(u("Panel verisi gelmedi"),
                          u("Sunucu panel verisi yerine bir web sayfası gönderdi. Daha sonra tekrar deneyin.")));
    expect_no_dead_buttons();
}

TEST_F(PanelAnswersWindow, EmptyCategorySaysSo) {
    // A valid answer with nothing in it, unlike the web page above. It must be told as an empty
    // category and not as a failure.
    panel.fail_action("get_vod_streams", PanelFailure::body_text("[]", 200, "application/json"));
    build();
    ASSERT_TRUE(categories_loaded());
    select("7");
    // The grid's own empty state says it; no button is left without a target.
    EXPECT_TRUE(wait_until([&] {
        // With streams_pending() false the load is known to be over, so the title is the final
        // word on this category and not a passing state.
        return !win->browser()->streams_pending() && win->details()->hero_title()->text() == u("Bu kategoride içerik bulunamadı") &&
               win->details()->play_btn()->isHidden();
    })) << win->details()->hero_title()->text().toStdString();
    expect_no_dead_buttons();
}

TEST_F(PanelAnswersWindow, SeriesWithoutEpisodesSaysSo) {
    test::PanelCatalogue cat = test::small_catalogue();
    // `episodes` as an empty list, and as seasons without episodes.
    cat.series_info["7001"] = {{"seasons", panel_json::array()}, {"info", {{"name", "Uzak Şehir"}}},
                               {"episodes", panel_json::array()}};
    cat.series_info["7002"] = {{"seasons", panel_json::array()}, {"info", {{"name", "Yıldız Gemisi"}}},
                               {"episodes", {{"1", panel_json::array()}}}};
    panel.set_catalogue(cat);
    build_shown();
    win->switch_mode("series");
    ASSERT_TRUE(categories_loaded());
    // The index and the home page are done: nothing refills the grid under the test.
    ASSERT_TRUE(indexed("series"));
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("series")); }));
    ASSERT_TRUE(home_settled());
    // Category id and the name of the one series in it: "30" leads to series 7001 with the empty
    // list, "31" to 7002 with a season that has no episodes.
    const std::pair<const char*, const char*> series[] = {{"30", "Uzak Şehir"}, {"31", "Yıldız Gemisi"}};
    for (const auto& entry : series) {
        const char* id = entry.first;
        const QString name = u(entry.second);
        SCOPED_TRACE(id);
        select(QString::fromLatin1(id));
        // The grid's filter pass is over: its cards stay.
        ASSERT_TRUE(wait_until([&] { return !win->grid()->filter_pending() && card_names() == QStringList{name}; }));
        QListWidgetItem* card = win->grid()->card_list()->item(0);
        win->grid()->card_list()->setCurrentItem(card);
        // Hands the card's own record to the pane, as it is stored in the item's user role.
        win->details()->update_hero_details_instant(card->data(Qt::UserRole).value<ordered_json>());
        // The series' name has to stand in the pane first. The message that follows can then only
        // come from the double click.
        ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == name; }));
        // "Hemen İzle" and a double click alike.
        win->on_item_double_clicked(card);
        ASSERT_TRUE(pane_says(u("Bölüm yok"), u("Bu dizinin henüz bölümü yok.")));
        // A season view without episodes would be an empty page, so the message takes its place
        // and the cards stay.
        EXPECT_FALSE(win->seasons()->series_view_active());
        expect_no_dead_buttons();
        save_shot(win.get(), "series_no_episodes.png");
    }
}

TEST_F(PanelAnswersWindow, SeriesAnswerWithoutInfoKeepsWhatTheListGave) {
    test::PanelCatalogue cat = test::small_catalogue();
    // One season with one episode, but no `info`: the answer is good enough to play from and says
    // nothing about the series itself.
    cat.series_info["7001"] = {{"seasons", panel_json::array()},
                               {"episodes", {{"1", {{{"id", "9001"}, {"episode_num", 1}, {"title", "Bir"},
                                                      {"container_extension", "mp4"}}}}}}};
    panel.set_catalogue(cat);
    build_shown();
    win->switch_mode("series");
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("series")); }));
    ASSERT_TRUE(home_settled());
    // A list that arrives later would fill the grid and could put another item into the pane.
    ASSERT_TRUE(wait_until([&] { return !win->browser()->streams_pending(); }));
    // The record as the series list gave it (the home page's records carry these).
    const ordered_json record = {{"type", "series"},          {"id", 7001},
                                 {"name", "Uzak Şehir"},      {"plot", "Bir aile dramı."},
                                 {"genre", "Dram"},           {"releaseDate", "2019-04-01"},
                                 {"cast", "Ayşe Yılmaz"},     {"director", "Can Demir"}};
    win->details()->update_hero_details_instant(record);
    // Makes sure that the panel was really asked about the series. The texts below must still be
    // those of the record although the answer carries none.
    ASSERT_TRUE(wait_until([&] { return panel.action_count("get_series_info") >= 1; }));
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_cast()->text().contains(u("Ayşe Yılmaz")); }));
    EXPECT_EQ(win->details()->raw_plot(), u("Bir aile dramı."));
    EXPECT_TRUE(win->details()->hero_director()->text().contains(u("Can Demir")));
    // Only the year of the release date is looked for: "2019-04-01" has to appear as 2019.
    EXPECT_TRUE(win->details()->hero_meta()->text().contains(u("2019"))) << win->details()->hero_meta()->text().toStdString();
    EXPECT_TRUE(win->details()->hero_meta()->text().contains(u("Dram")));
}

// The same answer for a series clicked in its category: what the panel's
// series list sent reaches the details through the card's own record.
TEST_F(PanelAnswersWindow, SeriesAnswerWithoutInfoShowsWhatTheSeriesListSent) {
    test::PanelCatalogue cat = test::small_catalogue();
    // The changes below go to the first entry by its place in the list. If the catalogue's order
    // changed, they would land on another series, and this line stops the test before that.
    ASSERT_EQ(cat.series[0]["series_id"], 7001);
    cat.series[0]["genre"] = "Dram";
    cat.series[0]["cast"] = "";  // the other name of the cast is read
    cat.series[0]["actors"] = "Ayşe Yılmaz, Mert Kaya";
    cat.series[0]["director"] = "Can Demir";
    cat.series[0]["releaseDate"] = "2019-04-01";
    cat.series_info["7001"] = {{"seasons", panel_json::array()},
                               {"episodes", {{"1", {{{"id", "9001"}, {"episode_num", 1}, {"title", "Bir"},
                                                      {"container_extension", "mp4"}}}}}}};
    panel.set_catalogue(cat);
    build_shown();
    win->resize(1420, 880);
    win->switch_mode("series");
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("series")); }));
    ASSERT_TRUE(home_settled());
    select(QStringLiteral("30"));
    // The one card must be the expected series and the filter pass over, or the item fetched next
    // could be replaced before it is clicked.
    ASSERT_TRUE(wait_until([&] { return !win->grid()->filter_pending() && card_names() == QStringList{u("Uzak Şehir")}; }));
    QListWidget* cards = win->grid()->card_list();
    QListWidgetItem* card = cards->item(0);
    // The click is aimed at the card's rectangle inside the viewport. A card scrolled out of view
    // would have its centre outside, and the click would miss it.
    cards->scrollToItem(card);
    // The list's first card may have been shown already: the pane says
    // something else first, so that what follows is the click's.
    ASSERT_TRUE(wait_until([&] { return win->active_task_count() == 0; }));
    win->details()->show_message(u("Bekleniyor"), QString());
    // Item views receive their mouse events on the viewport, and visualItemRect() is given in the
    // viewport's coordinates, so both fit together here.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, cards->visualItemRect(card).center());
    ASSERT_TRUE(wait_until([&] { return panel.action_count("get_series_info") >= 1; }));
    ASSERT_TRUE(wait_until([&] {
        // The word "Sezon" is in none of the fields set above. It belongs to the season count, so
        // waiting for it means waiting for the series answer to be worked in.
        return win->details()->hero_title()->text() == u("Uzak Şehir") &&
               win->details()->hero_meta()->text().contains(u("Sezon")) &&
               win->details()->hero_cast()->text().contains(u("Ayşe Yılmaz"));
    })) << win->details()->hero_meta()->text().toStdString();
    EXPECT_EQ(win->details()->raw_plot(), u("Bir aile dramı."));
    EXPECT_TRUE(win->details()->hero_director()->text().contains(u("Can Demir")));
    // Year from the list's release date, one season counted from the key "1" in `episodes`
    // although `seasons` is empty, and the genre from the list.
    EXPECT_EQ(win->details()->hero_meta()->text(), u("2019 • 1 Sezon • Dram"));
    save_shot(win.get(), "series_without_info.png");
}

TEST_F(PanelAnswersWindow, UnplayableItemSaysSo) {
    test::PanelCatalogue cat = test::small_catalogue();
    // The extension ends up in the stream's address. With a question mark and a parameter in it,
    // no valid address can be built, while the film still appears in the list like the others.
    cat.vod_streams.push_back({{"stream_id", 209901}, {"name", "Bozuk Film"}, {"category_id", "7"},
                               {"container_extension", "mp4?token=1"}});
    panel.set_catalogue(cat);
    build_shown();
    win->switch_mode("vod");
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("vod")); }));
    ASSERT_TRUE(home_settled());
    select("7");
    ASSERT_TRUE(wait_until([&] { return !win->grid()->filter_pending() && card_names().contains(u("Bozuk Film")); }));
    // The position in card_names() is used as the row in the card list. The wait above has made
    // sure that the name is there, so it cannot be -1.
    const int at = int(card_names().indexOf(u("Bozuk Film")));
    QListWidgetItem* card = win->grid()->card_list()->item(at);
    win->on_item_double_clicked(card);
    EXPECT_TRUE(pane_says(u("Oynatılamıyor"), u("Bu içerik oynatılamıyor: sunucu geçerli bir akış adresi vermedi.")));
    // The refusal has to come before the player page opens, or the user would be left in front of
    // an empty video.
    EXPECT_FALSE(win->player_page_active());
}

TEST_F(PanelAnswersWindow, EntitiesReadTheSameOnEveryScreenAndInTheSearch) {
    test::PanelCatalogue cat = test::small_catalogue();
    cat.vod_streams.push_back({{"stream_id", 209902}, {"name", "Tom &amp; Jerry: Büyük Kaçış"}, {"category_id", "7"},
                               {"container_extension", "mp4"}});
    // This category holds no films; only its label in the list is looked at.
    cat.vod_categories.push_back({{"category_id", "77"}, {"category_name", "A &amp; B Filmleri"}, {"parent_id", 0}});
    // The plot mixes entities with tags. &quot; must become a quotation mark and <b> must vanish
    // with its text kept, which gives: Bir film "özeti" kalın.
    cat.vod_info["209902"] = {{"info", {{"plot", "Bir film &quot;özeti&quot; <b>kalın</b>"}, {"genre", "Komedi"}}},
                              {"movie_data", {{"name", "Tom &amp; Jerry"}}}};
    panel.set_catalogue(cat);
    build_shown();
    win->resize(1420, 880);
    win->switch_mode("vod");
    ASSERT_TRUE(categories_loaded());
    ASSERT_NE(row(QStringLiteral("77")), nullptr);
    EXPECT_EQ(row(QStringLiteral("77"))->text(), u("A & B Filmleri"));
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("vod")); }));
    ASSERT_TRUE(home_settled());
    select("7");
    ASSERT_TRUE(wait_until([&] {
        return !win->grid()->filter_pending() && card_names().contains(u("Tom & Jerry: Büyük Kaçış"));
    }));
    QListWidgetItem* card = win->grid()->card_list()->item(int(card_names().indexOf(u("Tom & Jerry: Büyük Kaçış"))));
    win->grid()->card_list()->setCurrentItem(card);
    win->details()->update_hero_details_instant(card->data(Qt::UserRole).value<ordered_json>());
    // The plot comes with the film's details, not with the list, so it can appear only after a
    // second answer.
    ASSERT_TRUE(wait_until([&] { return win->details()->raw_plot() == u("Bir film \"özeti\" kalın"); }));
    // Once entities are decoded, a title may contain real angle brackets. As plain text they are
    // displayed and not read as markup.
    EXPECT_EQ(win->details()->hero_title()->textFormat(), Qt::PlainText);
    QApplication::processEvents();
    save_shot(win.get(), "entities_details.png");

    // The search finds it by what the screen shows.
    ASSERT_TRUE(indexed("vod"));
    win->switch_mode("search");
    win->search()->popular_search_clicked_for_tests(QStringLiteral("tom & jerry"));
    // The pointer is null while there is no result for this section, so it is tested before the
    // list behind it is looked at.
    ASSERT_TRUE(wait_until([&] { return win->search()->results_of("vod_res") && !win->search()->results_of("vod_res")->empty(); }));
    EXPECT_EQ(win->search()->results_of("vod_res")->size(), 1u);
    // "amp" occurs in the raw "&amp;" but not in the name on the screen. A hit would mean that the
    // index was built from the undecoded text.
    win->search()->popular_search_clicked_for_tests(QStringLiteral("amp"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith(QStringLiteral("ARAMA")); }));
    // Needs a result that exists and is empty. A null pointer would only mean that the search has
    // not answered for this section.
    ASSERT_TRUE(wait_until([&] { return win->search()->results_of("vod_res") && win->search()->results_of("vod_res")->empty(); }));
}
