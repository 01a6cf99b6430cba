/*
 * Checks where the program keeps its data, which server addresses it uses and how it compares
 * version numbers. Most of the tests work in a temporary install folder that replaces the real one
 * for a scope, and ask for the paths or addresses again after each change of the folder, the
 * environment or the files in it. Environment variables and the development-run answer are state
 * of the whole process, so small guard objects set them and put them back when a scope ends. The
 * address tests build on the data folder rules, since the override files are looked for in the
 * data folder before the install folder.
 */
#include "core/version.h"
#include "support/temp_app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

// Sets or clears an environment variable for one scope.
class EnvGuard {
public:
    // Whether the variable existed is kept apart from its value, because an empty variable and a
    // missing one both read as an empty array but must be restored differently.
    explicit EnvGuard(const char* name) : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {}
    ~EnvGuard() {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    void set(const QString& value) { qputenv(_name, QFile::encodeName(value)); }
    void unset() { qunsetenv(_name); }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used below
    // do.
    const char* _name;
    bool _had;
    QByteArray _old;
};

// Development-run answer forced for one scope.
struct DevRun {
    // The override takes 1 for a development run and 0 for a packaged one; the destructor's -1
    // lifts the forced answer. An earlier override is not remembered, so these guards are not for
    // nesting.
    explicit DevRun(bool on) { set_development_run_override(on ? 1 : 0); }
    ~DevRun() { set_development_run_override(-1); }
};

}  // namespace

TEST(Version, Identity) {
    EXPECT_STREQ(APP_NAME, "orvu Player");
    EXPECT_STREQ(APP_VERSION, "1.0.12");
}

TEST(Version, AppDirOverrideAndReset) {
    {
        // The inner block ends the override before the last check, which needs the real program
        // folder back.
        ScopedAppDir app;
        EXPECT_EQ(get_app_dir(), app.path());
    }
    EXPECT_EQ(get_app_dir(), QCoreApplication::applicationDirPath());
}

TEST(DataDir, WritableInstallDirIsTheDataDirAndLeavesNoProbe) {
    // A fresh ScopedAppDir counts as portable, so its own folder is the data folder until
    // make_not_portable() or a failing probe changes that.
    ScopedAppDir app;
    EXPECT_EQ(get_user_data_dir(), app.path());
    EXPECT_FALSE(QFileInfo::exists(app.file_path(".write_test")));
}

TEST(DataDir, WritableInstallDirWithoutTheMarkerIsNotTheDataDir) {
    // A development build's bin folder, or an install in the user's home: the
    // data goes to the per-user folder, so that removing the build or the
    // install leaves it.
    QTemporaryDir xdg;
    EnvGuard g_local("LOCALAPPDATA"), g_xdg("XDG_DATA_HOME");
    // LOCALAPPDATA is asked before XDG_DATA_HOME, so it has to be out of the way for the XDG
    // folder to decide.
    g_local.unset();
    g_xdg.set(xdg.path());
    ScopedAppDir app;
    app.make_not_portable();
    const QString expected = QDir(xdg.path()).filePath("orvu Player");
    EXPECT_EQ(get_user_data_dir(), expected);
    EXPECT_FALSE(QFileInfo::exists(app.file_path(".write_test")));
    // The marker as a folder does not count.
    QDir(app.path()).mkpath(PORTABLE_MARKER);
    EXPECT_EQ(get_user_data_dir(), expected);
}

TEST(DataDir, FallbackFolderUnderEachBase) {
    // The install directory refuses the probe in every row; the rows differ in
    // which environment decides the per-user base.
    QTemporaryDir home, local, xdg;
    EnvGuard g_local("LOCALAPPDATA"), g_xdg("XDG_DATA_HOME"), g_home("HOME");
    // HOME points to a temporary folder because the last two rows create .local/share under it,
    // which must not happen in the real home.
    g_home.set(home.path());
    struct Row {
        const char* name;
        QString local;  // "-" = unset
        QString xdg;
        QString expected_base;
    };
    // An empty QString sets the variable to an empty value while "-" removes it, and both must
    // lead on to the next base. A relative XDG path such as rel/dir is passed over like a missing
    // one.
    const std::vector<Row> rows = {
        {"localappdata", local.path(), xdg.path(), local.path()},
        {"localappdata empty -> xdg", QString(), xdg.path(), xdg.path()},
        {"localappdata unset -> xdg", "-", xdg.path(), xdg.path()},
        {"nothing set -> ~/.local/share", "-", "-", home.filePath(".local/share")},
        {"relative xdg ignored", "-", "rel/dir", home.filePath(".local/share")},
    };
    ScopedAppDir app;
    // A folder of that name keeps the probe from opening its file. Unlike permission bits, this
    // also holds when the tests run as root.
    QDir(app.path()).mkpath(".write_test");  // probe file name taken by a folder
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both variables are set or removed in each row, since the values of the row before are
        // still in the environment.
        if (row.local == "-") g_local.unset(); else g_local.set(row.local);
        if (row.xdg == "-") g_xdg.unset(); else g_xdg.set(row.xdg);
        const QString expected = QDir(row.expected_base).filePath("orvu Player");
        EXPECT_EQ(get_user_data_dir(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());  // created with its parents
    }
}

