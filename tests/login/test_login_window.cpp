// The login window against a fake provider panel: form states, manual and
// automatic sign-in with the failure texts, the profiles file it writes, the
// delete question, language change and closing.
#include "login/login_window.h"

#include "core/api.h"
#include "ui/confirm_dialog.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/version.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace orvu;
using orvu::test::wait_until;

namespace {

// Drives the login window against a local fake panel and checks what it shows, what it emits and
// what it leaves in the profiles file and in the active profile setting. Tests write the file and
// the setting first, because the window reads the profiles when it is built, and then fill the
// fields and sign in. A direct handle_login() has finished when it returns, so its results are
// checked at once, while the automatic sign-in reports through a callback that is waited for. The
// profiles file is read again for each check, so the tests see what was really saved and not the
// window's own copy.
const QString kProfilesFile = QString::fromLatin1(PROFILES_FILE_NAME);

// Each test gets its own folder and its own panel, so the list of requests starts empty and no
// profile is left from another test.
class LoginWindowTest : public ::testing::Test {
protected:
    // The window creates its API object itself, so shorter timeouts can only be given through the
    // defaults. Those are shared by the whole process, which is why TearDown has to put them back.
    void SetUp() override {
        ASSERT_TRUE(dir.is_valid());
        ApiTimeouts fast;
        fast.sign_in_ms = 3000;
        fast.test_ms = 3000;
        fast.request_ms = 3000;
        XtreamAPI::set_default_timeouts_for_tests(fast);
    }
    void TearDown() override { XtreamAPI::reset_default_timeouts(); }

    QString panel_url() const { return QString::fromStdString(panel.base_url()); }

    // Writes profiles.json with |names| pointing at the fake panel; |bad_password| for the ones listed there.
    void write_profiles(const std::vector<std::string>& names, const std::vector<std::string>& bad = {}) {
        // Keeps the order in which names are added. That order matters: the first name becomes the
        // first profile row and the one that the automatic sign-in falls back to.
        ordered_json p = ordered_json::object();
        for (const std::string& n : names) {
            const bool wrong = std::find(bad.begin(), bad.end(), n) != bad.end();
            // The panel was created for "demo" and "secret", so a profile with "wrong" is refused
            // by the panel and not by the window.
            p[n] = make_provider_profile(QString::fromStdString(n), panel_url(), QStringLiteral("demo"),
                                         wrong ? QStringLiteral("wrong") : QStringLiteral("secret"));
        }
        // In a helper this assertion ends only the helper; the calling test goes on, though it is
        // marked as failed.
        ASSERT_TRUE(dir.write_file(kProfilesFile, QByteArray::fromStdString(p.dump(2))));
    }
    ordered_json file_profiles() const { return parse_profiles(dir.read_file(kProfilesFile)); }
    void set_active(const ordered_json& v) { SettingsManager::instance().set(QStringLiteral("auth.active_profile"), v); }
    // The setting has three meaningful states: null while no profile was ever chosen, an empty
    // string after a logout or the deletion of the active profile, and otherwise a profile name.
    // The default is a marker text, so a key that is missing altogether is not mistaken for one of
    // them.
    ordered_json active() const {
        return SettingsManager::instance().get(QStringLiteral("auth.active_profile"), "<absent>");
    }

    // Call it after choosing a row in the profile box, since choosing one rewrites these fields.
    static void fill(LoginWindow& w, const QString& name, const QString& url, const QString& user, const QString& pass) {
        w.name_input_for_tests()->setText(name);
        w.url_input_for_tests()->setText(url);
        w.username_input_for_tests()->setText(user);
        w.password_input_for_tests()->setText(pass);
    }

    // Runs the automatic sign-in to its end; the outcome, or nullopt if it never reported.
    static std::optional<bool> run_auto_login(LoginWindow& w, std::vector<std::string>* events = nullptr) {
        // Shared with the callback, which may still come after this function has given up waiting;
        // a local variable would no longer exist then.
        auto outcome = std::make_shared<std::optional<bool>>();
        // Connected before the sign-in starts, because it may report before the call returns. Both
        // kinds of event go into one list, so their order can be checked.
        if (events)
            QObject::connect(&w, &LoginWindow::login_success, &w,
                             [events](std::shared_ptr<XtreamAPI>, const QVariantMap&) { events->push_back("success"); });
        w.try_auto_login_async([outcome, events](bool ok) {
            *outcome = ok;
            if (events)
                events->push_back(ok ? "done:true" : "done:false");
        });
        // Runs the event loop meanwhile, for longer than the 3 s request timeouts, so a slow
        // failure is still reported as false. An empty result means that the callback never came.
        if (!QTest::qWaitFor([&] { return outcome->has_value(); }, 10000))
            return std::nullopt;
        return *outcome;
    }

    test::ScopedAppDir dir;
    test::FakePanel panel{"demo", "secret"};
};

// A port that refuses connections.
int closed_port() {
    // Starting a server yields a free port and stopping it leaves nobody listening there.
    // Connections are then refused quickly instead of running into the timeout.
    test::FakeHttpServer s;
    const int port = s.port();
    s.stop();
    return port;
}

}  // namespace

// ---- form states ----------------------------------------------------------------

