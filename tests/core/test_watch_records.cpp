// The watch-record rules: record keys, finding an item's record (a film and
// an episode that share an id keep to their own records for every lookup,
// write and removal; a panel on a 192.168.x.x host),
// the progress rules, the touch, the rewind of a restart, marking watched or not, dismissal from the
// continue-watching rail and the load of files with older keys.
#include "core/api.h"
#include "core/watch_records.h"

#include <QUrl>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Unusual values, so that a search for the password in a key cannot hit a host, a path or an id by
// chance.
const QString kUser = QStringLiteral("kx-user");
const QString kPass = QStringLiteral("Zq81-pass");

struct Panel {
    explicit Panel(const QString& base = QStringLiteral("http://panel.example:8080"))
        : api(base, kUser, kPass, ProviderCache::Paths{}) {}
    XtreamAPI api;
    // The keys are built from the client's own base_url() rather than from the constructor's text,
    // so that they agree with the addresses the client forms.
    QString base() const { return api.base_url(); }
    QString film_key(const char* file) const { return base() + QStringLiteral("/movie/") + QLatin1String(file); }
    QString episode_key(const char* file) const { return base() + QStringLiteral("/series/") + QLatin1String(file); }
};

// The record is unfinished whatever its position, so a finished result in a test comes from the
// position rules or from a flag set afterwards. A duration of 0 stores a progress of 0.0 instead
// of dividing by it.
ordered_json rec(qint64 time, qint64 duration, const char* stream_id = "", const char* type = "vod",
                 qint64 updated = 100) {
    return {{"time", time},           {"duration", duration}, {"progress", duration > 0 ? double(time) / duration : 0.0},
            {"finished", false},      {"stream_id", stream_id}, {"type", type},
            {"last_updated", updated}};
}

// The default extensions differ, mkv for films and mp4 for episodes. The extension is part of an
// item's usual key, so a test that names another one forces the lookup to go on to the scan.
ordered_json film(int id, const char* ext = "mkv") { return {{"type", "vod"}, {"id", id}, {"ext", ext}}; }
ordered_json episode(int id, const char* ext = "mp4") { return {{"type", "episode"}, {"id", id}, {"ext", ext}}; }

}  // namespace

