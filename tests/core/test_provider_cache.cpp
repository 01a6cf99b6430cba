/*
 * Checks the on-disk cache of a provider's categories and stream lists, from loading a file to
 * rebuilding offline lists out of it. A load takes a list of candidate paths and, optionally, an
 * owner that decides whether the file found may be used. Stores change the tree in memory and
 * queue a background save, so a test calls wait_for_saves() before it looks at the file. Results
 * are then checked as exact bytes, through the offline lists, or by loading a second cache from
 * the same paths. The fixture's temporary directory keeps one test's files away from the next.
 */
#include "core/provider_cache.h"
#include "core/json_limits.h"
#include "support/pipe_guard.h"
#include "support/temp_app_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvu;

namespace {

class ProviderCacheTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, and the directory is deleted with it, so no cache
    // file carries over.
    QTemporaryDir dir;
    QString data_path() const { return dir.filePath("data/cache_data.json"); }
    QString install_path() const { return dir.filePath("install/cache_data.json"); }
    // Candidates are in search order, data before install. The last value is where a first save
    // goes when neither file exists.
    ProviderCache::Paths paths() const { return {{data_path(), install_path()}, data_path()}; }

    void SetUp() override {
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("install");
    }
    // The ASSERT leaves just this helper when the file cannot be opened; the test that called it
    // goes on with the failure recorded.
    void write(const QString& path, const std::string& text) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A file that cannot be opened reads as an empty string, so a comparison with expected content
    // fails with a readable message.
    static std::string read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    // Test lists go through the same parser as a panel's answer, so store_streams gets the list
    // type that it takes, made from plain JSON text.
    static std::shared_ptr<const PanelList> list_of(const std::string& text) { return parse_panel_answer(text).list; }
};

}  // namespace

TEST_F(ProviderCacheTest, FirstStoreCreatesTheFileInTheDataDirectory) {
    auto cache = ProviderCache::load(paths());
    // With no file found, the path is empty rather than the default path, and the time is the text
    // for "unknown".
    EXPECT_FALSE(cache->present());
    EXPECT_EQ(cache->file_path(), QString());
    EXPECT_EQ(cache->timestamp(), QStringLiteral("Bilinmiyor"));
    EXPECT_EQ(cache->stream_count(), 0);

    cache->store_categories("vod", ordered_json::array());  // empty: ignored
    cache->store_categories("vod", ordered_json::parse(R"([{"category_id":"12","category_name":"Aksiyon"}])"));
    // The save runs in the background; without this wait the file checks below could run before
    // the file is there.
    cache->wait_for_saves();
    EXPECT_TRUE(QFileInfo::exists(data_path()));
    EXPECT_FALSE(QFileInfo::exists(data_path() + ".tmp"));
    EXPECT_EQ(cache->file_path(), data_path());
    EXPECT_EQ(cache->timestamp(), QFileInfo(data_path()).lastModified().toString("dd.MM.yyyy HH:mm"));
    // The empty array stored first left no trace, and "streams" is written as an empty object
    // although no list was stored.
    EXPECT_EQ(read(data_path()),
              R"({"categories":{"vod":[{"category_id":"12","category_name":"Aksiyon"}]},"streams":{}})");
}

