// Saved provider profiles: choice of the automatic sign-in profile, reading
// profiles.json, and the re-read-before-write rule of every save.
#include "core/profiles.h"

#include "support/temp_app_dir.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvu;

namespace {

// Ev carries blanks around its url, username and password, while Ofis has none, so the same data
// serves the trimming test and the write tests. File order is Ev, then Ofis.
ordered_json two_profiles() {
    return ordered_json::parse(R"({
        "Ev":   {"name": "Ev",   "url": " http://a.example:80 ", "username": " ali ", "password": " p1 "},
        "Ofis": {"name": "Ofis", "url": "http://b.example",      "username": "veli",  "password": "p2"}
    })");
}

// Parses what is on disk in the test's own directory without going through load_profiles(), so the
// write tests check the saved file and not a loader's view of it.
ordered_json read_profiles_file(const test::ScopedAppDir& dir) {
    return parse_profiles(dir.read_file(QString::fromLatin1(PROFILES_FILE_NAME)));
}

// ordered_json iterates in insertion order, so the result shows the order of the profiles in the
// file. Comparing this vector checks names and places at once.
std::vector<std::string> keys_of(const ordered_json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Gives just the permission bits; the mask drops the file type that st_mode also holds. A failed
// stat gives 0, which cannot equal an expected mode such as 0600, so a missing file fails the
// check.
mode_t file_mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

}  // namespace

// ---- automatic sign-in profile -------------------------------------------------

struct CandidateCase {
    const char* label;
    const char* profiles;       // JSON
    // Parsed as JSON, so a string value needs quotes of its own: "\"B\"" is the string B, while
    // "null" is JSON null.
    const char* active;         // JSON value of auth.active_profile
    const char* expected_name;  // nullptr: none
};

class AutoLoginCandidateTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(AutoLoginCandidateTest, ChoosesAsTheRulesSay) {
    const CandidateCase& c = GetParam();
    const auto got = _auto_login_candidate(ordered_json::parse(c.profiles), ordered_json::parse(c.active));
    // A row that expects nobody ends here, because c.expected_name must not reach the comparison
    // below as a null pointer.
    if (!c.expected_name) {
        EXPECT_FALSE(got.has_value()) << c.label;
        return;
    }
    // ASSERT, not EXPECT: going on with an empty optional would dereference it in the next check.
    ASSERT_TRUE(got.has_value()) << c.label;
    EXPECT_EQ(got->name.toStdString(), c.expected_name) << c.label;
}

// Both profiles are complete, so in the rows that use kTwo the result depends on the active value
// alone.
const char* const kTwo = R"({"A": {"url": "http://a", "username": "u", "password": "p"},
                            "B": {"url": "http://b", "username": "v", "password": "q"}})";

// Null and the empty string are different answers: null means nobody has chosen yet and picks A,
// while "" picks no profile at all. An unknown name or a number does not fall back to the first
// profile either. The labels contain spaces and punctuation, which gtest does not allow in test
// names, so the tests are named by index (case0, case1) and the label appears in the failure text.
INSTANTIATE_TEST_SUITE_P(
    Rules, AutoLoginCandidateTest,
    ::testing::Values(
        CandidateCase{"no profiles", "{}", "null", nullptr},
        CandidateCase{"none chosen yet: the first in file order", kTwo, "null", "A"},
        CandidateCase{"logged out or active one deleted", kTwo, "\"\"", nullptr},
        CandidateCase{"the named profile", kTwo, "\"B\"", "B"},
        CandidateCase{"a name that is not saved", kTwo, "\"Gone\"", nullptr},
        CandidateCase{"a value that is no name", kTwo, "5", nullptr},
        CandidateCase{"blank password", R"({"A": {"url": "http://a", "username": "u", "password": "  "}})", "null",
                      nullptr},
        CandidateCase{"missing address", R"({"A": {"username": "u", "password": "p"}})", "null", nullptr},
        CandidateCase{"a profile that is not an object", R"({"A": 7})", "null", nullptr}),
    [](const ::testing::TestParamInfo<CandidateCase>& info) { return "case" + std::to_string(info.index); });

TEST(AutoLoginCandidate, GivesTheValuesWithoutSurroundingBlanks) {
    // nullptr becomes JSON null, the "none chosen yet" value, so the first profile in the file,
    // Ev, is taken. Its " ali " must come back as "ali".
    const auto got = _auto_login_candidate(two_profiles(), nullptr);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->name, QStringLiteral("Ev"));
    EXPECT_EQ(got->url, QStringLiteral("http://a.example:80"));
    EXPECT_EQ(got->username, QStringLiteral("ali"));
    EXPECT_EQ(got->password, QStringLiteral("p1"));
}

