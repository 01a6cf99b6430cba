#pragma once
// The desktop's scale, given to the program the way the platform gives it to
// an application that sizes itself in pixels: every box and every text grow
// by one factor.
//
// GNOME, Xfce, Cinnamon and KDE on X11 say "150 %" or "200 %" by setting
// Xft.dpi (144, 192) in the X resources and nothing else. Qt 5 then draws
// texts sized in points at that dpi while every size given in pixels stays
// as it is, so texts outgrow their boxes. Here the scale is read once before
// the application object exists: Qt's device-pixel scaling is set to the
// desktop's factor (in quarter steps, as the desktop offers them) and texts
// are laid out at the logical 96 dpi, so a 10-point text keeps its 13.3
// logical pixels inside a box of the same logical pixels, both drawn 1.5 or
// 2 times as large. Scaling the user chose through Qt's own variables is left
// as it is.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvu {

// The dpi at which a desktop shows its texts at 100 %.
inline constexpr double DESKTOP_BASE_DPI = 96.0;
// The largest factor taken from a desktop setting.
inline constexpr double DESKTOP_MAX_SCALE = 4.0;
// The logical room the program's windows are made for: a larger factor that
// would leave a screen less than this is lowered to the largest quarter step
// that leaves it (a 1920 x 1080 screen at 200 % runs at 150 %).
inline constexpr int DESKTOP_MIN_LOGICAL_W = 1280;
inline constexpr int DESKTOP_MIN_LOGICAL_H = 720;

// Qt's variables through which a user sets the scale; when any of them is
// set, the program leaves the scale to Qt.
const std::vector<const char*>& qt_scale_variables();

// What the decision looks at.
struct DesktopScaleInput {
    // The platform plug-in Qt will use (QT_QPA_PLATFORM; empty = Qt's default).
    QString platform;
    // Whether a display is there to ask (DISPLAY set and reachable).
    bool have_display = false;
    // Xft.dpi of the X resources, when set.
    std::optional<double> xft_dpi;
    // The X screen's size in device pixels (empty when unknown).
    QSize screen_pixels;
    // Qt's scale variables that are set, by name, with their values.
    std::map<QString, QString> set_variables;
};

// What to do before the application object is made.
struct DesktopScaleDecision {
    bool manage = false;    // false: nothing is set, Qt keeps its own behaviour
    double factor = 1.0;    // device pixels per logical pixel
    double desktop = 1.0;   // the factor the desktop asked for (before the room limit)
    QString reason;         // one line for the log
    // Variables to set (name, value), in order.
    std::vector<std::pair<QByteArray, QByteArray>> environment;
};

// The plug-in a QT_QPA_PLATFORM value names, lower-cased: its first entry
// ("wayland;xcb" names wayland) without the plug-in's options ("xcb:foo").
QString qpa_platform_name(const QString& value);
// Whether that plug-in is xcb, or none is named (Qt's default here).
bool qpa_platform_is_xcb(const QString& value);

// Xft.dpi to a factor: dpi / 96 rounded to the nearest quarter (half-way
// rounds up: 108 dpi gives 1.25), never below 1 (a dpi under 96 leaves the
// program at its design size) nor above DESKTOP_MAX_SCALE. Not a finite
// positive number: 1.
double scale_factor_for_dpi(double dpi);

// The largest quarter step not above |factor| (and not below 1) that leaves
// |screen| at least DESKTOP_MIN_LOGICAL_W x DESKTOP_MIN_LOGICAL_H logical
// pixels. An empty |screen| sets no limit.
double limit_scale_to_room(double factor, const QSize& screen);

// The decision, without a screen:
// - any of qt_scale_variables() set: leave it to Qt (manage = false);
// - a platform other than xcb (wayland, offscreen, minimal, ...) or no
//   display: leave it to Qt;
// - otherwise manage: factor from Xft.dpi (1 when it is not set), limited to
//   the room; texts at 96 dpi (QT_FONT_DPI=96) and, for a factor above 1,
//   QT_SCALE_FACTOR with the factor (at most two decimals, "1.5", "2").
DesktopScaleDecision decide_desktop_scale(const DesktopScaleInput& input);

// Xft.dpi from the text of the X resources (the root window's
// RESOURCE_MANAGER): the last "Xft.dpi:" line, blanks around the value
// allowed; none when missing or not a positive number.
std::optional<double> xft_dpi_from_resources(const QByteArray& resources);

// Reads the platform, Xft.dpi and the screen size from the environment and
// the X server (a connection of its own), decides, and sets the variables.
// To be called in main() before the application object is made. The
// decision is returned for the log.
DesktopScaleDecision apply_desktop_scale();

// Removes again the variables apply_desktop_scale() set, once the
// application object has read them, so that programs started from this one
// (a browser, the updater) decide their own scale.
void forget_desktop_scale_environment(const DesktopScaleDecision& decision);

}  // namespace orvu
