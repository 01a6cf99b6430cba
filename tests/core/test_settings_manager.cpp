/*
 * Exercises the settings store against real files: defaults, typed reads, dotted-key changes,
 * loading of partial or damaged files, failed writes and concurrent reads. The store is a
 * singleton that loads when first used after a reset, so a test puts its settings.json in place
 * before it touches the store. Changes go into the in-memory tree, which is then written out
 * whole, and tests compare that tree with the file. The file writer and the damage notice are
 * shared too: tests flush the writer before they read a background write, and take the reports so
 * that none reach a later check. The last two tests cover the adult-category keywords and the
 * merge of loaded values over defaults.
 */
#include "core/file_writer.h"
#include "core/i18n.h"
#include "core/json_io.h"
#include "core/settings_manager.h"
#include "core/store_file.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

// gtest builds a new fixture for each test, so each one gets its own application folder. Nothing
// here touches the store up front, which leaves a test free to write settings.json before the
// first load.
class SettingsTest : public ::testing::Test {
protected:
    ScopedAppDir app;
    SettingsManager& store() { return SettingsManager::instance(); }
    QString settings_file() const { return app.file_path("settings.json"); }
    // Reads the file from disk, not the store's memory. An unreadable or missing file gives a null
    // value, so a comparison with an expected tree fails instead of passing by accident.
    ordered_json file_json() const {
        auto j = read_json_file(settings_file());
        return j ? *j : ordered_json();
    }
    // ordered_json iterates in insertion order, so comparing two of these lists checks the order
    // of the keys as well as their presence.
    std::vector<std::string> keys_of(const ordered_json& obj) const {
        std::vector<std::string> out;
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.push_back(it.key());
        return out;
    }
};

}  // namespace

TEST_F(SettingsTest, FreshTreeIsTheDefaultsAndNothingIsWritten) {
    EXPECT_EQ(store().get("subtitles.font_size"), 24);
    EXPECT_TRUE(store().get("auth.active_profile", "caller").is_null());  // stored null, not the default
    EXPECT_EQ(store().get("player").at("stream_format"), "ts");            // a section comes whole
    // A path that leads nowhere gives the caller's fallback, unlike the stored null above, which
    // counts as a value.
    EXPECT_EQ(store().get("nope.deeper", 7), 7);
    EXPECT_EQ(store().get("language.x", "d"), "d");                        // through a non-object
    EXPECT_EQ(store().tree(), DEFAULT_SETTINGS());
    // Loading and reading must not create the file; only a change does.
    EXPECT_FALSE(QFileInfo::exists(settings_file()));
}

TEST_F(SettingsTest, TypedReads) {
    EXPECT_TRUE(store().get_bool("subtitles.enabled", false));
    EXPECT_EQ(store().get_int("audio.volume", -1), 80);
    EXPECT_DOUBLE_EQ(store().get_double("player.playback_speed", 0.0), 1.0);
    // The integer 80 is accepted as a double, so a number kind that differs is converted and does
    // not count as a wrong type.
    EXPECT_DOUBLE_EQ(store().get_double("audio.volume", 0.0), 80.0);
    EXPECT_EQ(store().get_string("player.hw_acceleration"), "auto");
    // Wrong type or missing: the fallback.
    EXPECT_EQ(store().get_int("player.hw_acceleration", 5), 5);
    EXPECT_EQ(store().get_string("audio.volume", "x"), "x");
    // For a typed read a stored null is a wrong type and gives the fallback, whereas get() hands
    // the null back.
    EXPECT_FALSE(store().get_bool("auth.active_profile", false));
}