TEST_F(LoginWindowTest, WithoutProfilesTheNewProfileFormIsOpen) {
    LoginWindow w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(APP_NAME) + QStringLiteral(" - Giriş"));
    EXPECT_EQ(w.profile_combo_for_tests()->count(), 1);
    EXPECT_EQ(w.profile_combo_for_tests()->itemText(0), QStringLiteral("Yeni Profil Ekle"));
    EXPECT_TRUE(w.form_visible());
    // The window has not been shown, so isVisible() would be false for every child. isHidden()
    // tells whether the button itself was hidden.
    EXPECT_TRUE(w.edit_button_for_tests()->isHidden());
    EXPECT_FALSE(w.delete_button_for_tests()->isEnabled());
    EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Profili Kaydet ve Giriş Yap"));
    EXPECT_TRUE(w.error_label_for_tests()->isHidden());
    EXPECT_FALSE(w.isVisible());

    // The result starts as true, so the expected false can only come from the callback.
    bool called = false, result = true;
    w.try_auto_login_async([&](bool ok) {
        called = true;
        result = ok;
    });
    EXPECT_TRUE(called);  // at once, before returning
    EXPECT_FALSE(result);
}

TEST_F(LoginWindowTest, SavedProfileFillsTheClosedFormAndEditTogglesIt) {
    write_profiles({"Ev", "Ofis"});
    set_active("Ofis");  // the first profile is preselected whatever the setting says
    LoginWindow w;
    // Two profiles and the row for a new one, which is always row 0; "Ev" is therefore row 1.
    ASSERT_EQ(w.profile_combo_for_tests()->count(), 3);
    EXPECT_EQ(w.profile_combo_for_tests()->currentIndex(), 1);
    EXPECT_EQ(w.name_input_for_tests()->text(), QStringLiteral("Ev"));
    EXPECT_EQ(w.username_input_for_tests()->text(), QStringLiteral("demo"));
    EXPECT_FALSE(w.form_visible());
    EXPECT_FALSE(w.edit_button_for_tests()->isHidden());
    EXPECT_EQ(w.edit_button_for_tests()->text(), QStringLiteral("Düzenle"));
    EXPECT_TRUE(w.delete_button_for_tests()->isEnabled());
    EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Giriş Yap"));

    // Opening the form of a saved profile turns the sign-in button into a save button, and closing
    // it turns it back.
    w.edit_button_for_tests()->click();
    EXPECT_TRUE(w.form_visible());
    EXPECT_EQ(w.edit_button_for_tests()->text(), QStringLiteral("Gizle"));
    EXPECT_EQ(w.login_button_for_tests()->text(), t(QStringLiteral("save")));

    w.edit_button_for_tests()->click();
    EXPECT_FALSE(w.form_visible());
    EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Giriş Yap"));

    // The row for a new profile empties the fields, keeps the form open and has nothing to delete.
    w.profile_combo_for_tests()->setCurrentIndex(0);
    EXPECT_TRUE(w.name_input_for_tests()->text().isEmpty());
    EXPECT_TRUE(w.form_visible());
    EXPECT_FALSE(w.delete_button_for_tests()->isEnabled());
    EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Profili Kaydet ve Giriş Yap"));
}

// The edit button's text depends on whether the form is open, so a new language has to pick the
// text for the present state and not the one for a closed form.
TEST_F(LoginWindowTest, LanguageChangeWithAnOpenSavedProfileFormSaysHide) {
    write_profiles({"Ev"});
    LoginWindow w;
    w.edit_button_for_tests()->click();
    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(w.edit_button_for_tests()->text(), QStringLiteral("Hide"));
    EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Save"));
    EXPECT_EQ(w.profile_combo_for_tests()->itemText(0), QStringLiteral("Add New Profile"));
    EXPECT_EQ(w.title_label_for_tests()->text(), QStringLiteral("ORVU PLAYER"));
    EXPECT_EQ(w.delete_button_for_tests()->text(), QStringLiteral("Delete Profile"));
    EXPECT_EQ(w.username_input_for_tests()->placeholderText(), QStringLiteral("Username"));
    EXPECT_EQ(w.profile_combo_for_tests()->currentIndex(), 1);  // the row stays chosen
}

// ---- manual sign-in -------------------------------------------------------------

TEST_F(LoginWindowTest, MissingFieldsAskForThemWithoutARequest) {
    LoginWindow w;
    // The user name consists of two spaces, which counts as missing once it is trimmed.
    fill(w, QString(), panel_url(), QStringLiteral("  "), QStringLiteral("secret"));
    w.handle_login();
    EXPECT_FALSE(w.error_label_for_tests()->isHidden());
    EXPECT_EQ(w.error_label_for_tests()->text(),
              QStringLiteral("Lütfen Sunucu URL, Kullanıcı Adı ve Şifre alanlarını doldurun."));
    // The fields are checked before anything is sent, so the panel must not have seen a request.
    EXPECT_TRUE(panel.api_requests().empty());
}

