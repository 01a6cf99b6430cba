// The series-details and film-details parsers of the home page.
#include "catalogue/home_parsers.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace orvu;
using namespace orvu::home;

namespace {

// Decodes the literal as UTF-8, so expected texts such as "2. Sezon 10. Bölüm" compare letter by
// letter with the parsers' QStrings.
QString u(const char* s) { return QString::fromUtf8(s); }
// Throws on malformed JSON, so a slip in a literal fails the test instead of passing on as a null
// reply. Key order stays as written.
ordered_json j(const char* text) { return ordered_json::parse(text); }

// A season map of |seasons| x |per_season| numbered episodes, ids season*100+episode.
ordered_json numbered_series(int seasons, int per_season) {
    ordered_json reply = j(R"({"info": {"name": "Dizi", "cover": "http://img/c.jpg", "backdrop_path": ["http://img/b.jpg"]}})");
    ordered_json episodes = ordered_json::object();
    for (int s = 1; s <= seasons; ++s) {
        ordered_json list = ordered_json::array();
        // Keep per_season at 100 or below: with 101, season 1 would end on id 1*100+101 = 201,
        // which is also the id of season 2, episode 1.
        for (int e = 1; e <= per_season; ++e)
            list.push_back({{"id", std::to_string(s * 100 + e)}, {"episode_num", e}, {"season", s},
                            {"title", "Bolum " + std::to_string(e)}, {"container_extension", "mkv"}});
        // The season stands both in the map key and in each episode's "season", so this fixture
        // cannot tell which of the two the parser reads. The map-form and key-only cases below
        // cover the key alone.
        episodes[std::to_string(s)] = list;
    }
    reply["episodes"] = episodes;
    return reply;
}

}  // namespace

TEST(HomeParsers, LatestEpisodeOfNumberedSeasons) {
    // Two seasons of ten give a count of 20, and the latest is season 2, episode 10, so its id is
    // 2*100+10 = 210.
    const SeriesInfoSummary s = parse_series_info(numbered_series(2, 10));
    EXPECT_EQ(s.label, u("2. Sezon 10. Bölüm"));
    EXPECT_EQ(s.episode_id, u("210"));
    EXPECT_EQ(s.ext, u("mkv"));
    EXPECT_EQ(s.season, 2);
    EXPECT_EQ(s.episode_num, 10);
    EXPECT_EQ(s.count, 20);
    EXPECT_EQ(s.cover, u("http://img/c.jpg"));
    // The reply holds the backdrop as a list and the cover as a plain text; both have to come out
    // as one address.
    EXPECT_EQ(s.backdrop, u("http://img/b.jpg"));
}

TEST(HomeParsers, EpisodesWithoutNumbersOrderByAddedThenId) {
    const SeriesInfoSummary by_added = parse_series_info(j(R"({"episodes": {"1": [
        {"id": "5", "title": "Pilot", "added": "1700000300"},
        {"id": "9", "title": "Orta", "added": "1700000100"},
        {"id": "7", "title": "Yeni", "added": 1700000900}]}})"));
    // No title holds a number, so the added time decides: 1700000900 beats 1700000300 and
    // 1700000100. The winner is neither the first entry nor the highest id, and its time is a JSON
    // number while the others are texts.
    EXPECT_EQ(by_added.episode_id, u("7"));
    // The season comes from the map key "1"; with no episode number the label stops after the
    // season.
    EXPECT_EQ(by_added.label, u("1. Sezon"));
    // Dates as text order the same way, and the latest keeps its date.
    const SeriesInfoSummary by_date_text = parse_series_info(j(R"({"episodes": {"1": [
        {"id": "5", "title": "Pilot", "date": "2026-12-01"},
        {"id": "7", "title": "Yeni", "added": "2026-12-14 10:22:00"},
        {"id": "9", "title": "Orta", "added_date": "2026-12-07"}]}})"));
    EXPECT_EQ(by_date_text.episode_id, u("7"));
    // The expected seconds are built in local time, as the parser reads date texts, so the test
    // holds in whatever time zone it runs.
    EXPECT_EQ(by_date_text.added, QDateTime(QDate(2026, 12, 14), QTime(10, 22), Qt::LocalTime).toSecsSinceEpoch());
    const SeriesInfoSummary by_id = parse_series_info(j(R"({"episodes": {"1": [
        {"id": "5", "title": "A"}, {"id": "12", "title": "B"}, {"id": "9", "title": "C"}]}})"));
    // Ids compare as numbers: 12 is above 9, while a text comparison would put "9" last.
    EXPECT_EQ(by_id.episode_id, u("12"));
}