TEST_F(SettingsTest, FirstChangeWritesWholeTreeInDefaultsOrder) {
    QSignalSpy spy(&store(), &SettingsManager::setting_changed);
    ASSERT_TRUE(store().set("auth.active_profile", "Ev Şükrü İçin"));
    ASSERT_TRUE(store().set("zz_extra", 1));
    // One signal for each change, carrying the dotted key and then the new value.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "auth.active_profile");
    EXPECT_EQ(spy.at(0).at(1).toString(), QString::fromUtf8("Ev Şükrü İçin"));

    const QByteArray bytes = app.read_file("settings.json");
    // Indent 2, non-ASCII as it is.
    EXPECT_TRUE(bytes.startsWith("{\n  \"language\": \"tr\",\n  \"auth\": {\n    \"active_profile\": "));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\"Ev Şükrü İçin\"").toUtf8()));
    EXPECT_FALSE(bytes.contains("\\u"));
    // Defaults' key order, then further keys in the order first stored.
    std::vector<std::string> expected = keys_of(DEFAULT_SETTINGS());
    // A key the defaults don't know goes behind all of theirs: the tree starts as the defaults and
    // new keys are appended.
    expected.push_back("zz_extra");
    EXPECT_EQ(keys_of(file_json()), expected);
    EXPECT_EQ(keys_of(file_json().at("subtitles")), keys_of(DEFAULT_SETTINGS().at("subtitles")));
    // It holds the PIN: private, and no temporary left behind.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settings_file()).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(settings_file() + ".tmp"));
}

TEST_F(SettingsTest, EqualValueDoesNothing) {
    ASSERT_TRUE(store().set("audio.volume", 55));
    ASSERT_TRUE(QFile::remove(settings_file()));  // any further write would recreate it
    QSignalSpy spy(&store(), &SettingsManager::setting_changed);
    EXPECT_FALSE(store().set("audio.volume", 55));
    EXPECT_FALSE(store().set("audio.volume", 55.0));       // numbers compare by value
    // Equal to the default, which was not set by anyone: the comparison is with the current tree,
    // whatever the value's origin.
    EXPECT_FALSE(store().set("subtitles.color", "#ffffff"));
    EXPECT_FALSE(store().set("auth.active_profile", nullptr));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(settings_file()));
    // The refused 55.0 must not have replaced the stored 55, or the number would now be a float
    // and be written differently.
    EXPECT_TRUE(store().get("audio.volume").is_number_integer());  // not reassigned
}

TEST_F(SettingsTest, DottedKeysCreateWhatIsMissing) {
    ASSERT_TRUE(store().set("playback_ux.last_mode", "live"));
    const ordered_json ux = store().get("playback_ux");
    EXPECT_EQ(ux.at("last_mode"), "live");
    EXPECT_EQ(ux.at("resume_mode"), "ask");  // the section's defaults stay beside it
    // last_mode is not among the section's defaults, so it is appended after them.
    EXPECT_EQ(keys_of(ux).back(), "last_mode");

    // Neither "a" nor "b" exists yet; both are created as objects on the way to "c".
    ASSERT_TRUE(store().set("a.b.c", true));
    EXPECT_EQ(store().get("a"), ordered_json::parse(R"({"b": {"c": true}})"));
    // A value in the way is replaced by an object.
    ASSERT_TRUE(store().set("language.sub", 1));
    EXPECT_EQ(store().get("language"), ordered_json::parse(R"({"sub": 1})"));
    EXPECT_EQ(file_json().at("a").at("b").at("c"), true);
}

TEST_F(SettingsTest, PartialFileKeepsItsKeysOverTheDefaults) {
    ASSERT_TRUE(app.write_file("settings.json", R"({"audio": {"volume": 35, "eq": "rock"}, "mine": [1, 2]})"));
    EXPECT_EQ(store().get("audio.volume"), 35);
    // Missing from the file's audio section, so it comes from the defaults: sections are merged
    // key by key, not swapped whole.
    EXPECT_EQ(store().get("audio.muted"), false);
    EXPECT_EQ(store().get("audio.eq"), "rock");
    EXPECT_EQ(store().get("subtitles.font_size"), 24);
    ASSERT_TRUE(store().set("audio.muted", true));
    const ordered_json f = file_json();
    EXPECT_EQ(f.at("audio").at("volume"), 35);
    EXPECT_EQ(f.at("audio").at("eq"), "rock");
    EXPECT_EQ(f.at("mine"), ordered_json::parse("[1, 2]"));
    // The merged tree keeps the defaults' order and puts the file's own keys last, even though a
    // key was changed in between.
    EXPECT_EQ(keys_of(f).back(), "mine");
}

