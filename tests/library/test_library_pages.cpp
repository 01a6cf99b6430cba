// The favourites and history pages on a fake host window with real stores:
// tab choice, ordering and card forms, batches, removal with its animation,
// the history heart, clearing a tab, the context menu and data changes.
#include "core/i18n.h"
#include "core/stores.h"
#include "library/library_logic.h"
#include "library/library_pages.h"
#include "library/library_tab_bar.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "ui/artwork_loader.h"
#include "ui/card_delegate.h"
#include "ui/card_host.h"
#include "ui/page_host.h"
#include "ui/smooth_list.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace orvu;

namespace {

// Runs the favourites and history pages inside a real, shown window whose host part is a small
// recording widget, so a test can check both what a page displays and what it asked of its host.
// The stores and the image cache live in a temporary folder, and the pages reach them through the
// host. A change made through the host goes to the store and is then announced to both pages,
// while a test that writes to a store directly has to announce it or refresh the page itself.
// Tests therefore fill the stores first and call show_page afterwards. The last two tests use the
// tab bar alone, without host or stores.
ordered_json film(int id, const char* name = nullptr) {
    ordered_json r;
    r["type"] = "vod";
    r["id"] = id;
    // A null name falls back to the id, so film(7) is called "Film 7"; the null pointer must not
    // reach the std::string constructor.
    r["name"] = name ? std::string(name) : "Film " + std::to_string(id);
    r["rating"] = "7.5";
    return r;
}

// The main window's part as the pages see it.
class FakeHost final : public QWidget, public PageHost, public CardHost {
public:
    // The history store gets a counter in place of the system time. Its first value is 1001 and
    // each call adds one, so two records added within the same millisecond still have a definite
    // order.
    explicit FakeHost(const QString& dir)
        : favorites(dir + "/favorites.json"), history(dir + "/history.json", [this] { return ++clock; }) {
        // The size is fixed before the pages exist because column counts and scroll ranges in the
        // tests follow from it.
        resize(1300, 800);
        auto* layout = new QVBoxLayout(this);
        stack = new QStackedWidget(this);
        layout->addWidget(stack);
        loader = new ArtworkLoader(this, dir + "/image_cache");
    }

    QWidget* host_widget() override { return this; }
    // The pages get no API object and have to do all that is tested here without one.
    XtreamAPI* page_api() const override { return nullptr; }
    ArtworkLoader* page_artwork_loader() const override { return loader; }
    // The flag is read on each call, so a test can take the stores away after the pages were
    // built.
    FavoritesManager* page_favorites_manager() const override { return no_stores ? nullptr : &favorites; }
    HistoryManager* page_history_manager() const override { return no_stores ? nullptr : &history; }
    ordered_json page_watch_history() const override { return ordered_json::object(); }
    QStackedWidget* page_main_stack() const override { return stack; }
    QFrame* page_top_bar() const override { return nullptr; }
    QObject* page_task_owner() override { return this; }
    void switch_mode(const QString&) override {}
    void open_item_from_home(const ordered_json&, bool) override {}
    void open_item_from_library(const ordered_json& item, const QString& origin) override {
        opened.push_back(item);
        opened_origin = origin;
    }
    // Notes the request, changes the store, then announces the change, in that order: the pages
    // read their counts from the store during the announcement. A record without a type counts as
    // "vod".
    void toggle_favorite_item(const ordered_json& item, QListWidget* source_list) override {
        toggles.push_back(item);
        toggle_lists.push_back(source_list);
        favorites.toggle_favorite(QString::fromStdString(item.value("type", std::string("vod"))), item);
        on_library_data_changed(QStringLiteral("favorites"));
    }
    int remove_from_continue_watching(const ordered_json&) override { return 0; }
    // Reaches both pages, the hidden one too, since that one has to renew its counts and remember
    // that it is out of date.
    void on_library_data_changed(const QString& kind) override {
        data_changed << kind;
        for (LibraryPage* p : pages)
            if (p) p->on_data_changed(kind);
    }
    bool card_is_favorite(const QString& type, const QString& id) const override {
        return favorites.is_favorite(type, id);
    }

