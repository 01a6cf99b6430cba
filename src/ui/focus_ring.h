#pragma once
// The keyboard focus as the painted widgets show it: a 2 px light-blue ring,
// the one the film pop-up's buttons draw.
#include <QColor>
#include <QRectF>

class QAbstractButton;
class QPainter;

namespace orvu {

// rgba(96, 165, 250, 235)
QColor focus_ring_color();
constexpr double FOCUS_RING_WIDTH = 2.0;

// Strokes the ring along |rect| with corner |radius|; the painter's pen and
// brush are kept.
void paint_focus_ring(QPainter& p, const QRectF& rect, double radius);

// Tab reaches |button| (a click leaves the keyboard where it was) and Return
// or Enter presses it as Space does, also outside a dialog.
void take_keys_like_a_dialog_button(QAbstractButton* button);

}  // namespace orvu
