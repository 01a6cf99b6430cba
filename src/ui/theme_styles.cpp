// The style sheet texts of the dark look.
#include "ui/theme.h"

// The library is static: its resources are registered by hand, from the
// global namespace as Qt's macro requires.
static void register_theme_resources() { Q_INIT_RESOURCE(theme_assets); }

namespace orvu {
namespace {

// Qt's colour-profile messages and every Qt warning stay silent; set before
// the application object exists, while this module's statics are built.
[[maybe_unused]] const bool _logging_rules_set = [] {
    // Qt reads this variable when the application object sets up logging, so it has to be in place
    // before that. The semicolon separates two rules: the first switches off each level of the
    // qt.gui.icc category, the second only the warning level, but of every category, the program's
    // own qWarning() included. Critical messages of other categories still come out. A value
    // already in the environment is replaced.
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    // The bool exists only so that the lambda runs during static initialisation; nothing reads its
    // value, and maybe_unused keeps the compiler quiet about that.
    return true;
}();

// The combo-box arrow is an 8 x 5 triangle drawn from an SVG of this library's
// resources (a triangle made of borders shows as a thin sliver under Qt 5).
[[maybe_unused]] const bool _theme_resources_registered = [] {
    // Q_INIT_RESOURCE declares an external function where it is expanded, so inside orvu it would
    // name a function of that namespace and fail to link; hence the detour through the global
    // function. It has to run before a widget loads the :/orvu/theme/ pictures named in the style
    // sheet.
    register_theme_resources();
    // Statics of one source file are built from top to bottom: the logging rules, then the
    // resources, then DARK_STYLESHEET. The linker takes an object file from a static library when
    // something refers to it, so using one of the style sheets below brings these two initialisers
    // along.
    return true;
}();

// Between rules of equal weight the later one wins: QLabel must follow QWidget to be transparent,
// and the lone CatSearchFrame rule follows the shared one to turn its radius from 12px into 9px.
// An id outweighs a type, so the inputs of the search frames stay borderless although the plain
// QLineEdit rules come later. The :focus rule stands last so that its 2px ring beats the 1px
// border of ActionBtn:hover, while the hover background stays. Rules on a property such as focused
// need the widget's style polished again after the property changes.
const char* const DARK_STYLESHEET_TEMPLATE = R"QSS(
QWidget {
    background-color: {APP_BG};
    color: #f1f5f9;
    font-family: -apple-system, BlinkMacSystemFont, 'SF Pro Display', 'SF Pro Text', 'Segoe UI', Roboto, sans-serif;
    font-size: 13.5px;
}
QLabel {
    background-color: transparent;
    border: none;
}
QToolTip {
    background-color: transparent;
    color: transparent;
    border: none;
    padding: 0px;
    font-size: 0px;
}

/* Window chrome and lists */
QFrame#Sidebar {
    background-color: {APP_BG};
    border-right: 1px solid {APP_BORDER};
}
QListWidget#CatList {
    background-color: transparent;
    border: none;
    padding: 10px 0px;
    outline: none;
}
QListWidget#CardList {
    background-color: transparent;
    border: none;
    outline: none;
    padding: 12px 0px;
}

/* Search and filter boxes */
QFrame#SearchBoxFrame, QFrame#CatFilterFrame, QFrame#CatSearchFrame {
    background-color: #0c0e13;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 12px;
}
QFrame#SearchBoxFrame:hover, QFrame#CatFilterFrame:hover, QFrame#CatSearchFrame:hover {
    border: 1px solid rgba(255, 255, 255, 0.22);
}
QFrame#SearchBoxFrame[focused="true"], QFrame#CatFilterFrame[focused="true"], QFrame#CatSearchFrame[focused="true"] {
    border: 1.5px solid #cbd5e1;
    background-color: rgba(203, 213, 225, 0.06);
}
QFrame#CatSearchFrame {
    background-color: rgba(255, 255, 255, 0.05);
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 9px;
}
QLineEdit#SearchBoxInput, QLineEdit#CatFilterInput, QLineEdit#CatSearchInput {
    background: transparent;
    border: none;
    padding: 0px;
    color: #ffffff;
    font-size: 13.5px;
    selection-background-color: #cbd5e1;
}
QPushButton#SearchClearBtn {
    background: transparent;
    border: none;
    color: #64748b;
    font-weight: bold;
    font-size: 12px;
    padding: 2px 6px;
    border-radius: 8px;
}
QPushButton#SearchClearBtn:hover {
    color: #ffffff;
    background-color: rgba(255, 255, 255, 0.12);
}

