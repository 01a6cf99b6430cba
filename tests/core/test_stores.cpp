/*
 * Runs the favourites and history stores against real JSON files in a test folder, checking both
 * what memory answers and what the file holds. Items are recognised by a text key taken from their
 * ids, and both stores sort them into the kinds vod, series and live. Favourites are listed oldest
 * first, history newest first. A change goes to memory first and then to the file, either directly
 * or through the queue of a writer thread; tests that use the queue flush it before they read the
 * file. The later tests cover a second writer, torn files and failed writes, where file and memory
 * may differ for a while.
 */
#include "core/stores.h"
#include "core/file_writer.h"
#include "support/busy_writer.h"
#include "support/store_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

using test::StoreDir;

// Carries no "_watched_at", so a stamp found on such an item was put there by the history store or
// by the test itself.
ordered_json film(int id, const char* name = "Film") { return {{"id", id}, {"name", name}, {"type", "vod"}}; }

// Checks identity and order in one comparison. The keys are text, so an item with id 1 and one
// with id "1" give the same list.
QStringList keys_of(const std::vector<ordered_json>& items) {
    QStringList out;
    for (const auto& i : items) out << store_item_key(i);
    return out;
}

// A clock the test moves by hand.
struct FakeClock {
    // Held by shared pointer because the store keeps the clock function: a later "*clock.now +=
    // 10" reaches the store through the same number.
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1700000000);
    HistoryManager::Clock fn() const {
        // The local copy lets the lambda capture the pointer by value instead of |this|, so the
        // function stays valid even after the FakeClock is gone.
        auto n = now;
        return [n] { return *n; };
    }
};

}  // namespace

// An id of 0, "", false or null counts as absent and the next field is asked: id 0 with stream_id
// 55 gives "55". Padding and a zero fraction are dropped, so 55.0, "55.0" and " 55 " are one key,
// but "007" keeps its zeros and does not become "7". An item without a usable id, or one that is
// no object, gives the empty key.
TEST(StoreKey, FallsBackFromIdToStreamIdToSeriesId) {
    struct Case { ordered_json item; const char* key; };
    const Case cases[] = {
        {{{"id", 0}, {"stream_id", 55}}, "55"},
        {{{"id", ""}, {"stream_id", ""}, {"series_id", 9}}, "9"},
        {{{"id", false}, {"stream_id", "abc"}}, "abc"},
        {{{"id", nullptr}, {"series_id", "12"}}, "12"},
        {{{"id", 55.0}}, "55"},
        {{{"id", "55.0"}}, "55"},
        {{{"id", " 55 "}}, "55"},
        {{{"id", "007"}}, "007"},
        {{{"name", "x"}}, ""},
        {ordered_json::object(), ""},
        {ordered_json::array({1}), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(store_item_key(c.item), QString::fromLatin1(c.key)) << c.item.dump();
    // store_id_text takes the bare id value where store_item_key takes the whole item; number and
    // text must agree, or lookups by id would miss stored entries.
    EXPECT_EQ(store_id_text(55), QStringLiteral("55"));
    EXPECT_EQ(store_id_text("55"), QStringLiteral("55"));
    EXPECT_EQ(store_id_text(nullptr), QString());
}

// toggle_favorite answers with the new state: true when the item is a favourite now, false when it
// was removed.
TEST(Favorites, ToggleSavesAndAnswersForNumberAndText) {
    StoreDir d;
    FavoritesManager fav(d.path("favorites.json"));
    EXPECT_TRUE(fav.toggle_favorite("vod", {{"id", 0}, {"stream_id", 55}, {"name", "Şahin"}}));
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json(55)));
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json("55")));
    EXPECT_TRUE(fav.is_favorite("vod", QStringLiteral("55")));
    EXPECT_FALSE(fav.is_favorite("series", ordered_json(55)));
    // An empty key must match nothing, otherwise items without an id would all pass for one
    // favourite.
    EXPECT_FALSE(fav.is_favorite("vod", QString()));
    EXPECT_FALSE(fav.is_favorite("episode", ordered_json(55)));
    EXPECT_EQ(d.json("favorites.json")["vod"][0]["name"], "Şahin");

    // A second store on the same path knows only what the file says, so its answer shows that the
    // toggle saved without a call to save().
    FavoritesManager again(d.path("favorites.json"));
    EXPECT_TRUE(again.is_favorite("vod", ordered_json(55)));
    // The stored entry has id 0 and stream_id 55, this one only the text "55". Both lead to the
    // key "55", so the toggle removes instead of adding.
    EXPECT_FALSE(again.toggle_favorite("vod", {{"stream_id", "55"}}));
    EXPECT_EQ(again.get_favorites_count("vod"), 0);
    EXPECT_EQ(d.json("favorites.json")["vod"], ordered_json::array());
}

