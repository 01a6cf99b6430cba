// The main window's catalogue over the loopback panel: category rows and
// counts, lists from the index or one request, parental rules, the card grid,
// global search and the opens routed from other pages.
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "ui/parental_pin_dialog.h"
#include "core/stores.h"
#include "ui/card_delegate.h"
#include "ui/hero_widgets.h"
#include "ui/sort_combo.h"
#include "support/when_modal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace orvu;
using orvu::test::FakePanel;
using orvu::test::PanelFailure;
using orvu::test::wait_until;
using orvu::test::panel_json;

namespace {

class CatalogueWindowTest : public orvu::test::MainWindowTest {
protected:
    bool index_done(const char* m) {
        return wait_until([&] { return !win->browser()->is_preloading(QString::fromLatin1(m)); });
    }
    QVariant count_of(const QString& id) {
        QListWidgetItem* r = row(id);
        return r ? r->data(Qt::UserRole + 1) : QVariant();
    }
    void select(const QString& id) {
        QListWidgetItem* r = row(id);
        ASSERT_NE(r, nullptr) << id.toStdString();
        win->browser()->category_list()->setCurrentItem(r);
        win->browser()->on_category_selected(r);
    }
    // Answers the PIN question once it shows: |pin| empty closes it.
    void answer_pin_when_asked(const QString& pin) {
        test::when_modal<ParentalPinDialog>(
            [pin](ParentalPinDialog* dialog) {
                if (pin.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->pin_input()->setText(pin);
                    dialog->validate_and_accept();
                }
            },
            win.get());
    }
    static ordered_json film(int id, const char* name) { return {{"type", "vod"}, {"id", id}, {"name", name}}; }
};

}  // namespace

// ---- categories and counts ------------------------------------------------------------------

TEST_F(CatalogueWindowTest, StoredCountsShowBeforeAnswersAndFollowTheIndex) {
    ASSERT_TRUE(dir.write_file("category_counts.json", R"J({"vod":{"12":40,"7":9},"series":{},"live":{}})J"));
    panel.fail_action("get_vod_streams", PanelFailure::delayed(500));
    build();
    ASSERT_TRUE(categories_loaded());
    EXPECT_EQ(count_of("12"), QVariant(40));  // last run's counts, before any item answer
    EXPECT_EQ(count_of("7"), QVariant(9));

    ASSERT_TRUE(indexed("vod"));
    EXPECT_EQ(count_of("12"), QVariant(2));
    EXPECT_EQ(count_of("7"), QVariant(1));
    const auto on_disk = read_json_file(dir.file_path("category_counts.json"));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ((*on_disk)["vod"]["12"], 2);
    EXPECT_EQ((*on_disk)["series"]["30"], 1);
}

TEST_F(CatalogueWindowTest, SelectionServedFromTheIndexSendsNoRequest) {
    build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(indexed("vod"));
    ASSERT_TRUE(home_settled());  // its film feed asks for the whole list too
    const int requests = panel.action_count("get_vod_streams");
    select("7");
    EXPECT_EQ(card_names(), QStringList{QString::fromUtf8("Güldür Beni")});  // at once, no request
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("KOMEDİ (1)"));
    EXPECT_FALSE(win->browser()->streams_pending());
    const int token = win->browser()->request_token();
    select("7");  // the same row again: a new token, shown again from the top
    EXPECT_EQ(win->browser()->request_token(), token + 1);
    EXPECT_EQ(win->grid()->card_list()->currentRow(), 0);
    QTest::qWait(30);
    EXPECT_EQ(panel.action_count("get_vod_streams"), requests);
}

TEST_F(CatalogueWindowTest, StaleCategoryAnswerIsDroppedButCounts) {
    // Every whole-catalogue request fails, the home page's film list and the
    // index alike: which of the two asks first is up to the scheduler.
    PanelFailure fail_index = PanelFailure::status_code(500);
    fail_index.whole_list_only = true;
    panel.fail_action("get_vod_streams", fail_index);
    // The first row's own list is answered once the index has failed: an
    // answer before it would be kept for offline use and serve the failed
    // whole list, whichever of the two requests the pool runs first.
    auto index_failed = std::make_shared<std::atomic<bool>>(false);
    PanelFailure after_the_index = PanelFailure::delayed(0);
    after_the_index.before_answer = [index_failed] {
        QElapsedTimer held;
        held.start();
        while (!*index_failed && held.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    panel.fail_category_lists("get_vod_streams", after_the_index);
    build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(index_done("vod"));
    *index_failed = true;
    EXPECT_EQ(win->catalogue_for_tests()->all_items("vod"), nullptr);  // a failed index is not an empty catalogue
    ASSERT_TRUE(wait_until([&] { return win->grid()->card_list()->count() == 2; }));  // first row fetched on its own

    panel.fail_action("get_vod_streams", PanelFailure::delayed(300));
    panel.fail_category_lists("get_vod_streams", PanelFailure::delayed(300));
    select("7");   // slow answer
    select("12");  // held since its own fetch: shown at once
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("AKSİYON (2)"));
    ASSERT_TRUE(wait_until([&] { return count_of("7") == QVariant(1); }));
    EXPECT_EQ(card_names(), (QStringList{QString::fromUtf8("Kara Şövalye (2008)"), QString::fromUtf8("Hızlı Takip")}));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("AKSİYON (2)"));
}

