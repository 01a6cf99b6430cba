// Seasons and episodes from a series' details: the two forms of `episodes`,
// numbering and duplicates, durations, artwork, records and season order.
#include "catalogue/episode_model.h"

#include "core/item_text.h"
#include "support/big_series.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Feeds small JSON replies through the season and episode functions and compares the order,
// numbers and records that come out. The first tests take the steps one by one: sorting season
// keys, bringing both shapes of `episodes` to one object, reading an episode's own number. The
// `EpisodeLists` and `EpisodeItem` tests then run a whole reply through build_episode_lists
// together with the series record. Its result is an object of season keys to lists, and since
// ordered_json keeps insertion order, key order is part of what is checked. The tests share
// nothing but the constant series record, so they can run in any order.
ordered_json J(const char* text) { return ordered_json::parse(text); }

// Reads the order through season_keys_in_order, the way callers walk built lists, so a test can
// set it against the raw insertion order.
QStringList keys_of(const ordered_json& lists) { return season_keys_in_order(lists); }

// Episode numbers of one season's list, in list order.
QStringList numbers(const ordered_json& lists, const char* season) {
    // The season must exist in `lists`: operator[] on a const JSON object doesn't add a missing
    // key. get<std::string>() throws on a JSON number, so this also holds episode_num to text,
    // whatever type the reply used.
    QStringList out;
    for (const auto& ep : lists[season]) out << QString::fromStdString(ep["episode_num"].get<std::string>());
    return out;
}

// The id is a number here on purpose; episode records must carry it as the text "7001" in
// series_id.
const ordered_json kSeries = J(R"({"type":"series","id":7001,"name":"Uzak Şehir","plot":"Bir aile dramı."})");

}  // namespace

// Sorting works on the key texts and hands them back unchanged: "01" sorts as 1 ahead of "3" but
// stays "01". Keys that don't count as numbers keep the order they came in, which is why "B" stays
// ahead of "A".
TEST(SeasonOrder, DigitsByNumberOthersAfterInGivenOrder) {
    struct Case {
        QStringList in, out;
    } cases[] = {
        {{"10", "2", "1", "Özel"}, {"1", "2", "10", "Özel"}},
        {{"B", "3", "A", "01"}, {"01", "3", "B", "A"}},
        {{"2", "02"}, {"2", "02"}},                              // equal values keep their order
        {{"10000", "Ek"}, {"Ek", "10000"}},                      // an ordinary key above 9999 follows the others
        {{"", " 1", "1"}, {"1", "", " 1"}},                      // empty and padded keys are not numbers
        {{"99999999999999999999999", "5"}, {"5", "99999999999999999999999"}},  // saturates, no overflow
    };
    // The input keys are joined into the message, since the cases have no names of their own.
    for (const auto& c : cases) EXPECT_EQ(sort_season_keys(c.in), c.out) << c.in.join(",").toStdString();
}

// Grouping comes before any sorting or numbering, so only the keys and the sizes of the groups
// matter here.
TEST(NormalizeEpisodes, ObjectListNestedAndOtherShapes) {
    // An object is taken as it is.
    const ordered_json obj = J(R"({"2":[{"id":1}],"1":[{"id":2}]})");
    // Comparing two ordered_json objects also compares the order of their keys. "2" comes before
    // "1" in the input, so this fails if normalize_episodes starts to sort; season order is the
    // work of build_episode_lists.
    EXPECT_EQ(normalize_episodes(obj), obj);

    // A list groups by `season` ("1" when missing, null or empty), nested lists one level deep.
    const ordered_json list = J(R"([{"id":1,"season":2},{"id":2},{"id":3,"season":null},
        [{"id":4,"season":"3"}, 7, [{"id":99,"season":9}]], "x", {"id":5,"season":""}])");
    // Traced by id: 1 goes to "2", its numeric season turned into a text key; 2, 3 and 5 go to
    // "1"; 4 comes out of the nested list into "3". The 7, the "x" and the inner list with id 99
    // add nothing.
    const ordered_json n = normalize_episodes(list);
    // Fatal on purpose: `n` is const, so the lookups below need their keys to be there.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n["2"].size(), 1u);
    EXPECT_EQ(n["1"].size(), 3u);
    EXPECT_EQ(n["3"].size(), 1u);
    EXPECT_FALSE(n.contains("9"));  // two levels deep is skipped

    // A scalar or null gives an empty result instead of an exception, and series_season_count must
    // agree with that by answering 0.
    for (const char* other : {"null", "5", R"("text")", "true"}) {
        EXPECT_TRUE(normalize_episodes(J(other)).empty()) << other;
        EXPECT_EQ(series_season_count(ordered_json{{"episodes", J(other)}}), 0) << other;
    }
    // A reply with no `episodes` key counts like one with an unusable value.
    EXPECT_EQ(series_season_count(J(R"({"info":{}})")), 0);
    // The count is taken after grouping: the list has six top-level entries but three seasons.
    EXPECT_EQ(series_season_count(ordered_json{{"episodes", list}}), 3);
}

