/*
 * Runs one shared tooltip window with two timers and paints it by hand. A request only stores the
 * widget, text and direction; after the show delay, or at once when a tip is already showing, the
 * layout step copies the pending text into the painted state, then sizes and places the window.
 * Opacity is a plain number that the fade timer moves towards a target and that painting applies,
 * so hiding means setting a target of zero and calling hide() once the value arrives there.
 */
#include "ui/glass_tooltip.h"

#include "ui/opaque_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

// Filled by instance() and cleared by the destructor, so hide_tip() and existing_instance() see
// null rather than a deleted window.
ModernGlassTooltip* g_tooltip = nullptr;

// Layout measures and painting draws with this same font; if the two differed, the text would no
// longer fit the window sized for it.
QFont tip_font(bool multiline) {
    QFont f;
    f.setFamilies(ModernGlassTooltip::font_families());
    if (multiline) {
        f.setPointSizeF(11);
        f.setWeight(QFont::Normal);
    } else {
        f.setPointSizeF(10);
        f.setWeight(QFont::DemiBold);
    }
    return f;
}

}  // namespace

QStringList ModernGlassTooltip::font_families() {
    return {QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"), QStringLiteral("SF Pro Text"),
            QStringLiteral("Segoe UI"),      QStringLiteral("Roboto"),             QStringLiteral("sans-serif")};
}

ModernGlassTooltip::ModernGlassTooltip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the tip must not take activation or keyboard focus from the window the user is
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    _show_timer.setSingleShot(true);
    _show_timer.setInterval(SHOW_DELAY_MS);
    connect(&_show_timer, &QTimer::timeout, this, &ModernGlassTooltip::_on_show_delay);
    _fade_timer.setInterval(FADE_STEP_MS);
    connect(&_fade_timer, &QTimer::timeout, this, &ModernGlassTooltip::_on_fade_step);
}

ModernGlassTooltip::~ModernGlassTooltip() {
    if (g_tooltip == this) g_tooltip = nullptr;
}

ModernGlassTooltip* ModernGlassTooltip::instance() {
    if (!g_tooltip) g_tooltip = new ModernGlassTooltip();
    return g_tooltip;
}

ModernGlassTooltip* ModernGlassTooltip::existing_instance() { return g_tooltip; }

void ModernGlassTooltip::show_tip(QWidget* widget, const QString& text, const QString& direction) {
    instance()->display(widget, text, direction);
}

void ModernGlassTooltip::hide_tip() {
    if (g_tooltip) g_tooltip->dismiss();
}

bool ModernGlassTooltip::text_is_multiline(const QString& text) {
    // Exactly 40 characters still count as one line and 41 wrap; a line break makes even a short
    // text multiline.
    return text.size() > MULTILINE_CHARS || text.contains(QLatin1Char('\n'));
}

void ModernGlassTooltip::display(QWidget* widget, const QString& text, const QString& direction) {
    if (text.isEmpty()) {
        dismiss();
        return;
    }
    _pending_widget = widget;
    _pending_text = text;
    _direction = direction.isEmpty() ? QStringLiteral("auto") : direction;
    // A fading tip goes 1, 0.65, 0.42, 0.27, 0.18, so a new request within three steps of the
    // fade-out switches at once, while a later one waits for the delay again.
    if (isVisible() && _opacity > 0.25) {
        // Moving on from a neighbouring control: no delay, no fade-in.
        _show_timer.stop();
        _show_now(false);
    } else {
        // Starting a running single-shot timer restarts it, so a pointer crossing several controls
        // quickly shows the tip of the last one only.
        _show_timer.start();
    }
}

// Also cancels a show that is still waiting for its delay. The window is not hidden here but by
// the fade step that reaches zero.
void ModernGlassTooltip::dismiss() {
    _show_timer.stop();
    _target_opacity = 0.0;
    if (!_fade_timer.isActive()) _fade_timer.start();
}

void ModernGlassTooltip::_on_show_delay() { _show_now(true); }

void ModernGlassTooltip::_show_now(bool fade) {
    // The widget may have been destroyed or hidden during the delay; the request is then dropped
    // with opacity and target left as they were.
    if (!_layout()) return;
    _target_opacity = 1.0;
    if (!isVisible()) show();
    raise();
    if (fade) {
        if (!_fade_timer.isActive()) _fade_timer.start();
    } else {
        _opacity = 1.0;
        _fade_timer.stop();
    }
    // The new text can have the same size as the old one with the opacity unchanged, so the
    // repaint is asked for explicitly.
    update();
}

bool ModernGlassTooltip::_layout() {
    QWidget* w = _pending_widget.data();
    if (!w || !w->isVisible()) return false;
    // Until this point the window goes on painting its previous text, even while another request
    // is pending.
    _text = _pending_text;
    _multiline = text_is_multiline(_text);
    _caret_w = (_direction == QLatin1String("right") && !_multiline && translucent_windows_composited()) ? 6 : 0;

    int tw = 0;
    int th = 0;
    const QFontMetrics fm(tip_font(_multiline));
    if (_multiline) {
        // A widget 200 wide gives 340 - 36 = 304 pixels for the text, and one 900 wide gives 620 -
        // 36 = 584.
        const int wrap = std::min(620, std::max(340, w->width())) - 36;
        const QRect br = fm.boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, _text);
        // Painting insets the text by 1 + 18 pixels at each side and 1 + 14 above and below, 38
        // and 30 in all, so 40 and 32 leave two pixels spare.
        tw = std::max(280, br.width() + 40);
        th = br.height() + 32;
    } else {
        tw = fm.horizontalAdvance(_text) + 24;
        th = 34;
    }
    tw += _caret_w;

    QRect available(0, 0, 100000, 100000);
    if (QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry();
    const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QPoint pos = compute_position(global, QSize(tw, th), _direction, _multiline, _caret_w, available);
    setFixedSize(tw, th);
    move(pos);
    return true;
}

