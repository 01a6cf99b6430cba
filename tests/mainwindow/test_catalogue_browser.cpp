// The category browser at its own interface: a fake host stands for the
// window's grid and details pane, fake dialogs for the PIN prompt.
#include "mainwindow/catalogue_browser.h"

#include "catalogue/content_item.h"
#include "core/settings_manager.h"
#include "mainwindow/task_runner.h"
#include "support/fake_window_dialogs.h"
#include "support/temp_app_dir.h"
#include "ui/smooth_list.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Drives a CatalogueBrowser with its host and dialogs faked and its categories and films taken
// from a cache the tests fill beforehand. load_categories() fills the list widget and opens the
// first row; further rows are opened by a direct call or by keys. Each opening of a category
// raises the request token, and the list handed to the host carries that token, so the tests
// compare tokens to see whether something was opened, and how often. The host keeps the last list
// and title and gathers the chosen names in order, while the fake dialogs count the PIN prompts
// and can run code during one.
class FakeBrowserHost final : public CatalogueBrowser::Host {
public:
    QString current_mode() const override { return mode; }
    void empty_grid() override { ++grids_emptied; }
    void no_category_shown() override {}
    void show_details_loading() override {}
    void show_details_message(const QString& title, const QString&) override { message = title; }
    void sync_network_status() override {}
    void flush_pending_open(bool) override {}
    void category_chosen(const QString& name) override { chosen << name; }
    void show_search_tab(const QString& tab) override { search_tabs << tab; }
    void set_wide_cards(bool w) override { wide = w; }
    void set_row_title(const QString& text) override { title = text; }
    void show_streams(int token, ItemList items) override {
        shown_token = token;
        shown = std::move(items);
    }

    QString mode = QStringLiteral("vod");
    int grids_emptied = 0;
    QString message;
    QStringList chosen;
    QStringList search_tabs;
    bool wide = false;
    QString title;
    // No list has been shown yet; a test compares this with the browser's own token.
    int shown_token = -1;
    ItemList shown;
};

using FakeDialogs = test::FakeWindowDialogs;

CategoryList categories_of(std::initializer_list<std::pair<const char*, const char*>> rows) {
    // Made an array from the start, so a call without rows gives an empty array and not a JSON
    // null.
    auto list = std::make_shared<ordered_json>(ordered_json::array());
    for (const auto& [id, name] : rows) list->push_back({{"category_id", id}, {"category_name", name}});
    return list;
}

// The films have the ids 1 to n and are all built for category 12, whatever category a test stores
// them under: the tests look at how many there are.
ItemList items_of(int n) {
    ItemVector items;
    for (int i = 0; i < n; ++i)
        items.push_back(build_category_item(ordered_json{{"name", "Film " + std::to_string(i)}, {"stream_id", i + 1}},
                                            QStringLiteral("vod"), QStringLiteral("12")));
    return make_item_list(std::move(items));
}

class CatalogueBrowserTest : public ::testing::Test {
protected:
    // Not part of SetUp(), because a test first fills the cache and the settings that the browser
    // is to find. The widgets are attached before the browser is handed out, so load_categories()
    // has a list to fill.
    CatalogueBrowser& make() {
        CatalogueBrowser::Parts parts;
        parts.tasks = &tasks;
        // Shared, so what a test stores through the fixture is what the browser finds.
        parts.catalogue = catalogue;
        parts.dialogs = &dialogs;
        // Inside the test's own temporary directory, so counts saved by one test do not reach
        // another.
        parts.counts_file = QDir(dir.path()).filePath(QStringLiteral("category_counts.json"));
        browser = std::make_unique<CatalogueBrowser>(std::move(parts), host);
        browser->attach(&list, filter, clear);
        return *browser;
    }
    // Finds a row by its category id, null if there is none. Rebuilding the list replaces rows, so
    // the tests ask again where they could have kept a pointer.
    QListWidgetItem* row(const QString& id) {
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->data(Qt::UserRole).toString() == id) return list.item(i);
        return nullptr;
    }

    test::ScopedAppDir dir;
    TaskRunner tasks;
    std::shared_ptr<CatalogueCache> catalogue = std::make_shared<CatalogueCache>();
    FakeBrowserHost host;
    FakeDialogs dialogs;
    // The filter box and its button sit in a panel that is never shown.
    QWidget panel;
    // The panel owns the box and the button and deletes them. It has to be declared before them,
    // since their initialisers already use it.
    QLineEdit* filter = new QLineEdit(&panel);
    QPushButton* clear = new QPushButton(&panel);
    SmoothListWidget list;
    // Declared last, so it is destroyed before the widgets it is attached to and the host it
    // reports to.
    std::unique_ptr<CatalogueBrowser> browser;
};

}  // namespace