TEST_F(ProviderCacheTest, FileKeepsRecordsByteForByteAndUnknownKeys) {
    const std::string stored = R"({"categories":{"live":[{"category_id":"5","category_name":"Spor"}]},"streams":{"live_5":[{"stream_id":1,"name":"TRT \u00c7ocuk","stream_icon":"http:\/\/a\/b.png"}]},"extra":{"keep":[1,2]}})";
    write(install_path(), stored);
    auto cache = ProviderCache::load(paths());
    ASSERT_TRUE(cache->present());
    EXPECT_EQ(cache->file_path(), install_path());  // found only in the install directory
    EXPECT_EQ(cache->serialize(), stored);

    cache->store_streams("vod_12", list_of(R"([{"stream_id":9,"name":"Şahin"}])"));
    cache->wait_for_saves();
    EXPECT_FALSE(QFileInfo::exists(data_path()));  // later saves rewrite the file that was found
    // The new list goes after live_5, the old records keep their escapes, and the unknown key
    // "extra" stays in its place.
    EXPECT_EQ(read(install_path()),
              R"({"categories":{"live":[{"category_id":"5","category_name":"Spor"}]},"streams":{"live_5":[{"stream_id":1,"name":"TRT \u00c7ocuk","stream_icon":"http:\/\/a\/b.png"}],"vod_12":[{"stream_id":9,"name":"Şahin"}]},"extra":{"keep":[1,2]}})");
    // Records are counted over the lists of all kinds: one in live_5 and one in vod_12 make 2.
    EXPECT_EQ(cache->stream_count(), 2);
    EXPECT_EQ(cache->category_count(), 1);
}

TEST_F(ProviderCacheTest, BrokenOrNonObjectFileGivesNoCache) {
    // The last text is a valid object, but it holds neither categories nor streams, so it counts
    // as no cache as well.
    for (const std::string& text : {std::string("{not json"), std::string("[1,2]"), std::string("{}")}) {
        write(data_path(), text);
        // A good file in the install directory must not be used in place of the bad one: the first
        // candidate that exists decides. The bytes checked after the save show that nothing of
        // this file was taken over.
        write(install_path(), R"({"categories":{"vod":[{"category_id":"1"}]}})");
        auto cache = ProviderCache::load(paths());
        EXPECT_FALSE(cache->present()) << text;
        EXPECT_EQ(cache->file_path(), data_path()) << text;  // the next save replaces it
        cache->store_categories("live", ordered_json::parse(R"([{"category_id":"3"}])"));
        cache->wait_for_saves();
        EXPECT_EQ(read(data_path()), R"({"categories":{"live":[{"category_id":"3"}]},"streams":{}})") << text;
    }
}

TEST_F(ProviderCacheTest, OfflineAnswersRebuildRecords) {
    // Each record tests one repair. In vod_12, record 1 has a wrong category_id, 2 a usable
    // extension, 3 an empty one, and "skip" is not an object. vod_7 has a null extension. vodka_1
    // begins with "vod" but not with "vod_", so it must not be taken for a film list.
    write(data_path(), R"({"categories":{},"streams":{
        "vod_12":[{"stream_id":1,"name":"A","category_id":"99"},{"stream_id":2,"name":"B","container_extension":"mkv"},{"stream_id":3,"container_extension":""},"skip"],
        "vod_7":[{"stream_id":4,"name":"D","container_extension":null}],
        "vod_x_y":[{"stream_id":5}],
        "live_5":[{"stream_id":10,"name":"Kanal A","stream_icon":"i.png","epg_channel_id":"a"},{"stream_id":11},{"stream_id":12,"name":null}],
        "series_30":[{"series_id":70,"name":"S","cover":"c.jpg"}],
        "vodka_1":[{"stream_id":99}]}})");
    auto cache = ProviderCache::load(paths());
    ASSERT_TRUE(cache->present());

    // The category comes from the list's key, so 99 is replaced by 12 where it stands, while
    // records without one get it at the end. A missing or empty extension becomes mp4, mkv is
    // kept, and the string entry is dropped.
    const ordered_json films = cache->offline_category("vod", "12")->to_json();
    EXPECT_EQ(films.dump(),
              R"([{"stream_id":1,"name":"A","category_id":"12","container_extension":"mp4"},{"stream_id":2,"name":"B","container_extension":"mkv","category_id":"12"},{"stream_id":3,"container_extension":"mp4","category_id":"12"}])");

    const ordered_json all = cache->offline_kind("vod")->to_json();
    // Three records from vod_12, one from vod_7 and one from vod_x_y; the vodka_1 record is not
    // among them.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3]["category_id"], "7");
    EXPECT_EQ(all[3]["container_extension"], "mp4");
    EXPECT_EQ(all[4]["category_id"], "x");  // up to the next "_"

    // Live records are rebuilt from a few fields, so epg_channel_id is gone. A missing name
    // becomes "Kanal" but a null name stays null, and a missing icon becomes an empty text. The
    // category_id repeats the caller's argument, here with its prefix.
    const ordered_json live = cache->offline_category("live", "live_5")->to_json();  // key used unchanged
    EXPECT_EQ(live.dump(),
              R"([{"stream_id":10,"name":"Kanal A","stream_icon":"i.png","category_id":"live_5"},{"stream_id":11,"name":"Kanal","stream_icon":"","category_id":"live_5"},{"stream_id":12,"name":null,"stream_icon":"","category_id":"live_5"}])");
    // "5" and "live_5" lead to the same stored list.
    EXPECT_EQ(cache->offline_category("live", "5")->size(), 3u);

    // Series records keep their fields and gain the category_id taken from the key series_30; no
    // extension is added.
    const ordered_json series = cache->offline_kind("series")->to_json();
    EXPECT_EQ(series.dump(), R"([{"series_id":70,"name":"S","cover":"c.jpg","category_id":"30"}])");
    // An unknown category gives an empty list, not a null pointer, so callers may use the result
    // directly.
    EXPECT_EQ(cache->offline_category("vod", "404")->size(), 0u);
    EXPECT_EQ(cache->categories("vod"), ordered_json::array());
}

