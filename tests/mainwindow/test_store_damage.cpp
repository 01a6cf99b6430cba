// A store file damaged at start (0 bytes, garbage, cut short): the user is
// told once, in the interface's language, which file it was, how many of its
// entries came back and where the damaged copy is kept; a profile whose
// address, user name and password are whole comes back without its cached
// extras.
#include "core/i18n.h"
#include "core/profiles.h"
#include "core/store_file.h"
#include "core/stores.h"
#include "main_window_fixture.h"
#include "ui/confirm_dialog.h"

#include <QDir>
#include <QLabel>

using namespace orvu;
using namespace orvu::test;

namespace {

enum class Damage { Empty, Garbage, Truncated };

struct FileCase {
    const char* name;
    QByteArray truncated;  // cut inside its third entry
    int whole_entries;     // what the cut copy still holds whole
};

const FileCase kFiles[] = {
    {"favorites.json",
     R"({"vod":[{"id":1,"name":"Bir","type":"vod"},{"id":2,"name":"İki","type":"vod"},{"id":3,"na)", 2},
    {"history.json",
     R"({"vod":[{"id":1,"name":"Bir","_watched_at":300},{"id":2,"name":"İki","_watched_at":200},{"id":3,"_wat)", 2},
    {"resume_state.json",
     R"({"h/movie/1.mp4":{"time":1000,"duration":5000},"h/movie/2.mp4":{"time":2000,"duration":5000},"h/movie/3.mp4":{"ti)",
     2},
    // The second profile is cut inside its cached user_info: it comes back without it.
    {"profiles.json",
     R"({"A":{"name":"A","url":"http://a.example","username":"u","password":"p"},)"
     R"("B":{"name":"B","url":"http://b.example","username":"v","password":"q","user_info":{"exp_date":"17)",
     2},
};

QByteArray damaged(const FileCase& f, Damage d) {
    switch (d) {
        case Damage::Empty: return QByteArray();
        case Damage::Garbage: return QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage", 18);
        case Damage::Truncated: return f.truncated;
    }
    return {};
}

const char* damage_name(Damage d) {
    return d == Damage::Empty ? "0 bytes" : d == Damage::Garbage ? "garbage" : "truncated";
}

class StoreDamageTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StoreDamageNotice::instance().take_reports();
        set_language(QStringLiteral("tr"));
    }
    void TearDown() override {
        StoreDamageNotice::instance().take_reports();
        set_language(QStringLiteral("tr"));
        MainWindowTest::TearDown();
    }

    // Loads |name| as the program does at start.
    void load(const QString& name) {
        if (name == QLatin1String("favorites.json")) {
            FavoritesManager fav(dir.file_path(name));
        } else if (name == QLatin1String("history.json")) {
            HistoryManager hist(dir.file_path(name));
        } else if (name == QLatin1String("resume_state.json")) {
            auto a = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                                 QStringLiteral("secret"));
            WatchSync watch(dir.path(), WatchSync::Parts{a, nullptr, nullptr, nullptr}, WatchSync::Hooks{});
        } else {
            load_profiles();
        }
    }

    QString kept(const char* name) const {
        return QDir::toNativeSeparators(dir.file_path(QString::fromLatin1(name) + QStringLiteral(".broken")));
    }
};

}  // namespace

TEST_F(StoreDamageTest, EachKindOfDamageOfEachFileIsToldWithItsFileItsCopyAndWhatCameBack) {
    const QString intro = QStringLiteral(
        "Başlangıçta okunamayan bir veri dosyası bulundu; okunabilen kayıtlar geri alındı ve dosya yeniden yazıldı.");
    for (const FileCase& f : kFiles) {
        for (const Damage d : {Damage::Empty, Damage::Garbage, Damage::Truncated}) {
            SCOPED_TRACE(std::string(f.name) + ", " + damage_name(d));
            const QString name = QString::fromLatin1(f.name);
            QFile::remove(dir.file_path(name));
            QFile::remove(dir.file_path(name + QStringLiteral(".broken")));
            ASSERT_TRUE(dir.write_file(name, damaged(f, d)));
            load(name);
            const std::vector<StoreDamage> reports = StoreDamageNotice::instance().take_reports();
            ASSERT_EQ(reports.size(), 1u);
            const int recovered = d == Damage::Truncated ? f.whole_entries : 0;
            EXPECT_EQ(store_damage_message(reports),
                      intro + QStringLiteral("\n%1: kurtarılan kayıt sayısı %2. Bozuk kopya şurada saklanıyor: %3")
                                  .arg(name)
                                  .arg(recovered)
                                  .arg(kept(f.name)));
            EXPECT_EQ(dir.read_file(name + QStringLiteral(".broken")), damaged(f, d));
        }
    }
}

TEST_F(StoreDamageTest, AProfileCutInsideItsCachedExtrasComesBackWithoutThem) {
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"), kFiles[3].truncated));
    const ordered_json profiles = load_profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles["B"]["url"], "http://b.example");
    EXPECT_EQ(profiles["B"]["username"], "v");
    EXPECT_EQ(profiles["B"]["password"], "q");
    EXPECT_FALSE(profiles["B"].contains("user_info"));
    // A profile whose password is cut is not one to sign in with.
    ordered_json cut = salvage_json_object(R"({"A":{"url":"http://a","username":"u","password":"se)", 2);
    keep_whole_profiles(cut);
    EXPECT_TRUE(cut.empty());
    StoreDamageNotice::instance().take_reports();
}

TEST_F(StoreDamageTest, TheNoticeSpeaksTheInterfacesLanguage) {
    set_language(QStringLiteral("en"));
    const std::vector<StoreDamage> reports = {{dir.file_path("favorites.json"), kept("favorites.json"), 10}};
    EXPECT_EQ(store_damage_message(reports),
              QStringLiteral("A data file could not be read at start; the entries that could still be read were taken "
                             "back and the file was written again.\nfavorites.json: entries recovered: 10. The "
                             "damaged copy is kept at ") +
                  kept("favorites.json"));
}

TEST_F(StoreDamageTest, EveryFileDamagedAtOneStartIsToldInOneNotice) {
    for (const FileCase& f : kFiles) ASSERT_TRUE(dir.write_file(QString::fromLatin1(f.name), f.truncated));
    // The settings are read first of all, at the first translated text.
    ASSERT_TRUE(dir.write_file(QStringLiteral("settings.json"), R"({"audio": {"volume": 35}, "parental_control": {"ena)"));
    ScopedAppDir::reset_singletons();
    ASSERT_EQ(settings().get_int(QStringLiteral("audio.volume")), 35);
    load_profiles();  // the login window reads the profiles before the main window exists
    build();
    // As at start-up: laid out unseen first (nothing is told yet), then shown.
    show_offscreen();
    settle();
    EXPECT_FALSE(win->findChild<ModernConfirmDialog*>(QStringLiteral("StoreDamageNotice")));
    win->hide();
    win->setAttribute(Qt::WA_DontShowOnScreen, false);
    win->show();
    ASSERT_TRUE(wait_until([&] { return win->findChild<ModernConfirmDialog*>(QStringLiteral("StoreDamageNotice")); }));
    settle();
    const QList<ModernConfirmDialog*> notices = win->findChildren<ModernConfirmDialog*>(QStringLiteral("StoreDamageNotice"));
    ASSERT_EQ(notices.size(), 1);
    QString shown;
    for (QLabel* label : notices[0]->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('\n');
    for (const FileCase& f : kFiles) EXPECT_TRUE(shown.contains(kept(f.name))) << f.name;
    EXPECT_TRUE(shown.contains(QStringLiteral("settings.json: kurtarılan kayıt sayısı 1. Bozuk kopya şurada saklanıyor: ") +
                               kept("settings.json")));
    EXPECT_TRUE(shown.contains(t(QStringLiteral("store_damaged_parental"))));
    EXPECT_FALSE(StoreDamageNotice::instance().has_reports());
}
