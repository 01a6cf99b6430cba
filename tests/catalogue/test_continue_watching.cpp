// The continue-watching rail's rules: skips, de-duplication, order, cap,
// titles, pictures and the signature.
#include "catalogue/continue_watching.h"
#include "catalogue/home_rules.h"

#include <gtest/gtest.h>

using namespace orvu;
using namespace orvu::home;

namespace {

// Builds a watch history keyed by address or item key, plus lists of watched films and episodes,
// and runs them through collect_continue. A history record supplies position, duration and update
// time; the film or episode with the same id supplies the card to show. The resulting entries
// carry added _progress and _last keys, and the later tests check how such an entry gets its
// title, its picture and its signature.
QString u(const char* s) { return QString::fromUtf8(s); }
ordered_json j(const char* text) { return ordered_json::parse(text); }

// The stream_id is stored as text while film() uses a number, so matching the two has to compare
// ids as text. The saved progress is 0.0 throughout; a different _progress in the results must
// come from time and duration.
ordered_json record(const char* type, int stream_id, qint64 time, qint64 duration, qint64 updated) {
    return {{"time", time},   {"duration", duration},   {"progress", 0.0},       {"finished", false},
            {"stream_id", std::to_string(stream_id)}, {"type", type}, {"last_updated", updated}};
}

// The fixed _watched_at of 50 is what _last falls back to when a history record has no update
// time.
ordered_json film(int id, const char* name = "Film") {
    return {{"type", "vod"}, {"id", id}, {"name", name}, {"_watched_at", 50}};
}

// full_title has its bullet without spaces, unlike the text expected on the card.
ordered_json episode(int id) {
    return {{"type", "episode"}, {"id", std::to_string(id)}, {"name", "B"}, {"series_name", "Dizi A"},
            {"full_title", "Dizi A•1. Sezon 4. Bölüm"}};
}

// Goes through id_text because film ids are numbers and episode ids are texts.
QStringList ids(const std::vector<ordered_json>& entries) {
    QStringList out;
    for (const ordered_json& e : entries) out << id_text(e["id"]);
    return out;
}

}  // namespace

TEST(ContinueWatching, SkipRules) {
    ordered_json wh = ordered_json::object();
    wh["http://p/movie/1.mp4"] = record("vod", 1, 5000, 0, 100);               // no duration: listed, empty bar
    // 5520000 / 6000000 is exactly 0.92 with eight minutes still to go, so the share seen is
    // enough to leave the film out.
    wh["http://p/movie/2.mp4"] = record("vod", 2, 5520000, 6000000, 100);      // 0.92 seen
    wh["http://p/movie/3.mp4"] = record("vod", 3, 5970001, 6000000, 100);      // 29999 ms left
    wh["http://p/movie/4.mp4"] = record("vod", 4, 60000, 6000000, 100);        // listed
    wh["http://p/movie/5.mp4"] = 123456;                                       // older bare form
    wh["http://p/movie/6.mp4"] = record("vod", 6, 60000, 6000000, 100);
    wh["http://p/movie/6.mp4"]["finished"] = true;
    wh["http://p/movie/7.mp4"] = record("vod", 7, 60000, 6000000, 100);
    // dismissed_at equals last_updated here, and a tie still counts as dismissed. Film 8 below has
    // 101 against 100 and comes back.
    wh["http://p/movie/7.mp4"]["dismissed_at"] = 100;                          // dismissed, not played since
    wh["http://p/movie/8.mp4"] = record("vod", 8, 60000, 6000000, 101);
    wh["http://p/movie/8.mp4"]["dismissed_at"] = 100;                          // played again since
    wh["item_9"] = record("live", 9, 60000, 6000000, 100);                     // other kind
    wh["item_10"] = record("vod", 10, 60000, 6000000, 100);                    // history cleared
    wh["item_x"] = record("vod", 0, 60000, 6000000, 100);
    wh["item_x"]["stream_id"] = "";
    wh["http://p/movie/11.mp4"] = record("vod", 11, -500, 20000, 100);         // short film, 20 s left counts (c)
    std::vector<ordered_json> vod;
    // Film 10 is missing on purpose: its history record is fine, but without a matching film there
    // is no card to show. Film 9 is present, so its record fails by its "live" type instead.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) vod.push_back(film(id));
    const auto entries = collect_continue(wh, vod, {});
    // Most recently updated first; equal times keep the records' order.
    EXPECT_EQ(ids(entries), (QStringList{u("8"), u("1"), u("4")}));
    // Film 1 has a duration of 0, which gives an empty bar instead of a division by zero. For film
    // 4 below, 60000 / 6000000 is 0.01.
    EXPECT_DOUBLE_EQ(entries[1]["_progress"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(entries[2]["_progress"].get<double>(), 0.01);
    EXPECT_EQ(entries[1]["type"], "vod");
    EXPECT_EQ(entries[1]["_last"], 100);
}

TEST(ContinueWatching, DuplicatesKeepTheNewestAndOrderAndCap) {
    ordered_json wh = ordered_json::object();
    // Two addresses of the same episode: the more recently updated one stays.
    wh["http://p/series/77.mkv"] = record("episode", 77, 1000, 600000, 200);
    // Newer by its update time, 300 against 200, although it stands second. Its share is 300000 /
    // 600000 = 0.5, which tells it from the older record below.
    wh["http://q/series/77.mkv"] = record("episode", 77, 300000, 600000, 300);
    std::vector<ordered_json> series_hist{episode(77)};
    std::vector<ordered_json> vod;
    for (int i = 0; i < 20; ++i) {
        // Update times run from 1000 to 1019, so film 119 comes first and position 14 holds 119 -
        // 14 = 105. The episode, updated at 300, is older than all the films and falls past the
        // cap.
        wh["item_" + std::to_string(100 + i)] = record("vod", 100 + i, 60000, 6000000, 1000 + i);
        vod.push_back(film(100 + i));
    }
    const auto entries = collect_continue(wh, vod, series_hist);
    ASSERT_EQ(entries.size(), size_t(CONTINUE_MAX_ITEMS));
    EXPECT_EQ(id_text(entries[0]["id"]), u("119"));
    EXPECT_EQ(id_text(entries[14]["id"]), u("105"));
    // With fewer films the episode appears once, with the newer record.
    const auto few = collect_continue(wh, {}, series_hist);
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few[0]["type"], "episode");
    EXPECT_DOUBLE_EQ(few[0]["_progress"].get<double>(), 0.5);
    EXPECT_EQ(few[0]["_last"], 300);
}

TEST(ContinueWatching, LastFallsBackToWatchedAt) {
    ordered_json wh = ordered_json::object();
    ordered_json rec = record("vod", 1, 60000, 6000000, 0);
    // With the key gone, not merely zero, _last is taken from the film's _watched_at of 50.
    rec.erase("last_updated");
    wh["item_1"] = rec;
    const auto entries = collect_continue(wh, {film(1)}, {});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["_last"], 50);
}

TEST(ContinueWatching, DisplayTexts) {
    // Titles are tried in steps: full_title with its bullet spaced out, then series name with
    // season and episode number, then the bare name, and at last the word "Bölüm". Runs of spaces
    // in a name shrink to one and the ends are trimmed.
    EXPECT_EQ(continue_display(episode(1)), u("Dizi A • 1. Sezon 4. Bölüm"));
    EXPECT_EQ(continue_display(j(R"({"type": "episode", "series_name": "Dizi A", "season": "1", "episode_num": "4"})")),
              u("Dizi A • 1. Sezon 4. Bölüm"));
    EXPECT_EQ(continue_display(j(R"({"type": "episode", "name": "Pilot"})")), u("Pilot"));
    EXPECT_EQ(continue_display(j(R"({"type": "episode"})")), u("Bölüm"));
    EXPECT_EQ(continue_display(j(R"({"type": "vod", "name": "  Uzun   Film "})")), u("Uzun Film"));
}

TEST(ContinueWatching, Images) {
    ContinueImageSources sources;
    // The key joins type and id, as in "vod:5". Only film 5 has a cached picture, so film 6 shows
    // what happens on a miss.
    sources.cached_backdrop = [](const QString& key) {
        return key == u("vod:5") ? u("http://img/cached5.jpg") : QString();
    };
    // The lookup gets the series name already folded: "DİZİ A" with its dotted capitals must
    // arrive as "dizi a" to match.
    sources.series_backdrop = [](const QString& folded) {
        return folded == u("dizi a") ? u("http://img/series.jpg") : QString();
    };
    // Order of choice for a film: its own backdrop, then the cached one, then the artwork. An
    // episode asks for its series' backdrop before using its own artwork.
    EXPECT_EQ(continue_image(j(R"({"type": "vod", "id": 5, "backdrop_url": "http://img/own.jpg"})"), sources),
              u("http://img/own.jpg"));
    EXPECT_EQ(continue_image(j(R"({"type": "vod", "id": 5, "artwork_url": "http://img/p.jpg"})"), sources),
              u("http://img/cached5.jpg"));
    EXPECT_EQ(continue_image(j(R"({"type": "vod", "id": 6, "artwork_url": "http://img/p.jpg"})"), sources),
              u("http://img/p.jpg"));
    EXPECT_EQ(continue_image(j(R"({"type": "episode", "series_name": "DİZİ A", "artwork_url": "http://img/e.jpg"})"),
                             sources),
              u("http://img/series.jpg"));
    EXPECT_EQ(continue_image(j(R"({"type": "episode", "series_name": "B", "artwork_url": "http://img/e.jpg"})"), sources),
              u("http://img/e.jpg"));
    // No lookup is set and the record has no picture, so the result is empty.
    EXPECT_EQ(continue_image(j(R"({"type": "episode"})"), ContinueImageSources()), QString());
}

TEST(ContinueWatching, SignatureRoundsProgress) {
    auto entry = [](double p) { return ordered_json{{"type", "vod"}, {"id", 5}, {"_progress", p}}; };
    // Both shares round to 0.40, so a tiny move in playback leaves the signature unchanged; 0.42
    // changes it. The parts are type, id and the share with two decimals.
    EXPECT_EQ(continue_signature({entry(0.401)}), continue_signature({entry(0.404)}));
    EXPECT_NE(continue_signature({entry(0.40)}), continue_signature({entry(0.42)}));
    EXPECT_EQ(continue_signature({entry(0.5)}), (QStringList{u("vod|5|0.50")}));
}
