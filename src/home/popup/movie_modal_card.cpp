// The pop-up's buttons, the bottom fade and the card with its banner.
#include "home/popup/movie_modal_widgets.h"

#include "home/paint_icons.h"
#include "home/paint_kit.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvu {

namespace modal {

// ---- buttons ------------------------------------------------------------------------------------

RoundButtonBase::RoundButtonBase(ButtonOwner* owner, double radius, QWidget* parent)
    : QWidget(parent), _owner(owner), _radius(radius) {
    setCursor(Qt::PointingHandCursor);
    // Strong focus means both Tab and a click can focus the button; focusInEvent tells the two
    // apart for the ring.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

// Mouse and keyboard both end here, so the owner's accepting_clicks() gates them alike. A button
// without an owner emits nothing.
void RoundButtonBase::fire() {
    if (_owner && _owner->accepting_clicks()) Q_EMIT clicked();
}

void RoundButtonBase::enterEvent(QEvent* event) {
    _hover = true;
    update();
    QWidget::enterEvent(event);
}

void RoundButtonBase::leaveEvent(QEvent* event) {
    _hover = false;
    // Leaving also disarms the press, so a release that follows without a new press does not fire.
    _pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void RoundButtonBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // The base class ignores the event, which passes other mouse buttons on to the parent.
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
    event->accept();
}

void RoundButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    const bool was_pressed = _pressed;
    _pressed = false;
    update();
    event->accept();
    // The press must have begun on this button and end inside it, so dragging off before letting
    // go cancels the click. The pressed state is cleared before fire(), so listeners of clicked()
    // see a released button.
    if (event->button() == Qt::LeftButton && was_pressed && rect().contains(event->pos())) fire();
}

void RoundButtonBase::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            fire();
            return;
        default:
            event->ignore();  // on to the parent
    }
}

void RoundButtonBase::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason r = event->reason();
    // The ring marks keyboard focus only: a click or a plain setFocus() leaves it off. For Tab
    // cycling to show it, the owner's cycle_focus has to pass a tab reason when it moves the
    // focus.
    _ring = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void RoundButtonBase::focusOutEvent(QFocusEvent* event) {
    _ring = false;
    update();
    QWidget::focusOutEvent(event);
}

// Qt calls this for Tab and Shift+Tab before keyPressEvent sees them, so the owner decides the
// order and can keep the focus among its own buttons.
bool RoundButtonBase::focusNextPrevChild(bool next) {
    if (_owner) return _owner->cycle_focus(this, next);
    return QWidget::focusNextPrevChild(next);
}

void RoundButtonBase::paint_focus_ring(QPainter& p) const {
    if (!_ring) return;
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so the inset of 1 below keeps the whole stroke
    // inside the widget.
    p.setPen(QPen(QColor(96, 165, 250, 235), 2.0));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), _radius, _radius);
}

ActionButton::ActionButton(QString kind, const QString& text, ButtonOwner* owner, QWidget* parent)
    : RoundButtonBase(owner, 12, parent), _kind(std::move(kind)) {
    setFixedHeight(BTN_H);
    set_text(text);
}

void ActionButton::set_text(const QString& text) {
    _text = text;
    const QFontMetricsF fm(font_cached(15, QFont::DemiBold));
    // 54 is the room left of the text, where the icon is centred at x 35, and 28 the room right of
    // it. A text 100.3 wide gives 182.3, rounded up to 183. The 54 and the font must stay the same
    // as in paintEvent, or the label is cut or sits off balance.
    setFixedWidth(std::max(150, int(std::ceil(54 + fm.horizontalAdvance(text) + 28))));
    update();
}

