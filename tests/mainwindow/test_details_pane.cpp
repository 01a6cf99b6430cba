// The details pane: title sizes, meta lines, progress pill, credits, live
// badges, artwork choices and column widths; the rating badge; and the fill
// per kind on the window with its details cache and request token.
#include "mainwindow/details_text.h"

#include "core/i18n.h"
#include "ui/theme.h"
#include "mainwindow/details_widgets.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_widgets.h"
#include "main_window_fixture.h"
#include "support/temp_app_dir.h"
#include "support/test_gate.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// The parser throws on malformed text, so a typing error in a literal ends the test with an
// exception instead of passing as an empty record.
ordered_json J(const char* text) { return ordered_json::parse(text); }

// The record of |record| shown as |type| (its details answer |reply| for a film or series).
ItemDetails shown_as(const char* type, ordered_json record) {
    // The record is taken by value, so setting its type overrides whatever the caller wrote and
    // leaves the caller's own object alone.
    record["type"] = type;
    return item_details(record);
}
// Puts the two halves of a film's details reply back together under the keys film_details reads,
// so a test can say which half a value comes from.
ItemDetails film(const ordered_json& item, const ordered_json& info, const ordered_json& movie_data) {
    return film_details(item, {{"info", info}, {"movie_data", movie_data}});
}
// Builds an episodes object keyed "1" to "n", each season an array of one episode. The season
// count in the meta line comes from these keys: seasons(3) gives "3 Sezon".
ordered_json seasons(int n) {
    ordered_json episodes = ordered_json::object();
    for (int i = 1; i <= n; ++i) episodes[std::to_string(i)] = ordered_json::array({{{"id", i}, {"episode_num", 1}}});
    return episodes;
}

}  // namespace

// The cases sit in pairs on both sides of each length limit. Live titles shrink from 36 px above
// 14, 22 and 34 characters, the others from 38 px above 25 and 40. A live title of 22 is still 32
// px, one of 23 is 28 px.
TEST(DetailsText, TitleSizeByKindAndLength) {
    struct Case {
        int length;
        bool live;
        int px;
        double spacing;
        int max_h;
    } cases[] = {
        {35, true, 24, -0.4, 80}, {34, true, 28, -0.5, 80}, {23, true, 28, -0.5, 80}, {22, true, 32, -0.6, 80},
        {15, true, 32, -0.6, 80}, {14, true, 36, -0.7, 80}, {41, false, 29, -0.5, 96}, {40, false, 33, -0.6, 96},
        {26, false, 33, -0.6, 96}, {25, false, 38, -0.7, 96}, {3, false, 38, -0.7, 96},
    };
    for (const auto& c : cases) {
        // The letter takes two bytes in UTF-8 but is one QChar, so a length measured in bytes
        // would pick a smaller size. The two trailing spaces must not count either: 34 live
        // characters would become 36 and fall from 28 px to 24 px.
        const HeroTitleStyle s = hero_title_style(QString(c.length, QChar(0x015F)) + QStringLiteral("  "), c.live);
        EXPECT_EQ(s.font_px, c.px) << c.length << " live " << c.live;
        EXPECT_DOUBLE_EQ(s.letter_spacing_px, c.spacing);
        EXPECT_EQ(s.max_height, c.max_h);
    }
    EXPECT_TRUE(hero_title_qss({24, -0.4, 80}).contains(QStringLiteral("font-size: 24px")));
    EXPECT_TRUE(hero_title_qss({24, -0.4, 80}).contains(QStringLiteral("letter-spacing: -0.4px")));
}

// Parts with no value are left out together with their separator, so a line never starts or ends
// with a bullet. Episodes join their parts with two spaces around the bullet, films and series
// with one; the exact comparisons hold both forms fixed.
TEST(DetailsText, MetaLinesPerKind) {
    struct Case {
        const char* record;
        const char* meta;
    } episodes[] = {
        {R"({"series_name":"Dizi","season":"2","episode_num":"5","duration_secs":2700})", "Dizi  •  2. Sezon 5. Bölüm  •  45 dk"},
        {R"({"season":"2","episode_num":"5","duration_secs":30})", "2. Sezon 5. Bölüm  •  1 dk"},
        {R"({"series_name":"Dizi","duration_secs":0})", ""},
        {R"({"duration_secs":125})", "2 dk"},
    };
    // Minutes are rounded down but a running time above zero shows at least one: 2700 s gives 45,
    // 125 s gives 2 and 30 s gives 1. Zero seconds drops the part. A series name with neither
    // season nor running time gives no line at all, as the title already stands alone.
    for (const auto& c : episodes)
        EXPECT_EQ(hero_meta_text(shown_as("episode", J(c.record))), QString::fromUtf8(c.meta)) << c.record;

    // Only the year is taken from the full release date.
    EXPECT_EQ(hero_meta_text(shown_as("vod", J(R"({"releasedate":"2019-05-01","genre":"Dram"})"))),
              QStringLiteral("2019 • Dram"));
    EXPECT_EQ(hero_meta_text(shown_as("series", J(R"({"year":"","genre":null})"))), QString());

    // The film's own record carries no year or genre here, so each part shown must come from the
    // reply. 6420 s is 107 minutes, shown as 1 hour and 47 minutes, a different form from the
    // plain minutes of an episode.
    const ordered_json a_film = J(R"({"type":"vod"})");
    EXPECT_EQ(hero_meta_text(film(a_film, J(R"({"releasedate":"2008-07-18","duration_secs":6420,"genre":"Aksiyon"})"),
                                  J("{}"))),
              QStringLiteral("2008 • 1sa 47dk • Aksiyon"));
    // The day the provider added the film (movie_data `added`) gives no year.
    EXPECT_EQ(hero_meta_text(film(a_film, J("{}"), J(R"({"added":"1700000000","genre":"Komedi"})"))),
              QStringLiteral("Komedi"));
    EXPECT_EQ(hero_meta_text(film(a_film, J("{}"), J(R"({"added":"2021-03-04"})"))), QString());

    // The season part is the number of keys in the episodes object; a reply without that object
    // drops the part rather than showing a zero.
    const ordered_json a_series = J(R"({"type":"series"})");
    EXPECT_EQ(hero_meta_text(series_details(
                  a_series, {{"info", J(R"({"releaseDate":"2020-01-01","genre":"Dram"})")}, {"episodes", seasons(3)}},
                  a_series)),
              QStringLiteral("2020 • 3 Sezon • Dram"));
    EXPECT_EQ(hero_meta_text(series_details(a_series, {{"info", J(R"({"genre":"Dram"})")}}, a_series)),
              QStringLiteral("Dram"));
}