TEST_F(CatalogueBrowserTest, HeldCategoriesShowAtOnceAndTheFirstRowGoesToTheGrid) {
    catalogue->store_categories(QStringLiteral("vod"), categories_of({{"12", "Aksiyon"}, {"13", "Dram"}}));
    // With the categories and the first one's films both held, everything has happened by the time
    // load_categories() returns, so the test checks at once without running the event loop.
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("12"), items_of(3));
    CatalogueBrowser& b = make();
    b.load_categories();
    EXPECT_EQ(host.grids_emptied, 1);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentItem(), row("12"));
    EXPECT_EQ(host.chosen, QStringList{"Aksiyon"});
    // The list arrives under the newest token, which is what lets a grid accept it.
    EXPECT_EQ(host.shown_token, b.request_token());
    ASSERT_TRUE(host.shown);
    EXPECT_EQ(host.shown->size(), 3u);
    // The role after the id's holds the number of films, 3 here, taken from the list just shown.
    EXPECT_EQ(row("12")->data(Qt::UserRole + 1), QVariant(3));
    EXPECT_FALSE(b.streams_pending());
}

TEST_F(CatalogueBrowserTest, ARefusedPinGoesBackToTheEarlierRowAndAsksTheGridForNothing) {
    // Set before the browser is made. With the control on, the category named "XXX Yetişkin" asks
    // for a PIN before it opens.
    SettingsManager::instance().set("parental_control.enabled", true);
    catalogue->store_categories(QStringLiteral("vod"), categories_of({{"12", "Aksiyon"}, {"66", "XXX Yetişkin"}}));
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("12"), items_of(2));
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("66"), items_of(1));
    CatalogueBrowser& b = make();
    b.load_categories();
    ASSERT_NE(row("66"), nullptr);
    // Taken after the first category has opened, so any further opening would show as a higher
    // number.
    const int token = b.request_token();
    dialogs.pin_answer = false;
    QListWidgetItem* adult = row("66");
    // The row becomes current before the browser hears of it, as with a click, so a refusal has to
    // move the list back as well.
    list.setCurrentItem(adult);
    b.on_category_selected(adult);
    EXPECT_EQ(dialogs.pins_asked, 1);
    EXPECT_EQ(list.currentItem(), row("12"));
    // An unchanged token means the list of "Aksiyon" still counts as the current one.
    EXPECT_EQ(b.request_token(), token);
    EXPECT_EQ(host.chosen, QStringList{"Aksiyon"});
}