TEST_F(CatalogueWindowTest, FailedCategoryRequestIsAskedAgain) {
    panel.fail_action("get_vod_streams", PanelFailure::status_code(500));
    build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(wait_until([&] { return !win->browser()->streams_pending() && win->browser()->request_token() > 0; }));
    EXPECT_FALSE(count_of("12").isValid());  // no count is written for a failure
    EXPECT_EQ(win->grid()->card_list()->count(), 0);
    EXPECT_EQ(win->details()->hero_title()->text(), QString::fromUtf8("Kategori yüklenemedi"));
    EXPECT_FALSE(win->catalogue_for_tests()->category_items("vod", "12").has_value());

    panel.clear_failures();
    const int requests = panel.action_count("get_vod_streams");
    select("12");
    ASSERT_TRUE(wait_until([&] { return win->grid()->card_list()->count() == 2; }));
    EXPECT_GT(panel.action_count("get_vod_streams"), requests);
    EXPECT_EQ(count_of("12"), QVariant(2));
}

TEST_F(CatalogueWindowTest, EmptyOrFailedCategoryListSaysSo) {
    panel.fail_action("get_vod_categories", PanelFailure::status_code(500));
    build();
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QString::fromUtf8("Kategori Bulunamadı"); }));
    EXPECT_EQ(win->browser()->category_list()->count(), 0);
    EXPECT_EQ(win->catalogue_for_tests()->categories("vod"), nullptr);  // the next load asks again
}

// ---- parental control -------------------------------------------------------------------------

TEST_F(CatalogueWindowTest, AdultCategoriesHiddenOrLockedBehindThePin) {
    test::PanelCatalogue c = test::small_catalogue();
    c.vod_categories.push_back({{"category_id", "66"}, {"category_name", "XXX Adult"}, {"parent_id", 0}});
    c.vod_streams.push_back({{"name", "Gizli Film"}, {"stream_id", 6601}, {"category_id", "66"}});
    panel.set_catalogue(c);
    settings().set("parental_control.enabled", true);
    settings().set("parental_control.hide_adult", true);
    build();
    ASSERT_TRUE(categories_loaded());
    EXPECT_EQ(win->browser()->category_list()->count(), 2);
    EXPECT_EQ(row("66"), nullptr);

    // Listed but locked: every selection asks, a refusal changes nothing.
    settings().set("parental_control.hide_adult", false);
    ASSERT_TRUE(indexed("vod"));
    win->browser()->load_categories();
    ASSERT_EQ(win->browser()->category_list()->count(), 3);
    const QStringList before = card_names();
    const int token = win->browser()->request_token();
    answer_pin_when_asked(QString());
    select("66");
    EXPECT_EQ(win->browser()->category_list()->currentItem(), row("12"));
    EXPECT_EQ(card_names(), before);
    EXPECT_EQ(win->browser()->request_token(), token);

    answer_pin_when_asked(QStringLiteral("7391"));
    select("66");
    EXPECT_EQ(card_names(), QStringList{"Gizli Film"});

    // The search leaves adult categories out as well.
    win->switch_mode("search");
    win->search()->search_input()->setText("gizli");
    win->search()->perform_search();
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA"); }));
    EXPECT_TRUE(win->search()->results_of("vod_res")->empty());
}

// ---- the card grid ------------------------------------------------------------------------------

TEST_F(CatalogueWindowTest, CategoryFilterHidesRowsAndKeepsCounts) {
    build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(indexed("vod"));
    win->browser()->load_categories();
    win->browser()->filter_input()->setText(QString::fromUtf8("KOMEDİ"));
    EXPECT_TRUE(row("12")->isHidden());
    EXPECT_FALSE(row("7")->isHidden());
    win->browser()->filter_input()->clear();
    EXPECT_FALSE(row("12")->isHidden());
    EXPECT_EQ(count_of("12"), QVariant(2));
}

// ---- names in every script, as panels write them ------------------------------------------------

namespace {

// The small catalogue with names in other scripts and in the forms panels
// write (an underscore for a space, runs of spaces, typographic apostrophes).
test::PanelCatalogue catalogue_of_many_scripts() {
    test::PanelCatalogue c = test::small_catalogue();
    c.live_streams.push_back({{"name", "Россия 24"}, {"stream_id", 301}, {"category_id", "2"}});
    c.live_streams.push_back({{"name", "FR - FRANCE_2"}, {"stream_id", 302}, {"category_id", "2"}});
    c.vod_streams.push_back({{"name", "東京 物語"}, {"stream_id", 5101}, {"category_id", "7"}});
    c.vod_streams.push_back({{"name", "Dolan’s Cadillac"}, {"stream_id", 5102}, {"category_id", "7"}});
    c.series.push_back({{"name", "مسلسل الحب الأبدي"}, {"series_id", 7101}, {"category_id", "30"}});
    c.series.push_back({{"name", "Mr  Robot"}, {"series_id", 7102}, {"category_id", "30"}});
    c.series.push_back({{"name", "Ελληνικά Νέα"}, {"series_id", 7103}, {"category_id", "30"}});
    return c;
}

QStringList names_of(const ItemList& items) {
    QStringList out;
    if (items)
        for (const ContentItem& it : *items) out << it.name;
    return out;
}

}  // namespace

