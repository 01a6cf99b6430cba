// A series card's latest episode (one request per series, busy cursor, late
// answers) and the film-details cache.
#include "home/home_actions.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <vector>

using namespace orvu;
using orvu::home::SeriesInfoSummary;
using orvu::home::SeriesLatestMeta;
using orvu::home::VodDetail;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Plays the part of the page for the resolver: each hook only records the call, and no request is
// really sent. A test delivers the answer itself through resolved() or failed(). The hooks capture
// this, so a Harness must stay where it was built.
struct Harness {
    QHash<QString, SeriesLatestMeta> metas;
    QStringList requests;
    std::vector<ordered_json> launched;
    std::vector<ordered_json> opened;
    int busy = 0;
    bool visible = true;
    // The hooks are filled by position, and several share a signature. Swapping two of those, such
    // as the busy and idle hooks, would still compile.
    LatestEpisodeResolver resolver{LatestEpisodeResolver::Hooks{
        [this](const QString& id) { return metas.value(id); },
        [this](const ordered_json&, const QString& id) { requests << id; },
        [this](const ordered_json& ep) { launched.push_back(ep); },
        [this](const ordered_json& s) { opened.push_back(s); },
        [this](const QString& id, const SeriesInfoSummary& s) {
            const SeriesLatestMeta m = SeriesLatestMeta::from_summary(s);
            // An answer without an episode leaves no entry, so a later click asks again instead of
            // finding an empty one.
            if (m.worth_storing()) metas.insert(id, m);
        },
        [this] { ++busy; },
        [this] { --busy; },
        [this] { return visible; },
    }};
};

// The id is a number here, while the hooks and the stored entries use its text, "300".
ordered_json series(int id) { return {{"type", "series"}, {"id", id}, {"name", "Dizi A"}}; }

SeriesInfoSummary summary(const char* label, const char* episode_id) {
    SeriesInfoSummary s;
    s.label = u(label);
    s.episode_id = u(episode_id);
    return s;
}

}  // namespace

TEST(LatestEpisode, KnownEpisodePlaysAtOnce) {
    Harness h;
    SeriesLatestMeta m;
    m.label = u("3. Sezon 1. Bölüm");
    m.episode_id = u("901");
    h.metas.insert(u("300"), m);
    h.resolver.play(series(300));
    ASSERT_EQ(h.launched.size(), 1u);
    EXPECT_EQ(h.launched[0]["id"], "901");
    // Only the label was filled in, so the season is read from its text, "3. Sezon", and handed on
    // as a string.
    EXPECT_EQ(h.launched[0]["season"], "3");
    EXPECT_TRUE(h.requests.isEmpty());
    EXPECT_EQ(h.busy, 0);
}

TEST(LatestEpisode, TwoClicksSendOneRequestAndTheAnswerPlays) {
    Harness h;
    h.resolver.play(series(300));
    h.resolver.play(series(300));
    // The second click finds series 300 still pending and adds neither a request nor a cursor. The
    // count of pushed cursors therefore equals the number of pending series, and each answer takes
    // one off.
    EXPECT_EQ(h.requests, QStringList{u("300")});
    EXPECT_EQ(h.busy, 1);
    // Another series resolving at the same time pushes a second cursor.
    h.resolver.play(series(301));
    EXPECT_EQ(h.busy, 2);
    h.resolver.resolved(series(300), u("300"), summary("5. Bölüm", "77"));
    EXPECT_EQ(h.busy, 1);
    ASSERT_EQ(h.launched.size(), 1u);
    EXPECT_EQ(h.launched[0]["episode_num"], "5");
    // With no stored episode to fall back on, a failure opens the series itself, using the item
    // that was passed in.
    h.resolver.failed(series(301));
    EXPECT_EQ(h.busy, 0);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0]["id"], 301);
}

TEST(LatestEpisode, LateAnswerStoresButDoesNotPlay) {
    Harness h;
    h.resolver.play(series(300));
    // Visibility is asked when the answer arrives, not at the click. The episode is still stored,
    // but nothing starts over another page.
    h.visible = false;
    h.resolver.resolved(series(300), u("300"), summary("2. Bölüm", "55"));
    EXPECT_TRUE(h.launched.empty());
    EXPECT_TRUE(h.opened.empty());
    EXPECT_EQ(h.metas.value(u("300")).episode_id, u("55"));
    EXPECT_EQ(h.busy, 0);
    h.resolver.failed(series(300));  // a stray report restores no extra cursor
    EXPECT_EQ(h.busy, 0);
}

