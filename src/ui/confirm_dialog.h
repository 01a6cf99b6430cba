#pragma once
// A yes/no question or a one-button notice on a dark rounded card, with a
// mode icon ("logout", "danger", "info") and a painted soft shadow.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace orvu {

// The 44 x 44 round icon of the confirm dialog; the mode picks the glyph.
class ConfirmDialogIcon : public QWidget {
    Q_OBJECT

public:
    explicit ConfirmDialogIcon(const QString& mode, QWidget* parent = nullptr);
    QString mode() const { return _mode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _mode;
};

class ModernConfirmDialog : public QDialog {
    Q_OBJECT

public:
    // An empty |cancel_text| leaves the cancel button out.
    ModernConfirmDialog(const QString& title, const QString& message,
                        const QString& confirm_text = QStringLiteral("Evet"),
                        const QString& cancel_text = QStringLiteral("Vazgeç"),
                        const QString& mode = QStringLiteral("logout"), QWidget* parent = nullptr);

    // Runs the question modally; true when it was accepted.
    static bool ask(QWidget* parent, const QString& title = QStringLiteral("Onay"),
                    const QString& message = QString(), const QString& confirm_text = QStringLiteral("Evet"),
                    const QString& cancel_text = QStringLiteral("Vazgeç"),
                    const QString& mode = QStringLiteral("logout"));

    // A notice with one button; true when accepted, false when closed with
    // "✕" or Escape.
    static bool info(QWidget* parent, const QString& title = QStringLiteral("Bilgi"),
                     const QString& message = QString(), const QString& ok_text = QStringLiteral("Tamam"));

    QString mode;
    QFrame* card = nullptr;
    ConfirmDialogIcon* icon_widget = nullptr;
    QLabel* title_lbl = nullptr;
    QLabel* msg_lbl = nullptr;
    QPushButton* btn_close = nullptr;
    QPushButton* btn_cancel = nullptr;  // null without a cancel text
    QPushButton* btn_confirm = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvu
