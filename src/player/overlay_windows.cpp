/*
 * Places and paints the windows that float over the player page. The toast holds up to two texts:
 * the one on show and a lasting _notice under it. _hide_timer runs while a short message is on
 * show, and the other methods read it to tell whether the notice may be drawn or must wait. Texts
 * reach the screen through _show_text, which measures, sizes, masks, places and shows the window
 * in that order.
 */
#include "player/overlay_windows.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QVariant>
#include <algorithm>

namespace orvu {

QRect header_bar_geometry(const QPoint& origin, const QSize& page) {
    return QRect(origin.x(), origin.y(), page.width(), HUD_HEADER_H);
}

// With a page 720 px high at y 0 the bar starts at 616, and at 108 px high it ends at 724.
QRect control_bar_geometry(const QPoint& origin, const QSize& page, int bar_height) {
    // The bar is 108 px high and sits 104 px above the page's bottom: its
    // lowest 4 px reach below the page.
    return QRect(origin.x(), origin.y() + page.height() - HUD_CONTROL_OFFSET, page.width(), bar_height);
}

QPoint toast_position(const QPoint& origin, const QSize& page, int toast_width) {
    return QPoint(origin.x() + (page.width() - toast_width) / 2, origin.y() + TOAST_TOP_OFFSET);
}

// Leaves 28 px on each side of the text. The minimum of 180 holds up to an advance of 124.
int toast_width_for(int text_advance) { return std::max(180, text_advance + 56); }

// The two lists mirror each other: alpha 45 at 0.35 in the bottom bar is 45 at 0.65 in the header.
std::vector<std::pair<double, int>> hud_gradient_stops(bool is_bottom) {
    if (is_bottom) return {{0.0, 0}, {0.35, 45}, {0.70, 95}, {1.0, 128}};
    return {{0.0, 128}, {0.30, 95}, {0.65, 45}, {1.0, 0}};
}

void make_overlay_window(QWidget* window, bool click_through) {
    window->setAttribute(Qt::WA_TranslucentBackground);
    // Acted on when the window is shown, so it has to be set before the first show().
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (click_through) window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setFocusPolicy(Qt::NoFocus);
    window->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

// ---- FrostedHUDBar ---------------------------------------------------------------------

FrostedHUDBar::FrostedHUDBar(bool is_bottom, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), _is_bottom(is_bottom) {
    setProperty("is_hud", QVariant(QStringLiteral("true")));
    make_overlay_window(this, false);
}

void FrostedHUDBar::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    for (const auto& [at, alpha] : hud_gradient_stops(_is_bottom)) g.setColorAt(at, QColor(0, 0, 0, alpha));
    p.fillRect(rect(), g);
}

// ---- PlayerOsdToast ---------------------------------------------------------------------

QFont PlayerOsdToast::toast_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(10);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return f;
}