// The address, user name and password are typed with stray spaces. They must be gone from the
// request, from the emitted settings and from the file, and the profile takes the key "demo" since
// its name was left empty.
TEST_F(LoginWindowTest, NewProfileWithoutANameIsStoredUnderTheUserName) {
    LoginWindow w;
    // Must be connected before handle_login(), which emits the signal before it returns.
    QSignalSpy spy(&w, &LoginWindow::login_success);
    fill(w, QString(), QStringLiteral(" ") + panel_url() + QStringLiteral(" "), QStringLiteral(" demo "),
         QStringLiteral("secret "));
    w.handle_login();

    ASSERT_EQ(spy.count(), 1);
    const auto api = spy.at(0).at(0).value<std::shared_ptr<XtreamAPI>>();
    ASSERT_TRUE(api);
    EXPECT_EQ(api->connection_status(), QStringLiteral("online"));
    const QVariantMap config = spy.at(0).at(1).toMap();
    EXPECT_EQ(config.value(QStringLiteral("url")).toString(), panel_url());
    EXPECT_EQ(config.value(QStringLiteral("username")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(config.value(QStringLiteral("password")).toString(), QStringLiteral("secret"));

    const ordered_json file = file_profiles();
    ASSERT_TRUE(file.contains("demo"));
    EXPECT_EQ(file["demo"]["url"], panel_url().toStdString());
    EXPECT_EQ(file["demo"]["password"], "secret");
    // The panel's answer is stored along with the profile, not only what the user typed.
    EXPECT_EQ(file["demo"]["user_info"]["auth"], 1);
    EXPECT_EQ(active(), "demo");
    // Signed in: the button stays off until the window is shown again.
    EXPECT_FALSE(w.login_button_for_tests()->isEnabled());
}

TEST_F(LoginWindowTest, AddressWithoutASchemeTakesHttp) {
    // Providers write their address as "host:port".
    const QString typed = panel_url().mid(int(QStringLiteral("http://").size()));
    LoginWindow w;
    QSignalSpy spy(&w, &LoginWindow::login_success);
    fill(w, QStringLiteral("Ev"), typed, QStringLiteral("demo"), QStringLiteral("secret"));
    w.handle_login();

    ASSERT_EQ(spy.count(), 1) << w.error_label_for_tests()->text().toStdString();
    EXPECT_EQ(spy.at(0).at(0).value<std::shared_ptr<XtreamAPI>>()->base_url(), panel_url());
    EXPECT_EQ(spy.at(0).at(1).toMap().value(QStringLiteral("url")).toString(), panel_url());
    // The completed address is also written back to the field, so the form agrees with the saved
    // profile.
    EXPECT_EQ(w.url_input_for_tests()->text(), panel_url());
    EXPECT_EQ(file_profiles()["Ev"]["url"], panel_url().toStdString());
}

TEST_F(LoginWindowTest, SignInErrorsReadInTheInterfaceLanguage) {
    set_language(QStringLiteral("en"));
    // A null script leaves the panel answering normally, and unreachable sends the sign-in to a
    // closed port instead of the panel.
    struct Case {
        const char* label;
        std::function<void(test::FakePanel&)> script;
        bool unreachable;
        const char* message;
    };
    // The title of a web page is quoted in brackets, here 503, while the body of an HTTP 500
    // answer, here "oops", is not shown at all.
    const Case cases[] = {
        {"page", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::body_text("<html><title>503</title></html>")); },
         false, "Login failed: The server answered with a web page instead of panel data (503). Check the address or try again later."},
        {"server error", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::status_code(500, "oops")); }, false,
         "Login failed: Server error (HTTP 500)"},
        {"unreachable", nullptr, true,
         "Login failed: Could not connect to the server: address not found or connection refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The panel is shared by the cases, so a failure set by the previous one would otherwise
        // apply to this one too.
        panel.clear_failures();
        if (c.script) c.script(panel);
        LoginWindow w;
        fill(w, QStringLiteral("Ev"),
             c.unreachable ? QStringLiteral("http://127.0.0.1:%1").arg(closed_port()) : panel_url(),
             QStringLiteral("demo"), QStringLiteral("secret"));
        w.handle_login();
        EXPECT_EQ(w.error_label_for_tests()->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.error_label_for_tests()->textFormat(), Qt::PlainText);
        // The window's picture, written to ORVU_SHOT_DIR when it is set.
        const QString shots = qEnvironmentVariable("ORVU_SHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            w.grab().save(QDir(shots).filePath(QStringLiteral("login_%1.png").arg(QString::fromLatin1(c.label).replace(' ', '_'))));
    }
    // The language belongs to the whole program and not to the window, so it is put back for what
    // runs afterwards.
    set_language(QStringLiteral("tr"));
}

// The name is the key in the file. Signing in under a new name writes a new entry, which becomes
// the active one, and leaves the old entry alone.
TEST_F(LoginWindowTest, RenamingASavedProfileAddsASecondOne) {
    write_profiles({"Ev"});
    LoginWindow w;
    w.edit_button_for_tests()->click();
    w.name_input_for_tests()->setText(QStringLiteral("Yazlık"));
    w.handle_login();
    const ordered_json file = file_profiles();
    EXPECT_TRUE(file.contains("Ev"));
    EXPECT_TRUE(file.contains("Yazlık"));
    EXPECT_EQ(active(), "Yazlık");
}

// The window's copy of the profiles is out of date by the time it saves. Writing that copy would
// drop "Senkron", so a save has to merge its own profile into the file as it is at that moment.
TEST_F(LoginWindowTest, SavingKeepsProfilesThatAnotherWriterAddedMeanwhile) {
    write_profiles({"Ev"});
    LoginWindow w;  // reads the file now
    ordered_json now = file_profiles();
    now["Senkron"] = make_provider_profile(QStringLiteral("Senkron"), QStringLiteral("http://sync"), QStringLiteral("s"),
                                           QStringLiteral("ps"));
    ASSERT_TRUE(save_json_atomic(dir.file_path(kProfilesFile), now).ok);

    // The row comes first, since choosing it empties the fields that are filled next.
    w.profile_combo_for_tests()->setCurrentIndex(0);
    fill(w, QStringLiteral("Yeni"), panel_url(), QStringLiteral("demo"), QStringLiteral("secret"));
    w.handle_login();

    const ordered_json file = file_profiles();
    EXPECT_TRUE(file.contains("Ev"));
    EXPECT_TRUE(file.contains("Senkron"));
    EXPECT_TRUE(file.contains("Yeni"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file_path(kProfilesFile)).constData(), &st), 0);
    // The file holds passwords as plain text, so only its owner may read and write it; the mask
    // 0777 leaves just the permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// One way for a sign-in to fail. With a null script the panel behaves normally, and the failure
