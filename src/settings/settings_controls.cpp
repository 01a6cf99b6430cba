/*
 * Paints and drives the controls of the settings window: a navigation entry, a status badge, a
 * switch and a row of segments. The first three are drawn by hand: a setter stores the new state
 * and calls update(), and paintEvent reads that state when Qt next paints. The row is made of real
 * push buttons and shows its choice by swapping their style sheets. Keys lead to the same signals
 * as the mouse, through click() for entries and segments and through setChecked() for the switch.
 */
#include "settings/settings_controls.h"

#include "ui/focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvu {

// Qt tries the families in the given order, so each platform gets the first one it has. A negative
// weight leaves the font's default weight alone.
QFont settings_ui_font(double point_size, int weight) {
    QFont font;
    font.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    font.setPointSizeF(point_size);
    if (weight >= 0) font.setWeight(weight);
    return font;
}

namespace {

// White at a chosen opacity lightens whatever lies beneath it: 14 of 255 is about 5 percent.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// Return or Enter (the keypad's too) without a modifier.
bool is_return_key(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

// ---- navigation entry ---------------------------------------------------------------------

SettingsNavButton::SettingsNavButton(const QString& icon_type, const QString& text, QWidget* parent)
    : QPushButton(parent), _icon_type(icon_type), _btn_text(text) {
    setFixedHeight(46);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
    // Tab reaches the entry (a click leaves the focus ring off); Space or
    // Return opens its page.
    setFocusPolicy(Qt::TabFocus);
}

// Return clicks the entry whether or not the button is an auto-default one. Accepting the event
// keeps it from travelling up to the dialog, where Return can press the default button. Other
// keys, Space among them, go to QPushButton.
void SettingsNavButton::keyPressEvent(QKeyEvent* event) {
    if (is_return_key(event)) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// Changes this entry alone. The caller has to turn off the one that was active before, or two
// entries look chosen.
void SettingsNavButton::set_active(bool active) {
    _is_active = active;
    update();
}

// The label is painted by hand and the button's own text stays empty, so the accessible name must
// be changed along with it for screen readers.
void SettingsNavButton::set_text(const QString& text) {
    _btn_text = text;
    setAccessibleName(text);
    update();
}

// Hovering changes the fill, the colours and the weight of the font, so entering and leaving both
// need a repaint.
void SettingsNavButton::enterEvent(QEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void SettingsNavButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

// Replaces QPushButton's painting altogether. The logout entry is tested first and therefore keeps
// its red look even if it is set active; for the others, active outranks hovered.
void SettingsNavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool hovered = underMouse();
    const bool logout = _icon_type == QLatin1String("logout");
    // The inset of one pixel leaves room for the border, which is drawn half outside the rectangle
    // and would be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor text_color;
    QColor icon_color;
    auto fill = [&](const QColor& bg, const QColor& border) {
        p.setPen(QPen(border, 1));
        p.setBrush(bg);
        p.drawRoundedRect(box, 11, 11);
    };
    if (logout) {
        if (hovered) {
            fill(QColor(239, 68, 68, 220), QColor(239, 68, 68, 255));
            text_color = icon_color = Qt::white;
        } else {
            fill(QColor(239, 68, 68, 20), QColor(239, 68, 68, 55));
            text_color = icon_color = QColor(QStringLiteral("#f87171"));
        }
    } else if (_is_active) {
        fill(white(14), white(28));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#f1f5f9")));
        // The bar marking the active entry is centred in the fixed height of 46: 11 above, 24 for
        // the bar and 11 below.
        p.drawRoundedRect(QRectF(1.5, 11, 3.5, 24), 1.75, 1.75);
        text_color = Qt::white;
        icon_color = QColor(QStringLiteral("#f1f5f9"));
    } else if (hovered) {
        fill(white(8), white(18));
        text_color = QColor(QStringLiteral("#f8fafc"));
        icon_color = QColor(QStringLiteral("#cbd5e1"));
    } else {
        text_color = QColor(QStringLiteral("#94a3b8"));
        icon_color = QColor(QStringLiteral("#64748b"));
    }
    paint_nav_icon(p, _icon_type, QPointF(24, height() / 2.0), icon_color);
    p.setFont(label_font(hovered));  // the face shown_text measures in
    p.setPen(text_color);
    const QRect text_box(46, 0, text_room(), height());
    // The clip is undone before the focus ring is drawn; otherwise just the part of the ring
    // inside the text area would appear.
    p.save();
    p.setClipRect(text_box);
    p.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, shown_text());
    p.restore();
    if (hasFocus()) paint_focus_ring(p, box, 11);
}

// The heavier weight is also wider, so measuring and painting must ask for the font with the same
// hover state or the shortened text may not fit.
QFont SettingsNavButton::label_font(bool hovered) const {
    return settings_ui_font(10, (_is_active || hovered) ? QFont::DemiBold : QFont::Medium);
}

// The text starts at 46, after the icon, and stops 4 short of the right edge: a width of 200
// leaves 150. A width below 50 gives 0 instead of a negative length.
int SettingsNavButton::text_room() const { return std::max(0, width() - 46 - 4); }

// Shortens the text with an ellipsis when it is too long. As the font depends on the hover state,
// the same label can fit at rest and be shortened under the mouse.
QString SettingsNavButton::shown_text() const {
    return QFontMetrics(label_font(underMouse())).elidedText(_btn_text, Qt::ElideRight, text_room());
}

// ---- status badge ---------------------------------------------------------------------------

namespace {

struct BadgeColours {
    QColor fill, border, dot, text;
};

// Green for an active account, amber for an unknown or cached state, red otherwise.
const BadgeColours& badge_colours(AccountTone tone) {
    static const BadgeColours good{QColor(16, 185, 129, 26), QColor(52, 211, 153, 75), QColor(0x10, 0xb9, 0x81),
                                   QColor(0x34, 0xd3, 0x99)};
    static const BadgeColours warn{QColor(245, 158, 11, 26), QColor(251, 191, 36, 75), QColor(0xf5, 0x9e, 0x0b),
                                   QColor(0xfb, 0xbf, 0x24)};
    static const BadgeColours bad{QColor(239, 68, 68, 26), QColor(248, 113, 113, 75), QColor(0xef, 0x44, 0x44),
                                  QColor(0xf8, 0x71, 0x71)};
    // Bad leaves the switch and takes the red set below, and so would a value outside the three
    // tones.
    switch (tone) {
    case AccountTone::Good: return good;
    case AccountTone::Warn: return warn;
    case AccountTone::Bad: break;
    }
    return bad;
}

}  // namespace

// With a fixed size policy the layout gives the badge exactly its sizeHint, so the width follows
// the text.
ModernStatusBadge::ModernStatusBadge(bool is_active, const QString& text, QWidget* parent)
    : QWidget(parent), _tone(is_active ? AccountTone::Good : AccountTone::Bad), _text(text) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Two states map to green and red here; amber can be reached through set_look alone.
void ModernStatusBadge::set_status(bool is_active, const QString& text) {
    set_look({text, is_active ? AccountTone::Good : AccountTone::Bad});
}

void ModernStatusBadge::set_look(const AccountStatusLook& look) {
    _tone = look.tone;
    _text = look.text;
    // The hint depends on the text. Without this call the layout would keep the old width, and a
    // longer text would be cut.
    updateGeometry();
    update();
}

// The 36 covers the 25 before the text, the 5 after it and 6 to spare. A text 80 wide gives 116;
// one 60 wide gives 96 and is raised to the minimum of 105. The font must stay the same as in
// paintEvent, or the width no longer matches.
QSize ModernStatusBadge::sizeHint() const {
    QFont font(QStringLiteral("Segoe UI"), 9, QFont::Bold);
    const int advance = QFontMetrics(font).horizontalAdvance(_text);
    return QSize(std::max(105, advance + 36), 28);
}

void ModernStatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const BadgeColours& c = badge_colours(_tone);
    const QColor &fill = c.fill, &border = c.border, &dot = c.dot, &text = c.text;
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it sharp. At
    // height 28 the pill is 27 high and the radius 13.5, which makes the ends exact half circles.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = height() / 2.0 - 0.5;
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(pill, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QPointF(15, height() / 2.0), 3.5, 3.5);
    p.setFont(QFont(QStringLiteral("Segoe UI"), 9, QFont::Bold));
    p.setPen(text);
    p.drawText(QRect(25, 0, std::max(0, width() - 25 - 5), height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// ---- switch ---------------------------------------------------------------------------------

ModernSwitchButton::ModernSwitchButton(bool state, QWidget* parent) : QWidget(parent), _checked(state) {
    setFixedSize(46, 26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ModernSwitchButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || is_return_key(event)) {
        event->accept();
        setChecked(!_checked);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The focus ring is drawn in paintEvent, so gaining or losing focus has to ask for a repaint.
void ModernSwitchButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ModernSwitchButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Setting the value already held does nothing, which stops a switch and its setting from answering
// each other endlessly. A real change emits toggled even when code made it, so a caller that wants
// silence must block the signals.
void ModernSwitchButton::setChecked(bool value) {
    if (value == _checked) return;
    _checked = value;
    update();
    Q_EMIT toggled(_checked);
}

void ModernSwitchButton::mousePressEvent(QMouseEvent* event) {
    // Consumed whatever the button, so no press on a switch drags the window.
    event->accept();
    // The switch turns on the press, not on the release, and other mouse buttons do nothing.
    if (event->button() != Qt::LeftButton) return;
    _checked = !_checked;
    update();
    Q_EMIT toggled(_checked);
}

void ModernSwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = height() / 2.0;
    // At height 26 the knob's radius is 9.5. Its centre is at x 13 when off and at 46 - 13 = 33
    // when on, so it keeps the same distance from either end.
    const double knob_r = height() / 2.0 - 3.5;
    if (_checked) {
        p.setPen(QPen(QColor(QStringLiteral("#f1f5f9")), 1.2));
        p.setBrush(QColor(QStringLiteral("#cbd5e1")));
        p.drawRoundedRect(track, radius, radius);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#0f172a")));
        p.drawEllipse(QPointF(width() - 13, 13), knob_r, knob_r);
    } else {
        p.setPen(QPen(white(45), 1));
        p.setBrush(white(22));
        p.drawRoundedRect(track, radius, radius);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#94a3b8")));
        p.drawEllipse(QPointF(13, 13), knob_r, knob_r);
    }
    if (hasFocus()) paint_focus_ring(p, track, radius - 1);
}

// ---- segmented row ----------------------------------------------------------------------------

ModernSegmentedControl::ModernSegmentedControl(const SettingOptions& options, const QVariant& current_val,
                                               QWidget* parent)
    : QWidget(parent), _options(options) {
    // An invalid value selects the first option, or stays invalid when there are none. A valid
    // value is kept even if no option carries it.
    _current_val = current_val.isValid() ? current_val : (options.isEmpty() ? QVariant() : options.front().value);
    setFixedHeight(34);
    // A QWidget subclass does not paint a style sheet background without this attribute. The name
    // in the selector keeps the border off the buttons inside.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("ModernSegmentedControl"));
    setStyleSheet(QStringLiteral("#ModernSegmentedControl { background: rgba(255, 255, 255, 0.04); "
                                 "border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 9px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    for (int i = 0; i < _options.size(); ++i) {
        auto* button = new QPushButton(_options[i].label, this);
        button->setFixedHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        // Tab reaches each segment; Space or Return chooses it.
        button->setFocusPolicy(Qt::TabFocus);
        // The row sees the keys of its buttons first and can turn Return into a click.
        button->installEventFilter(this);
        // The index is captured by value and points into both _options and _buttons, so the two
        // lists must keep the same order and length.
        connect(button, &QPushButton::clicked, this, [this, i] { _on_clicked(i); });
        row->addWidget(button);
        _buttons.push_back(button);
    }
    _restyle();
}

const QString& ModernSegmentedControl::selected_style() {
    static const QString s = QStringLiteral(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #cbd5e1, stop:1 #f1f5f9); "
        "color: #0f172a; font-weight: 700; font-size: 11px; border: none; border-radius: 7px; "
        "padding-left: 12px; padding-right: 12px; }");
    return s;
}

const QString& ModernSegmentedControl::unselected_style() {
    // The focus border takes 2 pixels and the side padding drops from 12 to 10, so the label does
    // not shift when focus arrives.
    static const QString s = QStringLiteral(
        "QPushButton { background: transparent; color: #94a3b8; font-weight: 500; font-size: 11px; border: none; "
        "border-radius: 7px; padding-left: 12px; padding-right: 12px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 0.06); color: #f1f5f9; }"
        "QPushButton:focus { border: 2px solid rgba(96, 165, 250, 235); padding-left: 10px; padding-right: 10px; }");
    return s;
}

// Returning true ends the key press here, so neither the button nor the dialog acts on it a second
// time. Other events pass on unchanged.
bool ModernSegmentedControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && is_return_key(static_cast<QKeyEvent*>(event))) {
        if (auto* button = qobject_cast<QPushButton*>(watched); button && _buttons.contains(button)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ModernSegmentedControl::_on_clicked(int index) {
    if (index < 0 || index >= _options.size()) return;
    const QVariant value = _options[index].value;
    // A click on the segment already chosen emits nothing.
    if (same_typed_value(value, _current_val)) return;
    // The value and the look are updated before the signal, so a receiver that queries the row
    // already finds the new choice.
    _current_val = value;
    _restyle();
    Q_EMIT selection_changed(value);
}

// Styles all segments anew, which also clears the earlier choice. If the selected index matches no
// button, none is highlighted.
void ModernSegmentedControl::_restyle() {
    const int selected = selected_index();
    for (int i = 0; i < _buttons.size(); ++i) _buttons[i]->setStyleSheet(i == selected ? selected_style() : unselected_style());
}

}  // namespace orvu
