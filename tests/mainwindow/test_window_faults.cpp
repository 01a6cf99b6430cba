// The main window against hostile panels and broken files: nested event loops
// that outlive list rows, markup in panel names, deep nesting, oversized
// texts, search results during an episode view, unreadable store files.
#include "player/player_state.h"
#include "core/file_writer.h"
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "core/json_limits.h"
#include "core/stores.h"
#include "player/playback_host.h"
#include "ui/hero_widgets.h"
#include "ui/parental_pin_dialog.h"
#include "support/when_modal.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

using namespace orvu;
using orvu::test::PanelFailure;
using orvu::test::panel_json;
using orvu::test::wait_until;

namespace {

class WindowFaultsTest : public orvu::test::MainWindowTest {
protected:
    // Runs |during| inside the PIN prompt's own event loop, then enters the PIN.
    void when_pin_asked(std::function<void()> during) {
        test::when_modal<ParentalPinDialog>(
            [during](ParentalPinDialog* dialog) {
                during();
                dialog->pin_input()->setText(QStringLiteral("7391"));
                dialog->validate_and_accept();
            },
            win.get());
    }
    static test::PanelCatalogue with_adult_category() {
        test::PanelCatalogue c = test::small_catalogue();
        c.vod_categories.push_back({{"category_id", "66"}, {"category_name", "XXX Adult"}, {"parent_id", 0}});
        c.vod_streams.push_back({{"name", "Gizli Film"}, {"stream_id", 6601}, {"category_id", "66"}});
        return c;
    }
    CategoryList categories_without(const char* id) {
        auto list = std::make_shared<ordered_json>(ordered_json::array());
        for (const auto& cat : panel.catalogue().vod_categories)
            if (cat.value("category_id", std::string()) != id) list->push_back(cat);
        return list;
    }
};

}  // namespace

// ---- nested event loops -----------------------------------------------------------------------

TEST_F(WindowFaultsTest, PinPromptOutlivedByItsRowDoesNothing) {
    panel.set_catalogue(with_adult_category());
    settings().set("parental_control.enabled", true);
    build();
    ASSERT_TRUE(indexed("vod"));
    ASSERT_TRUE(categories_loaded());  // held in memory, so the reload below shows them at once
    win->browser()->load_categories();
    // Categories may still be on their way from the panel.
    ASSERT_TRUE(wait_until([&] { return row("66") != nullptr; }));

    // The list is rebuilt without the category while the prompt is open.
    when_pin_asked([&] { win->browser()->on_categories_loaded(categories_without("66"), QStringLiteral("vod")); });
    QListWidgetItem* adult = row("66");
    win->browser()->category_list()->setCurrentItem(adult);
    win->browser()->on_category_selected(adult);
    EXPECT_EQ(row("66"), nullptr);
    EXPECT_FALSE(win->grid()->row_title()->text().contains(QStringLiteral("XXX"))) << win->grid()->row_title()->text().toStdString();
    EXPECT_FALSE(card_names().contains(QStringLiteral("Gizli Film")));
    EXPECT_EQ(win->browser()->category_list()->currentItem(), row("12"));
}

TEST_F(WindowFaultsTest, PinPromptAcrossARebuildGoesOnWithTheNewRow) {
    panel.set_catalogue(with_adult_category());
    settings().set("parental_control.enabled", true);
    build();
    ASSERT_TRUE(indexed("vod"));
    win->browser()->load_categories();
    ASSERT_TRUE(wait_until([&] { return row("66") != nullptr; }));  // the list may fill a turn later

    // Rebuilt with the same categories: the new row of the category is shown.
    when_pin_asked([&] { win->browser()->on_categories_loaded(win->catalogue_for_tests()->categories(QStringLiteral("vod")), QStringLiteral("vod")); });
    QListWidgetItem* adult = row("66");
    win->browser()->category_list()->setCurrentItem(adult);
    win->browser()->on_category_selected(adult);
    QListWidgetItem* fresh = row("66");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(win->browser()->category_list()->currentItem(), fresh);
    EXPECT_EQ(fresh->data(Qt::UserRole + 1), QVariant(1));
    EXPECT_EQ(card_names(), QStringList{"Gizli Film"});
}

// ---- panel text -------------------------------------------------------------------------------