/* Login window and dialogs */
QFrame#LoginCard {
    background-color: {APP_BG};
    border: 1px solid rgba(255, 255, 255, 0.09);
    border-top: 1px solid rgba(255, 255, 255, 0.16);
    border-radius: 22px;
}
QLabel#SectionCaption {
    color: #667085;
    font-size: 11px;
    font-weight: 700;
    letter-spacing: 1px;
}
QFrame#HDivider {
    background-color: rgba(255, 255, 255, 0.07);
    max-height: 1px;
    min-height: 1px;
    border: none;
}
QLineEdit {
    background-color: {APP_BG};
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 12px;
    padding: 12px 16px;
    color: #ffffff;
    font-size: 14px;
    selection-background-color: #cbd5e1;
}
QLineEdit:hover {
    background-color: {APP_BG};
    border: 1px solid rgba(255, 255, 255, 0.20);
}
QLineEdit:focus {
    border: 1.5px solid #cbd5e1;
    background-color: rgba(203, 213, 225, 0.05);
}
QPushButton#PrimaryBtn {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #cbd5e1, stop:1 #94a3b8);
    color: #0f172a;
    font-weight: 700;
    font-size: 15px;
    border-radius: 12px;
    padding: 13px;
    border: 1px solid rgba(255, 255, 255, 0.18);
    letter-spacing: 0.2px;
}
QPushButton#PrimaryBtn:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f5f9, stop:1 #64748b);
}
QPushButton#PrimaryBtn:pressed {
    background: #475569;
}
QPushButton#PrimaryBtn:disabled {
    background: #1a1c24;
    color: #64748b;
    border: 1px solid rgba(255, 255, 255, 0.08);
}
QPushButton#ActionBtn {
    background-color: rgba(255, 255, 255, 0.045);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.11);
    border-radius: 12px;
    padding: 10px 18px;
    font-weight: 600;
    font-size: 13px;
}
QPushButton#ActionBtn:hover {
    background-color: rgba(255, 255, 255, 0.09);
    color: #ffffff;
    border: 1px solid rgba(255, 255, 255, 0.22);
}

/* Settings window and library pages */
QFrame#SettingsCard {
    background-color: #080a0f;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-top: 1px solid rgba(255, 255, 255, 0.22);
    border-radius: 20px;
}
QFrame#SettingsContentBox {
    background-color: rgba(255, 255, 255, 0.035);
    border: 1px solid rgba(255, 255, 255, 0.08);
    border-radius: 14px;
}
QFrame#SettingsContentBox QLabel {
    background: transparent;
    border: none;
}
QFrame#SpecTile {
    background-color: rgba(255, 255, 255, 0.03);
    border: 1px solid rgba(255, 255, 255, 0.07);
    border-radius: 11px;
}
QFrame#SpecTile QLabel {
    background: transparent;
    border: none;
}
QPushButton#DangerBtn {
    background-color: rgba(239, 68, 68, 0.12);
    color: #f87171;
    border: 1px solid rgba(239, 68, 68, 0.30);
    border-radius: 10px;
    padding: 9px 16px;
    font-weight: 700;
    font-size: 12.5px;
}
QPushButton#DangerBtn:hover {
    background-color: rgba(239, 68, 68, 0.85);
    color: #ffffff;
    border: 1px solid #ef4444;
}

/* Combo boxes */
QComboBox {
    background-color: rgba(255, 255, 255, 0.06);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 9px;
    padding-left: 14px;
    padding-right: 28px;
    color: #ffffff;
    font-size: 13px;
    font-weight: 700;
}
QComboBox:hover {
    background-color: rgba(255, 255, 255, 0.10);
    border: 1px solid rgba(255, 255, 255, 0.25);
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 24px;
    border: none;
    background: transparent;
}
QComboBox::down-arrow {
    image: url(:/orvu/theme/combo-arrow.svg);
    width: 8px;
    height: 5px;
    margin-right: 10px;
}
QComboBox::down-arrow:hover {
    image: url(:/orvu/theme/combo-arrow-hover.svg);
}
QComboBox QAbstractItemView {
    background-color: #0d1017;
    border: 1px solid rgba(255, 255, 255, 0.16);
    border-radius: 10px;
    padding: 6px;
    outline: none;
    color: #ffffff;
}

/* Browse page and hero */
QPushButton#BackToSeriesBtn {
    background-color: rgba(255, 255, 255, 0.06);
    color: #e2e8f0;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 9px;
    padding: 0px 16px;
    font-size: 13px;
    font-weight: 700;
}
QPushButton#BackToSeriesBtn:hover {
    background-color: rgba(203, 213, 225, 0.30);
    border: 1px solid rgba(241, 245, 249, 0.6);
    color: #ffffff;
}
QLabel#EpCounterLabel {
    background-color: rgba(255, 255, 255, 0.06);
    color: #cbd5e1;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 9px;
    font-size: 12px;
    font-weight: 700;
    padding: 0px 14px;
    letter-spacing: 0.3px;
}
QLabel#HeroTitle {
    font-size: 38px;
    font-weight: 700;
    color: #ffffff;
    letter-spacing: -0.7px;
}
QLabel#HeroPlot {
    font-size: 16px;
    color: #f1f5f9;
    font-weight: 400;
}
QWidget#ActionRow, QWidget#HeroContainer, QWidget#HeroContainer QWidget {
    background: transparent;
    border: none;
}

/* Scroll bars */
QScrollBar:vertical {
    border: none;
    background: transparent;
    width: 8px;
    margin: 8px 4px 8px 0px;
    border-radius: 4px;
}
QScrollBar::handle:vertical {
    background: rgba(255, 255, 255, 0.22);
    min-height: 36px;
    border-radius: 4px;
}
QScrollBar::handle:vertical:hover {
    background: rgba(203, 213, 225, 0.85);
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
    border: none;
    background: none;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
    background: none;
}