// Panels write the same id as 200, "200.0" or " 200 ": one favourite, one
// history entry. A file from an earlier run keeps its keys readable.
TEST(Favorites, DecimalAndPaddedIdsMatchTheStoredEntry) {
    StoreDir d;
    // The two kinds come in different shapes, a list and an object keyed by id. The object's key
    // is padded, yet its entry must be found under plain 301.
    d.write("favorites.json", R"({"vod": [{"id": 200, "name": "A"}, {"id": "205", "name": "B"}],
                                  "series": {" 301 ": {"series_id": 301, "name": "S"}}})");
    FavoritesManager fav(d.path("favorites.json"));
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json("200.0")));
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json(200.0)));
    EXPECT_TRUE(fav.is_favorite("vod", QStringLiteral(" 205 ")));
    EXPECT_TRUE(fav.is_favorite("series", ordered_json(301)));
    // A toggle with the other form removes the stored entry instead of adding a twin.
    EXPECT_FALSE(fav.toggle_favorite("vod", {{"id", " 205 "}, {"name", "B"}}));
    EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"200"}));
    EXPECT_EQ(d.json("favorites.json")["vod"].size(), 1u);

    HistoryManager history(d.path("history.json"));
    // "200.0" and 200 both become the key "200", so the second add replaces the first entry and
    // the count stays 1.
    history.add_to_history("vod", {{"id", "200.0"}, {"name", "A"}});
    history.add_to_history("vod", {{"id", 200}, {"name", "A"}});
    EXPECT_EQ(history.get_history_count("vod"), 1);
    EXPECT_TRUE(history.remove_from_history("vod", QStringLiteral(" 200 ")));
    EXPECT_EQ(history.get_history_count("vod"), 0);
}

// False also means "removed" for a toggle, so the return value alone does not tell a refusal. That
// no file appears is what shows that nothing was changed and saved.
TEST(Favorites, RefusedItemsChangeNothing) {
    StoreDir d;
    FavoritesManager fav(d.path("favorites.json"));
    EXPECT_FALSE(fav.toggle_favorite("episode", film(1)));
    EXPECT_FALSE(fav.toggle_favorite("vod", ordered_json::object()));
    EXPECT_FALSE(fav.toggle_favorite("vod", nullptr));
    EXPECT_FALSE(fav.toggle_favorite("vod", {{"name", "no id"}}));
    EXPECT_FALSE(QFile::exists(d.path("favorites.json")));  // nothing was saved
    EXPECT_TRUE(fav.get_favorites("episode").empty());
    EXPECT_EQ(fav.get_favorites_count("episode"), 0);
}