TEST_F(ProviderCacheTest, ConcurrentStoresAllReachTheFile) {
    auto cache = ProviderCache::load(paths());
    std::vector<std::thread> threads;
    // The keys are t * 10 + i with i below 5, so thread 3 stores vod_30 to vod_34. No two threads
    // share a key: 8 times 5 gives 40 lists of one record, and a lower count means that a store
    // was lost.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                cache->store_streams("vod_" + std::to_string(t * 10 + i),
                                     list_of("[{\"stream_id\":" + std::to_string(t * 10 + i) + "}]"));
        });
    for (auto& t : threads) t.join();
    cache->wait_for_saves();
    auto reloaded = ProviderCache::load(paths());
    EXPECT_EQ(reloaded->stream_count(), 40);
    // Key 34 comes from t = 3 and i = 4, and its record must carry the same number, so lists have
    // not been mixed up.
    EXPECT_EQ(reloaded->offline_category("vod", "34")->to_json()[0]["stream_id"], 34);
}

TEST(ProviderCacheInfo, DefaultCandidatesStartWithTheDataDirectory) {
    test::ScopedAppDir app;
    const ProviderCache::Paths p = ProviderCache::default_paths();
    // ASSERT, because the next checks index into the list.
    ASSERT_GE(p.candidates.size(), 3);
    EXPECT_EQ(p.candidates[0], QDir(app.path()).filePath("cache_data.json"));
    EXPECT_EQ(p.default_path, p.candidates[0]);
    // An id that already starts with its kind is left as it is; otherwise the key would become
    // live_live_5.
    EXPECT_EQ(category_key("vod", "12"), "vod_12");
    EXPECT_EQ(category_key("live", "live_5"), "live_5");
}