// A query in any script, or written as the user types it, finds the names
// that hold it in the global search: the whole catalogues' keys.
TEST_F(CatalogueWindowTest, GlobalSearchFindsNamesInEveryScript) {
    panel.set_catalogue(catalogue_of_many_scripts());
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    struct Case {
        const char* query;
        QStringList vod, series, live;
    };
    const Case cases[] = {
        {"Россия", {}, {}, {QString::fromUtf8("Россия 24")}},
        {"россия 24", {}, {}, {QString::fromUtf8("Россия 24")}},
        {"物語", {QString::fromUtf8("東京 物語")}, {}, {}},
        {"الحب", {}, {QString::fromUtf8("مسلسل الحب الأبدي")}, {}},
        {"ελληνικα", {}, {QString::fromUtf8("Ελληνικά Νέα")}, {}},
        {"france 2", {}, {}, {QStringLiteral("FR - FRANCE_2")}},
        {"mr robot", {}, {QStringLiteral("Mr  Robot")}, {}},
        {"dolan's", {QString::fromUtf8("Dolan’s Cadillac")}, {}, {}},
        {"ŞÖVALYE", {QString::fromUtf8("Kara Şövalye (2008)")}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        win->search()->popular_search_clicked_for_tests(QString::fromUtf8(c.query));
        EXPECT_TRUE(wait_until([&] {
            return names_of(win->search()->results_of("vod_res")) == c.vod &&
                   names_of(win->search()->results_of("series_res")) == c.series &&
                   names_of(win->search()->results_of("live_res")) == c.live;
        })) << names_of(win->search()->results_of("vod_res")).join('|').toStdString() << " / "
            << names_of(win->search()->results_of("series_res")).join('|').toStdString() << " / "
            << names_of(win->search()->results_of("live_res")).join('|').toStdString();
    }
}

// The in-category box filters by the same keys: a query in another script
// keeps only the names that hold it, never the whole category.
TEST_F(CatalogueWindowTest, CategoryBoxFindsNamesInEveryScript) {
    panel.set_catalogue(catalogue_of_many_scripts());
    build();
    struct Case {
        const char* mode;
        const char* category;
        const char* query;
        QStringList cards;
    };
    const Case cases[] = {
        {"live", "2", "РОССИЯ", {QString::fromUtf8("Россия 24")}},
        {"live", "2", "france 2", {QStringLiteral("FR - FRANCE_2")}},
        {"live", "2", "ntv", {QStringLiteral("NTV")}},
        {"vod", "7", "東京", {QString::fromUtf8("東京 物語")}},
        {"vod", "7", "dolan’s", {QString::fromUtf8("Dolan’s Cadillac")}},
        {"vod", "7", "güldür", {QString::fromUtf8("Güldür Beni")}},
        {"series", "30", "مسلسل", {QString::fromUtf8("مسلسل الحب الأبدي")}},
        {"series", "30", "mr   robot", {QStringLiteral("Mr  Robot")}},
        {"series", "30", "νεα", {QString::fromUtf8("Ελληνικά Νέα")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.query);
        win->switch_mode(c.mode);
        ASSERT_TRUE(wait_until([&] { return row(QString::fromLatin1(c.category)) != nullptr; }));
        select(QString::fromLatin1(c.category));
        ASSERT_TRUE(wait_until([&] { return card_names().size() > 1; }));
        win->grid()->search_input()->setText(QString::fromUtf8(c.query));
        EXPECT_TRUE(wait_until([&] { return card_names() == c.cards; })) << card_names().join('|').toStdString();
    }
}

// ---- items outside every category -----------------------------------------------------------------

// Items with no category id, a null one or one the panel lists no category
// for, and a section whose category list is empty while its list holds
// items: one more row, "Diğer" with its count, lists them (never the items
// of a category parental control hides); a section with no item at all
// still says it is empty.
TEST_F(CatalogueWindowTest, ItemsOutsideEveryCategoryHaveTheirOwnRow) {
    test::PanelCatalogue c = test::small_catalogue();
    c.vod_streams.push_back({{"name", "Kayıp Film"}, {"stream_id", 5201}, {"category_id", nullptr}});
    c.vod_streams.push_back({{"name", "Yetim"}, {"stream_id", 5202}});
    c.vod_streams.push_back({{"name", "Yabancı"}, {"stream_id", 5203}, {"category_id", "999"}});
    // A category that parental control hides keeps its items: they are in a
    // category, not outside every one.
    c.vod_categories.push_back({{"category_id", "66"}, {"category_name", "XXX Adult"}, {"parent_id", 0}});
    c.vod_streams.push_back({{"name", "Gizli Film"}, {"stream_id", 6601}, {"category_id", "66"}});
    settings().set("parental_control.enabled", true);
    settings().set("parental_control.hide_adult", true);
    c.series_categories = panel_json::array();
    c.live_categories = panel_json::array();
    c.live_streams = panel_json::array();
    panel.set_catalogue(c);
    build();
    auto row_texts = [&] {
        QStringList out;
        for (int i = 0; i < win->browser()->category_list()->count(); ++i)
            out << win->browser()->category_list()->item(i)->text();
        return out;
    };
    auto last_row = [&] {
        QListWidget* list = win->browser()->category_list();
        return list->count() > 0 ? list->item(list->count() - 1) : nullptr;
    };

    // Films: after the panel's categories, once the index knows the items.
    ASSERT_TRUE(indexed("vod"));
    ASSERT_TRUE(wait_until([&] { return row_texts() == QStringList({"Aksiyon", "Komedi", QString::fromUtf8("Diğer")}); }))
        << row_texts().join('|').toStdString();
    QListWidgetItem* other = last_row();
    EXPECT_TRUE(other->data(CatalogueBrowser::OTHER_ROW_ROLE).toBool());
    EXPECT_EQ(other->data(Qt::UserRole + 1), QVariant(3));
    win->browser()->category_list()->setCurrentItem(other);
    win->browser()->on_category_selected(other);
    ASSERT_TRUE(wait_until([&] {
        return card_names() == QStringList({QString::fromUtf8("Kayıp Film"), "Yetim", QString::fromUtf8("Yabancı")});
    })) << card_names().join('|').toStdString();
    EXPECT_EQ(win->grid()->row_title()->text(), QString::fromUtf8("DİĞER (3)"));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QString::fromUtf8("'Diğer' içinde ara..."));

    // Series: the panel lists no category but sends two series.
    ASSERT_TRUE(indexed("series"));
    win->switch_mode("series");
    ASSERT_TRUE(wait_until([&] { return row_texts() == QStringList{QString::fromUtf8("Diğer")}; }))
        << row_texts().join('|').toStdString();
    EXPECT_EQ(last_row()->data(Qt::UserRole + 1), QVariant(2));
    ASSERT_TRUE(wait_until([&] {
        return card_names() == QStringList({QString::fromUtf8("Uzak Şehir"), QString::fromUtf8("Yıldız Gemisi")});
    })) << card_names().join('|').toStdString();
    EXPECT_NE(win->details()->hero_title()->text(), QString::fromUtf8("Bu bölüm boş"));

    // The row's name follows the language.
    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(row_texts(), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("OTHER (2)"));
    LanguageManager::instance().set_language(QStringLiteral("tr"));
    EXPECT_EQ(row_texts(), QStringList{QString::fromUtf8("Diğer")});

    // Live TV: nothing at all, said as such, and no row.
    ASSERT_TRUE(indexed("live"));
    win->switch_mode("live");
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QString::fromUtf8("Bu bölüm boş"); }));
    EXPECT_EQ(win->browser()->category_list()->count(), 0);
}

