// Unreadable store files: kept aside before the first write over them, never
// overwritten by a later unreadable copy, flagged for the account sync; and
// failed saves reported once.
#include "core/json_io.h"
#include "core/settings_manager.h"
#include "core/store_file.h"
#include "core/stores.h"
#include "support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvu;

namespace {

struct Unreadable {
    const char* name;
    QByteArray bytes;  // empty with |folder|: a folder stands in the file's place
    bool folder = false;
};

std::vector<Unreadable> unreadable_files() {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    return {
        {"truncated", QByteArray(R"({"vod": [{"id": 1, "name": "Film 1"}, {"id": 2, "na)")},
        {"garbage", QByteArray("\x00\xff{{ not json", 14)},
        {"deep", QByteArray::fromStdString("{\"vod\":" + deep + "}")},
        {"folder", QByteArray(), true},
    };
}

void put(const QString& path, const Unreadable& u) {
    if (u.folder) {
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(u.bytes);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The unreadable original sits at |kept|, unchanged.
void expect_kept(const QString& kept, const Unreadable& u) {
    if (u.folder) {
        EXPECT_TRUE(QFileInfo(kept).isDir()) << kept.toStdString();
    } else {
        EXPECT_EQ(read(kept), u.bytes) << kept.toStdString();
    }
}

ordered_json film(int id) { return {{"id", id}, {"name", "Film"}, {"type", "vod"}}; }

// Bytes this process has read so far, on all its threads.
qint64 bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string field;
    qint64 value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return -1;
}

bool is_fifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

TEST(StoreFile, UnreadableFavouritesAndHistorySurviveAsBrokenCopies) {
    for (const Unreadable& u : unreadable_files()) {
        SCOPED_TRACE(u.name);
        QTemporaryDir dir;
        const QString fav_path = dir.filePath("favorites.json");
        const QString hist_path = dir.filePath("history.json");
        put(fav_path, u);
        put(hist_path, u);

        FavoritesManager fav(fav_path);
        HistoryManager hist(hist_path);
        EXPECT_TRUE(fav.read_failed());
        EXPECT_TRUE(hist.read_failed());
        // Set aside at the load already; what could still be read of it (the
        // whole first film of the truncated file) is there.
        expect_kept(fav_path + ".broken", u);
        expect_kept(hist_path + ".broken", u);
        const bool truncated = std::string(u.name) == "truncated";
        EXPECT_EQ(fav.get_favorites_count("vod"), truncated ? 1 : 0);
        EXPECT_EQ(hist.get_history_count("vod"), truncated ? 1 : 0);

        fav.toggle_favorite("vod", film(7));
        hist.add_to_history("vod", film(7));
        expect_kept(fav_path + ".broken", u);
        expect_kept(hist_path + ".broken", u);
        // The new files are whole and hold the change (the history newest first).
        const ordered_json fav_file = ordered_json::parse(read(fav_path).toStdString());
        const ordered_json hist_file = ordered_json::parse(read(hist_path).toStdString());
        EXPECT_EQ(fav_file["vod"].back()["id"], 7);
        EXPECT_EQ(hist_file["vod"][0]["id"], 7);
        EXPECT_EQ(fav_file["vod"].size(), truncated ? 2u : 1u);

        // Later saves do not move anything again.
        fav.toggle_favorite("vod", film(8));
        EXPECT_FALSE(QFileInfo::exists(fav_path + ".broken.2"));
        // Still flagged: memory did not start from what the user had.
        EXPECT_TRUE(fav.read_failed());
    }
}

TEST(StoreFile, AnOlderBrokenCopyIsNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.json");
    for (int run = 1; run <= 3; ++run) {
        put(path, {"run", QByteArray("{broken run ") + QByteArray::number(run)});
        FavoritesManager fav(path);
        fav.toggle_favorite("vod", film(run));
    }
    EXPECT_EQ(read(path + ".broken"), "{broken run 1");
    EXPECT_EQ(read(path + ".broken.2"), "{broken run 2");
    EXPECT_EQ(read(path + ".broken.3"), "{broken run 3");
    // A readable file is replaced as usual, without a copy.
    FavoritesManager fav(path);
    EXPECT_FALSE(fav.read_failed());
    fav.toggle_favorite("vod", film(9));
    EXPECT_FALSE(QFileInfo::exists(path + ".broken.4"));
}

TEST(StoreFile, MissingFileIsNoFailure) {
    QTemporaryDir dir;
    FavoritesManager fav(dir.filePath("favorites.json"));
    EXPECT_FALSE(fav.read_failed());
    fav.toggle_favorite("vod", film(1));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("favorites.json.broken")));
}

TEST(StoreFile, UnreadableSettingsAreKeptWithNumbersToo) {
    test::ScopedAppDir app;
    for (int run = 1; run <= 2; ++run) {
        test::ScopedAppDir::reset_singletons();
        ASSERT_TRUE(app.write_file("settings.json", QByteArray("{\"audio\": ") + QByteArray::number(run)));
        ASSERT_TRUE(SettingsManager::instance().set("audio.volume", 40 + run));
    }
    EXPECT_EQ(app.read_file("settings.json.broken"), "{\"audio\": 1");
    EXPECT_EQ(app.read_file("settings.json.broken.2"), "{\"audio\": 2");

    // Deep nesting at start: defaults, no crash, the file kept at the first change.
    test::ScopedAppDir::reset_singletons();
    const std::string deep = "{\"audio\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    ASSERT_TRUE(app.write_file("settings.json", QByteArray::fromStdString(deep)));
    EXPECT_EQ(SettingsManager::instance().get("audio.volume"), 80);
    ASSERT_TRUE(SettingsManager::instance().set("audio.volume", 10));
    EXPECT_EQ(app.read_file("settings.json.broken.3").size(), int(deep.size()));
    test::ScopedAppDir::reset_singletons();
}

TEST(StoreFile, FilesPastTheSizeCapAreUnreadableWithoutBeingRead) {
    // Valid JSON padded with blanks to one byte past the cap: read whole, it
    // would parse; it is refused on its size and kept aside like a broken file.
    test::ScopedAppDir app;
    const QString fav_path = app.file_path("favorites.json");
    {
        QFile f(fav_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray head = R"({"vod": [{"id": 3, "name": "Film", "type": "vod"}]})";
        f.write(head);
        const QByteArray blanks(1 << 20, ' ');
        qint64 left = LOCAL_FILE_MAX_BYTES + 1 - head.size();
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, blanks.size());
            ASSERT_EQ(f.write(blanks.constData(), n), n);
            left -= n;
        }
    }
    const qint64 size = QFileInfo(fav_path).size();
    ASSERT_EQ(size, LOCAL_FILE_MAX_BYTES + 1);