// The second value is the position and the third the duration, both in milliseconds. At 1200000 of
// 2700000 there are 1500 s left, so 25 minutes, and the position reads 20:00. Ten seconds before
// the end still shows one minute. With a duration of 0 the remaining time can't be worked out and
// only the position is shown; 3723 s reads 01:02:03. A position of exactly 10 s still gives no
// pill.
TEST(DetailsText, ProgressPill) {
    struct Case {
        WatchProgress p;
        const char* text;
        bool finished;
    } cases[] = {
        {{1.0, 100, 200, true}, "Tamamı İzlendi", true},
        {{0.5, 1200000, 2700000, false}, "25 dk kaldı  •  Kaldığın yer: 20:00", false},
        {{0.99, 2690000, 2700000, false}, "1 dk kaldı  •  Kaldığın yer: 44:50", false},
        {{0.0, 3723000, 0, false}, "Kaldığın yer: 01:02:03", false},
        {{0.0, 5000, 2700000, false}, "", false},  // 5 s: no pill
        {{0.0, 10000, 2700000, false}, "", false},
    };
    for (const auto& c : cases) {
        const ProgressPill pill = progress_pill_for(c.p);
        EXPECT_EQ(pill.text, QString::fromUtf8(c.text));
        EXPECT_EQ(pill.finished, c.finished);
    }
}

// The value is put into rich text, so its markup characters must be escaped while the label's own
// markup stays. The label is upper-cased and loses its colon, and a value of blanks gives an empty
// string, so no label is shown without names behind it.
TEST(DetailsText, CreditLinesAreEscapedAndCut) {
    test::ScopedAppDir dir;
    const QString html = credit_line_html(t(QStringLiteral("hero_cast_label")), QStringLiteral("<b>Ali</b> & Veli"));
    EXPECT_TRUE(html.contains(QStringLiteral("OYUNCULAR")));
    EXPECT_FALSE(html.contains(QStringLiteral("OYUNCULAR:")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Ali&lt;/b&gt; &amp; Veli")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Ali")));
    EXPECT_EQ(credit_line_html(QStringLiteral("Yönetmen:"), QStringLiteral("  ")), QString());
    EXPECT_TRUE(credit_line_html(QStringLiteral("Yönetmen:"), QStringLiteral("X Y")).contains(QStringLiteral("YÖNETMEN")));

    // Nine cast names against a limit of eight and five directors against a limit of four: the
    // last one is dropped and "..." is added. "cast" wins over "actors", and names split by
    // slashes come out joined by commas.
    const ordered_json info = J(R"({"cast":"A1 A, B2 B, C3 C, D4 D, E5 E, F6 F, G7 G, H8 H, I9 I","actors":"x y",
                                    "directors":"D1 D / D2 D / D3 D / D4 D / D5 D"})");
    const ordered_json item = J(R"({"type":"vod"})");
    EXPECT_TRUE(film(item, info, J("{}")).cast.endsWith(QStringLiteral("H8 H...")));
    EXPECT_EQ(film(item, info, J("{}")).director, QStringLiteral("D1 D, D2 D, D3 D, D4 D..."));
    // With nothing in info the names are read from movie_data instead.
    EXPECT_EQ(film(item, J("{}"), J(R"({"actors":"M1 M"})")).cast, QStringLiteral("M1 M"));
    // A series has its creator shown in the director's place when no director is given.
    EXPECT_EQ(series_details(J(R"({"type":"series"})"), {{"info", J(R"({"creator":"K1 K"})")}}, ordered_json()).director,
              QStringLiteral("K1 K"));
}

