/*
 * Shows a modal question or notice as one rounded card inside a see-through window, with a painted
 * icon, a title, a message and one or two action buttons. The static ask and info build the dialog
 * on the stack, run it with exec and turn its result into a bool; clicks and keys alike end in
 * accept or reject. The object names given to the widgets tie them to the selectors of the style
 * sheet, so the two must change together. The window paints the card's shadow itself, in the
 * margin that its layout leaves around the card.
 */
#include "ui/confirm_dialog.h"

#include "ui/opaque_form.h"

#include "ui/dialog_frame.h"
#include "ui/theme.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvu {

namespace {

// Appended last to the dialog's style sheet, so these rules win over earlier ones of equal
// specificity. The labels and the icon are transparent to let the card's gradient show through.
const char* const CONFIRM_QSS = R"QSS(
QFrame#ConfirmCard {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0f131c, stop:0.45 #0a0d14, stop:1 #06080c);
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-top: 1.5px solid rgba(255, 255, 255, 0.22);
    border-radius: 20px;
}
QFrame#ConfirmCard QLabel { background: transparent; }
QWidget#ConfirmDialogIcon { background: transparent; }
QLabel#ConfirmTitle { font-size: 17px; font-weight: 800; color: #ffffff; }
QLabel#ConfirmMessage { font-size: 13.5px; color: #cbd5e1; font-weight: 500; }
QPushButton#ConfirmCloseBtn {
    background-color: rgba(255, 255, 255, 0.06);
    color: #94a3b8;
    border-radius: 8px;
    font-weight: bold;
    font-size: 12px;
    border: 1px solid rgba(255, 255, 255, 0.08);
    padding: 0px;
}
QPushButton#ConfirmCloseBtn:hover {
    background-color: rgba(255, 255, 255, 0.16);
    color: #ffffff;
    border: 1px solid rgba(255, 255, 255, 0.22);
}
QPushButton#ConfirmCancelBtn {
    background-color: rgba(255, 255, 255, 0.06);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 10px;
    font-weight: 600;
    font-size: 13px;
    padding: 0px 20px;
}
QPushButton#ConfirmCancelBtn:hover {
    background-color: rgba(255, 255, 255, 0.12);
    border: 1px solid rgba(255, 255, 255, 0.22);
    color: #ffffff;
}
QPushButton#ConfirmCancelBtn:pressed { background-color: rgba(255, 255, 255, 0.04); }
QPushButton#ConfirmOkBtn {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #cbd5e1, stop:1 #94a3b8);
    color: #0f172a;
    border: 1px solid rgba(255, 255, 255, 0.18);
    border-radius: 10px;
    font-weight: 700;
    font-size: 13px;
    padding: 0px 24px;
}
QPushButton#ConfirmOkBtn:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f5f9, stop:1 #64748b);
}
QPushButton#ConfirmOkBtn:pressed { background: #475569; }
)QSS";

