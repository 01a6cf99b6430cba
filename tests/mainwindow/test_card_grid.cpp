// The card grid at its own interface: a fake host stands for the window's
// category panel, details pane and opens, fake dialogs for the card menu.
#include "mainwindow/card_grid.h"

#include "catalogue/content_item.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/task_runner.h"
#include "support/fake_window_dialogs.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::wait_until;

namespace {

// Drives a CardGrid on its own: the tests give it film lists, key presses, scroll positions and
// menu choices, and look at the cards, the title and what reached the host. The fake host answers
// the grid's questions from plain fields and a category list widget, and writes down most of what
// the grid asks of it. The fixture's choose() plays the part of the category panel: it moves the
// current row, announces the category, raises the token and then delivers the list under that
// token. A list that comes with another token than the host's is dropped, so a test that skips
// choose() must keep the two in step itself. Filtering by text ends later than the typing, so
// those checks wait on the event loop.
class FakeGridHost final : public CardGrid::Host {
public:
    QString current_mode() const override { return mode; }
    // The grid holds an arriving list against this number, so raising it makes every list asked
    // for under an earlier number stale.
    int current_list_token() const override { return token; }
    ShownCategory shown_category() const override {
        ShownCategory shown;
        // Without a list widget, or with no current row in it, the default ShownCategory goes
        // back. Selection is passed separately because the current row of a Qt list need not be a
        // selected one.
        if (const QListWidgetItem* row = categories ? categories->currentItem() : nullptr) {
            shown = ShownCategory{row->data(Qt::UserRole).toString(), row->text(), true, row->isSelected()};
        }
        return shown;
    }
    bool series_view_active() const override { return false; }
    void show_in_details(const ordered_json& record) override { in_details = record; }
    // Kept apart from in_details, so a refresh after a menu action can be told from a card being
    // shown in the details.
    void refresh_details(const ordered_json& record) override { refreshed = record; }
    void show_nothing_found(const QString& query) override { nothing_found << query; }
    void show_search_prompt() override {}
    void show_details_pane() override {}
    void show_search_empty_state() override {}
    // The card count is taken at the moment of the call, which lets a test see whether the call
    // came before or after the grid was filled.
    void end_streams_pending() override { steps << "pending ended, " + QString::number(cards()) + " cards"; }
    void flush_pending_open() override { steps << "flushed, " + QString::number(cards()) + " cards"; }
    // The record is copied out of the row, since the row itself may be gone once the grid is
    // filled again.
    void card_clicked(QListWidgetItem* row) override { clicked.push_back(row->data(Qt::UserRole).value<ordered_json>()); }
    void card_double_clicked(QListWidgetItem* row) override {
        opened.push_back(row->data(Qt::UserRole).value<ordered_json>());
    }
    WatchProgress watch_progress(const ordered_json&) const override { return progress; }
    void mark_watched(const ordered_json& item) override { marked.push_back(item); }
    void clear_watch_history(const ordered_json& item) override { cleared.push_back(item); }

    // Gives -1 while there is no grid or no card list, so that state cannot pass for an empty
    // grid, which gives 0.
    int cards() const { return grid && grid->card_list() ? grid->card_list()->count() : -1; }

