// home_cache.json: exact form, round trip, trimming, broken files, atomic save.
#include "home/home_cache.h"
#include "support/pipe_guard.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace orvu;
using orvu::home::SeriesLatestMeta;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

SeriesLatestMeta meta(const char* label, const char* id = "1") {
    SeriesLatestMeta m;
    m.label = u(label);
    m.episode_id = u(id);
    return m;
}

}  // namespace

TEST(HomeCache, WritesTheExactForm) {
    test::ScopedAppDir dir;
    HomeCache cache(dir.file_path("home_cache.json"));
    SeriesLatestMeta m;
    m.label = u("3. Sezon 1. Bölüm");
    m.episode_id = u("901");
    m.ext = u("mkv");
    m.added = 1700000000;
    m.cover = u("http://img/c.jpg");
    m.season = 3;
    m.episode_num = 1;
    cache.set_series(u("300"), m);
    cache.set_backdrop(u("vod:5"), u("http://img/ö.jpg"));
    ASSERT_TRUE(cache.save().ok);
    // The comparison is byte for byte: member order, the space after each colon and comma, and
    // letters such as ö as plain UTF-8 instead of escapes. The backdrop was never set, yet it is
    // written as an empty string.
    EXPECT_EQ(dir.read_file("home_cache.json"),
              QByteArray("{\"series\": {\"300\": {\"label\": \"3. Sezon 1. B\xc3\xb6l\xc3\xbcm\", \"episode_id\": \"901\", "
                         "\"ext\": \"mkv\", \"added\": 1700000000, \"cover\": \"http://img/c.jpg\", \"backdrop\": \"\", "
                         "\"season\": 3, \"episode_num\": 1}}, \"backdrops\": {\"vod:5\": \"http://img/\xc3\xb6.jpg\"}}"));
    EXPECT_FALSE(QFile::exists(dir.file_path("home_cache.json.tmp")));

    // A second cache reads the file back, so these checks cover loading and not the values still
    // in memory. A missing series is an empty optional, a missing backdrop an empty string.
    HomeCache again(dir.file_path("home_cache.json"));
    ASSERT_TRUE(again.get_series(u("300")).has_value());
    EXPECT_EQ(*again.get_series(u("300")), m);
    EXPECT_EQ(again.get_backdrop(u("vod:5")), u("http://img/ö.jpg"));
    EXPECT_EQ(again.get_backdrop(u("vod:6")), QString());
    EXPECT_FALSE(again.get_series(u("301")).has_value());
}

TEST(HomeCache, TrimsTheSeriesSetLongestAgo) {
    test::ScopedAppDir dir;
    HomeCache cache(dir.file_path("home_cache.json"));
    // One more than the 400 that are kept. Setting 0 again moves it to the end, which leaves 1 as
    // the oldest and the one to go: the order is now 2 to 400, then 0.
    for (int i = 0; i < 401; ++i) cache.set_series(QString::number(i), meta("L"));
    cache.set_series(u("0"), meta("again"));  // set again: now the most recent
    for (int i = 0; i < 500; ++i) cache.set_backdrop(QStringLiteral("vod:%1").arg(i), u("http://img/x.jpg"));
    cache.set_backdrop(u("vod:empty"), QString());
    ASSERT_TRUE(cache.save().ok);
    EXPECT_EQ(cache.series_count(), 400);
    EXPECT_FALSE(cache.get_series(u("1")).has_value());
    EXPECT_TRUE(cache.get_series(u("0")).has_value());
    EXPECT_EQ(cache.series_ids().last(), u("0"));

    HomeCache read(dir.file_path("home_cache.json"));
    EXPECT_EQ(read.series_count(), 400);
    // The file keeps the order of age. If loading lost it, the next trim after a restart would
    // drop the wrong series.
    EXPECT_EQ(read.series_ids().first(), u("2"));
    EXPECT_EQ(read.series_ids().last(), u("0"));
    EXPECT_EQ(read.backdrop_count(), 500);
    EXPECT_EQ(read.get_backdrop(u("vod:empty")), QString());
}