TEST_F(CatalogueBrowserTest, APinPromptOutlivedByItsRowDoesNothing) {
    SettingsManager::instance().set("parental_control.enabled", true);
    catalogue->store_categories(QStringLiteral("vod"), categories_of({{"12", "Aksiyon"}, {"66", "XXX Yetişkin"}}));
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("12"), items_of(2));
    CatalogueBrowser& b = make();
    b.load_categories();
    const int token = b.request_token();
    // The PIN is accepted, so the only thing left to stop the category from opening is that its
    // row is gone.
    dialogs.pin_answer = true;
    // The list is rebuilt without the category while the prompt is open.
    dialogs.during_pin = [&] { b.on_categories_loaded(categories_of({{"12", "Aksiyon"}}), QStringLiteral("vod")); };
    // The rebuild during the prompt takes this row out of the list, so the pointer is not used
    // after the call; the checks look rows up by id.
    QListWidgetItem* adult = row("66");
    list.setCurrentItem(adult);
    b.on_category_selected(adult);
    EXPECT_EQ(dialogs.pins_asked, 1);
    EXPECT_EQ(row("66"), nullptr);
    EXPECT_FALSE(host.chosen.contains(QStringLiteral("XXX Yetişkin")));
    EXPECT_FALSE(host.title.contains(QStringLiteral("XXX")));
    EXPECT_GT(b.request_token(), token);  // the rebuilt list selected its first row again
    EXPECT_EQ(list.currentItem(), row("12"));
}

TEST_F(CatalogueBrowserTest, SearchTabsGoToTheSearchAndTakeNoToken) {
    CatalogueBrowser& b = make();
    host.mode = QStringLiteral("search");
    auto* tab = new QListWidgetItem(QStringLiteral("Kanallar"), &list);
    // In search mode the rows are result tabs, and the role that otherwise holds a category id
    // holds the tab's key.
    tab->setData(Qt::UserRole, QStringLiteral("live_res"));
    const int token = b.request_token();
    b.on_category_selected(tab);
    EXPECT_EQ(host.search_tabs, QStringList{"live_res"});
    // A tab asks for no category's list, so the token stays where it was.
    EXPECT_EQ(b.request_token(), token);
}

TEST_F(CatalogueBrowserTest, TheFilterBoxHidesRowsThatDoNotMatch) {
    catalogue->store_categories(QStringLiteral("vod"), categories_of({{"12", "Aksiyon"}, {"13", "Dram"}}));
    CatalogueBrowser& b = make();
    b.load_categories();
    // Matches "Dram" despite the capital and does not occur in "Aksiyon". The rows are checked
    // straight away: this box filters without a pause.
    filter->setText(QStringLiteral("dra"));
    EXPECT_TRUE(row("12")->isHidden());
    EXPECT_FALSE(row("13")->isHidden());
    // isHidden() and not isVisible(): the panel around the button is not shown, so isVisible()
    // would be false either way.
    EXPECT_FALSE(clear->isHidden());
}

// ---- keys ------------------------------------------------------------------------------------

class CatalogueBrowserKeysTest : public CatalogueBrowserTest {
protected:
    // Loading opens the first category at once, so a test that wants its films on hand stores them
    // before calling this. The list is then shown and given the focus, as the key tests type into
    // it.
    CatalogueBrowser& make_shown(CategoryList categories) {
        catalogue->store_categories(QStringLiteral("vod"), std::move(categories));
        CatalogueBrowser& b = make();
        b.load_categories();
        list.resize(300, 400);
        list.show();
        list.activateWindow();
        list.setFocus();
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        return b;
    }
};

