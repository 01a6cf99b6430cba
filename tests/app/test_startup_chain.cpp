// The start-up chain driven through fake services, login window and main
// window: the order of its steps, its log entries, the quit rule, the error
// paths, the logout hand-over and the one clean-up.
#include "app/cleanup.h"
#include "support/wait_until.h"
#include "app/startup_chain.h"
#include "core/crash_log.h"
#include "core/version.h"
#include "services/startup/startup_services.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orvu;

namespace {

using Events = std::vector<std::string>;

// Records every call; the test releases each asynchronous answer by hand.
class FakeServices final : public StartupServices {
public:
    explicit FakeServices(Events& events) : _events(events) {}

    void check_updates_and_run(Action proceed, bool hold_splash) override {
        _events.push_back(std::string("check_updates hold=") + (hold_splash ? "1" : "0"));
        proceed_fn = std::move(proceed);
        splash = true;
    }
    void start_status_check() override { _events.push_back("start_status_check"); }
    void when_status_done(StatusCallback done) override {
        _events.push_back("when_status_done");
        status_fn = std::move(done);
    }
    void show_maintenance_lock(const ordered_json& lock_data, Action on_closed) override {
        _events.push_back("show_lock " + lock_data.dump());
        lock_closed_fn = std::move(on_closed);
    }
    void start_remote_controller() override { _events.push_back("start_remote_controller"); }
    void stop_remote_poll() override { _events.push_back("stop_remote_poll"); }
    void set_main_window(QWidget* w) override { _events.push_back(w ? "set_main_window" : "set_main_window null"); }
    bool splash_visible() const override { return splash; }
    void fade_out_splash(Action then) override {
        _events.push_back("fade_out_splash");
        splash = false;
        then();
    }
    void close_splash_now() override {
        _events.push_back("close_splash_now");
        splash = false;
    }
    void acquire_splash() override {
        _events.push_back("acquire_splash");
        splash = true;
    }
    QWidget* splash_window() const override { return splash ? splash_widget : nullptr; }
    bool account_signed_in() override {
        _events.push_back("account_signed_in");
        return signed_in;
    }
    void run_account_dialog() override {
        _events.push_back("run_account_dialog");
        if (dialog_error)
            throw std::runtime_error("dialog broke");
        signed_in = sign_in_in_dialog;
    }
    void bootstrap_account_data() override {
        _events.push_back("bootstrap");
        if (bootstrap_error)
            throw std::runtime_error("pull timed out");
    }

    Action proceed_fn;
    StatusCallback status_fn;
    Action lock_closed_fn;
    bool splash = false;
    QWidget* splash_widget = nullptr;
    bool signed_in = false;
    bool sign_in_in_dialog = true;
    bool dialog_error = false;
    bool bootstrap_error = false;

private:
    Events& _events;
};

class FakeLogin final : public LoginWindowStep {
public:
    FakeLogin(Events& events, LoginSuccessCallback on_success) : _events(events), _on_success(std::move(on_success)) {
        _window.setWindowTitle(QStringLiteral("login"));
    }
    QWidget* window() override { return &_window; }
    void set_logging_in(bool on) override {
        logging_in = on;
        _events.push_back(std::string("set_logging_in ") + (on ? "1" : "0"));
    }
    void try_auto_login_async(std::function<void(bool)> on_done) override {
        _events.push_back("try_auto_login");
        _auto_done = std::move(on_done);
    }
    // The automatic sign-in's answer: success emits login_success first.
    void finish_auto_login(bool ok) {
        if (ok)
            _on_success(nullptr, QVariantMap{{QStringLiteral("url"), QStringLiteral("http://panel")}});
        _auto_done(ok);
    }
    void manual_login() { _on_success(nullptr, {}); }

