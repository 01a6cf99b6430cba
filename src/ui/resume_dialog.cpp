/*
 * Builds a frameless card with a title, a description and two buttons, and reports the answer
 * through the QDialog result. Continue accepts and restart rejects; Escape also rejects, so a
 * caller sees it as a restart. Widgets belong to their Qt parents and need no deleting.
 */
#include "ui/resume_dialog.h"

#include "ui/opaque_form.h"

#include "ui/dialog_frame.h"
#include "core/i18n.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvu {

namespace {

// The selectors match the object names set in the constructor, so a name must be changed in both
// places or the rule silently stops applying.
const char* const RESUME_QSS = R"QSS(
QFrame#ResumeCard {
    background-color: rgba(20, 22, 28, 0.96);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 20px;
}
QFrame#ResumeCard QLabel { background: transparent; border: none; }
QLabel#ResumeTitle { font-size: 19px; font-weight: 700; color: #ffffff; }
QLabel#ResumeDesc { font-size: 13.5px; color: #94a3b8; }
)QSS";

}  // namespace

QString resume_description_html(const QString& time_text) {
    // Filled by hand so that the time can be set in bold around escaped text.
    QString at = t(QStringLiteral("resume_at_time")).toHtmlEscaped();
    // The placeholder has no character that escaping changes, so it survives the step above.
    // Replacing it before escaping would show the bold tags as text.
    at.replace(QStringLiteral("{time}"),
               QStringLiteral("<b style=\"color:#cbd5e1;\">%1</b>").arg(time_text.toHtmlEscaped()));
    // Both values go into one arg() call, which fills the markers in a single pass; a "%2" inside
    // a translation is therefore left alone.
    return QStringLiteral("<div style=\"line-height:140%;\">%1<br><span style=\"color:#cbd5e1;\">%2</span></div>")
        .arg(t(QStringLiteral("resume_dialog_desc")).toHtmlEscaped(), at);
}

ModernResumeDialog::ModernResumeDialog(const QString& time_text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModernResumeDialog"));
    setup_frameless_dialog(this, true);
    resize(460, 210);
    // The parent window's look; the application sheet when it has none.
    QString inherited = parent != nullptr ? parent->window()->styleSheet() : QString();
    if (inherited.isEmpty()) inherited = DARK_STYLESHEET;
    // The object name must be set before this, as the window rule is built from it. The card's
    // rules come last and so win over equally specific ones before them.
    setStyleSheet(inherited + transparent_window_rule(objectName()) + QLatin1String(RESUME_QSS));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("ResumeCard"));
    apply_soft_shadow(_card, QColor(0, 0, 0, 190), 45, 16, 0);
    outer->addWidget(_card);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(18);

    _title_lbl = new QLabel(t(QStringLiteral("resume_dialog_title")), _card);
    _title_lbl->setObjectName(QStringLiteral("ResumeTitle"));
    // Keeps markup in a translation from being read as rich text, which a label would otherwise
    // detect by itself.
    _title_lbl->setTextFormat(Qt::PlainText);
    column->addWidget(_title_lbl);

    _desc_lbl = new QLabel(_card);
    _desc_lbl->setObjectName(QStringLiteral("ResumeDesc"));
    _desc_lbl->setTextFormat(Qt::RichText);
    _desc_lbl->setWordWrap(true);
    _desc_lbl->setText(resume_description_html(time_text));
    column->addWidget(_desc_lbl);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _btn_restart = new QPushButton(t(QStringLiteral("resume_btn_restart")), _card);
    _btn_restart->setObjectName(QStringLiteral("ActionBtn"));
    _btn_continue = new QPushButton(QStringLiteral("▶  ") + t(QStringLiteral("resume_btn_continue")), _card);
    _btn_continue->setObjectName(QStringLiteral("PrimaryBtn"));
    for (QPushButton* button : {_btn_restart, _btn_continue}) {
        button->setFixedHeight(42);
        button->setCursor(Qt::PointingHandCursor);
        // Auto-default buttons become the default while they have focus. With that off, Return
        // goes to the continue button even when restart has focus; Space still presses restart.
        button->setAutoDefault(false);
        // Equal stretch shares the row evenly, whatever the length of the translated labels.
        buttons->addWidget(button, 1);
    }
    // Return takes the suggested answer: resume.
    _btn_continue->setDefault(true);
    _btn_continue->setFocus();
    column->addLayout(buttons);

    connect(_btn_continue, &QPushButton::clicked, this, &QDialog::accept);
    connect(_btn_restart, &QPushButton::clicked, this, &QDialog::reject);
    follow_compositor(this, _card, QColor(20, 22, 28));
    grow_dialog_to_contents(this);
}

}  // namespace orvu