// The country tag is put before the category unless the category already begins with it, whatever
// the letter case: "TR" with "TR Spor" stays "TR Spor", and "de" with "Deutsch" stays "Deutsch".
// An empty side is left out without a bullet, and with both empty the badge still says that this
// is live.
TEST(DetailsText, LiveCategoryBadge) {
    struct Case {
        const char* tag;
        const char* category;
        const char* text;
    } cases[] = {
        {"TR", "TR Spor", "TR Spor"}, {"TR", "Spor", "TR • Spor"}, {"TR", "", "TR"},
        {"", "Spor", "Spor"},         {"", "", "CANLI"},           {"de", "Deutsch", "Deutsch"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(live_category_badge_text(QString::fromUtf8(c.tag), QString::fromUtf8(c.category)),
                  QString::fromUtf8(c.text));
    // The symbols can stand on either side of the name, and the spaces left behind by them are
    // trimmed too.
    EXPECT_EQ(clean_live_category(QStringLiteral("📡 Spor ⭐ ❤️")), QStringLiteral("Spor"));
}

// Each row names the picture to load first and the one to use if that fails. fill_artwork is the
// choice at the moment of selection, applied_artwork the one once the details reply is in; they
// differ when the reply is empty.
TEST(DetailsText, ArtworkChoices) {
    const ordered_json item = J(R"({"type":"vod","artwork_url":"http://img/poster.jpg","backdrop_url":""})");
    const ordered_json bare = J(R"({"type":"vod","artwork_url":"","backdrop_url":""})");
    const ordered_json with_backdrop = J(R"({"type":"vod","artwork_url":"http://img/poster.jpg","backdrop_url":"http://img/own-bd.jpg"})");
    const ordered_json reply = J(R"({"info":{"backdrop_path":["http://img/bd.jpg"],"cover_big":"http://img/cover.jpg"},"movie_data":{}})");
    const ordered_json md_only = J(R"({"info":{},"movie_data":{"backdrop":"http://img/md-bd.jpg","cover":"http://img/md-cover.jpg"}})");
    const ordered_json empty = J("{}");
    const ordered_json null_series;

    // The reply's backdrop goes before the item's own, and a cover or poster is the fallback
    // behind a backdrop. When the poster is itself the main picture the fallback stays empty, as
    // trying the same address twice would gain nothing. With an empty reply, fill_artwork keeps
    // the item's own backdrop but applied_artwork goes to its poster. An item whose details aren't
    // known yet and which has only a poster gives nothing at all, which is the case where the
    // poster waits.
    struct Case {
        HeroArtwork got;
        const char* main;
        const char* fallback;
    } cases[] = {
        {fill_artwork(film_details(item, reply)), "http://img/bd.jpg", "http://img/cover.jpg"},
        {fill_artwork(film_details(with_backdrop, empty)), "http://img/own-bd.jpg", "http://img/poster.jpg"},
        {fill_artwork(film_details(item, empty)), "http://img/poster.jpg", ""},  // no backdrop: the poster itself
        {fill_artwork(film_details(bare, empty)), "", ""},
        {fill_artwork(item_details(item)), "", ""},                        // grace poster case
        {fill_artwork(item_details(with_backdrop)), "http://img/own-bd.jpg", "http://img/poster.jpg"},
        {fill_artwork(film_details(item, md_only)), "http://img/md-bd.jpg", "http://img/md-cover.jpg"},
        {fill_artwork(series_details(item, md_only, null_series)), "http://img/poster.jpg", ""},  // series read info only
        {applied_artwork(film_details(with_backdrop, reply)), "http://img/bd.jpg", "http://img/cover.jpg"},
        {applied_artwork(film_details(with_backdrop, empty)), "http://img/poster.jpg", ""},  // failed reply: own poster
        {applied_artwork(film_details(bare, empty)), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.main, QString::fromUtf8(c.main));
        EXPECT_EQ(c.got.fallback, QString::fromUtf8(c.fallback));
    }
    EXPECT_FALSE(is_web_address(QStringLiteral("file:///etc/passwd")));
}

// The live column takes 48 percent of the width between limits of 380 and 560: 900 gives 432, 500
// would give 240 and is raised, 4000 would give 1920 and is cut. The text column keeps 640 even
// when the room given is narrower than that, with the flag on or off.
TEST(DetailsText, ColumnWidthsKeepTheirMinimum) {
    EXPECT_EQ(hero_live_column_width(500), 380);
    EXPECT_EQ(hero_live_column_width(900), 432);
    EXPECT_EQ(hero_live_column_width(4000), 560);
    EXPECT_EQ(hero_text_column_width(500, false), 640);
    EXPECT_EQ(hero_text_column_width(500, true), 640);
}

// The host is shown so that the badge's own hidden flag is what is tested: isHidden() tells
// whether the widget itself was hidden, not whether its parent is on screen.
TEST(HeroRatingBadge, TiersAndHiddenRatings) {
    QWidget host;
    HeroRatingBadge badge(&host);
    host.show();
    EXPECT_TRUE(badge.isHidden());
    EXPECT_EQ(badge.height(), 24);
    // A rating that is empty, not a number or zero means "not rated", so the badge hides instead
    // of showing 0.0. The star in front is skipped before the number is read.
    for (const char* none : {"0", "", "abc", "0.0", "★ 0"}) {
        badge.set_rating(QString::fromUtf8(none));
        EXPECT_TRUE(badge.isHidden()) << none;
    }
    // One rating for each tier. A decimal comma is read like a point, a trailing "/10" is dropped
    // and the shown text has one decimal, so "7,5/10" becomes 7.5 and "8" becomes 8.0.
    struct Case {
        const char* rating;
        const char* tier;
        const char* shown;
    } cases[] = {{"7,5/10", "emerald", "7.5"}, {"8", "gold", "8.0"}, {"★ 6.1", "sapphire", "6.1"}, {"3", "slate", "3.0"}};
    for (const auto& c : cases) {
        // setText brings the badge back after the hidden ratings above, so it must go through the
        // same reading of the rating as set_rating.
        badge.setText(QString::fromUtf8(c.rating));
        ASSERT_FALSE(badge.isHidden()) << c.rating;
        // The two checks after this one dereference the optional, so an empty one has to end the
        // test here.
        ASSERT_TRUE(badge.spec().has_value());
        EXPECT_EQ(badge.spec()->tier, QString::fromLatin1(c.tier));
        EXPECT_EQ(badge.spec()->rating_str, QString::fromLatin1(c.shown));
        EXPECT_GE(badge.width(), 56);
        // The size hint has to agree with the real width, which depends on the text, or a layout
        // would cut the badge or leave a gap.
        EXPECT_EQ(badge.sizeHint(), QSize(badge.width(), 24));
    }
    // text() gives back the rating as it was set, not the "3.0" that is painted.
    EXPECT_EQ(badge.text(), QStringLiteral("3"));

    // The same rules applied to a plain label: the number is written behind a star, and a zero
    // rating hides the label.
    QLabel label;
    format_hero_rating_badge(&label, QStringLiteral("7,5/10"));
    EXPECT_EQ(label.text(), QStringLiteral("★ 7.5"));
    format_hero_rating_badge(&label, QStringLiteral("0"));
    EXPECT_TRUE(label.isHidden());
}

// ---- the fill on the window -------------------------------------------------------------

namespace {

// Runs the real window against a test panel. A test calls ready() first, then select(), and waits
// for filled() before it reads the pane, because the new contents are written only when the old
// ones have faded out. Failures and catalogue changes that the window's own first requests should
// meet have to be set before ready().
class DetailsWindowTest : public test::MainWindowTest {
protected:
    // Without this wait the window's own first selection could land after the test's and replace
    // it. The assertions in here only leave this function, so the test body goes on after a
    // failure.
    void ready() {
        build_shown();
        // The window's own first list has reached the hero (its first card), and
        // every request it started is over.
        ASSERT_TRUE(test::wait_until(
            [this] {
                // All three are needed: an item is chosen, no request is running and no fill is
                // waiting for its fade-out. Any one alone can be true for a moment during
                // start-up.
                return !win->details()->current_item().is_null() && win->active_task_count() == 0 &&
                       !win->details()->fill_pending();
            },
            8000));
        // Work queued by the last reply may start new tasks only once the event loop has run, so
        // the count is checked again after a short turn.
        QTest::qWait(20);
        ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0; }, 8000));
        ASSERT_TRUE(home_settled());
    }

    // Counts the requests for one film over the whole life of the panel, the window's own ones
    // included; callers therefore compare with a count taken earlier. The comparison adds 1 for a
    // match and 0 otherwise.
    int details_requests(const char* id) {
        int n = 0;
        for (const auto& r : panel.action_requests("get_vod_info")) n += r.param("vod_id") == id;
        return n;
    }

    // Does what choosing a card does to the pane, without the grid. The item is made the current
    // one before its fill is started.
    void select(const ordered_json& item) {
        win->details()->set_current_item(item);
        win->details()->update_hero_details_instant(item);
    }

    // The fill has run (the cross-fade's fade-out is over).
    bool filled() { return !win->details()->fill_pending(); }

    // The year and genre here differ from those in the panel's details for 5002, so a test can
    // tell the first fill from the later one by the meta line. Both picture addresses are empty,
    // which leaves the poster to the details.
    static ordered_json film(const char* id, const char* name) {
        return {{"type", "vod"}, {"id", id}, {"name", name}, {"ext", "mp4"}, {"artwork_url", ""},
                {"backdrop_url", ""}, {"rating", "6.1"}, {"year", "2011"}, {"genre", "Aksiyon"}};
    }
};

}  // namespace

// Follows one film through both stages: the fill from the item alone, then the details on top of
// it. Selecting it a second time must give the full contents with no new request.
TEST_F(DetailsWindowTest, FilmWithoutCachedDetailsThenCached) {
    ready();
    // The details answer is held until the selection's own cross-fade is
    // over, so that it arrives late however loaded the machine is.
    auto gate = std::make_shared<test::Gate>();
    // No delay of its own; the answer is held by the hook instead, which blocks until the test
    // opens the gate. The hook shares ownership of the gate, so the gate outlives the test body if
    // the server still needs it.
    test::PanelFailure held = test::PanelFailure::delayed(0);
    held.before_answer = [gate] { gate->wait(); };
    panel.fail_action("get_vod_info", held);
    // A failed ASSERT returns from the test early, and the destructor then opens the gate in place
    // of the call further down. In a run that passes, the gate is released twice.
    struct Release {
        std::shared_ptr<test::Gate> gate;
        ~Release() { gate->release(); }  // never leave the server thread waiting
    } release{gate};
    const int earlier = details_requests("5002");  // the home page's showcase may have asked
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    const auto running = [](const QVariantAnimation* a) { return a && a->state() == QAbstractAnimation::Running; };
    // The reply may be let go only when the request has reached the panel and the first fade-in is
    // over. Otherwise the details could join the running fade and the late fade-in checked below
    // would not start. A null animation counts as not running.
    ASSERT_TRUE(test::wait_until([&] {
        return gate->was_reached() && !running(win->details()->fade_in_anim());
    }));

    // At once: title and the item's own year and genre; details under way.
    EXPECT_EQ(win->details()->hero_title()->text(), QStringLiteral("Hızlı Takip"));
    EXPECT_EQ(win->details()->hero_title()->textFormat(), Qt::PlainText);
    // The title has 11 characters, within the 25 that still get the largest size for a film.
    EXPECT_TRUE(win->details()->hero_title()->styleSheet().contains(QStringLiteral("font-size: 38px")));
    EXPECT_EQ(win->details()->hero_meta()->text(), QStringLiteral("2011 • Aksiyon"));
    EXPECT_TRUE(win->details()->hero_cast()->isHidden());
    EXPECT_FALSE(win->details()->rating_badge()->isHidden());
    EXPECT_TRUE(win->details()->guide()->isHidden());
    EXPECT_TRUE(win->details()->live_indicator_badge()->isHidden());
    EXPECT_FALSE(win->details()->fav_btn()->isHidden());
    EXPECT_NE(win->details()->pending_poster_token(), 0);  // grace poster waiting

    // The details arrive: chips, credits and plot, with the late fade-in from 0.35.
    gate->release();
    // The cast line was hidden in the first stage and only the details carry names, so its
    // appearance marks their arrival.
    ASSERT_TRUE(test::wait_until([this] { return !win->details()->hero_cast()->isHidden(); }, 5000));
    ASSERT_EQ(win->details()->hero_title()->text(), QStringLiteral("Hızlı Takip"));
    EXPECT_EQ(win->details()->pending_poster_token(), 0);
    // The late fade-in starts from 0.35 rather than zero, because the title is already on screen
    // and should not vanish again.
    EXPECT_DOUBLE_EQ(win->details()->fade_in_anim()->startValue().toDouble(), 0.35);
    EXPECT_EQ(win->details()->fade_in_anim()->duration(), 240);
    // Every part now comes from the reply; the item's own 2011 and shorter genre are gone.
    EXPECT_EQ(win->details()->hero_meta()->text(), QStringLiteral("2020 • 01:47:00 • Aksiyon, Gerilim"));
    EXPECT_TRUE(win->details()->hero_cast()->text().contains(QStringLiteral("Haluk Bilginer, Beren Saat, Tom Hanks")));
    EXPECT_TRUE(win->details()->hero_director()->text().contains(QStringLiteral("Nuri Bilge Ceylan")));
    EXPECT_EQ(win->details()->raw_plot(), QStringLiteral("Bir adam, bir şehir ve bitmeyen bir gece."));
    EXPECT_EQ(win->details()->details_cached({QStringLiteral("vod"), QStringLiteral("5002")}), 1u);
    EXPECT_EQ(details_requests("5002"), earlier + 1);

    // Selected again later: no request, filled from the cache.
    select(film("5003", "Güldür Beni"));
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    EXPECT_TRUE(win->details()->hero_cast()->text().contains(QStringLiteral("Tom Hanks")));
    // Leaves time for an unwanted request to reach the panel, since a count read at once could
    // miss it.
    QTest::qWait(50);
    EXPECT_EQ(details_requests("5002"), earlier + 1);
}

// Covers the two ways a selection can be overtaken: during the fade-out, where the earlier item is
// neither filled nor requested, and after its request has gone out, where the reply is cached but
// must not touch the pane.
TEST_F(DetailsWindowTest, QuickSelectionsFillAndRequestOnlyTheLast) {
    auto cat = panel.catalogue();
    // Gives 5003 a plot of its own, so that its reply showing up in the wrong place would change
    // the text checked at the end.
    cat.vod_info["5003"] = J(R"({"info":{"plot":"Üçüncü filmin konusu.","genre":"Komedi"},"movie_data":{}})");
    panel.set_catalogue(cat);
    panel.fail_action("get_vod_info", test::PanelFailure::delayed(200));
    ready();
    const size_t before = panel.action_requests("get_vod_info").size();
    select(film("5001", "Kara Şövalye (2008)"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    // Two changes within the fade-out: only the second is filled and requested.
    ASSERT_TRUE(test::wait_until([this] { return win->details()->hero_content_opacity()->opacity() > 0.5; }, 2000));
    select(film("5003", "Güldür Beni"));
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    EXPECT_EQ(win->details()->hero_title()->text(), QStringLiteral("Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0; }, 5000));
    QStringList asked;
    const auto requests = panel.action_requests("get_vod_info");
    for (size_t i = before; i < requests.size(); ++i) asked << QString::fromStdString(requests[i].param("vod_id"));
    // 5001 was cached by the window's own first fill: no request for it.
    EXPECT_EQ(asked, (QStringList{"5002"}));

    // Film A, then film B before A's details arrived: A's reply is kept, B's shown.
    select(film("5003", "Güldür Beni"));
    // The fill is done and the one running task is the delayed request for 5003, which is the
    // moment the next selection has to hit.
    ASSERT_TRUE(test::wait_until([this] { return filled() && win->active_task_count() == 1; }));
    select(film("5002", "Hızlı Takip"));
    // 5002 is cached and starts no request, so the count reaches zero when the reply for 5003 has
    // been handled.
    ASSERT_TRUE(test::wait_until([this] { return filled() && win->active_task_count() == 0; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(win->details()->details_cached({QStringLiteral("vod"), QStringLiteral("5003")}), 1u);
    EXPECT_EQ(win->details()->hero_title()->text(), QStringLiteral("Hızlı Takip"));
    EXPECT_EQ(win->details()->raw_plot(), QStringLiteral("Bir adam, bir şehir ve bitmeyen bir gece."));
}

// The film's reply arrives after the channel was chosen. It must be kept in the cache under the
// film's key and leave the channel's badges, guide and hidden credit lines as they are.
TEST_F(DetailsWindowTest, ChannelAfterAFilmUnderWayNeverGetsTheFilmsDetails) {
    panel.fail_action("get_vod_info", test::PanelFailure::delayed(300));
    ready();
    // The live categories are known (the channel names only its category id).
    win->catalogue_for_tests()->store_categories(QStringLiteral("live"), std::make_shared<const ordered_json>(J(
        R"([{"category_id":"2","category_name":"Haber"},{"category_id":"1","category_name":"📺 Spor"}])")));
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    const ordered_json channel = {{"type", "live"}, {"id", 101}, {"name", "TR: TRT Spor HD"}, {"category_id", "1"},
                                  {"artwork_url", ""}};
    select(channel);
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    // No task left means that the film's delayed reply is in, so the checks below run after the
    // moment at which it could have done harm.
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0; }, 5000));
    QTest::qWait(50);

    // The country prefix leaves the title and comes back in the category badge as "TR". The 11
    // characters left fall in the live range up to 14, hence 36 px; the same length on a film
    // gives 38 px.
    EXPECT_EQ(win->details()->hero_title()->text(), QStringLiteral("TRT Spor HD"));
    EXPECT_TRUE(win->details()->hero_title()->styleSheet().contains(QStringLiteral("font-size: 36px")));
    EXPECT_FALSE(win->details()->live_indicator_badge()->isHidden());
    EXPECT_FALSE(win->details()->live_quality_badge()->isHidden());
    EXPECT_EQ(win->details()->live_quality_badge()->text(), QStringLiteral("HD • 720P"));
    // The name is found through the channel's category id, and its symbol is stripped before the
    // tag is put in front.
    EXPECT_EQ(win->details()->live_category_badge()->text(), QStringLiteral("TR • Spor"));
    EXPECT_FALSE(win->details()->guide()->isHidden());
    EXPECT_TRUE(win->details()->hero_cast()->isHidden());
    EXPECT_TRUE(win->details()->hero_director()->isHidden());
    EXPECT_TRUE(win->details()->hero_meta()->isHidden());
    EXPECT_TRUE(win->details()->hero_plot()->isHidden());
    EXPECT_TRUE(win->details()->rating_badge()->isHidden());
    EXPECT_FALSE(win->details()->fav_btn()->isHidden());
    EXPECT_EQ(win->details()->pending_poster_token(), 0);
    EXPECT_TRUE(win->details()->widget()->is_live_mode() || win->details()->widget()->pixmap().isNull());
    // The film's reply still went to the cache.
    EXPECT_EQ(win->details()->details_cached({QStringLiteral("vod"), QStringLiteral("5002")}), 1u);
}

// Walks the whole path of a series: its reply opens the season view, the dropdown changes the
// season, an episode fills the hero, and going back restores the list. The season view reuses the
// grid's card list, so the cell size has to change on the way in and back on the way out.
TEST_F(DetailsWindowTest, SeriesDrillsDownIntoItsFirstSeason) {
    ready();
    const ordered_json series = {{"type", "series"}, {"id", 7001},          {"name", "Uzak Şehir"},
                                 {"rating", "7.9"},   {"artwork_url", ""}, {"plot", "Bir aile dramı."}};
    // Has to be set before the selection, because it is read when the series' lists arrive;
    // without it they are loaded but the view stays closed.
    win->seasons()->set_drill_down_on_load(true);
    select(series);
    ASSERT_TRUE(test::wait_until([this] { return win->seasons()->series_view_active(); }, 5000));

    EXPECT_TRUE(win->details()->hero_meta()->text().contains(QStringLiteral("3 Sezon")));
    EXPECT_EQ(win->seasons()->season_combo()->count(), 3);
    EXPECT_EQ(win->seasons()->season_combo()->itemText(0), QStringLiteral("Sezon 1"));
    EXPECT_FALSE(win->seasons()->season_combo()->isHidden());
    EXPECT_FALSE(win->seasons()->back_button()->isHidden());
    // The favourite button belongs to whole series and films, so it is hidden while episodes are
    // listed and stays hidden for a chosen episode.
    EXPECT_TRUE(win->details()->fav_btn()->isHidden());
    EXPECT_EQ(win->seasons()->active_season(), QStringLiteral("1"));
    const int n = int(win->seasons()->episodes()["1"].size());
    EXPECT_EQ(win->grid()->card_list()->count(), n);
    EXPECT_EQ(win->seasons()->counter_label()->text(), QString::number(n) + QStringLiteral(" Bölüm"));
    EXPECT_EQ(win->grid()->card_list()->gridSize(), QSize(276, 174));
    EXPECT_EQ(win->seasons()->series_id(), QStringLiteral("7001"));

    // Another season from the dropdown.
    win->seasons()->season_combo()->setCurrentIndex(2);
    EXPECT_EQ(win->seasons()->active_season(), QStringLiteral("3"));
    EXPECT_EQ(win->grid()->card_list()->count(), int(win->seasons()->episodes()["3"].size()));

    // An episode in the hero.
    const ordered_json ep = win->seasons()->episodes()["3"][0];
    select(ep);
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    // The series name and season are in the episode's own record by now. Only the start is
    // compared, as the running time that follows depends on the panel's episode.
    EXPECT_TRUE(win->details()->hero_meta()->text().startsWith(QStringLiteral("Uzak Şehir  •  3. Sezon 1. Bölüm  •  ")));
    EXPECT_EQ(win->details()->raw_plot(), QStringLiteral("Bölüm 1 özeti."));
    EXPECT_TRUE(win->details()->hero_progress_badge()->isHidden());
    EXPECT_TRUE(win->details()->fav_btn()->isHidden());  // episode view
    EXPECT_TRUE(win->details()->guide()->isHidden());

    // Back to the list.
    win->seasons()->back_to_series_list();
    EXPECT_FALSE(win->seasons()->series_view_active());
    EXPECT_TRUE(win->seasons()->season_combo()->isHidden());
    EXPECT_TRUE(win->seasons()->counter_label()->isHidden());
    EXPECT_EQ(win->grid()->card_list()->gridSize(), QSize(178, 262));
}

// Esc, and Backspace outside a text box, go back from a series' seasons and
// episodes as the "Tüm Diziler" button does; as a table of key steps, each
// sent to the widget that holds the focus in the episode view.
TEST_F(DetailsWindowTest, EscAndBackspaceGoBackFromTheEpisodes) {
    ready();
    // The series page, its own list settled.
    win->switch_mode(QStringLiteral("series"));
    ASSERT_EQ(win->main_stack_for_tests()->currentWidget(), win->browse_page_for_tests());
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0 && filled(); }, 8000));
    const ordered_json series = {{"type", "series"}, {"id", 7001}, {"name", "Uzak Şehir"}, {"artwork_url", ""}};
    QLineEdit* box = win->grid()->search_input();
    ASSERT_TRUE(box);
    // The widget is given as a function, so it is looked up in each step after the season view has
    // opened.
    const struct {
        const char* what;
        std::function<QWidget*()> focus;
        Qt::Key key;
        bool goes_back;
    } steps[] = {
        {"esc on the episode cards", [&] { return win->grid()->card_list(); }, Qt::Key_Escape, true},
        {"backspace on the episode cards", [&] { return win->grid()->card_list(); }, Qt::Key_Backspace, true},
        {"esc on the season box", [&] { return win->seasons()->season_combo(); }, Qt::Key_Escape, true},
        {"backspace in the grid's text box edits it", [&] { return box; }, Qt::Key_Backspace, false},
        {"esc in the text box clears it first", [&] { return box; }, Qt::Key_Escape, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Every step starts from the series list, and the wish to drill down is set again each
        // time.
        win->seasons()->set_drill_down_on_load(true);
        select(series);
        ASSERT_TRUE(test::wait_until([this] { return win->seasons()->series_view_active(); }, 5000));
        // The text is there in every step, so Esc and Backspace on the cards and the season box
        // must go back even while the search box isn't empty.
        box->setText(QStringLiteral("ab"));
        QWidget* target = step.focus();
        // The widget can only take the focus in an active window, and which widget has the focus
        // decides what the key does.
        win->activateWindow();
        target->setFocus();
        QTest::keyClick(target, step.key);
        EXPECT_EQ(win->seasons()->series_view_active(), !step.goes_back);
        if (step.goes_back) {
            EXPECT_TRUE(win->seasons()->back_button()->isHidden());
            EXPECT_EQ(win->grid()->card_list()->gridSize(), QSize(178, 262)) << "the series grid, as the button leaves it";
        } else {
            // Backspace leaves "a", as setText puts the cursor at the end, and Esc leaves nothing;
            // either way the key was used up by the box and the view stayed open.
            EXPECT_NE(box->text(), QStringLiteral("ab")) << "the box took the key";
            // The view is still open in these steps, so it is closed by hand for the next one.
            win->seasons()->back_to_series_list();
        }
    }
}

// On a short window (a 1280 x 720 screen) the details pane gives up height
// down to what its texts and buttons need, and nothing of it, the film's
// poster included, lies under the grid's sort and search bar; on a tall one
// it keeps its usual least height.
TEST_F(DetailsWindowTest, TheDetailsPaneStaysAboveTheSortAndSearchBar) {
    ready();
    win->switch_mode(QStringLiteral("vod"));
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0 && filled(); }, 8000));
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    QWidget* hero = win->details()->widget();
    QWidget* bar = win->grid()->row_header();
    // As the window fit cuts the window's least size on a 1280 x 720 screen.
    win->setMinimumSize(QSize(600, 400));
    // The order of the rows matters: the tall size comes last because the check after the loop
    // reads the pane's least height as that row left it. At 600 the contents may not fit, so only
    // the overlap is checked there.
    const struct {
        QSize size;
        bool contents_whole;  // the room a 1280 x 720 screen leaves has room for the pane's texts and buttons
    } rows[] = {{QSize(1276, 680), true}, {QSize(1276, 600), false}, {QSize(1600, 1000), true}};
    for (const auto& row : rows) {
        const QSize size = row.size;
        SCOPED_TRACE(size.height());
        win->resize(size);
        ASSERT_TRUE(test::wait_until([&] { return win->size() == size; }, 3000));
        // The window reports its new size before the layouts inside have placed everything, so
        // pending events are handled before positions are read.
        QApplication::processEvents();
        // Both edges are turned into window coordinates, as the two widgets' own positions are
        // relative to their parents. The pane's bottom is the first row below it, so being equal
        // to the bar's top means touching without overlap.
        const int hero_bottom = hero->mapTo(win.get(), QPoint(0, hero->height())).y();
        const int bar_top = bar->mapTo(win.get(), QPoint(0, 0)).y();
        EXPECT_LE(hero_bottom, bar_top) << "pane " << hero->height() << " bar at " << bar_top;
        if (row.contents_whole)
            EXPECT_GE(hero->height(), hero->layout()->minimumSize().height()) << "the texts and buttons keep their room";
    }
    EXPECT_EQ(hero->minimumHeight(), 390) << "a tall window: the usual least height";
}

// The failure is set before ready(), so the window's own requests fail too. That is what lets the
// last check ask for an entirely empty cache and not just for a missing 5002.
TEST_F(DetailsWindowTest, FailedDetailsAreShownAsNoneAndNotCached) {
    panel.fail_action("get_vod_info", test::PanelFailure::status_code(500));
    ready();
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    ASSERT_TRUE(test::wait_until(
        [this] { return win->details()->raw_plot() == QStringLiteral("Konu bilgisi bulunmuyor."); }, 5000));
    // The film carries a year and a genre of its own, but the failed reply is applied as empty
    // details and the line goes away with them.
    EXPECT_TRUE(win->details()->hero_meta()->isHidden());
    EXPECT_TRUE(win->details()->hero_cast()->isHidden());
    EXPECT_TRUE((win->details()->details_cache_size() == 0));
}

TEST_F(DetailsWindowTest, CreditsFromThePanelAreEscaped) {
    auto cat = panel.catalogue();
    // Set before the window is built, because its first requests may already ask for 5002 and
    // would then cache the usual answer.
    cat.vod_info["5002"] = J(R"({"info":{"cast":"<img src=x>Ali Kaya, Veli & Can","director":"Yön <Etmen> & Co"},
                               "movie_data":{}})");
    panel.set_catalogue(cat);
    ready();
    select(film("5002", "<i>Hızlı</i>"));
    ASSERT_TRUE(test::wait_until([this] { return win->details()->hero_cast()->text().contains(QStringLiteral("Ali Kaya")); }, 5000));
    EXPECT_TRUE(win->details()->hero_cast()->text().contains(QStringLiteral("&lt;img src=x&gt;Ali Kaya, Veli &amp; Can")));
    EXPECT_FALSE(win->details()->hero_cast()->text().contains(QStringLiteral("<img")));
    EXPECT_TRUE(win->details()->hero_director()->text().contains(QStringLiteral("Yön &lt;Etmen&gt; &amp; Co")));
    // The title label is set to plain text, so it shows the characters as they are; escaping here
    // would put the entities on screen.
    EXPECT_EQ(win->details()->hero_title()->text(), QStringLiteral("<i>Hızlı</i>"));  // plain text label
}

// The player needs a series' lists while one of its episodes is on show. The reply must fill the
// season view's lists, but the hero belongs to the current item, which is still the episode.
TEST_F(DetailsWindowTest, SeriesDetailsForAnEpisodeOnShowBuildTheListsButLeaveTheHero) {
    panel.fail_action("get_series_info", test::PanelFailure::delayed(200));
    ready();
    const ordered_json episode = {{"type", "episode"}, {"id", "1000105"}, {"name", "5. Bölüm"},
                                  {"series_name", "Uzak Şehir"}, {"series_id", "7001"}, {"season", "1"},
                                  {"episode_num", "5"}, {"duration_secs", 0}, {"plot", ""}, {"sub_title", ""},
                                  {"artwork_url", ""}, {"rating", ""}, {"ext", "mp4"}};
    // A duration of 0 drops the last part of the meta line, and the empty plot is replaced by the
    // text for an episode without one.
    select(episode);
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    EXPECT_EQ(win->details()->hero_meta()->text(), QStringLiteral("Uzak Şehir  •  1. Sezon 5. Bölüm"));
    EXPECT_EQ(win->details()->raw_plot(), QStringLiteral("Bölüm detayı bulunmuyor."));

    // The series is loaded in the background for the player's episode walk.
    win->details()->request_item_details({{"type", "series"}, {"id", "7001"}, {"name", "Uzak Şehir"}});
    ASSERT_TRUE(test::wait_until([this] { return !win->seasons()->episodes().empty(); }, 5000));
    EXPECT_EQ(win->seasons()->episodes().size(), 3u);
    EXPECT_FALSE(win->seasons()->series_view_active());  // no drill-down asked
    // The hero still shows the episode, not the series' chips and credits.
    EXPECT_EQ(win->details()->hero_meta()->text(), QStringLiteral("Uzak Şehir  •  1. Sezon 5. Bölüm"));
    EXPECT_TRUE(win->details()->hero_cast()->isHidden());
}

// A cached series could be applied twice on one selection, by the fill and by the request that
// finds the answer in the cache. The signals are counted to show that it happens once.
TEST_F(DetailsWindowTest, AKeptSeriesAnswerIsAppliedOncePerSelection) {
    ready();
    const ordered_json series = {{"type", "series"}, {"id", 7001}, {"name", "Uzak Şehir"}, {"artwork_url", ""}};
    select(series);
    // The first answer must be cached and all work over before the counters are connected, or a
    // late first application would be counted with the second.
    ASSERT_TRUE(test::wait_until(
        [this] {
            return filled() && win->details()->details_cached({QStringLiteral("series"), QStringLiteral("7001")}) == 1 &&
                   win->active_task_count() == 0;
        },
        5000));
    select(film("5002", "Hızlı Takip"));
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));

    // Chosen again: the kept answer is applied once (not by the fill and again
    // by the request), and the season view holds the kept lists themselves.
    int applied = 0, answers = 0;
    QObject::connect(win->details(), &DetailsPane::series_details_applied, win.get(), [&applied] { ++applied; });
    QObject::connect(win->details(), &DetailsPane::series_answer, win.get(), [&answers] { ++answers; });
    select(series);
    ASSERT_TRUE(test::wait_until([this] { return filled(); }));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(win->details()->hero_meta()->text().contains(QStringLiteral("3 Sezon")));
    // Checked first because two null pointers would also compare equal below.
    ASSERT_NE(win->seasons()->lists(), nullptr);
    // Compares addresses, not contents: the season view shares the cached lists and holds no copy
    // of them.
    EXPECT_EQ(win->seasons()->lists(), win->seasons()->kept_lists_of(series));
}