// The live item is added first and still comes last in the file: the order of kinds is fixed as
// vod, series, live, and series is written although it is empty. Within a kind the order is that
// of adding.
TEST(Favorites, SaveFormatKindsInOrderOldestFirst) {
    StoreDir d;
    FavoritesManager fav(d.path("favorites.json"));
    fav.toggle_favorite("live", {{"stream_id", 3}, {"name", "Kanal"}});
    fav.toggle_favorite("vod", film(1, "A"));
    fav.toggle_favorite("vod", film(2, "B"));
    const QByteArray bytes = d.read("favorites.json");
    // Pins the two-space indent and the field order; ordered_json keeps fields as they were
    // inserted, and film() puts the id first.
    EXPECT_TRUE(bytes.startsWith("{\n  \"vod\": [\n    {\n      \"id\": 1,")) << bytes.constData();
    const ordered_json doc = d.json("favorites.json");
    QStringList kinds;
    for (auto it = doc.begin(); it != doc.end(); ++it) kinds << QString::fromStdString(it.key());
    EXPECT_EQ(kinds, QStringList({"vod", "series", "live"}));
    EXPECT_EQ(doc["vod"][1]["name"], "B");
    EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"1", "2"}));
    EXPECT_FALSE(QFile::exists(d.path("favorites.json.tmp")));
}

TEST(Favorites, LoadSkipsKeylessAndMergesRepeatedKeys) {
    StoreDir d;
    // Ids 1 and "1" share a key, so seven list elements leave two entries. In the series object,
    // "x" holds a number instead of an item and is skipped.
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "first"}, null, 7, {}, {"name": "keyless"},
                                          {"id": 2, "name": "B"}, {"id": "1", "name": "later"}],
                                  "series": {"9": {"series_id": 9, "name": "S"}, "4": {"series_id": 4}, "x": 5}})");
    FavoritesManager fav(d.path("favorites.json"));
    const auto vod = fav.get_favorites("vod");
    ASSERT_EQ(keys_of(vod), QStringList({"1", "2"}));
    EXPECT_EQ(vod[0]["name"], "later");  // later fields, first place
    EXPECT_EQ(keys_of(fav.get_favorites("series")), QStringList({"9", "4"}));
    // Loading alone does not show what happens to the skipped elements on disk; the save writes
    // the list from memory, and the keyless one is gone from the file.
    fav.save();
    const std::string text = d.read("favorites.json").toStdString();
    EXPECT_EQ(text.find("keyless"), std::string::npos);
}

TEST(Favorites, ReloadKeepsKindsTheFileLacksAndSurvivesBrokenFiles) {
    StoreDir d;
    FavoritesManager fav(d.path("favorites.json"));
    fav.toggle_favorite("live", {{"stream_id", 5}});
    fav.toggle_favorite("vod", film(1));
    // The sync rewrites the file without "live".
    d.write("favorites.json", R"({"vod": [{"id": 8}], "series": []})");
    // A kind present in the file replaces the one in memory, so vod goes from 1 to 8. A missing
    // kind is left alone, so live keeps 5; an empty list would have meant "no entries".
    fav.reload();
    EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"8"}));
    EXPECT_EQ(keys_of(fav.get_favorites("live")), QStringList({"5"}));

    // "[1, 2]" and "\"text\"" are valid JSON but no object, and must be treated like malformed
    // text: memory stays as it was instead of being emptied.
    for (const char* broken : {"{not json", "[1, 2]", "", "\"text\""}) {
        d.write("favorites.json", broken);
        fav.load();
        EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"8"})) << broken;
        EXPECT_EQ(fav.get_favorites_count("live"), 1) << broken;
    }
    QFile::remove(d.path("favorites.json"));
    fav.load();  // a missing file changes nothing
    EXPECT_EQ(fav.get_favorites_count("vod"), 1);
}

TEST(Favorites, FailedSaveKeepsOldFileAndMemory) {
    StoreDir d;
    FavoritesManager fav(d.path("favorites.json"));
    fav.toggle_favorite("vod", film(1));
    const QByteArray before = d.read("favorites.json");
    ASSERT_TRUE(QDir(d.dir.path()).mkdir("favorites.json.tmp"));  // the temporary file cannot be written
    // The toggle reports the state in memory, which did change, so it answers true although
    // nothing reached the disk. Only the result of save() tells of the failure.
    EXPECT_TRUE(fav.toggle_favorite("vod", film(2)));
    EXPECT_FALSE(fav.save().ok);
    // The new content goes to the temporary file first, so a write that fails there leaves the
    // previous file byte for byte as it was.
    EXPECT_EQ(d.read("favorites.json"), before);
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json(2)));
}