QPoint ModernGlassTooltip::compute_position(const QRect& widget_global, const QSize& tip, const QString& direction,
                                            bool multiline, int caret_w, const QRect& available) {
    const int gx = widget_global.x();
    const int gy = widget_global.y();
    const int ww = widget_global.width();
    const int wh = widget_global.height();
    const int tw = tip.width();
    const int th = tip.height();
    // Whole-pixel divisions that round down, also for negative values.
    auto half = [](int v) { return static_cast<int>(std::floor(v / 2.0)); };

    int x = 0;
    int y = 0;
    // An explicit "top" or "right" wins even for multiline text. With "auto", long text goes below
    // the widget and short text to its right.
    if (direction == QLatin1String("top")) {
        x = gx + half(ww - tw);
        y = gy - th - 8;
    } else if (direction == QLatin1String("right")) {
        // The caret takes the first 6 pixels of the window, so 4 + 6 puts the body at the same
        // distance of 10 as without a caret.
        x = gx + ww + (caret_w > 0 ? 4 : 10);
        y = gy + half(wh - th);
    } else if (direction == QLatin1String("bottom") || multiline) {
        x = gx;
        y = gy + wh + 8;
    } else {
        x = gx + ww + 10;
        y = gy + half(wh - th);
    }

    const int left = available.x() + SCREEN_MARGIN;
    const int right = available.x() + available.width() - SCREEN_MARGIN;
    const int top = available.y() + SCREEN_MARGIN;
    const int bottom = available.y() + available.height() - SCREEN_MARGIN;
    // The left check comes after the right one, so a tip too wide for the screen keeps its
    // beginning visible.
    if (x + tw > right) x = right - tw;
    if (x < left) x = left;
    // A tip that would pass the bottom moves above the widget. With a limit of 1068, a widget at y
    // 1000 and 40 high, and a tip 100 high, 1048 + 100 is too low and y becomes 892.
    if (y + th > bottom) y = gy - th - 8;
    if (y < top) y = top;
    return {x, y};
}

// Each step covers 35% of the remaining distance, which alone would never end, hence the snap
// within 0.05. A full fade takes seven moves and an eighth tick that snaps, about 130 ms.
void ModernGlassTooltip::_on_fade_step() {
    if (std::abs(_opacity - _target_opacity) <= 0.05) {
        _opacity = _target_opacity;
        _fade_timer.stop();
        if (_opacity <= 0.01) hide();
    } else {
        _opacity += (_target_opacity - _opacity) * 0.35;
    }
    update();
}

void ModernGlassTooltip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!translucent_windows_composited()) {
        // Opaque form (nothing may stay see-through without a compositor):
        // the glass colours over the whole window, a square edge, no shadow
        // and no caret, shown without the fade.
        const QRectF all(rect());
        QLinearGradient flat(all.topLeft(), all.bottomRight());
        flat.setColorAt(0.0, QColor(18, 24, 38));
        flat.setColorAt(1.0, QColor(10, 14, 22));
        p.fillRect(rect(), flat);
        p.setPen(QPen(QColor(52, 58, 70), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(tip_font(_multiline));
        const QRectF body = all.adjusted(1, 1, -1, -1);
        if (_multiline) {
            p.setPen(QColor(QStringLiteral("#f1f5f9")));
            p.drawText(body.adjusted(18, 14, -18, -14), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _text);
        } else {
            p.setPen(QColor(QStringLiteral("#f8fafc")));
            p.drawText(body, Qt::AlignCenter, _text);
        }
        return;
    }
    p.setOpacity(_opacity);

    QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    body.setLeft(body.left() + _caret_w);
    const double radius = _multiline ? 12.0 : (_caret_w > 0 ? 9.0 : 8.0);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    if (_caret_w > 0) {
        const double mid = body.center().y();
        QPainterPath caret;
        // The base lies one pixel inside the body so that the two shapes overlap and unite into
        // one outline, without a border line between them.
        caret.moveTo(body.left() + 1, mid - 5.5);
        caret.lineTo(1, mid);
        caret.lineTo(body.left() + 1, mid + 5.5);
        caret.closeSubpath();
        shape = shape.united(caret);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawPath(shape.translated(0, 3));

    QLinearGradient grad(body.topLeft(), body.bottomRight());
    grad.setColorAt(0.0, QColor(18, 24, 38, 250));
    grad.setColorAt(1.0, QColor(10, 14, 22, 252));
    p.setBrush(grad);
    p.setPen(QPen(QColor(255, 255, 255, 42), 1.0));
    p.drawPath(shape);

    p.setFont(tip_font(_multiline));
    if (_multiline) {
        p.setPen(QColor(QStringLiteral("#f1f5f9")));
        const QRectF text_rect = body.adjusted(18, 14, -18, -14);
        p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _text);
    } else {
        p.setPen(QColor(QStringLiteral("#f8fafc")));
        p.drawText(body, Qt::AlignCenter, _text);
    }
}

}  // namespace orvu