TEST(RecordKey, DropsUserAndPasswordSegments) {
    struct Case {
        const char* url;
        const char* key;
    };
    // The two segments between the kind and the file name are dropped when the kind is movie,
    // series or live: /movie/u/p/55.mkv becomes /movie/55.mkv. Host, port and any path before the
    // kind stay, and a text of another shape comes back unchanged.
    const Case cases[] = {
        {"http://h:8080/movie/u/p/55.mkv", "http://h:8080/movie/55.mkv"},
        {"http://h/series/u/p/7001.mp4", "http://h/series/7001.mp4"},
        {"http://h/live/u/p/101.ts", "http://h/live/101.ts"},
        {"http://h/sub/path/movie/u/p/55.mp4", "http://h/sub/path/movie/55.mp4"},
        {"http://h/movie/55.mkv", "http://h/movie/55.mkv"},      // already a key
        {"http://h/film/u/p/55.mkv", "http://h/film/u/p/55.mkv"},  // another kind: its own key
        {"http://h/movie//p/55.mkv", "http://h/movie//p/55.mkv"},  // an empty segment
        {"item_55", "item_55"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record_key_for_url(QString::fromLatin1(c.url)), QString::fromLatin1(c.key)) << c.url;
}

TEST(RecordKey, KeysThatStillHoldCredentialsFallBackToTheItem) {
    Panel panel;
    const QString film_url = panel.api.get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    // The address must really hold the password, or the key check below would prove nothing.
    ASSERT_TRUE(film_url.contains(kPass));
    EXPECT_EQ(record_key_for_stream(film_url, &panel.api, QStringLiteral("55")), panel.film_key("55.mkv"));

    struct Case {
        QString url;
        bool falls_back;
    };
    // Each row but the first leaves the password in a place that dropping the two segments does
    // not reach. In the user info row a and b are dropped from the path, but the password stands
    // before the host, so the whole address is given up for item_55.
    const Case cases[] = {
        {panel.base() + "/movie/55.mkv", false},
        {panel.base() + "/play/" + kUser + "/" + kPass + "/55", true},            // not the usual shape
        {panel.base() + "/play.php?username=" + kUser + "&password=" + kPass, true},  // query values
        {"http://" + kUser + ":" + kPass + "@h/movie/a/b/55.mkv", true},           // user info
        {panel.base() + "/x/" + QUrl::toPercentEncoding(kPass) + "/movie/55.mkv", true},
    };
    for (const Case& c : cases) {
        const QString key = record_key_for_stream(c.url, &panel.api, QStringLiteral("55"));
        EXPECT_EQ(key == QStringLiteral("item_55"), c.falls_back) << c.url.toStdString();
        // This holds for the row that keeps its address as well, not just for the fallbacks.
        EXPECT_FALSE(key.contains(kPass)) << c.url.toStdString();
    }
    // Without an address the id alone makes the key, and without both the key is empty: there is
    // nothing to store a record under.
    EXPECT_EQ(record_key_for_stream(QString(), &panel.api, QStringLiteral("9")), QStringLiteral("item_9"));
    EXPECT_EQ(record_key_for_stream(QString(), &panel.api, QString()), QString());
}

TEST(FindRecord, TheUsualKeyComesBeforeAnyScan) {
    // A film and an episode share id 55: each finds its own record.
    Panel panel;
    ordered_json table = ordered_json::object();
    // The episode goes in first, and the table keeps insertion order. A scan by id alone would
    // meet the episode's record before the film's.
    table[panel.episode_key("55.mp4").toStdString()] = rec(120000, 2700000, "55", "episode");
    table[panel.film_key("55.mkv").toStdString()] = rec(2400000, 5400000, "55", "vod");

    // The client, the kind, the id and the extension give exactly /movie/55.mkv, so this lookup
    // needs no scan.
    const WatchProgress f = compute_watch_progress(table, &panel.api, film(55, "mkv"));
    EXPECT_EQ(f.position_ms, 2400000);
    const WatchProgress e = compute_watch_progress(table, &panel.api, episode(55, "mp4"));
    EXPECT_EQ(e.position_ms, 120000);
    // Under another extension the scan finds the film's own record, never the episode's.
    EXPECT_EQ(*find_watch_record_key(table, &panel.api, "55", "vod", "mp4"), panel.film_key("55.mkv"));
    EXPECT_EQ(*find_watch_record_key(table, &panel.api, "55", "episode", "mkv"), panel.episode_key("55.mp4"));
}

TEST(FindRecord, TheScanComparesWholeSegmentsNotTheHost) {
    Panel panel(QStringLiteral("http://192.168.1.5:8080"));
    ordered_json table = ordered_json::object();
    table[panel.film_key("7.mp4").toStdString()] = rec(600000, 5400000, "7");
    table["http://192.168.1.5:8080/movie/1921.mp4"] = rec(600000, 5400000, "1921");

    EXPECT_EQ(compute_watch_progress(table, &panel.api, film(192, "mp4")).position_ms, 0);
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film(5, "mp4")).position_ms, 0);
    // A reset that finds no record reports false and leaves the table alone. A loose match would
    // do harm here, since a reset deletes what it finds.
    EXPECT_FALSE(set_item_watched_status(table, &panel.api, film(192, "mp4"), false, 200));
    EXPECT_EQ(table.size(), 2u) << "a reset of film 192 deleted another item's record";

    // Segment, item_ fallback and stream_id matches still work.
    table["item_192"] = rec(700000, 0, "");
    // The record has an empty stream_id, so the match rests on the key alone.
    EXPECT_EQ(*find_watch_record_key(table, &panel.api, "192", "vod", "avi"), QStringLiteral("item_192"));
    table["http://old.example/movie/192"] = rec(1, 0, "");
    // A table without item_192, so that the address of another host has to be found by its last
    // segment, 192, which has no extension here.
    ordered_json other = ordered_json::object();
    other["http://old.example/movie/192"] = rec(800000, 5400000, "");
    other["weird-key"] = rec(900000, 5400000, "3");
    EXPECT_EQ(*find_watch_record_key(other, &panel.api, "192", "vod", "avi"), QStringLiteral("http://old.example/movie/192"));
    // Neither the address nor an item_ key names id 3, which leaves the record's stream_id as the
    // only link.
    EXPECT_EQ(*find_watch_record_key(other, &panel.api, "3", "vod", "avi"), QStringLiteral("weird-key"));
    // Nothing found: the usual key; no id: none; a series builds no address.
    EXPECT_EQ(*find_watch_record_key(other, &panel.api, "4", "vod", "avi"), panel.film_key("4.avi"));
    EXPECT_FALSE(find_watch_record_key(other, &panel.api, "", "vod", "avi"));
    // A series is not itself played, so there is no usual key to return, and none of these records
    // names a series.
    EXPECT_FALSE(find_watch_record_key(other, &panel.api, "4", "series", "mp4"));
}

// An id sent as "200.0" or " 205 " builds the plain address and finds the
// records saved under the plain id.
TEST(FindRecord, DecimalAndPaddedIdsFindThePlainRecord) {
    Panel panel;
    // The four records can each be reached in one way: 200 by its usual key, 205 by its item_ key,
    // 206 by the last segment of another host's address and 207 by a stream_id that is itself
    // written as a decimal.
    ordered_json table = ordered_json::object();
    table[panel.film_key("200.mkv").toStdString()] = rec(2400000, 5400000, "200");
    table["item_205"] = rec(600000, 5400000, "");
    table["http://old.example/movie/206.mp4"] = rec(700000, 5400000, "");
    table["weird-key"] = rec(800000, 5400000, "207.0");
    // The id is taken as JSON so that the same helper can send a text, a whole number or a
    // floating-point number.
    const auto film_id = [](ordered_json id) { return ordered_json{{"type", "vod"}, {"id", id}, {"ext", "mkv"}}; };
    EXPECT_EQ(panel.api.get_vod_url(QStringLiteral(" 200.0 "), QStringLiteral("mkv")),
              panel.api.get_vod_url(QStringLiteral("200"), QStringLiteral("mkv")));
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film_id("200.0")).position_ms, 2400000);
    // A JSON number 200.0 must give the id 200, as the text "200.0" does above.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film_id(200.0)).position_ms, 2400000);
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film_id(" 205 ")).position_ms, 600000);
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film_id("206.0")).position_ms, 700000);
    EXPECT_EQ(compute_watch_progress(table, &panel.api, film_id(207)).position_ms, 800000);
    // Both sides are brought to the plain id here: the record holds "207.0", the item asks with "
    // 207 ", and one record is marked.
    EXPECT_EQ(remove_from_continue_watching(table, film_id(" 207 "), 500), 1);
}