void ActionButton::set_favorite(bool fav) {
    _fav = fav;
    // The labels differ in length, so the fixed width can change here and the button's neighbours
    // may need placing again.
    set_text(fav ? QString::fromUtf8("Favorilerden Çıkar") : QStringLiteral("Favorilere Ekle"));
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Any kind other than "play" is drawn as the favourite button, with a heart.
    const bool play = _kind == QLatin1String("play");
    QColor fill;
    if (play) {
        fill = _pressed ? QColor(0xd1, 0xd5, 0xdb) : _hover ? QColor(0xe5, 0xe7, 0xeb) : QColor(Qt::white);
    } else {
        // White at about 10, 16 or 22 percent opacity, so what lies behind shows through; a press
        // takes precedence over hover, as it does for play.
        fill = QColor(255, 255, 255, _pressed ? 56 : _hover ? 41 : 26);
    }
    const QColor fg = play ? QColor(0x0b, 0x0d, 0x12) : QColor(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    const double cy = height() / 2.0;
    if (play) {
        paint_play(&p, 35, cy, 16, fg);
    } else {
        paint_heart(&p, 35, cy, 18, _fav, _fav ? HEART_ON : fg, 1.8);
    }
    p.setFont(font_cached(15, QFont::DemiBold));
    p.setPen(fg);
    p.drawText(QRectF(54, 0, std::max(0, width() - 54), height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
    paint_focus_ring(p);
}

CloseButton::CloseButton(ButtonOwner* owner, QWidget* parent) : RoundButtonBase(owner, 18, parent) {
    setFixedSize(36, 36);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in on each side, a 1 wide outline covers exactly the outer pixel of the 36
    // square instead of being cut in half.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_hover) {
        p.setBrush(QColor(255, 255, 255, _pressed ? 96 : 72));
        p.setPen(QPen(QColor(255, 255, 255, 46), 1.0));
    } else {
        p.setBrush(QColor(0, 0, 0, 140));
        p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    }
    p.drawEllipse(r);
    QPen cross(QColor(255, 255, 255, 235), 1.9);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    const QPointF c = QRectF(rect()).center();
    p.drawLine(c + QPointF(-5.2, -5.2), c + QPointF(5.2, 5.2));
    p.drawLine(c + QPointF(-5.2, 5.2), c + QPointF(5.2, -5.2));
    paint_focus_ring(p);
}

// ---- bottom fade --------------------------------------------------------------------------------

ScrollFade::ScrollFade(QWidget* parent) : QWidget(parent) {
    // The fade lies over other content, so clicks and wheel turns have to pass through it to what
    // is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ScrollFade::set_active(bool on) {
    if (on == _active) return;
    _active = on;
    setVisible(on);
}

void ScrollFade::paintEvent(QPaintEvent*) {
    if (!_active) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (QWidget* card = parentWidget()) {
        // The card's rectangle in the fade's own coordinates: with the fade at y 540 it starts at
        // y -540. Children paint after their parent, so the inset of 1 keeps the fade from
        // covering the card's border, and the rounded clip keeps it out of the bottom corners.
        const QRectF inner = QRectF(-x(), -y(), card->width(), card->height()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addRoundedRect(inner, 15, 15);
        p.setClipPath(clip);
    }
    QLinearGradient g(0, 0, 0, height());
    QColor top = CARD_BG;
    // Both ends share the card colour and differ in alpha alone, so content melts into the card
    // towards the bottom.
    top.setAlpha(0);
    g.setColorAt(0, top);
    g.setColorAt(1, CARD_BG);
    p.fillRect(rect(), g);
}

// ---- card ---------------------------------------------------------------------------------------

ModalCard::ModalCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MovieModalCard"));
    _fade = new ScrollFade(this);
    _xfade = new QVariantAnimation(this);
    _xfade->setDuration(XFADE_MS);
    _xfade->setStartValue(0.0);
    _xfade->setEndValue(1.0);
    connect(_xfade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _xfade_value = v.toDouble();
        update();
    });
    // Runs when the fade reaches its end, not when stop() cuts it short. That is why reset_banner
    // and set_banner put _xfade_value and _previous right by themselves.
    connect(_xfade, &QVariantAnimation::finished, this, [this] {
        _xfade_value = 1.0;
        _previous = QPixmap();
        update();
    });
}

bool ModalCard::cross_fading() const { return _xfade->state() == QAbstractAnimation::Running; }

void ModalCard::reset_banner() {
    _xfade->stop();
    _current = QPixmap();
    _previous = QPixmap();
    _xfade_value = 1.0;
    _cover = QPixmap();
    _cover_key.clear();
    update();
}

void ModalCard::set_banner(const QPixmap& picture, bool animate) {
    // A picture that failed to load leaves the present banner standing.
    if (picture.isNull()) return;
    // The first picture replaces the plain gradient at once, even with animate set, as there is no
    // older one to fade from. A call during a fade makes the incoming picture the old one and
    // starts again from 0.
    if (!_current.isNull() && animate) {
        _previous = _current;
        _xfade_value = 0.0;
        _current = picture;
        _xfade->stop();
        _xfade->start();
    } else {
        _xfade->stop();
        _previous = QPixmap();
        _xfade_value = 1.0;
        _current = picture;
    }
    update();
}

void ModalCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fade->setGeometry(0, std::max(0, height() - ScrollFade::FADE_H), width(), ScrollFade::FADE_H);
    // The later raise wins: the fade goes above the card's other children, then _top_child above
    // the fade. Swapping the two would let the fade cover it.
    _fade->raise();
    if (_top_child) _top_child->raise();
}