// Film 1 is stamped 1700000000, film 2 ten seconds later, then film 1 again at 1700000020. The
// second add replaces the first entry with its name and stamp and moves it to the front, so the
// count is 2 and not 3.
TEST(History, ReAddMovesToNewestWithNewStamp) {
    StoreDir d;
    FakeClock clock;
    HistoryManager hist(d.path("history.json"), clock.fn());
    hist.add_to_history("vod", film(1));
    *clock.now += 10;
    hist.add_to_history("vod", film(2));
    *clock.now += 10;
    hist.add_to_history("vod", film(1, "renamed"));
    const auto h = hist.get_history("vod");
    ASSERT_EQ(keys_of(h), QStringList({"1", "2"}));
    EXPECT_EQ(h[0]["_watched_at"], 1700000020);
    EXPECT_EQ(h[0]["name"], "renamed");
    EXPECT_EQ(h[1]["_watched_at"], 1700000010);
    EXPECT_EQ(hist.get_history_count("vod"), 2);
    const ordered_json doc = d.json("history.json");
    EXPECT_EQ(doc["vod"][0]["id"], 1);  // newest first in the file
    EXPECT_TRUE(doc["vod"][0]["_watched_at"].is_number_integer());
}

// The cap counts each kind for itself. With 301 films added, film 1 falls out and 301 down to 2
// remain, while the single series and live entries, older than all of them, stay. The clock stands
// still here, so equal stamps cannot tell which film is oldest; the order of adding does.
TEST(History, CapDropsOnlyTheOldestOfThatKind) {
    StoreDir d;
    FakeClock clock;
    HistoryManager hist(d.path("history.json"), clock.fn());
    hist.add_to_history("series", {{"series_id", 77}});
    hist.add_to_history("live", {{"stream_id", 88}});
    for (int i = 1; i <= HistoryManager::MAX_PER_MODE + 1; ++i) hist.add_to_history("vod", film(i));
    const auto vod = hist.get_history("vod");
    ASSERT_EQ(vod.size(), 300u);
    EXPECT_EQ(store_item_key(vod.front()), QStringLiteral("301"));
    EXPECT_EQ(store_item_key(vod.back()), QStringLiteral("2"));
    EXPECT_EQ(hist.get_history_count("series"), 1);
    EXPECT_EQ(hist.get_history_count("live"), 1);
}

TEST(History, LongFileLoadsWholeAndTrimsOnNextAdd) {
    StoreDir d;
    ordered_json doc = {{"vod", ordered_json::array()}, {"series", ordered_json::array()}};
    // Written from 350 down to 1 because the history file is newest first; the stamps fall along
    // with it, from 1350 to 1001.
    for (int i = 350; i >= 1; --i) doc["vod"].push_back({{"id", i}, {"_watched_at", 1000 + i}});
    d.write("history.json", dump_json(doc));
    HistoryManager hist(d.path("history.json"));
    EXPECT_EQ(hist.get_history_count("vod"), 350);
    EXPECT_EQ(store_item_key(hist.get_history("vod").front()), QStringLiteral("350"));
    // The cap applies on adding, not on loading. This makes 351 entries, cut to 300: the new 999
    // and the 299 films from 350 down to 52.
    hist.add_to_history("vod", film(999));
    const auto vod = hist.get_history("vod");
    ASSERT_EQ(vod.size(), 300u);
    EXPECT_EQ(store_item_key(vod.front()), QStringLiteral("999"));
    EXPECT_EQ(store_item_key(vod.back()), QStringLiteral("52"));
}