// The title is searched first, then the raw episode_num; -1 means the episode has no number of its
// own and has to be given one later. In the first case the title says 5 and the raw text 9, and 5
// is returned.
TEST(EpisodeNumber, RulesInOrder) {
    struct Case {
        const char* title;
        const char* raw;
        long long number;
    } cases[] = {
        {"Dizi S02E05 Dönüş", "9", 5},   // (a) wins over the raw number
        {"s1 e12", "", 12},              // any case, white space between
        {"S02E05x", "3", 3},             // not a whole word: falls through to the raw number
        {"7. Bölüm", "2", 7},            // (b)
        {"8 bolum", "", 8},              // o and u accepted, full stop optional
        {"12.BÖLÜM", "", 12},
        {"Pilot", "3", 3},               // (c)
        {"Pilot", " 3 ", -1},            // callers trim first; the raw text must be digits only
        {"Pilot", "3a", -1},             // (d): none of its own
        {"Pilot", "", -1},
    };
    // The literals are UTF-8, so they are converted explicitly; "Bölüm" has to reach the matcher
    // as the right letters.
    for (const auto& c : cases)
        EXPECT_EQ(own_episode_number(QString::fromUtf8(c.title), QString::fromUtf8(c.raw)), c.number) << c.title;
}

// Two entries are duplicates when they share a number within a season; their ids differ. "4.
// Bölüm" leaves nothing once the number is taken out, while "4. Bölüm - Yüzleşme" leaves a
// sub-title, so 42 replaces 41. For 5 and 6 the first entry already has one and stays.
TEST(EpisodeLists, DuplicatesKeepFirstUnlessOnlyTheLaterHasASubTitle) {
    const ordered_json reply = J(R"({"episodes":{"1":[
        {"id":"41","episode_num":4,"title":"4. Bölüm"},
        {"id":"42","episode_num":4,"title":"4. Bölüm - Yüzleşme"},
        {"id":"51","episode_num":5,"title":"Kayıp"},
        {"id":"52","episode_num":5,"title":"Bulunan"},
        {"id":"61","episode_num":6,"title":"Altı"},
        {"id":"62","episode_num":6,"title":""}]}})");
    const ordered_json lists = build_episode_lists(reply, kSeries);
    // Six entries with three distinct numbers leave three, and the indexes below rely on that
    // size.
    ASSERT_EQ(lists["1"].size(), 3u);
    EXPECT_EQ(lists["1"][0]["id"], "42");  // only the later one has a sub-title
    EXPECT_EQ(lists["1"][1]["id"], "51");  // both have one: the first stays
    EXPECT_EQ(lists["1"][2]["id"], "61");  // the later one has none
}

// The numbered episodes must claim their numbers before the others are filled in. Going straight
// down the list would give "a" the number 1, which "b" already holds, and the two would then count
// as duplicates and one would be lost.
TEST(EpisodeLists, DerivedNumbersNeverDisplaceNumberedEpisodes) {
    // Unnumbered episodes take the smallest numbers the season leaves free,
    // also when numbered episodes come after them.
    const ordered_json reply = J(R"({"episodes":{"1":[
        {"id":"a","title":"Giriş"},
        {"id":"b","episode_num":"1","title":"Başlangıç"},
        {"id":"c","title":"Ara"},
        {"id":"d","episode_num":"3","title":"Son"},
        {"id":"e","title":"Ek"}]}})");
    // "b" holds 1 and "d" holds 3, so "a", "c" and "e" take 2, 4 and 5 in list order.
    const ordered_json lists = build_episode_lists(reply, kSeries);
    ASSERT_EQ(lists["1"].size(), 5u);
    EXPECT_EQ(numbers(lists, "1"), (QStringList{"1", "2", "3", "4", "5"}));
    QStringList ids;
    for (const auto& ep : lists["1"]) ids << QString::fromStdString(ep["id"].get<std::string>());
    // The list is sorted after the numbers are given out, so "a" with its 2 now stands behind "b".
    EXPECT_EQ(ids, (QStringList{"b", "a", "d", "c", "e"}));
}