// A new index of the section (after a connection check that succeeded)
// while "Diğer" is shown: the grid and its header show what the panel lists
// outside every category now, and the row keeps its place and selection.
TEST_F(CatalogueWindowTest, ANewIndexRefreshesTheOtherRowsGridWhileItIsShown) {
    test::PanelCatalogue c = test::small_catalogue();
    c.vod_streams.push_back({{"name", "Kayıp Film"}, {"stream_id", 5201}, {"category_id", nullptr}});
    c.vod_streams.push_back({{"name", "Yetim"}, {"stream_id", 5202}});
    panel.set_catalogue(c);
    build();
    QListWidget* list = win->browser()->category_list();
    auto other_row = [&]() -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(CatalogueBrowser::OTHER_ROW_ROLE).toBool()) return list->item(i);
        return nullptr;
    };
    ASSERT_TRUE(indexed("vod"));
    ASSERT_TRUE(wait_until([&] { return other_row() != nullptr; }));
    list->setCurrentItem(other_row());
    win->browser()->on_category_selected(other_row());
    ASSERT_TRUE(wait_until([&] { return card_names() == QStringList({QString::fromUtf8("Kayıp Film"), "Yetim"}); }))
        << card_names().join('|').toStdString();

    struct Step {
        const char* what;
        std::function<void(test::PanelCatalogue&)> change;
        QStringList cards;
        QString title;
    };
    const std::vector<Step> steps{
        {"one more outside every category",
         [](test::PanelCatalogue& p) { p.vod_streams.push_back({{"name", "Yeni Yetim"}, {"stream_id", 5203}}); },
         {QString::fromUtf8("Kayıp Film"), "Yetim", "Yeni Yetim"}, QString::fromUtf8("DİĞER (3)")},
        {"one given a category",
         [](test::PanelCatalogue& p) {
             for (auto& s : p.vod_streams)
                 if (s.value("name", std::string()) == "Yetim") s["category_id"] = "12";
         },
         {QString::fromUtf8("Kayıp Film"), "Yeni Yetim"}, QString::fromUtf8("DİĞER (2)")},
        {"none left",
         [](test::PanelCatalogue& p) {
             for (auto& s : p.vod_streams) s["category_id"] = "12";
         },
         {}, QString::fromUtf8("DİĞER (0)")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(c);
        panel.set_catalogue(c);
        win->browser()->start_background_indexing(QStringLiteral("vod"));
        EXPECT_TRUE(wait_until([&] { return card_names() == step.cards; })) << card_names().join('|').toStdString();
        EXPECT_EQ(win->grid()->row_title()->text(), step.title);
        ASSERT_NE(other_row(), nullptr) << "the shown row stays";
        EXPECT_EQ(list->currentItem(), other_row());
    }
}

