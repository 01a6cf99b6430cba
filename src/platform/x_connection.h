#pragma once
// A display connection of our own, independent of Qt's (so it also works
// before the application object exists), for the X readers of this folder:
// the default screen, atoms asked once, and property reads. Closed with the
// object.
#include <QByteArray>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace orvu {

class XConnection {
public:
    XConnection() {
        _conn = xcb_connect(nullptr, &_screen_no);
        if (!_conn || xcb_connection_has_error(_conn))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(_conn));
        for (int i = 0; it.rem && i < _screen_no; ++i)
            xcb_screen_next(&it);
        if (it.rem) {
            _screen = it.data;
            _root = it.data->root;
        }
    }
    ~XConnection() {
        if (_conn)
            xcb_disconnect(_conn);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return _conn && !xcb_connection_has_error(_conn) && _root != XCB_WINDOW_NONE; }
    xcb_connection_t* conn() const { return _conn; }
    xcb_window_t root() const { return _root; }
    // The default screen's number (DISPLAY's ".n").
    int screen_number() const { return _screen_no; }
    // The default screen's black pixel value (0 without a screen).
    uint32_t black_pixel() const { return _screen ? _screen->black_pixel : 0; }
    // The default screen's size in device pixels (empty without a screen).
    QSize screen_size() const {
        return _screen ? QSize(_screen->width_in_pixels, _screen->height_in_pixels) : QSize();
    }

    xcb_atom_t atom(const char* name) {
        auto found = _atoms.find(name);
        if (found != _atoms.end())
            return found->second;
        xcb_atom_t value = XCB_ATOM_NONE;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            _conn, xcb_intern_atom(_conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (reply) {
            value = reply->atom;
            std::free(reply);
        }
        _atoms.emplace(name, value);
        return value;
    }

    // Raw bytes of property |prop| (any type) of |window|; |type_out| gets the type.
    QByteArray property(xcb_window_t window, xcb_atom_t prop, xcb_atom_t* type_out = nullptr,
                        uint32_t max_words = 4096) {
        if (type_out)
            *type_out = XCB_ATOM_NONE;
        if (prop == XCB_ATOM_NONE)
            return {};
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            _conn, xcb_get_property(_conn, 0, window, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, max_words), nullptr);
        if (!reply)
            return {};
        QByteArray bytes;
        if (reply->type != XCB_ATOM_NONE) {
            const int len = xcb_get_property_value_length(reply);
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), len);
            if (type_out)
                *type_out = reply->type;
        }
        std::free(reply);
        return bytes;
    }

    std::vector<uint32_t> words(xcb_window_t window, xcb_atom_t prop) {
        const QByteArray bytes = property(window, prop);
        std::vector<uint32_t> out(static_cast<size_t>(bytes.size()) / 4);
        if (!out.empty())
            std::memcpy(out.data(), bytes.constData(), out.size() * 4);
        return out;
    }

    bool has_property(xcb_window_t window, xcb_atom_t prop) {
        xcb_atom_t type = XCB_ATOM_NONE;
        property(window, prop, &type, 1);
        return type != XCB_ATOM_NONE;
    }

    // Sends and waits for the server to have handled everything sent so far.
    void sync() {
        xcb_flush(_conn);
        std::free(xcb_get_input_focus_reply(_conn, xcb_get_input_focus(_conn), nullptr));
    }

private:
    xcb_connection_t* _conn = nullptr;
    int _screen_no = 0;
    const xcb_screen_t* _screen = nullptr;  // in the connection's setup, lives as long
    xcb_window_t _root = XCB_WINDOW_NONE;
    std::map<std::string, xcb_atom_t> _atoms;
};

}  // namespace orvu
