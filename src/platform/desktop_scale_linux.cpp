// Reading the desktop's scale from the X server, before the application
// object exists: a connection of our own (XConnection), the X resources of
// the default screen's root window and that screen's size.
#include "platform/desktop_scale.h"
#include "platform/x_connection.h"

#include <QtGlobal>

#include <cstdlib>

namespace orvu {

namespace {

struct XFacts {
    bool have_display = false;
    QByteArray resources;
    QSize screen;
};

XFacts read_x_facts() {
    XFacts facts;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return facts;
    XConnection x;
    if (!x.ok())
        return facts;
    facts.have_display = true;
    facts.screen = x.screen_size();
    // The resources are text of any length: read in pieces of 16 KiB.
    xcb_connection_t* conn = x.conn();
    uint32_t offset = 0;
    for (int piece = 0; piece < 64; ++piece) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, x.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, offset, 4096),
            nullptr);
        if (!reply)
            break;
        const int len = xcb_get_property_value_length(reply);
        if (reply->type == XCB_ATOM_STRING && len > 0)
            facts.resources.append(static_cast<const char*>(xcb_get_property_value(reply)), len);
        const uint32_t after = reply->bytes_after;
        std::free(reply);
        if (after == 0 || len <= 0)
            break;
        offset += static_cast<uint32_t>(len) / 4;
    }
    return facts;
}

}  // namespace

DesktopScaleDecision apply_desktop_scale() {
    DesktopScaleInput input;
    input.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const char* name : qt_scale_variables()) {
        if (!qEnvironmentVariableIsEmpty(name))
            input.set_variables.emplace(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    // Only what the decision needs: no connection when the scale is the user's.
    if (input.set_variables.empty() && qpa_platform_is_xcb(input.platform)) {
        const XFacts facts = read_x_facts();
        input.have_display = facts.have_display;
        input.xft_dpi = xft_dpi_from_resources(facts.resources);
        input.screen_pixels = facts.screen;
    }
    DesktopScaleDecision decision = decide_desktop_scale(input);
    for (const auto& [name, value] : decision.environment)
        qputenv(name.constData(), value);
    return decision;
}

void forget_desktop_scale_environment(const DesktopScaleDecision& decision) {
    for (const auto& entry : decision.environment)
        qunsetenv(entry.first.constData());
}

}  // namespace orvu