// The reply has its seasons and its episodes out of order, and ids unlike the numbers, so an order
// left as it came can't pass.
TEST(EpisodeLists, SeasonsInOrderAndEpisodesAscending) {
    const ordered_json reply = J(R"({"episodes":{
        "10":[{"id":1,"episode_num":"2"},{"id":2,"episode_num":"1"}],
        "Özel":[{"id":3,"episode_num":"1"}],
        "2":[{"id":4,"episode_num":"12"},{"id":5,"episode_num":"3"}, 17, "x"],
        "1":[{"id":6,"episode_num":"1"}]}})");
    const ordered_json lists = build_episode_lists(reply, kSeries);
    // Collected by plain iteration, which follows insertion: build_episode_lists itself must add
    // the seasons in sorted order, or code that just loops over the object would show "10" first.
    QStringList inserted;
    for (auto it = lists.begin(); it != lists.end(); ++it) inserted << QString::fromStdString(it.key());
    EXPECT_EQ(inserted, (QStringList{"1", "2", "10", QString::fromUtf8("Özel")}));
    EXPECT_EQ(keys_of(lists), inserted);
    // As text "12" would sort before "3".
    EXPECT_EQ(numbers(lists, "2"), (QStringList{"3", "12"}));  // non-objects skipped, numeric order
    EXPECT_EQ(numbers(lists, "10"), (QStringList{"1", "2"}));

    // The joined walk follows the same order.
    const ordered_json all = join_episode_lists(lists);
    // Walk by season: "1" gives 6, "2" gives 5 and 4, "10" gives 2 and 1, "Özel" gives 3.
    // get<int>() also shows that an episode's id keeps the JSON type it had in the reply, unlike
    // series_id, which becomes text.
    QStringList ids;
    for (const auto& ep : all) ids << QString::number(ep["id"].get<int>());
    EXPECT_EQ(ids, (QStringList{"6", "5", "4", "2", "1", "3"}));
}

// The list form takes the same path as the object form once grouped, so a flat list without
// `season` ends as one season under "1".
TEST(EpisodeLists, ListFormWithoutSeasonGoesToSeasonOne) {
    const ordered_json reply = J(R"({"episodes":[{"id":1,"episode_num":1},{"id":2,"episode_num":2}]})");
    const ordered_json lists = build_episode_lists(reply, kSeries);
    EXPECT_EQ(keys_of(lists), QStringList{"1"});
    EXPECT_EQ(lists["1"].size(), 2u);
}

// Covers a reply without the key, `episodes` as null, as text and as an empty list, and a reply
// that is itself null. The result is empty in each case, so callers need no check of their own
// before the call.
TEST(EpisodeLists, NoUsableEpisodesGiveNoSeasons) {
    for (const char* reply : {"{}", R"({"episodes":null})", R"({"episodes":"x"})", R"({"episodes":[]})", "null"})
        EXPECT_TRUE(build_episode_lists(J(reply), kSeries).empty()) << reply;
}

TEST(EpisodeLists, ALargeSeasonIsKeptWhole) {
    ordered_json eps = ordered_json::array();
    // Filled from 120 down to 1, so the expected order comes from sorting and not from the input.
    for (int i = 120; i >= 1; --i) eps.push_back({{"id", i}, {"episode_num", std::to_string(i)}});
    const ordered_json lists = build_episode_lists(ordered_json{{"episodes", {{"1", eps}}}}, kSeries);
    ASSERT_EQ(lists["1"].size(), 120u);
    EXPECT_EQ(lists["1"][0]["episode_num"], "1");
    // Sorted as text, the last entry would be "99"; "120" at index 119 shows numeric order with
    // nothing cut off.
    EXPECT_EQ(lists["1"][119]["episode_num"], "120");
}

// The seconds fields are tried before the `duration` text, in `info` first and then in the
// episode. So an episode's "5" wins over "10:00" in `info`, which would have given 600. A null or
// empty value passes the search on to the next field.
TEST(EpisodeDuration, FormsAndFallbacks) {
    // Two or three colon-separated parts are read, "1:02:03" giving 3723. Four parts, words and
    // negative seconds give 0, and a fraction is dropped, 2700.9 becoming 2700.
    struct Case {
        const char* info;
        const char* episode;
        int secs;
    } cases[] = {
        {R"({"duration":"45:30"})", "{}", 45 * 60 + 30},
        {R"({"duration":"1:02:03"})", "{}", 3600 + 2 * 60 + 3},
        {R"({"duration_secs":2700})", "{}", 2700},
        {R"({"duration_secs":2700.9})", "{}", 2700},
        {R"({"duration_secs":"1800"})", "{}", 1800},
        {R"({"duration":"kırk dakika"})", "{}", 0},
        {R"({"duration":"1:xx"})", "{}", 0},
        {R"({"duration":"1:2:3:4"})", "{}", 0},
        {R"({"duration_secs":-5})", "{}", 0},
        {R"({"duration_secs":""})", R"({"duration_secs":600})", 600},  // empty values are passed over
        {R"({"duration_secs":null,"duration":"10:00"})", R"({"duration_secs":"5"})", 5},  // episode secs before info duration
        {"{}", R"({"duration":"00:50"})", 50},
        {"{}", "{}", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(episode_duration_secs(J(c.info), J(c.episode)), c.secs) << c.info << " " << c.episode;
}

// The first episode has its fields filled in, the second has an empty title and extension and an
// `info` that is no object, so it takes the fallbacks.
TEST(EpisodeItem, RecordKeysTitlesAndFallbacks) {
    const ordered_json reply = J(R"({"info":{"name":"x"},"episodes":{"2":[
        {"id":"9001","episode_num":"5","title":"Uzak Şehir S02E05 Dönüş","container_extension":"mkv",
         "info":{"movie_image":"http://img.example.net/e5.jpg","plot":"Eve dönüş.","rating":7.5,"duration":"45:00"}},
        {"id":"9002","episode_num":"6","title":"","container_extension":"",
         "info":"not a map","cover":"http://img.example.net/e6.jpg","description":"Altıncı."}]}})");
    const ordered_json lists = build_episode_lists(reply, kSeries);
    ASSERT_EQ(lists["2"].size(), 2u);
    const ordered_json& e5 = lists["2"][0];
    // Pins both the set of keys and their order, so a field added to, removed from or moved within
    // the record has to be changed here too.
    QStringList keys;
    for (auto it = e5.begin(); it != e5.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"type", "id", "name", "full_title", "series_name", "series_id", "season",
                                 "episode_num", "sub_title", "ext", "artwork_url", "duration_secs", "plot", "rating",
                                 "_norm_name"}));
    EXPECT_EQ(e5["type"], "episode");
    EXPECT_EQ(e5["id"], "9001");
    // The name is built anew and not copied: "Uzak Şehir S02E05 Dönüş" loses the series name and
    // the code, which leaves "Dönüş" to follow the number.
    EXPECT_EQ(e5["name"], "5. Bölüm — Dönüş");
    EXPECT_EQ(e5["full_title"], "Uzak Şehir  •  2. Sezon 5. Bölüm — Dönüş");
    EXPECT_EQ(e5["series_name"], "Uzak Şehir");
    EXPECT_EQ(e5["series_id"], "7001");
    // The season is the key of the list the episode was in, as text.
    EXPECT_EQ(e5["season"], "2");
    EXPECT_EQ(e5["sub_title"], "Dönüş");
    EXPECT_EQ(e5["ext"], "mkv");
    EXPECT_EQ(e5["artwork_url"], "http://img.example.net/e5.jpg");
    EXPECT_EQ(e5["duration_secs"], 2700);
    EXPECT_EQ(e5["plot"], "Eve dönüş.");
    // The reply has the number 7.5; ratings are stored as text, so one that is absent can be "" as
    // in the second episode.
    EXPECT_EQ(e5["rating"], "7.5");
    // Derived from the finished name and not from the panel's title, so a filter matches what the
    // card shows.
    EXPECT_EQ(e5["_norm_name"], _normalize_text(QString::fromUtf8("5. Bölüm — Dönüş")).toStdString());

    // With no usable `info`, artwork and plot come from `cover` and `description` on the episode
    // itself, and the empty extension becomes "mp4".
    const ordered_json& e6 = lists["2"][1];
    EXPECT_EQ(e6["name"], "6. Bölüm");
    EXPECT_EQ(e6["full_title"], "Uzak Şehir  •  2. Sezon 6. Bölüm");
    EXPECT_EQ(e6["sub_title"], "");
    EXPECT_EQ(e6["ext"], "mp4");
    EXPECT_EQ(e6["artwork_url"], "http://img.example.net/e6.jpg");
    EXPECT_EQ(e6["plot"], "Altıncı.");
    EXPECT_EQ(e6["duration_secs"], 0);
    EXPECT_EQ(e6["rating"], "");

    // Without a current series the title starts at the season.
    const ordered_json bare = build_episode_lists(reply, nullptr);
    // nullptr becomes a JSON null. The title then drops the series name along with its separator,
    // and the series fields are present but empty.
    EXPECT_EQ(bare["2"][1]["full_title"], "2. Sezon 6. Bölüm");
    EXPECT_EQ(bare["2"][1]["series_id"], "");
    EXPECT_EQ(bare["2"][1]["series_name"], "");
}

