#pragma once
// The rules of page navigation and window chrome that need no widgets: the
// start mode, page titles, which chrome each page shows, where the floating
// top bar sits, and the volume that closing stores.
#include "catalogue/browse_modes.h"

#include <QRect>
#include <QString>
#include <optional>

namespace orvu {

// Browse modes versus page keys: is_page_key, is_catalogue_mode
// (catalogue/browse_modes.h).

// The start mode from playback_ux.startup_section and playback_ux.last_mode.
QString start_mode_for(const QString& startup_section, const QString& last_mode);

// The translation key of a page's title; empty for "home" (fixed "Anasayfa")
// and for unknown keys (the key itself is the title).
QString page_title_key(const QString& key);

// Wanted visibility of the chrome for a page of main_stack.
struct ChromeVisibility {
    bool top_bar = true;
    bool sidebar = true;
    bool cat_panel = true;
};
ChromeVisibility chrome_for_page(int page_index);

// Where the top bar goes inside the content container.
struct TopBarPlacement {
    bool flush = false;       // browse page without the player: the bar covers the category panel only
    int content_top = 0;      // top margin of the content row
    QRect bar;                // top bar geometry
    QRect separator;          // the 1 px separator at the bar's right end
};
TopBarPlacement top_bar_placement(int page_index, bool in_player, int cat_panel_width, int container_width);

// audio.volume to store at close from the volume bar (0..1) and the mute
// flag: rounded to whole percent within 0..100; none (keep the stored one)
// when it is 0 while muted.
std::optional<int> volume_to_store(double bar_value, bool muted);

}  // namespace orvu
