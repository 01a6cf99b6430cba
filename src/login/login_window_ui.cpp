// Widgets and look of the login window.
#include "ui/brand_logo.h"
#include "ui/combo_delegate.h"
#include "core/i18n.h"
#include "login/login_window.h"
#include "ui/theme.h"
#include "core/version.h"
#include "ui/widget_helpers.h"
#include "ui/eliding_combo.h"
#include "ui/focus_ring.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvu {

namespace {

// The look both top bar buttons share. _top_button appends the hover rules of the one it makes, so
// a change here reaches both while their hover colours stay apart.
const char* const TOP_BUTTON_QSS = R"(
QPushButton {
    background-color: rgba(255, 255, 255, 0.06);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.08);
    border-radius: 8px;
    font-weight: bold;
    font-size: 11px;
    padding: 0px;
}
)";

const char* const MIN_HOVER_QSS = R"(
QPushButton:hover {
    background-color: rgba(255, 255, 255, 0.15);
    color: #ffffff;
}
)";

const char* const CLOSE_HOVER_QSS = R"(
QPushButton:hover {
    background-color: rgba(239, 68, 68, 0.85);
    color: #ffffff;
    border: 1px solid rgba(239, 68, 68, 1);
}
)";

// Set on the button itself, so these rules win over the window's sheet wherever both set a
// property. The outline is off, so the 2 px blue border is what marks keyboard focus; it replaces
// the 1 px one inside a fixed height, so the row does not grow taller.
const char* const DELETE_BUTTON_QSS = R"(
QPushButton {
    background-color: rgba(239, 68, 68, 0.12);
    color: #f87171;
    border: 1px solid rgba(239, 68, 68, 0.28);
    border-radius: 12px;
    padding: 0px 16px;
    font-weight: 600;
    font-size: 13px;
    outline: none;
}
QPushButton:focus {
    border: 2px solid rgba(96, 165, 250, 235);
}
)";

const char* const ERROR_LABEL_QSS = R"(
QLabel {
    color: #fca5a5;
    font-size: 12px;
    font-weight: 600;
    background-color: rgba(239, 68, 68, 0.12);
    border: 1px solid rgba(239, 68, 68, 0.30);
    border-radius: 10px;
    padding: 10px 14px;
}
)";

// The window itself stays unpainted (translucent); only the card and the
// version line show.
const char* const WINDOW_QSS = R"(
QWidget#LoginWindow { background: transparent; }
QWidget#LoginTopBar, QWidget#LoginHeader, QWidget#LoginHeaderText,
QWidget#LoginProfileRow, QWidget#LoginForm { background: transparent; }
QPushButton { outline: none; }
)";

// The font comes in by value, so a widget's own font is unchanged until the caller sets the
// returned copy. AbsoluteSpacing counts in pixels: -0.4 draws the title tighter, 1.0 spreads the
// caption.
QFont _font_with_spacing(QFont font, qreal spacing_px) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing_px);
    return font;
}

// The button belongs to |parent|, which deletes it. With NoFocus neither Tab nor a click moves the
// focus here, so the keyboard walk skips the top bar and a click on it leaves the focus in the
// form.
QPushButton* _top_button(const QString& text, const char* hover_qss, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedSize(30, 26);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // Joined into one string, because a second setStyleSheet call would replace the first sheet
    // instead of adding to it.
    b->setStyleSheet(QString::fromLatin1(TOP_BUTTON_QSS) + QString::fromLatin1(hover_qss));
    return b;
}

// Shares FIELD_H with the profile box and its two buttons, so the inputs and that row keep one
// height.
QLineEdit* _field(QWidget* parent, const char* object_name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(object_name));
    e->setFixedHeight(LoginWindow::FIELD_H);
    return e;
}

// assets/icon.png of the install directory, else icon.png at its top level.
QString _window_icon_path() {
    const QDir app(get_app_dir());
    // The first match wins: with the program in /opt/app, /opt/app/assets/icon.png is tried before
    // /opt/app/icon.png.
    for (const char* rel : {"assets/icon.png", "icon.png"}) {
        const QString p = app.filePath(QString::fromLatin1(rel));
        if (QFileInfo::exists(p))
            return p;
    }
    // A missing icon is no error: _build_ui tests for the empty path and then leaves the window
    // icon unset.
    return QString();
}

}  // namespace

QString login_window_title() {
    return QString::fromUtf8(APP_NAME) + QStringLiteral(" - Giriş");
}

