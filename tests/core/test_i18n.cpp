/*
 * Checks the translation tables, the filling of placeholders and the language choice kept in
 * settings.json. The fixture tests work in an application folder of their own and go through the
 * shared LanguageManager, which takes its starting language from the settings and saves a switch
 * through SettingsManager. Both are single shared instances, so a test that plays a new start has
 * to call reset_singletons() before it asks for the language again.
 */
#include "core/i18n.h"
#include "core/json_io.h"
#include "core/settings_manager.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

class I18nTest : public ::testing::Test {
protected:
    ScopedAppDir app;
    // Fetched at each call, so the fixture keeps no reference across a reset.
    LanguageManager& lang() { return LanguageManager::instance(); }
    // Reads the file from disk, not the values the store holds in memory. An unreadable file gives
    // a null value, on which at() throws, so the test fails there.
    ordered_json file_json() const {
        auto j = read_json_file(app.file_path("settings.json"));
        return j ? *j : ordered_json();
    }
};

// A set of names, so order and repetition do not count: "{n} / {total}" and "{total}: {n}, {n}"
// are equal. Each language can then order its sentence as it needs.
QSet<QString> placeholders(const QString& text) {
    QSet<QString> out;
    QRegularExpressionMatchIterator it = QRegularExpression("\\{([a-z_]+)\\}").globalMatch(text);
    while (it.hasNext())
        out.insert(it.next().captured(1));
    return out;
}

// 0 stands for a file that cannot be examined.
ino_t inode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(Translations, BothLanguagesHoldTheSameKeysAndPlaceholders) {
    const auto& table = TRANSLATIONS();
    ASSERT_EQ(table.size(), 2u);
    const TranslationTable& tr = table.at("tr");
    const TranslationTable& en = table.at("en");
    // Has to stop the test, since the loop uses one index for both tables and would read past the
    // end of the shorter one.
    ASSERT_EQ(tr.size(), en.size());
    EXPECT_GE(tr.size(), 262u);
    QSet<QString> seen;
    for (size_t i = 0; i < tr.size(); ++i) {
        const QString key = QString::fromUtf8(tr[i].first);
        SCOPED_TRACE(key.toStdString());
        // Compared by position: both tables have to list their keys in the same order, not just
        // hold the same ones.
        EXPECT_EQ(key, QString::fromUtf8(en[i].first));
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        // Lower-case words or digits joined by single underscores: nav_vod passes, nav__vod and
        // _nav do not.
        EXPECT_TRUE(QRegularExpression("^[a-z0-9]+(_[a-z0-9]+)*$").match(key).hasMatch());
        const QString t_tr = QString::fromUtf8(tr[i].second), t_en = QString::fromUtf8(en[i].second);
        EXPECT_FALSE(t_tr.isEmpty());
        EXPECT_FALSE(t_en.isEmpty());
        EXPECT_EQ(placeholders(t_tr), placeholders(t_en));
        // Every brace belongs to a placeholder.
        for (const QString& text : {t_tr, t_en}) {
            // A loose brace, or a field such as {N}, makes the brace count higher than the field
            // count. One of these is enough for fill_placeholders to leave the whole text
            // unfilled.
            const int fields = text.count(QRegularExpression("\\{[a-z_]+\\}"));
            EXPECT_EQ(text.count('{'), fields);
            EXPECT_EQ(text.count('}'), fields);
        }
    }
}

TEST_F(I18nTest, FreshDataDirSpeaksTurkish) {
    EXPECT_EQ(get_current_language(), "tr");
    EXPECT_EQ(t("nav_vod"), "Filmler");
    EXPECT_EQ(t("startup_preparing"), QString::fromUtf8("İçerikler yükleniyor..."));
    // Asking for the language must not create the settings file.
    EXPECT_FALSE(QFileInfo::exists(app.file_path("settings.json")));
}

