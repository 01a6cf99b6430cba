// Top-level windows of other processes on X11, through a connection of our
// own (independent of Qt's, so it also works before the application object
// exists): listing and titles, the owning process, the ping test for a hung
// window, and raising a window; and the black background of our own video
// windows.
#include "platform/platform.h"
#include "platform/x_connection.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace orvu {

namespace {

constexpr quint32 _WM_STATE_ICONIC = 3;
constexpr quint32 ACTIVE_SOURCE_PAGER = 2;  // a request on the user's behalf

QString _window_title(XConnection& x, xcb_window_t window) {
    const QByteArray net_name = x.property(window, x.atom("_NET_WM_NAME"));
    if (!net_name.isEmpty())
        return QString::fromUtf8(net_name);
    xcb_atom_t type = XCB_ATOM_NONE;
    const QByteArray name = x.property(window, XCB_ATOM_WM_NAME, &type);
    if (name.isEmpty())
        return {};
    if (type == x.atom("UTF8_STRING"))
        return QString::fromUtf8(name);
    return QString::fromLatin1(name);  // STRING (COMPOUND_TEXT read as its ASCII part)
}

bool _is_visible(XConnection& x, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(x.conn(), xcb_get_window_attributes(x.conn(), window), nullptr);
    if (!attrs)
        return false;
    const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    const bool input_only = attrs->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    std::free(attrs);
    if (input_only)
        return false;
    if (viewable)
        return true;
    // Minimised by the window manager: unmapped, WM_STATE iconic.
    const std::vector<uint32_t> state = x.words(window, x.atom("WM_STATE"));
    return !state.empty() && state[0] == _WM_STATE_ICONIC;
}

std::vector<xcb_window_t> _children(XConnection& x, xcb_window_t window) {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.conn(), xcb_query_tree(x.conn(), window), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    out.assign(kids, kids + xcb_query_tree_children_length(tree));
    std::free(tree);
    return out;
}

// The client windows in the window manager's order, or, without a client
// list, the root's children topmost first (a frame stands for the client
// window inside it that carries WM_STATE).
std::vector<xcb_window_t> _top_level_windows(XConnection& x) {
    const xcb_atom_t client_list = x.atom("_NET_CLIENT_LIST");
    if (x.has_property(x.root(), client_list)) {
        const std::vector<uint32_t> ids = x.words(x.root(), client_list);
        return std::vector<xcb_window_t>(ids.begin(), ids.end());
    }
    std::vector<xcb_window_t> kids = _children(x, x.root());
    std::vector<xcb_window_t> out;
    const xcb_atom_t wm_state = x.atom("WM_STATE");
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        xcb_window_t client = *it;
        if (!x.has_property(client, wm_state)) {
            for (xcb_window_t inner : _children(x, client)) {
                if (x.has_property(inner, wm_state)) {
                    client = inner;
                    break;
                }
            }
        }
        out.push_back(client);
    }
    return out;
}

qint64 _window_pid(XConnection& x, xcb_window_t window) {
    const std::vector<uint32_t> pid = x.words(window, x.atom("_NET_WM_PID"));
    return pid.empty() ? 0 : static_cast<qint64>(pid[0]);
}

void _send_client_message(XConnection& x, xcb_window_t destination, uint32_t mask, xcb_window_t window,
                          xcb_atom_t type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (int i = 0; i < 5; ++i)
        ev.data.data32[i] = data[i];
    xcb_send_event(x.conn(), 0, destination, mask, reinterpret_cast<const char*>(&ev));
}

}  // namespace

std::vector<ForeignWindow> list_visible_windows() {
    std::vector<ForeignWindow> out;
    XConnection x;
    if (!x.ok())
        return out;
    for (xcb_window_t window : _top_level_windows(x)) {
        if (!_is_visible(x, window))
            continue;
        const QString title = _window_title(x, window);
        if (title.isEmpty())
            continue;
        out.push_back(ForeignWindow{window, title, _window_pid(x, window)});
    }
    return out;
}

std::optional<ForeignWindow> find_window_by_title(const QStringList& needles, qint64 preferred_pid) {
    std::optional<ForeignWindow> first;
    for (const ForeignWindow& w : list_visible_windows()) {
        const QString lower = w.title.toLower();
        bool match = false;
        for (const QString& needle : needles) {
            if (!needle.isEmpty() && lower.contains(needle)) {
                match = true;
                break;
            }
        }
        if (!match)
            continue;
        if (preferred_pid <= 0)
            return w;
        if (w.pid == preferred_pid)
            return w;
        if (!first)
            first = w;
    }
    return first;
}

bool is_window_hung(NativeWindowId window, int timeout_ms) {
    XConnection x;
    if (!x.ok())
        return false;
    const xcb_atom_t protocols = x.atom("WM_PROTOCOLS");
    const xcb_atom_t ping = x.atom("_NET_WM_PING");
    bool announces_ping = false;
    for (uint32_t p : x.words(window, protocols))
        announces_ping = announces_ping || p == ping;
    if (!announces_ping)
        return false;

    // The answer is sent to the root window; toolkits differ in the event
    // mask they name (structure or substructure notify), so listen to both.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.conn(), x.root(), XCB_CW_EVENT_MASK, &mask);
    const uint32_t data[5] = {ping, XCB_CURRENT_TIME, window, 0, 0};
    _send_client_message(x, window, XCB_EVENT_MASK_NO_EVENT, window, protocols, data);
    xcb_flush(x.conn());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeout_ms));
    const int fd = xcb_get_file_descriptor(x.conn());
    for (;;) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(x.conn())) {
            bool answered = false;
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
                answered = cm->type == protocols && cm->format == 32 && cm->data.data32[0] == ping &&
                           cm->data.data32[2] == window;
            }
            std::free(ev);
            if (answered)
                return false;
        }
        if (xcb_connection_has_error(x.conn()))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, static_cast<int>(left.count()));
    }
}

bool raise_and_activate_window(NativeWindowId window) {
    XConnection x;
    if (!x.ok())
        return false;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(x.conn(), xcb_get_window_attributes(x.conn(), window), nullptr);
    if (!attrs)
        return false;
    const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);

    const bool has_wm = x.has_property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"));
    if (!viewable)
        xcb_map_window(x.conn(), window);  // a minimised window goes back to normal state
    // Window managers restore, raise and focus on this request.
    const uint32_t data[5] = {ACTIVE_SOURCE_PAGER, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0};
    _send_client_message(x, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                         window, x.atom("_NET_ACTIVE_WINDOW"), data);
    // Without a window manager nobody answers that: restack and focus directly.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x.conn(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (!has_wm) {
        x.sync();
        xcb_set_input_focus(x.conn(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    x.sync();
    return !xcb_connection_has_error(x.conn());
}

bool set_window_background_black(NativeWindowId window) {
    if (window == 0)
        return false;
    XConnection x;
    if (!x.ok())
        return false;
    const uint32_t black = x.black_pixel();
    xcb_generic_error_t* error =
        xcb_request_check(x.conn(), xcb_change_window_attributes_checked(x.conn(), window, XCB_CW_BACK_PIXEL, &black));
    if (error) {
        std::free(error);
        return false;
    }
    xcb_clear_area(x.conn(), 0, window, 0, 0, 0, 0);  // children keep what they show
    x.sync();
    return !xcb_connection_has_error(x.conn());
}

}  // namespace orvu