namespace {
void save_shot(QWidget* w, const char* name);
}  // namespace

// ---- language switch ------------------------------------------------------------------------------

// After a switch of language the grid's header still names the category it
// shows, the in-category box has one hint in both languages (of the page
// shown: an empty section's names no category of another), and every page
// has the same section title.
TEST_F(CatalogueWindowTest, GridTextsFollowALanguageSwitch) {
    test::PanelCatalogue c = test::small_catalogue();
    c.live_categories = panel_json::array();
    c.live_streams = panel_json::array();
    panel.set_catalogue(c);
    build();
    show_offscreen();
    ASSERT_TRUE(indexed("series"));
    win->switch_mode("series");
    ASSERT_TRUE(wait_until([&] { return row("31") != nullptr; }));
    select("31");
    ASSERT_TRUE(wait_until([&] { return card_names() == QStringList{QString::fromUtf8("Yıldız Gemisi")}; }));
    EXPECT_EQ(win->grid()->row_title()->text(), QString::fromUtf8("BİLİM KURGU (1)"));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QString::fromUtf8("'Bilim Kurgu' içinde ara..."));
    EXPECT_EQ(win->browser()->title_label()->text(), QString::fromUtf8("KATEGORİLER"));

    // The category's name, upper-cased as English does.
    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("BILIM KURGU (1)"));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QStringLiteral("Search in 'Bilim Kurgu'..."));
    EXPECT_EQ(win->browser()->title_label()->text(), QStringLiteral("CATEGORIES"));
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QString::fromUtf8("Yıldız Gemisi"); }));
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 720)}) {
        win->resize(size);
        QApplication::processEvents();
        save_shot(win.get(), QStringLiteral("grid-en-%1x%2.png").arg(size.width()).arg(size.height()).toUtf8().constData());
    }
    // A filter typed before the switch keeps its counts in the header.
    win->grid()->search_input()->setText(QStringLiteral("zzz"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text() == QStringLiteral("BILIM KURGU (0 / 1)"); }));
    LanguageManager::instance().set_language(QStringLiteral("tr"));
    EXPECT_EQ(win->grid()->row_title()->text(), QString::fromUtf8("BİLİM KURGU (0 / 1)"));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QString::fromUtf8("'Bilim Kurgu' içinde ara..."));
    win->grid()->search_input()->clear();
    LanguageManager::instance().set_language(QStringLiteral("en"));

    for (const char* mode : {"vod", "live", "series"}) {
        SCOPED_TRACE(mode);
        win->switch_mode(mode);
        EXPECT_EQ(win->browser()->title_label()->text(), QStringLiteral("CATEGORIES"));
    }

    // An empty section: its header and box name no category of another page.
    win->switch_mode("live");
    ASSERT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QStringLiteral("This section is empty"); }));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QStringLiteral("Search categories..."));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("LIVE TV (0)"));
    LanguageManager::instance().set_language(QStringLiteral("tr"));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QStringLiteral("Kategori ara..."));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("CANLI TV (0)"));
    EXPECT_EQ(win->browser()->title_label()->text(), QString::fromUtf8("KATEGORİLER"));
}

// ---- search -------------------------------------------------------------------------------------

TEST_F(CatalogueWindowTest, TypingBurstRunsOneSearch) {
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("LÜTFEN ARAMA YAPIN"));
    const int token = win->search()->search_token();
    QTest::keyClicks(win->search()->search_input(), "kara");  // four keystrokes within the pause
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    EXPECT_EQ(win->search()->search_token(), token + 1);
    EXPECT_EQ(win->search()->results_of("vod_res")->size(), 1u);
    EXPECT_EQ(row("vod_res")->data(Qt::UserRole + 1), QVariant(1));
    EXPECT_EQ(row("live_res")->data(Qt::UserRole + 1), QVariant(0));
    EXPECT_EQ(card_names(), QStringList{QString::fromUtf8("Kara Şövalye (2008)")});
    EXPECT_FALSE(win->grid()->card_list()->item(0)->data(Qt::UserRole).value<ordered_json>().contains("category_id"));

    // Emptying the box goes back to the prompt.
    win->search()->search_input()->clear();
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text() == QStringLiteral("ARAMA SONUÇLARI (0)"); }));
    EXPECT_EQ(row("vod_res")->data(Qt::UserRole + 1), QVariant(0));
    EXPECT_EQ(win->grid()->content_stack()->currentWidget(), win->search()->empty_state());
    EXPECT_TRUE(win->search()->suggest_widget()->isVisibleTo(win->search()->empty_state()));
}