TEST_F(ProviderCacheTest, LoneSurrogateRecordSurvivesLoadRebuildAndSave) {
    // Written by an older run that kept the panel's bytes as they came.
    write(data_path(), R"({"categories":{"vod":[{"category_id":"12","category_name":"Aksiyon \udc00"}]},)"
                       R"("streams":{"vod_12":[{"stream_id":5001,"name":"Kırık \ud800 Ad"},{"stream_id":5002,"name":"Sağlam"}]}})");
    auto cache = ProviderCache::load(paths());
    ASSERT_TRUE(cache->present());
    EXPECT_EQ(cache->stream_count(), 2);
    // The offline lists hold what the file holds: both records.
    const auto rebuilt = cache->offline_category("vod", "12");
    ASSERT_EQ(rebuilt->size(), 2u);
    // A lone surrogate has no valid UTF-8 form. It is read as U+FFFD, the bytes EF BF BD, and the
    // rest of the name stays.
    EXPECT_EQ((*rebuilt)[0].qtext("name"), QString::fromUtf8("Kırık \xEF\xBF\xBD Ad"));
    EXPECT_EQ(cache->offline_kind("vod")->size(), 2u);
    ASSERT_EQ(cache->categories("vod").size(), 1u);

    // A save writes strict JSON that still holds both records.
    cache->store_streams("vod_7", list_of(R"([{"stream_id":7,"name":"\ud800"}])"));
    cache->wait_for_saves();
    ordered_json saved;
    // A strict parser rejects a lone surrogate escape, so this parse throws if a save passes the
    // old text through unchanged.
    ASSERT_NO_THROW(saved = ordered_json::parse(read(data_path())));
    EXPECT_EQ(saved["streams"]["vod_12"].size(), 2u);
    EXPECT_EQ(saved["streams"]["vod_7"][0]["name"], "\xEF\xBF\xBD");
}

TEST_F(ProviderCacheTest, DeeplyNestedFileCountsAsNoCache) {
    // The brackets are balanced, so the text is valid JSON; it is the depth of 100000 alone that
    // makes the file unusable.
    write(data_path(), "{\"categories\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
    auto cache = ProviderCache::load(paths());
    EXPECT_FALSE(cache->present());
    EXPECT_EQ(cache->categories("vod").size(), 0u);
}

TEST_F(ProviderCacheTest, AnUnreadableFileIsKeptAsideBeforeTheNextSave) {
    // The offline cache may be the only copy of the catalogue: a file that
    // cannot be read is moved aside whole, never written over. A pipe in its
    // place is not waited for.
    struct Case {
        const char* what;
        // The empty string doubles as the mark for the pipe case, so a row for an empty regular
        // file would need another field.
        std::string text;  // empty: a pipe
    };
    const Case cases[] = {
        {"broken text", "{\"categories\":{\"vod\":[{\"category_id\":\"1\"}"},
        {"not an object", "[1,2]"},
        {"nested too deeply", "{\"categories\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"a pipe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its .broken file here. Without a clean directory the next one
        // would have to use a numbered name.
        QDir(dir.filePath("data")).removeRecursively();
        QDir(dir.path()).mkpath("data");
        if (c.text.empty())
            ASSERT_TRUE(test::make_fifo(data_path()));
        else
            write(data_path(), c.text);
        std::shared_ptr<ProviderCache> cache;
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing does here. The load has to come back anyway, or starting up would hang.
        EXPECT_TRUE(test::returns_without_a_writer(data_path(), [&] { cache = ProviderCache::load(paths()); }));
        ASSERT_TRUE(cache);
        EXPECT_FALSE(cache->present());
        EXPECT_EQ(cache->file_path(), data_path());
        // Loading alone must leave the disk as it was; the bad file is moved when the first save
        // needs its place.
        EXPECT_FALSE(QFileInfo::exists(data_path() + ".broken")) << "nothing moves before a save";

        cache->store_categories("live", ordered_json::parse(R"([{"category_id":"3"}])"));
        cache->wait_for_saves();
        EXPECT_EQ(read(data_path()), R"({"categories":{"live":[{"category_id":"3"}]},"streams":{}})");
        // The pipe must turn up under the new name as a pipe, which shows that it was moved and
        // not read and copied.
        if (c.text.empty())
            EXPECT_TRUE(test::is_fifo(data_path() + ".broken"));
        else
            EXPECT_EQ(read(data_path() + ".broken"), c.text);
        // Only the file found unreadable is kept aside, once.
        cache->store_categories("vod", ordered_json::parse(R"([{"category_id":"4"}])"));
        cache->wait_for_saves();
        // The second save replaces a file that this cache wrote itself, so there is nothing to
        // keep.
        EXPECT_FALSE(QFileInfo::exists(data_path() + ".broken.2"));
    }
}

TEST_F(ProviderCacheTest, LongTextsOfAnOlderFileAreCutOnLoad) {
    const std::string huge(100000, 'x');
    write(data_path(), R"({"categories":{"vod":[{"category_id":"1","category_name":")" + huge +
                           R"("}]},"streams":{"vod_1":[{"stream_id":1,"name":")" + huge + R"("}]}})");
    auto cache = ProviderCache::load(paths());
    ASSERT_TRUE(cache->present());
    // Each x is one byte, so the cut lands exactly on the limit. The same limit holds for category
    // names and, below, for stream names.
    EXPECT_EQ(cache->categories("vod")[0]["category_name"].get<std::string>().size(), PANEL_NAME_MAX_BYTES);
    const ordered_json films = cache->offline_category("vod", "1")->to_json();
    ASSERT_EQ(films.size(), 1u);
    EXPECT_EQ(films[0]["name"].get<std::string>().size(), PANEL_NAME_MAX_BYTES);
}