// In a newest-first list the earlier copy is the newer one, so "new" with stamp 300 wins over
// "old" with 100. Favourites do the opposite and take the later fields.
TEST(History, DuplicateInFileKeepsTheNewerCopy) {
    StoreDir d;
    d.write("history.json", R"({"vod": [{"id": 1, "name": "new", "_watched_at": 300},
                                         {"id": 2, "_watched_at": 200},
                                         {"id": "1", "name": "old", "_watched_at": 100},
                                         {"name": "keyless"}, null],
                                 "live": {"5": {"stream_id": 5}, "6": {"stream_id": 6}}})");
    HistoryManager hist(d.path("history.json"));
    const auto vod = hist.get_history("vod");
    ASSERT_EQ(keys_of(vod), QStringList({"1", "2"}));
    EXPECT_EQ(vod[0]["name"], "new");
    EXPECT_EQ(vod[0]["_watched_at"], 300);
    // An object kind is taken in stored order as oldest first.
    EXPECT_EQ(keys_of(hist.get_history("live")), QStringList({"6", "5"}));
}

TEST(History, RemoveAndClearSaveOnlyOnChange) {
    StoreDir d;
    HistoryManager hist(d.path("history.json"));
    EXPECT_FALSE(hist.remove_from_history("vod", ordered_json(1)));
    EXPECT_FALSE(hist.clear_history("vod"));
    EXPECT_FALSE(QFile::exists(d.path("history.json")));
    // Two different refusals: a known key under an unknown kind, then a known kind without a key.
    // The result is not looked at, so the missing file is the evidence.
    hist.add_to_history("episode", film(1));
    hist.add_to_history("vod", {{"name", "no key"}});
    EXPECT_FALSE(QFile::exists(d.path("history.json")));

    hist.add_to_history("vod", film(1));
    hist.add_to_history("vod", film(2));
    hist.add_to_history("series", {{"id", 30}, {"series_id", 3}, {"type", "episode"}});
    EXPECT_TRUE(hist.remove_from_history("vod", ordered_json("1")));
    // Read back from the file, without a save() in between: the removal has to save by itself.
    EXPECT_EQ(keys_of(d.json("history.json")["vod"].get<std::vector<ordered_json>>()), QStringList({"2"}));
    EXPECT_TRUE(hist.clear_history("vod"));
    EXPECT_EQ(d.json("history.json")["vod"], ordered_json::array());
    EXPECT_EQ(hist.get_history_count("series"), 1);
    EXPECT_TRUE(hist.get_history("other").empty());
    EXPECT_EQ(hist.get_history_count("other"), 0);
}

// The lock belongs to the file, not to the spelling of its path. With two mutexes for one file,
// two writers could each hold "the" lock and overwrite each other's changes.
TEST(StoreFiles, OneLockPerFile) {
    StoreDir d;
    const QString a = d.path("history.json");
    const QString b = d.dir.path() + "/./sub/../history.json";
    EXPECT_EQ(&store_file_mutex(a), &store_file_mutex(b));
    EXPECT_NE(&store_file_mutex(a), &store_file_mutex(d.path("favorites.json")));
}