TEST_F(CatalogueWindowTest, CtrlFOpensTheSearchAndDownMovesIntoItsResults) {
    build();
    win->resize(1600, 1000);
    win->show();
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    ASSERT_TRUE(home_settled());
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    ASSERT_EQ(win->current_page_key(), QStringLiteral("home"));

    // From the home page: the search page, its box with the keyboard.
    QTest::keyClick(win.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(win->mode(), QStringLiteral("search"));
    QLineEdit* box = win->search()->search_input();
    ASSERT_TRUE(wait_until([&] { return box->hasFocus(); }));

    QTest::keyClicks(box, "kara");
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    ASSERT_EQ(card_names(), QStringList{QString::fromUtf8("Kara Şövalye (2008)")});
    QTest::keyClick(box, Qt::Key_Down);
    SmoothListWidget* cards = win->grid()->card_list();
    EXPECT_TRUE(cards->hasFocus());
    EXPECT_EQ(cards->currentRow(), 0);

    // Again from the results: back in the box, its text chosen to be typed over.
    QTest::keyClick(cards, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), QStringLiteral("kara"));
    EXPECT_EQ(win->search()->results_of("vod_res")->size(), 1u);
}

TEST_F(CatalogueWindowTest, QuickGenreOpensTheFirstTabWithResults) {
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    win->search()->quick_genre_clicked_for_tests("genre_sports_channels");
    EXPECT_EQ(win->search()->search_input()->text(), QString::fromUtf8("Spor Kanalları"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    EXPECT_EQ(win->browser()->category_list()->currentItem(), row("live_res"));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("ARAMA: TV (2)"));
    EXPECT_EQ(win->grid()->card_list()->iconSize(), QSize(252, 142));

    // Editing the box turns it into a plain search.
    win->search()->search_input()->setText("ntv");
    EXPECT_FALSE(win->search()->active_preset().has_value());
}

TEST_F(CatalogueWindowTest, PlainSearchOpensTheFirstTabWithResults) {
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    // A category of the live page leaves its in-category box behind.
    win->switch_mode("live");
    ASSERT_TRUE(wait_until([&] { return row("2") != nullptr; }));
    select("2");
    ASSERT_FALSE(win->grid()->search_frame()->isHidden());
    win->switch_mode("search");
    EXPECT_TRUE(win->grid()->search_frame()->isHidden());

    // Only a channel matches: the live tab opens, and the in-tab box stays
    // hidden until a tab is chosen.
    win->search()->popular_search_clicked_for_tests(QStringLiteral("ntv"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    EXPECT_EQ(win->browser()->category_list()->currentItem(), row("live_res"));
    EXPECT_EQ(win->grid()->row_title()->text(), QStringLiteral("ARAMA: TV (1)"));
    EXPECT_EQ(card_names(), QStringList{QStringLiteral("NTV")});
    EXPECT_TRUE(win->grid()->search_frame()->isHidden());

    // Choosing a tab shows the box, named after that tab.
    select("vod_res");
    EXPECT_FALSE(win->grid()->search_frame()->isHidden());
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QStringLiteral("'Filmler' içinde ara..."));
    // A tab with results stays; one without gives way, and the open box follows.
    win->search()->popular_search_clicked_for_tests(QStringLiteral("kara"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text() == QStringLiteral("ARAMA: FİLMLER (1)"); }));
    EXPECT_EQ(win->browser()->category_list()->currentItem(), row("vod_res"));
    win->search()->popular_search_clicked_for_tests(QStringLiteral("ntv"));
    ASSERT_TRUE(wait_until([&] { return win->browser()->category_list()->currentItem() == row("live_res"); }));
    EXPECT_EQ(win->grid()->search_input()->placeholderText(), QString::fromUtf8("'Canlı TV' içinde ara..."));
}

namespace {

// The window's picture, written to ORVU_SHOT_DIR when it is set.
void save_shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("ORVU_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// The visible labels of |w| whose text is |text|.
int visible_labels_saying(QWidget* w, const QString& text) {
    int n = 0;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w) && l->text() == text) ++n;
    return n;
}

}  // namespace