// Film stream ids and episode ids are separate number spaces: film 5003 and
// episode 5003 are two items. For each table, every item finds only a record
// of its own kind (records of an earlier version without `type` by their
// address); marking it watched writes only that record (or its own new key)
// and resetting it removes only that record.
TEST(WatchKinds, LookupMarkAndResetKeepToTheItemsKind) {
    Panel panel;
    const QString old_base = QStringLiteral("http://old.example");
    // With neither a type nor a stream_id, the address is all that tells which kind this record
    // belongs to.
    const ordered_json untyped = {{"time", 300000}, {"duration", 2700000}, {"finished", false}};
    struct Case {
        const char* what;
        // A list of pairs fixes the order in which the records enter the table, so a row can put
        // the wrong kind first.
        std::vector<std::pair<QString, ordered_json>> table;
        ordered_json item;
        QString key;        // the key the item's record is (or would be) under
        bool found;         // the table holds the item's record there
        qint64 position;    // the item's progress
        // False means that the calls get a null client and cannot build an address, so new records
        // go under item_ keys.
        bool client = true;
    };
    const std::vector<std::pair<QString, ordered_json>> both = {
        {panel.episode_key("5003.mp4"), rec(120000, 2700000, "5003", "episode")},
        {panel.film_key("5003.avi"), rec(2400000, 5400000, "5003", "vod")}};
    const std::vector<std::pair<QString, ordered_json>> episode_only = {
        {panel.episode_key("5003.mp4"), rec(120000, 2700000, "5003", "episode")}};
    const std::vector<std::pair<QString, ordered_json>> film_only = {
        {panel.film_key("5003.mp4"), rec(2400000, 5400000, "5003", "vod")}};
    const std::vector<std::pair<QString, ordered_json>> earlier = {
        {old_base + "/series/5003.mkv", untyped}, {old_base + "/movie/5003.mp4", 900000}};
    const std::vector<std::pair<QString, ordered_json>> item_keys = {
        {QStringLiteral("item_5003"), {{"time", 600000}, {"duration", 5400000}}},
        {QStringLiteral("weird-key"), rec(200000, 2700000, "5003", "episode")}};
    // In the first row the film's usual key would be /movie/5003.mkv, which is missing. The scan
    // then has to pass over the episode record, although its id is the same, and take
    // /movie/5003.avi. In the third and fourth rows no record of the right kind exists, so the
    // lookup returns the usual key, where a new record would go, and the position is 0.
    const Case cases[] = {
        {"both kinds, film under another extension", both, film(5003, "mkv"), panel.film_key("5003.avi"), true, 2400000},
        {"both kinds, episode under another extension", both, episode(5003, "mkv"), panel.episode_key("5003.mp4"), true,
         120000},
        {"only the episode played: the film has none", episode_only, film(5003, "mp4"), panel.film_key("5003.mp4"), false,
         0},
        {"only the film played: the episode has none", film_only, episode(5003, "mp4"), panel.episode_key("5003.mp4"),
         false, 0},
        {"earlier version: the film by its /movie/ address", earlier, film(5003, "mkv"), old_base + "/movie/5003.mp4", true,
         900000},
        {"earlier version: the episode by its /series/ address", earlier, episode(5003, "avi"),
         old_base + "/series/5003.mkv", true, 300000},
        {"an untyped item_ key is the film's", item_keys, film(5003), QStringLiteral("item_5003"), true, 600000},
        {"the episode's record by its type", item_keys, episode(5003), QStringLiteral("weird-key"), true, 200000},
        {"no client: the film's item_ key", item_keys, film(5003), QStringLiteral("item_5003"), true, 600000, false},
        {"no client: the episode's own new key beside the film's", {{QStringLiteral("item_5003"), rec(600000, 5400000, "5003", "vod")}},
         episode(5003), QStringLiteral("item_episode_5003"), false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XtreamAPI* api = c.client ? &panel.api : nullptr;
        ordered_json table = ordered_json::object();
        for (const auto& [key, value] : c.table) table[key.toStdString()] = value;
        const std::string type = c.item["type"].get<std::string>();
        const QString id = QStringLiteral("5003");
        const QString ext = QString::fromStdString(c.item.value("ext", std::string("mp4")));

        const std::optional<QString> key = find_watch_record_key(table, api, id, QString::fromStdString(type), ext);
        // The last row has neither a client nor a record of its own, and the key looked up there
        // is left unchecked. Its new key, item_episode_5003, is checked through the marking
        // further down.
        if (c.found || c.client) {
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(*key, c.key);
        }
        EXPECT_EQ(compute_watch_progress(table, api, c.item).position_ms, c.position);
        if (type == "series") continue;  // the card menu marks films and episodes only

        // Every record but the item's own stays exactly as it was.
        const auto others_unchanged = [&](const ordered_json& after) {
            // A record that is gone reads as null here, so a deletion shows up as a difference
            // just as a changed value does.
            for (const auto& [k, value] : c.table)
                if (k != c.key) EXPECT_EQ(after.value(k.toStdString(), ordered_json()), value) << k.toStdString();
        };
        // Marking and resetting each work on a copy, so both start from the row's own table and
        // neither sees the other's effect.
        ordered_json marked = table;
        ASSERT_TRUE(set_item_watched_status(marked, api, c.item, true, 900));
        const ordered_json& mine = marked.value(c.key.toStdString(), ordered_json());
        EXPECT_EQ(mine.value("finished", false), true);
        // The kind is written even where the old record had none or was a bare number, so from
        // then on the record is told apart by its type.
        EXPECT_EQ(mine.value("type", std::string()), type);
        others_unchanged(marked);
        // An existing record is replaced under its key; otherwise one is added.
        EXPECT_EQ(marked.size(), table.size() + (c.found ? 0 : 1));

        ordered_json reset = table;
        // The reset returns whether it found a record, and the table shrinks by one exactly in
        // that case.
        EXPECT_EQ(set_item_watched_status(reset, api, c.item, false, 900), c.found);
        EXPECT_FALSE(reset.contains(c.key.toStdString()));
        others_unchanged(reset);
        EXPECT_EQ(reset.size(), table.size() - (c.found ? 1 : 0));
    }
}

// A series card's progress comes only from the records of that series' own
// episodes, which name it from now on; a film or an episode of another
// series that shares its id lends it nothing, and records of earlier
// versions (no series named) stay readable for their own items.
TEST(SeriesCards, TakeProgressOnlyFromTheirOwnEpisodes) {
    Panel panel;
    const ordered_json card = {{"type", "series"}, {"id", 5003}};
    ordered_json table = ordered_json::object();
    // Episode 5003 of series 77, film 5003, and an earlier version's
    // untyped record of episode 5003.
    ordered_json of_77 = rec(1350000, 2700000, "5003", "episode", 300);
    // The series is named by its own id, 77, which has nothing to do with the 5003 that episode,
    // film and card share.
    of_77["series_id"] = "77";
    table[panel.episode_key("5003.mp4").toStdString()] = of_77;
    // With 5300000 of 5400000 ms played, about 98 percent, this film counts as finished, and at
    // 400 it is the newest record so far. A card that went by the id 5003 alone would show it as
    // finished.
    table[panel.film_key("5003.mkv").toStdString()] = rec(5300000, 5400000, "5003", "vod", 400);
    table["http://old.example/series/5003.mkv"] = {{"time", 300000}, {"duration", 2700000}, {"finished", false}};
    const WatchProgress none = compute_watch_progress(table, &panel.api, card);
    EXPECT_EQ(none.ratio, 0.0);
    EXPECT_EQ(none.position_ms, 0);
    EXPECT_FALSE(none.finished);
    EXPECT_FALSE(find_watch_record_key(table, &panel.api, QStringLiteral("5003"), QStringLiteral("series")));
    // Series 77's card finds its episode; the episode and the film keep their own.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, {{"type", "series"}, {"id", "77"}}).position_ms, 1350000);
    // The episode finds its typed record under the usual key, so the older untyped one at 300000
    // is not used.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, episode(5003)).position_ms, 1350000);
    EXPECT_TRUE(compute_watch_progress(table, &panel.api, film(5003)).finished);

    // Series 5003's own episodes, played one after the other: the card shows
    // the one played last, whatever the card's own duration says.
    ordered_json first = rec(2690000, 2700000, "9001", "episode", 500);
    first["series_id"] = "5003";
    ordered_json second = rec(540000, 2700000, "9002", "episode", 600);
    // The series id is stored as text in one record and as 5003.0 in the other, and the card's is
    // a whole number. All three must count as the same series.
    second["series_id"] = 5003.0;
    table[panel.episode_key("9001.mp4").toStdString()] = first;
    table[panel.episode_key("9002.mp4").toStdString()] = second;
    ordered_json long_card = card;
    // 100000 seconds would be 100000000 ms, and 540000 of that is about half a percent, which
    // shows as no progress. The expected 0.2 is 540000 / 2700000, from the episode record's own
    // duration.
    long_card["duration_secs"] = 100000;
    // Episode 9001 has 10 seconds left and would count as finished, but it was updated at 500.
    // Episode 9002, updated at 600, decides what the card shows.
    const WatchProgress p = compute_watch_progress(table, &panel.api, long_card);
    EXPECT_EQ(p.position_ms, 540000);
    EXPECT_NEAR(p.ratio, 0.2, 1e-9);
    EXPECT_FALSE(p.finished);
    EXPECT_EQ(*find_watch_record_key(table, &panel.api, QStringLiteral("5003"), QStringLiteral("series")),
              panel.episode_key("9002.mp4"));

    // Every write for an episode names its series; a film's names none.
    ordered_json ep = {{"type", "episode"}, {"id", "9003"}, {"ext", "mp4"}, {"series_id", "5003"}};
    const ordered_json ticked = tick_watch_record(60000, 2700000, ep, 700);
    EXPECT_EQ(ticked["series_id"], "5003");
    // The field is left out altogether for a film, not stored empty.
    EXPECT_FALSE(tick_watch_record(60000, 5400000, film(5003), 700).contains("series_id"));
    ordered_json touched = ordered_json::object();
    ASSERT_TRUE(touch_watch_record(touched, QStringLiteral("k/series/9003.mp4"), ep, 700));
    EXPECT_EQ(touched["k/series/9003.mp4"]["series_id"], "5003");
    touched["k/series/9003.mp4"].erase("series_id");  // a record of an earlier version
    // The touch also fills in the series on a record that exists already, so older records gain it
    // when their episode is started again.
    ASSERT_TRUE(touch_watch_record(touched, QStringLiteral("k/series/9003.mp4"), ep, 710));
    EXPECT_EQ(touched["k/series/9003.mp4"]["series_id"], "5003");
    ordered_json marked = ordered_json::object();
    ASSERT_TRUE(set_item_watched_status(marked, &panel.api, ep, true, 720));
    EXPECT_EQ(marked[panel.episode_key("9003.mp4").toStdString()]["series_id"], "5003");
    // Written at 700, this record is later than 9002's 600, so the card moves on to episode 9003
    // and its 60000 ms.
    table[panel.episode_key("9003.mp4").toStdString()] = ticked;
    EXPECT_EQ(compute_watch_progress(table, &panel.api, card).position_ms, 60000);
}

// A stream's record key and the touch at its start keep to the kind too.
TEST(WatchKinds, StreamKeysAndTheTouchNeverTakeTheOtherKindsRecord) {
    ordered_json table = ordered_json::object();
    // While no record lies under item_5003, the episode may use that plain name. Once a film's
    // record does, the film keeps it and the episode gets a key of its own. The table is passed in
    // for this choice.
    EXPECT_EQ(record_key_for_stream(QString(), nullptr, episode(5003), table), QStringLiteral("item_5003"));
    table["item_5003"] = rec(600000, 5400000, "5003", "vod");
    EXPECT_EQ(record_key_for_stream(QString(), nullptr, film(5003), table), QStringLiteral("item_5003"));
    EXPECT_EQ(record_key_for_stream(QString(), nullptr, episode(5003), table), QStringLiteral("item_episode_5003"));

    // An episode started where a film's record lies starts from 0 and does not
    // offer the film's position.
    table["h/series/5003.mp4"] = rec(2400000, 5400000, "5003", "vod");
    // The record's type outweighs its address: a record marked vod does not fit an episode even
    // under /series/.
    EXPECT_FALSE(watch_record_fits("h/series/5003.mp4", table["h/series/5003.mp4"], episode(5003)));
    EXPECT_TRUE(touch_watch_record(table, "h/series/5003.mp4", episode(5003), 500));
    // Since the record does not fit, the touch does not keep its position as it would for an
    // unfinished record of the same kind. It starts a new one at 0 and gives it the episode's
    // type.
    EXPECT_EQ(table["h/series/5003.mp4"]["time"], 0);
    EXPECT_EQ(table["h/series/5003.mp4"]["type"], "episode");
    // The film's record under its other key, item_5003, must come through the touch unchanged.
    EXPECT_EQ(table["item_5003"], rec(600000, 5400000, "5003", "vod"));
}

TEST(WatchProgressRules, RecordMaps) {
    Panel panel;
    struct Case {
        ordered_json record;
        // Fields added to the item before the lookup, used to give it a duration of its own.
        ordered_json item_extra;
        double ratio;
        qint64 pos;
        qint64 dur;
        bool finished;
    };
    // Two rules make a record finished from its position: less than 30 seconds left, or 92 percent
    // played. The later rows drop the record's duration. A stored finished flag then gives 1.0, a
    // stored progress is taken as it is, and without both the item's duration_secs serves: 300000
    // / 1500000 = 0.2. A duration that is not a number leaves the ratio at 0, but the position is
    // kept.
    const Case cases[] = {
        {rec(71000, 100000), {}, 1.0, 71000, 100000, true},    // 29 s left
        {rec(70000, 100000), {}, 0.7, 70000, 100000, false},   // exactly 30 s left
        {rec(1500, 100000), {}, 0.0, 1500, 100000, false},     // under 2 %, position kept
        {rec(920000, 1000000), {}, 1.0, 920000, 1000000, true},  // exactly 92 %
        {rec(910000, 1000000), {}, 0.91, 910000, 1000000, false},
        {{{"time", 5000}, {"finished", true}}, {}, 1.0, 5000, 0, true},
        {{{"time", 300000}, {"duration", 0}, {"progress", 0.4}}, {}, 0.4, 300000, 0, false},
        {{{"time", 300000}, {"duration", 0}}, {{"duration_secs", 1500}}, 0.2, 300000, 1500000, false},
        {{{"time", 300000}}, {{"duration_secs", "n/a"}}, 0.0, 300000, 0, false},
    };
    for (const Case& c : cases) {
        ordered_json table = ordered_json::object();
        table[panel.film_key("55.mkv").toStdString()] = c.record;
        ordered_json item = film(55);
        // For the rows with {} the value is null, and iterating over null runs zero times.
        for (auto it = c.item_extra.begin(); it != c.item_extra.end(); ++it) item[it.key()] = it.value();
        const WatchProgress p = compute_watch_progress(table, &panel.api, item);
        EXPECT_NEAR(p.ratio, c.ratio, 1e-9) << c.record.dump();
        EXPECT_EQ(p.position_ms, c.pos) << c.record.dump();
        EXPECT_EQ(p.duration_ms, c.dur) << c.record.dump();
        EXPECT_EQ(p.finished, c.finished) << c.record.dump();
    }
}

TEST(WatchProgressRules, BareNumbersAndItemsWithoutProgress) {
    Panel panel;
    struct Case {
        ordered_json record;
        ordered_json duration_secs;
        double ratio;
        bool finished;
    };
    // A bare number is a position without a duration. Unless the item gives one, 2700000 ms is
    // assumed, and the ratio stops at 0.95 however far the position lies beyond it, because a
    // guessed length must not finish an item. With a real duration of 3600 seconds, 3580000 leaves
    // 20 seconds and the item is finished.
    const Case cases[] = {
        {120000, nullptr, 120000.0 / 2700000.0, false},
        {60000, nullptr, 0.0, false},
        {10800000, nullptr, 0.95, false},
        {0, nullptr, 0.0, false},
        {-5, nullptr, 0.0, false},
        {3000000, 3600, 3000000.0 / 3600000.0, false},
        {3580000, 3600, 1.0, true},
    };
    for (const Case& c : cases) {
        ordered_json table = ordered_json::object();
        table[panel.film_key("55.mkv").toStdString()] = c.record;
        ordered_json item = film(55);
        // Null stands for an item without the field, so that the assumed length applies.
        if (!c.duration_secs.is_null()) item["duration_secs"] = c.duration_secs;
        const WatchProgress p = compute_watch_progress(table, &panel.api, item);
        EXPECT_NEAR(p.ratio, c.ratio, 1e-9) << c.record.dump();
        EXPECT_EQ(p.finished, c.finished) << c.record.dump();
    }
    ordered_json table = ordered_json::object();
    // The record of film 55 is there to be found, so a result of 0 below means that the item was
    // turned down. This matters most for the live item, which has the same id.
    table[panel.film_key("55.mkv").toStdString()] = rec(600000, 5400000, "55");
    for (const ordered_json& item :
         {ordered_json(nullptr), ordered_json::array({1}), ordered_json{{"type", "live"}, {"id", 55}},
          ordered_json{{"type", "vod"}}, ordered_json{{"type", "vod"}, {"id", ""}}}) {
        const WatchProgress p = compute_watch_progress(table, &panel.api, item);
        EXPECT_EQ(p.ratio, 0.0) << item.dump();
        EXPECT_EQ(p.position_ms, 0) << item.dump();
    }
    // A series card takes its progress from its own episodes' records only:
    // neither film 55 nor episode 55 (of some other series) lends it any.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, {{"type", "series"}, {"id", 55}}).position_ms, 0);
    table[panel.episode_key("55.mp4").toStdString()] = rec(300000, 2700000, "55", "episode");
    EXPECT_EQ(compute_watch_progress(table, &panel.api, {{"type", "series"}, {"id", 55}}).position_ms, 0);
    ordered_json own = rec(400000, 2700000, "9001", "episode");
    own["series_id"] = "55";
    // Only this record names series 55, so the card goes from 0 to 400000 although its own id
    // matches none of the record keys.
    table[panel.episode_key("9001.mp4").toStdString()] = own;
    EXPECT_EQ(compute_watch_progress(table, &panel.api, {{"type", "series"}, {"id", 55}}).position_ms, 400000);
    // stream_id stands in for id.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, {{"type", "vod"}, {"stream_id", "55"}, {"ext", "mkv"}}).position_ms,
              600000);
}

