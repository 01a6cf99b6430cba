// The widget-free rules of navigation: start mode, page titles, chrome per
// page, the floating top bar's place and the volume stored at close.
#include "mainwindow/navigation_logic.h"

#include <gtest/gtest.h>

using namespace orvu;

// A section that names a mode wins over the mode used last. "last" takes the stored mode if the
// window can start in it, which "search" and an empty value are not. What is left, such as "home",
// starts in "vod", even with "series" stored.
TEST(NavigationLogic, StartModeFromSettings) {
    struct Case {
        const char* section;
        const char* last_mode;
        const char* expected;
    };
    const Case cases[] = {
        {"vod", "live", "vod"},      {"series", "vod", "series"}, {"live", "", "live"},
        {"last", "series", "series"}, {"last", "live", "live"},    {"last", "search", "vod"},
        {"last", "", "vod"},         {"home", "series", "vod"},   {"", "series", "vod"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(start_mode_for(QString::fromLatin1(c.section), QString::fromLatin1(c.last_mode)),
                  QString::fromLatin1(c.expected))
            << c.section << " / " << c.last_mode;
}

// An empty key means that there is no text to translate, for the home page as for an unknown name,
// and the caller has to supply a title itself.
TEST(NavigationLogic, PageTitleKeys) {
    EXPECT_EQ(page_title_key(QStringLiteral("vod")), QStringLiteral("nav_vod"));
    EXPECT_EQ(page_title_key(QStringLiteral("series")), QStringLiteral("nav_series"));
    EXPECT_EQ(page_title_key(QStringLiteral("live")), QStringLiteral("nav_live"));
    EXPECT_EQ(page_title_key(QStringLiteral("search")), QStringLiteral("nav_search"));
    EXPECT_EQ(page_title_key(QStringLiteral("favorites")), QStringLiteral("nav_favorites"));
    EXPECT_EQ(page_title_key(QStringLiteral("history")), QStringLiteral("nav_history"));
    EXPECT_TRUE(page_title_key(QStringLiteral("home")).isEmpty());
    EXPECT_TRUE(page_title_key(QStringLiteral("other")).isEmpty());
}

TEST(NavigationLogic, ChromeFollowsThePage) {
    struct Case {
        int page;
        bool top_bar, sidebar, cat_panel;
    };
    // The columns are page, top bar, sidebar and category panel. Page 1 shows none of the three,
    // and page 0 is the one with the category panel.
    const Case cases[] = {{0, true, true, true}, {1, false, false, false}, {2, true, true, false},
                          {3, true, true, false}, {4, true, true, false}};
    for (const Case& c : cases) {
        const ChromeVisibility v = chrome_for_page(c.page);
        EXPECT_EQ(v.top_bar, c.top_bar) << c.page;
        EXPECT_EQ(v.sidebar, c.sidebar) << c.page;
        EXPECT_EQ(v.cat_panel, c.cat_panel) << c.page;
    }
}

// The last two arguments are the width of the category panel and that of the whole area. The
// separator is the bar's last pixel column: 365 - 1 = 364.
TEST(NavigationLogic, TopBarPlacement) {
    // Browse page: flush over the category panel, separator continuing its border.
    TopBarPlacement p = top_bar_placement(0, false, 365, 1348);
    EXPECT_TRUE(p.flush);
    EXPECT_EQ(p.content_top, 0);
    EXPECT_EQ(p.bar, QRect(0, 0, 365, 64));
    EXPECT_EQ(p.separator, QRect(364, 0, 1, 64));
    // Home and library pages: the whole width, pages 64 px lower.
    p = top_bar_placement(2, false, 365, 1348);
    EXPECT_FALSE(p.flush);
    EXPECT_EQ(p.content_top, 64);
    EXPECT_EQ(p.bar, QRect(0, 0, 1348, 64));
    // Player: nothing reserved.
    p = top_bar_placement(1, true, 365, 1348);
    EXPECT_FALSE(p.flush);
    EXPECT_EQ(p.content_top, 0);
    // Degenerate widths never go below 0.
    p = top_bar_placement(2, false, 365, -5);
    EXPECT_EQ(p.bar.width(), 0);
    // For a width of -5 the separator would lie at -6 if the width were not raised to 0 and the
    // position held at 0 too.
    EXPECT_EQ(p.separator.x(), 0);
}

TEST(NavigationLogic, VolumeStoredAtCloseIsRounded) {
    EXPECT_EQ(volume_to_store(0.57, false), 57);  // 0.57 * 100 is 56.99...: rounded, not truncated
    EXPECT_EQ(volume_to_store(0.55, false), 55);
    EXPECT_EQ(volume_to_store(0.29, true), 29);
    // Values outside 0 to 1 are held at the ends: 1.4 would give 140 and becomes 100.
    EXPECT_EQ(volume_to_store(1.4, false), 100);
    EXPECT_EQ(volume_to_store(-0.2, false), 0);
    EXPECT_EQ(volume_to_store(0.0, false), 0);
    EXPECT_FALSE(volume_to_store(0.0, true).has_value());  // muted at 0 keeps the stored level
    // 0.004 * 100 is 0.4 and rounds to 0, so it counts as silent. The muted check works on the
    // rounded number, not on the raw one.
    EXPECT_FALSE(volume_to_store(0.004, true).has_value());
    // Each whole percentage must survive the way to a fraction and back, or the volume would drift
    // from one start to the next.
    for (int v = 0; v <= 100; ++v) EXPECT_EQ(volume_to_store(v / 100.0, false), v);
}