    // Not owned. It is null while the CardGrid is being constructed, because the grid needs the
    // host first; SetUp() fills it in right after.
    CardGrid* grid = nullptr;
    QString mode = QStringLiteral("vod");
    int token = 1;
    QListWidget* categories = nullptr;
    WatchProgress progress;
    ordered_json in_details;
    ordered_json refreshed;
    QStringList nothing_found;
    QStringList steps;
    std::vector<ordered_json> clicked;
    std::vector<ordered_json> opened;
    std::vector<ordered_json> marked;
    std::vector<ordered_json> cleared;
};

using FakeDialogs = test::FakeWindowDialogs;

// Each inner pair starts with a string, so the JSON library makes an object of them and not an
// array of arrays.
ordered_json film(const std::string& name, int id) { return {{"name", name}, {"stream_id", id}}; }

// The records carry no category of their own; the id given here goes into each item as it is
// built, "12" unless the caller says otherwise.
ItemList films_of(const std::vector<ordered_json>& records, const char* category = "12") {
    ItemVector items;
    for (const ordered_json& r : records)
        items.push_back(build_category_item(r, QStringLiteral("vod"), QString::fromLatin1(category)));
    return make_item_list(std::move(items));
}

// The two films of category 12 ("Aksiyon"), and of 7 ("Komedi").
ItemList action_films() { return films_of({film("Kara Şövalye (2008)", 5001), film("Hızlı Takip", 5002)}); }
ItemList comedy_films() { return films_of({film("Güldür Beni", 5003)}, "7"); }

class CardGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A row constructed with the list as its parent is appended to it and owned by it, so the
        // two row pointers of the fixture are not deleted by hand.
        action = new QListWidgetItem(QStringLiteral("Aksiyon"), &categories);
        action->setData(Qt::UserRole, QStringLiteral("12"));
        comedy = new QListWidgetItem(QStringLiteral("Komedi"), &categories);
        comedy->setData(Qt::UserRole, QStringLiteral("7"));
        // The host reads the current row when the grid asks for the shown category, so one is set
        // before the grid exists.
        categories.setCurrentItem(action);
        host.categories = &categories;

        grid = std::make_unique<CardGrid>(CardGrid::Parts{&tasks, nullptr, &dialogs, nullptr}, host);
        // From here on the host can count cards; the steps it records depend on this pointer.
        host.grid = grid.get();
        auto* layout = new QVBoxLayout(&page);
        grid->build(&page, layout, new QWidget(&page), nullptr);
        // The page is laid out at its real size without a window appearing. The tests need that
        // geometry: card rectangles, the scroll bar's range and the cards per row all come from
        // it.
        page.setAttribute(Qt::WA_DontShowOnScreen, true);
        page.resize(1100, 700);
        page.show();
    }

    // A category row chosen in the panel, as the category browser hands its list over.
    void choose(QListWidgetItem* row, ItemList items) {
        // The order matters: the host answers from the current row, so it moves before the grid
        // hears of the category, and the token goes up before the list is delivered, or the list
        // would count as an earlier selection's.
        categories.setCurrentItem(row);
        grid->category_chosen(row->text());
        ++host.token;
        grid->on_streams_loaded(host.token, std::move(items));
    }
    QStringList card_names() const {
        QStringList out;
        for (int i = 0; i < grid->card_list()->count(); ++i)
            out << QString::fromStdString(
                grid->card_list()->item(i)->data(Qt::UserRole).value<ordered_json>().value("name", std::string()));
        return out;
    }
    QString title() const { return grid->row_title()->text(); }
    ordered_json record_at(int row) const {
        return grid->card_list()->item(row)->data(Qt::UserRole).value<ordered_json>();
    }

    // Declared first, so the temporary data directory is there before the other members are
    // constructed and is removed after they are gone.
    test::ScopedAppDir dir;
    TaskRunner tasks;
    FakeGridHost host;
    FakeDialogs dialogs;
    QListWidget categories;
    QListWidgetItem* action = nullptr;
    QListWidgetItem* comedy = nullptr;
    QWidget page;
    // Declared last, so it is destroyed first, while the host, the task runner, the dialogs and
    // the page it works with still exist.
    std::unique_ptr<CardGrid> grid;
};

}  // namespace

