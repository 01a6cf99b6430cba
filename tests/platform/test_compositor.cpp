// The compositor check on the test display (plain Xvfb: no compositing
// manager), and following a manager that appears and goes away: the test
// takes the _NET_WM_CM_S<screen> selection itself, as a compositor does.
#include "platform/compositor.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace orvu;

namespace {

// A stand-in compositor: a window of its own that owns the selection.
class FakeCompositor {
public:
    FakeCompositor() {
        int screen_no = 0;
        _conn = xcb_connect(nullptr, &screen_no);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(_conn));
        for (int i = 0; it.rem && i < screen_no; ++i) xcb_screen_next(&it);
        _window = xcb_generate_id(_conn);
        xcb_create_window(_conn, XCB_COPY_FROM_PARENT, _window, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen_no);
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(_conn, xcb_intern_atom(_conn, 0, uint16_t(name.size()), name.c_str()), nullptr);
        _selection = r->atom;
        std::free(r);
    }
    ~FakeCompositor() { xcb_disconnect(_conn); }
    void start() { set_owner(_window); }
    void stop() { set_owner(XCB_WINDOW_NONE); }

private:
    void set_owner(xcb_window_t owner) {
        xcb_set_selection_owner(_conn, owner, _selection, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(_conn, xcb_get_input_focus(_conn), nullptr));  // handled by the server
    }
    xcb_connection_t* _conn = nullptr;
    xcb_window_t _window = 0;
    xcb_atom_t _selection = 0;
};

}  // namespace

TEST(Compositor, PlainXvfbHasNoneAndTheWatchFollowsOneThatComesAndGoes) {
    EXPECT_FALSE(compositing_manager_running());
    CompositorWatch& watch = CompositorWatch::instance();
    watch.force_for_tests(std::nullopt);
    EXPECT_FALSE(watch.active());

    QSignalSpy spy(&watch, &CompositorWatch::changed);
    watch.set_poll_interval(20);
    FakeCompositor compositor;
    compositor.start();
    EXPECT_TRUE(compositing_manager_running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.active(); }, 3000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    compositor.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.active(); }, 3000));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(compositing_manager_running());
    watch.set_poll_interval(CompositorWatch::POLL_MS);
}