TEST(HomeParsers, ListFormOfEpisodesAndMapSeasons) {
    // A list of season lists, season numbers from the episodes.
    const SeriesInfoSummary list_form = parse_series_info(j(R"({"episodes": [
        [{"id": 1, "season": 1, "episode_num": 1}],
        [{"id": 2, "season": 2, "episode_num": 1}, {"id": 3, "season": 2, "episode_num": 2}]]})"));
    // Ids sent as JSON numbers come back as text. Season 2, episode 2 wins over season 2, episode
    // 1.
    EXPECT_EQ(list_form.episode_id, u("3"));
    EXPECT_EQ(list_form.label, u("2. Sezon 2. Bölüm"));
    // A season whose value is a map of episodes.
    const SeriesInfoSummary map_form = parse_series_info(j(R"({"episodes": {"3": {"a": {"id": 31, "episode_num": 1},
        "b": {"id": 32, "episode_num": 4}}}})"));
    // The inner keys "a" and "b" carry no number; the season is the outer key 3, and episode 4
    // beats episode 1.
    EXPECT_EQ(map_form.episode_id, u("32"));
    EXPECT_EQ(map_form.label, u("3. Sezon 4. Bölüm"));
}

TEST(HomeParsers, EmptyOrBrokenRepliesGiveDefaults) {
    // Covers a null, a list, an empty map, wrong types for both keys, and a season whose value is
    // a number. Each has to end in defaults, not in an exception.
    for (const char* text : {"null", "[]", "{}", R"({"episodes": "x", "info": []})", R"({"episodes": {"1": 5}})"}) {
        const SeriesInfoSummary s = parse_series_info(j(text));
        EXPECT_EQ(s.label, QString()) << text;
        // The extension is the one default that is not empty or zero.
        EXPECT_EQ(s.ext, u("mp4")) << text;
        EXPECT_EQ(s.count, 0) << text;
        EXPECT_EQ(s.episode_id, QString()) << text;
    }
}

TEST(HomeParsers, NormEpisodeReadsTitlesAndInfo) {
    struct Case {
        // The season key the episode was found under; an empty key means that the season has to
        // come from the episode itself.
        const char* key;
        const char* episode;
        qint64 season;
        qint64 number;
    } cases[] = {
        {"", R"({"title": "Dizi S03E07"})", 3, 7},
        {"", R"({"title": "Dizi 2. Sezon 14. Bölüm"})", 2, 14},
        {"", R"({"title": "Bölüm 5"})", 1, 5},
        {"4", R"({"title": "Final"})", 4, 0},
        {"", R"({"info": {"season": "2", "episode_num": "6", "name": "X"}})", 2, 6},
        {"", R"({"title": "Episode. 12"})", 1, 12},
        {"", R"({"season_num": 0, "title": "Only text"})", 1, 0},
    };
    // Season and number are found separately. Key "4" with the title "Final" gives season 4 and
    // number 0, meaning no number found. "Bölüm 5" without a key gives season 1, and so does a
    // season_num of 0.
    for (const Case& c : cases) {
        const auto ep = _norm_episode(u(c.key), j(c.episode));
        // Has to be an ASSERT: the next lines dereference the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(ep.has_value()) << c.episode;
        EXPECT_EQ(ep->season, c.season) << c.episode;
        EXPECT_EQ(ep->episode_num, c.number) << c.episode;
    }
    // An episode that is not a map gives no value at all, rather than a record of defaults.
    EXPECT_FALSE(_norm_episode(QString(), j("[1]")).has_value());
    // With no "id" the stream_id serves as one, and the extension, time and picture are taken from
    // the nested info.
    const auto ep = _norm_episode(u("1"), j(R"({"stream_id": 77, "info": {"movie_image": "http://i/e.jpg",
        "container_extension": "avi", "added": "1700000000"}})"));
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->id, u("77"));
    EXPECT_EQ(ep->ext, u("avi"));
    EXPECT_EQ(ep->added, 1700000000);
    EXPECT_EQ(ep->image, u("http://i/e.jpg"));
}