TEST_F(WindowFaultsTest, MarkupInPanelAndUserTextIsShownAsPlainText) {
    const QString markup = QStringLiteral("<b>Aksiyon</b> <font color=red>X</font><img src=\"M.PNG\">");
    test::PanelCatalogue c = test::small_catalogue();
    c.vod_categories[0]["category_name"] = markup.toStdString();
    c.series[0]["name"] = markup.toStdString();
    panel.set_catalogue(c);
    build();
    ASSERT_TRUE(wait_until([&] { return win->browser()->category_list()->count() > 0; }));
    struct Seen {
        const char* path;
        QLabel* label;
    };
    std::vector<Seen> seen;

    // Category name in the row title.
    win->browser()->on_category_selected(win->browser()->category_list()->item(0));
    ASSERT_TRUE(win->grid()->row_title()->text().contains(QStringLiteral("<B>"))) << win->grid()->row_title()->text().toStdString();
    seen.push_back({"row title", win->grid()->row_title()});

    // Player header (film, series and episode names).
    win->player()->player_state()->set_title(markup);
    seen.push_back({"player header", win->player()->header().header_title_label});

    // Series name in the episode view.
    win->seasons()->set_series({{"name", markup.toStdString()}, {"series_id", 300000}});
    win->seasons()->set_lists_for_tests({{"1", ordered_json::array()}});
    win->seasons()->select_season(QStringLiteral("1"));
    EXPECT_TRUE(win->grid()->row_title()->text().contains(QStringLiteral("<B>")));
    seen.push_back({"episode view", win->grid()->row_title()});

    // The empty search echoes the user's query.
    win->switch_mode("search");
    win->search()->search_input()->setText(markup);
    win->search()->show_search_empty_state();
    EXPECT_TRUE(win->search()->empty_subtext()->text().contains(markup));
    seen.push_back({"empty search", win->search()->empty_subtext()});

    // A plot that starts with markup.
    win->details()->hero_plot()->setText(markup);
    EXPECT_TRUE(win->details()->hero_plot()->text().contains(markup.toHtmlEscaped())) << win->details()->hero_plot()->text().toStdString();

    for (const Seen& s : seen) EXPECT_EQ(s.label->textFormat(), Qt::PlainText) << s.path;
}

TEST_F(WindowFaultsTest, MegabyteTextsAreCutBeforeTheyReachTheWindow) {
    const std::string huge(1 << 20, 'A');
    test::PanelCatalogue c = test::small_catalogue();
    c.vod_categories[0]["category_name"] = huge;
    c.vod_streams[0]["name"] = huge;
    const std::string id = c.vod_streams[0]["stream_id"].dump();
    c.vod_info[id] = {{"info", {{"name", huge}, {"plot", huge}, {"cast", huge}, {"director", huge}}},
                      {"movie_data", {{"stream_id", c.vod_streams[0]["stream_id"]}, {"name", huge}}}};
    panel.set_catalogue(c);
    build();
    ASSERT_TRUE(indexed("vod"));
    ASSERT_TRUE(wait_until([&] { return win->browser()->category_list()->count() > 0; }));
    // Category name as the panel gave it, cut.
    EXPECT_LE(win->browser()->category_list()->item(0)->text().size(), int(PANEL_NAME_MAX_BYTES));
    // Card names and search keys from the index.
    for (const ContentItem& it : *win->catalogue_for_tests()->all_items(QStringLiteral("vod"))) {
        EXPECT_LE(it.name.size(), PANEL_NAME_MAX_CHARS);
        EXPECT_LE(it.norm_name.size(), PANEL_NAME_MAX_CHARS);
    }
    // Details answers.
    const ordered_json info = api->get_vod_info(QString::fromStdString(id));
    ASSERT_TRUE(info.contains("info"));
    EXPECT_LE(info["info"]["plot"].get<std::string>().size(), PANEL_TEXT_MAX_BYTES);
    EXPECT_LE(info["info"]["name"].get<std::string>().size(), PANEL_NAME_MAX_BYTES);
    EXPECT_LE(info["info"]["cast"].get<std::string>().size(), PANEL_TEXT_MAX_BYTES);
}