namespace {

void draw_cover(QPainter& p, const QPixmap& cover, const QRectF& area, double ratio) {
    if (cover.isNull()) return;
    p.fillRect(area, cover_brush(cover, area.topLeft(), ratio));
}

}  // namespace

void ModalCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int w = width();
    const int h = height();
    // A card lower than the banner height, 200 against 360 say, is all banner.
    const int bh = std::min(_banner_h, h);
    const QRectF card(0, 0, w, h);
    const QPainterPath shape = rr_path(card, CARD_RADIUS);
    p.fillPath(shape, CARD_BG);

    QPainterPath banner_clip;
    banner_clip.addRect(QRectF(0, 0, w, bh));
    // The intersection rounds the banner's top corners with the card and leaves its lower edge
    // straight.
    const QPainterPath banner = shape.intersected(banner_clip);
    p.save();
    p.setClipPath(banner);
    const QRectF area(0, 0, w, bh);
    if (_current.isNull()) {
        QLinearGradient g(area.topLeft(), area.bottomRight());
        g.setColorAt(0, QColor(0x1c, 0x23, 0x31));
        g.setColorAt(1, QColor(0x13, 0x18, 0x24));
        p.fillRect(area, g);
    } else {
        const double ratio = devicePixelRatioF();
        // The old picture stays fully opaque underneath while the new one gains opacity on top. At
        // 0.25 the result is a quarter new and three quarters old, with no card colour showing
        // between them.
        if (!_previous.isNull() && _xfade_value < 1.0)
            draw_cover(p, scaled_cover(_previous, w, bh, ratio, 0.28), area, ratio);
        // The key holds what the scaled cover depends on: the picture, both sizes and the pixel
        // ratio. Fade frames change the opacity alone, so they reuse _cover; a new picture or a
        // resize builds it again. set_banner therefore needn't clear the cache.
        const QString key = QStringLiteral("%1:%2:%3:%4")
                                .arg(_current.cacheKey())
                                .arg(w)
                                .arg(bh)
                                .arg(QString::number(ratio, 'f', 2));
        if (key != _cover_key) {
            _cover = scaled_cover(_current, w, bh, ratio, 0.28);
            _cover_key = key;
        }
        p.setOpacity(std::clamp(_xfade_value, 0.0, 1.0));
        draw_cover(p, _cover, area, ratio);
        p.setOpacity(1.0);
    }
    // Reading shade from the left, a top shade and the melt into the card.
    QLinearGradient side(0, 0, w, 0);
    // Alpha 232 is about 91 percent black at the left edge; on a card 800 wide it is down to 150,
    // about 59 percent, at x 360 and gone at the right edge.
    side.setColorAt(0.0, QColor(0, 0, 0, 232));
    side.setColorAt(0.22, QColor(0, 0, 0, 214));
    side.setColorAt(0.45, QColor(0, 0, 0, 150));
    side.setColorAt(0.66, QColor(0, 0, 0, 70));
    side.setColorAt(0.85, QColor(0, 0, 0, 22));
    side.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(area, side);
    QLinearGradient top(0, 0, 0, bh * 0.28);
    top.setColorAt(0, QColor(0, 0, 0, 96));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, w, bh * 0.28), top);
    QLinearGradient melt(0, bh, 0, bh - bh * 0.22);
    // The gradient runs upwards, so stop 0 is the banner's lower edge. With a banner of 360 it
    // spans 79.2 pixels, from y 360 up to 280.8. Full card colour at the bottom hides the seam
    // with the card body. The two arrays pair up by index and must keep equal length, matching the
    // loop's 6.
    const int alphas[] = {255, 246, 196, 104, 34, 0};
    const double stops[] = {0.0, 0.16, 0.38, 0.62, 0.84, 1.0};
    for (int i = 0; i < 6; ++i) {
        QColor c = CARD_BG;
        c.setAlpha(alphas[i]);
        melt.setColorAt(stops[i], c);
    }
    p.fillRect(QRectF(0, bh - bh * 0.22, w, bh * 0.22), melt);
    // Drops the banner clip; with it still set, the border below would be drawn around the banner
    // part alone.
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CARD_BORDER, 1.0));
    // Drawn last so that neither picture nor shades cover it.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

}  // namespace modal

}  // namespace orvu