TEST(HomeParsers, EpisodeLabels) {
    // One record is changed step by step, so each expectation also depends on the values set
    // before it.
    NormalisedEpisode e;
    e.season = 1;
    EXPECT_EQ(_episode_label(e), u("1. Sezon"));
    e.season = 0;
    e.episode_num = 18;
    EXPECT_EQ(_episode_label(e), u("18. Bölüm"));
    // With season and number both 0, the label has to come from the title.
    e.episode_num = 0;
    e.title = u("Dizi s02e03");
    EXPECT_EQ(_episode_label(e), u("2. Sezon 3. Bölüm"));
    e.title = u("4. Sezon 9. Bölüm");
    EXPECT_EQ(_episode_label(e), u("4. Sezon 9. Bölüm"));
    e.title = u("9. Bölüm");
    EXPECT_EQ(_episode_label(e), u("9. Bölüm"));
    e.title = u("Final");
    // A title without a recognisable number gives no label, not the title itself.
    EXPECT_EQ(_episode_label(e), QString());
}

TEST(HomeParsers, VodInfo) {
    const VodInfoSummary v = parse_vod_info(j(R"({"info": {"plot": " Uzun ", "genre": "Aksiyon, Dram, Komedi, Gerilim",
        "backdrop_path": ["http://img/bd.jpg"], "movie_image": "http://img/p.jpg", "rating": "7,25",
        "releasedate": "2019-05-01", "duration": "01:52:03"}, "movie_data": {"plot": "x"}})"));
    EXPECT_EQ(v.plot, u("Uzun"));
    // At most three genres are kept, so the fourth is dropped.
    EXPECT_EQ(v.genre, u("Aksiyon • Dram • Komedi"));
    EXPECT_EQ(v.backdrop, u("http://img/bd.jpg"));
    EXPECT_EQ(v.poster, u("http://img/p.jpg"));
    // The decimal comma is accepted. 7.25 lies exactly between 7.2 and 7.3 and 7.2 is expected, so
    // rounding halves up would break this.
    EXPECT_EQ(v.rating, u("7.2"));
    EXPECT_EQ(v.year, u("2019"));
    EXPECT_EQ(v.duration, u("1sa 52dk"));
    // rating_5based is used as it is.
    EXPECT_EQ(parse_vod_info(j(R"({"info": {"rating_5based": 3.5}})")).rating, u("3.5"));
    const VodInfoSummary empty = parse_vod_info(j("7"));
    EXPECT_EQ(empty.plot, QString());
    EXPECT_EQ(empty.year, QString());
}

TEST(HomeParsers, VodDetail) {
    EXPECT_FALSE(parse_vod_detail(j(R"({"info": {}, "movie_data": {}})")).ok);
    EXPECT_FALSE(parse_vod_detail(j(R"({"info": [], "movie_data": "x"})")).ok);
    const VodDetail d = parse_vod_detail(j(R"({"info": {"overview": "Konu", "genre": "Aksiyon / Gerilim, aksiyon",
        "directors": "Yönetmen", "actors": "A, B", "releaseDate": "Released 05/2014", "duration_secs": "6720"},
        "movie_data": {"genre": "x"}})"));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.plot, u("Konu"));
    // Repeats are found without regard to case, and the first spelling stays.
    EXPECT_EQ(d.genres, (QStringList{u("Aksiyon"), u("Gerilim")}));
    EXPECT_EQ(d.director, u("Yönetmen"));
    EXPECT_EQ(d.cast, u("A, B"));
    EXPECT_EQ(d.year, u("2014"));
    // 6720 seconds are 112 minutes, so 1 hour and 52 minutes.
    EXPECT_EQ(d.duration, u("1sa 52dk"));
    // The digits 120145 contain 2014, but a year must not be cut out of a longer run of digits.
    EXPECT_EQ(parse_vod_detail(j(R"({"movie_data": {"plot": "p"}, "info": {"releasedate": "x120145x"}})")).year,
              QString());
}

TEST(HomeParsers, SeriesLatestMetaRoundTrip) {
    SeriesLatestMeta m;
    m.label = u("3. Sezon 1. Bölüm");
    m.episode_id = u("901");
    m.ext = u("mkv");
    m.added = 1700000000;
    m.cover = u("http://i/c.jpg");
    m.season = 3;
    m.episode_num = 1;
    // The fields set above are neither empty nor zero, so one that is lost on the way through JSON
    // can show up as a difference.
    EXPECT_EQ(SeriesLatestMeta::from_json(m.to_json()), m);
    // Stored values of the wrong type are tolerated: the number 5 becomes the text "5", an empty
    // extension becomes mp4 and an unreadable time becomes 0.
    const SeriesLatestMeta broken = SeriesLatestMeta::from_json(j(R"({"label": 5, "ext": "", "added": "x"})"));
    EXPECT_EQ(broken.label, u("5"));
    EXPECT_EQ(broken.ext, u("mp4"));
    EXPECT_EQ(broken.added, 0);
    EXPECT_FALSE(SeriesLatestMeta().worth_storing());
}