// A search that finds nothing shows the search's own empty state alone: the
// details pane above it keeps the search's look, with no category's "no
// content" title; the same when the in-tab box filters a tab's results away.
TEST_F(CatalogueWindowTest, SearchWithoutResultsShowsOnlyItsOwnEmptyState) {
    build_shown();
    win->resize(1420, 880);
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    const QString category_empty = QString::fromUtf8("Bu kategoride içerik bulunamadı");

    QTest::keyClicks(win->search()->search_input(), "qqzzxx");
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    for (const char* tab : {"vod_res", "series_res", "live_res"}) EXPECT_TRUE(win->search()->results_of(tab)->empty());
    EXPECT_EQ(win->grid()->content_stack()->currentWidget(), win->search()->empty_state());
    EXPECT_EQ(win->search()->empty_heading()->text(), QString::fromUtf8("Sonuç bulunamadı"));
    EXPECT_EQ(win->search()->empty_subtext()->text(),
              QString::fromUtf8("'qqzzxx' ile eşleşen bir içerik yok. Farklı bir kelime deneyin."));
    EXPECT_EQ(win->details()->hero_title()->text(), QString::fromUtf8("Hızlı Evrensel Arama"));
    EXPECT_EQ(visible_labels_saying(win.get(), category_empty), 0);
    EXPECT_EQ(visible_labels_saying(win.get(), QString::fromUtf8("Sonuç bulunamadı")), 1);  // the empty state's
    EXPECT_TRUE(win->details()->play_btn()->isHidden());
    EXPECT_TRUE(win->details()->fav_btn()->isHidden());
    // The two lines of the text fit the label's box whole (descenders included).
    QLabel* sub = win->search()->empty_subtext();
    const QRect text_rect = QFontMetrics(sub->font()).boundingRect(QRect(0, 0, sub->width(), 100000),
                                                                   Qt::TextWordWrap | Qt::AlignHCenter, sub->text());
    EXPECT_GE(sub->contentsRect().height(), text_rect.height())
        << sub->height() << " margins " << sub->contentsMargins().top() << " hfw " << sub->heightForWidth(sub->width());
    QApplication::processEvents();
    save_shot(win.get(), "search_no_results.png");

    // Choosing another empty tab keeps it so.
    select("series_res");
    EXPECT_EQ(win->grid()->content_stack()->currentWidget(), win->search()->empty_state());
    EXPECT_EQ(visible_labels_saying(win.get(), category_empty), 0);

    // A tab's results filtered away by the in-tab box: the box's text found nothing.
    win->search()->popular_search_clicked_for_tests(QStringLiteral("kara"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text() == QStringLiteral("ARAMA: FİLMLER (1)"); }));
    select("vod_res");
    ASSERT_FALSE(win->grid()->search_frame()->isHidden());
    win->grid()->search_input()->setText("zzz");
    // The in-tab filter runs after its typing pause.
    ASSERT_TRUE(wait_until([&] { return win->grid()->content_stack()->currentWidget() == win->search()->empty_state(); }));
    EXPECT_EQ(win->search()->empty_subtext()->text(),
              QString::fromUtf8("'zzz' ile eşleşen bir içerik yok. Farklı bir kelime deneyin."));
    EXPECT_EQ(visible_labels_saying(win.get(), category_empty), 0);
    EXPECT_EQ(visible_labels_saying(win.get(), QString::fromUtf8("Sonuç bulunamadı")), 1);
    QApplication::processEvents();
    save_shot(win.get(), "search_filtered_away.png");
    // Clearing the box shows the result again.
    win->grid()->search_input()->clear();
    ASSERT_TRUE(wait_until([&] { return card_names() == QStringList{QString::fromUtf8("Kara Şövalye (2008)")}; }));
    EXPECT_EQ(win->grid()->content_stack()->currentWidget(), win->grid()->card_list());

    // Outside search an empty category still says so in the pane.
    win->switch_mode("vod");
    ASSERT_TRUE(wait_until([&] { return row("12") != nullptr; }));
    select("12");
    ASSERT_TRUE(wait_until([&] { return win->grid()->card_list()->count() > 0; }));
    win->grid()->search_input()->setText("zzz");
    EXPECT_TRUE(wait_until([&] { return win->details()->hero_title()->text() == QString::fromUtf8("Sonuç bulunamadı"); }));
    EXPECT_EQ(win->details()->hero_plot()->full_plot(), QString::fromUtf8("'zzz' aramasıyla eşleşen içerik bulunamadı."));
}

TEST_F(CatalogueWindowTest, SearchBeforeTheIndexFetchesTheCatalogueItself) {
    // A current-series category makes the home page's series feed ask for that
    // category only, so the failed whole-catalogue answer meets the index.
    auto c = panel.catalogue();
    c.series_categories.push_back({{"category_id", "90"}, {"category_name", "Güncel Diziler"}});
    panel.set_catalogue(c);
    for (const char* action : {"get_vod_streams", "get_series", "get_live_streams"}) {
        PanelFailure f = PanelFailure::status_code(500);
        f.times = 1;
        f.whole_list_only = true;
        panel.fail_action(action, f);
    }
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(index_done(m));
    EXPECT_EQ(win->catalogue_for_tests()->all_items("series"), nullptr);
    ASSERT_TRUE(home_settled());
    win->switch_mode("search");
    const int before = panel.action_count("get_series");
    win->search()->popular_search_clicked_for_tests(QString::fromUtf8("Yıldız"));
    ASSERT_TRUE(wait_until([&] { return win->grid()->row_title()->text().startsWith("ARAMA:"); }));
    EXPECT_EQ(win->search()->results_of("series_res")->size(), 1u);
    EXPECT_EQ(panel.action_count("get_series"), before + 1);
    ASSERT_NE(win->catalogue_for_tests()->all_items("series"), nullptr);
}

TEST_F(CatalogueWindowTest, ResultAfterLeavingSearchIsDropped) {
    build();
    for (const char* m : {"vod", "series", "live"}) ASSERT_TRUE(indexed(m));
    win->switch_mode("search");
    win->search()->search_input()->setText("kara");
    win->search()->perform_search();
    win->switch_mode("vod");
    QThreadPool::globalInstance()->waitForDone(5000);
    QApplication::processEvents();
    EXPECT_TRUE(win->search()->results_of("vod_res")->empty());
    win->switch_mode("search");
    EXPECT_EQ(row("vod_res")->data(Qt::UserRole + 1), QVariant(0));
}

// ---- opens from other pages ------------------------------------------------------------------