TEST(Touch, KeepsUnfinishedRecordsAndRestartsFinishedOnes) {
    ordered_json table = ordered_json::object();
    // This record lacks stream_id and type; the touch is expected to add both and leave the
    // position alone.
    table["k/movie/1.mp4"] = {{"time", 40000}, {"duration", 90000}, {"finished", false}};
    table["k/movie/2.mp4"] = rec(90000, 90000, "2");
    table["k/movie/2.mp4"]["finished"] = true;
    table["k/series/3.mp4"] = 300000;

    EXPECT_TRUE(touch_watch_record(table, "k/movie/1.mp4", film(1, "mp4"), 500));
    EXPECT_EQ(table["k/movie/1.mp4"]["time"], 40000);
    EXPECT_EQ(table["k/movie/1.mp4"]["last_updated"], 500);
    EXPECT_EQ(table["k/movie/1.mp4"]["stream_id"], "1");
    EXPECT_EQ(table["k/movie/1.mp4"]["type"], "vod");

    EXPECT_TRUE(touch_watch_record(table, "k/movie/2.mp4", film(2, "mp4"), 500));
    // A finished record starts over: keeping its position would resume the film at its end.
    EXPECT_EQ(table["k/movie/2.mp4"]["time"], 0);
    EXPECT_EQ(table["k/movie/2.mp4"]["finished"], false);

    ordered_json ep = episode(3);
    ep["duration_secs"] = 1500;
    EXPECT_TRUE(touch_watch_record(table, "k/series/3.mp4", ep, 500));
    // The bare number becomes a full record that keeps its position. The item's 1500 seconds give
    // a duration of 1500000 ms, and 300000 / 1500000 gives the progress of 0.2.
    EXPECT_EQ(table["k/series/3.mp4"]["time"], 300000);
    EXPECT_EQ(table["k/series/3.mp4"]["duration"], 1500000);
    EXPECT_DOUBLE_EQ(table["k/series/3.mp4"]["progress"].get<double>(), 0.2);

    // A live channel and an item without an id have nothing to resume, so the touch reports false
    // and must not leave an empty record behind.
    const size_t before = table.size();
    EXPECT_FALSE(touch_watch_record(table, "k/live/4.ts", {{"type", "live"}, {"id", 4}}, 500));
    EXPECT_FALSE(touch_watch_record(table, "k/movie/5.mp4", {{"type", "vod"}}, 500));
    EXPECT_EQ(table.size(), before);
}

