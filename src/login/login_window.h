#pragma once
// The login window: pick a saved provider profile, add, edit or delete one,
// and sign in to the provider's panel. A successful sign-in, manual or
// automatic, ends in login_success with the signed-in client.
#include "core/json_io.h"
#include "core/profiles.h"

#include <QMetaType>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvu {

class TaskSignals;
class UltraSidebarLogo;
class XtreamAPI;

class LoginWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginWindow)

public:
    static constexpr int WINDOW_W = 720;
    static constexpr int WINDOW_H = 820;
    static constexpr int CARD_W = 500;
    static constexpr int CARD_H = 680;
    static constexpr int FIELD_H = 46;
    static constexpr int LOGIN_BTN_H = 50;

    // Builds the window hidden, reads the saved profiles and fills the box.
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    // Signs in with the automatic sign-in profile on the background pool;
    // |on_done| gets the outcome on the GUI thread (after login_success on
    // success). Without a usable profile it is called with false at once.
    void try_auto_login_async(std::function<void(bool)> on_done);

    // The sign-in button, and Return in any field of the form: signs in with
    // the form's values on the GUI thread.
    // One sign-in at a time: nothing happens while one runs, nor after one
    // succeeded until the window is shown again (after a logout or a failed
    // main window), so a queued second click or Enter never signs in twice.
    void handle_login();
    // A sign-in runs, or one succeeded and the window has not been shown since.
    bool sign_in_locked() const { return _sign_in_running || _signed_in; }

    // Sets every text again for the current language.
    void retranslate_ui();

    // The window's copy of the saved profiles (name -> ProviderProfile).
    const ordered_json& profiles() const { return _profiles; }
    // The profile key of the selected row; "" for the new-profile row.
    QString current_profile_key() const;
    // Whether the form with the four fields is open.
    bool form_visible() const;
    // True while the automatic sign-in runs.
    bool auto_login_running() const { return !_auto_task.isNull(); }

    // Set by the start-up chain while it builds or shows the main window (and
    // cleared on logout): closing the window then does not quit.
    void set_logging_in(bool on) { _is_logging_in = on; }
    bool is_logging_in() const { return _is_logging_in; }

    // Test seam: what a close does when it quits (default: QCoreApplication::quit).
    void set_quit_function_for_tests(std::function<void()> quit) { _quit = std::move(quit); }

    // Test seams: the window's own widgets.
    QFrame* card_for_tests() const { return _card; }
    QPushButton* close_button_for_tests() const { return _btn_close; }
    QLabel* title_label_for_tests() const { return _title_lbl; }
    QComboBox* profile_combo_for_tests() const { return _profile_combo; }
    QPushButton* edit_button_for_tests() const { return _btn_edit; }
    QPushButton* delete_button_for_tests() const { return _btn_delete; }
    QLineEdit* name_input_for_tests() const { return _name_input; }
    QLineEdit* url_input_for_tests() const { return _url_input; }
    QLineEdit* username_input_for_tests() const { return _username_input; }
    QLineEdit* password_input_for_tests() const { return _password_input; }
    QLabel* error_label_for_tests() const { return _error_lbl; }
    QPushButton* login_button_for_tests() const { return _btn_login; }
    QLabel* version_label_for_tests() const { return _version_lbl; }

Q_SIGNALS:
    // The signed-in client and the profile's url, username and password.
    void login_success(std::shared_ptr<orvu::XtreamAPI> api, const QVariantMap& config);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _build_ui();
    // Fills the box from the window's copy of the profiles, on the row of
    // |select_key| when it has one, else on the first profile.
    void _refresh_profile_combo(const QString& select_key = QString());
    void _on_profile_selected(int index);
    void _toggle_edit_mode();
    void _delete_current_profile();
    void _load_profiles();
    // Applies a finished re-read-and-write of profiles.json to the window's copy.
    void _adopt_profiles(const ProfilesUpdate& update);
    void _show_error(const QString& text);
    void _set_form_visible(bool visible);
    void _update_login_button_text();
    QString _edit_button_text() const;
    bool _new_profile_row() const;
    void _finish_auto_login(const AutoLoginCandidate& candidate, std::shared_ptr<XtreamAPI> api, bool ok,
                            const QString& message, const std::function<void(bool)>& on_done);

    QFrame* _card = nullptr;
    QPushButton* _btn_minimize = nullptr;
    QPushButton* _btn_close = nullptr;
    UltraSidebarLogo* _logo = nullptr;
    QLabel* _title_lbl = nullptr;
    QLabel* _subtitle_lbl = nullptr;
    QLabel* _caption_lbl = nullptr;
    QComboBox* _profile_combo = nullptr;
    QPushButton* _btn_edit = nullptr;
    QPushButton* _btn_delete = nullptr;
    QWidget* _form_container = nullptr;
    QLineEdit* _name_input = nullptr;
    QLineEdit* _url_input = nullptr;
    QLineEdit* _username_input = nullptr;
    QLineEdit* _password_input = nullptr;
    QLabel* _error_lbl = nullptr;
    QPushButton* _btn_login = nullptr;
    QLabel* _version_lbl = nullptr;

    ordered_json _profiles = ordered_json::object();
    std::vector<std::string> _row_keys;  // profile key of combo row i + 1
    QPointer<TaskSignals> _auto_task;
    QPoint _drag_offset;
    bool _dragging = false;
    bool _sign_in_running = false;
    bool _signed_in = false;
    bool _placed = false;  // centred on its screen at the first show
    QString _last_signed_in;  // profile key of this window's last sign-in
    std::function<void()> _quit;
    bool _is_logging_in = false;
};

// The text of the window's title: APP_NAME followed by " - Giriş".
QString login_window_title();

// The config map that login_success carries.
QVariantMap login_config(const QString& url, const QString& username, const QString& password);

}  // namespace orvu

// login_success carries the client through queued connections and signal spies.
Q_DECLARE_METATYPE(std::shared_ptr<orvu::XtreamAPI>)
