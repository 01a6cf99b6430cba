#pragma once
// The small modal account window: sign in or create an account while signed
// out, sign out while signed in. Requests run on the GUI thread and block for
// at most their time-outs; the waiting text is painted first.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvu {

class OrvuAccount;

class OrvuAccountDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrvuAccountDialog)

public:
    explicit OrvuAccountDialog(OrvuAccount* account, QWidget* parent = nullptr);

    // Runs the dialog modally; true when it was accepted.
    int exec_();

    // Shows the "Çıkış yapıldı." notice (default: the program's info dialog).
    using NoticeRunner = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    void set_notice_runner(NoticeRunner runner) { _notice = std::move(runner); }

    QLineEdit* email_edit = nullptr;
    QLineEdit* password_edit = nullptr;
    QCheckBox* register_check = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* close_button = nullptr;
    QPushButton* submit_button = nullptr;

    void _submit();
    void _logout();
    void _show_error(const QString& code);
    void _show_logged_in();

private:
    QString _idle_button_text() const;

    OrvuAccount* _account;
    bool _signed_in_form = false;
    NoticeRunner _notice;
};

}  // namespace orvu