TEST_F(CardGridTest, BatchesOfSixtyPageOnScrollAndFilterFolds) {
    std::vector<ordered_json> records{film("Kara Şövalye (2008)", 5001), film("Hızlı Takip", 5002)};
    // With the two named films this makes 130 records: two full batches of 60 and a rest of 10.
    // The fillers run from "Film 1000" to "Film 1127", so none of them matches the filter texts
    // used below.
    for (int i = 0; i < 128; ++i) records.push_back(film("Film " + std::to_string(1000 + i), 9000 + i));
    choose(action, films_of(records));
    EXPECT_EQ(grid->card_list()->count(), 60);
    // The number is that of the whole list, not of the 60 cards made so far. The capitals follow
    // Turkish rules: the i of "Aksiyon" becomes a dotted İ.
    EXPECT_EQ(title(), QStringLiteral("AKSİYON (130)"));

    QScrollBar* bar = grid->card_list()->verticalScrollBar();
    // The bar has no range until the cards are laid out, and setting it to the value it already
    // has would send no signal and so fetch no batch.
    ASSERT_TRUE(wait_until([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->card_list()->count(), 120);
    // The bar still stands at the end of the first batch. Its range has to grow past that value
    // first, or moving to the maximum would change nothing.
    ASSERT_TRUE(wait_until([&] { return bar->maximum() > bar->value(); }));
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->card_list()->count(), 130);
    // Up and down again, since the bar must really move to send its signal. With all 130 cards
    // made, reaching the end adds none.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->card_list()->count(), 130);

    // The in-category filter ignores case, Turkish letters and accents (it
    // runs after the box's pause, off the GUI thread).
    grid->search_input()->setText("KARA SOVALYE");
    EXPECT_FALSE(grid->search_clear_button()->isHidden());
    ASSERT_TRUE(wait_until([&] { return card_names() == QStringList{QString::fromUtf8("Kara Şövalye (2008)")}; }));
    // Matches first, then the size of the unfiltered list.
    EXPECT_EQ(title(), QStringLiteral("AKSİYON (1 / 130)"));
    grid->search_input()->setText("zzz");
    ASSERT_TRUE(wait_until([&] { return grid->card_list()->count() == 0; }));
    // One entry, with the text as typed: the earlier filter that found a film reported nothing.
    EXPECT_EQ(host.nothing_found, QStringList{"zzz"});
    grid->search_input()->clear();
    // Clearing the box begins again at the first batch, so 60 cards come back and not the 130
    // reached by scrolling.
    ASSERT_TRUE(wait_until([&] { return grid->card_list()->count() == 60; }));
    EXPECT_EQ(grid->card_list()->currentRow(), 0);
    EXPECT_EQ(host.in_details, record_at(0));

    // Sorting re-runs at once; live offers three orders.
    grid->sort_combo()->setCurrentIndex(grid->sort_combo()->findData("name_desc"));
    // K comes after the H of "Hızlı Takip" and the F of the fillers, so this film leads in
    // descending order.
    EXPECT_EQ(card_names().first(), QString::fromUtf8("Kara Şövalye (2008)"));
    grid->sort_combo()->setCurrentIndex(grid->sort_combo()->findData("year_asc"));
    EXPECT_EQ(card_names().first(), QString::fromUtf8("Kara Şövalye (2008)"));  // the only name with a year
    host.mode = QStringLiteral("live");
    // The mode is read when the box is filled, so changing it on the host needs this call to show.
    // The year order chosen before does not carry over; the box stands at its default.
    grid->populate_sort_combo();
    EXPECT_EQ(grid->sort_combo()->count(), 3);
    EXPECT_EQ(grid->sort_combo()->currentData().toString(), QStringLiteral("default"));
}

TEST_F(CardGridTest, InCategoryFilterRunsOnceAfterTheTypingPause) {
    choose(action, action_films());
    const QStringList all = card_names();
    ASSERT_EQ(all.size(), 2);
    QTest::keyClicks(grid->search_input(), "kara");
    // Not on every keystroke: the grid is as it was until the pause is over,
    // while the box itself answers at once.
    EXPECT_EQ(card_names(), all);
    EXPECT_FALSE(grid->search_clear_button()->isHidden());
    ASSERT_TRUE(wait_until([&] { return card_names() == QStringList{QString::fromUtf8("Kara Şövalye (2008)")}; }));
    EXPECT_EQ(title(), QStringLiteral("AKSİYON (1 / 2)"));

    // A category chosen while a filter is pending wins: the box is emptied
    // without filtering, and neither the pause nor a filter job is left to
    // overwrite the new category's cards.
    QTest::keyClicks(grid->search_input(), "zzz");
    // Makes sure a filter really is waiting; otherwise the checks after the category change would
    // pass without having tested anything.
    ASSERT_TRUE(grid->filter_pending());
    choose(comedy, comedy_films());
    EXPECT_EQ(card_names(), QStringList{QString::fromUtf8("Güldür Beni")});
    EXPECT_TRUE(grid->search_input()->text().isEmpty());
    EXPECT_FALSE(grid->filter_pending());
    // Together with the check before it: no pause is running that could start a filter, and no
    // filter job is running that could still deliver.
    EXPECT_EQ(tasks.active_count(), 0);
    // Gives anything already queued its chance to run. A leftover "zzz" filter would empty the
    // grid, as the comedy film does not match it.
    QApplication::processEvents();
    EXPECT_EQ(card_names(), QStringList{QString::fromUtf8("Güldür Beni")});
}

TEST_F(CardGridTest, ListOfAnEarlierSelectionIsDropped) {
    // The host is already at selection 2 when the list asked for under 1 arrives.
    host.token = 2;
    grid->on_streams_loaded(1, action_films());
    EXPECT_EQ(grid->card_list()->count(), 0);
    // Still null, which is not the same as the empty list a failed request leaves behind further
    // down.
    EXPECT_FALSE(grid->loaded_list());
    EXPECT_TRUE(host.steps.isEmpty());  // the parked open still waits

    // The newest selection's list shows; the parked open stops waiting
    // before the cards come and may go once they are there.
    grid->on_streams_loaded(2, action_films());
    EXPECT_EQ(card_names().size(), 2);
    EXPECT_EQ(host.steps, (QStringList{"pending ended, 0 cards", "flushed, 2 cards"}));

    // A failed request's null list empties the grid.
    ++host.token;
    grid->on_streams_loaded(host.token, nullptr);
    EXPECT_EQ(grid->card_list()->count(), 0);
    ASSERT_TRUE(grid->loaded_list());
    EXPECT_TRUE(grid->loaded_list()->empty());
}

TEST_F(CardGridTest, CardMenuActsOnlyOnTheSameRecordAtTheSamePlace) {
    const ItemList shown = films_of({film("Hızlı Takip", 5002), film("Kara Şövalye (2008)", 5001)});
    struct Case {
        const char* what;
        CardMenuEntry entry;
        std::function<void(CardGrid&)> during_menu;
        bool played;
    };
    // The menu is opened on row 1, and after it closes that row must still hold an equal record
    // for Play to go through. Filtering and sorting again puts the same film back there. The
    // one-film lists and the emptied grid have no row 1 any more, so nothing may be opened.
    const Case cases[] = {
        {"Play, the list as it was", CardMenuEntry::Play, nullptr, true},
        {"Play, the same list shown again", CardMenuEntry::Play,
         [&](CardGrid& g) { g.apply_filter_and_sort(); }, true},
        {"Play, another category's list in its place", CardMenuEntry::Play,
         [](CardGrid& g) { g.show_list(comedy_films(), false); }, false},
        {"Play, the list now shorter than the card's place", CardMenuEntry::Play,
         [](CardGrid& g) { g.show_list(films_of({film("Hızlı Takip", 5002)}), false); }, false},
        {"Play, the list emptied", CardMenuEntry::Play, [](CardGrid& g) { g.empty_card_grid(); }, false},
    };
    for (const Case& c : cases) {
        grid->show_list(shown, false);
        ASSERT_EQ(grid->card_list()->count(), 2) << c.what;
        // Copied before the menu opens, because what happens during the menu may replace the row.
        const ordered_json second = record_at(1);
        host.opened.clear();
        dialogs.answer = c.entry;
        // Runs while the menu counts as open, between the click and the answer. It refers to this
        // round's case, so it is set anew each time.
        dialogs.during_menu = [&] {
            if (c.during_menu) c.during_menu(*grid);
        };
        // The place is given in the coordinates of the list's viewport, which is what
        // visualItemRect() returns.
        grid->card_context_menu_for_tests(grid->card_list()->visualItemRect(grid->card_list()->item(1)).center());
        if (c.played) {
            // Stops the test here if nothing was opened, since front() on an empty vector is
            // undefined.
            ASSERT_EQ(host.opened.size(), 1u) << c.what;
            EXPECT_EQ(host.opened.front(), second) << c.what;
        } else {
            EXPECT_TRUE(host.opened.empty()) << c.what;
        }
    }
}

TEST_F(CardGridTest, CardMenuMarksOrResetsTheCardsRecordAndOnlyFilmsAndEpisodesHaveOne) {
    grid->show_list(action_films(), false);
    const QPoint first = grid->card_list()->visualItemRect(grid->card_list()->item(0)).center();
    const ordered_json record = record_at(0);

    dialogs.answer = CardMenuEntry::MarkWatched;
    grid->card_context_menu_for_tests(first);
    ASSERT_EQ(host.marked.size(), 1u);
    EXPECT_EQ(host.marked.front(), record);
    EXPECT_EQ(host.refreshed, record);

    // Wipes what marking left behind, so the check after the reset can be met by a new refresh and
    // by nothing else.
    host.refreshed = nullptr;
    dialogs.answer = CardMenuEntry::Reset;
    grid->card_context_menu_for_tests(first);
    ASSERT_EQ(host.cleared.size(), 1u);
    EXPECT_EQ(host.cleared.front(), record);
    EXPECT_EQ(host.refreshed, record);

    // A channel's card and the grid's empty space get no menu.
    dialogs.offered.clear();
    // Constructed without a parent; addItem() below hands it over to the list, which then owns it.
    auto* channel = new QListWidgetItem(QStringLiteral("Kanal"));
    channel->setData(Qt::UserRole, QVariant::fromValue(ordered_json{{"type", "live"}, {"id", 9}}));
    grid->card_list()->addItem(channel);
    // Lets the view place the new card before its rectangle is read.
    QApplication::processEvents();
    grid->card_context_menu_for_tests(grid->card_list()->visualItemRect(channel).center());
    grid->card_context_menu_for_tests(QPoint(grid->card_list()->viewport()->width() - 2,
                                       grid->card_list()->viewport()->height() - 2));
    EXPECT_TRUE(dialogs.offered.empty());
    // The dialogs would still answer Reset, so a menu that opened after all would also show up as
    // a second cleared record.
    EXPECT_EQ(host.marked.size(), 1u);
    EXPECT_EQ(host.cleared.size(), 1u);
}

TEST_F(CardGridTest, TheKeysShowTheCurrentCardAsAClickAndOpenItAsADoubleClick) {
    std::vector<ordered_json> records;
    // Twelve cards take more than one row at the page's width, so Down has a card to go to.
    for (int i = 0; i < 12; ++i) records.push_back(film("Film " + std::to_string(i), 6000 + i));
    choose(action, films_of(records));
    SmoothListWidget* cards = grid->card_list();
    ASSERT_EQ(cards->count(), 12);

    // Into the grid from the search box's Down: the first card, shown in the details.
    ASSERT_TRUE(grid->focus_cards());
    EXPECT_EQ(cards->currentRow(), 0);
    ASSERT_EQ(host.clicked.size(), 1u);
    EXPECT_EQ(host.clicked.back().value("name", std::string()), "Film 0");

    QTest::keyClick(cards, Qt::Key_Right);
    EXPECT_EQ(cards->currentRow(), 1);
    ASSERT_EQ(host.clicked.size(), 2u);
    EXPECT_EQ(host.clicked.back().value("name", std::string()), "Film 1");
    QTest::keyClick(cards, Qt::Key_Down);
    // The number of cards in a row depends on the width, so the row reached is read from the list
    // and checked by its left edge, which must be that of card 1 above it.
    const int below = cards->currentRow();
    EXPECT_GT(below, 1);
    EXPECT_EQ(cards->visualItemRect(cards->item(below)).left(), cards->visualItemRect(cards->item(1)).left());
    ASSERT_EQ(host.clicked.size(), 3u);
    EXPECT_EQ(host.clicked.back(), record_at(below));
    EXPECT_TRUE(host.opened.empty());

    QTest::keyClick(cards, Qt::Key_Return);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened.back(), record_at(below));
    // Still three: Return goes the way of the double click and does not report a click as well.
    EXPECT_EQ(host.clicked.size(), 3u);

    // A filter that hides the current card: the next focus starts at the first one shown.
    grid->card_list()->item(below)->setHidden(true);
    // The hidden card is still the current one, so focusing has to move off it and not just keep
    // the current row.
    ASSERT_TRUE(grid->focus_cards());
    EXPECT_EQ(cards->currentRow(), 0);
}

