// The desktop scale decision without a screen: Xft.dpi to a factor, the
// room limit, Qt's variables left alone, the platforms it applies to, and
// reading Xft.dpi from the X resources' text; then the whole step against
// X servers of its own.
#include "platform/desktop_scale.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <limits>

using namespace orvu;

namespace {

DesktopScaleInput x11(std::optional<double> dpi, QSize screen = QSize(2880, 1800)) {
    DesktopScaleInput in;
    in.have_display = true;
    in.xft_dpi = dpi;
    in.screen_pixels = screen;
    return in;
}

QByteArray env_value(const DesktopScaleDecision& d, const char* name) {
    for (const auto& [n, v] : d.environment)
        if (n == name) return v;
    return QByteArray();
}

}  // namespace

TEST(DesktopScale, DpiToFactor) {
    struct Row {
        double dpi;
        double factor;
    };
    const Row rows[] = {
        {96, 1.0},    {144, 1.5},  {192, 2.0},  {120, 1.25}, {168, 1.75}, {288, 3.0}, {384, 4.0},
        {480, 4.0},   // capped
        {72, 1.0},    {48, 1.0},   // never below the design size
        {100, 1.0},   {107, 1.0},  {108, 1.25},  // nearest quarter, half-way up
        {110, 1.25},  {132, 1.5},  {131.9, 1.25}, {156, 1.75}, {155.9, 1.5},
        {0, 1.0},     {-144, 1.0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(scale_factor_for_dpi(r.dpi), r.factor) << r.dpi;
    EXPECT_DOUBLE_EQ(scale_factor_for_dpi(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_DOUBLE_EQ(scale_factor_for_dpi(std::numeric_limits<double>::infinity()), 1.0);
}

TEST(DesktopScale, FactorLeavesTheRoom) {
    struct Row {
        double factor;
        QSize screen;
        double limited;
    };
    const Row rows[] = {
        {2.0, QSize(2560, 1440), 2.0},   // 1280 x 720 logical
        {2.0, QSize(1920, 1080), 1.5},   // 960 x 540 would be too little
        {1.5, QSize(1920, 1080), 1.5},   // 1280 x 720
        {1.5, QSize(1366, 768), 1.0},
        {1.25, QSize(1600, 900), 1.25},
        {1.25, QSize(1280, 720), 1.0},
        {3.0, QSize(3840, 2160), 3.0},
        {4.0, QSize(3840, 2160), 3.0},
        {2.0, QSize(3840, 1080), 1.5},   // two screens side by side: the height decides
        {2.0, QSize(), 2.0},             // unknown screen: no limit
        {1.0, QSize(800, 600), 1.0},     // a small screen is never scaled down
        {1.6, QSize(2880, 1800), 1.5},   // quarter steps only
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(limit_scale_to_room(r.factor, r.screen), r.limited) << r.factor << " " << r.screen.width();
}

TEST(DesktopScale, DecisionOnX11) {
    const DesktopScaleDecision at150 = decide_desktop_scale(x11(144));
    EXPECT_TRUE(at150.manage);
    EXPECT_DOUBLE_EQ(at150.factor, 1.5);
    EXPECT_EQ(env_value(at150, "QT_SCALE_FACTOR"), "1.5");
    EXPECT_EQ(env_value(at150, "QT_FONT_DPI"), "96");

    const DesktopScaleDecision at200 = decide_desktop_scale(x11(192));
    EXPECT_EQ(env_value(at200, "QT_SCALE_FACTOR"), "2");
    EXPECT_EQ(env_value(decide_desktop_scale(x11(120)), "QT_SCALE_FACTOR"), "1.25");
    EXPECT_EQ(env_value(decide_desktop_scale(x11(168)), "QT_SCALE_FACTOR"), "1.75");

    // 100 %, and no Xft.dpi at all: no scale factor, but texts at 96 dpi
    // (Qt would otherwise take the screen's physical dpi for them).
    for (const auto& in : {x11(96), x11(std::nullopt), x11(100)}) {
        const DesktopScaleDecision d = decide_desktop_scale(in);
        EXPECT_TRUE(d.manage);
        EXPECT_DOUBLE_EQ(d.factor, 1.0);
        EXPECT_EQ(env_value(d, "QT_SCALE_FACTOR"), QByteArray());
        EXPECT_EQ(env_value(d, "QT_FONT_DPI"), "96");
        EXPECT_EQ(d.environment.size(), 1u);
    }

    // The room limit, said in the log line.
    const DesktopScaleDecision small = decide_desktop_scale(x11(192, QSize(1920, 1080)));
    EXPECT_DOUBLE_EQ(small.desktop, 2.0);
    EXPECT_DOUBLE_EQ(small.factor, 1.5);
    EXPECT_EQ(env_value(small, "QT_SCALE_FACTOR"), "1.5");
    EXPECT_TRUE(small.reason.contains(QStringLiteral("1280x720"))) << small.reason.toStdString();

    // The xcb plug-in named, with options or as the first of a list.
    for (const char* p : {"xcb", "XCB", "xcb:nodpi", "xcb;wayland"}) {
        DesktopScaleInput in = x11(144);
        in.platform = QString::fromLatin1(p);
        EXPECT_TRUE(decide_desktop_scale(in).manage) << p;
    }
}

TEST(DesktopScale, LeftToQt) {
    // Any of Qt's own variables: the user's choice stands, nothing is set.
    for (const char* name : qt_scale_variables()) {
        DesktopScaleInput in = x11(192);
        in.set_variables.emplace(QString::fromLatin1(name), QStringLiteral("1"));
        const DesktopScaleDecision d = decide_desktop_scale(in);
        EXPECT_FALSE(d.manage) << name;
        EXPECT_TRUE(d.environment.empty()) << name;
        EXPECT_TRUE(d.reason.contains(QString::fromLatin1(name))) << name;
    }
    // Other platforms scale in their own way; no display, nothing to read.
    for (const char* p : {"wayland", "offscreen", "minimal", "eglfs", "wayland;xcb"}) {
        DesktopScaleInput in = x11(144);
        in.platform = QString::fromLatin1(p);
        EXPECT_FALSE(decide_desktop_scale(in).manage) << p;
    }
    DesktopScaleInput none = x11(144);
    none.have_display = false;
    EXPECT_FALSE(decide_desktop_scale(none).manage);
}

TEST(DesktopScale, XftDpiFromResources) {
    EXPECT_EQ(xft_dpi_from_resources("Xft.dpi:\t144\n"), 144.0);
    EXPECT_EQ(xft_dpi_from_resources("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192.0);
    EXPECT_EQ(xft_dpi_from_resources("Xft.dpi: 120.5"), 120.5);              // no line end, a fraction
    EXPECT_EQ(xft_dpi_from_resources("  Xft.dpi  :  96  \n"), 96.0);          // blanks around
    EXPECT_EQ(xft_dpi_from_resources("Xft.dpi:\t96\nXft.dpi:\t144\n"), 144.0);  // the last one counts
    EXPECT_FALSE(xft_dpi_from_resources(""));
    EXPECT_FALSE(xft_dpi_from_resources("Xft.antialias:\t1\n"));
    EXPECT_FALSE(xft_dpi_from_resources("Xft.dpix:\t144\n"));                 // another resource
    EXPECT_FALSE(xft_dpi_from_resources("*.Xft.dpi:\t144\n"));
    EXPECT_FALSE(xft_dpi_from_resources("Xft.dpi:\tlarge\n"));
    EXPECT_FALSE(xft_dpi_from_resources("Xft.dpi:\t0\n"));
    EXPECT_FALSE(xft_dpi_from_resources("Xft.dpi:\t-96\n"));
}

// The whole step against real X servers of its own (never the display the
// other tests share: Qt programs started meanwhile would read the resources
// set here), with the screen sizes and Xft.dpi of the table.
namespace {

class OwnXServer {
public:
    explicit OwnXServer(const QSize& size) {
        _proc.setProgram(QStringLiteral("Xvfb"));
        _proc.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        _proc.start();
        if (!_proc.waitForStarted(5000)) return;
        QByteArray out;
        while (!out.contains('\n') && _proc.waitForReadyRead(10000)) out += _proc.readAllStandardOutput();
        const QByteArray number = out.trimmed();
        if (!number.isEmpty()) _display = ":" + number;
    }
    ~OwnXServer() {
        _proc.terminate();
        if (!_proc.waitForFinished(5000)) {
            _proc.kill();
            _proc.waitForFinished(2000);
        }
    }
    QByteArray display() const { return _display; }

    // Replaces the X resources of the first screen (none: removes them).
    bool set_resources(const QByteArray& text) {
        xcb_connection_t* c = xcb_connect(_display.constData(), nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (text.isNull()) {
            xcb_delete_property(c, root, XCB_ATOM_RESOURCE_MANAGER);
        } else {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                uint32_t(text.size()), text.constData());
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done before we go on
        xcb_disconnect(c);
        return true;
    }

private:
    QProcess _proc;
    QByteArray _display;
};

// Runs |fn| with DISPLAY and the scale variables as the step would find them
// at a user's start, and puts this program's environment back afterwards.
template <typename Fn>
void with_start_environment(const QByteArray& display, Fn fn) {
    std::vector<std::pair<QByteArray, QByteArray>> saved;
    std::vector<const char*> names = qt_scale_variables();
    names.push_back("DISPLAY");
    names.push_back("QT_QPA_PLATFORM");
    for (const char* n : names) saved.emplace_back(n, qgetenv(n));
    for (const char* n : qt_scale_variables()) qunsetenv(n);
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", display);
    fn();
    for (const auto& [n, v] : saved) {
        if (v.isNull()) {
            qunsetenv(n.constData());
        } else {
            qputenv(n.constData(), v);
        }
    }
}

}  // namespace

TEST(DesktopScale, ReadsTheXServersResources) {
    struct Row {
        QSize screen;
        QByteArray resources;  // null: none
        double factor;
    };
    const Row rows[] = {
        {QSize(2880, 1800), "Xcursor.size:\t24\nXft.dpi:\t144\n", 1.5},
        {QSize(2560, 1440), "Xft.dpi:\t192\n", 2.0},
        {QSize(1920, 1080), "Xft.dpi:\t192\n", 1.5},  // 200 % would leave 960 x 540
        {QSize(1920, 1080), "Xft.antialias:\t1\n", 1.0},
        {QSize(1280, 720), QByteArray(), 1.0},
    };
    for (const Row& r : rows) {
        OwnXServer server(r.screen);
        if (server.display().isEmpty()) GTEST_SKIP() << "no Xvfb to start";
        ASSERT_TRUE(server.set_resources(r.resources));
        with_start_environment(server.display(), [&] {
            const DesktopScaleDecision d = apply_desktop_scale();
            EXPECT_TRUE(d.manage) << d.reason.toStdString();
            EXPECT_DOUBLE_EQ(d.factor, r.factor) << d.reason.toStdString();
            EXPECT_EQ(qgetenv("QT_FONT_DPI"), "96");
            EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), r.factor > 1.0 ? QByteArray::number(r.factor) : QByteArray());
            // Gone again once the application has read them: programs started
            // from ours decide their own scale.
            forget_desktop_scale_environment(d);
            EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_FONT_DPI"));
            EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"));

            // A variable of the user's: nothing is read and nothing is set.
            qputenv("QT_SCALE_FACTOR", "1");
            const DesktopScaleDecision kept = apply_desktop_scale();
            EXPECT_FALSE(kept.manage);
            EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "1");
            EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_FONT_DPI"));
        });
    }
}

// No display to ask: nothing is set.
TEST(DesktopScale, NoDisplay) {
    with_start_environment(QByteArray(":4093"), [] {
        const DesktopScaleDecision d = apply_desktop_scale();
        EXPECT_FALSE(d.manage);
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_FONT_DPI"));
    });
}