/* Menus */
QMenu {
    background-color: rgba(16, 20, 32, 0.96);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 14px;
    padding: 8px;
}
QMenu::item {
    padding: 8px 20px 8px 12px;
    border-radius: 9px;
    color: #e2e8f0;
    font-size: 13.5px;
    font-weight: 500;
}
QMenu::item:selected {
    background-color: #cbd5e1;
    color: #0f172a;
}
QMenu::icon {
    padding-left: 8px;
    margin-right: 8px;
}
QMenu::separator {
    height: 1px;
    background: rgba(255, 255, 255, 0.08);
    margin: 6px 8px;
}

/* Player overlay */
QFrame[is_hud="true"], QFrame#PlayerControlBar, QFrame#PlayerHeaderBar {
    background: transparent;
    border: none;
}
QFrame[is_hud="true"] QWidget {
    background: transparent;
}
QLabel#PlayerHeaderTitle {
    font-size: 20px;
    font-weight: 600;
    color: #ffffff;
    letter-spacing: -0.3px;
}
/* The keyboard's focus on the styled buttons: the ring the painted controls draw */
QPushButton#SearchClearBtn:focus, QPushButton#BackToSeriesBtn:focus, QPushButton#PrimaryBtn:focus,
QPushButton#ActionBtn:focus, QPushButton#DangerBtn:focus {
    border: 2px solid rgba(96, 165, 250, 235);
}
)QSS";

// Turns a template into a finished sheet by plain text replacement. A token is matched whole and
// with its case, so the braces of the rules are left alone, and a misspelt token would stay in the
// text and spoil its declaration. Another palette value in the template needs its own replace line
// here. Example: "1px solid {APP_BORDER}" becomes "1px solid rgba(255, 255, 255, 0.05)".
QString fill_style_template(const char* text) {
    QString sheet = QString::fromUtf8(text);
    // Each occurrence is replaced: the backgrounds of QWidget, Sidebar, LoginCard, QLineEdit and
    // QLineEdit:hover all become #0a0c10.
    sheet.replace(QStringLiteral("{APP_BG}"), QString::fromLatin1(APP_BG));
    // Neither value contains a token, so the order of the two calls makes no difference.
    sheet.replace(QStringLiteral("{APP_BORDER}"), QString::fromLatin1(APP_BORDER));
    return sheet;
}

}  // namespace

// Built at program start, after the template pointer, which is a compile-time constant. The order
// between source files is not fixed, so a static object elsewhere that copies this text while it
// is being built itself may find it still empty; read it once main() runs. The extern declaration
// in theme.h gives this const object external linkage, so the include is needed for other files to
// link to it.
const QString DARK_STYLESHEET = fill_style_template(DARK_STYLESHEET_TEMPLATE);

// Not passed through fill_style_template, so colours are written out and a {APP_BG} here would
// stay as text. Set on a menu itself, this sheet wins over one from a parent or the application,
// and what it leaves out, such as the item's font weight, still comes from there. The :disabled
// rule follows :selected so that an entry in both states keeps the grey text on the selection
// background.
const QString CARD_MENU_QSS = QStringLiteral(R"QSS(
QMenu {
    background-color: rgba(18, 22, 32, 0.98);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 12px;
    padding: 6px;
    color: #f1f5f9;
    font-family: -apple-system, BlinkMacSystemFont, 'SF Pro Text', 'Segoe UI', Roboto, sans-serif;
    font-size: 13px;
}
QMenu::item {
    padding: 8px 18px;
    border-radius: 8px;
}
QMenu::item:selected {
    background-color: rgba(203, 213, 225, 0.25);
    color: #f1f5f9;
}
QMenu::item:disabled {
    color: #64748b;
}
QMenu::separator {
    height: 1px;
    background-color: rgba(255, 255, 255, 0.08);
    margin: 4px 6px;
}
)QSS");

// Also literal, without tokens. On a box that sits under DARK_STYLESHEET it overrides only what it
// names: "padding: 4px 12px" replaces the 14px left and 28px right padding there. It has no
// ::down-arrow rule, so the arrow picture depends on that other sheet being in force too.
const QString COMBO_DARK_STYLE = QStringLiteral(R"QSS(
QComboBox {
    background-color: rgba(255, 255, 255, 0.05);
    color: #f1f5f9;
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 8px;
    padding: 4px 12px;
    font-size: 12px;
    font-weight: 600;
}
QComboBox:hover {
    border: 1px solid rgba(241, 245, 249, 0.5);
}
QComboBox::drop-down {
    border: none;
    width: 24px;
}

QComboBox QAbstractItemView {
    background-color: #0b0f19;
    color: #f1f5f9;
    border: 1px solid rgba(255, 255, 255, 0.15);
    selection-background-color: #cbd5e1;
    selection-color: #ffffff;
    outline: none;
    padding: 4px;
}
)QSS");

}  // namespace orvu