PlayerOsdToast::PlayerOsdToast(QWidget* page)
    : QWidget(page, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      _font(toast_font()) {
    make_overlay_window(this, true);
    setFixedHeight(TOAST_H);
    _hide_timer.setSingleShot(true);
    _hide_timer.setInterval(SHOW_MS);
    connect(&_hide_timer, &QTimer::timeout, this, &PlayerOsdToast::_on_hide_time);
    _spin_timer.setInterval(80);
    connect(&_spin_timer, &QTimer::timeout, this, [this] {
        // Wraps after 11, so a full turn takes 12 x 80 = 960 ms.
        _spin_step = (_spin_step + 1) % 12;
        if (_spinner && isVisible()) update();
    });
    hide();
}

void PlayerOsdToast::show_message(const QString& text) {
    _show_text(text);
    // Restarts a timer that is already running. _notice is left alone, so _on_hide_time can bring
    // it back.
    _hide_timer.start();
}

void PlayerOsdToast::show_notice(const QString& text) {
    _notice = text;
    _waiting = false;
    // A running timer would make clear_notice take this notice for a short message and leave it on
    // show.
    _hide_timer.stop();
    _show_text(text);
}

void PlayerOsdToast::clear_notice() {
    if (_notice.isEmpty()) return;
    _notice.clear();
    _waiting = false;
    // A short message over the notice keeps its time; the notice itself goes.
    if (!_hide_timer.isActive()) {
        _spin_timer.stop();
        hide();
    }
}

void PlayerOsdToast::show_waiting(const QString& text) {
    _notice = text;
    _waiting = true;
    // A short message shown now keeps its time; the waiting state follows it.
    if (!_hide_timer.isActive()) _show_text(text, true);
}

void PlayerOsdToast::clear_waiting() {
    // A plain notice that has replaced the waiting one stays.
    if (_waiting) clear_notice();
}

void PlayerOsdToast::restore_notice() {
    // A toast still visible may be showing a short message, which must not be overwritten.
    if (!_notice.isEmpty() && !isVisible()) _show_text(_notice, _waiting);
}

void PlayerOsdToast::_on_hide_time() {
    if (_notice.isEmpty()) {
        _spin_timer.stop();
        hide();
    } else {
        // The single-shot timer has stopped by now and is not started again, so the notice stays.
        _show_text(_notice, _waiting);
    }
}

void PlayerOsdToast::_show_text(const QString& text, bool spinner) {
    _text = text;
    _spinner = spinner;
    if (spinner) {
        // A spinner already turning keeps its rhythm when only the text changes.
        if (!_spin_timer.isActive()) _spin_timer.start();
    } else {
        _spin_timer.stop();
    }
    _text_w = QFontMetrics(_font).horizontalAdvance(_text);
    // An advance of 100 gives 180 px without the spinner and 100 + 26 + 56 = 182 with it.
    const int w = toast_width_for(_text_w + (spinner ? SPIN_ROOM : 0));
    setFixedSize(w, TOAST_H);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(0, 0, w, TOAST_H), 21, 21);
    // The mask is cut for this width, so it is rebuilt with each text. Radius 21 is half of
    // TOAST_H, which makes the ends half circles.
    setMask(QRegion(pill.toFillPolygon().toPolygon()));
    // Needs the new width, so it follows setFixedSize; it precedes show() so the toast does not
    // appear at its old place.
    reposition();
    show();
    raise();
    update();
}

void PlayerOsdToast::reposition() {
    QWidget* page = parentWidget();
    if (!page) return;
    // The toast is a top-level window, so move() takes screen coordinates, not the page's own.
    move(toast_position(page->mapToGlobal(QPoint(0, 0)), page->size(), width()));
}

void PlayerOsdToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the outer half of the 1.5 px outline inside the window.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = r.height() / 2.0;
    p.setPen(QPen(QColor(241, 245, 249, 220), 1.5));
    p.setBrush(QColor(15, 23, 42, 230));
    p.drawRoundedRect(r, radius, radius);
    p.setFont(_font);
    p.setPen(Qt::white);
    if (!_spinner) {
        p.drawText(rect(), Qt::AlignCenter, _text);
        return;
    }
    // Twelve spokes, the one at the step brightest, turning every 80 ms.
    const double left = (width() - (SPIN_ROOM + _text_w)) / 2.0;
    // Spinner and text are centred as one block. For a text of 126 px the toast is 208 wide, left
    // is (208 - 152) / 2 = 28 and the spinner's centre lies at x 36.
    const QPointF centre(left + 8.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        // Steps since the spoke was brightest; the + 12 keeps the remainder from going negative.
        // At step 3, spoke 3 has age 0 and alpha 255, spoke 2 has age 1 and 237, and spoke 4 has
        // age 11 and 57.
        const int age = (_spin_step - i + 12) % 12;
        p.save();
        p.translate(centre);
        p.rotate(i * 30.0);
        p.setPen(QPen(QColor(255, 255, 255, std::max(50, 255 - age * 18)), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -4.0), QPointF(0, -7.5));
        p.restore();
    }
    p.drawText(QRectF(left + SPIN_ROOM, 0, _text_w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
}

}  // namespace orvu
