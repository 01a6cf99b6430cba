// The flat episode sequence across seasons and an episode's neighbours, what
// the previous/next buttons show, and next/previous on the playback
// controller.
#include "player/episode_nav.h"
#include "player/playback_controller.h"
#include "support/fake_engine.h"
#include "support/fake_player_rig.h"
#include "support/fake_playback_host.h"
#include "support/temp_app_dir.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Checks how episode lists grouped by season become one series order, and how previous and next
// are derived from it. The lists built here run through the plain functions first: the flat
// sequence, the neighbour at an offset, then the button state and its tips. The fixture after them
// puts the same lists into a fake host and lets the playback controller move through them, so one
// expected order, 101, 102, 201, 202, 1001, 901, serves both halves. In the controller tests the
// lists must be in the host before a step to a neighbour can succeed.
ordered_json ep(const char* id, const char* season, const char* num, const char* name = nullptr) {
    ordered_json e{{"type", "episode"}, {"id", id}, {"season", season}, {"episode_num", num}};
    if (name) e["name"] = name;
    return e;
}

// Seasons stored out of order, one key that is not all digits.
ordered_json lists() {
    // An ordered_json object keeps insertion order, so the seasons really are stored as 10, 2,
    // Özel, 1. A plain object would sort its keys and hide part of what the sequence has to do.
    ordered_json data = ordered_json::object();
    data["10"] = ordered_json::array({ep("1001", "10", "1", "On-Bir")});
    data["2"] = ordered_json::array({ep("201", "2", "1", "İki-Bir"), ep("202", "2", "2", "İki-İki")});
    data["Özel"] = ordered_json::array({ep("901", "Özel", "1", "Özel Bölüm")});
    // Episode 102 has no name on purpose: it is the neighbour whose tip must do without one.
    data["1"] = ordered_json::array({ep("101", "1", "1", "Pilot"), ep("102", "1", "2")});
    return data;
}

// Turns "no neighbour", which is not an object, into "-" so tables can compare plain text. It
// suits text ids alone: value() with a text default throws on a numeric id.
QString id_of(const ordered_json& e) { return e.is_object() ? QString::fromStdString(e.value("id", "")) : QString("-"); }

}  // namespace

TEST(EpisodeSequence, SeasonsInNumberOrderAndOtherKeysLast) {
    QStringList ids;
    for (const auto& e : flat_episode_sequence(lists())) ids << id_of(e);
    // Sorted as text, "10" would come before "2" and 1001 before 201. The order expected here
    // needs the keys compared as numbers, with Özel after them.
    EXPECT_EQ(ids, (QStringList{"101", "102", "201", "202", "1001", "901"}));
    EXPECT_TRUE(flat_episode_sequence(ordered_json::object()).empty());
    // nullptr converts to a JSON null, which must count as no lists rather than fail.
    EXPECT_TRUE(flat_episode_sequence(nullptr).empty());
}