TEST_F(CatalogueBrowserKeysTest, TheArrowsOpenTheCategoryTheyMoveToAsAClickDoes) {
    // Three different sizes, 3, 5 and 2, so the number of films alone tells which category reached
    // the host.
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("12"), items_of(3));
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("13"), items_of(5));
    catalogue->store_category_items(QStringLiteral("vod"), QStringLiteral("14"), items_of(2));
    CatalogueBrowser& b = make_shown(categories_of({{"12", "Aksiyon"}, {"13", "Komedi"}, {"14", "Dram"}}));
    ASSERT_EQ(host.chosen, QStringList{"Aksiyon"});

    // Each step: the key, the row that is current after it, the grid's title and its card count.
    struct Step {
        Qt::Key key;
        const char* row;
        const char* title;
        size_t cards;
    };
    // Goes down twice, back up once and then to both ends, so a category is also opened a second
    // time. The titles are in Turkish capitals, "Komedi" giving "KOMEDİ".
    const Step steps[] = {{Qt::Key_Down, "13", "KOMEDİ (5)", 5},
                          {Qt::Key_Down, "14", "DRAM (2)", 2},
                          {Qt::Key_Up, "13", "KOMEDİ (5)", 5},
                          {Qt::Key_Home, "12", "AKSİYON (3)", 3},
                          {Qt::Key_End, "14", "DRAM (2)", 2}};
    for (const Step& s : steps) {
        const int token = b.request_token();
        QTest::keyClick(&list, s.key);
        EXPECT_EQ(list.currentItem(), row(QString::fromLatin1(s.row))) << s.row;
        EXPECT_EQ(host.title, QString::fromUtf8(s.title));
        // Exactly one more than before the key: moving the current row and handling the key must
        // not open the category twice.
        EXPECT_EQ(b.request_token(), token + 1) << s.row;
        EXPECT_EQ(host.shown_token, b.request_token());
        ASSERT_TRUE(host.shown);
        EXPECT_EQ(host.shown->size(), s.cards) << s.row;
    }
    // Six names: the first from loading the list, then one for each of the five keys.
    EXPECT_EQ(host.chosen, (QStringList{"Aksiyon", "Komedi", "Dram", "Komedi", "Aksiyon", "Dram"}));

    // Return opens the current row again, as a click on it does.
    const int token = b.request_token();
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(b.request_token(), token + 1);
    EXPECT_EQ(host.chosen.last(), QStringLiteral("Dram"));
    // Enter on the number pad is a key of its own in Qt. The token was read before Return, so the
    // second opening makes it two higher.
    QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(b.request_token(), token + 2);
}

TEST_F(CatalogueBrowserKeysTest, TheArrowsPassOverRowsTheFilterHidesAndOverACategoryBehindThePin) {
    SettingsManager::instance().set("parental_control.enabled", true);
    for (const char* id : {"12", "13", "66", "14"})
        catalogue->store_category_items(QStringLiteral("vod"), QString::fromLatin1(id), items_of(1));
    CatalogueBrowser& b = make_shown(
        categories_of({{"12", "Aksiyon"}, {"13", "Komedi"}, {"66", "XXX Adult"}, {"14", "Dram"}}));
    // The PIN would be accepted if asked for, so the adult row staying closed below is due to the
    // arrow keys and not to a refusal.
    dialogs.pin_answer = true;

    // The filter hides "Komedi": Down goes from "Aksiyon" to the adult row.
    filter->setText(QStringLiteral("a"));  // Aksiyon, XXX Adult, Dram
    ASSERT_TRUE(row("13")->isHidden());
    const int token = b.request_token();
    QTest::keyClick(&list, Qt::Key_Down);
    // Here the list and the grid part: the current row is the adult one while the grid still shows
    // "Aksiyon".
    EXPECT_EQ(list.currentItem(), row("66"));
    // No PIN prompt on the way; the grid keeps the category it shows.
    EXPECT_EQ(dialogs.pins_asked, 0);
    EXPECT_EQ(b.request_token(), token);
    EXPECT_FALSE(host.chosen.contains(QStringLiteral("XXX Adult")));

    // The next key passes on to "Dram", which opens.
    QTest::keyClick(&list, Qt::Key_Down);
    // The step starts from the adult row, so a closed category does not hold the keys up.
    EXPECT_EQ(list.currentItem(), row("14"));
    EXPECT_EQ(host.chosen.last(), QStringLiteral("Dram"));
    EXPECT_EQ(dialogs.pins_asked, 0);

    // Back on the adult row, Return asks for the PIN as a click does and opens it.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(dialogs.pins_asked, 0);
    QTest::keyClick(&list, Qt::Key_Return);
    // The count goes from 0 to 1 at Return, although the arrows have landed on this row twice.
    EXPECT_EQ(dialogs.pins_asked, 1);
    EXPECT_EQ(host.chosen.last(), QStringLiteral("XXX Adult"));
}