TEST_F(SettingsTest, SectionOfTheWrongTypeReplacesTheDefaults) {
    ASSERT_TRUE(app.write_file("settings.json", R"({"subtitles": 5})"));
    // The 5 from the file has taken the whole section's place, so the lookup runs into a
    // non-object and gives the caller's value, not the default 24.
    EXPECT_EQ(store().get("subtitles.font_size", "dflt"), "dflt");
    // The 5 is in the way and is replaced by an empty object first. The section then holds
    // font_size alone; its other defaults do not return within this run.
    ASSERT_TRUE(store().set("subtitles.font_size", 30));
    EXPECT_EQ(store().get("subtitles"), ordered_json::parse(R"({"font_size": 30})"));
}

TEST_F(SettingsTest, FilesThatAreNotAnObjectLoadAsDefaultsAndAreSetAside) {
    // Three of these are valid JSON of the wrong kind (array, string, null), one is broken and one
    // is empty. All five must end the same way.
    const QByteArray contents[] = {"[1, 2, 3]", "{broken", "", "\"text\"", "null"};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        // The copy of the previous round is removed so that the check below can only see the one
        // made from this content.
        QFile::remove(app.file_path("settings.json.broken"));
        ScopedAppDir::reset_singletons();
        ASSERT_TRUE(app.write_file("settings.json", content));
        EXPECT_EQ(store().tree(), DEFAULT_SETTINGS());
        EXPECT_EQ(app.read_file("settings.json.broken"), content);  // kept as it was
        // The repaired file is written through the shared writer, so the test waits for it before
        // reading the file back.
        shared_file_writer().flush();
        EXPECT_EQ(file_json(), DEFAULT_SETTINGS());  // and the file is whole again
        EXPECT_FALSE(store().has_unsaved_changes());
    }
    // The notice outlives the store's reset; reports left in it would show up in a later test.
    StoreDamageNotice::instance().take_reports();
}

TEST_F(SettingsTest, BrokenFileIsSetAsideAtStartAndWhatCanBeReadIsKept) {
    ASSERT_TRUE(app.write_file("settings.json", "{\"audio\": {\"volume\": 35,"));
    EXPECT_EQ(store().get("audio.volume"), 35);
    EXPECT_EQ(app.read_file("settings.json.broken"), "{\"audio\": {\"volume\": 35,");
    ASSERT_TRUE(store().set("audio.muted", true));
    // Only the volume could be read from the cut text, so the expected tree is the defaults with
    // that 35 and the change made just now.
    ordered_json expected = DEFAULT_SETTINGS();
    expected["audio"]["volume"] = 35;
    expected["audio"]["muted"] = true;
    EXPECT_EQ(file_json(), expected);
    EXPECT_FALSE(QFileInfo::exists(settings_file() + ".broken.2"));  // set aside once
    StoreDamageNotice::instance().take_reports();
}

namespace {

// A settings file as the program writes it with the parental lock on, its
// own PIN and a few choices of the user's; the parental lock's section is
// the file's last.
QByteArray user_settings_file() {
    ordered_json tree = DEFAULT_SETTINGS();
    tree["audio"]["volume"] = 35;
    tree["subtitles"]["font_size"] = 30;
    tree["parental_control"]["enabled"] = true;
    tree["parental_control"]["pin"] = "pbkdf2$1000$c2FsdA$aGFzaA";
    return dump_json(tree, 2);
}

// One damaged file and what must be left after loading it. lock_on and lock_unread are
// independent: a cut inside the lock's section can keep its switch and still lose other settings
// there, so both are true. A volume of 80 is the default, meaning that the file's 35 was not
// recovered.
struct DamageCase {
    const char* kind;
    QByteArray bytes;
    int recovered;        // settings taken back
    int volume;           // audio.volume afterwards
    bool lock_on;         // parental_control.enabled afterwards
    bool lock_unread;     // the notice says the lock's settings were lost
};

std::vector<DamageCase> damage_cases() {
    const QByteArray whole = user_settings_file();
    // The audio section is complete, then 300 arrays open and none closes. The volume is the one
    // setting that can be taken back, hence a count of 1.
    const std::string deep = "{\"audio\": {\"volume\": 35}, \"extra\": {\"a\": " + std::string(300, '[');
    // The counts follow from the whole file's 27 settings. Losing just the last brace loses none
    // of them, so the lock's section counts as read; the cut of 44 bytes loses two, which leaves
    // 25 and reports the lock.
    return {
        // Cut 44 bytes before its end: inside the lock's section, after its
        // switch and its PIN.
        {"cut 44 bytes before the end", whole.left(whole.size() - 44), 25, 35, true, true},
        {"cut at the last brace", whole.left(whole.size() - 1), 27, 35, true, false},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage", 18), 0, 80, false, true},
        {"0 bytes", QByteArray(), 0, 80, false, true},
        {"nested too deep", QByteArray::fromStdString(deep), 1, 35, false, true},
    };
}

}  // namespace