    // The two getters are const but hand out plain pointers to the stores, which compiles only
    // because these members are mutable.
    mutable FavoritesManager favorites;
    mutable HistoryManager history;
    qint64 clock = 1000;
    bool no_stores = false;
    QStackedWidget* stack = nullptr;
    ArtworkLoader* loader = nullptr;
    // Plain pointers without ownership: the stack is the pages' Qt parent. It deletes them in the
    // QWidget base destructor, which runs after the stores above are destroyed, so a page's
    // destructor must not use them.
    std::vector<LibraryPage*> pages;
    std::vector<ordered_json> opened;
    QString opened_origin;
    std::vector<ordered_json> toggles;
    std::vector<QListWidget*> toggle_lists;
    QStringList data_changed;
};

// Both pages sit in one stack, so at most one is visible and the other plays the page in the
// background.
class LibraryPagesTest : public ::testing::Test {
protected:
    // The language is set before the pages are built, as the tests compare Turkish texts. The wait
    // for the exposed window matters because layout, grabs and mouse clicks need a window that is
    // really there.
    void SetUp() override {
        set_language("tr");
        host = std::make_unique<FakeHost>(dir.path());
        fav = new FavoritesPage(host.get(), host->stack);
        hist = new HistoryPage(host.get(), host->stack);
        host->stack->addWidget(fav);
        host->stack->addWidget(hist);
        host->pages = {fav, hist};
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override { host.reset(); }

    // Makes the page the visible one before refreshing it, the order in which a user would meet
    // it; a page in the background is not filled with cards by a data change.
    void show_page(LibraryPage* page) {
        host->stack->setCurrentWidget(page);
        page->refresh(true);
    }
    // Searches the records behind the cards, not painted text, and returns the first match. Cards
    // that are not loaded yet are not found, so callers must check for null.
    QListWidgetItem* item_named(LibraryPage* page, const QString& name) {
        for (int i = 0; i < page->grid()->count(); ++i)
            if (LibraryPage::record_of(page->grid()->item(i)).value("name", std::string()) == name.toStdString())
                return page->grid()->item(i);
        return nullptr;
    }

    // Declared first and therefore destroyed last: the host's stores and image cache have their
    // files in this folder.
    test::ScopedAppDir dir;
    std::unique_ptr<FakeHost> host;
    FavoritesPage* fav = nullptr;
    HistoryPage* hist = nullptr;
};

}  // namespace

// Films count 0 and series 2, so the refresh has to pass over the empty film tab and land on
// series.
TEST_F(LibraryPagesTest, OpensOnTheFirstTabWithRecords) {
    ordered_json s1 = film(1, "S1"), s2 = film(2, "S2");
    s1["type"] = s2["type"] = "series";
    // Added in the order S1, S2, which is why S2 is expected in row 0.
    host->favorites.toggle_favorite("series", s1);
    host->favorites.toggle_favorite("series", s2);
    show_page(fav);
    EXPECT_EQ(fav->current_tab(), QStringLiteral("series"));
    EXPECT_EQ(fav->tab_bar()->count("series"), 2);
    EXPECT_EQ(fav->tab_bar()->count("vod"), 0);
    ASSERT_EQ(fav->grid()->count(), 2);
    // Newest favourite first, poster form.
    EXPECT_EQ(LibraryPage::record_of(fav->grid()->item(0))["name"], "S2");
    EXPECT_EQ(fav->grid()->gridSize(), QSize(178, 262));
    EXPECT_EQ(fav->grid()->iconSize(), QSize(150, 225));
    EXPECT_FALSE(fav->showing_empty_state());
}

// With every count at 0 there is no better tab to move to, so the one chosen beforehand must
// survive the refresh.
TEST_F(LibraryPagesTest, AllEmptyStaysOnItsTabWithTheEmptyState) {
    fav->tab_bar()->set_current("live");
    show_page(fav);
    EXPECT_EQ(fav->current_tab(), QStringLiteral("live"));
    EXPECT_TRUE(fav->showing_empty_state());
    EXPECT_EQ(fav->empty_title()->text(), QString::fromUtf8("Henüz favori kanal yok"));
    // The long subtitle wraps and gets the height of all its lines.
    fav->empty_sub()->ensurePolished();
    // One and a half line heights separate one line from two: with a 16 px line the limit is 24,
    // which 16 fails and 32 passes.
    EXPECT_GT(fav->empty_sub()->height(), fav->empty_sub()->fontMetrics().height() * 3 / 2);
    // The second argument makes the bar announce the change, so the page swaps its empty text
    // without another refresh.
    fav->tab_bar()->set_current("vod", true);
    EXPECT_EQ(fav->empty_title()->text(), QString::fromUtf8("Henüz favori film yok"));
}

// The host now answers null for both stores, which the page has to treat as counts of 0 and not
// dereference.
TEST_F(LibraryPagesTest, WithoutStoresEveryTabIsEmpty) {
    host->no_stores = true;
    show_page(hist);
    EXPECT_TRUE(hist->showing_empty_state());
    EXPECT_EQ(hist->tab_bar()->count("vod"), 0);
    EXPECT_FALSE(hist->action_btn()->isEnabled());
    hist->clear_current_tab();  // nothing to ask about
}

TEST_F(LibraryPagesTest, HeartRemovesAFavouriteOnceAfterTheAnimation) {
    host->favorites.toggle_favorite("vod", film(1));
    host->favorites.toggle_favorite("vod", film(2));
    show_page(fav);
    // A copy, because the card it comes from is gone by the end of the test. Film 2 was added last
    // and so is row 0.
    const ordered_json record = LibraryPage::record_of(fav->grid()->item(0));
    fav->handle_heart_click(record);
    fav->handle_heart_click(record);  // a second click during the animation
    EXPECT_TRUE(fav->removal_running("2"));
    EXPECT_TRUE(fav->delegate()->has_remove_anim("2"));
    // The host hears of the removal only when the animation has ended.
    EXPECT_TRUE(host->toggles.empty());
    ASSERT_TRUE(test::wait_until([&] { return !host->toggles.empty(); }, 2000));
    // Leaves time for a wrong second request to arrive. It would do real harm: toggling twice puts
    // the film back among the favourites.
    QTest::qWait(50);
    EXPECT_EQ(host->toggles.size(), 1u);
    EXPECT_EQ(host->toggle_lists.front(), fav->grid());
    EXPECT_FALSE(fav->removal_running("2"));
    EXPECT_EQ(fav->grid()->count(), 1);
    EXPECT_EQ(fav->tab_bar()->count("vod"), 1);
}

// Emptying a tab by hand must not throw the user onto another one. The channel gives the page
// somewhere to go, yet it moves there only at the following refresh.
TEST_F(LibraryPagesTest, RemovingTheLastFavouriteKeepsTheTabUntilTheNextRefresh) {
    host->favorites.toggle_favorite("vod", film(1));
    ordered_json ch = film(5, "Kanal");
    ch["type"] = "live";
    host->favorites.toggle_favorite("live", ch);
    show_page(fav);
    ASSERT_EQ(fav->current_tab(), QStringLiteral("vod"));
    fav->handle_heart_click(LibraryPage::record_of(fav->grid()->item(0)));
    ASSERT_TRUE(test::wait_until([&] { return fav->showing_empty_state(); }, 2000));
    EXPECT_EQ(fav->current_tab(), QStringLiteral("vod"));
    EXPECT_EQ(fav->tab_bar()->count("vod"), 0);
    fav->refresh(true);
    EXPECT_EQ(fav->current_tab(), QStringLiteral("live"));
    EXPECT_EQ(fav->grid()->gridSize(), QSize(276, 174));  // channels are wide
}

// Without an id there is nothing to track a running animation by, so the request reaches the host
// inside the call and no wait is needed.
TEST_F(LibraryPagesTest, FavouriteWithoutIdentityIsToggledAtOnce) {
    show_page(fav);
    fav->handle_heart_click(ordered_json::parse(R"({"type": "vod", "name": "nameless"})"));
    EXPECT_EQ(host->toggles.size(), 1u);
}

// An episode keeps the type "episode" but is filed under the "series" part of the history, so
// episodes and series share one tab and are told apart by their record.
TEST_F(LibraryPagesTest, HistoryOrderFormsAndEpisodeCards) {
    ordered_json ep;
    ep["type"] = "episode";
    ep["id"] = 77;
    ep["series_name"] = "Show";
    ep["name"] = "Pilot";
    host->history.add_to_history("series", ep);
    ordered_json s = film(8, "Series");
    s["type"] = "series";
    host->history.add_to_history("series", s);
    // Chosen before the refresh so that the page fills this tab directly.
    hist->tab_bar()->set_current("series");
    show_page(hist);
    ASSERT_EQ(hist->grid()->count(), 2);
    EXPECT_EQ(LibraryPage::record_of(hist->grid()->item(0))["name"], "Series");
    EXPECT_EQ(hist->grid()->gridSize(), QSize(276, 174));
    EXPECT_TRUE(hist->grid()->history_badges());
    EXPECT_FALSE(fav->grid()->history_badges());
    EXPECT_TRUE(hist->action_btn()->isEnabled());
    // The episode's menu: watched-at header, play, remove; a series opens.
    const QStringList ep_menu = hist->context_menu_texts(LibraryPage::record_of(hist->grid()->item(1)));
    // Five entries: the header at 0, the main action at 2 and removal at 4. The favourites menu
    // below has no header and comes down to three.
    ASSERT_EQ(ep_menu.size(), 5);
    EXPECT_TRUE(ep_menu[0].startsWith(QString::fromUtf8("Son izlenme: ")));
    EXPECT_EQ(ep_menu[2], QString::fromUtf8("▶  Oynat"));
    EXPECT_EQ(ep_menu[4], QString::fromUtf8("🗑  Geçmişten Kaldır"));
    EXPECT_EQ(hist->context_menu_texts(LibraryPage::record_of(hist->grid()->item(0)))[2], QString::fromUtf8("▶  Aç"));
    // Favourites menu: no header.
    EXPECT_EQ(fav->context_menu_texts(film(1)),
              (QStringList{QString::fromUtf8("▶  Oynat"), QString(), QString::fromUtf8("♡  Favorilerden Çıkar")}));
}

// The same record goes through both card actions. The heart changes only the favourites, at once
// and without touching the card; the remove badge takes the card and the history record away.
TEST_F(LibraryPagesTest, HistoryHeartTogglesInPlaceAndRemoveBadgeRemoves) {
    host->history.add_to_history("vod", film(1));
    host->history.add_to_history("vod", film(2));
    show_page(hist);
    const ordered_json first = LibraryPage::record_of(hist->grid()->item(0));
    hist->handle_heart_click(first);
    EXPECT_EQ(host->toggles.size(), 1u);
    EXPECT_TRUE(host->favorites.is_favorite("vod", QStringLiteral("2")));
    EXPECT_EQ(hist->grid()->count(), 2);  // the card stays
    hist->handle_remove_click(first);
    // Still 2 straight after the click, since the record is deleted only after the card's
    // animation.
    EXPECT_EQ(host->history.get_history_count("vod"), 2);
    ASSERT_TRUE(test::wait_until([&] { return hist->grid()->count() == 1; }, 2000));
    EXPECT_EQ(host->history.get_history_count("vod"), 1);
    EXPECT_TRUE(host->data_changed.contains("history"));
}

// Film 1 is in the history and in the favourites, and a channel is in another history tab, so a
// clearing that reaches too far shows up in one of the counts.
TEST_F(LibraryPagesTest, ClearAsksAndEmptiesOnlyThatTab) {
    host->history.add_to_history("vod", film(1));
    host->history.add_to_history("vod", film(2));
    host->history.add_to_history("live", film(3));
    host->favorites.toggle_favorite("vod", film(1));
    show_page(hist);
    QString asked_title, asked_msg, asked_ok, asked_cancel, asked_mode;
    bool answer = false;
    // Takes the place of the dialog. It captures by reference, so it reads the value that answer
    // has at the moment of each click and the same function can first decline and then accept.
    hist->set_ask_for_tests([&](QWidget*, const QString& title, const QString& msg, const QString& ok, const QString& cancel,
                    const QString& mode) {
        asked_title = title;
        asked_msg = msg;
        asked_ok = ok;
        asked_cancel = cancel;
        asked_mode = mode;
        return answer;
    });
    hist->action_btn()->click();
    EXPECT_EQ(asked_title, QString::fromUtf8("Geçmişi Temizle"));
    EXPECT_EQ(asked_msg,
              QString::fromUtf8("\"Filmler\" geçmişindeki 2 kayıt kalıcı olarak silinecek. Bu işlem geri alınamaz."));
    EXPECT_EQ(asked_ok, QStringLiteral("Hepsini Sil"));
    EXPECT_EQ(asked_cancel, QString::fromUtf8("İptal"));
    EXPECT_EQ(asked_mode, QStringLiteral("danger"));
    EXPECT_EQ(host->history.get_history_count("vod"), 2);  // declined
    answer = true;
    hist->action_btn()->click();
    EXPECT_EQ(host->history.get_history_count("vod"), 0);
    EXPECT_EQ(host->history.get_history_count("live"), 1);
    EXPECT_EQ(host->favorites.get_favorites_count("vod"), 1);
    EXPECT_TRUE(hist->showing_empty_state());
    EXPECT_FALSE(hist->action_btn()->isEnabled());
}

// One record more than the first batch of 60 is enough to see whether the second batch is loaded,
// and when.
TEST_F(LibraryPagesTest, SixtyCardsFirstThenTheRestNearTheEnd) {
    for (int i = 1; i <= 61; ++i) host->history.add_to_history("vod", film(i));
    show_page(hist);
    EXPECT_EQ(hist->grid()->count(), 60);
    EXPECT_EQ(hist->shown_count(), 60);
    // Forces the pending layout now; until then the scroll bar's maximum does not describe the 60
    // cards.
    hist->grid()->doItemsLayout();
    QScrollBar* sb = hist->grid()->verticalScrollBar();
    ASSERT_GT(sb->maximum(), 250);
    // 300 px before the end is still too far away to load more, while the end itself must load the
    // last card within the setValue call.
    sb->setValue(sb->maximum() - 300);
    EXPECT_EQ(hist->grid()->count(), 60);
    sb->setValue(sb->maximum());
    EXPECT_EQ(hist->grid()->count(), 61);
    // The newest watch is first.
    EXPECT_EQ(LibraryPage::record_of(hist->grid()->item(0))["id"], 61);
}

// Here one batch of 60 cards may not fill the view. Without a scroll range the user could never
// ask for more, so the page has to add batches by itself after a resize and after a tab change.
TEST_F(LibraryPagesTest, ALargeWindowIsFilledWithCardsAfterAResizeAndATabSwitch) {
    ordered_json file = {{"vod", ordered_json::array()}, {"series", ordered_json::array()}, {"live", ordered_json::array()}};
    for (int i = 250; i >= 1; --i) {
        ordered_json r = film(i);
        // Times run from 2250 down to 2001, so the file already lists the newest record first.
        r["_watched_at"] = 2000 + i;
        file["vod"].push_back(r);
    }
    for (int i = 100; i >= 1; --i) {
        ordered_json r = film(1000 + i);
        r["type"] = "series";
        r["_watched_at"] = 2000 + i;
        file["series"].push_back(r);
    }
    ASSERT_TRUE(save_json_atomic(dir.path() + "/history.json", file));
    // The store was created before this file was written and has to read it now.
    host->history.load();
    show_page(hist);
    ASSERT_EQ(hist->records().size(), 250u);
    QScrollBar* sb = hist->grid()->verticalScrollBar();
    // The view is filled when every record has a card or the grid scrolls
    // further than the batch trigger, so that scrolling asks for the rest.
    const auto filled = [&] {
        hist->grid()->doItemsLayout();
        return hist->shown_count() == int(hist->records().size()) ||
               (sb->maximum() > 0 && sb->value() < sb->maximum() - library::BATCH_TRIGGER_PX);
    };
    ASSERT_TRUE(test::wait_until(filled));

    host->resize(3840, 2100);
    // The width is checked as well because the old, smaller view was already filled and would pass
    // before the resize has taken effect.
    ASSERT_TRUE(test::wait_until([&] { return hist->grid()->viewport()->width() > 3000 && filled(); }));
    // More than two batches of 60 must be there without any scrolling.
    EXPECT_GT(hist->shown_count(), 120);
    QTest::qWait(20);
    EXPECT_TRUE(filled());
    // Each jump to the end loads a batch, which raises the maximum again. If a jump loads nothing,
    // value equals maximum and the loop ends instead of running forever; the count after it then
    // fails.
    while (hist->shown_count() < 250 && sb->value() < sb->maximum()) {
        sb->setValue(sb->maximum());
        hist->grid()->doItemsLayout();
    }
    EXPECT_EQ(hist->grid()->count(), 250);

    // Episodes and series of the history's series tab: wide cards, all of them on one screen.
    hist->tab_bar()->set_current(QStringLiteral("series"), true);
    ASSERT_TRUE(test::wait_until([&] { return hist->grid()->count() == 100; }));
    // A view of 3000 to 3840 px holds 10 to 13 cells of 276 px, so 100 cards need 8 to 10 rows of
    // 174 px. That is at most 1740 px, and nothing is left to scroll.
    EXPECT_EQ(sb->maximum(), 0);
}

// The history page is behind the favourites page here. Building cards is put off until it is
// shown, with needs_refresh keeping the debt in mind.
TEST_F(LibraryPagesTest, DataChangesWhileHiddenOnlyUpdateCounts) {
    show_page(fav);
    host->history.add_to_history("vod", film(4));
    host->on_library_data_changed("history");
    EXPECT_EQ(hist->tab_bar()->count("vod"), 1);
    EXPECT_EQ(hist->grid()->count(), 0);
    EXPECT_TRUE(hist->needs_refresh());
    show_page(hist);
    EXPECT_EQ(hist->grid()->count(), 1);
    EXPECT_FALSE(hist->needs_refresh());
}

TEST_F(LibraryPagesTest, ClickOpensThroughTheHost) {
    host->favorites.toggle_favorite("vod", film(3, "Three"));
    show_page(fav);
    QListWidgetItem* item = item_named(fav, "Three");
    ASSERT_TRUE(item);
    fav->grid()->doItemsLayout();
    const QRect r = fav->grid()->visualItemRect(item);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list. 40 px below the centre is still inside the cell, which is 262 px high.
    QTest::mouseClick(fav->grid()->viewport(), Qt::LeftButton, {}, r.center() + QPoint(0, 40));
    ASSERT_EQ(host->opened.size(), 1u);
    EXPECT_EQ(host->opened_origin, QStringLiteral("favorites"));
    EXPECT_EQ(host->opened.front()["name"], "Three");
}

TEST_F(LibraryPagesTest, TheArrowsMoveTheCurrentCardAndReturnOpensItAsAClickOpensIt) {
    // Both pages, each on its own grid: the first card is current once the
    // grid is filled, the arrows move it, and Return opens the current card
    // through the host as a click does.
    for (int i = 1; i <= 12; ++i) {
        host->favorites.toggle_favorite("vod", film(i));
        host->history.add_to_history("vod", film(100 + i));
    }
    // The casts give the list one element type, as the two pages are different classes.
    for (LibraryPage* page : {static_cast<LibraryPage*>(fav), static_cast<LibraryPage*>(hist)}) {
        SCOPED_TRACE(page->page_kind().toStdString());
        host->opened.clear();
        show_page(page);
        SmoothListWidget* cards = page->grid();
        ASSERT_EQ(cards->count(), 12);
        EXPECT_EQ(cards->currentRow(), 0);
        host->activateWindow();
        cards->setFocus(Qt::TabFocusReason);
        // A widget has the focus only in the active window, and activation arrives through the
        // event loop.
        ASSERT_TRUE(test::wait_until([&] { return cards->hasFocus(); }));
        cards->doItemsLayout();

        QSignalSpy moved(cards, &SmoothListWidget::current_moved_by_key);
        QTest::keyClick(cards, Qt::Key_Right);
        EXPECT_EQ(cards->currentRow(), 1);
        QTest::keyClick(cards, Qt::Key_Down);
        // The row is read and not written down, because it depends on the column count: with six
        // columns, Down from card 1 gives card 7. The equal left edges prove that the column was
        // kept.
        const int below = cards->currentRow();
        EXPECT_GT(below, 1);
        EXPECT_EQ(cards->visualItemRect(cards->item(below)).left(), cards->visualItemRect(cards->item(1)).left());
        EXPECT_EQ(moved.count(), 2);
        EXPECT_TRUE(host->opened.empty());  // moving only shows the card

        QTest::keyClick(cards, Qt::Key_Return);
        ASSERT_EQ(host->opened.size(), 1u);
        EXPECT_EQ(host->opened.back(), LibraryPage::record_of(cards->item(below)));
        EXPECT_EQ(host->opened_origin, page->page_kind());
        QTest::keyClick(cards, Qt::Key_Enter);
        // The keypad's Enter is a different key code from Return and must open the card as well.
        EXPECT_EQ(host->opened.size(), 2u);
    }
}

TEST_F(LibraryPagesTest, TheCurrentCardWearsTheFocusRingOnlyWhileTheGridHasTheKeyboard) {
    for (int i = 1; i <= 6; ++i) host->favorites.toggle_favorite("vod", film(i));
    show_page(fav);
    SmoothListWidget* cards = fav->grid();
    ASSERT_EQ(cards->currentRow(), 0);
    cards->doItemsLayout();
    // The ring lies just outside the card, in the gap between the cells.
    const auto ring_pixels = [&] {
        return cards->viewport()->grab().toImage().copy(cards->visualItemRect(cards->item(0)));
    };
    // Puts the focus on another widget first, so that the reference picture surely shows the grid
    // without it.
    fav->tab_bar()->setFocus(Qt::TabFocusReason);
    host->activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return fav->tab_bar()->hasFocus(); }));
    const QImage without = ring_pixels();
    cards->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::wait_until([&] { return cards->hasFocus(); }));
    const QImage with = ring_pixels();
    EXPECT_NE(with, without);
    // Moving on takes the ring with it: the first card looks as it did unfocused.
    QTest::keyClick(cards, Qt::Key_Right);
    ASSERT_EQ(cards->currentRow(), 1);
    // Compares every pixel of the cell, so no trace of the ring may remain after the move.
    EXPECT_EQ(ring_pixels(), without);
}