// The owner rule: a file recorded for another owner, or one without an owner
// that the caller does not accept, is no cache; one without an owner that it
// accepts is claimed and written back with the owner.
TEST_F(ProviderCacheTest, OwnerDecidesWhetherTheFileIsThisAccountsCache) {
    // Left without its outer braces so that the rows can put an owner in front of the same
    // content.
    const std::string body = R"("categories":{"vod":[{"category_id":"12"}]},"streams":{"vod_12":[{"stream_id":1}]})";
    struct Row {
        const char* name;
        std::string file;
        // The first value is the id to compare with, the second says whether a file without an
        // owner is accepted. Left empty, the owner is not checked.
        CacheOwner owner;
        bool present;
        bool stamped;            // the time stamp is the file's (else "Bilinmiyor")
        std::string after_load;  // the file once the load's own save (if any) is done
    };
    const std::string legacy = "{" + body + "}";
    const std::string owned_a = "{\"owner\":\"a\"," + body + "}";
    // Accepting files without an owner does not help when the file names another one, as the "b"
    // row shows, nor when the owner is not a text. "owner alone" matches but holds no lists: not
    // present, yet its time is shown. An empty object is not claimed, so it stays {} on disk.
    const std::vector<Row> rows = {
        {"no check", legacy, {}, true, true, legacy},
        {"owned, same owner", owned_a, {"a", false}, true, true, owned_a},
        {"owned, another owner", owned_a, {"b", true}, false, false, owned_a},
        {"owner not a text", "{\"owner\":[\"a\"]," + body + "}", {"a", true}, false, false, "{\"owner\":[\"a\"]," + body + "}"},
        {"legacy, accepted", legacy, {"a", true}, true, true, owned_a},
        {"legacy, refused", legacy, {"a", false}, false, false, legacy},
        {"owner alone", R"({"owner":"a"})", {"a", false}, false, true, R"({"owner":"a"})"},
        {"empty object, accepted", "{}", {"a", true}, false, true, "{}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(data_path());
        write(data_path(), row.file);
        auto cache = ProviderCache::load(paths(), row.owner);
        EXPECT_EQ(cache->present(), row.present);
        EXPECT_EQ(cache->file_path(), data_path());
        EXPECT_EQ(cache->timestamp() != QStringLiteral("Bilinmiyor"), row.stamped);
        // A refused file must not show through in any accessor: counts are 0 and lists are empty,
        // though its content is still on disk.
        if (!row.present) {
            EXPECT_EQ(cache->stream_count(), 0);
            EXPECT_EQ(cache->category_count(), 0);
            EXPECT_EQ(cache->categories("vod"), ordered_json::array());
            EXPECT_EQ(cache->categories_tree(), ordered_json::object());
            EXPECT_EQ(cache->offline_kind("vod")->size(), 0u);
        }
        cache->wait_for_saves();
        // Waiting first matters for the accepted legacy file, whose load queues a save that adds
        // the owner. In the other rows the load must leave the bytes unchanged.
        EXPECT_EQ(read(data_path()), row.after_load);

        // The first store writes this owner's tree; another owner's lists are gone.
        cache->store_streams("vod_7", list_of(R"([{"stream_id":7}])"));
        cache->wait_for_saves();
        const ordered_json saved = ordered_json::parse(read(data_path()));
        if (!row.owner.id.empty()) EXPECT_EQ(saved["owner"], row.owner.id);
        else EXPECT_FALSE(saved.contains("owner"));
        // vod_12 came from the file, so it survives the store exactly when the file was accepted
        // as this owner's cache.
        EXPECT_EQ(saved["streams"].contains("vod_12"), row.present);
        EXPECT_EQ(saved["streams"]["vod_7"], ordered_json::parse(R"([{"stream_id":7}])"));
        auto again = ProviderCache::load(paths(), row.owner);
        // Whatever the file was before, after one store it belongs to this owner and loads as
        // present.
        EXPECT_TRUE(again->present());
    }
}

// A file with an owner keeps the shape older code reads: "categories" and
// "streams" as before, the owner one more top-level key (which that code
// writes back unchanged); a fresh tree names its owner first.
TEST_F(ProviderCacheTest, OwnedFileKeepsTheOlderShape) {
    auto cache = ProviderCache::load(paths(), {"abc", false});
    cache->store_categories("vod", ordered_json::parse(R"([{"category_id":"12"}])"));
    cache->store_streams("vod_12", list_of(R"([{"stream_id":9,"name":"Şahin"}])"));
    cache->wait_for_saves();
    // The owner comes first although it was never stored explicitly: it was given to the load,
    // before any file existed.
    EXPECT_EQ(read(data_path()),
              R"({"owner":"abc","categories":{"vod":[{"category_id":"12"}]},"streams":{"vod_12":[{"stream_id":9,"name":"Şahin"}]}})");
    auto unchecked = ProviderCache::load(paths());  // as code without owners reads it
    EXPECT_TRUE(unchecked->present());
    EXPECT_EQ(unchecked->offline_category("vod", "12")->size(), 1u);
    // A load without an owner check keeps the owner key in its tree, so saving from it would not
    // strip the owner off the file.
    EXPECT_EQ(unchecked->serialize(), read(data_path()));
}

TEST_F(ProviderCacheTest, ABurstOfStoresGivesOneWrite) {
    auto cache = ProviderCache::load(paths());
    // The burst's first save stays queued while the rest of the burst is
    // stored, as it does behind other work on the background pool.
    cache->hold_saves_for_tests(true);
    for (int i = 0; i < 20; ++i)
        cache->store_streams("vod_" + std::to_string(i), list_of("[{\"stream_id\":" + std::to_string(i) + "}]"));
    cache->store_categories("vod", ordered_json::parse(R"([{"category_id":"1"}])"));
    cache->hold_saves_for_tests(false);
    cache->wait_for_saves();
    // 20 stream stores and one category store share the one queued save, which must write the tree
    // as it is when the save runs; the reload below finds all 21.
    EXPECT_EQ(cache->writes_for_tests(), 1);
    auto reloaded = ProviderCache::load(paths());
    EXPECT_EQ(reloaded->stream_count(), 20);
    EXPECT_EQ(reloaded->category_count(), 1);
    // A store after the burst's save has begun gets a save of its own.
    cache->store_streams("vod_99", list_of(R"([{"stream_id":99}])"));
    cache->wait_for_saves();
    EXPECT_EQ(cache->writes_for_tests(), 2);
    // 20 records from the burst plus the one in vod_99.
    EXPECT_EQ(ProviderCache::load(paths())->stream_count(), 21);
}

TEST_F(ProviderCacheTest, ASaveRacingStoresWritesAFileThatReadsBackWhole) {
    auto cache = ProviderCache::load(paths());
    // Each round replaces every list with one of a new length whose records
    // all carry the round: a file holding a list half-replaced, or a tree
    // caught between two stores of one list, reads back wrong.
    constexpr int kLists = 8;
    constexpr int kRounds = 60;
    // The round serves as both length and content: list_for(2, 2) gives [{"round":2},{"round":2}].
    // A reader can so check a list from its first record alone.
    auto list_for = [](int round, int n) {
        std::string text = "[";
        for (int i = 0; i < n; ++i) text += (i ? ",{\"round\":" : "{\"round\":") + std::to_string(round) + "}";
        return text + "]";
    };
    // Atomic because the storing thread clears it while the loop below reads it.
    std::atomic<bool> storing{true};
    std::thread stores([&] {
        for (int round = 1; round <= kRounds; ++round)
            for (int k = 0; k < kLists; ++k) cache->store_streams("vod_" + std::to_string(k), list_of(list_for(round, round)));
        storing = false;
    });
    int checked = 0;
    // The second condition guarantees one check even if all the stores finish before the loop
    // starts.
    while (storing || checked == 0) {
        cache->save_now();
        auto reloaded = ProviderCache::load(paths());
        ++checked;
        if (!reloaded->present()) continue;  // the first store has not come yet
        for (int k = 0; k < kLists; ++k) {
            const ordered_json list = reloaded->offline_category("vod", std::to_string(k))->to_json();
            // Lists are stored one after another, so an early save may hold vod_0 but not yet
            // vod_7; that is a valid state.
            if (list.empty()) continue;  // not stored yet at that save
            const int round = list[0]["round"].get<int>();
            // Lists of one file may come from different rounds, so each is held against its own
            // round: a list starting with round 3 must have three records, all with 3.
            ASSERT_EQ(static_cast<int>(list.size()), round) << "list " << k;
            for (const auto& r : list) ASSERT_EQ(r["round"].get<int>(), round) << "list " << k;
        }
    }
    stores.join();
    cache->wait_for_saves();
    auto last = ProviderCache::load(paths());
    // The last round leaves 8 lists of 60 records, 480 in all. A smaller number would mean that
    // the final stores never reached the file.
    EXPECT_EQ(last->stream_count(), kLists * kRounds);
    EXPECT_GT(checked, 1);
}

TEST_F(ProviderCacheTest, TheSummaryIsOneReadOfTheCache) {
    auto cache = ProviderCache::load(paths());
    CacheSummary empty = cache->summary();
    EXPECT_TRUE(empty.path.isEmpty());
    EXPECT_EQ(empty.timestamp, QString::fromUtf8(CACHE_TIME_UNKNOWN));
    EXPECT_EQ(empty.stream_count, 0);
    cache->store_categories("live", ordered_json::parse(R"([{"category_id":"1"},{"category_id":"2"}])"));
    cache->store_streams("live_1", list_of(R"([{"stream_id":1},{"stream_id":2},{"stream_id":3}])"));
    // The time shown is the file's modification time, so the file has to be written before the
    // summary is compared with it.
    cache->wait_for_saves();
    const CacheSummary s = cache->summary();
    EXPECT_EQ(s.path, data_path());
    EXPECT_EQ(s.timestamp, QFileInfo(data_path()).lastModified().toString("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(s.stream_count, 3);
    // Categories are counted as single entries, so the two under "live" give 2, not 1 for the
    // kind.
    EXPECT_EQ(s.category_count, 2);
}