// ---- reading ------------------------------------------------------------------

TEST(LoadProfiles, UnusableFilesGiveNoProfiles) {
    // The first text is a syntax error; the other two are valid JSON whose top level is not an
    // object. Each gets a fresh directory, and each must load as an empty object, not as null or
    // an exception.
    for (const QByteArray& content : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray("\"text\"")}) {
        test::ScopedAppDir dir;
        ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), content));
        EXPECT_EQ(load_profiles(), ordered_json::object()) << content.constData();
    }
    // No file is written here: a missing profiles.json gives the same empty object as an unusable
    // one.
    test::ScopedAppDir empty;
    EXPECT_EQ(load_profiles(), ordered_json::object());
}

TEST(LoadProfiles, KeepsTheFileOrder) {
    test::ScopedAppDir dir;
    // The names are deliberately out of alphabetical order. A sorting map would give Alfa, Mu,
    // Zeta and fail the comparison, and the automatic sign-in choice depends on which profile
    // comes first.
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME),
                               R"({"Zeta": {"url": "z"}, "Alfa": {"url": "a"}, "Mu": {"url": "m"}})"));
    EXPECT_EQ(keys_of(load_profiles()), (std::vector<std::string>{"Zeta", "Alfa", "Mu"}));
}

// ---- writing ------------------------------------------------------------------

TEST(StoreProfile, KeepsProfilesThatSomeoneElseAddedMeanwhile) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), QByteArray::fromStdString(two_profiles().dump())));
    // Taken before the second write below, so this copy knows Ev and Ofis but not the profile
    // added afterwards.
    const ordered_json stale_copy = load_profiles();

    // Another writer (the account sync, say) adds a profile after our read.
    ordered_json now = stale_copy;
    now["Yazlık"] = make_provider_profile("Yazlık", "http://c", "c", "pc");
    ASSERT_TRUE(save_json_atomic(dir.file_path(QString::fromLatin1(PROFILES_FILE_NAME)), now).ok);

    // The outdated copy is handed in on purpose. Had the save been built on it, the file would
    // hold Ev, Ofis and Yeni, and the profile added in between would be lost.
    const ProfilesUpdate up = store_profile("Yeni", make_provider_profile("Yeni", "http://n", "n", "pn"), stale_copy);
    ASSERT_TRUE(up.saved.ok) << up.saved.error.toStdString();
    EXPECT_TRUE(up.written);
    const ordered_json file = read_profiles_file(dir);
    EXPECT_EQ(keys_of(file), (std::vector<std::string>{"Ev", "Ofis", "Yazlık", "Yeni"}));
    // The returned profiles are the merged result that was written, so a caller can take them over
    // in place of its outdated copy.
    EXPECT_EQ(file, up.profiles);
}

TEST(StoreProfile, ReplacingAProfileKeepsItsPlace) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), QByteArray::fromStdString(two_profiles().dump())));
    // An existing name is overwritten where it stands. Removing and adding it again would give
    // Ofis, Ev and so change which profile is first.
    store_profile("Ev", make_provider_profile("Ev", "http://new", "ali", "p9"));
    const ordered_json file = read_profiles_file(dir);
    EXPECT_EQ(keys_of(file), (std::vector<std::string>{"Ev", "Ofis"}));
    EXPECT_EQ(file["Ev"]["url"], "http://new");
    EXPECT_FALSE(file["Ev"].contains("user_info"));
}

TEST(StoreProfile, WritesAPrivateFileAtomicallyWithNonAsciiKept) {
    test::ScopedAppDir dir;
    const QString path = dir.file_path(QString::fromLatin1(PROFILES_FILE_NAME));
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), "{}"));
    ::chmod(QFile::encodeName(path).constData(), 0644);

    ASSERT_TRUE(store_profile("Ev Şebekesi", make_provider_profile("Ev Şebekesi", "http://a", "u", "p")).saved.ok);
    // The file was set to 0644 just before, so 0600 must come from the save itself and not from
    // the mode the old file had.
    EXPECT_EQ(file_mode(path), static_cast<mode_t>(0600));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    const QByteArray bytes = dir.read_file(QString::fromLatin1(PROFILES_FILE_NAME));
    EXPECT_TRUE(bytes.contains("Ev Şebekesi"));
    EXPECT_TRUE(bytes.contains("\n  \"Ev Şebekesi\": {\n    \"name\""));  // indent 2
}

