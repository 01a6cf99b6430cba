/*
 * Drives start-up as a series of callbacks: update check, status gate, account steps, sign-in,
 * then the main window and its reveal. Two flags stop repeated callbacks from running a step
 * twice: _start_app_done stays set for the chain's life, while _main_window_live is cleared by a
 * logout or a failed build, so that the next sign-in can build again. Closing the last window
 * begins to quit the program only once a login, placeholder or main window has been shown.
 */
#include "app/startup_chain.h"

#include "core/crash_log.h"
#include "core/redact.h"
#include "platform/platform.h"
#include "services/startup/startup_services.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <stdexcept>

namespace orvu {

namespace {

// An exception_ptr cannot be read directly, so it is thrown again to reach its text; a null
// pointer must not be passed.
QString _message_of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Stands for the main window until the real one is plugged in: a plain
// window that is simply shown in place of the reveal.
class PlaceholderMainWindowStep final : public MainWindowStep {
public:
    PlaceholderMainWindowStep() : _window(make_placeholder_window()) {}
    ~PlaceholderMainWindowStep() override {
        if (_window)
            _window->deleteLater();
    }
    QWidget* window() override { return _window.data(); }
    void set_logging_out(bool) override {}
    void start_reveal(QWidget* /*splash*/, QWidget* login_window, std::function<void(bool)> on_revealed) override {
        QPointer<QWidget> window = _window;
        QPointer<QWidget> login = login_window;
        if (login)
            login->hide();
        // Deferred to the event loop, so on_revealed comes after start_reveal() has returned. With
        // the window as the timer's context, the callback is dropped if the window is destroyed
        // first, which is why it uses the window unchecked.
        QTimer::singleShot(0, window, [window, login, on_revealed = std::move(on_revealed)] {
            window->show();
            window->raise();
            window->activateWindow();
            if (login)
                login->close();
            QGuiApplication::setQuitOnLastWindowClosed(true);
            // There is no home page here, so the outcome is reported as not ready.
            if (on_revealed)
                on_revealed(false);
        });
    }
    void release_playback() override {}

private:
    QPointer<QWidget> _window;
};

}  // namespace

StartupChain::StartupChain(StartupServices& services, QObject* parent)
    : QObject(parent), _services(services), _quit([] { QCoreApplication::quit(); }) {}

// The main window's reveal was given the login window, so the main step goes first. The
// placeholder has no parent and is deleted by hand.
StartupChain::~StartupChain() {
    _main_win.reset();
    _login_win.reset();
    delete _placeholder.data();
}

QWidget* StartupChain::login_window() const { return _login_win ? _login_win->window() : nullptr; }

QWidget* StartupChain::main_window() const { return _main_win ? _main_win->window() : nullptr; }

void StartupChain::_apply_dark_title_bar(QWidget* window) { apply_dark_title_bar(window); }

void StartupChain::begin() {
    log_debug(QStringLiteral("3. check_updates_and_run cagriliyor..."));
    _services.check_updates_and_run([this] { start_app(); }, true);
    log_debug(QStringLiteral("2.1. uzaktan durum kontrolu arka planda baslatiliyor..."));
    _services.start_status_check();
}

void StartupChain::start_app() {
    if (_start_app_done) {
        log_debug(QStringLiteral("4. start_app tekrar cagrildi, yoksayildi (zaten baslatildi)"));
        return;
    }
    _start_app_done = true;
    log_debug(QStringLiteral("4. start_app cagrildi, uzaktan kontrol ve bakim kontrolu (arka planda)..."));
    // Asked for here as well as in begin(), so a check has been requested even if the proceed
    // callback runs before begin() reaches its own call.
    _services.start_status_check();
    _services.when_status_done([this](bool ok, const ordered_json& lock_data) { on_status(ok, lock_data); });
}

void StartupChain::on_status(bool ok, const ordered_json& lock_data) {
    if (!ok) {
        log_debug(QStringLiteral("Sistem bakimda / sunucu dogrulanamadi, uygulama sonlandiriliyor."));
        // The lock data is captured by copy, because the fade may finish after this call has
        // returned and the reference has ended. The program quits from the lock window's callback,
        // not here.
        close_splash_then([this, lock_data] { _services.show_maintenance_lock(lock_data, [this] { _quit(); }); });
        return;
    }
    continue_start();
}

void StartupChain::continue_start() {
    _services.start_remote_controller();
    // The account dialog comes before the data pull, so that a fresh sign-in is already counted,
    // and both come before the login window. Each catches its own errors, so a failed account step
    // still leads on to the provider sign-in.
    close_splash_then([this] {
        if (_services.account_service_enabled()) {
            _ask_orvu_account();
            _bootstrap_orvu_data();
        }
        _open_login();
    });
}

// The action may run before this returns or later, after the fade, so it must own whatever it
// captures apart from the chain itself.
void StartupChain::close_splash_then(std::function<void()> action) {
    if (_services.splash_visible())
        _services.fade_out_splash(std::move(action));
    else
        action();
}

void StartupChain::_ask_orvu_account() {
    try {
        if (_services.account_signed_in())
            return;
        log_debug(QStringLiteral("5. Orvu hesabi girisi soruluyor..."));
        _services.run_account_dialog();
        log_debug(QStringLiteral("5. Orvu hesabi adimi bitti"));
    } catch (...) {
        log_debug(QStringLiteral("5. Orvu hesabi adimi atlandi: ") + _message_of(std::current_exception()));
    }
}

void StartupChain::_bootstrap_orvu_data() {
    try {
        // Asked anew, so that a sign-in made in the account dialog counts.
        if (!_services.account_signed_in())
            return;
        log_debug(QStringLiteral("5.1 Hesap verileri (profil/favori/gecmis) indiriliyor..."));
        _services.bootstrap_account_data();
        log_debug(QStringLiteral("5.1 Hesap verileri indirildi"));
    } catch (...) {
        log_debug(QStringLiteral("5.1 Hesap verileri indirilemedi: ") + _message_of(std::current_exception()));
    }
}

void StartupChain::_open_login() {
    if (!_login_factory) {
        _show_placeholder();
        return;
    }
    log_debug(QStringLiteral("5. LoginWindow olusturuluyor..."));
    // The step is stored before the automatic sign-in starts, because on_login_success() reaches
    // the login window through _login_win.
    _login_win = _login_factory(
        [this](ProviderClient api, const QVariantMap& config) { on_login_success(std::move(api), config); });
    _apply_dark_title_bar(login_window());
    log_debug(QStringLiteral("5. apply_dark_title_bar bitti"));
    _login_win->try_auto_login_async([this](bool ok) { after_auto_login(ok); });
}

// With true the main window is already being built and the login window stays hidden; with false
// the splash fades and the login window is shown for a manual sign-in.
void StartupChain::after_auto_login(bool ok) {
    if (ok)
        return;  // login_success came first: the main window is on its way
    close_splash_then([this] { _show_login(); });
}

void StartupChain::_show_login() {
    QWidget* login = login_window();
    if (!login)
        return;
    login->show();
    _apply_dark_title_bar(login);
    log_debug(QStringLiteral("6. login.show() tamamlandi!"));
    // From here on closing the last window quits; before this no window was up, and a closing
    // splash or dialog must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void StartupChain::_show_placeholder() {
    if (!_placeholder)
        _placeholder = make_placeholder_window();
    _placeholder->show();
    _placeholder->raise();
    _placeholder->activateWindow();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void StartupChain::on_login_success(ProviderClient api, const QVariantMap& /*config*/) {
    if (_main_window_live) {
        log_debug(QStringLiteral("7. on_login_success tekrar geldi, yoksayildi (ana pencere zaten kuruluyor)"));
        return;
    }
    // Set before processEvents() below, which can deliver a second queued sign-in: that one finds
    // the flag set and returns instead of building another window.
    _main_window_live = true;
    try {
        log_debug(QStringLiteral("7. on_login_success basladi, MainWindow olusturuluyor..."));
        if (_login_win)
            _login_win->set_logging_in(true);
        _services.acquire_splash();
        QCoreApplication::processEvents();

        // Held locally until it has proved to have a window, so a factory that throws or gives
        // none leaves _main_win untouched. Moving it in then destroys the step kept from an
        // earlier sign-in, if there was one.
        std::unique_ptr<MainWindowStep> main_win;
        if (_main_factory)
            main_win = _main_factory(std::move(api), [this] { on_logout(); });
        else
            main_win = std::make_unique<PlaceholderMainWindowStep>();
        if (!main_win || !main_win->window())
            throw std::runtime_error("main window factory gave no window");
        main_win->set_logging_out(false);
        _main_win = std::move(main_win);
        _services.set_main_window(main_window());
        _apply_dark_title_bar(main_window());

        _main_win->start_reveal(_services.splash_window(), login_window(), [this](bool ready) {
            log_debug(QStringLiteral("8. MainWindow acildi (anasayfa hazir=%1)")
                          .arg(ready ? QStringLiteral("True") : QStringLiteral("False")));
            Q_EMIT main_window_revealed(ready);
        });
        log_debug(QStringLiteral("8. MainWindow olusturuldu, Anasayfa logo ekrani arkasinda hazirlaniyor"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _main_window_failed(describe_exception(error), _message_of(error));
    }
}

// Brings the user back to the login window after a failed build. The flag is cleared first, so
// another sign-in is accepted, and an error while closing the splash does not keep the login
// window from returning.
void StartupChain::_main_window_failed(const QString& trace, const QString& message) {
    _main_window_live = false;
    log_debug(QStringLiteral("HATA on_login_success:\n") + trace);
    try {
        _services.close_splash_now();
    } catch (...) {
    }
    if (_login_win)
        _login_win->set_logging_in(false);
    QWidget* login = login_window();
    if (!login)
        return;
    login->show();
    // Shown without blocking, so this returns to the event loop at once. The box frees itself when
    // closed, or goes with the login window, its parent. The message is redacted before it is
    // shown.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Giriş Hatası"),
                                QStringLiteral("Ana pencere yüklenirken hata oluştu:\n\n") + redact(message),
                                QMessageBox::Ok, login);
    box->setTextFormat(Qt::PlainText);  // the error may quote a peer's answer
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// The order matters: the logging-out state is set before the close, so that closing does not quit,
// and the login window is shown first, so that the main window is not the last one visible. The
// step stays in _main_win until the next sign-in replaces it.
void StartupChain::on_logout() {
    _main_window_live = false;
    if (_login_win)
        _login_win->set_logging_in(false);
    if (_main_win)
        _main_win->set_logging_out(true);
    if (QWidget* login = login_window()) {
        login->show();
        _apply_dark_title_bar(login);
    }
    if (QWidget* main = main_window())
        main->close();
}

// The poll is stopped first, and an error there does not keep playback from being released. Before
// any sign-in there is no main window and only the poll is stopped.
void StartupChain::release_for_cleanup() {
    try {
        _services.stop_remote_poll();
    } catch (...) {
    }
    if (_main_win) {
        try {
            _main_win->release_playback();
        } catch (...) {
        }
    }
}

}  // namespace orvu