// Builds the widget tree from the outside in: a column on the window holds the card and the
// version line, and a column on the card holds the rest from top to bottom. Run it once per
// window, since Qt refuses a second layout on the same widget. Every widget gets a parent and is
// deleted with it. The signals are connected last, so nothing done while building reaches the
// slots.
void LoginWindow::_build_ui() {
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(login_window_title());
    const QString icon = _window_icon_path();
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
    // Without a system frame there is no title bar, which is why the card carries its own minimise
    // and close buttons. Set before the window is shown, as changing the flags hides a visible
    // one.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    resize(WINDOW_W, WINDOW_H);
    // WINDOW_QSS comes second because, between rules of equal weight, the later one wins.
    setStyleSheet(DARK_STYLESHEET + QString::fromLatin1(WINDOW_QSS));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("LoginCard"));
    // CARD_H high where the window has room for it; on a lower screen the
    // card gives up the free space above its button before anything is cut
    // (its stretch takes the window's height first, up to CARD_H).
    _card->setFixedWidth(CARD_W);
    _card->setMaximumHeight(CARD_H);
    _card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    apply_soft_shadow(_card, QColor(0, 0, 0, 210), 70, 26, 0);
    // The card outweighs the two stretches 1000 to 1 each, so they get real space only once it has
    // reached CARD_H; then they share the rest equally and centre the block. Only the horizontal
    // alignment is given: a vertical one would hold the card at its size hint instead of letting
    // it fill the height.
    outer->addWidget(_card, 1000, Qt::AlignHCenter);

    _version_lbl = new QLabel(QStringLiteral("v") + QString::fromUtf8(APP_VERSION), this);
    _version_lbl->setObjectName(QStringLiteral("LoginVersion"));
    _version_lbl->setTextFormat(Qt::PlainText);
    _version_lbl->setAlignment(Qt::AlignCenter);
    _version_lbl->setStyleSheet(QStringLiteral("color: #475569; font-size: 11px; font-weight: 500;"));
    // The column's own spacing is 0, so this is the whole gap between card and version line.
    outer->addSpacing(14);
    outer->addWidget(_version_lbl, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto* col = new QVBoxLayout(_card);
    col->setContentsMargins(40, 28, 40, 32);
    col->setSpacing(16);

    // Top bar: minimise and close, right-aligned.
    auto* top = new QWidget(_card);
    top->setObjectName(QStringLiteral("LoginTopBar"));
    auto* top_row = new QHBoxLayout(top);
    top_row->setContentsMargins(0, 0, 0, 0);
    top_row->setSpacing(8);
    top_row->addStretch(1);
    _btn_minimize = _top_button(QStringLiteral("—"), MIN_HOVER_QSS, top);
    _btn_close = _top_button(QStringLiteral("✕"), CLOSE_HOVER_QSS, top);
    top_row->addWidget(_btn_minimize);
    top_row->addWidget(_btn_close);
    col->addWidget(top);

    // Header: brand badge, title and subtitle.
    auto* header = new QWidget(_card);
    header->setObjectName(QStringLiteral("LoginHeader"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->setSpacing(16);
    _logo = new UltraSidebarLogo(header, 64);
    header_row->addWidget(_logo, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(header);
    texts->setObjectName(QStringLiteral("LoginHeaderText"));
    auto* text_col = new QVBoxLayout(texts);
    text_col->setContentsMargins(0, 0, 0, 0);
    text_col->setSpacing(3);
    _title_lbl = new QLabel(texts);
    _title_lbl->setObjectName(QStringLiteral("LoginTitle"));
    _title_lbl->setTextFormat(Qt::PlainText);
    _title_lbl->setStyleSheet(QStringLiteral("font-size: 23px; font-weight: 700; color: #ffffff;"));
    _title_lbl->setFont(_font_with_spacing(_title_lbl->font(), -0.4));
    _subtitle_lbl = new QLabel(texts);
    _subtitle_lbl->setObjectName(QStringLiteral("LoginSubtitle"));
    _subtitle_lbl->setTextFormat(Qt::PlainText);
    _subtitle_lbl->setWordWrap(true);
    _subtitle_lbl->setStyleSheet(QStringLiteral("font-size: 12.5px; color: #7c8797;"));
    // The equal stretches above and below keep the two texts centred against the logo, whether the
    // subtitle takes one line or wraps to more.
    text_col->addStretch(1);
    text_col->addWidget(_title_lbl);
    text_col->addWidget(_subtitle_lbl);
    text_col->addStretch(1);
    header_row->addWidget(texts, 1);
    col->addWidget(header);

    auto* divider = new QFrame(_card);
    divider->setObjectName(QStringLiteral("HDivider"));
    divider->setFixedHeight(1);
    col->addWidget(divider);

    _caption_lbl = new QLabel(_card);
    _caption_lbl->setObjectName(QStringLiteral("SectionCaption"));
    _caption_lbl->setTextFormat(Qt::PlainText);
    _caption_lbl->setFont(_font_with_spacing(_caption_lbl->font(), 1.0));
    col->addWidget(_caption_lbl);

    // Profile row: the box, edit and delete.
    auto* profile_row_w = new QWidget(_card);
    profile_row_w->setObjectName(QStringLiteral("LoginProfileRow"));
    auto* profile_row = new QHBoxLayout(profile_row_w);
    profile_row->setContentsMargins(0, 0, 0, 0);
    profile_row->setSpacing(10);
    _profile_combo = new ElidingComboBox(profile_row_w);
    _profile_combo->setObjectName(QStringLiteral("ProfileCombo"));
    _profile_combo->setFixedHeight(FIELD_H);
    _profile_combo->setCursor(Qt::PointingHandCursor);
    _profile_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _profile_combo->setItemDelegate(new ModernComboDelegate(_profile_combo));
    // The box alone has a stretch, so it takes the width the two buttons leave; longer button
    // texts make it narrower.
    profile_row->addWidget(_profile_combo, 1);
    _btn_edit = new QPushButton(profile_row_w);
    _btn_edit->setObjectName(QStringLiteral("ActionBtn"));
    _btn_edit->setFixedHeight(FIELD_H);
    _btn_edit->setCursor(Qt::PointingHandCursor);
    profile_row->addWidget(_btn_edit);
    _btn_delete = new QPushButton(profile_row_w);
    _btn_delete->setObjectName(QStringLiteral("DeleteProfileBtn"));
    _btn_delete->setFixedHeight(FIELD_H);
    _btn_delete->setCursor(Qt::PointingHandCursor);
    _btn_delete->setStyleSheet(QString::fromLatin1(DELETE_BUTTON_QSS));
    profile_row->addWidget(_btn_delete);
    col->addWidget(profile_row_w);

    // The form.
    _form_container = new QWidget(_card);
    _form_container->setObjectName(QStringLiteral("LoginForm"));
    auto* form = new QVBoxLayout(_form_container);
    // These margins add to the card's spacing of 16: the first field sits 8 + 16 = 24 px below the
    // profile row, and 2 + 16 = 18 px follow the last one.
    form->setContentsMargins(0, 8, 0, 2);
    form->setSpacing(12);
    _name_input = _field(_form_container, "ProfileNameInput");
    _url_input = _field(_form_container, "ServerUrlInput");
    _username_input = _field(_form_container, "UsernameInput");
    _password_input = _field(_form_container, "PasswordInput");
    _password_input->setEchoMode(QLineEdit::Password);
    // This loop sets the order on screen. Tab follows the order in which the widgets were created,
    // so keep the two in step when adding a field.
    for (QLineEdit* e : {_name_input, _url_input, _username_input, _password_input})
        form->addWidget(e);
    col->addWidget(_form_container);

    _error_lbl = new QLabel(_card);
    _error_lbl->setObjectName(QStringLiteral("LoginError"));
    _error_lbl->setTextFormat(Qt::PlainText);  // panel texts never render as rich text
    _error_lbl->setWordWrap(true);
    _error_lbl->setStyleSheet(QString::fromLatin1(ERROR_LABEL_QSS));
    // While hidden, the label takes neither height nor spacing in the column. Once shown, it grows
    // with its wrapped text.
    _error_lbl->setVisible(false);
    col->addWidget(_error_lbl);

    // Holds the button at the bottom of the card. An error message uses up this space first, so
    // the button stays put as long as there is enough of it.
    col->addStretch(1);

    _btn_login = new QPushButton(_card);
    _btn_login->setObjectName(QStringLiteral("PrimaryBtn"));
    _btn_login->setFixedHeight(LOGIN_BTN_H);
    _btn_login->setCursor(Qt::PointingHandCursor);
    apply_soft_shadow(_btn_login, QColor(0, 113, 227, 130), 32, 10, 0);
    col->addWidget(_btn_login);

    connect(_btn_minimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    // close() goes through the window's close event, as closing it from the system does.
    connect(_btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(_btn_edit, &QPushButton::clicked, this, &LoginWindow::_toggle_edit_mode);
    connect(_btn_delete, &QPushButton::clicked, this, &LoginWindow::_delete_current_profile);
    connect(_btn_login, &QPushButton::clicked, this, &LoginWindow::handle_login);
    // The keyboard: Tab reaches the three buttons, where Return (or Space)
    // presses the one that has the focus; Return anywhere else in the form
    // signs in (keyPressEvent). The ring, not Qt's dotted frame, shows the focus.
    for (QPushButton* b : {_btn_edit, _btn_delete, _btn_login}) take_keys_like_a_dialog_button(b);
    // QOverload picks the int signal where Qt also has a QString one of the same name. It fires
    // for changes made in code too: adding the first item to an empty box moves the index from -1
    // to 0 and runs the slot, and clearing the box reports -1.
    connect(_profile_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LoginWindow::_on_profile_selected);
}

}  // namespace orvu