// Ends in Turkish again, which checks the way back as well as the way to English.
TEST_F(LibraryPagesTest, RetranslateSetsTabLabelsAndActions) {
    set_language("en");
    hist->retranslate();
    EXPECT_EQ(hist->tab_bar()->label("live"), QStringLiteral("Live TV"));
    EXPECT_EQ(hist->action_btn()->text(), QStringLiteral("Clear History"));
    set_language("tr");
    hist->retranslate();
    EXPECT_EQ(hist->tab_bar()->label("vod"), QStringLiteral("Filmler"));
}

// The keyboard's ring round the current tab is drawn whole, also round the
// first and the last tab: its blue shows left of the first tab's label and
// right of the last tab's pill.
TEST(LibraryTabBar, TheFocusRingOfTheEndTabsIsWhole) {
    LibraryTabBar bar;
    bar.resize(bar.sizeHint());
    bar.show();
    bar.activateWindow();
    bar.setFocus();
    ASSERT_TRUE(test::wait_until([&] { return bar.hasFocus(); }, 5000));
    // Takes a strip in logical pixels and scales it to the grabbed image: at a ratio of 2, columns
    // 10 to 20 become 20 to 40.
    auto ring_blue_in = [&bar](int x0, int x1) {
        const QImage shot = bar.grab().toImage();
        const double dpr = shot.devicePixelRatio();
        for (int x = int(x0 * dpr); x < int(x1 * dpr) && x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                // Tests for a range of blues, since smoothed edges vary. White fails on its red
                // value and transparent pixels fail on alpha.
                if (c.blue() > 180 && c.red() < 150 && c.green() > 110 && c.alpha() > 100) return true;
            }
        return false;
    };
    for (const char* key : {"vod", "live"}) {
        SCOPED_TRACE(key);
        bar.set_current(key);
        const QRectF tab = bar.tab_rect(key);
        // Only the outer side of each end tab is looked at, where the bar's edge could cut the
        // ring off.
        if (std::string(key) == "vod")
            EXPECT_TRUE(ring_blue_in(0, int(tab.left()))) << "the ring's left side";
        else
            EXPECT_TRUE(ring_blue_in(int(std::ceil(tab.right())) + 1, bar.width())) << "the ring's right side";
    }
}

