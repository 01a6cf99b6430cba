/*
 * Maps a picture size to a badge name with a ready style sheet, and supplies the sheets for the
 * unknown-size and live badges. Size limits are tested from largest to smallest and the first
 * match wins, with each tier's colours filled into one shared template.
 */
#include "player/resolution_badge.h"

namespace orvu {

namespace {

// Minimum and maximum height are both 19px here and in the two fixed sheets below, so a label
// keeps its height when its sheet is swapped. Change them together.
QString badge_style(const char* background, const char* colour, const char* border, const char* size,
                    const char* weight, const char* padding) {
    return QStringLiteral(
               "QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
               "font-family: 'Segoe UI', sans-serif; font-size: %4; font-weight: %5; padding: %6; "
               "min-height: 19px; max-height: 19px; }")
        .arg(QLatin1String(background), QLatin1String(colour), QLatin1String(border), QLatin1String(size),
             QLatin1String(weight), QLatin1String(padding));
}

}  // namespace

std::optional<ResolutionBadge> resolution_badge_for(int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    // The limits lie a little below the nominal sizes, so cropped pictures keep their tier: 3840 x
    // 1600 fails on height but passes on width.
    if (h >= 2100 || w >= 3800)
        return ResolutionBadge{QStringLiteral("4K UHD"), badge_style("rgba(203, 213, 225, 0.15)", "#f1f5f9",
                                                                     "rgba(241, 245, 249, 0.4)", "11.5px", "800",
                                                                     "2px 9px")};
    // Sizes between two tiers take the lower name: 2560 x 1440 is below both 4K limits and lands
    // here.
    if (h >= 1050 || w >= 1900)
        return ResolutionBadge{QStringLiteral("1080p FHD"), badge_style("rgba(255, 255, 255, 0.08)", "#e2e8f0",
                                                                        "rgba(255, 255, 255, 0.18)", "11.5px", "800",
                                                                        "2px 9px")};
    // Height alone is enough for narrow pictures, such as 960 x 720.
    if (h >= 700 || w >= 1200)
        return ResolutionBadge{QStringLiteral("720p HD"), badge_style("rgba(255, 255, 255, 0.05)", "#94a3b8",
                                                                      "rgba(255, 255, 255, 0.12)", "11px", "700",
                                                                      "2px 8px")};
    // Known sizes below every limit end here, for example 720 x 576.
    return ResolutionBadge{QStringLiteral("SD"), badge_style("rgba(255, 255, 255, 0.04)", "#64748b",
                                                             "rgba(255, 255, 255, 0.08)", "11px", "700", "2px 8px")};
}

QString resolution_badge_initial_style() {
    return QStringLiteral(
        "QLabel { color: #f1f5f9; background-color: rgba(241, 245, 249, 0.12); border: 1px solid rgba(241, 245, "
        "249, 0.35); border-radius: 6px; padding: 2px 9px; font-size: 11.5px; font-weight: 800; min-height: 19px; "
        "max-height: 19px; }");
}

// Sets letter spacing, which the other sheets leave at the default.
QString live_badge_style() {
    return QStringLiteral(
        "QLabel { background: rgba(239, 68, 68, 0.18); color: #ef4444; border: 1px solid rgba(239, 68, 68, 0.45); "
        "border-radius: 6px; font-family: 'Segoe UI', sans-serif; font-size: 11.5px; font-weight: 800; "
        "letter-spacing: 0.8px; padding: 2px 9px; min-height: 19px; max-height: 19px; }");
}

}  // namespace orvu