// comes from the password or from the closed port.
struct FailureCase {
    const char* label;
    std::function<void(test::FakePanel&)> script;
    bool unreachable;
    const char* password;
    const char* message;  // what follows "Giriş başarısız: " (a prefix for the unreachable case)
};

TEST_F(LoginWindowTest, FailedSignInShowsTheClientsMessage) {
    // For a 403 the body decides: "IP banned" gives the text about a temporary ban, any other body
    // the general one with the status code. An answer that is not JSON is quoted, unless it is
    // HTML, which is replaced by an explanation.
    const std::vector<FailureCase> cases = {
        {"bad credentials", nullptr, false, "wrong", "Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş)."},
        {"banned", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::status_code(403, "IP banned")); },
         false, "secret", "IP adresiniz geçici olarak engellendi (IP Banned).\nLütfen modeminizi kapatıp açın veya VPN deneyin."},
        {"forbidden", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::status_code(403, "Forbidden")); },
         false, "secret", "Erişim engellendi (HTTP 403).\nLütfen modeminizi kapatıp açın veya VPN deneyin."},
        {"server error", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::status_code(500, "oops")); },
         false, "secret", "Sunucu hatası (HTTP 500)"},
        {"not json", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::body_text("bakım modu")); },
         false, "secret", "Geçersiz sunucu yanıtı: bakım modu"},
        {"web page", [](test::FakePanel& p) { p.fail_action("", test::PanelFailure::body_text("<html>bakım</html>")); },
         false, "secret",
         "Sunucu panel verisi yerine bir web sayfası gönderdi. Adresi kontrol edin veya daha sonra tekrar deneyin."},
        {"unreachable", nullptr, true, "secret", "Sunucuya bağlanılamadı: "},
    };
    write_profiles({"Ev"});
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        panel.clear_failures();
        if (c.script)
            c.script(panel);
        // Built anew for each case because a failure opens the form, and the next case has to
        // start with it closed.
        LoginWindow w;  // a saved profile with its form closed
        ASSERT_FALSE(w.form_visible());
        QSignalSpy spy(&w, &LoginWindow::login_success);
        const QString url = c.unreachable ? QStringLiteral("http://127.0.0.1:%1").arg(closed_port()) : panel_url();
        // The sign-in takes its values from the fields even while the form is closed, so changing
        // them here is enough and the saved profile stays as it was.
        w.url_input_for_tests()->setText(url);
        w.password_input_for_tests()->setText(QString::fromUtf8(c.password));
        const QByteArray before = dir.read_file(kProfilesFile);

        w.handle_login();

        EXPECT_EQ(spy.count(), 0);
        EXPECT_FALSE(w.error_label_for_tests()->isHidden());
        const QString expected = QStringLiteral("Giriş başarısız: ") + QString::fromUtf8(c.message);
        if (c.unreachable)
            EXPECT_TRUE(w.error_label_for_tests()->text().startsWith(expected))
                << w.error_label_for_tests()->text().toStdString();
        else
            EXPECT_EQ(w.error_label_for_tests()->text(), expected);
        EXPECT_EQ(w.error_label_for_tests()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(w.form_visible());                          // the form opens
        EXPECT_EQ(w.edit_button_for_tests()->text(), QStringLiteral("Düzenle"));  // the edit button keeps its text
        EXPECT_TRUE(w.login_button_for_tests()->isEnabled());
        EXPECT_EQ(w.login_button_for_tests()->text(), QStringLiteral("Giriş Yap"));
        // The password is part of the request, so it is checked that no error text carries it
        // along.
        EXPECT_FALSE(w.error_label_for_tests()->text().contains(QStringLiteral("secret")));
        EXPECT_EQ(dir.read_file(kProfilesFile), before);  // nothing saved
    }
}