TEST(Rewind, PutsARecordMapBackAtTheStartAndLeavesAnythingElse) {
    ordered_json table = ordered_json::object();
    table["k/movie/1.mp4"] = rec(5000000, 5400000, "1");
    table["k/movie/1.mp4"]["finished"] = true;
    table["k/series/3.mp4"] = 300000;
    table["k/movie/9.mp4"] = rec(60000, 5400000, "9");

    EXPECT_TRUE(rewind_watch_record(table, "k/movie/1.mp4", 700));
    // The reference hides the film() helper for the rest of this test.
    const ordered_json& film = table["k/movie/1.mp4"];
    EXPECT_EQ(film["time"], 0);
    EXPECT_DOUBLE_EQ(film["progress"].get<double>(), 0.0);
    EXPECT_EQ(film["finished"], false);
    EXPECT_EQ(film["last_updated"], 700);
    // The rewind changes position, progress, finished flag and time of update; length and id must
    // survive, since the record still describes the same film.
    EXPECT_EQ(film["duration"], 5400000);
    EXPECT_EQ(film["stream_id"], "1");

    // Neither refused call may touch the table: a bare number has no fields to set back, and a
    // missing key must not be created.
    const ordered_json before = table;
    EXPECT_FALSE(rewind_watch_record(table, "k/series/3.mp4", 700));  // a bare position
    EXPECT_FALSE(rewind_watch_record(table, "k/movie/2.mp4", 700));   // no record
    EXPECT_EQ(table.dump(), before.dump());
    // A table that is not an object is refused as well, without an exception.
    ordered_json not_a_table = ordered_json::array();
    EXPECT_FALSE(rewind_watch_record(not_a_table, "k/movie/1.mp4", 700));
}

