// The scale decision itself: no display, no environment, only its input.
#include "platform/desktop_scale.h"

#include <algorithm>
#include <cmath>

namespace orvu {

const std::vector<const char*>& qt_scale_variables() {
    static const std::vector<const char*> names = {
        "QT_SCALE_FACTOR",           "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
        "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",             "QT_DEVICE_PIXEL_RATIO",
        "QT_USE_PHYSICAL_DPI",       "QT_SCALE_FACTOR_ROUNDING_POLICY",
    };
    return names;
}

// Keeps the first entry of a fallback list and drops its options: "Wayland:opt;xcb" gives
// "wayland".
QString qpa_platform_name(const QString& value) {
    return value.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed().toLower();
}

bool qpa_platform_is_xcb(const QString& value) {
    const QString platform = qpa_platform_name(value);
    // An empty name counts as xcb, so a platform left unset is still managed.
    return platform.isEmpty() || platform == QLatin1String("xcb");
}

double scale_factor_for_dpi(double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0)
        return 1.0;
    // Rounds to the nearest quarter, halves upwards: a DPI of 1.3 times the base gives floor(5.2 +
    // 0.5) = 5 quarters, so 1.25. The clamp then lifts anything below 1 to 1 and caps the top.
    const double quarters = std::floor(dpi / DESKTOP_BASE_DPI * 4.0 + 0.5);
    return std::clamp(quarters / 4.0, 1.0, DESKTOP_MAX_SCALE);
}

double limit_scale_to_room(double factor, const QSize& screen) {
    double f = std::max(1.0, factor);
    // With an unknown screen size there is no room to measure, so the factor passes through
    // without rounding to a quarter.
    if (screen.width() <= 0 || screen.height() <= 0)
        return f;
    // The largest quarter step that leaves the room; the design size itself
    // is never scaled down.
    auto leaves_room = [&screen](double k) {
        return screen.width() / k + 1e-9 >= DESKTOP_MIN_LOGICAL_W && screen.height() / k + 1e-9 >= DESKTOP_MIN_LOGICAL_H;
    };
    // Rounds down here, unlike the DPI step, since rounding up could take room away: 1.6 becomes
    // 1.5. The small addition keeps an exact quarter from dropping a step through floating-point
    // error.
    f = std::floor(f * 4.0 + 1e-9) / 4.0;
    // Steps down until both width and height fit. It ends at 1.0 even when the screen is too small
    // for that as well.
    while (f > 1.0 && !leaves_room(f))
        f -= 0.25;
    return std::max(1.0, f);
}

namespace {

QByteArray factor_text(double factor) {
    return QByteArray::number(std::round(factor * 100.0) / 100.0, 'g', 6);
}

}  // namespace

DesktopScaleDecision decide_desktop_scale(const DesktopScaleInput& input) {
    DesktopScaleDecision d;
    // The order of these checks decides which reason is reported. Each early return leaves the
    // environment list empty, so variables set by the user are not overridden.
    if (!input.set_variables.empty()) {
        QStringList set;
        for (const auto& [name, value] : input.set_variables)
            set << name + QLatin1Char('=') + value;
        d.reason = QStringLiteral("desktop scale: left to Qt (%1)").arg(set.join(QLatin1Char(' ')));
        return d;
    }
    if (!qpa_platform_is_xcb(input.platform)) {
        d.reason = QStringLiteral("desktop scale: left to Qt (platform %1)").arg(qpa_platform_name(input.platform));
        return d;
    }
    if (!input.have_display) {
        d.reason = QStringLiteral("desktop scale: left to Qt (no display)");
        return d;
    }
    d.manage = true;
    d.desktop = input.xft_dpi ? scale_factor_for_dpi(*input.xft_dpi) : 1.0;
    d.factor = limit_scale_to_room(d.desktop, input.screen_pixels);
    // Fixing the font DPI at the base leaves enlargement to the scale factor alone; otherwise a
    // high Xft.dpi could enlarge text a second time. It is set even at factor 1.
    d.environment.emplace_back("QT_FONT_DPI", QByteArray::number(int(DESKTOP_BASE_DPI)));
    if (d.factor > 1.0)
        d.environment.emplace_back("QT_SCALE_FACTOR", factor_text(d.factor));
    const QString dpi = input.xft_dpi ? QString::number(*input.xft_dpi) : QStringLiteral("not set");
    d.reason = QStringLiteral("desktop scale: Xft.dpi %1, screen %2x%3, factor %4")
                   .arg(dpi)
                   .arg(input.screen_pixels.width())
                   .arg(input.screen_pixels.height())
                   .arg(QString::fromLatin1(factor_text(d.factor)));
    if (d.factor != d.desktop)
        d.reason += QStringLiteral(" (the desktop's %1 would leave less than %2x%3)")
                        .arg(QString::fromLatin1(factor_text(d.desktop)))
                        .arg(DESKTOP_MIN_LOGICAL_W)
                        .arg(DESKTOP_MIN_LOGICAL_H);
    return d;
}

std::optional<double> xft_dpi_from_resources(const QByteArray& resources) {
    std::optional<double> found;
    for (const QByteArray& raw : resources.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Xft.dpi"))
            continue;
        const int colon = line.indexOf(':');
        // The prefix test also lets longer names through, so the whole name before the colon is
        // compared: "Xft.dpiX: 120" is skipped.
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi")
            continue;
        bool ok = false;
        const double v = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && v > 0) {
            found = v;
        } else {
            // The last entry wins even when it is invalid: "Xft.dpi: 120" followed by "Xft.dpi:
            // abc" gives no value, not 120.
            found.reset();
        }
    }
    return found;
}

}  // namespace orvu
