/*
 * Paints sidebar buttons from two progress values, _hover and _check, each moved between 0 and 1
 * by its own animation. Pointer and toggle events start the animations, each tick stores its value
 * and asks for a repaint, and paintEvent derives colours, glow and bar from both. Icons are SVG
 * texts rendered once per key and pixel ratio into a shared white mask, which is tinted at paint
 * time. The divider is a plain static line.
 */
#include "ui/sidebar_button.h"

#include "ui/focus_ring.h"
#include "ui/glass_tooltip.h"
#include "ui/theme.h"

#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <cmath>

namespace orvu {

namespace {

// The view box has as many units as the icon has logical pixels, so one unit is one pixel. The
// stroke colour only has to be opaque, because tinting replaces it and keeps the alpha.
QString svg_doc(const QString& body) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
               "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
               "stroke-linejoin=\"round\">%1</svg>")
        .arg(body);
}

// A gear of eight flat-topped teeth around (12, 12).
QString gear_path() {
    const int teeth = 8;
    const double r_out = 10.0;
    const double r_in = 7.4;
    const double pi = 3.14159265358979323846;
    const double step = 2 * pi / teeth;
    QString d;
    for (int i = 0; i < teeth; ++i) {
        // SVG's y axis points down, so taking off a quarter turn puts the first tooth at the top.
        const double a = i * step - pi / 2;
        // Base, two tip corners, base. A step is 45 degrees, so the tip spans 7.65 degrees to
        // either side and the base 16.2. The first tooth's tip runs from about (10.67, 2.09) to
        // (13.33, 2.09).
        const double pts[4][2] = {
            {r_in, a - step * 0.36}, {r_out, a - step * 0.17}, {r_out, a + step * 0.17}, {r_in, a + step * 0.36}};
        for (int k = 0; k < 4; ++k) {
            const double x = 12 + pts[k][0] * std::cos(pts[k][1]);
            const double y = 12 + pts[k][0] * std::sin(pts[k][1]);
            d += QStringLiteral("%1%2 %3 ")
                     .arg(i == 0 && k == 0 ? QStringLiteral("M") : QStringLiteral("L"))
                     .arg(x, 0, 'f', 2)
                     .arg(y, 0, 'f', 2);
        }
    }
    d += QStringLiteral("Z");
    return QStringLiteral("<path d=\"%1\"/><circle cx=\"12\" cy=\"12\" r=\"3\"/>").arg(d);
}

const QHash<QString, QString>& icon_table() {
    // Built on first use, which C++ makes thread-safe, and never changed afterwards, so reading it
    // needs no lock.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        t.insert(QStringLiteral("home"),
                 svg_doc(QStringLiteral("<path d=\"M3 10.5 12 3l9 7.5\"/>"
                                        "<path d=\"M5 9v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V9\"/>"
                                        "<path d=\"M9.5 21v-6a1 1 0 0 1 1-1h3a1 1 0 0 1 1 1v6\"/>")));
        t.insert(QStringLiteral("live"),
                 svg_doc(QStringLiteral("<rect x=\"2\" y=\"3\" width=\"20\" height=\"14\" rx=\"2\"/>"
                                        "<path d=\"M8 21h8\"/><path d=\"M12 17v4\"/>")));
        t.insert(QStringLiteral("vod"),
                 svg_doc(QStringLiteral("<rect x=\"3\" y=\"10\" width=\"18\" height=\"11\" rx=\"2\"/>"
                                        "<path d=\"M3.4 9.6 2.9 7.7a1.5 1.5 0 0 1 1.06-1.84L18.5 2a1.5 1.5 0 0 1 "
                                        "1.84 1.06l.5 1.9z\"/>"
                                        "<path d=\"m7.2 5 2.9 3.4\"/><path d=\"m13 3.5 2.9 3.4\"/>")));
        t.insert(QStringLiteral("series"),
                 svg_doc(QStringLiteral("<path d=\"M6 3.5h13a2 2 0 0 1 2 2V15\"/>"
                                        "<rect x=\"2\" y=\"7\" width=\"16\" height=\"13\" rx=\"2\"/>"
                                        "<path d=\"M8.5 10.8v5.4l4.6-2.7z\"/>")));
        t.insert(QStringLiteral("search"),
                 svg_doc(QStringLiteral("<circle cx=\"11\" cy=\"11\" r=\"7\"/><path d=\"m20 20-4.2-4.2\"/>")));
        t.insert(QStringLiteral("settings"), svg_doc(gear_path()));
        // One drawing under two keys; paintEvent adds a dot to both.
        const QString bell = svg_doc(QStringLiteral(
            "<path d=\"M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9\"/><path d=\"M10.3 21a1.94 1.94 0 0 0 3.4 0\"/>"));
        t.insert(QStringLiteral("announcement"), bell);
        t.insert(QStringLiteral("broadcast"), bell);
        t.insert(QStringLiteral("favorites"),
                 svg_doc(QStringLiteral("<path d=\"M19 14c1.49-1.46 3-3.21 3-5.5A5.5 5.5 0 0 0 16.5 3c-1.76 0-3 .5-4.5 "
                                        "2-1.5-1.5-2.74-2-4.5-2A5.5 5.5 0 0 0 2 8.5c0 2.3 1.5 4.05 3 5.5l7 7z\"/>")));
        t.insert(QStringLiteral("history"),
                 svg_doc(QStringLiteral("<path d=\"M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8\"/>"
                                        "<path d=\"M3 3v5h5\"/><path d=\"M12 7v5l4 2\"/>")));
        return t;
    }();
    return table;
}