// A sign-in to a panel that cannot be reached (a new profile, or the demo's
// after the demo ended) succeeds from the offline cache only when the cache
// was written for that panel address and user name; otherwise the window
// shows the connection error and no other panel's catalogue is handed on.
TEST_F(LoginWindowTest, UnreachablePanelSignsInOnlyFromItsOwnCache) {
    // One port for all the cases, as the cache belongs to an address and a changed port would be
    // another panel.
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed_port());
    // Written without the outer braces so that it can be wrapped with an owner or without one. It
    // holds one film category with one film in it.
    const std::string body =
        R"("categories":{"vod":[{"category_id":"1","category_name":"Başka Panel"}]},"streams":{"vod_1":[{"stream_id":1,"name":"Başka Film"}]})";
    // The owner is a digest of address and user name. Both profiles use "demo", so here the
    // address alone makes the difference.
    auto owned = [&](const QString& url) {
        return "{\"owner\":\"" + panel_account_digest(url, QStringLiteral("demo")) + "\"," + body + "}";
    };
    struct Case {
        const char* label;
        std::string cache;
        const char* active;
        bool ok;
    };
    // A cache that names its owner is judged by that owner, whichever profile was active. One
    // without an owner is taken to belong to the active profile, so the same content is refused
    // while "Ev" is active and accepted while "Yeni" is.
    const std::vector<Case> cases = {
        {"the cache of the profile signed in before", owned(panel_url()), "Ev", false},
        {"a cache without an owner while another profile was active", "{" + body + "}", "Ev", false},
        {"a cache without an owner while this profile was active", "{" + body + "}", "Yeni", true},
        {"this panel account's own cache", owned(dead), "Ev", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ordered_json p = ordered_json::object();
        p["Ev"] = make_provider_profile(QStringLiteral("Ev"), panel_url(), QStringLiteral("demo"), QStringLiteral("secret"));
        p["Yeni"] = make_provider_profile(QStringLiteral("Yeni"), dead, QStringLiteral("demo"), QStringLiteral("secret"));
        ASSERT_TRUE(dir.write_file(kProfilesFile, QByteArray::fromStdString(p.dump(2))));
        ASSERT_TRUE(dir.write_file(QStringLiteral("cache_data.json"), QByteArray::fromStdString(c.cache)));
        // Set before the window is built and before the sign-in, which needs to know who was
        // active when a cache names no owner.
        set_active(c.active);
        LoginWindow w;
        // Row 0 is the new profile and "Ev" is row 1, so "Yeni" is row 2.
        w.profile_combo_for_tests()->setCurrentIndex(2);  // "Yeni", the unreachable panel
        ASSERT_EQ(w.url_input_for_tests()->text(), dead);
        std::shared_ptr<XtreamAPI> signed_in;
        QObject::connect(&w, &LoginWindow::login_success, &w,
                         [&](std::shared_ptr<XtreamAPI> api, const QVariantMap&) { signed_in = std::move(api); });

        w.handle_login();

        if (c.ok) {
            ASSERT_TRUE(signed_in);
            EXPECT_TRUE(signed_in->is_cache_mode());
            // Nothing listens at the address, so this single category can only come from the cache
            // file.
            EXPECT_EQ(signed_in->fetch_vod_categories().items.size(), 1u);
            EXPECT_TRUE(w.error_label_for_tests()->isHidden());
        } else {
            EXPECT_FALSE(signed_in);
            EXPECT_FALSE(w.error_label_for_tests()->isHidden());
            EXPECT_TRUE(w.error_label_for_tests()->text().startsWith(QStringLiteral("Giriş başarısız: Sunucuya bağlanılamadı: ")))
                << w.error_label_for_tests()->text().toStdString();
            EXPECT_EQ(active(), c.active);  // the profile that was active stays so
            const QString shots = qEnvironmentVariable("ORVU_SHOT_DIR");  // to look at
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                w.setAttribute(Qt::WA_DontShowOnScreen, true);
                w.show();
                QApplication::processEvents();
                w.grab().save(QDir(shots).filePath(QStringLiteral("login_unreachable_other_cache.png")));
            }
        }
        // The cache may still be being written. The next case replaces the same file, and after
        // the last one the folder goes away, so pending saves have to finish first.
        if (signed_in) signed_in->cache().wait_for_saves();
    }
}

// ---- automatic sign-in ------------------------------------------------------------

TEST_F(LoginWindowTest, AutomaticSignInTakesTheFirstProfileWhileNoneIsChosen) {
    // The active profile setting is left alone and is still null, which means that no choice was
    // made yet, not that the user logged out.
    write_profiles({"Ev", "Ofis"});
    LoginWindow w;
    std::vector<std::string> events;
    const auto outcome = run_auto_login(w, &events);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome);
    // The signal comes before the callback, so whoever handles the callback can rely on the
    // signed-in API having been handed over already.
    EXPECT_EQ(events, (std::vector<std::string>{"success", "done:true"}));
    EXPECT_EQ(active(), "Ev");
    EXPECT_EQ(file_profiles()["Ev"]["user_info"]["auth"], 1);
    EXPECT_FALSE(w.auto_login_running());
}

TEST_F(LoginWindowTest, NoAutomaticSignInAfterLogout) {
    write_profiles({"Ev", "Ofis"});
    // The empty string stands for a logout. Unlike null it stops the automatic sign-in, and the
    // panel must not even be asked.
    set_active("");
    LoginWindow w;
    const auto outcome = run_auto_login(w);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(panel.api_requests().empty());
}

TEST_F(LoginWindowTest, AutomaticSignInUsesTheActiveProfile) {
    // "Ev" comes first but has a wrong password, so success proves that the active profile was
    // used and not simply the first one.
    write_profiles({"Ev", "Ofis"}, /*bad=*/{"Ev"});
    set_active("Ofis");
    LoginWindow w;
    const auto outcome = run_auto_login(w);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(active(), "Ofis");
}

TEST_F(LoginWindowTest, FailedAutomaticSignInShowsTheMessageAndKeepsTheForm) {
    write_profiles({"Ev"}, /*bad=*/{"Ev"});
    LoginWindow w;
    QSignalSpy spy(&w, &LoginWindow::login_success);
    const auto outcome = run_auto_login(w);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.error_label_for_tests()->text(),
              QStringLiteral("Giriş başarısız: Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş)."));
    // A failed manual sign-in opens the form, but an automatic one leaves it closed.
    EXPECT_FALSE(w.form_visible());
    // A failed attempt must not record a choice, or the setting would name a profile that never
    // signed in.
    EXPECT_TRUE(active().is_null());  // still no profile chosen
}

// ---- deleting -----------------------------------------------------------------