TEST(StoreProfile, AnUnreadableFileIsReplacedByTheCallersCopy) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), "{half written"));
    // With a file that cannot be parsed there is nothing to merge into, so the caller's copy
    // becomes the base: Ev and Ofis from the copy, then B appended. With a readable file the copy
    // is not the base.
    const ProfilesUpdate up = store_profile("B", make_provider_profile("B", "http://b", "b", "pb"), two_profiles());
    ASSERT_TRUE(up.saved.ok);
    EXPECT_EQ(keys_of(read_profiles_file(dir)), (std::vector<std::string>{"Ev", "Ofis", "B"}));
}

TEST(StoreProfile, AnUnreadableFileIsKeptAsideBeforeTheFirstWriteOverIt) {
    // A truncated file holding two profiles, read at start as none; saving a
    // third keeps the truncated one beside, numbered when an older copy is
    // there, and says so in the log.
    test::ScopedAppDir dir;
    const QString name = QString::fromLatin1(PROFILES_FILE_NAME);
    // The first 60 bytes of the compact text end inside the first profile, so the text cannot be
    // parsed although it starts like a real file.
    const QByteArray truncated = QByteArray::fromStdString(two_profiles().dump()).left(60);
    // The second pass puts the truncated text back over the file that the first pass saved. By
    // then profiles.json.broken exists, so the copy has to take the next free name, with .2 at the
    // end.
    for (const char* kept : {"profiles.json.broken", "profiles.json.broken.2"}) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(dir.write_file(name, truncated));
        const ordered_json windows_copy = load_profiles();
        EXPECT_TRUE(windows_copy.empty());
        const ProfilesUpdate up = store_profile("P3", make_provider_profile("P3", "http://c", "c", "pc"), windows_copy);
        ASSERT_TRUE(up.saved.ok) << up.saved.error.toStdString();
        // The caller's copy was empty too, so P3 stands alone in the new file; the old profiles
        // live on just in the copy checked next.
        EXPECT_EQ(keys_of(read_profiles_file(dir)), (std::vector<std::string>{"P3"}));
        EXPECT_EQ(dir.read_file(QString::fromLatin1(kept)), truncated);
    }
    const QByteArray log = dir.read_file(QStringLiteral("debug_crash.log"));
    EXPECT_TRUE(log.contains("kept as " + QFile::encodeName(dir.file_path("profiles.json.broken.2")))) << log.constData();
    // A readable file is rewritten without a copy.
    ASSERT_TRUE(store_profile("P4", make_provider_profile("P4", "http://d", "d", "pd")).saved.ok);
    // The last save found a file that an earlier save had written, which parses, so no third copy
    // may appear.
    EXPECT_FALSE(QFileInfo::exists(dir.file_path(QStringLiteral("profiles.json.broken.3"))));
}

TEST(RemoveProfile, RemovesOnlyThatProfileAndWritesNothingForAnUnknownName) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), QByteArray::fromStdString(two_profiles().dump())));
    const QByteArray before = dir.read_file(QString::fromLatin1(PROFILES_FILE_NAME));

    // An unknown name is not an error: saved.ok is true while written is false, so callers must
    // look at written to learn whether the file changed.
    const ProfilesUpdate none = remove_profile("Yok");
    EXPECT_TRUE(none.saved.ok);
    EXPECT_FALSE(none.written);
    // The fixture wrote compact JSON, whereas saves indent by two, so even a rewrite with equal
    // content would change these bytes and be noticed.
    EXPECT_EQ(dir.read_file(QString::fromLatin1(PROFILES_FILE_NAME)), before);

    EXPECT_TRUE(remove_profile("Ev").written);
    EXPECT_EQ(keys_of(read_profiles_file(dir)), (std::vector<std::string>{"Ofis"}));
}

TEST(SetProfileUserInfo, ChangesOnlyAnExistingProfile) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), QByteArray::fromStdString(two_profiles().dump())));
    const ordered_json info = {{"auth", 1}, {"status", "Active"}};

    // Two reasons to leave the file alone: the profile does not exist, or the info object is
    // empty. Neither creates a profile nor stores an empty user_info.
    EXPECT_FALSE(set_profile_user_info("Yok", info).written);
    EXPECT_FALSE(set_profile_user_info("Ev", ordered_json::object()).written);
    EXPECT_TRUE(set_profile_user_info("Ofis", info).written);

    const ordered_json file = read_profiles_file(dir);
    EXPECT_EQ(file["Ofis"]["user_info"], info);
    EXPECT_FALSE(file["Ev"].contains("user_info"));
    EXPECT_FALSE(file.contains("Yok"));
}