TEST_F(CatalogueWindowTest, OpenParkedUntilTheModeHasLoaded) {
    settings().set("playback_ux.startup_section", "series");
    panel.fail_action("get_vod_categories", PanelFailure::delayed(300));
    build();
    settle();
    const ordered_json pick = film(5003, "Güldür Beni");
    win->pages()->open_item_from_home(pick, false);
    EXPECT_EQ(win->mode(), QStringLiteral("vod"));
    EXPECT_TRUE(win->pages()->has_pending_open());
    EXPECT_NE(store_item_key(win->details()->current_item()), QStringLiteral("5003"));
    ASSERT_TRUE(wait_until([&] { return !win->pages()->has_pending_open(); }));
    EXPECT_GT(win->grid()->card_list()->count(), 0);  // the first category's cards came first
    EXPECT_EQ(store_item_key(win->details()->current_item()), QStringLiteral("5003"));
    EXPECT_FALSE(win->pages()->home_play_pending());
}

TEST_F(CatalogueWindowTest, OpenDroppedByALaterSwitch) {
    settings().set("playback_ux.startup_section", "series");
    panel.fail_action("get_vod_categories", PanelFailure::delayed(300));
    build();
    settle();
    win->pages()->open_item_from_library(film(5003, "Güldür Beni"), "history");
    ASSERT_TRUE(win->pages()->has_pending_open());
    win->switch_mode("home");
    EXPECT_FALSE(win->pages()->has_pending_open());
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(wait_until([&] { return win->grid()->card_list()->count() > 0; }));
    EXPECT_NE(store_item_key(win->details()->current_item()), QStringLiteral("5003"));
}

TEST_F(CatalogueWindowTest, OpenGoesAtOnceWhenCategoriesFail) {
    settings().set("playback_ux.startup_section", "series");
    panel.fail_action("get_vod_categories", PanelFailure::status_code(500));
    build();
    settle();
    win->pages()->open_item_from_home(film(5001, "Kara Şövalye (2008)"), false);
    ASSERT_TRUE(wait_until([&] { return !win->pages()->has_pending_open(); }));
    EXPECT_EQ(store_item_key(win->details()->current_item()), QStringLiteral("5001"));
}

TEST_F(CatalogueWindowTest, OpenRulesPerPage) {
    build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(indexed("vod"));
    win->switch_mode("vod");
    // A channel from the home page is ignored.
    win->pages()->open_item_from_home({{"type", "live"}, {"id", 101}}, false);
    EXPECT_EQ(win->mode(), QStringLiteral("vod"));
    // A series from the favourites opens towards its first season.
    win->pages()->open_item_from_library({{"type", "series"}, {"id", 7002}, {"name", "Yıldız Gemisi"}}, "favorites");
    EXPECT_EQ(win->mode(), QStringLiteral("series"));
    ASSERT_TRUE(wait_until([&] { return !win->pages()->has_pending_open(); }));
    EXPECT_EQ(store_item_key(win->seasons()->series()), QStringLiteral("7002"));
    // Its details may arrive in the same pass as the open: the episode view
    // of its only season, with its four episodes, is what shows it went there.
    ASSERT_TRUE(wait_until([&] { return win->seasons()->series_view_active() && win->grid()->card_list()->count() == 4; }));
    EXPECT_EQ(win->seasons()->card_list_season(), QStringLiteral("1"));
    EXPECT_EQ(store_item_key(win->seasons()->series()), QStringLiteral("7002"));
    // An episode primes its series' lists without opening the episode view.
    win->switch_mode("series");
    ASSERT_FALSE(win->seasons()->series_view_active());
    win->pages()->open_item_now({{"type", "episode"}, {"id", "9001"}, {"series_id", 7001}, {"series_name", "Uzak Şehir"}},
                        false, "home");
    EXPECT_EQ(win->seasons()->series_id(), QStringLiteral("7001"));
    EXPECT_FALSE(win->seasons()->drill_down_on_load());
    EXPECT_FALSE(win->pages()->home_play_pending());
    ASSERT_TRUE(wait_until([&] { return !win->seasons()->episodes().empty(); }));
    EXPECT_EQ(win->seasons()->series_id(), QStringLiteral("7001"));
    EXPECT_FALSE(win->seasons()->series_view_active());
}

TEST_F(CatalogueWindowTest, FavouriteToggleUpdatesEveryHeart) {
    build();
    ASSERT_TRUE(categories_loaded());
    const ordered_json pick = film(5001, "Kara Şövalye (2008)");
    win->details()->set_current_item(pick);
    win->toggle_shown_favorite();
    EXPECT_TRUE(win->favorites_manager()->is_favorite("vod", QStringLiteral("5001")));
    EXPECT_TRUE(win->details()->fav_btn()->is_favorite());

    // From another page's grid: that grid's heart pops.
    SmoothListWidget other;
    auto* delegate = new SmoothCardDelegate(&other);
    other.setItemDelegate(delegate);
    win->pages()->toggle_favorite_item(pick, &other);
    EXPECT_FALSE(win->favorites_manager()->is_favorite("vod", QStringLiteral("5001")));
    EXPECT_FALSE(win->details()->fav_btn()->is_favorite());
    EXPECT_EQ(delegate->heart_anim_count(), 1);
}