// An offset of +1 or -1 moves along the flat order, so a season boundary is no special case: 102
// is followed by 201, and 202 by 1001.
TEST(EpisodeSequence, NeighboursCrossSeasons) {
    struct Case {
        ordered_json current;
        int offset;
        const char* expected;  // "-" for none
    };
    const Case cases[] = {
        {ep("102", "1", "2"), +1, "201"},   // last of season 1 -> first of season 2
        {ep("201", "2", "1"), -1, "102"},   // and back
        {ep("202", "2", "2"), +1, "1001"},  // 2 -> 10
        {ep("1001", "10", "1"), +1, "901"}, // digits before other keys
        {ep("101", "1", "1"), -1, "-"},     // first of the series
        {ep("901", "Özel", "1"), +1, "-"},  // last of the series
        {ep("x", "2", "2"), +1, "1001"},    // unknown id: season and number
        {ep("x", "3", "1"), +1, "-"},       // nothing matches
        {{{"type", "vod"}, {"id", "101"}}, +1, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(id_of(adjacent_episode(c.current, lists(), c.offset)), QString::fromUtf8(c.expected))
            << c.current.dump() << " " << c.offset;
    // The same episode has a neighbour in the full lists; without lists there is none, even though
    // the item itself is valid.
    EXPECT_EQ(id_of(adjacent_episode(ep("101", "1", "1"), ordered_json::object(), +1)), QStringLiteral("-"));
    // Numbers and texts compare as text.
    ordered_json numeric = ordered_json::object();
    // Here the stored ids are numbers while the current item carries "5" as text. The second entry
    // has nothing but its id, which is enough to be returned as a neighbour.
    numeric["1"] = ordered_json::array({{{"id", 5}, {"season", 1}, {"episode_num", 1}}, {{"id", 6}}});
    // The current item gives no season or number, so the match has to come from the id. The result
    // keeps its numeric id, hence value() with 0 instead of id_of.
    EXPECT_EQ(adjacent_episode({{"type", "episode"}, {"id", "5"}}, numeric, +1).value("id", 0), 6);
}

TEST(EpisodeNavButtons, TipsAndStates) {
    const EpisodeNavState middle = episode_nav_state(ep("102", "1", "2"), lists());
    EXPECT_TRUE(middle.shown);
    EXPECT_TRUE(middle.prev_enabled);
    EXPECT_EQ(middle.prev_tip, QString::fromUtf8("Önceki Bölüm (P): Pilot"));
    EXPECT_TRUE(middle.next_enabled);
    EXPECT_EQ(middle.next_tip, QString::fromUtf8("Sonraki Bölüm (N): İki-Bir"));

    const EpisodeNavState first = episode_nav_state(ep("101", "1", "1"), lists());
    EXPECT_FALSE(first.prev_enabled);
    EXPECT_EQ(first.prev_tip, QString::fromUtf8("Önceki Bölüm Yok"));
    // The episode before 201 is 102, so the button has a target, but the tip drops both the key
    // hint and the colon. It differs from the "Yok" text, which means there is no neighbour.
    EXPECT_EQ(episode_nav_state(ep("201", "2", "1"), lists()).prev_tip, QString::fromUtf8("Önceki Bölüm"))
        << "a neighbour without a name";

    const EpisodeNavState none = episode_nav_state(ep("101", "1", "1"), ordered_json::object());
    // Whether the buttons show depends on the item being an episode, not on its lists having
    // arrived. Missing lists just disable both.
    EXPECT_TRUE(none.shown);
    EXPECT_FALSE(none.prev_enabled);
    EXPECT_FALSE(none.next_enabled);
    EXPECT_EQ(none.next_tip, QString::fromUtf8("Sonraki Bölüm Yok"));

    EXPECT_FALSE(episode_nav_state({{"type", "vod"}, {"id", 1}}, lists()).shown);
}

TEST(EpisodeNavButtons, NeighbourTitles) {
    // A full title wins over the name. Without one the title is built from series name and episode
    // name, and each missing part has its own placeholder, as the empty object shows.
    EXPECT_EQ(adjacent_episode_title({{"full_title", "Dizi - S01E02"}, {"name", "x"}}), QStringLiteral("Dizi - S01E02"));
    EXPECT_EQ(adjacent_episode_title({{"series_name", "Kuzey"}, {"name", "Dönüş"}}), QString::fromUtf8("Kuzey - Dönüş"));
    EXPECT_EQ(adjacent_episode_title(ordered_json::object()), QString::fromUtf8("Dizi - Bölüm"));
}

// ---- on the playback controller (fake engine and host) ----------------------------------------

namespace {

// The rig brings the host, engine and controller. The lists start out empty, so a test that wants
// neighbours sets host->episodes itself.
class EpisodePlayerTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    // The delay of the resume offer, in milliseconds: 100 seconds keeps it from firing in the
    // middle of these tests.
    void SetUp() override { make_player(100000); }
    void start(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
        // Engine events are queued; one pass of the event loop delivers them before the test
        // looks.
        QCoreApplication::processEvents();
    }
    // The items made by ep() have no extension, and the controller is expected to fall back to mp4
    // for them.
    QString url_of(const char* id) const {
        return host->client->get_series_episode_url(QString::fromLatin1(id), QStringLiteral("mp4"));
    }
};

}  // namespace

TEST_F(EpisodePlayerTest, NextAndPreviousCrossSeasonsAndKeepTheButtonsCurrent) {
    host->episodes = lists();
    start(ep("102", "1", "2", "Final"));
    EXPECT_EQ(host->episode_buttons.prev_tip, QString::fromUtf8("Önceki Bölüm (P): Pilot"));
    EXPECT_EQ(host->episode_buttons.next_tip, QString::fromUtf8("Sonraki Bölüm (N): İki-Bir"));

    ASSERT_TRUE(controller->play_next_episode());
    EXPECT_EQ(engine->media_url, url_of("201"));
    EXPECT_EQ(host->title, QString::fromUtf8("Dizi - İki-Bir")) << "no full title: series name fallback";
    EXPECT_EQ(host->season, QStringLiteral("2"));
    EXPECT_TRUE(host->log.contains(QStringLiteral("active_season 2")));
    // The wake comes after the switch is complete, so it must be the last line in the log.
    EXPECT_EQ(host->log.last(), QStringLiteral("wake"));
    EXPECT_TRUE(host->episode_buttons.prev_enabled);
    EXPECT_EQ(host->episode_buttons.next_tip, QString::fromUtf8("Sonraki Bölüm (N): İki-İki"));

    ASSERT_TRUE(controller->play_prev_episode());
    EXPECT_EQ(engine->media_url, url_of("102"));
    ASSERT_TRUE(controller->play_prev_episode());
    EXPECT_EQ(engine->media_url, url_of("101"));
    EXPECT_FALSE(host->episode_buttons.prev_enabled);
    EXPECT_EQ(host->episode_buttons.prev_tip, QString::fromUtf8("Önceki Bölüm Yok"));
    // Drops the calls of the earlier switches, so the count below belongs to the refused step
    // alone.
    engine->clear_calls();
    EXPECT_FALSE(controller->play_prev_episode()) << "nothing before the first episode";
    EXPECT_EQ(engine->count("set_media"), 0);
}

TEST_F(EpisodePlayerTest, ListsArrivingLaterEnableTheButtonsAndFilmsHideThem) {
    start(ep("202", "2", "2"));
    EXPECT_TRUE(host->episode_buttons.shown);
    EXPECT_FALSE(host->episode_buttons.prev_enabled);
    EXPECT_FALSE(host->episode_buttons.next_enabled);
    EXPECT_FALSE(controller->play_next_episode());

    host->episodes = lists();  // the series' details arrive while it plays
    // The lists were assigned directly to the fake host, which tells nobody; this call makes the
    // controller work out the buttons again.
    controller->update_player_episode_nav();
    EXPECT_TRUE(host->episode_buttons.prev_enabled);
    EXPECT_TRUE(host->episode_buttons.next_enabled);

    // The episode lists are still in the host, so it is the item's type that hides the buttons and
    // refuses both steps.
    start({{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mkv"}});
    controller->update_player_episode_nav();
    EXPECT_FALSE(host->episode_buttons.shown);
    EXPECT_FALSE(controller->play_next_episode());
    EXPECT_FALSE(controller->play_prev_episode());
}

TEST_F(EpisodePlayerTest, LeavingAfterCrossingIntoAnotherSeasonBringsItsCards) {
    // The episode view showed season 1; next crossed into season 2 while the
    // player was shown, which moves the dropdown quietly but not the cards.
    host->episodes = lists();
    host->series_view = true;
    // The state that goes stale: the cards stay on season 1 while the season moves to 2, and
    // leaving has to bring them together.
    host->cards_season = QStringLiteral("1");
    start(ep("102", "1", "2", "Final"));
    ASSERT_TRUE(controller->play_next_episode());
    ASSERT_EQ(host->season, QStringLiteral("2"));
    controller->exit_player_to_browse();
    // Comparing the whole filtered list also proves that the season is selected once, not again
    // for the old one.
    EXPECT_EQ(host->log.filter("select_season"), QStringList{"select_season 2"});
    EXPECT_EQ(host->card_list_season(), QStringLiteral("2"));
}