TEST(MarkWatched, StoresTheDurationOrOneHourAndResetDeletesOnlyTheFoundRecord) {
    Panel panel;
    ordered_json table = ordered_json::object();
    ASSERT_TRUE(set_item_watched_status(table, &panel.api, episode(9), true, 700));
    // The reference points into the table, which holds its members in a vector. It stays good only
    // until a key is added, so it is read before film 8 is marked.
    const ordered_json& marked = table[panel.episode_key("9.mp4").toStdString()];
    // The item gives no length, so one hour, 3600000 ms, is stored as both position and duration.
    // With the two equal, no time is left and the lookup reports the item as finished.
    EXPECT_EQ(marked["time"], 3600000);
    EXPECT_EQ(marked["duration"], 3600000);
    EXPECT_EQ(marked["finished"], true);
    EXPECT_EQ(marked["type"], "episode");
    EXPECT_EQ(marked["last_updated"], 700);
    EXPECT_TRUE(compute_watch_progress(table, &panel.api, episode(9)).finished);

    ordered_json f = film(8);
    // The length may come as text; "5400" seconds must still be read as 5400000 ms.
    f["duration_secs"] = "5400";
    ASSERT_TRUE(set_item_watched_status(table, &panel.api, f, true, 700));
    EXPECT_EQ(table[panel.film_key("8.mkv").toStdString()]["time"], 5400000);

    // The same film under a second extension keeps that record after a reset.
    table[panel.film_key("8.mp4").toStdString()] = rec(600000, 5400000, "8");
    // Both records belong to film 8, but f has the extension mkv, so its usual key is found first
    // and that one record is deleted.
    EXPECT_TRUE(set_item_watched_status(table, &panel.api, f, false, 800));
    EXPECT_FALSE(table.contains(panel.film_key("8.mkv").toStdString()));
    EXPECT_TRUE(table.contains(panel.film_key("8.mp4").toStdString()));
    // With the mkv record gone, the same item now reaches the mp4 record through the scan, and its
    // older progress shows again.
    EXPECT_EQ(compute_watch_progress(table, &panel.api, f).position_ms, 600000);

    // Without a client the record goes under "item_" + id.
    ordered_json bare = ordered_json::object();
    ASSERT_TRUE(set_item_watched_status(bare, nullptr, episode(4), true, 1));
    // The episode gets the plain item_ key because no film's record lies there; the last row of
    // the kinds test above covers the other case.
    EXPECT_TRUE(bare.contains("item_4"));
}

