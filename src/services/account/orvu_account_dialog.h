#pragma once
// The small modal account window: sign in or create an account while signed
// out, sign out while signed in. Requests run on a thread of the dialog's
// own, so the window keeps painting its waiting text and "Kapat" answers;
// closing the dialog abandons a running request (its answer changes nothing).
#include "core/json_io.h"

#include <QDialog>
#include <QFuture>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvu {

class OrvuAccount;
struct AccountCall;

class OrvuAccountDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrvuAccountDialog)

public:
    explicit OrvuAccountDialog(OrvuAccount* account, QWidget* parent = nullptr);
    // Cancels a running request and waits the moment it takes to end.
    ~OrvuAccountDialog() override;

    // A request is running (submit and sign-out do nothing meanwhile).
    bool busy() const { return _busy; }
    // Closing (either way) abandons a running request.
    void done(int result) override;

    // Runs the dialog modally; true when it was accepted.
    int exec_();

    // Shows the "Çıkış yapıldı." notice (default: the program's info dialog).
    using NoticeRunner = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    void set_notice_runner(NoticeRunner runner) { _notice = std::move(runner); }

    // Signs in (or registers) with the form's values.
    void submit();
    // Shows the text of the service's error |code|.
    void show_error(const QString& code);

    // The dialog's widgets.
    QLineEdit* email_edit() const { return _email_edit; }
    QLineEdit* password_edit() const { return _password_edit; }
    QCheckBox* register_check() const { return _register_check; }
    QLabel* status_label() const { return _status_label; }
    QPushButton* close_button() const { return _close_button; }
    QPushButton* submit_button() const { return _submit_button; }

private:
    using Reply = std::function<void(bool ok, const ordered_json& reply)>;
    QString _idle_button_text() const;
    // Runs |call| on the background pool; |then| gets its answer on the GUI
    // thread unless the dialog was closed meanwhile.
    void _start(AccountCall call, Reply then);
    void _set_waiting(bool waiting);
    void _end_worker();
    void _logout();
    void _show_logged_in();

    OrvuAccount* _account;
    bool _signed_in_form = false;
    NoticeRunner _notice;
    bool _busy = false;
    unsigned _request_id = 0;  // a reply of an older id is dropped
    std::shared_ptr<std::atomic<bool>> _cancel;
    QFuture<std::pair<bool, ordered_json>> _worker;  // the running request, if any
    QLineEdit* _email_edit = nullptr;
    QLineEdit* _password_edit = nullptr;
    QCheckBox* _register_check = nullptr;
    QLabel* _status_label = nullptr;
    QPushButton* _close_button = nullptr;
    QPushButton* _submit_button = nullptr;
};

}  // namespace orvu