// |object_name| must match a selector in CONFIRM_QSS. A push button in a dialog is auto-default
// unless told otherwise; with that off, Return and Enter are left to the dialog's keyPressEvent
// instead of clicking the focused button.
QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(object_name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The mode is stored as given, without a check; paintEvent picks the glyph and has a fallback for
// unknown words.
ConfirmDialogIcon::ConfirmDialogIcon(const QString& mode, QWidget* parent) : QWidget(parent), _mode(mode) {
    setObjectName(QStringLiteral("ConfirmDialogIcon"));
    setFixedSize(44, 44);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ConfirmDialogIcon::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 px so that the 1.2 px outline, half of which lies outside the path, is not cut
    // off at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(QColor(255, 255, 255, 24), 1.2));
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(ring);

    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    // Glyph points are offsets from the centre, with y growing downwards: at 44 x 44 the centre is
    // (22, 22), so pt(0, -8) is (22, 14).
    auto pt = [cx, cy](double x, double y) { return QPointF(cx + x, cy + y); };
    p.setPen(QPen(QColor(0xf1, 0xf5, 0xf9), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    if (_mode == QLatin1String("logout")) {
        // An open polyline: the door frame has no right side, and the arrow's shaft leaves through
        // that gap.
        const QPointF door[] = {pt(2, -8), pt(-7, -8), pt(-7, 8), pt(2, 8)};
        p.drawPolyline(door, 4);
        p.drawLine(pt(-2, 0), pt(7.5, 0));
        const QPointF head[] = {pt(4.5, -3.5), pt(8, 0), pt(4.5, 3.5)};
        p.drawPolyline(head, 3);
    } else if (_mode == QLatin1String("danger")) {
        const QPointF triangle[] = {pt(0, -8), pt(8.5, 7), pt(-8.5, 7)};
        p.drawPolygon(triangle, 3);
        p.drawLine(pt(0, -3), pt(0, 2));
        // The round pen cap turns this single point into a dot 1.8 px across, the lower part of
        // the exclamation mark.
        p.drawPoint(pt(0, 4.8));
    } else {
        // Every other mode, "info" included, gets the letter i: a stem with a small circle above
        // it.
        p.drawLine(pt(0, -1), pt(0, 6));
        p.drawEllipse(pt(0, -5), 1.0, 1.0);
    }
}

ModernConfirmDialog::ModernConfirmDialog(const QString& title, const QString& message, const QString& confirm_text,
                                         const QString& cancel_text, const QString& mode_word, QWidget* parent)
    : QDialog(parent), _mode(mode_word) {
    // Set before the style sheet is built, because transparent_window_rule puts this name into its
    // selector.
    setObjectName(QStringLiteral("ModernConfirmDialog"));
    setup_frameless_dialog(this, true);
    resize(480, 210);
    setStyleSheet(DARK_STYLESHEET + transparent_window_rule(objectName()) + QLatin1String(CONFIRM_QSS));

    auto* outer = new QVBoxLayout(this);
    // Room for the shadow, which reaches 7 px past the card at the sides and 11 px below it. With
    // a smaller margin, paintEvent would cut it at the window's edge.
    outer->setContentsMargins(14, 14, 14, 14);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("ConfirmCard"));
    outer->addWidget(_card);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(26, 22, 26, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    _icon_widget = new ConfirmDialogIcon(_mode, _card);
    header->addWidget(_icon_widget, 0, Qt::AlignVCenter);

    _title_lbl = new QLabel(title, _card);
    _title_lbl->setObjectName(QStringLiteral("ConfirmTitle"));
    // Plain text keeps characters such as < in a title from being read as markup; the message
    // label does the same.
    _title_lbl->setTextFormat(Qt::PlainText);
    _title_lbl->setWordWrap(true);
    QFont title_font = _title_lbl->font();
    // The sheet sets only the title's size, weight and colour; the spacing, 0.3 px tighter per
    // letter, goes through the label's font.
    title_font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    _title_lbl->setFont(title_font);
    header->addWidget(_title_lbl, 1);

    _btn_close = make_button(QStringLiteral("✕"), "ConfirmCloseBtn", _card);
    _btn_close->setFixedSize(28, 28);
    // Keeps the close button out of the Tab order; Escape does the same from the keyboard.
    _btn_close->setFocusPolicy(Qt::NoFocus);
    header->addWidget(_btn_close, 0, Qt::AlignTop);
    column->addLayout(header);

    _msg_lbl = new QLabel(message, _card);
    _msg_lbl->setObjectName(QStringLiteral("ConfirmMessage"));
    _msg_lbl->setTextFormat(Qt::PlainText);
    _msg_lbl->setWordWrap(true);
    column->addWidget(_msg_lbl);
    column->addSpacing(4);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // Without a cancel text _btn_cancel stays null, so callers of btn_cancel() must check it.
    if (!cancel_text.isEmpty()) {
        _btn_cancel = make_button(cancel_text, "ConfirmCancelBtn", _card);
        _btn_cancel->setFixedHeight(38);
        buttons->addWidget(_btn_cancel);
        connect(_btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    _btn_confirm = make_button(confirm_text, "ConfirmOkBtn", _card);
    _btn_confirm->setFixedHeight(38);
    buttons->addWidget(_btn_confirm);
    column->addLayout(buttons);

    connect(_btn_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(_btn_close, &QPushButton::clicked, this, &QDialog::reject);
    // The confirm button starts with the focus, so Space presses it as well.
    _btn_confirm->setFocus();
    follow_compositor(this, _card, QColor(0x0f, 0x13, 0x1c));
    // 480 x 210 is the starting size: a longer message makes it taller.
    grow_dialog_to_contents(this);
}

// Blocks in exec until the dialog is finished. Cancel, "✕" and Escape all reject, so each of them
// gives false.
bool ModernConfirmDialog::ask(QWidget* parent, const QString& title, const QString& message,
                              const QString& confirm_text, const QString& cancel_text, const QString& mode) {
    ModernConfirmDialog dialog(title, message, confirm_text, cancel_text, mode, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool ModernConfirmDialog::info(QWidget* parent, const QString& title, const QString& message,
                               const QString& ok_text) {
    // The empty cancel text is what leaves a single button; closing by "✕" or Escape still
    // rejects.
    ModernConfirmDialog dialog(title, message, ok_text, QString(), QStringLiteral("info"), parent);
    return dialog.exec() == QDialog::Accepted;
}

// Return and the keypad's Enter accept directly, without a button click in between. Other keys go
// on to QDialog.
void ModernConfirmDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            reject();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// Draws the shadow on the window before the card, a child widget, is painted over it. Seven
// translucent rounded rectangles overlap, so the black is densest near the card and fades
// outwards.
void ModernConfirmDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (_card == nullptr) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF window_rect(rect());
    const QRectF card_rect(_card->geometry());
    for (int i = 1; i <= 7; ++i) {
        // Each step grows the plate by 1 px, and the 4 px added at the bottom make the shadow fall
        // downwards: step 1 adds 1 px at the sides, 0 above and 5 below; step 7 adds 7, 6 and 11.
        const QRectF grown = card_rect.adjusted(-i, -(i - 1), i, i + 4).intersected(window_rect);
        // Falls from floor(22 * 7/8) = 19 at step 1 to floor(22 * 1/8) = 2 at step 7, so even the
        // outermost plate leaves a trace.
        const int alpha = static_cast<int>(std::floor(22.0 * (1.0 - i / 8.0)));
        p.setBrush(QColor(0, 0, 0, alpha));
        p.drawRoundedRect(grown, 20 + i, 20 + i);
    }
}

}  // namespace orvu