TEST(ContinueWatching, MarksEveryRecordOfTheItemAndKind) {
    ordered_json table = ordered_json::object();
    table["h/movie/8.mkv"] = rec(600000, 5400000, "8", "vod", 100);
    table["h/movie/8.mp4"] = rec(700000, 5400000, "8", "vod", 2000);  // a clock ahead elsewhere
    table["h/series/8.mp4"] = rec(700000, 2700000, "8", "episode", 100);
    table["h/movie/9.mp4"] = 500000;

    // The return value counts the records marked. Both extensions of film 8 are, and the episode
    // with the same id is not.
    EXPECT_EQ(remove_from_continue_watching(table, film(8), 1000), 2);
    EXPECT_EQ(table["h/movie/8.mkv"]["dismissed_at"], 1000);
    // The mark is the later of the given time and the record's own last_updated, here 2000 rather
    // than 1000. Otherwise the record would look as if it had been played after the dismissal.
    EXPECT_EQ(table["h/movie/8.mp4"]["dismissed_at"], 2000);
    EXPECT_FALSE(table["h/series/8.mp4"].contains("dismissed_at"));
    // A series card counts as an episode.
    EXPECT_EQ(remove_from_continue_watching(table, {{"type", "series"}, {"id", 8}}, 1000), 1);
    // A bare number has no place for a dismissed_at field, so it is neither marked nor counted.
    EXPECT_EQ(remove_from_continue_watching(table, film(9), 1000), 0) << "bare numbers are skipped";
    EXPECT_EQ(remove_from_continue_watching(table, film(77), 1000), 0);
    // Live channels have no place among watch records, so this returns 0 although records with the
    // id 8 exist.
    EXPECT_EQ(remove_from_continue_watching(table, {{"type", "live"}, {"id", 8}}, 1000), 0);
}