TEST_F(SettingsTest, DamagedFileAtStartKeepsWhatCanBeReadAndTellsTheLossInTheStartsNotice) {
    // The expected texts below are the Turkish ones, so the language is fixed before any message
    // is built.
    set_language(QStringLiteral("tr"));
    const QString kept = QDir::toNativeSeparators(settings_file() + ".broken");
    const QString intro = QStringLiteral(
        "Başlangıçta okunamayan bir veri dosyası bulundu; okunabilen kayıtlar geri alındı ve dosya yeniden yazıldı.");
    const QString lock_line = QStringLiteral(
        "Ebeveyn kilidinin ayarları okunamadı: kilit açıktıysa şimdi kapalı olabilir, PIN de varsayılana dönmüş "
        "olabilir. Ayarlar'daki Ebeveyn Kilidi sayfasından denetleyin.");
    for (const DamageCase& c : damage_cases()) {
        SCOPED_TRACE(c.kind);
        // Each round has to look like a first start: no earlier copy, no waiting reports, no
        // loaded store. The damaged file is written last, and the first read below loads it.
        QFile::remove(settings_file() + ".broken");
        StoreDamageNotice::instance().take_reports();
        ScopedAppDir::reset_singletons();
        ASSERT_TRUE(app.write_file("settings.json", c.bytes));

        EXPECT_EQ(store().get_int("audio.volume"), c.volume);
        EXPECT_EQ(store().get_bool("parental_control.enabled"), c.lock_on);
        // The PIN is checked only where the lock came back on; in the other cases the section was
        // lost and the PIN is the default.
        if (c.lock_on) EXPECT_EQ(store().get_string("parental_control.pin"), "pbkdf2$1000$c2FsdA$aGFzaA");
        EXPECT_EQ(app.read_file("settings.json.broken"), c.bytes);

        const std::vector<StoreDamage> reports = StoreDamageNotice::instance().take_reports();
        ASSERT_EQ(reports.size(), 1u);
        QString expected = intro + QStringLiteral("\nsettings.json: kurtarılan kayıt sayısı %1. Bozuk kopya şurada "
                                                  "saklanıyor: %2")
                                       .arg(c.recovered)
                                       .arg(kept);
        // The warning about the lock comes once, as a last line after the line about the file.
        if (c.lock_unread) expected += QLatin1Char('\n') + lock_line;
        EXPECT_EQ(store_damage_message(reports), expected);

        // Written whole again at once: the next start reads what was kept.
        shared_file_writer().flush();
        EXPECT_EQ(file_json(), store().tree());
        // A second start on the rewritten file must give the same values and raise no new report,
        // which shows that the repair itself is readable.
        ScopedAppDir::reset_singletons();
        EXPECT_EQ(store().get_int("audio.volume"), c.volume);
        EXPECT_EQ(store().get_bool("parental_control.enabled"), c.lock_on);
        EXPECT_FALSE(StoreDamageNotice::instance().has_reports());
    }
}