// Guards both the mask cache and the render counter.
QMutex g_mask_lock;
QHash<QString, QImage> g_masks;
int g_mask_renders = 0;

}  // namespace

QString sidebar_icon_svg(const QString& icon_type) { return icon_table().value(icon_type); }

QImage sidebar_icon_mask(const QString& icon_type, double dpr) {
    const QString svg = sidebar_icon_svg(icon_type);
    if (svg.isEmpty()) return {};
    const double ratio = std::max(0.01, std::round(dpr * 100.0) / 100.0);
    const QString key = icon_type + QLatin1Char('@') + QString::number(ratio, 'f', 2);
    // Held while rendering too, so two threads asking for the same new mask do not both draw it.
    QMutexLocker lock(&g_mask_lock);
    auto it = g_masks.constFind(key);
    if (it != g_masks.constEnd()) return it.value();
    // Size in device pixels: a ratio of 1.25 gives 30, a ratio of 2 gives 48.
    const int px = static_cast<int>(std::lround(VectorSidebarButton::ICON_PX * ratio));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    img.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    p.end();
    // Set only after drawing, because the render above works in device pixels. From here on the
    // image draws at its logical size.
    img.setDevicePixelRatio(ratio);
    g_masks.insert(key, img);
    ++g_mask_renders;
    return img;
}

int sidebar_icon_mask_renders() {
    QMutexLocker lock(&g_mask_lock);
    return g_mask_renders;
}

QColor blend_color(const QColor& a, const QColor& b, double t) {
    t = std::max(0.0, std::min(1.0, t));
    // Rounds to the nearest value: 107 toward 229 at 0.5 gives 168. Alpha is not blended, and the
    // result is opaque.
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

const QColor VectorSidebarButton::C_INACTIVE(QStringLiteral("#6b7280"));
const QColor VectorSidebarButton::C_HOVER(QStringLiteral("#e5e7eb"));
const QColor VectorSidebarButton::C_ACTIVE(QStringLiteral("#ffffff"));
const QColor VectorSidebarButton::ACCENT(QStringLiteral("#3D7BFF"));
const QColor VectorSidebarButton::SIDEBAR_BG(QString::fromLatin1(APP_BG));

VectorSidebarButton::VectorSidebarButton(const QString& icon_type_, const QString& tip_text_, QWidget* parent)
    : QPushButton(parent), _icon_type(icon_type_), _tip_text(tip_text_) {
    setCheckable(true);
    setFixedSize(BTN_W, BTN_H);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it (a click leaves the keyboard where it was); Space or
    // Return presses it.
    setFocusPolicy(Qt::TabFocus);
    setFlat(true);
    for (QVariantAnimation* anim : {&_hover_anim, &_check_anim}) {
        anim->setDuration(ANIM_MS);
        anim->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(&_hover_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _hover = v.toDouble();
        update();
    });
    connect(&_check_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _check = v.toDouble();
        update();
    });
    // Follows the toggled signal rather than clicks, so setChecked() and being unchecked by a
    // button group are animated as well.
    connect(this, &QPushButton::toggled, this, [this](bool on) { _animate(_check_anim, _check, on ? 1.0 : 0.0); });
}

// Callers pass the current progress as |from|, so a move reversed halfway goes on from there
// without a jump; leaving at 0.4 runs from 0.4 to 0, still over the full duration. The stop is
// needed because start() does nothing on a running animation.
void VectorSidebarButton::_animate(QVariantAnimation& anim, double from, double to) {
    anim.stop();
    anim.setStartValue(from);
    anim.setEndValue(to);
    anim.start();
}

QColor VectorSidebarButton::icon_color(double hover, double check) {
    // Hover is blended first and the checked colour over it, so a fully checked icon is white
    // whether hovered or not.
    return blend_color(blend_color(C_INACTIVE, C_HOVER, hover), C_ACTIVE, check);
}

int VectorSidebarButton::glow_alpha(double hover, double check) {
    // Strongest at 38 for a hovered, unchecked button and gone once it is checked. With both
    // values at 0.5 it is 9.5, rounded to 10.
    return static_cast<int>(std::lround(38.0 * hover * (1.0 - check)));
}

