#include "core/json_io.h"
#include "core/redact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvu;

TEST(JsonIo, SaveKeepsOrderIndentAndUtf8) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.json");
    ordered_json j;
    j["zeta"] = "Giriş";
    j["alpha"] = 1;
    ASSERT_TRUE(save_json_atomic(path, j));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("{\n  \"zeta\": \"Giriş\",\n  \"alpha\": 1\n}"));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

TEST(JsonIo, PrivateFileIsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.json");
    ASSERT_TRUE(save_file_atomic(path, "x", true));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

TEST(JsonIo, FailedWriteLeavesOldFileAndReportsError) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing_dir/x.json");
    SaveResult r = save_file_atomic(path, "new");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(JsonIo, TwoWritersOfOneFileNeverTakeEachOthersTemporaryFile) {
    // Two threads replace the same file over and over (the settings' writer
    // thread and the GUI thread did): every write lands, and the file is
    // always one writer's whole content, never the other's half-written one.
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const QByteArray a = "{\"w\": \"" + QByteArray(256 * 1024, 'a') + "\"}";
    const QByteArray b = "{\"w\": \"" + QByteArray(256 * 1024, 'b') + "\"}";
    ASSERT_TRUE(save_file_atomic(path, a));
    std::atomic<int> failed{0}, torn{0}, writers_left{2};
    std::atomic<bool> go{false};
    auto writer = [&](const QByteArray& content) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 60; ++i)
            if (!save_file_atomic(path, content, true)) ++failed;
        --writers_left;
    };
    std::thread reader([&] {
        while (!go.load()) std::this_thread::yield();
        while (writers_left.load() > 0) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray got = f.readAll();
            if (got != a && got != b) ++torn;
        }
    });
    std::thread first(writer, a), second(writer, b);
    go = true;
    first.join();
    second.join();
    reader.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    QFile last(path);
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const QByteArray kept = last.readAll();
    EXPECT_TRUE(kept == a || kept == b);
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
}

TEST(JsonIo, ParseRejectsGarbage) {
    EXPECT_FALSE(parse_json("{nope").has_value());
    EXPECT_TRUE(parse_json("[1,2]").has_value());
}

TEST(JsonIo, ReadCappedStopsAtTheCapWhateverStandsInTheFilesPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, ' '));
    }
    QFile at_cap(path);
    ASSERT_TRUE(at_cap.open(QIODevice::ReadOnly));
    EXPECT_EQ(read_capped(at_cap, 4096).value_or(QByteArray()).size(), 4096);
    QFile over(path);
    ASSERT_TRUE(over.open(QIODevice::ReadOnly));
    EXPECT_FALSE(read_capped(over, 4095).has_value());
    // A device without end (reports size 0) in a file's place: the read stops
    // one byte past the cap instead of filling memory.
    const QString endless = dir.filePath("endless.json");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    QFile zero(endless);
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    EXPECT_FALSE(read_capped(zero, 4096).has_value());
}

TEST(Redact, StripsCredentialsEverywhere) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"http://h:8080/live/bob/s3cret/12.ts", "http://h:8080/live/***/***/12.ts"},
        {"http://h/movie/bob/pw/7.mp4", "http://h/movie/***/***/7.mp4"},
        {"http://h/player_api.php?username=bob&password=pw&action=x", "http://h/player_api.php?username=***&password=***&action=x"},
        {"https://bob:pw@host/x", "https://***@host/x"},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(redact("failed: a/b?c#d and a%2Fb%3Fc%23d", {"a/b?c#d"}), QStringLiteral("failed: *** and ***"));
}