TEST_F(SettingsTest, InstallCopyIsReadOnlyWhenTheDataDirHasNone) {
    ASSERT_TRUE(app.write_file("settings.json", R"({"language": "en", "audio": {"volume": 12}})"));
    // From here on the install folder can't be written, and the returned folder is where the store
    // has to save.
    const QString data_dir = app.make_install_dir_read_only();
    EXPECT_EQ(store().settings_path(), QDir(data_dir).filePath("settings.json"));
    EXPECT_EQ(store().get("audio.volume"), 12);
    ASSERT_TRUE(store().set("audio.volume", 13));
    // The install copy must stay byte for byte as it was; the change goes to the data folder
    // alone.
    EXPECT_EQ(app.read_file("settings.json"), R"({"language": "en", "audio": {"volume": 12}})");
    const auto written = read_json_file(QDir(data_dir).filePath("settings.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at("audio").at("volume"), 13);
    // Only the volume was changed, yet the language is there too: the new file holds the whole
    // tree, including what came from the install copy.
    EXPECT_EQ(written->at("language"), "en");

    // Once the data directory has its own file, the install copy is not read.
    ScopedAppDir::reset_singletons();
    EXPECT_EQ(store().get("audio.volume"), 13);
}

TEST_F(SettingsTest, FailedSaveKeepsTheChangeAndRetriesWhole) {
    // A folder that has the temporary file's name can't be opened as a file, so each save fails
    // before it reaches settings.json.
    ASSERT_TRUE(QDir(app.path()).mkpath("settings.json.tmp"));  // blocks the temporary file
    QSignalSpy spy(&store(), &SettingsManager::setting_changed);
    // The result tells that the value changed, not that it was saved: the change holds in memory
    // and is signalled although the write fails.
    EXPECT_TRUE(store().set("audio.volume", 20));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store().get("audio.volume"), 20);
    EXPECT_FALSE(QFileInfo::exists(settings_file()));
    EXPECT_FALSE(store().save().ok);

    ASSERT_TRUE(QDir(app.path()).rmdir("settings.json.tmp"));
    EXPECT_TRUE(store().set("audio.muted", true));
    // The second change wrote the whole tree, so the volume that failed to land earlier is in the
    // file as well.
    EXPECT_EQ(file_json().at("audio").at("volume"), 20);
    EXPECT_EQ(file_json().at("audio").at("muted"), true);
}

// A full disk: the change whose write failed stays unsaved, and the save at
// quit (save_in_background, with nothing changed since) writes it once space
// is back.
TEST_F(SettingsTest, ChangeWhoseWriteFailedStaysPendingUntilItLands) {
    ASSERT_TRUE(QDir(app.path()).mkpath("settings.json.tmp"));  // no room for the temporary file
    EXPECT_TRUE(store().set("language", "en"));
    EXPECT_FALSE(QFileInfo::exists(settings_file()));
    EXPECT_TRUE(store().has_unsaved_changes());
    store().save_in_background();  // still no room: still pending
    shared_file_writer().flush();
    EXPECT_TRUE(store().has_unsaved_changes());

    ASSERT_TRUE(QDir(app.path()).rmdir("settings.json.tmp"));  // space is back
    store().save_in_background();  // as at quit
    // The save only queues the write; without the flush the checks below could run before the file
    // exists.
    shared_file_writer().flush();
    ASSERT_TRUE(QFileInfo::exists(settings_file()));
    EXPECT_EQ(file_json().at("language"), "en");
    EXPECT_FALSE(store().has_unsaved_changes());
    // Nothing more to write.
    const std::uint64_t writes = shared_file_writer().writes_done();
    // With nothing pending, this save must not queue anything, so the writer's count stays where
    // it was.
    store().save_in_background();
    shared_file_writer().flush();
    EXPECT_EQ(shared_file_writer().writes_done(), writes);
}

// A full disk, then space again: the store writes the change by itself
// within its retry interval, without another change or a quit.
TEST_F(SettingsTest, ChangeWhoseWriteFailedIsWrittenByItselfOnceSpaceIsBack) {
    store().set_retry_interval_for_tests(40);
    ASSERT_TRUE(QDir(app.path()).mkpath("settings.json.tmp"));  // no room for the temporary file
    EXPECT_TRUE(store().set("language", "en"));
    shared_file_writer().flush();
    // qWait keeps the event loop running, which timers need in order to fire. At 40 ms a try, 150
    // ms leaves room for about three.
    QTest::qWait(150);  // a few retries, all failing
    EXPECT_TRUE(store().has_unsaved_changes());
    EXPECT_FALSE(QFileInfo::exists(settings_file()));
    ASSERT_TRUE(QDir(app.path()).rmdir("settings.json.tmp"));  // space is back
    // Waits for both the file and the cleared flag, for up to five seconds, since the retry comes
    // at a moment the test does not control.
    EXPECT_TRUE(test::wait_until([&] { return QFileInfo::exists(settings_file()) && !store().has_unsaved_changes(); },
                                 5000));
    EXPECT_EQ(file_json().at("language"), "en");
    // Once written, no more tries.
    const std::uint64_t writes = shared_file_writer().writes_done();
    QTest::qWait(150);
    EXPECT_EQ(shared_file_writer().writes_done(), writes);
}

// The store must change a copy of its own. If it shared the defaults' tree, a user's font size
// would turn into the default for the rest of the process.
TEST_F(SettingsTest, ChangesNeverReachTheDefaults) {
    ASSERT_TRUE(store().set("subtitles.font_size", 36));
    EXPECT_EQ(DEFAULT_SETTINGS().at("subtitles").at("font_size"), 24);
}

TEST_F(SettingsTest, ReadersSeeWholeValuesWhileTheGuiThreadWrites) {
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Null until the first write lands. After that a list of n entries holds n each
                // time, such as [3, 3, 3]; a read that mixed two writes would show entries that
                // differ from the length.
                const ordered_json list = store().get("player.list");
                // Every written list holds its own length n times.
                if (!list.is_null()) {
                    if (!list.is_array() || list.empty()) { ++bad; continue; }
                    for (const auto& v : list)
                        if (v != list.size()) ++bad;
                }
                // This key is not written during the test, so any other answer means that a read
                // was disturbed by a write to its neighbour.
                if (store().get_string("player.stream_format") != "ts") ++bad;
                // The answer is not used; the call is here to run the category check alongside the
                // writes.
                store().is_adult_category("XXX Live");
                ++reads;
            }
        });
    }
    for (int n = 1; n <= 40; ++n)
        store().set("player.list", ordered_json(std::vector<int>(n, n)));
    while (reads.load() < 1000) std::this_thread::yield();
    // The readers use this function's local variables by reference, so they are stopped and joined
    // before the results are read and the variables go away.
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(store().get("player.list").size(), 40u);
}

