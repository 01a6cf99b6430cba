/*
 * Builds the PIN prompt and decides whether it may close as accepted. The OK button and Return in
 * the field both lead to validate_and_accept, which compares the entry with the stored PIN or, in
 * "set" mode, collects two entries and stores them. _first_entry is the only state between the
 * two: empty means the first entry is awaited, filled means the repeat is. The prompt's wording is
 * derived from it, so it must be changed before _set_prompt is called.
 */
#include "ui/parental_pin_dialog.h"

#include "ui/opaque_form.h"

#include "ui/dialog_frame.h"
#include "core/i18n.h"
#include "core/parental_pin.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvu {

namespace {

const char* const PIN_QSS = R"QSS(
QFrame#PinCard {
    background-color: #0b0f19;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 18px;
}
QFrame#PinCard QLabel { background: transparent; border: none; }
QLabel#PinTitle { font-size: 16px; font-weight: 800; color: #ffffff; }
QLabel#PinDesc { font-size: 11.5px; color: #94a3b8; }
QLabel#PinError { color: #ef4444; font-size: 11px; font-weight: 600; }
QLineEdit#PinInput {
    background-color: rgba(255, 255, 255, 0.05);
    border: 1px solid rgba(241, 245, 249, 0.4);
    border-radius: 10px;
    font-weight: bold;
    font-size: 24px;
    color: #ffffff;
    padding: 0px 10px;
}
QLineEdit#PinInput:focus {
    border: 1px solid #f1f5f9;
    background-color: rgba(241, 245, 249, 0.08);
}
QPushButton#PinCancelBtn {
    background-color: rgba(255, 255, 255, 0.05);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 9px;
    font-weight: 600;
    font-size: 12px;
}
QPushButton#PinCancelBtn:hover {
    background-color: rgba(255, 255, 255, 0.10);
    color: #ffffff;
}
QPushButton#PinOkBtn, QPushButton#PinOkBtn:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #cbd5e1, stop:1 #f1f5f9);
    color: #0f172a;
    border: none;
    border-radius: 9px;
    font-weight: 700;
    font-size: 12px;
}
)QSS";

// Plain text is set explicitly because a QLabel otherwise guesses, and would render a text that
// looks like markup. The object name ties the label to its rule in PIN_QSS.
QLabel* centred_label(const QString& text, const char* object_name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* pin_button(const QString& text, const char* object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(object_name));
    button->setFixedHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    // Buttons in a QDialog are auto-default from the start, so Return in the field could also
    // click one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

QString ParentalPinDialog::format_error_text() {
    return QStringLiteral("PIN 4 basamaklı rakamlardan oluşmalıdır.");
}

QString ParentalPinDialog::save_error_text() {
    return tr_or_en("PIN kaydedilemedi. Lütfen tekrar deneyin.", "The PIN could not be saved. Please try again.");
}

// A mode word other than "set" becomes "verify", so a mistyped word asks for the PIN instead of
// letting a new one be stored.
ParentalPinDialog::ParentalPinDialog(const QString& mode_word, QWidget* parent)
    : QDialog(parent), _mode(mode_word == QLatin1String("set") ? mode_word : QStringLiteral("verify")) {
    setObjectName(QStringLiteral("ParentalPinDialog"));
    setup_frameless_dialog(this, false);
    resize(360, 230);
    // The object name has to be set before this, as the window rule is built from it. PIN_QSS
    // comes last so that its rules win over equally specific ones before it.
    setStyleSheet(DARK_STYLESHEET + transparent_window_rule(objectName()) + QLatin1String(PIN_QSS));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("PinCard"));
    apply_soft_shadow(_card, QColor(0, 0, 0, 200), 40, 15, 0);
    outer->addWidget(_card);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    const bool setting = _mode == QLatin1String("set");
    _title_lbl = centred_label(setting ? t(QStringLiteral("settings_parental_title"))
                                      : QStringLiteral("🔒 ") + t(QStringLiteral("settings_tab_parental")),
                              "PinTitle", _card);
    _title_lbl->setWordWrap(true);  // a long title takes two lines instead of widening the card
    column->addWidget(_title_lbl);

    _desc_lbl = centred_label(QString(), "PinDesc", _card);
    _desc_lbl->setWordWrap(true);
    // The dialog is not visible yet, so this only fills in the text; the size is settled at the
    // end of the constructor.
    _set_prompt();
    column->addWidget(_desc_lbl);

    _pin_input = new QLineEdit(_card);
    _pin_input->setObjectName(QStringLiteral("PinInput"));
    _pin_input->setEchoMode(QLineEdit::Password);
    _pin_input->setMaxLength(4);
    _pin_input->setAlignment(Qt::AlignCenter);
    _pin_input->setFixedHeight(42);
    QFont pin_font = _pin_input->font();
    // The spacing is absolute, 12 pixels after each character, so the four masked characters stand
    // apart.
    pin_font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    _pin_input->setFont(pin_font);
    column->addWidget(_pin_input);

    _err_lbl = centred_label(QString(), "PinError", _card);
    _err_lbl->setWordWrap(true);
    // A hidden label takes no room in the layout until the first error.
    _err_lbl->hide();
    column->addWidget(_err_lbl);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    _btn_cancel = pin_button(t(QStringLiteral("dialog_cancel")), "PinCancelBtn", _card);
    _btn_ok = pin_button(t(QStringLiteral("dialog_ok")), "PinOkBtn", _card);
    buttons->addWidget(_btn_cancel, 1);
    buttons->addWidget(_btn_ok, 1);
    column->addLayout(buttons);

    connect(_btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_btn_ok, &QPushButton::clicked, this, &ParentalPinDialog::validate_and_accept);
    connect(_pin_input, &QLineEdit::returnPressed, this, &ParentalPinDialog::validate_and_accept);
    _pin_input->setFocus();
    // Comes after the outer margins and the shadow are set up, since the margins are recorded
    // here. The colour is the card's #0b0f19 from PIN_QSS; the two must be changed together, or
    // the filled edge will differ from the card.
    follow_compositor(this, _card, QColor(0x0b, 0x0f, 0x19));
    grow_dialog_to_contents(this);
}