TEST(StoreFiles, ASaveKeepsWhatAnotherWriterPutInTheFileMeanwhile) {
    // Another writer (the account sync) adds film 2 to both files, either
    // before the user's change (the stores' memory is then stale) or after the
    // change was queued on the writer's thread but before it was written. The
    // save changes only what the user changed; a real removal still removes.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "added while the save waits to be written" : "added before the change");
        StoreDir d;
        // Declared before the stores so that it is destroyed after them; they hold a pointer to it
        // in the queued round.
        FileWriter writer;
        FakeClock clock;
        FavoritesManager fav(d.path("favorites.json"));
        HistoryManager hist(d.path("history.json"), clock.fn());
        fav.toggle_favorite("vod", film(1));
        hist.add_to_history("vod", film(1));
        if (queued) {
            // Set only now, so that film 1 was saved directly and is in both files before anything
            // can wait in the queue.
            fav.set_writer(&writer);
            hist.set_writer(&writer);
        }
        // The other writer appends at the end of each list, as the sync does.
        auto other_writer_adds_film_2 = [&d] {
            for (const char* name : {"favorites.json", "history.json"}) {
                ordered_json doc = d.json(name);
                ordered_json entry = film(2, "Uzak");
                // Later than both stamps the store gives (1700000000 and 1700000010), yet film 2
                // is expected last in the history below: the merge keeps its place in the file and
                // does not sort by stamp.
                entry["_watched_at"] = 1700000100;
                doc["vod"].push_back(entry);
                ASSERT_TRUE(save_json_atomic(d.path(name), doc).ok);
            }
        };
        *clock.now += 10;
        if (!queued) {
            {
                // Both locks cover the whole read, append and rewrite, so no save that takes them
                // can fall in between. The braces release them before the stores save again.
                std::lock_guard<std::mutex> f(store_file_mutex(d.path("favorites.json")));
                std::lock_guard<std::mutex> h(store_file_mutex(d.path("history.json")));
                other_writer_adds_film_2();
            }
            fav.toggle_favorite("vod", film(3));
            hist.add_to_history("vod", film(3));
        } else {
            // The writer is busy with another file until |hold| is released,
            // so both saves wait in its queue.
            std::mutex hold;
            hold.lock();
            test::keep_writer_busy(writer, hold, d.path("other.json"));
            fav.toggle_favorite("vod", film(3));
            hist.add_to_history("vod", film(3));
            {
                std::lock_guard<std::mutex> f(store_file_mutex(d.path("favorites.json")));
                std::lock_guard<std::mutex> h(store_file_mutex(d.path("history.json")));
                other_writer_adds_film_2();
            }
            // Has to come before the flush: the writer cannot get to the two waiting saves while
            // it is held up by |hold|.
            hold.unlock();
            ASSERT_TRUE(writer.flush(5000));
        }
        // In the queued round the store's memory holds 1 and 3 and the file 1 and 2. The save adds
        // film 3 to what it finds: at the end for favourites, at the front for history.
        EXPECT_EQ(keys_of(d.json("favorites.json")["vod"].get<std::vector<ordered_json>>()),
                  QStringList({"1", "2", "3"}));
        EXPECT_EQ(keys_of(d.json("history.json")["vod"].get<std::vector<ordered_json>>()),
                  QStringList({"3", "1", "2"}));

        // Once the stores read again their lists hold the other writer's film
        // too, and removing it removes it.
        fav.load();
        hist.load();
        EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"1", "2", "3"}));
        EXPECT_EQ(hist.get_history_count("vod"), 3);
        // The counterpart of the merge: film 2 is still in the file when this save runs, and a
        // save that kept whatever memory lacks would bring it back.
        EXPECT_FALSE(fav.toggle_favorite("vod", film(2)));
        EXPECT_TRUE(hist.remove_from_history("vod", ordered_json(2)));
        ASSERT_TRUE(writer.flush(5000));
        EXPECT_EQ(keys_of(d.json("favorites.json")["vod"].get<std::vector<ordered_json>>()), QStringList({"1", "3"}));
        EXPECT_EQ(keys_of(d.json("history.json")["vod"].get<std::vector<ordered_json>>()), QStringList({"3", "1"}));
    }
}

