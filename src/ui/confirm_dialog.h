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

    QString mode() const { return _mode; }
    QFrame* card() const { return _card; }
    ConfirmDialogIcon* icon_widget() const { return _icon_widget; }
    QLabel* title_lbl() const { return _title_lbl; }
    QLabel* msg_lbl() const { return _msg_lbl; }
    QPushButton* btn_close() const { return _btn_close; }
    QPushButton* btn_cancel() const { return _btn_cancel; }
    QPushButton* btn_confirm() const { return _btn_confirm; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _mode;
    QFrame* _card = nullptr;
    ConfirmDialogIcon* _icon_widget = nullptr;
    QLabel* _title_lbl = nullptr;
    QLabel* _msg_lbl = nullptr;
    QPushButton* _btn_close = nullptr;
    QPushButton* _btn_cancel = nullptr;
    QPushButton* _btn_confirm = nullptr;
};

}  // namespace orvu