TEST(LatestEpisode, AnswerWithoutEpisodesOpensTheSeries) {
    Harness h;
    h.resolver.play(series(300));
    h.resolver.resolved(series(300), u("300"), SeriesInfoSummary());
    EXPECT_TRUE(h.launched.empty());
    // An answer that names no episode ends like a failure: the series opens, and nothing is stored
    // for it.
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_FALSE(h.metas.contains(u("300")));
}

// Data from an earlier run (not current) is asked first; it plays only when
// the panel cannot answer.
TEST(LatestEpisode, CachedEpisodeIsAskedFirstAndPlaysWhenTheRequestFails) {
    Harness h;
    QSet<QString> current;
    // This resolver also gets the last hook, which tells whether an entry was fetched in this run.
    // Harness leaves it out, and its stored entries then count as current, as
    // KnownEpisodePlaysAtOnce shows.
    h.resolver = LatestEpisodeResolver(LatestEpisodeResolver::Hooks{
        [&h](const QString& id) { return h.metas.value(id); },
        [&h](const ordered_json&, const QString& id) { h.requests << id; },
        [&h](const ordered_json& ep) { h.launched.push_back(ep); },
        [&h](const ordered_json& s) { h.opened.push_back(s); },
        [&h, &current](const QString& id, const SeriesInfoSummary& s) {
            // Storing an answer also marks the series as current; without this the second click on
            // 300 would send another request.
            current.insert(id);
            h.metas.insert(id, SeriesLatestMeta::from_summary(s));
        },
        [&h] { ++h.busy; },
        [&h] { --h.busy; },
        [&h] { return h.visible; },
        [&current](const QString& id) { return current.contains(id); },
    });
    SeriesLatestMeta cached;
    cached.label = u("1. Sezon 1. Bölüm");
    cached.episode_id = u("11");
    h.metas.insert(u("300"), cached);
    h.metas.insert(u("301"), cached);

    h.resolver.play(series(300));
    EXPECT_TRUE(h.launched.empty());
    h.resolver.resolved(series(300), u("300"), summary("2. Sezon 4. Bölüm", "24"));
    ASSERT_EQ(h.launched.size(), 1u);
    // The fresh episode 24 wins over the cached 11, which was held back while the request ran.
    EXPECT_EQ(h.launched[0]["id"], "24");
    h.resolver.play(series(300));  // now current: plays at once
    EXPECT_EQ(h.requests, QStringList{u("300")});
    ASSERT_EQ(h.launched.size(), 2u);

    h.resolver.play(series(301));
    h.resolver.failed(series(301));
    ASSERT_EQ(h.launched.size(), 3u);
    // Series 301 was never answered, so its cached episode 11 plays and the series page stays
    // closed.
    EXPECT_EQ(h.launched[2]["id"], "11");
    EXPECT_TRUE(h.opened.empty());
    EXPECT_EQ(h.busy, 0);
}

TEST(VodDetailCache, KeepsTheMostRecentlyUsed) {
    VodDetailCache cache(3);
    for (const char* key : {"a", "b", "c"}) {
        VodDetail d;
        d.ok = true;
        d.plot = u(key);
        cache.put(u(key), d);
    }
    // Despite its name, take() leaves the entry in place and only renews its use. The order
    // becomes b, c, a, so adding d to the full cache of three drops b.
    ASSERT_TRUE(cache.take(u("a")).has_value());  // a becomes the most recent
    cache.put(u("d"), VodDetail());
    EXPECT_EQ(cache.size(), 3);
    EXPECT_TRUE(cache.contains(u("a")));
    EXPECT_FALSE(cache.contains(u("b")));
    EXPECT_EQ(cache.take(u("a"))->plot, u("a"));
    // An unknown key gives an empty optional, so callers must check before reading the details.
    EXPECT_FALSE(cache.take(u("zz")).has_value());
}
