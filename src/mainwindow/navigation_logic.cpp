/*
 * Turns plain values such as mode keys, page indices, widths and a volume into navigation and
 * layout decisions, without touching a widget or keeping state. Each result depends on the
 * arguments alone, so the functions can be called in any order.
 */
#include "mainwindow/navigation_logic.h"

#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace orvu {

namespace {
// These must match the page positions in main_stack; any other index is treated as an ordinary
// page.
constexpr int kPageBrowse = 0;
constexpr int kPagePlayer = 1;
}  // namespace

// A catalogue mode set as startup section wins over last_mode, which counts only for "last" and
// only if it is a catalogue mode itself.
QString start_mode_for(const QString& startup_section, const QString& last_mode) {
    if (is_catalogue_mode(startup_section)) return startup_section;
    if (startup_section == QLatin1String("last")) return is_catalogue_mode(last_mode) ? last_mode : QStringLiteral("vod");
    return QStringLiteral("vod");
}

QString page_title_key(const QString& key) {
    if (key == QLatin1String("vod")) return QStringLiteral("nav_vod");
    if (key == QLatin1String("series")) return QStringLiteral("nav_series");
    if (key == QLatin1String("live")) return QStringLiteral("nav_live");
    if (key == QLatin1String("search")) return QStringLiteral("nav_search");
    if (key == QLatin1String("favorites")) return QStringLiteral("nav_favorites");
    if (key == QLatin1String("history")) return QStringLiteral("nav_history");
    return {};
}

ChromeVisibility chrome_for_page(int page_index) {
    if (page_index == kPageBrowse) return {true, true, true};
    if (page_index == kPagePlayer) return {false, false, false};
    return {true, true, false};
}

// Browse page, no player, panel 300, container 1200: the bar is 300 wide, the separator sits at x
// = 299 and content starts at 0. An ordinary page gives 1200, 1199 and PAGE_TOP_BAR_H.
TopBarPlacement top_bar_placement(int page_index, bool in_player, int cat_panel_width, int container_width) {
    TopBarPlacement p;
    p.flush = page_index == kPageBrowse && !in_player;
    const bool player_page = in_player || page_index == kPagePlayer;
    p.content_top = (player_page || p.flush) ? 0 : PAGE_TOP_BAR_H;
    const int width = std::max(0, p.flush ? cat_panel_width : container_width);
    p.bar = QRect(0, 0, width, PAGE_TOP_BAR_H);
    p.separator = QRect(std::max(0, width - 1), 0, 1, PAGE_TOP_BAR_H);
    return p;
}

std::optional<int> volume_to_store(double bar_value, bool muted) {
    // Checked before rounding, since lround has no defined result for NaN or infinity.
    if (!std::isfinite(bar_value)) bar_value = 0.0;
    const int volume = std::clamp(static_cast<int>(std::lround(bar_value * 100.0)), 0, 100);
    // Tested after rounding: 0.004 while muted gives 0 and stores nothing, while an unmuted 0 is
    // stored.
    if (volume == 0 && muted) return std::nullopt;
    return volume;
}

}  // namespace orvu
