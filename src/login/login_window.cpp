/*
 * Drives the sign-in form and its list of saved profiles. _profiles is the window's copy of the
 * stored map and _row_keys ties each combo row to a key in it; picking a row fills the fields and
 * decides whether the form is open. A manual sign-in runs _sign_in() on the GUI thread, the
 * automatic one runs it in a background task, and both record the active profile and set
 * _signed_in before they emit login_success. That flag blocks further manual sign-ins until the
 * program shows the window again, when showEvent() clears it and reads the profiles anew.
 */
#include "login/login_window.h"

#include "core/api.h"
#include "core/background_run.h"
#include "core/background_task.h"
#include "core/panel_text.h"
#include "ui/confirm_dialog.h"
#include "core/i18n.h"
#include "core/settings_manager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdio>
#include <exception>

namespace orvu {

namespace {

// What one sign-in attempt gave.
struct SignInOutcome {
    // Null when building the client threw, but set after a refused sign-in too, so a client here
    // does not mean success.
    std::shared_ptr<XtreamAPI> api;
    bool ok = false;
    QString message;  // the client's message on failure
};

// Builds a client for the three values and signs in; a failure raised on the
// way counts as a failed sign-in with its text as the message.
SignInOutcome _sign_in(const QString& url, const QString& username, const QString& password) {
    SignInOutcome out;
    try {
        out.api = std::make_shared<XtreamAPI>(url, username, password);
        const AuthResult r = out.api->authenticate();
        out.ok = r.ok;
        out.message = r.ok ? r.message : sign_in_failure_text(r);  // in the interface language
    } catch (const std::exception& e) {
        out.ok = false;
        out.message = QString::fromUtf8(e.what());
    } catch (...) {
        out.ok = false;
        out.message = QStringLiteral("unknown error");
    }
    return out;
}

// The client's user_info when it is a non-empty map, else null.
ordered_json _held_user_info(const XtreamAPI& api) {
    const ordered_json info = api.get_user_info();
    if (info.is_object() && !info.empty())
        return info;
    return nullptr;
}

// Chooses between the Turkish and English literals written in this code, outside t(); every
// language other than "tr" gets English.
bool _is_tr() {
    return get_current_language() == QLatin1String("tr");
}

void _console(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

}  // namespace

QVariantMap login_config(const QString& url, const QString& username, const QString& password) {
    QVariantMap m;
    m.insert(QStringLiteral("url"), url);
    m.insert(QStringLiteral("username"), username);
    m.insert(QStringLiteral("password"), password);
    return m;
}

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent) {
    // The name must spell the type exactly as the signal does, since queued delivery looks it up
    // by that text.
    qRegisterMetaType<std::shared_ptr<orvu::XtreamAPI>>("std::shared_ptr<orvu::XtreamAPI>");
    _quit = [] { QCoreApplication::quit(); };
    _load_profiles();
    _build_ui();
    // Needs the widgets of _build_ui(). The combo is filled after it, since selecting a row writes
    // to the fields and buttons.
    retranslate_ui();
    _refresh_profile_combo();
    connect(&LanguageManager::instance(), &LanguageManager::language_changed, this, &LoginWindow::retranslate_ui);
}

LoginWindow::~LoginWindow() = default;

// ---- profiles -----------------------------------------------------------------

void LoginWindow::_load_profiles() {
    _profiles = load_profiles();
}

// An update without a map leaves the window's copy alone. Callers change that copy first, so their
// change is kept in that case as well.
void LoginWindow::_adopt_profiles(const ProfilesUpdate& update) {
    if (update.profiles.is_object())
        _profiles = update.profiles;
}

QString LoginWindow::current_profile_key() const {
    const int row = _profile_combo ? _profile_combo->currentIndex() : -1;
    // Row 0 is the new-profile entry and -1 means no selection, so keys begin at row 1: with three
    // profiles, row 2 reads _row_keys[1] and row 4 is out of range.
    if (row < 1 || row > static_cast<int>(_row_keys.size()))
        return QString();
    return QString::fromStdString(_row_keys[static_cast<size_t>(row - 1)]);
}

bool LoginWindow::_new_profile_row() const {
    return _profile_combo->currentIndex() <= 0;
}

bool LoginWindow::form_visible() const {
    // isHidden() reads the form's own flag. isVisible() would be false whenever the window itself
    // is hidden, as it is while the constructor sets the button texts.
    return _form_container && !_form_container->isHidden();
}

void LoginWindow::_refresh_profile_combo(const QString& select_key) {
    // clear() and addItem() move the current index while _row_keys is only partly filled; blocked,
    // those changes reach no slot.
    const QSignalBlocker block(_profile_combo);
    _profile_combo->clear();
    _row_keys.clear();
    _profile_combo->addItem(t(QStringLiteral("login_new_profile_option")));
    int row = _profiles.empty() ? 0 : 1;
    for (auto it = _profiles.begin(); it != _profiles.end(); ++it) {
        _row_keys.push_back(it.key());
        _profile_combo->addItem(QString::fromStdString(it.key()), json_to_variant(it.value()));
        // The key has just been added, so the size is its row: the third key is on row 3.
        if (!select_key.isEmpty() && it.key() == select_key.toStdString())
            row = static_cast<int>(_row_keys.size());
    }
    _profile_combo->setCurrentIndex(row);
    // Called by hand, as the blocker also held back the signal of setCurrentIndex(). The profile
    // behind a row may differ even when the row number is the same.
    _on_profile_selected(row);
}

void LoginWindow::_on_profile_selected(int index) {
    if (index >= 1 && index <= static_cast<int>(_row_keys.size())) {
        const std::string& key = _row_keys[static_cast<size_t>(index - 1)];
        const auto it = _profiles.find(key);
        const ordered_json profile = it != _profiles.end() ? *it : ordered_json::object();
        _name_input->setText(profile_field(profile, "name"));
        _url_input->setText(profile_field(profile, "url"));
        _username_input->setText(profile_field(profile, "username"));
        _password_input->setText(profile_field(profile, "password"));
        _btn_delete->setEnabled(true);
        _btn_delete->setVisible(true);
        _btn_edit->setVisible(true);
        _set_form_visible(false);
    } else {
        for (QLineEdit* e : {_name_input, _url_input, _username_input, _password_input})
            e->clear();
        // Nothing to delete: the button goes with the edit button.
        _btn_delete->setEnabled(false);
        _btn_delete->setVisible(false);
        _btn_edit->setVisible(false);
        _set_form_visible(true);
    }
    // After _set_form_visible(), because both texts depend on whether the form is open.
    _btn_edit->setText(_edit_button_text());
    _update_login_button_text();
}

void LoginWindow::_set_form_visible(bool visible) {
    _form_container->setVisible(visible);
}

QString LoginWindow::_edit_button_text() const {
    if (form_visible())
        return _is_tr() ? QStringLiteral("Gizle") : QStringLiteral("Hide");
    return _is_tr() ? QStringLiteral("Düzenle") : QStringLiteral("Edit");
}

void LoginWindow::_update_login_button_text() {
    // Tested first: this row opens the form too and would otherwise get the plain "save" text.
    if (_new_profile_row())
        _btn_login->setText(t(QStringLiteral("login_btn_save_login")));
    else if (form_visible())
        _btn_login->setText(t(QStringLiteral("save")));
    else
        _btn_login->setText(t(QStringLiteral("login_btn_login_only")));
}

void LoginWindow::_toggle_edit_mode() {
    _set_form_visible(!form_visible());
    _btn_edit->setText(_edit_button_text());
    _update_login_button_text();
}

void LoginWindow::_delete_current_profile() {
    const QString key = _profile_combo->currentText().trimmed();
    if (key.isEmpty() || _profiles.find(key.toStdString()) == _profiles.end())
        return;
    QVariantMap args;
    args.insert(QStringLiteral("name"), key);
    const bool tr = _is_tr();
    const bool confirmed = ModernConfirmDialog::ask(
        this, t(QStringLiteral("login_del_profile_title")), t(QStringLiteral("login_del_profile_confirm"), args),
        tr ? QStringLiteral("Profili Sil") : QStringLiteral("Delete Profile"),
        tr ? QStringLiteral("Vazgeç") : QStringLiteral("Cancel"), QStringLiteral("danger"));
    if (!confirmed)
        return;
    _profiles.erase(key.toStdString());
    const ordered_json active = SettingsManager::instance().get(QStringLiteral("auth.active_profile"));
    if (active.is_string() && QString::fromStdString(active.get<std::string>()) == key)
        SettingsManager::instance().set(QStringLiteral("auth.active_profile"), "");
    _adopt_profiles(remove_profile(key, _profiles));
    _refresh_profile_combo();
}

// ---- sign-in ------------------------------------------------------------------

void LoginWindow::_show_error(const QString& text) {
    _error_lbl->setText(text);
    _error_lbl->setVisible(true);
}

void LoginWindow::handle_login() {
    // Needed although the button is disabled below: processEvents() can deliver a click or key
    // that was already queued, and that call must end here.
    if (sign_in_locked())
        return;
    // "http://" when the address names no scheme, as providers write it.
    const QString url = panel_address_with_scheme(_url_input->text());
    // Shows the user the address really used; an unchanged text is left alone so that the cursor
    // stays put.
    if (url != _url_input->text()) _url_input->setText(url);
    const QString username = _username_input->text().trimmed();
    const QString password = _password_input->text().trimmed();
    if (url.isEmpty() || username.isEmpty() || password.isEmpty()) {
        _show_error(t(QStringLiteral("login_err_required")));
        _set_form_visible(true);
        return;
    }

    _error_lbl->setVisible(false);
    _sign_in_running = true;
    _btn_login->setEnabled(false);
    _btn_login->setText(t(QStringLiteral("login_btn_connecting")));
    // Lets the disabled button be painted before the request blocks the event loop.
    // _sign_in_running is already set for any call this lets in.
    QCoreApplication::processEvents();

    // The one provider request made on the GUI thread; it blocks for at most
    // the sign-in time-out.
    const SignInOutcome outcome = _sign_in(url, username, password);
    _sign_in_running = false;

    if (!outcome.ok) {
        _btn_login->setEnabled(true);
        _update_login_button_text();
        QVariantMap args;
        args.insert(QStringLiteral("msg"), outcome.message);
        _show_error(t(QStringLiteral("login_err_auth_failed"), args));
        _set_form_visible(true);
        return;
    }

    // A blank name falls back to the username: with "user1" typed there, the profile is stored
    // under the key "user1". An entry already under that key is replaced.
    QString name = _name_input->text().trimmed();
    if (name.isEmpty())
        name = username;
    const ordered_json profile =
        make_provider_profile(name, url, username, password, _held_user_info(*outcome.api));
    _profiles[name.toStdString()] = profile;
    _adopt_profiles(store_profile(name, profile, _profiles));
    SettingsManager::instance().set(QStringLiteral("auth.active_profile"), name.toStdString());
    _last_signed_in = name;
    // The button stays disabled: this window's sign-in is done.
    _signed_in = true;
    _update_login_button_text();
    _btn_login->setEnabled(false);
    // Last, since a directly connected slot runs inside this call and should find the profile
    // stored and the window locked.
    Q_EMIT login_success(outcome.api, login_config(url, username, password));
}

void LoginWindow::try_auto_login_async(std::function<void(bool)> on_done) {
    const std::optional<AutoLoginCandidate> candidate = _auto_login_candidate(
        _profiles, SettingsManager::instance().get(QStringLiteral("auth.active_profile"), nullptr));
    if (!candidate) {
        if (on_done)
            on_done(false);
        return;
    }
    const AutoLoginCandidate c = *candidate;
    // The worker fills |attempt|; the GUI thread reads it once the queued
    // result has arrived.
    auto attempt = std::make_shared<SignInOutcome>();
    // The worker holds copies of the three values and a share of |attempt|, not the window, so the
    // window may be destroyed while the request runs.
    auto* task = new BackgroundTask([attempt, url = c.url, username = c.username, password = c.password] {
        *attempt = _sign_in(url, username, password);
    });
    // Makes auto_login_running() true until one of the two handlers clears it; a QPointer also
    // turns null when the signals object is deleted.
    _auto_task = task->task_signals();
    // With the window as context the handler runs on its thread, and is dropped if the window is
    // gone.
    connect(task->task_signals(), &TaskSignals::result, this, [this, c, on_done, attempt](const QVariant&) {
        _auto_task.clear();
        _finish_auto_login(c, attempt->api, attempt->ok && attempt->api, attempt->message, on_done);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, on_done](const QString& text) {
        _auto_task.clear();
        QVariantMap args;
        args.insert(QStringLiteral("msg"), text);
        _show_error(t(QStringLiteral("login_err_auth_failed"), args));
        if (on_done)
            on_done(false);
    });
    // Started only after both connections exist, or a quick result could be missed.
    start_background_task(task);
}

void LoginWindow::_finish_auto_login(const AutoLoginCandidate& c, std::shared_ptr<XtreamAPI> api, bool ok,
                                     const QString& message, const std::function<void(bool)>& on_done) {
    // Turns true only once login_success has been emitted and its direct slots have returned, so
    // an exception on the way is reported as a failure.
    bool outcome = false;
    try {
        if (ok) {
            SettingsManager::instance().set(QStringLiteral("auth.active_profile"), c.name.toStdString());
            _last_signed_in = c.name;
            const ordered_json info = _held_user_info(*api);
            if (!info.is_null()) {
                const auto it = _profiles.find(c.name.toStdString());
                // The profile may have been deleted while the request ran; then there is no entry
                // to update, and [] on a value that is no object would throw.
                if (it != _profiles.end() && it->is_object())
                    (*it)["user_info"] = info;
                _adopt_profiles(set_profile_user_info(c.name, info, _profiles));
            }
            _signed_in = true;
            _btn_login->setEnabled(false);
            Q_EMIT login_success(api, login_config(c.url, c.username, c.password));
            outcome = true;
        } else {
            QVariantMap args;
            args.insert(QStringLiteral("msg"), message);
            _show_error(t(QStringLiteral("login_err_auth_failed"), args));
        }
    } catch (const std::exception& e) {
        _console(QStringLiteral("[Login] otomatik giriş tamamlanamadı: ") + QString::fromUtf8(e.what()));
        outcome = false;
    }
    if (on_done)
        on_done(outcome);
}

// ---- language -----------------------------------------------------------------

void LoginWindow::retranslate_ui() {
    _title_lbl->setText(t(QStringLiteral("login_title")));
    _subtitle_lbl->setText(t(QStringLiteral("login_subtitle")));
    _caption_lbl->setText(t(QStringLiteral("login_section_profile")));
    _btn_delete->setText(t(QStringLiteral("login_del_profile_title")));
    _name_input->setPlaceholderText(t(QStringLiteral("login_profile_name_placeholder")));
    _url_input->setPlaceholderText(t(QStringLiteral("login_server_url_placeholder")));
    _username_input->setPlaceholderText(t(QStringLiteral("login_username_placeholder")));
    _password_input->setPlaceholderText(t(QStringLiteral("login_password_placeholder")));
    if (!_new_profile_row())
        _btn_edit->setText(_edit_button_text());
    // A disabled button is connecting or done; its text is left as it is and set again when the
    // button is enabled.
    if (_btn_login->isEnabled())
        _update_login_button_text();
    const QSignalBlocker block(_profile_combo);
    if (_profile_combo->count() > 0)
        _profile_combo->setItemText(0, t(QStringLiteral("login_new_profile_option")));
}

// ---- window -------------------------------------------------------------------

void LoginWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!_is_logging_in && _quit)
        _quit();
}