TEST_F(CardGridTest, NoCardTakesTheKeyboardWhileTheGridIsEmptyOrTheEmptyStateShows) {
    EXPECT_FALSE(grid->focus_cards());
    choose(action, action_films());
    // The cards stay loaded behind the other page, so the refusal that follows comes from the page
    // shown and not from an empty grid.
    grid->show_page(grid->content_stack()->widget(1));
    EXPECT_FALSE(grid->focus_cards());
    EXPECT_TRUE(host.clicked.empty());
}

// The sort box shows the chosen option whole, in both languages and in every
// mode, also on a scaled desktop (the same test runs at 150 % and 200 %, see
// tests/CMakeLists.txt); "Sırala: Varsayılan Sıralama" was cut at 245 px.
TEST_F(CardGridTest, SortBoxShowsEveryOptionWhole) {
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    // Checks that the scale asked for is in force; without it the run would repeat the unscaled
    // one under another name.
    if (!scale.isEmpty()) EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), scale.toDouble());
    ModernSortCombo* box = grid->sort_combo();
    for (const char* language : {"tr", "en"}) {
        set_language(QString::fromLatin1(language));
        for (const char* mode : {"vod", "series", "live"}) {
            host.mode = QString::fromLatin1(mode);
            grid->populate_sort_combo();
            // Lets a change of the box's size take effect before it is measured.
            QApplication::processEvents();
            SCOPED_TRACE(std::string(language) + " " + mode);
            EXPECT_GE(box->width(), CardGrid::SORT_COMBO_WIDTH);
            EXPECT_EQ(box->height(), 36);
            // Measured with the box as the paint device, so the widths fit the scale it is drawn
            // at.
            const QFontMetricsF metrics(ModernSortCombo::face_font(), box);
            for (int i = 0; i < box->count(); ++i) {
                box->setCurrentIndex(i);
                const QString face = box->face_text();
                EXPECT_LE(metrics.horizontalAdvance(face), box->face_text_room()) << face.toStdString();
                // The text drawn must equal the full text, which rules out one shortened to fit;
                // the check before it makes sure there is room for it.
                EXPECT_EQ(box->painted_face_text().toStdString(), face.toStdString());
            }
        }
    }
    // The language is not part of the fixture and would stay in force for the tests that follow,
    // so it is set back to Turkish.
    set_language(QStringLiteral("tr"));
    host.mode = QStringLiteral("vod");
    grid->populate_sort_combo();
    box->setCurrentIndex(box->findData("default"));
    EXPECT_EQ(box->painted_face_text().toStdString(), "Sırala: Varsayılan Sıralama");
}
