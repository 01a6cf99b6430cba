/*
 * Computes where a window may lie and how large it may be, from rectangles alone. fit_window takes
 * the frame off the available area, cuts the minimum to that room, then the size, and only then
 * checks the place, because the frame's rectangle depends on the final size. place_inside serves
 * both it and dialog_place.
 */
#include "ui/window_fit.h"

#include <algorithm>

namespace orvu {

QSize window_room(const QRect& available, const QMargins& frame) {
    return QSize(std::max(1, available.width() - frame.left() - frame.right()),
                 std::max(1, available.height() - frame.top() - frame.bottom()));
}

QPoint place_inside(const QRect& frame_rect, const QRect& available) {
    int x = frame_rect.x();
    int y = frame_rect.y();
    // Position plus width is one past the last pixel; QRect::right() would be one less.
    if (x + frame_rect.width() > available.x() + available.width())
        x = available.x() + available.width() - frame_rect.width();
    if (y + frame_rect.height() > available.y() + available.height())
        y = available.y() + available.height() - frame_rect.height();
    // Must come after the two checks above: a frame 1000 wide at 0 in an area 800 wide is first
    // moved to -200, then back to 0.
    x = std::max(x, available.x());
    y = std::max(y, available.y());
    return {x, y};
}

QPoint dialog_place(const QSize& size, const QRect& owner_client, const QRect& available) {
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner_client.center());
    if (r.top() < owner_client.top()) r.moveTop(owner_client.top());
    return available.isEmpty() ? r.topLeft() : place_inside(r, available);
}

WindowFitResult fit_window(const WindowFitRequest& request) {
    WindowFitResult out;
    out.size = request.wanted;
    out.minimum = request.minimum;
    if (request.available.isEmpty())
        return out;
    const QSize room = window_room(request.available, request.frame);
    out.minimum = QSize(std::min(std::max(0, request.minimum.width()), room.width()),
                        std::min(std::max(0, request.minimum.height()), room.height()));
    // The minimum is already within the room and the room is at least 1, so the lower bound never
    // exceeds the upper one, as std::clamp requires.
    out.size = QSize(std::clamp(request.wanted.width(), std::max(1, out.minimum.width()), room.width()),
                     std::clamp(request.wanted.height(), std::max(1, out.minimum.height()), room.height()));
    if (request.at) {
        const QRect frame_rect(request.at->x() - request.frame.left(), request.at->y() - request.frame.top(),
                               out.size.width() + request.frame.left() + request.frame.right(),
                               out.size.height() + request.frame.top() + request.frame.bottom());
        const QPoint inside = place_inside(frame_rect, request.available);
        if (inside != frame_rect.topLeft())
            out.at = QPoint(inside.x() + request.frame.left(), inside.y() + request.frame.top());
    }
    return out;
}

}  // namespace orvu