// The answer must follow the folder's present state, so the test goes from read-only to writable
// and back and expects the matching folder each time. A result cached at the first call would fail
// at the second.
TEST(DataDir, ProbeIsRepeatedOnEveryCall) {
    ScopedAppDir app;
    const QString fallback = app.make_install_dir_read_only();
    EXPECT_EQ(get_user_data_dir(), fallback);
    // The per-user folder holds private files: only its user may open it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fallback).constData(), &st), 0);
    // The mask leaves the permission bits and drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    app.make_install_dir_writable();
    EXPECT_EQ(get_user_data_dir(), app.path());
    app.make_install_dir_read_only();
    EXPECT_EQ(get_user_data_dir(), fallback);
}

TEST(DataDir, MissingInstallDirFallsBack) {
    ScopedAppDir app;
    const QString fallback = app.make_install_dir_read_only();
    // Nothing creates gone/away, so the probe has no folder to write in. The expected fallback was
    // taken before the override moved the install folder.
    set_app_dir_override(app.file_path("gone/away"));
    EXPECT_EQ(get_user_data_dir(), fallback);
}

TEST(DataDir, ConcurrentProbesDoNotDisturbEachOther) {
    ScopedAppDir app;
    // The threads only count wrong answers, 400 calls in all, and the main thread judges the sum.
    // The counter is atomic because all eight threads may raise it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (get_user_data_dir() != app.path())
                    ++wrong;
        });
    }
    // The threads use app and wrong by reference, so they must be joined before the result is read
    // and before either goes out of scope.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(QFileInfo::exists(app.file_path(".write_test")));
}

TEST(Endpoints, BuiltInAddressesAreTheBuildSettings) {
    // Empty unless the build names the maker's addresses (ORVU_STATUS_URL, ...).
    EXPECT_EQ(get_embedded_remote_url(), QString::fromUtf8(ORVU_BUILT_STATUS_URL));
    EXPECT_EQ(get_embedded_update_url(), QString::fromUtf8(ORVU_BUILT_UPDATE_URL));
    EXPECT_EQ(get_embedded_account_url(), QString::fromUtf8(ORVU_BUILT_ACCOUNT_API_URL));
}

TEST(Endpoints, UnscrambleRoundTripAndFailures) {
    const QString address = QString::fromUtf8("https://örnek.example/status?x=1");
    // The ö takes two bytes in UTF-8, so the round trip also covers text beyond ASCII.
    EXPECT_EQ(unscramble_address(scramble_address(address, 0x37), 0x37), address);
    EXPECT_NE(scramble_address(address, 0x37), address.toUtf8().toBase64());  // not plain Base64
    EXPECT_EQ(unscramble_address("%%%not base64%%%", 0x37), QString());
    // 0xFF alone is not UTF-8.
    const QByteArray bad_utf8 = QByteArray(1, char(0xFF ^ 0x37)).toBase64();
    // The byte stored is 0xFF ^ 0x37 = 0xC8, which is proper Base64 input. Decoding therefore
    // succeeds and gives 0xFF back, and it is the text step that fails, with the same empty result
    // as bad Base64.
    EXPECT_EQ(unscramble_address(bad_utf8, 0x37), QString());
}

