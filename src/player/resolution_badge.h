#pragma once
// The control bar's resolution badge: which name and look a picture size
// gets. No widget headers.
#include <QString>
#include <optional>

namespace orvu {

struct ResolutionBadge {
    QString text;
    QString style_sheet;
};

// "4K UHD", "1080p FHD", "720p HD" or "SD" with its style sheet; none while
// the width or height is unknown (0 or less). Either dimension can decide:
// 1920 x 800 is "1080p FHD".
std::optional<ResolutionBadge> resolution_badge_for(int width, int height);

// The badge's style sheet before the resolution is known.
QString resolution_badge_initial_style();
// The live badge's style sheet.
QString live_badge_style();

}  // namespace orvu