// A crash tore the file: the next start sets it aside at once (kept as it
// was), without any click, and the entries that can still be read of it are
// there and in the file again; the start after that reads a whole file.
TEST(StoreLoad, TornFileIsSetAsideAtOnceAndItsReadableEntriesComeBack) {
    StoreDir d;
    // Cut inside the name of series 8. Films 1 and 2 and series 7 are complete and can be
    // recovered; 8 is dropped rather than kept by half.
    const QByteArray torn_favorites =
        R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}], "series": [{"id": 7, "name": "S"}, {"id": 8, "na)";
    d.write("favorites.json", torn_favorites);
    {
        FavoritesManager fav(d.path("favorites.json"));
        EXPECT_TRUE(fav.read_failed());  // what it holds is not all the user had
        EXPECT_EQ(keys_of(fav.get_favorites("vod")), QStringList({"1", "2"}));
        EXPECT_EQ(keys_of(fav.get_favorites("series")), QStringList({"7"}));
        EXPECT_EQ(d.read("favorites.json.broken"), torn_favorites);
        // No toggle has happened yet, so the load itself wrote the recovered entries back as a
        // whole file.
        EXPECT_EQ(d.json("favorites.json")["vod"].size(), 2u);
    }
    FavoritesManager again(d.path("favorites.json"));
    // The flag speaks of this store's own load. The file is whole by now, so it is clear again,
    // though series 8 is missing from it for good.
    EXPECT_FALSE(again.read_failed());
    EXPECT_EQ(again.get_favorites_count("vod"), 2);
    EXPECT_EQ(again.get_favorites_count("series"), 1);
    EXPECT_FALSE(QFile::exists(d.path("favorites.json.broken.2")));

    const QByteArray torn_history = R"({"vod": [{"id": 1, "name": "A", "_watched_at": 20},
        {"id": 2, "name": "B", "_watched_at": 10}, {"id": 3, "name": "C", "_watch)";
    d.write("history.json", torn_history);
    {
        HistoryManager hist(d.path("history.json"));
        EXPECT_TRUE(hist.read_failed());
        EXPECT_EQ(keys_of(hist.get_history("vod")), QStringList({"1", "2"}));
        EXPECT_EQ(d.read("history.json.broken"), torn_history);
    }
    HistoryManager hist_again(d.path("history.json"));
    EXPECT_FALSE(hist_again.read_failed());
    EXPECT_EQ(keys_of(hist_again.get_history("vod")), QStringList({"1", "2"}));

    // Nothing readable at all (another kind of damage): set aside all the
    // same, and the store starts empty over a whole file.
    d.write("favorites.json", "\xff\xfe garbage");
    // The name ".broken" is still taken by the torn file from above, so this one goes to
    // ".broken.2" and the older copy survives.
    FavoritesManager none(d.path("favorites.json"));
    EXPECT_EQ(none.get_favorites_count("vod"), 0);
    EXPECT_EQ(d.read("favorites.json.broken.2"), QByteArray("\xff\xfe garbage"));
    EXPECT_TRUE(d.json("favorites.json").is_object());
}

// A change whose write failed (a full disk) stays pending; the save at quit
// writes it once space is back.
TEST(StoreSave, FailedChangeStaysPendingAndIsWrittenAtQuit) {
    StoreDir d;
    FakeClock clock;
    HistoryManager hist(d.path("history.json"), clock.fn());
    hist.set_writer(&shared_file_writer());
    hist.add_to_history("vod", film(1));
    // Waits until film 1 is on disk, so that the folder made next blocks the write of film 2
    // alone.
    shared_file_writer().flush();
    ASSERT_TRUE(QDir(d.dir.path()).mkdir("history.json.tmp"));  // the disk is full
    hist.add_to_history("vod", film(2));
    shared_file_writer().flush();
    EXPECT_TRUE(hist.has_unsaved_changes());
    // A retry that fails must not clear the pending mark, or the save after space is back would
    // find nothing to do and film 2 would be lost.
    hist.save_pending();  // still full: still pending
    shared_file_writer().flush();
    EXPECT_TRUE(hist.has_unsaved_changes());

    ASSERT_TRUE(QDir(d.dir.path()).rmdir("history.json.tmp"));  // space is back
    hist.save_pending();  // as at quit
    shared_file_writer().flush();
    EXPECT_FALSE(hist.has_unsaved_changes());
    // A fresh store knows only the file, so finding film 2 in front of film 1 shows that the late
    // save wrote the whole list.
    HistoryManager next_start(d.path("history.json"));
    EXPECT_EQ(keys_of(next_start.get_history("vod")), QStringList({"2", "1"}));
}