TEST(Endpoints, DevelopmentOverrides) {
    // Files: data dir config.json, data dir settings.json, install config.json,
    // install settings.json. Each row writes some of them; the first file that
    // sets the key wins.
    struct Row {
        const char* name;
        QByteArray data_config, data_settings, app_config, app_settings;
        QString expected;  // empty = the built-in address
    };
    const QByteArray hit_a = R"({"update_url": "http://a.test/u", "remote_status_url": "http://a.test/s"})";
    const QByteArray hit_b = R"({"update_url": "http://b.test/u", "remote_status_url": "http://b.test/s"})";
    const QByteArray hit_c = R"({"update_url": "http://c.test/u", "remote_status_url": "http://c.test/s"})";
    const QByteArray hit_d = R"({"update_url": "http://d.test/u", "remote_status_url": "http://d.test/s"})";
    const QByteArray empty_value = R"({"update_url": "", "remote_status_url": ""})";
    const std::vector<Row> rows = {
        {"data config wins", hit_a, hit_b, hit_c, hit_d, "a"},
        {"data settings before install", {}, hit_b, hit_c, hit_d, "b"},
        {"empty value passed over", empty_value, hit_b, {}, {}, "b"},
        {"broken file passed over", "{oops", {}, hit_c, {}, "c"},
        {"list passed over", "[1,2]", {}, {}, hit_d, "d"},
        {"non-text value passed over", R"({"update_url": 5, "remote_status_url": true})", {}, {}, hit_d, "d"},
        {"no file sets it", R"({"language": "tr"})", {}, {}, {}, ""},
    };
    DevRun dev(true);
    // Each row gets a fresh folder, so no file of an earlier row can answer for it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedAppDir app;
        // A read-only install folder makes the data folder a separate one; otherwise the two would
        // be the same and four files could not be told apart.
        const QString data_dir = app.make_install_dir_read_only();
        // QFile does not create missing parent folders, and nothing has asked for the data folder
        // yet.
        QDir().mkpath(data_dir);
        auto put = [](const QString& path, const QByteArray& bytes) {
            // A {} in a row is a null array and means that the file does not exist, which differs
            // from a file without content.
            if (bytes.isNull()) return;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        put(QDir(data_dir).filePath("config.json"), row.data_config);
        put(QDir(data_dir).filePath("settings.json"), row.data_settings);
        put(app.file_path("config.json"), row.app_config);
        put(app.file_path("settings.json"), row.app_settings);
        if (row.expected.isEmpty()) {
            EXPECT_EQ(get_update_url(), get_embedded_update_url());
            EXPECT_EQ(get_remote_status_url(), get_embedded_remote_url());
        } else {
            EXPECT_EQ(get_update_url(), "http://" + row.expected + ".test/u");
            EXPECT_EQ(get_remote_status_url(), "http://" + row.expected + ".test/s");
        }
    }
}

TEST(Endpoints, PackagedProgramIgnoresOverrides) {
    DevRun packaged(false);
    ScopedAppDir app;
    // The folder is writable and portable, so this is the config.json a development run would read
    // first, with both keys set.
    ASSERT_TRUE(app.write_file("config.json", R"({"update_url": "http://a.test/u", "remote_status_url": "http://a.test/s"})"));
    EXPECT_EQ(get_update_url(), get_embedded_update_url());
    EXPECT_EQ(get_remote_status_url(), get_embedded_remote_url());
}

TEST(VersionCompare, ParseVersion) {
    using V = QVector<long long>;
    // Each run of digits becomes one number and the text between them is dropped, so
    // "1.0.12-beta2" has a fourth part of 2. A text without digits gives a single 0, never an
    // empty list.
    EXPECT_EQ(parse_version("v1.2.0"), (V{1, 2, 0}));
    EXPECT_EQ(parse_version("1.0.12-beta2"), (V{1, 0, 12, 2}));
    EXPECT_EQ(parse_version(""), (V{0}));
    EXPECT_EQ(parse_version("beta"), (V{0}));
    EXPECT_EQ(parse_version("V007.10"), (V{7, 10}));
}

TEST(VersionCompare, IsVersionOutdated) {
    struct Row { const char* current; const char* remote; bool outdated; };
    const Row rows[] = {
        {"1.0.12", "1.0.12.1", true},
        {"1.0.12", "v1.0.12", false},
        {"1.0.12", "1.0.12.0", false},
        {"1.1.0", "1.1.0", false},
        {"2.0.0", "1.9.9", false},
        {"1.0.12", "", false},
        {"", "0.0.1", true},
        {"1.0.9", "1.0.10", true},   // numbers, not text
        {"1.0.12", "1.0.12-beta2", true},
        {"1.2", "1.10", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(is_version_outdated(r.current, r.remote), r.outdated) << r.current << " vs " << r.remote;
}