TEST(AdultCategory, Keywords) {
    // Size, first and last entry together reveal a keyword that was added, dropped or moved at
    // either end.
    EXPECT_EQ(ADULT_KEYWORDS().size(), 14);
    EXPECT_EQ(ADULT_KEYWORDS().front(), "adult");
    EXPECT_EQ(ADULT_KEYWORDS().back(), QString::fromUtf8("yetişkin"));
    struct Row { const char* name; bool adult; };
    const Row rows[] = {
        {"Yetişkin Filmler", true},
        {"XXX Live", true},
        {"Essex News", true},  // holds "sex"
        {"YETİŞKİN", true},    // Turkish capitals fold to "yetişkin"
        {"Yetişkin", true},
        {"yetişkin", true},
        {"YETIŞKIN", true},    // upper-cased without the dotted İ
        {"yeti\xCC\x87şki\xCC\x87n", true},  // the dots above written apart
        {"YETİŞKİN +18", true},
        {"  NSFW  ", true},
        {"For Adults Only", true},
        {"Belgesel", false},
        {"", false},
    };
    // This test has no fixture, so it sets up its own application folder before it uses the
    // singleton.
    ScopedAppDir app;
    for (const Row& r : rows)
        EXPECT_EQ(SettingsManager::instance().is_adult_category(QString::fromUtf8(r.name)), r.adult) << r.name;
}

TEST(DeepMerge, NestedObjectsMergeOtherValuesReplace) {
    const ordered_json defaults = ordered_json::parse(R"({"a": {"x": 1, "y": 2}, "b": {"z": 3}, "c": 4})");
    const ordered_json loaded = ordered_json::parse(R"({"a": {"y": 9, "w": 0}, "b": null, "new": true})");
    // Comparing the text checks the order too: "w" and "new" come after the defaults' keys. In "a"
    // the 9 replaces 2 while "x" stays, and the null replaces the whole of "b" instead of being
    // skipped.
    EXPECT_EQ(deep_merge(defaults, loaded).dump(),
              R"({"a":{"x":1,"y":9,"w":0},"b":null,"c":4,"new":true})");
    // Loaded data that is not an object has nothing to merge and leaves the defaults as they are.
    EXPECT_EQ(deep_merge(defaults, ordered_json::array()), defaults);
}