void ParentalPinDialog::_set_prompt() {
    if (_mode != QLatin1String("set"))
        _desc_lbl->setText(t(QStringLiteral("parental_pin_prompt")));
    else
        _desc_lbl->setText(t(repeating() ? QStringLiteral("parental_pin_repeat_prompt")
                                        : QStringLiteral("parental_pin_new_prompt")));
    // The repeat prompt may need more lines than the one it replaces.
    if (isVisible()) grow_dialog_to_contents(this);
}

void ParentalPinDialog::_show_error(const QString& text) {
    _err_lbl->setText(text);
    _err_lbl->show();
    grow_dialog_to_contents(this);  // the error's line never pushes the buttons off the card
}

void ParentalPinDialog::validate_and_accept() {
    // Spaces count towards the field's four characters, so "123 " is cut to "123" and is one digit
    // short.
    const QString pin = _pin_input->text().trimmed();
    if (!is_pin_format(pin)) {
        // The field keeps its text here, and a first entry already given stays valid.
        _show_error(format_error_text());
        return;
    }
    if (_mode == QLatin1String("set")) {
        // The new PIN is asked twice; two different entries start over.
        if (!repeating()) {
            // With 1234 entered first, the field is emptied and the prompt asks for a repeat. A
            // second 1234 is stored; 1243 drops the first entry, and the next input counts as a
            // first one again.
            _first_entry = pin;
            _pin_input->clear();
            _err_lbl->hide();
            _set_prompt();
            return;
        }
        if (pin != _first_entry) {
            _first_entry.clear();
            _pin_input->clear();
            _set_prompt();
            // Shown after the prompt has gone back to the first step, so the dialog grows with
            // both texts in place.
            _show_error(t(QStringLiteral("parental_pin_mismatch")));
            return;
        }
        const SaveResult saved = store_parental_pin(pin);
        if (!saved.ok) {
            // Both entries are kept when saving fails, so pressing OK again retries without typing
            // the PIN anew.
            _show_error(save_error_text());
            return;
        }
        accept();
        return;
    }
    // The stored PIN is read at each attempt, not kept in the dialog.
    if (pin_matches(pin, stored_parental_pin())) {
        accept();
        return;
    }
    _show_error(t(QStringLiteral("parental_pin_incorrect")));
    _pin_input->clear();
}

void ParentalPinDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance after minimising; the
    // dialog then stays where the user moved it.
    if (!event->spontaneous()) place_over_owner(this);
}

// A QLineEdit passes Return on to its parent after emitting returnPressed, so the key arrives here
// as well and is stopped.
void ParentalPinDialog::keyPressEvent(QKeyEvent* event) {
    // Return is answered by the field; nothing else may take it as "OK".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys keep their usual meaning; Escape rejects the dialog.
    QDialog::keyPressEvent(event);
}

}  // namespace orvu
