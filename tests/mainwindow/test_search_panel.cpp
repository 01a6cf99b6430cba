// The global search at its own interface: a fake host stands for the
// browser's tab list and grid, a fake job for the search over the catalogue.
#include "mainwindow/search_panel.h"

#include "core/background_task.h"
#include "mainwindow/task_runner.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QVector>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvu;

namespace {

// Records what a SearchPanel tells its host and lets the tests check it: the overrides keep their
// arguments or count their calls in public fields. The fixture builds the panel from this host, a
// task runner and a job the test supplies, and the tests then drive it through the search box or a
// test hook. A search finishes after the line that starts it, so a test waits for results_shown or
// title to change before it checks the rest.
class FakeSearchHost final : public SearchPanel::Host {
public:
    // A row of the browser's list as a search tab: its id, name and count badge.
    struct Tab {
        QString id;
        QString name;
        int count = 0;
    };
    FakeSearchHost() {
        // The counts start at 7, so a 0 or 1 found later was written by the panel and is not left
        // over from the start.
        for (const char* tab : {"vod_res", "series_res", "live_res"})
            tabs.push_back({QString::fromLatin1(tab), QString::fromLatin1(tab), 7});
    }
    void rename_tab(const QString& id, const QString& name) override {
        for (Tab& tab : tabs)
            if (tab.id == id) tab.name = name;
    }
    void set_tab_count(const QString& id, int count) override {
        for (Tab& tab : tabs)
            if (tab.id == id) tab.count = count;
    }
    void reset_tab_counts() override {
        for (Tab& tab : tabs) tab.count = 0;
    }
    QString current_tab() const override { return current >= 0 ? tabs.at(current).id : QString(); }
    // A match moves current and returns the tab's name; an unknown id returns nullopt and leaves
    // current as it was.
    std::optional<QString> select_tab_quietly(const QString& id) override {
        for (int i = 0; i < tabs.size(); ++i)
            if (tabs.at(i).id == id) {
                current = i;
                return tabs.at(i).name;
            }
        return std::nullopt;
    }
    bool search_shown() const override { return true; }
    // The count tells one delivery from several, which the kept items alone could not show.
    void show_tab_results(ItemList items, bool wide) override {
        shown = std::move(items);
        shown_wide = wide;
        ++results_shown;
    }
    void empty_grid() override { ++emptied; }
    void set_row_title(const QString& text) override { title = text; }
    void show_search_prompt() override {}
    void name_open_tab_box(const QString&) override {}
    QString open_tab_box_filter() const override { return QString(); }
    void show_page(QWidget* page) override { page_shown = page; }
    // Counts the request even when it is refused, so a test can tell a refused move from a key
    // that was never passed on.
    bool focus_results() override {
        ++results_focused;
        return results_focusable;
    }

    QVector<Tab> tabs;
    int current = 0;
    QString title;
    ItemList shown;
    bool shown_wide = false;
    int results_shown = 0;
    int emptied = 0;
    QWidget* page_shown = nullptr;
    int results_focused = 0;
    bool results_focusable = true;
};

class SearchPanelTest : public ::testing::Test {
protected:
    SearchPanel& make(std::function<SearchResults(const SearchRequest&)> job) {
        SearchPanel::Parts parts;
        parts.tasks = &tasks;
        parts.job = std::move(job);
        panel = std::make_unique<SearchPanel>(std::move(parts), host, &box, &page);
        panel->enter();
        return *panel;
    }
    test::ScopedAppDir dir;
    TaskRunner tasks;
    FakeSearchHost host;
    QWidget box;
    QWidget page;
    // Declared last, so it is destroyed first, while the task runner, host and widgets it was
    // given still exist.
    std::unique_ptr<SearchPanel> panel;
};

}  // namespace

TEST_F(SearchPanelTest, AFailedSearchJobEndsTheSearchWithNoResults) {
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit the job's signature.
    SearchPanel& p = make([](const SearchRequest&) -> SearchResults { throw std::runtime_error("panel gone"); });
    p.popular_search_clicked_for_tests(QStringLiteral("kara"));
    EXPECT_EQ(host.title, QStringLiteral("ARANIYOR..."));
    ASSERT_TRUE(test::wait_until([&] { return host.results_shown == 1; }, 5000)) << host.title.toStdString();
    // The pointer is tested before it is followed, so a missing list fails the check instead of
    // crashing.
    EXPECT_TRUE(host.shown && host.shown->empty());
    for (const char* tab : {"vod_res", "series_res", "live_res"}) EXPECT_TRUE(p.results_of(tab)->empty()) << tab;
    for (const FakeSearchHost::Tab& tab : host.tabs) EXPECT_EQ(tab.count, 0) << tab.id.toStdString();
    EXPECT_EQ(tasks.active_count(), 0);
}

TEST_F(SearchPanelTest, TypingBurstRunsOneSearchAndTheFirstTabWithResultsOpens) {
    // The job writes both through references; they are read only after the wait has seen its
    // results arrive.
    int runs = 0;
    QString asked;
    SearchPanel& p = make([&runs, &asked](const SearchRequest& request) {
        ++runs;
        asked = request.query;
        SearchResults r;
        // Every tab gets a list, and only live_res gets an item, so the panel has to pass over the
        // two tabs before it.
        for (const QString& tab : result_tabs()) r[tab] = empty_item_list();
        r[QStringLiteral("live_res")] = make_item_list(ItemVector(1));
        return r;
    });
    EXPECT_EQ(p.debounce_timer()->interval(), 180);
    // The event loop does not run between the three changes, so the 180 ms timer cannot fire until
    // the last text is in.
    for (const char* text : {"n", "nt", "ntv"}) p.search_input()->setText(QString::fromLatin1(text));
    ASSERT_TRUE(test::wait_until([&] { return host.results_shown == 1; }, 5000));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(asked, QStringLiteral("ntv"));
    EXPECT_TRUE(host.shown_wide);  // the live tab, the only one with results
    EXPECT_EQ(host.current_tab(), QStringLiteral("live_res"));
    // Index 2 is live_res: its count went from 7 to 1, the size of its list.
    EXPECT_EQ(host.tabs.at(2).count, 1);

    // Emptying the box goes back to the prompt without a search.
    p.search_input()->clear();
    ASSERT_TRUE(test::wait_until([&] { return host.title == QStringLiteral("ARAMA SONUÇLARI (0)"); }, 5000));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host.page_shown, p.empty_state());
}

TEST_F(SearchPanelTest, DownInTheSearchBoxHandsTheKeyboardToTheResults) {
    SearchPanel& p = make([](const SearchRequest&) { return SearchResults(); });
    QLineEdit* input = p.search_input();
    ASSERT_NE(input, nullptr);
    // Down with a result shown: the move into the results.
    QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(host.results_focused, 1);
    // Shift+Down selects text as ever; Up and other keys stay the box's.
    QTest::keyClick(input, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_Up);
    QTest::keyClick(input, Qt::Key_A);
    EXPECT_EQ(host.results_focused, 1);
    EXPECT_EQ(input->text(), QStringLiteral("a"));
    // No result to go to: the key stays with the box.
    host.results_focusable = false;
    QTest::keyClick(input, Qt::Key_Down);
    // The count rises from 1 to 2 because the panel asks the host again and is refused.
    EXPECT_EQ(host.results_focused, 2);
    EXPECT_EQ(input->text(), QStringLiteral("a"));
}
