#pragma once
// Asks for the four-digit parental PIN ("verify") or stores a new one ("set",
// entered twice alike). Accepted means the PIN was right, or the new PIN is
// saved in the settings.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvu {

class ParentalPinDialog : public QDialog {
    Q_OBJECT

public:
    explicit ParentalPinDialog(const QString& mode = QStringLiteral("verify"), QWidget* parent = nullptr);

    // "verify" or "set" (PIN), "logout", "danger" ... (confirm).
    QString mode() const { return _mode; }
    QFrame* card() const { return _card; }
    QLabel* title_lbl() const { return _title_lbl; }
    QLabel* desc_lbl() const { return _desc_lbl; }
    QLineEdit* pin_input() const { return _pin_input; }
    QLabel* err_lbl() const { return _err_lbl; }
    QPushButton* btn_cancel() const { return _btn_cancel; }
    QPushButton* btn_ok() const { return _btn_ok; }

    // In "set" mode: the new PIN was entered once and is asked again.
    bool repeating() const { return !_first_entry.isEmpty(); }

    // Error texts shown in err_lbl.
    static QString format_error_text();  // Turkish in both languages
    static QString save_error_text();

public Q_SLOTS:
    // Checks the field (OK button, Return in the field); accepts or shows why not.
    void validate_and_accept();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Centred over the window it belongs to, on that window's screen.
    void showEvent(QShowEvent* event) override;

private:
    QString _mode;
    QFrame* _card = nullptr;
    QLabel* _title_lbl = nullptr;
    QLabel* _desc_lbl = nullptr;
    QLineEdit* _pin_input = nullptr;
    QLabel* _err_lbl = nullptr;
    QPushButton* _btn_cancel = nullptr;
    QPushButton* _btn_ok = nullptr;
    void _show_error(const QString& text);
    void _set_prompt();

    QString _first_entry;  // "set" mode: the first of the two entries
};

}  // namespace orvu
