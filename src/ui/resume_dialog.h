#pragma once
// The question whether to resume a film or episode at its saved position:
// accepted means resume, rejected means play from the start.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace orvu {

class ModernResumeDialog : public QDialog {
    Q_OBJECT

public:
    // |time_text| is the saved position as shown (e.g. "1:02:03").
    explicit ModernResumeDialog(const QString& time_text, QWidget* parent = nullptr);

    QFrame* card() const { return _card; }
    QLabel* title_lbl() const { return _title_lbl; }
    QLabel* desc_lbl() const { return _desc_lbl; }
    QPushButton* btn_restart() const { return _btn_restart; }
    QPushButton* btn_continue() const { return _btn_continue; }

private:
    QFrame* _card = nullptr;
    QLabel* _title_lbl = nullptr;
    QLabel* _desc_lbl = nullptr;
    QPushButton* _btn_restart = nullptr;
    QPushButton* _btn_continue = nullptr;
};

// The description's rich text: the translated lines with |time_text| in bold.
// Every piece is HTML-escaped.
QString resume_description_html(const QString& time_text);

}  // namespace orvu
