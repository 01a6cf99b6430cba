/*
 * Exercises the background file writer from two sides: direct writes to paths in a temporary
 * folder, and the history and favourites stores saving through it. Queued writes are checked after
 * flush() reports the queue done, while write_and_wait() hands its result straight back. Each test
 * declares the writer after the folder and before the stores that point at it, so the stores go
 * first, then the writer, then the folder.
 */
#include "core/file_writer.h"

#include "core/store_file.h"
#include "core/stores.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>
#include <mutex>
#include <vector>

using namespace orvu;

using orvu::test::read_all;

namespace {

FileWriter::Write write_of(const QString& path, const QByteArray& data, std::mutex* lock = nullptr) {
    FileWriter::Write w;
    w.path = path;
    w.data = data;
    w.lock = lock;
    return w;
}

TEST(FileWriter, QueuedWriteOfTheSameFileTakesTheNewestContentAndEveryCallerHearsTheResult) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.json");
    const QString b = dir.filePath("b.json");
    FileWriter writer;
    std::mutex hold;
    hold.lock();  // the first write waits on this lock, so the next ones queue behind it
    writer.write(write_of(b, "b0", &hold));
    std::vector<QByteArray> heard;
    // flush() can time out while a write is blocked, so writes run on another thread; callbacks
    // may too, hence the lock around heard.
    std::mutex heard_lock;
    for (const char* text : {"a1", "a2", "a3"}) {
        FileWriter::Write w = write_of(a, text);
        // text is captured by value: it points at a string literal, which outlives the loop.
        w.done = [&heard, &heard_lock, text](const SaveResult& r) {
            std::lock_guard<std::mutex> g(heard_lock);
            heard.push_back(QByteArray(text) + (r.ok ? ":ok" : ":failed"));
        };
        writer.write(std::move(w));
    }
    EXPECT_FALSE(writer.flush(50));  // still held
    hold.unlock();
    ASSERT_TRUE(writer.flush(5000));
    EXPECT_EQ(read_all(a), "a3");
    EXPECT_EQ(read_all(b), "b0");
    EXPECT_EQ(writer.writes_done(), 2u);  // one write for the three versions of a.json
    std::lock_guard<std::mutex> g(heard_lock);
    // a1 and a2 never reach the disk, yet their callbacks run with the result of the write that
    // replaced them.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](const QByteArray& h) { return h.endsWith(":ok"); }));
}

TEST(FileWriter, WriteAndWaitGivesTheFailureAndLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    FileWriter writer;
    const SaveResult missing_folder = writer.write_and_wait(write_of(dir.filePath("no/such/x.json"), "x"));
    EXPECT_FALSE(missing_folder.ok);
    EXPECT_FALSE(missing_folder.error.isEmpty());

    const QString path = dir.filePath("kept.json");
    ASSERT_TRUE(writer.write_and_wait(write_of(path, "old")).ok);
    // Without write permission on the folder, no file can be created in it or renamed over
    // kept.json.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const SaveResult read_only = writer.write_and_wait(write_of(path, "new"));
    // Restored before the checks, because the temporary folder cannot be emptied without it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_FALSE(read_only.ok);  // root writes anyway
    }
    if (!read_only.ok) {
        EXPECT_EQ(read_all(path), "old");
    }
}

TEST(FileWriter, StoreChangesReachTheFileInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    FileWriter writer;
    HistoryManager history(path);
    history.set_writer(&writer);
    history.add_to_history("vod", {{"stream_id", 1}, {"name", "Bir"}});
    history.add_to_history("vod", {{"stream_id", 2}, {"name", "İki"}});
    // A second reader sees both once the writer is done; load() of a store
    // on the same writer waits for it by itself.
    HistoryManager other(path);
    other.set_writer(&writer);
    other.load();
    const auto items = other.get_history("vod");
    // The newest entry comes first, so stream 2, added last, is at index 0.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["stream_id"], 2);
    EXPECT_EQ(items[1]["stream_id"], 1);
}

TEST(FileWriter, AFailedQueuedStoreSaveIsReported) {
    QTemporaryDir dir;
    FileWriter writer;
    SaveFailureNotice& notice = SaveFailureNotice::instance();
    // The notice is shared by the whole process: this drops a failure left by an earlier test, and
    // the reset at the end keeps this one from leaking.
    notice.reset_for_tests();
    FavoritesManager favourites(dir.filePath("gone/favorites.json"));
    favourites.set_writer(&writer);
    // True although the folder is missing: the save is only queued here, and its failure shows
    // after the flush.
    EXPECT_TRUE(favourites.toggle_favorite("vod", {{"stream_id", 7}}));
    ASSERT_TRUE(writer.flush(5000));
    EXPECT_TRUE(notice.has_failed());
    EXPECT_FALSE(favourites.save().ok);  // the waiting form gives the failure itself
    notice.reset_for_tests();
}

}  // namespace