// The series backdrop outranks an episode's own picture: the first episode has a movie_image and
// still gets the backdrop, and the second has no picture at all.
TEST(EpisodeItem, SeriesBackdropOnEveryCard) {
    const ordered_json reply = J(R"({"info":{"backdrop_path":["http://img.example.net/bd.jpg"]},"episodes":{"1":[
        {"id":1,"episode_num":1,"info":{"movie_image":"http://img.example.net/own.jpg"}},
        {"id":2,"episode_num":2}]}})");
    const ordered_json lists = build_episode_lists(reply, kSeries);
    for (const auto& ep : lists["1"]) EXPECT_EQ(ep["artwork_url"], "http://img.example.net/bd.jpg");
}

TEST(EpisodeLists, TenThousandEpisodesInBothSeasonForms) {
    const ordered_json series = {{"type", "series"}, {"id", 7002}, {"name", orvu::test::BIG_SERIES_NAME}};
    // Ten seasons of a thousand episodes, large enough to show an entry lost or swapped far into a
    // list.
    const ordered_json lists = build_episode_lists(orvu::test::big_series_reply(10, 1000), series);
    QStringList expected_keys;
    // Ten seasons also make the keys reach "10", which sorted as text would stand right after "1".
    for (int s = 1; s <= 10; ++s) expected_keys << QString::number(s);
    ASSERT_EQ(keys_of(lists), expected_keys);
    for (int s = 1; s <= 10; ++s) {
        SCOPED_TRACE(s);
        const ordered_json& list = lists[std::to_string(s)];
        // ASSERT is used from here on, so a broken build ends at the first wrong episode instead
        // of printing thousands of failures. The trace above adds the season to the message.
        ASSERT_EQ(list.size(), 1000u);
        for (int n = 1; n <= 1000; ++n) {
            const ordered_json& ep = list[size_t(n - 1)];
            const QString sub = orvu::test::big_series_sub_title(s, n);
            ASSERT_EQ(ep["episode_num"], std::to_string(n));
            // Season 3, episode 7 has the id 300007. Numbers stay below 100000, so no two seasons
            // share an id, and an episode filed under the wrong season is noticed.
            ASSERT_EQ(ep["id"], std::to_string(s * 100000 + n));
            ASSERT_EQ(QString::fromStdString(ep["sub_title"].get<std::string>()), sub) << n;
            ASSERT_EQ(QString::fromStdString(ep["name"].get<std::string>()),
                      QString::number(n) + QStringLiteral(". Bölüm — ") + sub);
            ASSERT_EQ(ep["season"], std::to_string(s));
            ASSERT_EQ(ep["ext"], "mkv");
        }
    }
    EXPECT_EQ(join_episode_lists(lists).size(), 10000u);
}
