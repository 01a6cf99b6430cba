// Test entry: one QApplication for the whole program (an X server is provided
// by scripts/test), then GoogleTest.
#include "platform/compositor.h"
#include "support/offline.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

namespace {

// A shared Xvfb under a parallel test run now and then turns a connection
// away; the test program then waits a little for it rather than failing
// before its first test.
void wait_for_x_server() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    for (int attempt = 0; attempt < 40; ++attempt) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool ok = c && !xcb_connection_has_error(c);
        if (c) xcb_disconnect(c);
        if (ok) return;
        ::usleep(100 * 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    orvu::test::keep_off_the_network();
    wait_for_x_server();
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvu Player tests"));
    // The looks under test are the composited ones; tests of the opaque form
    // (no compositor, as on plain Xvfb) ask for it themselves.
    orvu::CompositorWatch::instance().force_for_tests(true);
    return RUN_ALL_TESTS();
}