TEST(LibraryTabBar, KeysStopAtTheEndsAndReleasePicks) {
    LibraryTabBar bar;
    bar.resize(bar.sizeHint());
    QSignalSpy changed(&bar, &LibraryTabBar::changed);
    EXPECT_EQ(bar.sizeHint().height(), 49);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.current(), QStringLiteral("live"));
    // Three presses but two changes: films to series, series to channels, and the third press has
    // nowhere to go.
    EXPECT_EQ(changed.count(), 2);
    // An unknown key is ignored even when a notification is asked for.
    bar.set_current("nope", true);
    EXPECT_EQ(bar.current(), QStringLiteral("live"));
    // Moves the selection silently, which the unchanged count of 2 confirms.
    bar.set_current("vod", false);
    EXPECT_EQ(changed.count(), 2);
    // The hit zone reaches 15 px past the tab.
    const QRectF series = bar.tab_rect("series");
    // 14 px left of the tab is outside its rectangle but within the 15 px reach.
    EXPECT_EQ(bar.tab_at(QPointF(series.left() - 14, 10)), QStringLiteral("series"));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, series.center().toPoint());
    EXPECT_EQ(bar.current(), QStringLiteral("series"));
    EXPECT_EQ(changed.count(), 3);
    // A wider count widens its pill and the bar.
    const int before = bar.sizeHint().width();
    bar.set_counts({{"vod", 12345}});
    EXPECT_GT(bar.sizeHint().width(), before);
}
