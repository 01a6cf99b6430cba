/*
 * Draws the keyboard focus ring and lets buttons be pressed with Return or Enter, through one
 * event filter shared by all of them.
 */
#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

namespace orvu {

QColor focus_ring_color() { return QColor(96, 165, 250, 235); }

// The stroke is centred on |rect|, so half its width, 1 px, falls outside; callers inset the
// rectangle to keep it whole.
void paint_focus_ring(QPainter& p, const QRectF& rect, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focus_ring_color(), FOCUS_RING_WIDTH));
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

namespace {

// One filter for every such button, living as long as the application.
class ReturnPresses final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is masked out; with Ctrl, Shift
        // or Alt held the key passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        // Shows the button pressed and clicks it shortly after, so the clicked signal comes after
        // this filter has returned. Returning true keeps the key from the button.
        button->animateClick();
        return true;
    }
};

}  // namespace

void take_keys_like_a_dialog_button(QAbstractButton* button) {
    if (!button) return;
    // Created on the first call and owned by the application object, which must therefore exist by
    // then.
    static ReturnPresses* filter = new ReturnPresses(QCoreApplication::instance());
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(filter);
}

}  // namespace orvu
