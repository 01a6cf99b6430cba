#include "platform/compositor.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvu {

namespace {

// The selection's atom on |conn| for |screen_no|, XCB_ATOM_NONE on failure.
xcb_atom_t cm_selection_atom(xcb_connection_t* conn, int screen_no) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen_no);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

bool selection_has_owner(xcb_connection_t* conn, xcb_atom_t selection) {
    if (!conn || selection == XCB_ATOM_NONE || xcb_connection_has_error(conn)) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr);
    if (!reply) return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

}  // namespace

bool compositing_manager_running() {
    int screen_no = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screen_no);
    bool owned = false;
    if (conn && !xcb_connection_has_error(conn)) owned = selection_has_owner(conn, cm_selection_atom(conn, screen_no));
    if (conn) xcb_disconnect(conn);
    return owned;
}

CompositorWatch& CompositorWatch::instance() {
    static CompositorWatch* watch = new CompositorWatch();  // lives for the whole process
    return *watch;
}

CompositorWatch::CompositorWatch() {
    int screen_no = 0;
    _conn = xcb_connect(nullptr, &screen_no);
    if (_conn && xcb_connection_has_error(_conn)) {
        xcb_disconnect(_conn);
        _conn = nullptr;
    }
    if (_conn) _selection = cm_selection_atom(_conn, screen_no);
    _active = _query();
    _timer.setInterval(POLL_MS);
    connect(&_timer, &QTimer::timeout, this, &CompositorWatch::refresh);
    if (_conn) _timer.start();
}

CompositorWatch::~CompositorWatch() {
    if (_conn) xcb_disconnect(_conn);
}

bool CompositorWatch::_query() { return selection_has_owner(_conn, _selection); }

void CompositorWatch::refresh() {
    const bool before = active();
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
