// The pages' host at its own interface: a fake shell stands for the window's
// modes, details pane, seasons and player; the routing rules of the opens
// from the home and library pages are checked on what the shell was asked.
#include "mainwindow/pages_host.h"

#include "core/stores.h"
#include "ui/card_delegate.h"
#include "ui/smooth_list.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

class FakeShell final : public PagesHost::Shell {
public:
    QWidget* shell_widget() override { return nullptr; }
    QStackedWidget* main_stack() const override { return nullptr; }
    QFrame* top_bar() const override { return nullptr; }
    QString mode() const override { return current_mode; }
    void switch_mode(const QString& key) override {
        calls << QStringLiteral("switch:") + key;
        current_mode = key;
        if (pages) pages->drop_pending_open();  // as the window's dispatcher does
    }
    void show_stack_page(const QString& key, QWidget*) override { calls << QStringLiteral("page:") + key; }
    bool mode_load_pending(const QString&) const override { return loading; }
    void end_streams_pending() override { calls << QStringLiteral("streams-done"); }
    void show_in_details(const ordered_json& item) override {
        calls << QStringLiteral("details:") + open_record_text(item, "id");
    }
    void open_series(const ordered_json& series) override {
        calls << QStringLiteral("series:") + open_record_text(series, "id");
    }
    void load_episode_lists(const ordered_json& series) override {
        calls << QStringLiteral("lists:") + open_record_text(series, "id");
    }
    void play_current_item() override {
        calls << QStringLiteral("play");
        // What the player reads as its return target when it starts.
        pages->take_pending_return(&return_home, &return_library);
    }
    void enter_player_fullscreen() override { calls << QStringLiteral("fullscreen"); }
    void grid_heart_changed(const QString& identity, bool favorite, bool pop) override {
        calls << QStringLiteral("grid-heart:%1:%2:%3").arg(identity).arg(favorite).arg(pop);
    }
    void heart_follows(const QString& identity, bool favorite) override {
        calls << QStringLiteral("hero-heart:%1:%2").arg(identity).arg(favorite);
    }
    ordered_json provider_watch_records() const override { return ordered_json::object(); }
    WatchProgress watch_progress(const ordered_json&) const override { return {}; }
    int remove_from_continue_watching(const ordered_json&) override { return 0; }

    PagesHost* pages = nullptr;
    QString current_mode = QStringLiteral("home");
    bool loading = false;
    QStringList calls;
    bool return_home = false;
    QString return_library;
};

struct PagesHostTest : ::testing::Test {
    FakeShell shell;
    PagesHost pages{PagesHost::Parts{}, shell};
    PagesHostTest() { shell.pages = &pages; }
};

ordered_json film(int id) { return {{"type", "vod"}, {"id", id}, {"name", "Film"}}; }

}  // namespace

TEST_F(PagesHostTest, OpenParkedWhileTheModeLoadsThenCarriedOut) {
    shell.loading = true;
    pages.open_item_from_home(film(5003), true);
    EXPECT_TRUE(pages.has_pending_open());
    EXPECT_EQ(shell.calls, QStringList({"switch:vod"}));
    // Still loading: a flush that is not forced keeps it.
    pages.flush_pending_open(false);
    EXPECT_TRUE(pages.has_pending_open());
    shell.loading = false;
    pages.flush_pending_open(false);
    EXPECT_FALSE(pages.has_pending_open());
    EXPECT_EQ(shell.calls, QStringList({"switch:vod", "streams-done", "details:5003", "play", "fullscreen"}));
    // The play returned home, and the target was cleared after it.
    EXPECT_TRUE(shell.return_home);
    EXPECT_FALSE(pages.home_play_pending());
    EXPECT_TRUE(pages.library_play_pending().isEmpty());
}

TEST_F(PagesHostTest, ASwitchDropsTheParkedOpen) {
    shell.loading = true;
    pages.open_item_from_library(film(5003), QStringLiteral("history"));
    ASSERT_TRUE(pages.has_pending_open());
    shell.switch_mode(QStringLiteral("home"));
    EXPECT_FALSE(pages.has_pending_open());
    shell.loading = false;
    pages.flush_pending_open(true);
    EXPECT_FALSE(shell.calls.contains(QStringLiteral("play")));
}

TEST_F(PagesHostTest, OpenRulesPerPage) {
    // A channel from the home page is ignored; from a library page it plays.
    pages.open_item_from_home({{"type", "live"}, {"id", 101}}, false);
    EXPECT_TRUE(shell.calls.isEmpty());
    pages.open_item_from_library({{"type", "live"}, {"id", 101}}, QStringLiteral("favorites"));
    EXPECT_EQ(shell.calls, QStringList({"switch:live", "details:101", "play"}));
    EXPECT_FALSE(shell.return_home);
    EXPECT_EQ(shell.return_library, QStringLiteral("favorites"));
    // A series opens towards its first season and plays nothing.
    shell.calls.clear();
    pages.open_item_from_library({{"type", "series"}, {"id", 7002}}, QStringLiteral("favorites"));
    EXPECT_EQ(shell.calls, QStringList({"switch:series", "details:7002", "series:7002"}));
    // An episode plays and brings its series' lists; any other origin counts as home.
    shell.calls.clear();
    pages.open_item_from_library({{"type", "episode"}, {"id", "9001"}, {"series_id", 7001}}, QStringLiteral("elsewhere"));
    EXPECT_EQ(shell.calls, QStringList({"switch:series", "details:9001", "play", "lists:7001"}));
    EXPECT_TRUE(shell.return_home);
}

TEST(PagesHostHearts, AToggleReachesTheListItCameFromTheBrowseGridAndTheHero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FavoritesManager favorites(dir.filePath(QStringLiteral("favorites.json")));
    FakeShell shell;
    PagesHost::Parts parts;
    parts.favorites = &favorites;
    PagesHost pages{parts, shell};
    shell.pages = &pages;

    // From no card list (the hero's button): the browse grid's heart pops.
    pages.toggle_favorite_item(film(5001), nullptr);
    EXPECT_TRUE(favorites.is_favorite(QStringLiteral("vod"), QStringLiteral("5001")));
    EXPECT_EQ(shell.calls, QStringList({"hero-heart:5001:1", "grid-heart:5001:1:1"}));

    // From another page's list: that list's heart pops, the browse grid only repaints.
    shell.calls.clear();
    SmoothListWidget other;
    auto* delegate = new SmoothCardDelegate(&other);
    other.setItemDelegate(delegate);
    pages.toggle_favorite_item(film(5001), &other);
    EXPECT_FALSE(favorites.is_favorite(QStringLiteral("vod"), QStringLiteral("5001")));
    EXPECT_EQ(delegate->heart_anim_count(), 1);
    EXPECT_EQ(shell.calls, QStringList({"hero-heart:5001:0", "grid-heart:5001:0:0"}));
}