void VectorSidebarButton::enterEvent(QEvent* event) {
    QPushButton::enterEvent(event);
    _animate(_hover_anim, _hover, 1.0);
    // The text is read on entry, so a changed tip appears the next time the pointer comes in.
    if (!_tip_text.isEmpty()) ModernGlassTooltip::show_tip(this, _tip_text, QStringLiteral("right"));
}

void VectorSidebarButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    _animate(_hover_anim, _hover, 0.0);
    if (!_tip_text.isEmpty()) ModernGlassTooltip::hide_tip();
}

void VectorSidebarButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries the keypad modifier, which must not count as a held key.
    // With Ctrl, Shift or Alt the event goes on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        event->accept();
        animateClick();
        return;
    }
    // Up and Down step through the buttons as Tab does; a button of an
    // exclusive group would otherwise press the next one as well.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && plain) {
        event->accept();
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QPushButton::keyPressEvent(event);
}

void VectorSidebarButton::focusInEvent(QFocusEvent* event) {
    // Not the button's own handling: in an exclusive group it would take Tab
    // from every other button of the group, so that Tab reached only the
    // checked page.
    QWidget::focusInEvent(event);
    // The focus ring is drawn in paintEvent, so a change of focus needs a repaint.
    update();
}

void VectorSidebarButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    update();
}

// Replaces the style's drawing entirely. The layers go from back to front: checked background and
// bar, glow, icon, dot, focus ring.
void VectorSidebarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double cx = w / 2.0;
    const double cy = 28.0;
    const double ht = _hover;
    const double ct = _check;

    if (ct > 0.001) {
        p.setPen(Qt::NoPen);
        // 12.75 is 5% of 255, which the dot's outline below relies on.
        p.setBrush(QColor(255, 255, 255, static_cast<int>(std::lround(12.75 * ct))));
        p.drawRoundedRect(QRectF(8, 4, w - 16, h - 8), 14, 14);
        // Confines the bar's opacity to the bar; the glow and icon that follow must not inherit
        // it.
        p.save();
        p.setOpacity(ct);
        p.setBrush(ACCENT);
        // Grows from 14 to 30 px around the vertical centre, so it is 22 px at half progress.
        // Starting at x = -3 pushes its left corners out of the widget, leaving a strip 4 px wide
        // that is rounded on the right only.
        const double bar_h = 14 + 16 * ct;
        p.drawRoundedRect(QRectF(-3, (h - bar_h) / 2.0, 7, bar_h), 3.5, 3.5);
        p.restore();
    }

    const int glow = glow_alpha(ht, ct);
    if (glow > 0) {
        QRadialGradient g(QPointF(cx, cy), 24);
        g.setColorAt(0.0, QColor(255, 255, 255, glow));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(cx, cy), 24, 24);
    }

    const QImage mask = sidebar_icon_mask(_icon_type, devicePixelRatioF());
    if (!mask.isNull()) {
        // Shares its pixels with the cached mask until the painter below writes to it, which makes
        // a private copy; the cache stays white.
        QImage tinted = mask;
        {
            QPainter tp(&tinted);
            // Takes the colour from the fill and the alpha from the mask, so smooth edges survive.
            // The inner block ends this painter before the image is drawn.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(QRect(0, 0, tinted.width(), tinted.height()), icon_color(ht, ct));
        }
        // Whole pixels: (71 - 24) / 2 is 23.5 and becomes 23. The row below gives 16, which
        // centres the icon on cy, the middle of the glow.
        const int x = static_cast<int>((w - ICON_PX) / 2);
        const int y = (56 - ICON_PX) / 2;
        p.drawImage(QPoint(x, y), tinted);
    }

    if (_icon_type == QLatin1String("announcement") || _icon_type == QLatin1String("broadcast")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 55));
        // The faint halo and the dot share the centre (cx + 9.5, cy - 8.5), so a change to one
        // rectangle must be matched in the other.
        p.drawEllipse(QRectF(cx + 4, cy - 14, 11, 11));
        // The outline imitates a gap by taking the colour behind it: the sidebar background,
        // lightened by the same 5% white as the checked background.
        p.setPen(QPen(blend_color(SIDEBAR_BG, Qt::white, 0.05 * ct), 1.8));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(cx + 5.5, cy - 12.5, 8, 8));
    }
    // Uses the checked background's rectangle and radius so the two outlines coincide.
    if (hasFocus()) paint_focus_ring(p, QRectF(8, 4, w - 16, h - 8), 14);
}

SidebarDivider::SidebarDivider(QWidget* parent) : QWidget(parent) {
    setFixedSize(VectorSidebarButton::BTN_W, 9);
    // Lets the mouse through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SidebarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Row 4 of 9 is the middle one, with four empty rows above and four below.
    p.fillRect(QRect((width() - 28) / 2, 4, 28, 1), QColor(255, 255, 255, 20));
}

}  // namespace orvu
