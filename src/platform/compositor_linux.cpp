/*
 * Answers whether the X screen's compositing selection has an owner, once over a temporary
 * connection or repeatedly through a watch that keeps its connection and atom. In the watch, a
 * poll and a change of the test override both compare active() before and after, and signal only a
 * difference.
 */
#include "platform/compositor.h"

#include "platform/x_connection.h"

#include <cstdlib>
#include <string>

namespace orvu {

namespace {

// The selection a compositing manager of screen |screen_no| owns.
std::string cm_selection_name(int screen_no) { return "_NET_WM_CM_S" + std::to_string(screen_no); }

bool selection_has_owner(xcb_connection_t* conn, xcb_atom_t selection) {
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr);
    // No reply means the request failed, which counts as no owner. A reply is allocated by xcb and
    // has to be freed here.
    if (!reply) return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

}  // namespace

bool compositing_manager_running() {
    XConnection x;
    return x.ok() && selection_has_owner(x.conn(), x.atom(cm_selection_name(x.screen_number()).c_str()));
}

CompositorWatch& CompositorWatch::instance() {
    static CompositorWatch* watch = new CompositorWatch();  // lives for the whole process
    return *watch;
}

CompositorWatch::CompositorWatch() : _x(std::make_unique<XConnection>()) {
    if (_x->ok())
        _selection = _x->atom(cm_selection_name(_x->screen_number()).c_str());
    // The atom has to be set before this first query. Without a display the answer is false and
    // the timer stays stopped.
    _active = _query();
    _timer.setInterval(POLL_MS);
    connect(&_timer, &QTimer::timeout, this, &CompositorWatch::refresh);
    if (_x->ok()) _timer.start();
}

CompositorWatch::~CompositorWatch() = default;

bool CompositorWatch::_query() { return _x->ok() && selection_has_owner(_x->conn(), _selection); }

void CompositorWatch::refresh() {
    const bool before = active();
    // This still updates under a forced answer, but active() keeps returning the forced value, so
    // nothing is emitted.
    _active = _query();
    if (active() != before) Q_EMIT changed(active());
}

void CompositorWatch::set_poll_interval(int ms) { _timer.setInterval(ms > 0 ? ms : POLL_MS); }

void CompositorWatch::force_for_tests(std::optional<bool> active) {
    const bool before = this->active();
    _forced = active;
    if (!_forced) _active = _query();
    if (this->active() != before) Q_EMIT changed(this->active());
}

}  // namespace orvu