TEST(LoadRecords, RewritesOldKeysKeepingTheLaterRecord) {
    // Three pairs of addresses differ only in their user and password segments. Once these are
    // dropped, each pair falls on one key, and six entries become three.
    const QByteArray file = R"({
        "http://h/movie/u/old/55.mkv": {"time": 1000, "last_updated": 50},
        "http://h/movie/u/new/55.mkv": {"time": 2000, "last_updated": 90},
        "http://h/series/u/p/7.mp4": 120000,
        "http://h/series/7.mp4": {"time": 3000, "last_updated": 10},
        "http://h/movie/9.mp4": {"time": 4000, "last_updated": 5},
        "http://h/movie/u/p/9.mp4": {"time": 5000, "last_updated": 5}
    })";
    const LoadedWatchRecords loaded = parse_watch_records(file);
    EXPECT_TRUE(loaded.rewritten);
    ASSERT_EQ(loaded.table.size(), 3u);
    // The two records of film 55 were saved under different credentials; the one updated at 90
    // wins over the one at 50.
    EXPECT_EQ(loaded.table["http://h/movie/55.mkv"]["time"], 2000);
    EXPECT_EQ(loaded.table["http://h/series/7.mp4"]["time"], 3000) << "a bare number counts as 0";
    EXPECT_EQ(loaded.table["http://h/movie/9.mp4"]["time"], 4000) << "a tie keeps the first met";
    // File order is kept.
    EXPECT_EQ(loaded.table.begin().key(), "http://h/movie/55.mkv");

    // The key has no credentials to drop, so the load does not report a rewrite. The bare number
    // is no reason for one either.
    const LoadedWatchRecords current = parse_watch_records(R"({"http://h/movie/1.mp4": 5})");
    EXPECT_FALSE(current.rewritten);
    EXPECT_EQ(current.table.size(), 1u);

    // Besides an empty file and valid JSON of the wrong kind there is a text of 200000 open
    // brackets, which has to end as a plain parse failure despite its depth.
    for (const QByteArray& bad : {QByteArray(), QByteArray("[1,2]"), QByteArray("{not json"), QByteArray("42"),
                                  QByteArray(200000, '[')}) {
        const LoadedWatchRecords none = parse_watch_records(bad);
        // A file that cannot be used still gives an empty object, not null or an array, so the
        // caller can add records to it straight away.
        EXPECT_TRUE(none.table.is_object());
        EXPECT_TRUE(none.table.empty());
    }
}