TEST_F(LoginWindowTest, DeletingTheActiveProfileAsksAndClearsTheSetting) {
    write_profiles({"Ev", "Ofis"});
    set_active("Ev");
    LoginWindow w;
    // Another writer adds a profile after the window read the file.
    ordered_json now = file_profiles();
    now["Senkron"] = make_provider_profile(QStringLiteral("Senkron"), QStringLiteral("http://s"), QStringLiteral("s"),
                                           QStringLiteral("ps"));
    ASSERT_TRUE(save_json_atomic(dir.file_path(kProfilesFile), now).ok);

    QString asked_title, asked_message, asked_mode;
    // The question is a modal dialog, so click() does not return until it is answered. The timer
    // is queued beforehand and fires inside the dialog's own event loop, so this has to be called
    // before each click.
    auto answer = [&](bool accept) {
        // The accept flag is copied because the timer fires after this function has returned; the
        // other variables live in the test and can be used by reference.
        QTimer::singleShot(0, [&, accept] {
            auto* d = qobject_cast<ModernConfirmDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            asked_title = d->title_lbl()->text();
            asked_message = d->msg_lbl()->text();
            asked_mode = d->mode();
            EXPECT_EQ(d->btn_confirm()->text(), QStringLiteral("Profili Sil"));
            accept ? d->accept() : d->reject();
        });
    };

    // Declines first, to show that the question alone changes neither the file nor the setting.
    answer(false);
    w.delete_button_for_tests()->click();
    EXPECT_EQ(asked_title, QStringLiteral("Profil Sil"));
    EXPECT_EQ(asked_message, QStringLiteral("'Ev' profili silinsin mi?"));
    EXPECT_EQ(asked_mode, QStringLiteral("danger"));
    EXPECT_TRUE(file_profiles().contains("Ev"));
    EXPECT_EQ(active(), "Ev");

    answer(true);
    w.delete_button_for_tests()->click();
    const ordered_json file = file_profiles();
    EXPECT_FALSE(file.contains("Ev"));
    EXPECT_TRUE(file.contains("Ofis"));
    // Deleting works on the file as it is now, so a profile that this window has never read is
    // kept.
    EXPECT_TRUE(file.contains("Senkron"));
    // Cleared to an empty string and not to null: null would let the next start sign in with the
    // first remaining profile.
    EXPECT_EQ(active(), "");
    EXPECT_EQ(w.profile_combo_for_tests()->currentText(), QStringLiteral("Ofis"));  // the first remaining profile

    // The next start signs in by itself no more.
    LoginWindow next;
    const auto outcome = run_auto_login(next);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
}

// ---- plain text ---------------------------------------------------------------

