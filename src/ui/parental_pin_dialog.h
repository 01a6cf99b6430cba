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

    QString mode;  // "verify" or "set"
    QFrame* card = nullptr;
    QLabel* title_lbl = nullptr;
    QLabel* desc_lbl = nullptr;
    QLineEdit* pin_input = nullptr;
    QLabel* err_lbl = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_ok = nullptr;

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

private:
    void _show_error(const QString& text);
    void _set_prompt();

    QString _first_entry;  // "set" mode: the first of the two entries
};

}  // namespace orvu