    const StoreRead read = read_store_json(fav_path);
    EXPECT_EQ(read.outcome, StoreReadOutcome::Unreadable);
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_FALSE(read_json_file(fav_path).has_value());
    {
        FavoritesManager fav(fav_path);
        EXPECT_TRUE(fav.read_failed());
        EXPECT_EQ(fav.get_favorites_count("vod"), 0);
        fav.toggle_favorite("vod", film(7));
    }
    EXPECT_EQ(QFileInfo(fav_path + ".broken").size(), size);

    // The same file as settings.json: defaults, and kept aside at the first change.
    ASSERT_TRUE(QFile::rename(fav_path + ".broken", app.file_path("settings.json")));
    test::ScopedAppDir::reset_singletons();
    EXPECT_EQ(SettingsManager::instance().get("audio.volume"), 80);
    ASSERT_TRUE(SettingsManager::instance().set("audio.volume", 10));
    EXPECT_EQ(QFileInfo(app.file_path("settings.json.broken")).size(), size);
    test::ScopedAppDir::reset_singletons();
}

TEST(StoreFile, FailedSavesAreReportedOnce) {
    SaveFailureNotice& notice = SaveFailureNotice::instance();
    notice.reset_for_tests();
    QSignalSpy spy(&notice, &SaveFailureNotice::save_failed);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("favorites.json.tmp"));  // the temporary file cannot be written
    ASSERT_TRUE(QDir(dir.path()).mkdir("history.json.tmp"));
    FavoritesManager fav(dir.filePath("favorites.json"));
    HistoryManager hist(dir.filePath("history.json"));
    EXPECT_FALSE(notice.has_failed());
    EXPECT_TRUE(fav.toggle_favorite("vod", film(1)));  // memory changes, the save fails
    fav.toggle_favorite("vod", film(2));
    hist.add_to_history("vod", film(1));
    EXPECT_TRUE(notice.has_failed());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), dir.filePath("favorites.json"));
    EXPECT_TRUE(notice.claim_telling());
    EXPECT_FALSE(notice.claim_telling());
    notice.reset_for_tests();
}

TEST(StoreFile, ADeviceOrAPipeInAStoresPlaceIsRefusedUnread) {
    // /dev/zero never ends and a pipe without writer never answers: neither
    // is read (nor waited for); both count as unreadable and are kept aside
    // before the first write, as a broken file is.
    struct Case {
        const char* name;
        bool pipe;
    };
    for (const Case& c : {Case{"device", false}, Case{"pipe", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("favorites.json");
        const QByteArray native = QFile::encodeName(path);
        if (c.pipe)
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));

        const qint64 before = bytes_read_so_far();
        ASSERT_GE(before, 0);
        std::promise<bool> loaded;
        std::future<bool> outcome = loaded.get_future();
        std::thread reader([&path, &loaded] {
            FavoritesManager fav(path);
            const bool failed = fav.read_failed();
            fav.toggle_favorite("vod", film(7));
            loaded.set_value(failed);
        });
        if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the store waits for the pipe";
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);  // lets the reader go on
            if (fd >= 0) ::close(fd);
        }
        reader.join();
        EXPECT_TRUE(outcome.get());
        EXPECT_LT(bytes_read_so_far() - before, 1 << 20);

        const QString kept = path + ".broken";
        if (c.pipe)
            EXPECT_TRUE(is_fifo(kept));
        else
            EXPECT_EQ(QFileInfo(kept).symLinkTarget(), QStringLiteral("/dev/zero"));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(ordered_json::parse(read(path).toStdString())["vod"][0]["id"], 7);
    }
}

// What can still be read of a torn store file: whole entries up to the
// fault, on the levels that may be partial; nothing from what is not an
// object; never a half entry.
TEST(Salvage, KeepsWholeEntriesUpToTheFault) {
    struct Case {
        const char* text;
        int partial_levels;
        const char* salvaged;
    };
    const Case cases[] = {
        {R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "na)", 2, R"({"vod":[{"id":1,"name":"A"}]})"},
        {R"({"vod": [{"id": 1}], "series": [{"id": 7}, {"id": 8}], "live": [{"id")", 2,
         R"({"vod":[{"id":1}],"series":[{"id":7},{"id":8}],"live":[]})"},
        {R"({"vod": [{"id": 1, "tags": ["a", "b")", 2, R"({"vod":[]})"},
        {R"({"vod": [{"id": 1}] x "series": []})", 2, R"({"vod":[{"id":1}]})"},  // a stray byte
        {R"({"Ev": {"url": "u"}, "Is": {"url": "v", "pass)", 1, R"({"Ev":{"url":"u"}})"},
        {R"({"Ev": {"url": "u"}, "Is": {"url": "v", "pass)", 0, R"({})"},
        {R"({"vod": [1, 2]} trailing)", 2, R"({"vod":[1,2]})"},
        {R"([{"id": 1}])", 2, R"({})"},
        {"\xff\xfe garbage", 2, R"({})"},
        {"", 2, R"({})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(salvage_json_object(QByteArray(c.text), c.partial_levels).dump(), std::string(c.salvaged)) << c.text;
    // Nested past the depth limit: what came before the limit, and the
    // partial levels of what was open.
    const std::string deep = R"({"vod": [{"id": 1}], "x": )" + std::string(100000, '[');
    EXPECT_EQ(salvage_json_object(QByteArray::fromStdString(deep), 2).dump(), R"({"vod":[{"id":1}],"x":[]})");
}