TEST_F(WindowFaultsTest, DeeplyNestedAnswersLeaveTheProgramUpWithTheMalformedAnswerTexts) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    panel.fail_action("get_vod_categories", PanelFailure::body_text(deep, 200, "application/json"));
    panel.fail_action("get_vod_streams", PanelFailure::body_text(deep, 200, "application/json"));
    panel.fail_action("get_series_info", PanelFailure::body_text(deep, 200, "application/json"));
    build();
    win->switch_mode("vod");
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QString::fromUtf8("Kategori Bulunamadı"); }));
    EXPECT_EQ(win->details()->raw_plot(), QString::fromUtf8("Sunucudan kategori listesi alınamadı."));
    // The catalogue index fails as well, and the window stays up.
    ASSERT_TRUE(wait_until([&] { return !win->browser()->is_preloading(QStringLiteral("vod")); }));
    EXPECT_EQ(win->catalogue_for_tests()->all_items(QStringLiteral("vod")), nullptr);
    EXPECT_TRUE(win->isEnabled());
}

// ---- search during an episode view --------------------------------------------------------------

TEST_F(WindowFaultsTest, NewSearchResultsLeaveTheEpisodeViewAndPageThroughEverything) {
    test::PanelCatalogue c = test::small_catalogue();
    for (int i = 0; i < 131; ++i)
        c.vod_streams.push_back({{"name", "Bulut " + std::to_string(i)}, {"stream_id", 900000 + i}, {"category_id", "12"}});
    panel.set_catalogue(c);
    build();
    show_offscreen();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");

    // An episode view opened from earlier results.
    win->seasons()->set_series({{"name", "Dizi"}, {"series_id", 300000}});
    win->seasons()->set_lists_for_tests({{"1", ordered_json::array({{{"name", "B1"}, {"type", "episode"}}})}});
    win->seasons()->build_season_dropdown();
    win->seasons()->select_season(QStringLiteral("1"));
    ASSERT_TRUE(win->seasons()->series_view_active());

    win->search()->search_input()->setText("bulut");
    win->search()->perform_search();
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    EXPECT_FALSE(win->seasons()->series_view_active());
    EXPECT_FALSE(win->seasons()->back_button()->isVisibleTo(win.get()));
    EXPECT_FALSE(win->seasons()->season_combo()->isVisibleTo(win.get()));
    EXPECT_FALSE(win->seasons()->counter_label()->isVisibleTo(win.get()));
    ASSERT_EQ(win->grid()->shown_pool()->size(), 131u);
    // Paging reaches every result.
    for (int guard = 0; guard < 10 && win->grid()->rendered_count() < 131; ++guard) {
        QApplication::processEvents();
        win->grid()->on_card_list_scroll_for_tests(win->grid()->card_list()->verticalScrollBar()->maximum());
    }
    EXPECT_EQ(win->grid()->rendered_count(), 131);
}

// ---- unreadable store files ---------------------------------------------------------------------

TEST_F(WindowFaultsTest, UnreadableStoreFilesDoNotStopTheWindowAndSurviveAsBrokenCopies) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const QByteArray contents[] = {"{\"vod\": [{\"id\": 1, \"na", "\xff\xfe garbage", QByteArray::fromStdString(deep)};
    const char* files[] = {"favorites.json", "history.json", "resume_state.json", "category_counts.json"};
    int k = 0;
    for (const char* f : files) {
        if (k == 3) ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(f)));  // a folder in its place
        else ASSERT_TRUE(dir.write_file(QString::fromLatin1(f), contents[k]));
        ++k;
    }
    build();
    EXPECT_TRUE(win->favorites_manager()->read_failed());
    EXPECT_TRUE(win->history_manager()->read_failed());
    EXPECT_TRUE(win->watch()->resume_state_read_failed());
    EXPECT_TRUE(win->browser()->counts().read_failed());

    win->favorites_manager()->toggle_favorite("vod", {{"id", 5}, {"name", "F"}});
    win->history_manager()->add_to_history("vod", {{"id", 5}, {"name", "F"}});
    win->watch()->save_records(false);
    win->browser()->save_counts();
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_EQ(dir.read_file("favorites.json.broken"), contents[0]);
    EXPECT_EQ(dir.read_file("history.json.broken"), contents[1]);
    EXPECT_EQ(dir.read_file("resume_state.json.broken"), contents[2]);
    EXPECT_TRUE(QFileInfo(dir.file_path("category_counts.json.broken")).isDir());
    for (const char* f : files) EXPECT_TRUE(read_json_file(dir.file_path(QString::fromLatin1(f)))) << f;
}

