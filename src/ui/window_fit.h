#pragma once
// The rule that keeps every window of the program on its screen: the first
// size and the minimum never exceed the screen's available area less the
// window manager's frame, so that a window opens whole and can be maximised
// with everything in it on screen, and a window that lies past an edge is
// moved inside. Widget-free: sizes and rectangles only, in logical pixels
// (window_fit_guard.h applies it to the windows).
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace orvu {

// The frame a window manager puts around a window before it has been shown
// once (title bar and borders; the real one is used as soon as it is known).
inline constexpr QMargins ESTIMATED_WINDOW_FRAME{2, 38, 2, 2};

// The largest client size that fits |available| with |frame| around it (at
// least 1 x 1).
QSize window_room(const QRect& available, const QMargins& frame);

struct WindowFitRequest {
    QSize wanted;              // the client size the window asks for
    QSize minimum;             // the smallest client size it allows (0 x 0: none)
    QRect available;           // the screen's available area
    QMargins frame;            // the frame around the client area (none for a frameless window)
    std::optional<QPoint> at;  // the client area's top-left, when the window has a place already
};

struct WindowFitResult {
    QSize size;                // the client size to take: |wanted| within [minimum, room]
    QSize minimum;             // the minimum to keep: |minimum| cut to the room
    std::optional<QPoint> at;  // where the client area moves to; none: it stays (or the window manager places it)
};

// The fit: each side of the minimum cut to the room; the size kept between
// that minimum and the room; a window with a place whose frame then reaches
// past an edge of |available| moved inside (the top-left corner wins when
// even the frame is larger than the area). An empty |available| changes
// nothing.
WindowFitResult fit_window(const WindowFitRequest& request);

// The top-left of |frame_rect| moved as little as possible to lie inside
// |available| (left and top edges kept inside when it is larger).
QPoint place_inside(const QRect& frame_rect, const QRect& available);

// The top-left of a dialog of |size| (a frameless one: its whole window) over
// the window it belongs to: centred on the owner's client area
// |owner_client|, its top never above that area's top (the owner's title bar
// stays in sight) when the dialog is the taller, then inside |available|,
// the work area of the owner's screen.
QPoint dialog_place(const QSize& size, const QRect& owner_client, const QRect& available);

}  // namespace orvu