    bool logging_in = false;

private:
    Events& _events;
    LoginSuccessCallback _on_success;
    std::function<void(bool)> _auto_done;
    QWidget _window;
};

class FakeMain final : public MainWindowStep {
public:
    FakeMain(Events& events, std::function<void()> on_logout) : _events(events), on_logout(std::move(on_logout)) {
        _window.setWindowTitle(QStringLiteral("main"));
    }
    QWidget* window() override { return &_window; }
    void set_logging_out(bool on) override {
        logging_out = on;
        _events.push_back(std::string("set_logging_out ") + (on ? "1" : "0"));
    }
    void start_reveal(QWidget* splash, QWidget* login, std::function<void(bool)> on_revealed) override {
        _events.push_back(std::string("start_reveal splash=") + (splash ? "1" : "0") + " login=" + (login ? "1" : "0"));
        _revealed = std::move(on_revealed);
    }
    void release_playback() override { _events.push_back("release_playback"); }
    // What the reveal gate does at its end.
    void finish_reveal(bool ready) {
        _window.show();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        _revealed(ready);
    }

private:
    Events& _events;

public:
    bool logging_out = false;
    std::function<void()> on_logout;

private:
    std::function<void(bool)> _revealed;
    QWidget _window;
};

QStringList log_lines(const test::ScopedAppDir& dir) {
    const QString text = QString::fromUtf8(dir.read_file(QStringLiteral("debug_crash.log")));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class StartupChainTest : public ::testing::Test {
protected:
    StartupChainTest() : services(events), chain(services) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        services.splash_widget = &splash_stand_in;
        chain.set_quit_function([this] { ++quits; });
        chain.set_login_window_factory([this](LoginSuccessCallback on_success) {
            events.push_back("build_login");
            auto login = std::make_unique<FakeLogin>(events, std::move(on_success));
            this->login = login.get();
            return login;
        });
        chain.set_main_window_factory([this](ProviderClient, std::function<void()> on_logout) {
            events.push_back("build_main");
            if (main_error)
                throw std::runtime_error(main_error);
            auto main = std::make_unique<FakeMain>(events, std::move(on_logout));
            this->main = main.get();
            return main;
        });
    }
    ~StartupChainTest() override { QGuiApplication::setQuitOnLastWindowClosed(false); }

    // Runs the chain up to the automatic sign-in.
    void run_to_auto_login() {
        chain.begin();
        services.proceed_fn();
        services.status_fn(true, ordered_json::object());
        ASSERT_NE(login, nullptr);
    }

    test::ScopedAppDir dir;
    Events events;
    FakeServices services;
    StartupChain chain;
    QWidget splash_stand_in;
    FakeLogin* login = nullptr;
    FakeMain* main = nullptr;
    const char* main_error = nullptr;
    int quits = 0;
};

TEST_F(StartupChainTest, RunsItsStepsInOrderAndLogsThem) {
    chain.begin();
    services.proceed_fn();
    services.status_fn(true, ordered_json::object());
    login->finish_auto_login(true);
    ASSERT_NE(main, nullptr);
    main->finish_reveal(true);

    const Events expected = {
        "check_updates hold=1", "start_status_check",                       // set-up steps 10, 11
        "start_status_check", "when_status_done",                           // start_app
        "start_remote_controller", "fade_out_splash",                       // continue_start
        "account_signed_in", "run_account_dialog",                          // account step
        "account_signed_in", "bootstrap",                                   // pull, signed in by the dialog
        "build_login", "try_auto_login",                                    // login window, hidden
        "set_logging_in 1", "acquire_splash", "build_main", "set_logging_out 0", "set_main_window",
        "start_reveal splash=1 login=1",
    };
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(chain.login_window()->isVisible());
    EXPECT_EQ(chain.main_window(), main->window());

    const QStringList expected_log = {
        "3. check_updates_and_run cagriliyor...",
        "2.1. uzaktan durum kontrolu arka planda baslatiliyor...",
        "4. start_app cagrildi, uzaktan kontrol ve bakim kontrolu (arka planda)...",
        "5. Orvu hesabi girisi soruluyor...",
        "5. Orvu hesabi adimi bitti",
        "5.1 Hesap verileri (profil/favori/gecmis) indiriliyor...",
        "5.1 Hesap verileri indirildi",
        "5. LoginWindow olusturuluyor...",
        "5. apply_dark_title_bar bitti",
        "7. on_login_success basladi, MainWindow olusturuluyor...",
        "8. MainWindow olusturuldu, Anasayfa logo ekrani arkasinda hazirlaniyor",
        "8. MainWindow acildi (anasayfa hazir=True)",
    };
    EXPECT_EQ(log_lines(dir), expected_log);
}

TEST_F(StartupChainTest, StartAppRunsOnceHoweverOftenItIsCalled) {
    chain.begin();
    services.proceed_fn();
    services.proceed_fn();
    chain.start_app();
    EXPECT_EQ(std::count(events.begin(), events.end(), "when_status_done"), 1);
    EXPECT_EQ(log_lines(dir).filter(QStringLiteral("4. start_app tekrar cagrildi, yoksayildi (zaten baslatildi)")).size(), 2);
}

TEST_F(StartupChainTest, RefusedStatusShowsOnlyTheLockWindowAndItsCloseQuits) {
    chain.begin();
    services.proceed_fn();
    const ordered_json lock = {{"title", "Bakım"}, {"message", "Sunucu bakımda"}};
    services.status_fn(false, lock);

    EXPECT_EQ(events.back(), "show_lock " + lock.dump());
    EXPECT_EQ(events[events.size() - 2], "fade_out_splash");
    EXPECT_EQ(std::count(events.begin(), events.end(), "start_remote_controller"), 0);
    EXPECT_EQ(login, nullptr);
    EXPECT_TRUE(log_lines(dir).contains(QStringLiteral("Sistem bakimda / sunucu dogrulanamadi, uygulama sonlandiriliyor.")));
    EXPECT_EQ(quits, 0);
    services.lock_closed_fn();
    EXPECT_EQ(quits, 1);
}

TEST_F(StartupChainTest, AccountStepErrorsArePassedOverAndLogged) {
    struct Case {
        const char* what;
        bool signed_in, dialog_error, bootstrap_error;
        QStringList expected;  // the account entries of the log
    };
    const Case cases[] = {
        {"signed in already", true, false, false,
         {"5.1 Hesap verileri (profil/favori/gecmis) indiriliyor...", "5.1 Hesap verileri indirildi"}},
        {"dialog fails", false, true, false,
         {"5. Orvu hesabi girisi soruluyor...", "5. Orvu hesabi adimi atlandi: dialog broke"}},
        {"pull fails", true, false, true,
         {"5.1 Hesap verileri (profil/favori/gecmis) indiriliyor...", "5.1 Hesap verileri indirilemedi: pull timed out"}},
    };
    for (const Case& c : cases) {
        test::ScopedAppDir case_dir;
        Events case_events;
        FakeServices svc(case_events);
        svc.signed_in = c.signed_in;
        svc.dialog_error = c.dialog_error;
        svc.bootstrap_error = c.bootstrap_error;
        StartupChain case_chain(svc);
        bool login_built = false;
        case_chain.set_login_window_factory([&](LoginSuccessCallback cb) {
            login_built = true;
            return std::make_unique<FakeLogin>(case_events, std::move(cb));
        });
        case_chain.continue_start();

        QStringList account_lines;
        for (const QString& line : log_lines(case_dir))
            if (line.startsWith(QLatin1String("5. Orvu")) || line.startsWith(QLatin1String("5.1")))
                account_lines << line;
        EXPECT_EQ(account_lines, c.expected) << c.what;
        EXPECT_TRUE(login_built) << c.what;
    }
}

TEST_F(StartupChainTest, QuitRuleTurnsOnOnlyWhenTheLoginWindowIsShown) {
    run_to_auto_login();
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(chain.login_window()->isVisible());

    services.splash = true;  // the splash is still up during the sign-in
    login->finish_auto_login(false);
    EXPECT_EQ(events.back(), "fade_out_splash");
    EXPECT_TRUE(chain.login_window()->isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(log_lines(dir).last(), QStringLiteral("6. login.show() tamamlandi!"));
}

TEST_F(StartupChainTest, QuitRuleStaysOffThroughAutomaticSignInUntilReveal) {
    run_to_auto_login();
    login->finish_auto_login(true);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(login->logging_in);
    main->finish_reveal(false);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(log_lines(dir).last(), QStringLiteral("8. MainWindow acildi (anasayfa hazir=False)"));
}

TEST_F(StartupChainTest, FailedMainWindowShowsLoginWithErrorBoxAndRetries) {
    run_to_auto_login();
    login->finish_auto_login(false);
    events.clear();
    main_error = "<b>kaboom</b> at http://user:secret@panel.example/x";
    login->manual_login();

    EXPECT_EQ(events, (Events{"set_logging_in 1", "acquire_splash", "build_main", "close_splash_now", "set_logging_in 0"}));
    EXPECT_FALSE(login->logging_in);
    EXPECT_TRUE(chain.login_window()->isVisible());
    EXPECT_EQ(chain.main_window(), nullptr);

    const QString log = QString::fromUtf8(dir.read_file(QStringLiteral("debug_crash.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("HATA on_login_success:\nstd::runtime_error: <b>kaboom</b> at http://***@panel.example/x\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));

    auto* box = chain.login_window()->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Giriş Hatası"));
    EXPECT_EQ(box->text(),
              QStringLiteral("Ana pencere yüklenirken hata oluştu:\n\n<b>kaboom</b> at http://***@panel.example/x"));
    // The error may quote what a peer sent: shown as it is, never as markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(box->isVisible());
    box->close();

    main_error = nullptr;
    login->manual_login();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(chain.main_window(), main->window());
}

TEST_F(StartupChainTest, LogoutHandsOverToTheSameLoginWindowAndASignInBuildsANewMainWindow) {
    run_to_auto_login();
    login->finish_auto_login(true);
    main->finish_reveal(true);
    chain.login_window()->close();
    FakeMain* first = main;
    events.clear();

    first->on_logout();  // the main window's logout_requested
    EXPECT_EQ(events, (Events{"set_logging_in 0", "set_logging_out 1"}));
    EXPECT_FALSE(login->logging_in);
    EXPECT_TRUE(first->logging_out);
    EXPECT_TRUE(chain.login_window()->isVisible());
    EXPECT_FALSE(first->window()->isVisible());

    login->manual_login();
    ASSERT_NE(main, first);
    EXPECT_EQ(chain.main_window(), main->window());
    EXPECT_FALSE(main->logging_out);
}

TEST_F(StartupChainTest, WithoutLoginWindowTheChainEndsInAPlainWindow) {
    chain.set_login_window_factory(nullptr);
    chain.begin();
    services.proceed_fn();
    services.status_fn(true, ordered_json::object());

    QWidget* plain = chain.placeholder_window();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(plain->windowTitle(), QString::fromUtf8(APP_NAME));
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(StartupChainTest, WithoutMainWindowASignInLeadsToAPlainWindow) {
    chain.set_main_window_factory(nullptr);
    run_to_auto_login();
    login->finish_auto_login(true);
    ASSERT_NE(chain.main_window(), nullptr);
    EXPECT_TRUE(orvu::test::wait_until([&] { return chain.main_window()->isVisible(); }));
    EXPECT_EQ(chain.main_window()->windowTitle(), QString::fromUtf8(APP_NAME));
    EXPECT_FALSE(chain.login_window()->isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(log_lines(dir).last(), QStringLiteral("8. MainWindow acildi (anasayfa hazir=False)"));
}

TEST_F(StartupChainTest, CleanupRunsOnceFromWhicheverHookComesFirst) {
    run_to_auto_login();
    login->finish_auto_login(true);
    events.clear();

    Cleanup cleanup;
    std::vector<int> ended;
    cleanup.set_release_resources([this] { chain.release_for_cleanup(); });
    cleanup.set_end_process([&](int code) { ended.push_back(code); });
    cleanup.run();  // e.g. aboutToQuit
    cleanup.run();  // then the process-exit hook
    cleanup.run();  // and a late signal

    EXPECT_EQ(events, (Events{"stop_remote_poll", "release_playback"}));
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(log_lines(dir).filter(QStringLiteral("cleanup() cagrildi")).size(), 1);
    EXPECT_EQ(log_lines(dir).last(), QStringLiteral("cleanup() cagrildi, tum kaynaklar ve surecler temizleniyor..."));
}

TEST(StartupChainPassThrough, WithoutServicesStartUpGoesStraightToTheLoginWindow) {
    test::ScopedAppDir dir;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    PassThroughStartupServices services;
    StartupChain chain(services);
    Events events;
    FakeLogin* login = nullptr;
    chain.set_login_window_factory([&](LoginSuccessCallback cb) {
        auto step = std::make_unique<FakeLogin>(events, std::move(cb));
        login = step.get();
        return step;
    });
    chain.begin();
    ASSERT_TRUE(orvu::test::wait_until([&] { return login != nullptr; }));
    login->finish_auto_login(false);
    EXPECT_TRUE(chain.login_window()->isVisible());
    EXPECT_EQ(log_lines(dir), (QStringList{
                                  "3. check_updates_and_run cagriliyor...",
                                  "2.1. uzaktan durum kontrolu arka planda baslatiliyor...",
                                  "4. start_app cagrildi, uzaktan kontrol ve bakim kontrolu (arka planda)...",
                                  "5. LoginWindow olusturuluyor...",
                                  "5. apply_dark_title_bar bitti",
                                  "6. login.show() tamamlandi!",
                              }));
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

TEST(CrashLog, EntriesOfSeveralRunsAreAppendedInOrder) {
    test::ScopedAppDir dir;
    for (int run = 0; run < 2; ++run) {
        Events events;
        FakeServices services(events);
        StartupChain chain(services);
        chain.begin();
        services.proceed_fn();
        log_debug(QStringLiteral("run %1 done").arg(run));
    }
    const QString expected = QStringLiteral(
        "3. check_updates_and_run cagriliyor...\n"
        "2.1. uzaktan durum kontrolu arka planda baslatiliyor...\n"
        "4. start_app cagrildi, uzaktan kontrol ve bakim kontrolu (arka planda)...\n"
        "run 0 done\n"
        "3. check_updates_and_run cagriliyor...\n"
        "2.1. uzaktan durum kontrolu arka planda baslatiliyor...\n"
        "4. start_app cagrildi, uzaktan kontrol ve bakim kontrolu (arka planda)...\n"
        "run 1 done\n");
    EXPECT_EQ(QString::fromUtf8(dir.read_file(QStringLiteral("debug_crash.log"))), expected);
}

TEST(CrashLog, KeepsTurkishTextStripsSecretsAndNeverFails) {
    test::ScopedAppDir dir;
    log_debug(QStringLiteral("Zaten açık bir uygulama örneği tespit edildi."));
    log_debug(QStringLiteral("stream http://panel/live/alice/s3cret/1.ts\nsecond line"));
    EXPECT_EQ(dir.read_file(QStringLiteral("debug_crash.log")),
              QByteArray("Zaten a\xc3\xa7\xc4\xb1k bir uygulama \xc3\xb6rne\xc4\x9fi tespit edildi.\n"
                         "stream http://panel/live/***/***/1.ts\nsecond line\n"));

    // A log that cannot be written is passed over silently.
    test::ScopedAppDir blocked;
    ASSERT_TRUE(QDir(blocked.path()).mkdir(QStringLiteral("debug_crash.log")));
    log_debug(QStringLiteral("lost"));
    EXPECT_TRUE(QFileInfo(blocked.file_path(QStringLiteral("debug_crash.log"))).isDir());
}

}  // namespace