TEST_F(I18nTest, StartingLanguageFromSettings) {
    struct Row { const char* file; const char* expected; };
    // Only a known code given as a string is taken; an unknown code, a number, a file that is not
    // an object and broken JSON all end in Turkish.
    const Row rows[] = {
        {R"({"language": "en"})", "en"},
        {R"({"language": "fr"})", "tr"},
        {R"({"language": 3})", "tr"},
        {R"([1])", "tr"},
        {"{broken", "tr"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // The starting language is read once, so each row needs new instances before its file is
        // looked at.
        ScopedAppDir::reset_singletons();
        ASSERT_TRUE(app.write_file("settings.json", r.file));
        EXPECT_EQ(get_current_language(), r.expected);
    }
}

TEST_F(I18nTest, LookupFallsBackToTheKeyItself) {
    lang().set_language("en");
    EXPECT_EQ(t("nav_vod"), "Movies");
    EXPECT_EQ(t("no_such_key"), "no_such_key");
    EXPECT_EQ(t("no_such_key", {{"n", 3}}), "no_such_key");
    // lookup_text reports an unknown key or language with an empty result; falling back to the key
    // is left to t().
    EXPECT_EQ(lookup_text("en", "no_such_key"), QString());
    EXPECT_EQ(lookup_text("de", "nav_vod"), QString());
}

TEST_F(I18nTest, Placeholders) {
    EXPECT_EQ(t("hero_seasons_count", {{"n", 3}}), "3 Sezon");
    EXPECT_EQ(t("hero_seasons_count"), "{n} Sezon");
    EXPECT_EQ(t("update_status_downloading", {{"percent", 45}, {"downloaded", "1.2 MB"}, {"total", "3.4 MB"}}),
              QString::fromUtf8("İndiriliyor: %45 (1.2 MB / 3.4 MB)"));
    EXPECT_EQ(t("lib_watched_at", {{"time", "dün"}}), "Son izlenme: {when}");  // field missing: unfilled
    // An argument without a field in the text is ignored, while a field without an argument stops
    // the filling.
    EXPECT_EQ(t("login_del_profile_confirm", {{"name", "Ev"}, {"unused", 1}}), "'Ev' profili silinsin mi?");
    EXPECT_EQ(t("history_clear_confirm_msg", {{"category", "Filmler"}, {"count", 12}}),
              QString::fromUtf8("\"Filmler\" geçmişindeki 12 kayıt kalıcı olarak silinecek. Bu işlem geri alınamaz."));
    lang().set_language("en");
    EXPECT_EQ(t("hero_seasons_count", {{"n", 3}}), "3 Seasons");
    EXPECT_EQ(t("update_status_downloading", {{"percent", 45}, {"downloaded", "1 MB"}, {"total", "2 MB"}}),
              "Downloading: %45 (1 MB / 2 MB)");
}

TEST(FillPlaceholders, FailedFillsReturnTheTextUnfilled) {
    const QVariantMap args{{"a", "X"}, {"b", 2}};
    struct Row { const char* text; const char* expected; };
    // All or nothing: one missing or malformed field gives back the original text, so "{a}
    // {missing}" keeps {a} as well, although a value for it was given.
    const Row rows[] = {
        {"{a} and {b}", "X and 2"},
        {"{a}{a}", "XX"},
        {"no fields", "no fields"},
        {"{a} {missing}", "{a} {missing}"},
        {"stray { brace {a}", "stray { brace {a}"},
        {"stray } brace {a}", "stray } brace {a}"},
        {"open {a", "open {a"},
        {"empty {}", "empty {}"},
        {"{a.b}", "{a.b}"},
        {"{{a}}", "{a}"},  // doubled braces stand for one
    };
    for (const Row& r : rows)
        EXPECT_EQ(fill_placeholders(r.text, args), r.expected) << r.text;
}

TEST_F(I18nTest, UnknownOrCurrentCodeChangesNothing) {
    QSignalSpy spy(&lang(), &LanguageManager::language_changed);
    lang().set_language("de");
    // Turkish is already current, so this is dropped before any signal or save.
    lang().set_language("tr");
    set_language("");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(get_current_language(), "tr");
    EXPECT_FALSE(QFileInfo::exists(app.file_path("settings.json")));
}

TEST_F(I18nTest, SwitchSavesAtomicallyAndSignalsOnce) {
    ASSERT_TRUE(SettingsManager::instance().set("audio.volume", 33));  // the file exists already
    // The old file still exists while its replacement is written, so the two cannot share an inode
    // number, and a changed number later proves a replacement.
    const ino_t before = inode_of(app.file_path("settings.json"));
    QSignalSpy spy(&lang(), &LanguageManager::language_changed);

    EXPECT_EQ(toggle_language(), "en");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "en");
    EXPECT_EQ(get_current_language(), "en");
    EXPECT_EQ(SettingsManager::instance().get("language"), "en");

    const ordered_json f = file_json();
    EXPECT_EQ(f.at("language"), "en");
    EXPECT_EQ(f.at("audio").at("volume"), 33);           // the rest of the file stays
    // ordered_json keeps the key order of the file; a sorted object would put audio first.
    EXPECT_EQ(f.begin().key(), "language");               // in its place
    EXPECT_NE(inode_of(app.file_path("settings.json")), before);  // replaced, not rewritten in place
    EXPECT_FALSE(QFileInfo::exists(app.file_path("settings.json.tmp")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(app.file_path("settings.json")).constData(), &st), 0);
    // The mask drops the file type bits; what remains lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(lang().toggle_language(), "tr");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(file_json().at("language"), "tr");

    // The choice survives a restart.
    lang().set_language("en");
    ScopedAppDir::reset_singletons();
    EXPECT_EQ(get_current_language(), "en");
    EXPECT_EQ(t("nav_settings"), "Settings");
}