TEST_F(WindowFaultsTest, FailedSavesAreToldOnceInTheProgramsNotice) {
    SaveFailureNotice::instance().reset_for_tests();
    build();
    win->show();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("favorites.json.tmp")));  // every save of it fails
    win->favorites_manager()->toggle_favorite("vod", {{"id", 5}, {"name", "F"}});
    win->favorites_manager()->toggle_favorite("vod", {{"id", 6}, {"name", "G"}});
    auto notices = [&] { return win->findChildren<QDialog*>(QStringLiteral("SaveFailureNotice")).size(); };
    ASSERT_TRUE(wait_until([&] { return notices() == 1; }));
    win->watch()->save_records(false);  // works: nothing more
    QTest::qWait(20);
    EXPECT_EQ(notices(), 1);
    SaveFailureNotice::instance().reset_for_tests();
}

namespace {

// The share of |a|'s pixels that |b| has too (the same size).
double same_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) same += x.pixel(col, row) == y.pixel(col, row);
    return double(same) / double(x.width() * x.height());
}

}  // namespace

// A read-only data folder at start: the settings cannot be written before
// the main window exists. The notice waits for the window to be on screen,
// stands over it, and goes once space is back and the changes are written; a
// later failure is told again.
TEST_F(WindowFaultsTest, TheNoticeThatChangesCannotBeSavedStandsOverTheWindowAndGoesOnceTheyAreWritten) {
    SaveFailureNotice::instance().reset_for_tests();
    settings().set_retry_interval_for_tests(50);
    QDir data(dir.path());
    ASSERT_TRUE(data.mkdir(QStringLiteral("settings.json.tmp")));  // no room for the temporary file
    settings().set(QStringLiteral("audio.volume"), 33);
    ASSERT_TRUE(SaveFailureNotice::instance().has_failed());
    auto notice = [&] { return win->findChild<QDialog*>(QStringLiteral("SaveFailureNotice")); };

    build();
    show_offscreen();  // laid out unseen first, as at start-up: nothing is told
    settle();
    QTest::qWait(50);
    EXPECT_FALSE(notice());
    win->hide();
    win->setAttribute(Qt::WA_DontShowOnScreen, false);
    win->show();
    ASSERT_TRUE(wait_until([&] { return notice() && notice()->isVisible(); }));
    win->raise();  // the window's fade-in raises it over what showed before it
    win->activateWindow();
    // What the screen shows where the notice stands is the notice itself.
    QDialog* dialog = notice();
    ASSERT_TRUE(wait_until([&] {
        QApplication::processEvents();
        const QImage own = dialog->grab().toImage();
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, dialog->x(), dialog->y(), dialog->width(), dialog->height())
                                  .toImage();
        return same_pixels(own, screen) > 0.9;
    }));
    EXPECT_EQ(win->findChildren<QDialog*>(QStringLiteral("SaveFailureNotice")).size(), 1);

    ASSERT_TRUE(data.rmdir(QStringLiteral("settings.json.tmp")));  // space is back
    ASSERT_TRUE(wait_until([&] { return !notice(); }));
    EXPECT_FALSE(settings().has_unsaved_changes());
    const std::optional<ordered_json> written = read_json_file(dir.file_path(QStringLiteral("settings.json")));
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["audio"]["volume"], 33);
    EXPECT_FALSE(SaveFailureNotice::instance().has_failed());

    ASSERT_TRUE(data.mkdir(QStringLiteral("settings.json.tmp")));  // full again: told again
    settings().set(QStringLiteral("audio.volume"), 34);
    ASSERT_TRUE(wait_until([&] { return notice() != nullptr; }));
    ASSERT_TRUE(data.rmdir(QStringLiteral("settings.json.tmp")));
    ASSERT_TRUE(wait_until([&] { return !notice(); }));
    settings().set_retry_interval_for_tests(SettingsManager::RETRY_INTERVAL_MS);
    SaveFailureNotice::instance().reset_for_tests();
}