void LoginWindow::showEvent(QShowEvent* event) {
    // Shown again by the program (after a logout, or when the main window
    // could not be built): a new sign-in may start.
    if (!event->spontaneous() && _signed_in) {
        _signed_in = false;
        _btn_login->setEnabled(true);
        _update_login_button_text();
    }
    // Shown again: the list comes from profiles.json as it is now (a profile
    // saved by the last sign-in, or changed meanwhile), on the profile signed
    // in last when it is still there.
    if (!event->spontaneous() && _placed && !_sign_in_running && !auto_login_running()) {
        // Read before the reload, which rebuilds the rows this key comes from. The first show
        // skips this, since the constructor has read the list, and a running sign-in must not have
        // its fields replaced.
        const QString keep = _last_signed_in.isEmpty() ? current_profile_key() : _last_signed_in;
        _load_profiles();
        _refresh_profile_combo(keep);
    }
    // A frameless window gets no placement from the window manager: centre it
    // once on the screen under the pointer.
    if (!_placed) {
        _placed = true;
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // availableGeometry() leaves out the taskbar. For a 720 x 820 frame on a free area of
            // 1920 x 1040 at (0, 0) the centre is (959, 519) and the window goes to (600, 110).
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

// Return or Enter that the focused widget left alone (a line edit, the
// profile box with its list closed) signs in, as the sign-in button does.
void LoginWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter of the number pad carries KeypadModifier, so that one is ignored; with Ctrl, Alt
    // or Shift the key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (_btn_login->isEnabled()) handle_login();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The pointer's place inside the frame stays fixed during the drag: pressed at (500, 300)
        // on a window at (400, 250) it is (100, 50), so a move to (520, 310) puts the window at
        // (420, 260).
        _drag_offset = event->globalPos() - frameGeometry().topLeft();
        _dragging = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LoginWindow::mouseMoveEvent(QMouseEvent* event) {
    // Nothing clears _dragging on release, so the button state is what ends a drag.
    if (_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - _drag_offset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace orvu