TEST_F(I18nTest, TheChoiceIsWrittenByTheSettingsStoreAloneAndLandsOnceSpaceIsBack) {
    // The settings store is the one writer of settings.json. While its writes
    // fail (no room for the temporary file) nothing else writes the file; the
    // store's own retry writes the choice once space is back.
    lang();  // created in Turkish
    ASSERT_TRUE(SettingsManager::instance().set("audio.volume", 33));
    const QByteArray before = app.read_file("settings.json");
    // A short interval, so that the store's retry comes well within the wait below.
    SettingsManager::instance().set_retry_interval_for_tests(20);
    // A folder under the temporary file's name makes opening that file fail, even for root, whom
    // missing permissions would not stop.
    ASSERT_TRUE(QDir(app.path()).mkpath("settings.json.tmp"));
    lang().set_language("en");
    EXPECT_EQ(get_current_language(), "en");
    EXPECT_EQ(app.read_file("settings.json"), before);
    EXPECT_TRUE(SettingsManager::instance().has_unsaved_changes());
    // rmdir removes only an empty folder, so this also shows that nothing was put inside.
    ASSERT_TRUE(QDir(app.path()).rmdir("settings.json.tmp"));
    ASSERT_TRUE(orvu::test::wait_until([&] { return !SettingsManager::instance().has_unsaved_changes(); }));
    const ordered_json f = file_json();
    EXPECT_EQ(f.at("language"), "en");
    EXPECT_EQ(f.at("audio").at("volume"), 33);
}

TEST_F(I18nTest, PatchLeavesAFileThatIsNotAnObjectAlone) {
    // Called first so that the manager starts in Turkish, before the store holds "en".
    lang();
    ASSERT_TRUE(SettingsManager::instance().set("language", "en"));
    ASSERT_TRUE(app.write_file("settings.json", "[\"not\", \"settings\"]"));
    // Asks for the value the store already holds; the array put into the file in the meantime has
    // to survive that.
    lang().set_language("en");
    EXPECT_EQ(get_current_language(), "en");
    EXPECT_EQ(app.read_file("settings.json"), "[\"not\", \"settings\"]");
}