TEST(HomeCache, BrokenFilesGiveAnEmptyCacheAndAreReplaced) {
    test::ScopedAppDir dir;
    // In turn: text that does not parse, a root that is not an object, members of the wrong type,
    // and an empty file. The constructor accepts each and starts empty.
    const char* broken[] = {"{not json", "[1, 2]", "{\"series\": [1], \"backdrops\": 5}", ""};
    for (const char* text : broken) {
        ASSERT_TRUE(dir.write_file("home_cache.json", QByteArray(text)));
        HomeCache cache(dir.file_path("home_cache.json"));
        EXPECT_EQ(cache.series_count(), 0) << text;
        EXPECT_EQ(cache.backdrop_count(), 0) << text;
    }
    // Members of the wrong type are skipped, the rest is read.
    ASSERT_TRUE(dir.write_file("home_cache.json",
                               R"({"series": {"1": "x", "2": {"label": "A"}}, "backdrops": {"vod:1": "http://a"}})"));
    HomeCache partial(dir.file_path("home_cache.json"));
    // Series 1 is a string instead of an object and is left out, without costing its neighbour.
    // The save below then writes the file without it.
    EXPECT_EQ(partial.series_ids(), QStringList{u("2")});
    EXPECT_EQ(partial.get_backdrop(u("vod:1")), u("http://a"));
    ASSERT_TRUE(partial.save().ok);
    EXPECT_TRUE(dir.read_file("home_cache.json").startsWith("{\"series\": {\"2\": {\"label\": \"A\""));
}

TEST(HomeCache, FailedSaveLeavesTheOldFile) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file("home_cache.json", R"({"series": {}, "backdrops": {}})"));
    // The temporary name is taken by a folder: the write fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home_cache.json.tmp/x")));
    HomeCache cache(dir.file_path("home_cache.json"));
    cache.set_series(u("1"), meta("A"));
    EXPECT_FALSE(cache.save().ok);
    // The new content goes to the temporary name first, so the failure comes before the real file
    // is touched and its bytes stay as they were.
    EXPECT_EQ(dir.read_file("home_cache.json"), QByteArray(R"({"series": {}, "backdrops": {}})"));
}

TEST(HomeCache, AnUnreadableFileIsKeptAsideAndAPipeIsNeverWaitedFor) {
    struct Case {
        const char* what;
        const char* text;  // null: a pipe
    };
    // Three things that cannot be read as a cache: a cut-off text, a wrong root and a named pipe.
    // Each gets its own folder, so the kept-aside names do not mix.
    for (const Case& c : {Case{"broken", "{\"series\": {\"1\": "}, Case{"not an object", "[1]"}, Case{"a pipe", nullptr}}) {
        SCOPED_TRACE(c.what);
        test::ScopedAppDir dir;
        const QString path = dir.file_path("home_cache.json");
        if (c.text)
            ASSERT_TRUE(dir.write_file("home_cache.json", c.text));
        else
            ASSERT_TRUE(test::make_fifo(path));
        // Held by pointer because the cache is built inside the lambda below but used after it.
        std::unique_ptr<HomeCache> cache;
        // Opening a pipe for reading normally blocks until someone opens it for writing. The
        // constructor must come back without that, or the start of the program would hang.
        EXPECT_TRUE(test::returns_without_a_writer(path, [&] { cache = std::make_unique<HomeCache>(path); }));
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->series_count(), 0);
        cache->set_series(u("5"), meta("S1 E2"));
        ASSERT_TRUE(cache->save().ok);
        // The old content must survive under the .broken name once the save has put a good file in
        // its place. For the pipe, the pipe itself is what gets moved.
        if (c.text)
            EXPECT_EQ(dir.read_file("home_cache.json.broken"), QByteArray(c.text));
        else
            EXPECT_TRUE(test::is_fifo(path + ".broken"));
        EXPECT_TRUE(dir.read_file("home_cache.json").startsWith("{\"series\": {\"5\": "));
        // The first save left a readable file of its own, so a second one has nothing to set aside
        // and must not create another copy.
        ASSERT_TRUE(cache->save().ok);
        EXPECT_FALSE(QFileInfo::exists(path + ".broken.2")) << "kept aside once";
    }
}
