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

    QFrame* card = nullptr;
    QLabel* title_lbl = nullptr;
    QLabel* desc_lbl = nullptr;
    QPushButton* btn_restart = nullptr;
    QPushButton* btn_continue = nullptr;
};

// The description's rich text: the translated lines with |time_text| in bold.
// Every piece is HTML-escaped.
QString resume_description_html(const QString& time_text);

}  // namespace orvu