TEST_F(LoginWindowTest, ProfileNamesAndPanelTextsAreNeverRichText) {
    ordered_json p = ordered_json::object();
    // The markup is in the profile's name as well as in its key, since either could end up on the
    // screen.
    p["<b>Kalın</b>"] = make_provider_profile(QStringLiteral("<b>Kalın</b>"), panel_url(), QStringLiteral("demo"),
                                               QStringLiteral("wrong"));
    ASSERT_TRUE(dir.write_file(kProfilesFile, QByteArray::fromStdString(p.dump())));
    // Markup inside an answer that is not a page reaches the label as text.
    panel.fail_action("", test::PanelFailure::body_text("Hata: <b>bakım</b> <img src=x>"));
    LoginWindow w;
    EXPECT_EQ(w.profile_combo_for_tests()->itemText(1), QStringLiteral("<b>Kalın</b>"));
    EXPECT_EQ(w.name_input_for_tests()->text(), QStringLiteral("<b>Kalın</b>"));
    w.handle_login();
    EXPECT_TRUE(w.error_label_for_tests()->text().contains(QStringLiteral("<b>bakım</b>")));
    // By default a QLabel guesses whether its text is markup, so each label in the window has to
    // be set to plain text explicitly.
    for (QLabel* label : w.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// ---- closing --------------------------------------------------------------------

TEST_F(LoginWindowTest, ClosingQuitsUnlessASignInIsBeingHandedOver) {
    LoginWindow w;
    int quits = 0;
    // Replaces the real quitting, which would end the test program, with a counter.
    w.set_quit_function_for_tests([&] { ++quits; });
    w.show();
    // While a sign-in is being handed over, closing the window only makes way for what comes next
    // and must not end the program.
    w.set_logging_in(true);
    w.close();
    EXPECT_EQ(quits, 0);
    w.show();
    w.set_logging_in(false);
    w.close_button_for_tests()->click();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(w.isVisible());
}

// A second click made while the first is still at work waits in the event queue and is delivered
// as soon as events run again. That can be in the middle of the success signal, so the window has
// to refuse it at that point too.
TEST_F(LoginWindowTest, QueuedSecondClickSignsInOnce) {
    LoginWindow w;
    w.setAttribute(Qt::WA_DontShowOnScreen, true);
    w.show();
    fill(w, QStringLiteral("P"), panel_url(), QStringLiteral("demo"), QStringLiteral("secret"));
    int successes = 0;
    // Like the start-up chain, the receiver lets pending events run.
    QObject::connect(&w, &LoginWindow::login_success, &w, [&](std::shared_ptr<XtreamAPI>, const QVariantMap&) {
        ++successes;
        // Delivers the waiting second click while the signal is still being handled, the moment at
        // which a second sign-in could slip in.
        QCoreApplication::processEvents();
    });
    QPushButton* button = w.login_button_for_tests();
    const QPoint at = button->rect().center();
    const QPoint global = button->mapToGlobal(at);
    // Called from both threads: postEvent may be used from any thread, but widgets may not. The
    // button's position is therefore worked out beforehand and captured by value.
    auto click = [button, at, global] {
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    };
    // The sign-in blocks the GUI thread for a while; the second click comes
    // in meanwhile and waits in the queue.
    panel.fail_action("", test::PanelFailure::delayed(400));
    click();
    std::thread second([&] {
        // After 150 ms the first sign-in is still waiting for its answer, which the panel holds
        // back for 400 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        click();
    });
    // Runs the event loop that delivers the first click, and lasts long enough for the delayed
    // answer and for a wrongly started second sign-in to show itself.
    QTest::qWait(900);
    // The thread uses local variables of this test, so it has to end before they do.
    second.join();
    QTest::qWait(50);
    panel.clear_failures();
    EXPECT_EQ(successes, 1);
    // Counts the requests too, because a second sign-in that failed would not change the number of
    // successes.
    EXPECT_EQ(panel.action_count(""), 1);
    // Enter (or a direct call) does nothing either.
    w.handle_login();
    EXPECT_EQ(successes, 1);

    // Shown again (after a logout): a new sign-in may start.
    w.hide();
    w.show();
    // Being shown again is what releases the lock that a successful sign-in leaves behind.
    EXPECT_TRUE(w.login_button_for_tests()->isEnabled());
    w.handle_login();
    EXPECT_EQ(successes, 2);
}

// The window outlives a logout, so the list it read at its start may be old. Showing it has to
// read the file again, including changes made elsewhere.
TEST_F(LoginWindowTest, ShownAgainListsTheProfilesOfTheFileAsItIsNow) {
    write_profiles({"Eski"});
    LoginWindow w;
    w.setAttribute(Qt::WA_DontShowOnScreen, true);
    w.show();
    ASSERT_EQ(w.profile_combo_for_tests()->count(), 2);
    // A new profile signs in, and is saved.
    w.profile_combo_for_tests()->setCurrentIndex(0);
    fill(w, QStringLiteral("Yeni"), panel_url(), QStringLiteral("demo"), QStringLiteral("secret"));
    w.handle_login();
    ASSERT_TRUE(file_profiles().contains("Yeni"));
    // Meanwhile another writer adds one and removes one.
    ordered_json now = file_profiles();
    // One entry is removed and one added, so neither keeping the old list nor only adding to it
    // gives the right rows.
    now.erase("Eski");
    now["Senkron"] = make_provider_profile(QStringLiteral("Senkron"), QStringLiteral("http://sync"), QStringLiteral("s"),
                                           QStringLiteral("ps"));
    ASSERT_TRUE(save_json_atomic(dir.file_path(kProfilesFile), now).ok);

    // Logout: the window is shown again with the file's list, on the profile
    // that signed in last, its form closed and ready to sign in again.
    w.hide();
    w.show();
    QStringList rows;
    // Starts at 1 to leave out the row for a new profile, which is not in the file.
    for (int i = 1; i < w.profile_combo_for_tests()->count(); ++i) rows << w.profile_combo_for_tests()->itemText(i);
    EXPECT_EQ(rows, QStringList({QStringLiteral("Yeni"), QStringLiteral("Senkron")}));
    EXPECT_EQ(w.current_profile_key(), QStringLiteral("Yeni"));
    EXPECT_EQ(w.url_input_for_tests()->text(), panel_url());
    EXPECT_FALSE(w.form_visible());
    EXPECT_TRUE(w.login_button_for_tests()->isEnabled());
    EXPECT_EQ(w.login_button_for_tests()->text(), t(QStringLiteral("login_btn_login_only")));
    // The window's own copy has to match the rows, since a list that is right over an old copy
    // would go wrong at the next choice.
    EXPECT_TRUE(w.profiles().contains("Senkron"));
    EXPECT_FALSE(w.profiles().contains("Eski"));
}

// Enter in the password field signs in as the button does; Enter again while
// signed in does nothing, and Enter with a field missing asks for it.
TEST_F(LoginWindowTest, EnterInThePasswordFieldSignsIn) {
    LoginWindow w;
    w.show();
    QSignalSpy spy(&w, &LoginWindow::login_success);
    // Only the password is missing, so the first Return has to bring up the message without a
    // request.
    fill(w, QStringLiteral("Ev"), panel_url(), QStringLiteral("demo"), QString());
    w.activateWindow();
    w.password_input_for_tests()->setFocus();
    QTest::keyClick(w.password_input_for_tests(), Qt::Key_Return);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(w.error_label_for_tests()->isHidden()) << "the missing password is asked for";
    EXPECT_TRUE(panel.api_requests().empty());

    // Typed key by key into the focused field, which carries on from the failed attempt without
    // filling the form again.
    QTest::keyClicks(w.password_input_for_tests(), QStringLiteral("secret"));
    QTest::keyClick(w.password_input_for_tests(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toMap().value(QStringLiteral("password")).toString(), QStringLiteral("secret"));
    EXPECT_TRUE(file_profiles().contains("Ev"));
    EXPECT_EQ(active(), "Ev");
    // The button is off after the sign-in, but Enter does not go through it. The field's own path
    // needs the same lock, which the next key press tests.
    EXPECT_FALSE(w.login_button_for_tests()->isEnabled());

    QTest::keyClick(w.password_input_for_tests(), Qt::Key_Enter);
    EXPECT_EQ(spy.count(), 1) << "signed in: a second Enter does nothing";
}

// The keyboard on the form, as a table of key steps: each key goes to the
// widget that has the window's focus, starting from the profile box. Return
// anywhere in the form signs in; on a button Tab reached, Return presses that
// button; with the new-profile row there is no button that does nothing.
TEST_F(LoginWindowTest, ReturnSignsInFromAnyFieldAndPressesTheFocusedButton) {
    // What the last key should lead to: a sign-in, the opened form, or only a focus that has
    // moved.
    enum class Then { SignsIn, OpensTheForm, NothingYet };
    struct Case {
        const char* what;
        bool saved_profile;            // "Ev" saved, else the new-profile row
        std::vector<int> keys;         // from the profile box
        // Object name of the widget the last key went to; for NothingYet, of
        // the one that has the focus after the keys.
        const char* focused;
        Then then;
    };
    // With a saved profile, one Tab reaches the edit button and three reach the sign-in button.
    // With a new profile the buttons beside the box are hidden, so Tab goes through the four
    // fields and the fifth press reaches the sign-in button.
    const Case cases[] = {
        {"return on the profile box", true, {Qt::Key_Return}, "ProfileCombo", Then::SignsIn},
        {"tab to the sign-in button, return", true, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         "PrimaryBtn", Then::SignsIn},
        {"tab to the sign-in button, space", true, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space},
         "PrimaryBtn", Then::SignsIn},
        {"return on the edit button presses it", true, {Qt::Key_Tab, Qt::Key_Return}, "ActionBtn",
         Then::OpensTheForm},
        {"new profile: return in the name field", false, {Qt::Key_Tab, Qt::Key_Return}, "ProfileNameInput",
         Then::SignsIn},
        {"new profile: keypad enter in the address field", false, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter},
         "ServerUrlInput", Then::SignsIn},
        {"new profile: tab from the box goes past no hidden button", false, {Qt::Key_Tab}, "ProfileNameInput",
         Then::NothingYet},
        {"new profile: the last field's tab reaches the sign-in button", false,
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, "PrimaryBtn", Then::NothingYet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases leave their saved profile behind, which would turn a new-profile case into
        // one with a saved profile. If there is no file, the call does nothing.
        QFile::remove(dir.file_path(kProfilesFile));
        if (c.saved_profile) write_profiles({"Ev"});
        LoginWindow w;
        w.show();
        QSignalSpy spy(&w, &LoginWindow::login_success);
        if (!c.saved_profile) {
            fill(w, QStringLiteral("Yeni"), panel_url(), QStringLiteral("demo"), QStringLiteral("secret"));
            EXPECT_TRUE(w.delete_button_for_tests()->isHidden()) << "nothing to delete";
        }
        w.profile_combo_for_tests()->setFocus();
        QWidget* last = nullptr;
        for (int k : c.keys) {
            // Read before each key, so after the loop it holds the widget that received the last
            // key, not the one that the key moved the focus to.
            last = w.focusWidget();
            ASSERT_TRUE(last);
            QTest::keyClick(last, static_cast<Qt::Key>(k));
        }
        // Left out for NothingYet: after a single Tab from the box, last is still the box, while
        // the name field has the focus.
        if (c.then != Then::NothingYet) EXPECT_EQ(last->objectName(), QString::fromLatin1(c.focused));
        switch (c.then) {
            case Then::SignsIn:
                // Waits because a sign-in started by a key need not be finished when keyClick
                // returns.
                EXPECT_TRUE(wait_until([&] { return spy.count() == 1; }, 5000));
                EXPECT_TRUE(file_profiles().contains(c.saved_profile ? "Ev" : "Yeni"));
                break;
            case Then::OpensTheForm:
                EXPECT_TRUE(wait_until([&] { return w.form_visible(); }, 5000));
                EXPECT_EQ(w.login_button_for_tests()->text(), t(QStringLiteral("save")));
                // Return on the edit button must press only that button; a sign-in at the same
                // time would mean that the form took the key as well.
                EXPECT_EQ(spy.count(), 0);
                break;
            case Then::NothingYet:
                ASSERT_TRUE(w.focusWidget());
                EXPECT_EQ(w.focusWidget()->objectName(), QString::fromLatin1(c.focused));
                EXPECT_EQ(spy.count(), 0);
                break;
        }
    }
}

// The buttons Tab reaches wear the blue focus ring that the rest of the
// program draws (not Qt's dotted frame): its blue runs along the top edge of
// the focused button.
TEST_F(LoginWindowTest, FocusedButtonsWearTheRing) {
    // Without a saved profile the edit and delete buttons are hidden and could not take the focus.
    write_profiles({"Ev"});
    LoginWindow w;
    w.show();
    w.activateWindow();
    // Focus counts only in the active window, so the checks below would fail for the wrong reason
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    // Looks at the middle column of the button's top three logical pixels, which are six image
    // rows at a ratio of 2.
    auto ring_on_top_edge = [](QPushButton* b) {
        const QImage img = b->grab().toImage();
        const double dpr = img.devicePixelRatio();
        for (int y = 0; y < int(3 * dpr); ++y) {
            const QColor c = img.pixelColor(img.width() / 2, y);
            // Accepts a range of blues: white fails on red, and a light cyan with green at 200 or
            // more fails on green.
            if (c.blue() > 200 && c.red() < 140 && c.green() > 130 && c.green() < 200) return true;
        }
        return false;
    };
    for (QPushButton* b : {w.edit_button_for_tests(), w.delete_button_for_tests(), w.login_button_for_tests()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // Checked before the focus is given, so that a button which is blue along its edge anyway
        // cannot pass the test.
        EXPECT_FALSE(ring_on_top_edge(b)) << "no ring without the focus";
        // The reason says that the focus came from the keyboard; the ring is meant for the buttons
        // that Tab reaches.
        b->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(wait_until([&] { return b->hasFocus(); }, 3000));
        EXPECT_TRUE(ring_on_top_edge(b));
    }
}
