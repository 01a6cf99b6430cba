// The control bar's rules without widgets: seek arithmetic with the lock,
// volume and mute, the resolution badge rows, the key tables, the slider and
// bubble arithmetic, the rate texts and the fade timing of the bars.
#include "player/autohide_rules.h"
#include "player/button_texts.h"
#include "player/player_keys.h"
#include "player/resolution_badge.h"
#include "player/seek_rules.h"
#include "player/slider_rules.h"
#include "player/volume_rules.h"

#include <gtest/gtest.h>

using namespace orvu;

// ---- seeks -----------------------------------------------------------------------------

TEST(SeekRules, TimelineTargetTruncates) {
    // Half of 1'500'001 is 750'000.5, and the expected 750'000 shows the fraction being dropped.
    // Rounding to nearest would land one millisecond later.
    EXPECT_EQ(timeline_target_ms(0.5, 1'500'001), 750'000);
    EXPECT_EQ(timeline_target_ms(0.333, 1000), 333);
    EXPECT_EQ(timeline_target_ms(0.0, 90'000), 0);
    EXPECT_EQ(timeline_target_ms(1.0, 90'000), 90'000);
    // With a length of 0 every ratio must map to 0, so a time line without a known duration yields
    // a start position.
    EXPECT_EQ(timeline_target_ms(0.5, 0), 0);
}

// Each row gives the inputs of one key press. The base comes from the pending target while the
// lock holds and a target exists, otherwise from a positive engine time, otherwise from the
// slider's share of the length. Quick presses add up because the engine's time still lags behind
// the seek just requested.
TEST(SeekRules, RelativeSeeksAddUpWhileTheLockHolds) {
    // 25 minutes are 1'500'000 ms. The two slider rows rest on this: 0.5 gives a base of 750'000,
    // so +10'000 expects 760'000 and -10'000 expects 740'000.
    const qint64 len = 25 * 60 * 1000;
    struct Case {
        bool lock;
        std::optional<qint64> pending;
        qint64 engine_time;
        double slider;
        qint64 delta;
        qint64 expected;
    } cases[] = {
        {false, std::nullopt, 600'000, 0.0, 10'000, 610'000},   // from the engine's time
        {true, 610'000, 600'000, 0.0, 10'000, 620'000},         // second quick press: from the pending target
        {true, 620'000, 600'000, 0.0, 10'000, 630'000},         // third: 10:00 -> 10:30 in all
        {false, 620'000, 600'000, 0.0, 10'000, 610'000},        // lock over: the engine again
        {true, std::nullopt, 600'000, 0.0, 10'000, 610'000},    // lock without target
        {false, std::nullopt, 0, 0.5, 10'000, 760'000},         // engine time unknown: the time line's value
        {false, std::nullopt, -1, 0.5, -10'000, 740'000},
        {false, std::nullopt, len - 10'000, 0.0, 30'000, len},  // clamped to the end
        {false, std::nullopt, 12'000, 0.0, -30'000, 0},         // and to the start
    };
    for (const Case& c : cases) {
        // The base is chosen first and the delta applied afterwards, so the clamp sees the final
        // position. For the row near the end, 1'490'000 + 30'000 = 1'520'000 is cut back to
        // 1'500'000.
        const qint64 base = relative_seek_base(c.lock, c.pending, c.engine_time, c.slider, len);
        EXPECT_EQ(relative_seek_target(base, c.delta, len), c.expected) << c.engine_time << " " << c.delta;
    }
}

// ---- volume -----------------------------------------------------------------------------

TEST(VolumeRules, SliderValuesAreRoundedNotTruncated) {
    // Binary doubles make truncation visible here: 0.57 * 100 is slightly below 57 and would be
    // cut to 56. A half goes up (0.005 gives 1), and ratios outside 0 to 1 are clamped, so 1.2
    // gives 100 and -0.1 gives 0.
    const std::pair<double, int> cases[] = {{0.57, 57}, {0.29, 29}, {0.58, 58}, {0.005, 1}, {0.004, 0},
                                            {0.0, 0},   {1.0, 100}, {1.2, 100}, {-0.1, 0}, {0.999, 100}};
    for (const auto& [ratio, volume] : cases) {
        EXPECT_EQ(volume_from_ratio(ratio), volume) << ratio;
        const VolumeOutcome o = volume_from_slider(ratio);
        // Engine and stored setting must get the same integer. If one were rounded and the other
        // truncated, the level would shift by one after a restart.
        EXPECT_EQ(o.engine_volume, volume);
        EXPECT_EQ(o.store_volume, volume);
        // Muting follows the rounded volume, not the raw ratio: 0.004 is above zero but rounds to
        // 0 and therefore counts as muted, while 0.005 rounds to 1 and stays audible.
        EXPECT_EQ(o.muted, volume == 0);
        EXPECT_EQ(o.engine_mute, volume == 0);
        EXPECT_EQ(o.store_muted, volume == 0);
    }
    // The engine sync rounds the same way.
    EXPECT_EQ(volume_sync(false, volume_from_ratio(0.57)).engine_volume, 57);
}

// Muting sets the engine to 0 and moves the slider to 0, so the old level would be lost if it were
// not carried in pre_mute_volume. volume_unmute takes that value back as its first argument.
TEST(VolumeRules, MuteRemembersTheAudibleLevel) {
    VolumeOutcome o = volume_mute(57, 0.57);
    EXPECT_TRUE(o.muted);
    EXPECT_TRUE(o.engine_mute);
    EXPECT_EQ(o.engine_volume, 0);
    EXPECT_EQ(o.pre_mute_volume, 57);
    EXPECT_EQ(o.slider, 0.0);
    EXPECT_FALSE(o.store_volume.has_value());  // audio.volume keeps the last audible level
    EXPECT_TRUE(o.store_muted);
    EXPECT_TRUE(o.show_bubble);
    // Engine volume unknown: the slider (rounded), else 80.
    EXPECT_EQ(volume_mute(-1, 0.29).pre_mute_volume, 29);
    // With neither the engine nor the slider offering an audible level, 80 is remembered, so a
    // later unmute never returns to silence.
    EXPECT_EQ(volume_mute(0, 0.0).pre_mute_volume, 80);
}

// The level is the first positive value of the remembered volume, the stored volume and 80. Zero
// and negative numbers both count as not usable: {0, 40} gives 40, {-1, -5} gives 80.
TEST(VolumeRules, UnmuteReturnsToTheRememberedLevel) {
    struct Case {
        int pre, stored, level;
    } cases[] = {{57, 20, 57}, {0, 40, 40}, {0, 0, 80}, {-1, -5, 80}, {80, 0, 80}};
    for (const Case& c : cases) {
        const VolumeOutcome o = volume_unmute(c.pre, c.stored);
        EXPECT_FALSE(o.muted);
        EXPECT_FALSE(o.engine_mute);
        EXPECT_EQ(o.engine_volume, c.level);
        // The slider and the button take a ratio while engine and store take an integer
        // percentage, hence the division: level 57 must appear as 0.57 in both widgets.
        EXPECT_DOUBLE_EQ(*o.slider, c.level / 100.0);
        EXPECT_DOUBLE_EQ(*o.button_level, c.level / 100.0);
        EXPECT_EQ(o.store_volume, c.level);
        EXPECT_FALSE(o.store_muted);
    }
}

// A step starts from the engine's volume, or from the rounded slider when the engine reports -1,
// and the sum is clamped to 0 to 100: 98 + 5 stops at 100, and 3 - 5 stops at 0.
TEST(VolumeRules, KeySteps) {
    struct Case {
        int engine;
        double slider;
        int step;
        int expected;
    } cases[] = {
        {0, 0.0, +5, 5},     // Up at 0 after a mute gives 5 and unmutes
        {5, 0.05, -5, 0},    // Down from 5 gives 0 and mutes
        {-1, 0.58, +5, 63},  // engine unknown: the slider, rounded (not 62)
        {98, 0.98, +5, 100},
        {3, 0.03, -5, 0},
        {57, 0.57, -5, 52},
    };
    for (const Case& c : cases) {
        const VolumeOutcome o = volume_step(c.engine, c.slider, c.step);
        EXPECT_EQ(o.engine_volume, c.expected) << c.engine << " " << c.step;
        // The mute state is derived from the result of each step. Reaching 0 mutes and any other
        // result unmutes, so no separate mute key is needed to get sound back.
        EXPECT_EQ(o.muted, c.expected == 0);
        EXPECT_EQ(o.store_volume, c.expected);
        EXPECT_DOUBLE_EQ(*o.slider, c.expected / 100.0);
    }
}

// The sync combines the saved mute flag with the saved level. Muted at 70 must send volume 0 as
// well as the mute flag, so nothing is heard at the start; an unmuted level of 0 is also treated
// as muted.
TEST(VolumeRules, SyncKeepsAMutedStartSilent) {
    VolumeSync s = volume_sync(true, 70);
    EXPECT_TRUE(s.engine_mute);
    EXPECT_EQ(s.engine_volume, 0);
    EXPECT_TRUE(s.button_muted);
    EXPECT_EQ(s.button_level, 0.0);
    s = volume_sync(false, 0);
    EXPECT_TRUE(s.engine_mute);
    EXPECT_TRUE(s.button_muted);
    s = volume_sync(false, 64);
    EXPECT_FALSE(s.engine_mute);
    EXPECT_EQ(s.engine_volume, 64);
    EXPECT_DOUBLE_EQ(s.button_level, 0.64);
}

// ---- resolution badge ----------------------------------------------------------------------

TEST(ResolutionBadge, Rows) {
    // Cropped films keep the badge of their full frame, for example 3840x1600 and 1280x536. Height
    // alone cannot decide: 1280x536 is 720p HD while the taller 720x576 is SD.
    const struct {
        int w, h;
        const char* text;
    } cases[] = {{3840, 2160, "4K UHD"}, {3840, 1600, "4K UHD"}, {2560, 2100, "4K UHD"},  {1920, 1080, "1080p FHD"},
                 {1920, 800, "1080p FHD"}, {1440, 1050, "1080p FHD"}, {1280, 720, "720p HD"}, {1280, 536, "720p HD"},
                 {960, 700, "720p HD"},   {720, 576, "SD"},         {320, 240, "SD"}};
    for (const auto& c : cases) {
        const auto badge = resolution_badge_for(c.w, c.h);
        // An assertion that stops the test, because the next line dereferences the badge.
        ASSERT_TRUE(badge) << c.w;
        EXPECT_EQ(badge->text, QString::fromLatin1(c.text)) << c.w << "x" << c.h;
    }
    // A zero or negative dimension yields no badge at all, even when the other dimension is valid.
    // Callers have to test the result before using it.
    EXPECT_FALSE(resolution_badge_for(0, 1080));
    EXPECT_FALSE(resolution_badge_for(1920, -1));
    // The whole style sheet is compared character by character, so any change of spacing, colour
    // or size in the badge style has to be made here too.
    const QString fhd = resolution_badge_for(1920, 1080)->style_sheet;
    EXPECT_EQ(fhd, QStringLiteral("QLabel { background: rgba(255, 255, 255, 0.08); color: #e2e8f0; border: 1px "
                                  "solid rgba(255, 255, 255, 0.18); border-radius: 6px; font-family: 'Segoe UI', "
                                  "sans-serif; font-size: 11.5px; font-weight: 800; padding: 2px 9px; min-height: "
                                  "19px; max-height: 19px; }"));
    // SD has a lighter badge than the full HD one above: 8 px side padding instead of 9, 11 px
    // text instead of 11.5, and weight 700 instead of 800.
    EXPECT_TRUE(resolution_badge_for(720, 576)->style_sheet.contains(QStringLiteral("padding: 2px 8px;")));
    EXPECT_TRUE(resolution_badge_for(720, 576)->style_sheet.contains(QStringLiteral("font-size: 11px; font-weight: 700;")));
}

// ---- keys ------------------------------------------------------------------------------------

namespace {

// Base for the contexts below: only the page flag is set and everything else keeps its default.
// Each test then switches on just the flags its rows are about.
PlayerKeyContext player_page() {
    PlayerKeyContext c;
    c.player_page = true;
    return c;
}

}  // namespace

// The filter decides before the focused widget gets the key. None means the key is not taken and
// goes on, so the None rows matter as much as the others: they keep typing, dialogs and menus
// working.
TEST(PlayerKeys, FilterRows) {
    using A = PlayerKeyAction;
    // A default context stands for any page other than the player, with no focus in a text field,
    // no dialog and no ring.
    PlayerKeyContext browse;
    PlayerKeyContext in_player = player_page();
    PlayerKeyContext full = player_page();
    full.fullscreen = true;
    PlayerKeyContext typing = player_page();
    typing.text_field_focused = true;
    PlayerKeyContext live = player_page();
    live.item_live = true;
    PlayerKeyContext cat_search = browse;
    // A focused search box is also a text field, so both flags are set, as they would be in use.
    // The Esc rows then prove that the specific search flag is honoured although typing normally
    // lets keys through.
    cat_search.category_search_focused = cat_search.text_field_focused = true;
    PlayerKeyContext cat_filter = browse;
    cat_filter.category_filter_focused = cat_filter.text_field_focused = true;
    PlayerKeyContext global = browse;
    global.global_search_focused = global.text_field_focused = true;
    PlayerKeyContext dialog_full = full;
    // Copied from the full-screen context so that two reasons compete for Esc. The dialog must
    // win, otherwise Esc would leave full screen with the dialog still open.
    dialog_full.modal_open = true;
    PlayerKeyContext browse_full = browse;
    browse_full.fullscreen = true;
    PlayerKeyContext menu_open = player_page();
    // An open menu sets both the modal and the popup flag. Arrows and Space must reach the menu
    // instead of changing volume, seeking or pausing.
    menu_open.modal_open = menu_open.popup_open = true;
    PlayerKeyContext dialog_over_player = player_page();
    dialog_over_player.modal_open = true;
    PlayerKeyContext flyout_over_player = player_page();
    flyout_over_player.other_window = true;
    PlayerKeyContext flyout_full = full;
    // Full screen with the key arriving in another window: Esc there has to leave the player's
    // full screen as it is.
    flyout_full.other_window = true;
    PlayerKeyContext ringed = player_page();  // the keyboard's ring on a bar button
    ringed.bar_ring = true;
    PlayerKeyContext ringed_full = full;
    // Ring and full screen together settle the order for Esc: the first press takes the ring off,
    // and only a later one can leave full screen.
    ringed_full.bar_ring = true;
    PlayerKeyContext ringed_menu = menu_open;
    // The ring under an open menu: the menu comes first, so Return yields None here although the
    // ring alone would turn it into BarPress.
    ringed_menu.bar_ring = true;

    // Taken together, the rows fix the precedence for Esc on the player page: open dialog, menu or
    // other window first, then the ring, then full screen, then leaving the player. Reordering the
    // checks in the filter breaks one of the combined contexts.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        PlayerKeyContext context;
        A expected;
        const char* row;
    } rows[] = {
        {Qt::Key_Escape, Qt::NoModifier, cat_search, A::ClearCategorySearch, "esc category search"},
        {Qt::Key_Escape, Qt::NoModifier, cat_filter, A::ClearCategoryFilter, "esc category filter"},
        {Qt::Key_Escape, Qt::NoModifier, global, A::ClearGlobalSearch, "esc global search"},
        {Qt::Key_Escape, Qt::NoModifier, full, A::ExitFullscreen, "esc full screen first"},
        {Qt::Key_Escape, Qt::NoModifier, browse_full, A::ExitFullscreen, "esc full screen on browse"},
        {Qt::Key_Escape, Qt::NoModifier, in_player, A::ExitPlayer, "esc leaves the player"},
        {Qt::Key_Escape, Qt::NoModifier, browse, A::None, "esc elsewhere goes on"},
        {Qt::Key_Escape, Qt::NoModifier, dialog_full, A::None, "esc reaches an open dialog"},
        {Qt::Key_Down, Qt::NoModifier, menu_open, A::None, "down moves in an open track menu"},
        {Qt::Key_Right, Qt::NoModifier, menu_open, A::None, "right opens a submenu"},
        {Qt::Key_Space, Qt::NoModifier, menu_open, A::None, "space picks a menu entry"},
        {Qt::Key_F11, Qt::NoModifier, browse, A::ToggleFullscreen, "f11 on any page"},
        {Qt::Key_F11, Qt::NoModifier, global, A::None, "f11 in a text field"},
        {Qt::Key_F, Qt::NoModifier, browse, A::None, "f on browse goes on"},
        {Qt::Key_F, Qt::NoModifier, in_player, A::ToggleFullscreen, "f in player"},
        {Qt::Key_F, Qt::NoModifier, typing, A::None, "f typed into a field"},
        {Qt::Key_Space, Qt::NoModifier, in_player, A::TogglePlay, "space"},
        {Qt::Key_Space, Qt::NoModifier, browse, A::None, "space on browse"},
        {Qt::Key_N, Qt::NoModifier, in_player, A::NextEpisode, "n"},
        {Qt::Key_PageDown, Qt::NoModifier, in_player, A::NextEpisode, "page down"},
        {Qt::Key_P, Qt::NoModifier, in_player, A::PrevEpisode, "p"},
        {Qt::Key_PageUp, Qt::NoModifier, in_player, A::PrevEpisode, "page up"},
        {Qt::Key_Right, Qt::NoModifier, in_player, A::SeekForward, "right"},
        {Qt::Key_Right, Qt::ShiftModifier, in_player, A::NextEpisodeOrSeekForward, "shift right"},
        {Qt::Key_Right, Qt::ControlModifier, in_player, A::NextEpisodeOrSeekForward, "ctrl right"},
        {Qt::Key_Left, Qt::NoModifier, in_player, A::SeekBack, "left"},
        {Qt::Key_Left, Qt::ShiftModifier, in_player, A::PrevEpisodeOrSeekBack, "shift left"},
        {Qt::Key_Right, Qt::NoModifier, live, A::None, "right on live goes on"},
        {Qt::Key_Up, Qt::NoModifier, in_player, A::VolumeUp, "up"},
        {Qt::Key_Down, Qt::NoModifier, in_player, A::VolumeDown, "down"},
        {Qt::Key_Up, Qt::NoModifier, live, A::VolumeUp, "up on live"},
        {Qt::Key_M, Qt::NoModifier, in_player, A::ToggleMute, "m"},
        {Qt::Key_M, Qt::NoModifier, typing, A::None, "m typed"},
        {Qt::Key_R, Qt::NoModifier, in_player, A::None, "r is the handler's"},
        {Qt::Key_Up, Qt::NoModifier, dialog_full, A::None, "up moves in an open dialog"},
        {Qt::Key_Space, Qt::NoModifier, dialog_over_player, A::None, "space presses the dialog's button"},
        {Qt::Key_M, Qt::NoModifier, dialog_over_player, A::None, "m in a dialog"},
        {Qt::Key_Right, Qt::ShiftModifier, dialog_over_player, A::None, "shift right in a dialog"},
        {Qt::Key_N, Qt::NoModifier, dialog_over_player, A::None, "n in a dialog"},
        {Qt::Key_F11, Qt::NoModifier, dialog_over_player, A::None, "f11 in a dialog"},
        {Qt::Key_Escape, Qt::NoModifier, dialog_over_player, A::None, "esc closes the dialog, not the player"},
        {Qt::Key_Space, Qt::NoModifier, flyout_over_player, A::None, "space in another window"},
        {Qt::Key_F, Qt::NoModifier, flyout_over_player, A::None, "f in another window"},
        {Qt::Key_Escape, Qt::NoModifier, flyout_full, A::None, "esc in another window keeps full screen"},
        {Qt::Key_Tab, Qt::NoModifier, in_player, A::BarRingNext, "tab puts the ring on the bars"},
        {Qt::Key_Backtab, Qt::ShiftModifier, in_player, A::BarRingPrev, "shift tab, as X sends it"},
        {Qt::Key_Tab, Qt::ShiftModifier, ringed, A::BarRingPrev, "shift tab"},
        {Qt::Key_Tab, Qt::NoModifier, ringed, A::BarRingNext, "tab moves the ring"},
        {Qt::Key_Tab, Qt::ControlModifier, in_player, A::None, "ctrl tab is another key"},
        {Qt::Key_Tab, Qt::NoModifier, browse, A::None, "tab on browse moves the focus"},
        {Qt::Key_Tab, Qt::NoModifier, typing, A::None, "tab in a field"},
        {Qt::Key_Tab, Qt::NoModifier, dialog_over_player, A::None, "tab in a dialog"},
        {Qt::Key_Return, Qt::NoModifier, ringed, A::BarPress, "return presses the ringed button"},
        {Qt::Key_Enter, Qt::KeypadModifier, ringed, A::BarPress, "keypad enter"},
        {Qt::Key_Space, Qt::NoModifier, ringed, A::BarPress, "space presses the ringed button"},
        {Qt::Key_Return, Qt::NoModifier, in_player, A::None, "return without the ring goes on"},
        {Qt::Key_Right, Qt::NoModifier, ringed, A::SeekForward, "the arrows still seek"},
        {Qt::Key_Up, Qt::NoModifier, ringed, A::VolumeUp, "and set the volume"},
        {Qt::Key_Escape, Qt::NoModifier, ringed, A::BarRingOff, "esc takes the keyboard off the bars"},
        {Qt::Key_Escape, Qt::NoModifier, ringed_full, A::BarRingOff, "before it leaves full screen"},
        {Qt::Key_Escape, Qt::NoModifier, ringed_menu, A::None, "esc closes the open menu first"},
        {Qt::Key_Return, Qt::NoModifier, ringed_menu, A::None, "return chooses in the open menu"},
        {Qt::Key_Down, Qt::NoModifier, ringed_menu, A::None, "down moves in the open menu"},
    };
    // The row text is printed on failure, since key codes and flags alone would not tell which
    // case broke.
    for (const auto& r : rows) EXPECT_EQ(filter_key_action(r.key, r.mods, r.context), r.expected) << r.row;
}

// The handler's table differs from the filter's on purpose: R and Home restart here while the
// filter lets R pass, M is not handled here because the filter takes it, and Right on a live item
// still yields SeekForward.
TEST(PlayerKeys, HandlerRows) {
    using A = PlayerKeyAction;
    PlayerKeyContext in_player = player_page();
    PlayerKeyContext typing = player_page();
    typing.text_field_focused = true;
    PlayerKeyContext live = player_page();
    live.item_live = true;
    PlayerKeyContext dialog_over_player = player_page();
    dialog_over_player.modal_open = true;
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        PlayerKeyContext context;
        A expected;
    } rows[] = {
        {Qt::Key_R, Qt::NoModifier, in_player, A::Restart},
        {Qt::Key_Home, Qt::NoModifier, in_player, A::Restart},
        {Qt::Key_F, Qt::NoModifier, in_player, A::ToggleFullscreen},
        {Qt::Key_F11, Qt::NoModifier, in_player, A::ToggleFullscreen},
        {Qt::Key_Space, Qt::NoModifier, in_player, A::TogglePlay},
        {Qt::Key_N, Qt::NoModifier, in_player, A::NextEpisode},
        {Qt::Key_PageUp, Qt::NoModifier, in_player, A::PrevEpisode},
        {Qt::Key_Right, Qt::NoModifier, live, A::SeekForward},  // the seek's own rules refuse live
        {Qt::Key_Left, Qt::ControlModifier, in_player, A::PrevEpisodeOrSeekBack},
        {Qt::Key_R, Qt::NoModifier, typing, A::None},
        {Qt::Key_R, Qt::NoModifier, PlayerKeyContext{}, A::None},
        {Qt::Key_M, Qt::NoModifier, in_player, A::None},
        {Qt::Key_Space, Qt::NoModifier, dialog_over_player, A::None},
        {Qt::Key_R, Qt::NoModifier, dialog_over_player, A::None},
    };
    // These rows carry no label, so a failure prints only the numeric key code. Several rows share
    // Key_R; compare the expected value to find the right one.
    for (const auto& r : rows) EXPECT_EQ(handler_key_action(r.key, r.mods, r.context), r.expected) << r.key;
}

// ---- slider and bubble ------------------------------------------------------------------------

TEST(SliderRules, PointerRatioAndWheel) {
    // The track has a 12 px margin on each side, so a width of 224 leaves 200 usable pixels. x =
    // 112 gives (112 - 12) / 200 = 0.5, and positions in the margins or beyond are clamped to 0 or
    // 1.
    EXPECT_DOUBLE_EQ(slider_ratio_for_x(12, 224), 0.0);
    EXPECT_DOUBLE_EQ(slider_ratio_for_x(112, 224), 0.5);
    EXPECT_DOUBLE_EQ(slider_ratio_for_x(500, 224), 1.0);
    EXPECT_DOUBLE_EQ(slider_ratio_for_x(0, 224), 0.0);
    EXPECT_DOUBLE_EQ(slider_ratio_for_x(13, 20), 1.0);  // narrower than its margins: max(1, w - 24)
    // For the same 20 px widget the drawn track is 10 long, whereas the pointer ratio above
    // divides by 1. The two lower limits are separate.
    EXPECT_DOUBLE_EQ(slider_track_length(20), 10.0);
    // Only the sign of the wheel delta counts: one notch, a touchpad's 1 and a fast -960 each move
    // by 0.05. The result is clamped, so 0.02 - 0.05 becomes 0, and a delta of 0 changes nothing.
    EXPECT_DOUBLE_EQ(slider_wheel_value(0.5, 120), 0.55);
    EXPECT_DOUBLE_EQ(slider_wheel_value(0.5, 1), 0.55);  // whatever the size of the delta
    EXPECT_DOUBLE_EQ(slider_wheel_value(0.5, -960), 0.45);
    EXPECT_DOUBLE_EQ(slider_wheel_value(1.0, 120), 1.0);
    EXPECT_DOUBLE_EQ(slider_wheel_value(0.02, -120), 0.0);
    EXPECT_DOUBLE_EQ(slider_wheel_value(0.3, 0), 0.3);
}

TEST(SliderRules, DrawnValueEasesSmallStepsOnly) {
    // A small distance is covered by 40 percent per call: from 0.5 towards 0.504 the drawn value
    // becomes 0.5016. A jump of 0.1 is drawn at once, and so is any distance when the last
    // argument is true.
    EXPECT_DOUBLE_EQ(slider_drawn_value(0.5, 0.504, false), 0.5 + 0.004 * 0.4);
    EXPECT_DOUBLE_EQ(slider_drawn_value(0.5, 0.6, false), 0.6);
    EXPECT_DOUBLE_EQ(slider_drawn_value(0.5, 0.502, true), 0.502);
}

TEST(SliderRules, BubbleTexts) {
    EXPECT_EQ(volume_bubble_text(0.0), QStringLiteral("%0"));
    EXPECT_EQ(volume_bubble_text(1.0), QStringLiteral("%100"));
    // 12.5 becomes 12 here and 13.5 becomes 14. volume_from_ratio instead takes 0.5 up to 1, so at
    // exact halves the bubble's rule is not the one used for the engine volume.
    EXPECT_EQ(volume_bubble_text(0.125), QStringLiteral("%12"));  // halves to even
    EXPECT_EQ(volume_bubble_text(0.135), QStringLiteral("%14"));
    EXPECT_EQ(volume_bubble_text(0.8), QStringLiteral("%80"));
    EXPECT_EQ(volume_bubble_text(0.57), QStringLiteral("%57"));
    EXPECT_EQ(time_bubble_text(0.5, 3'600'000), QStringLiteral("30:00"));
    // 3'725'000 ms are 1 h, 2 min and 5 s. The hour field appears only when it is needed; half of
    // an hour is written as 30:00.
    EXPECT_EQ(time_bubble_text(1.0, 3'725'000), QStringLiteral("01:02:05"));
    EXPECT_EQ(time_bubble_text(0.0, 90'000), QStringLiteral("00:00"));
}

// The bubble is centred on the given x and then kept 8 px inside both ends of the bar, so its left
// edge stays between 108 and 1032 here. 600 - 30 = 570 lies in that range and is used unchanged.
TEST(SliderRules, BubbleStaysInsideTheBar) {
    // A 60 px bubble over a bar from x 100, 1000 px wide.
    EXPECT_EQ(bubble_window_x(600, 60, 100, 1000), 570);
    // 105 - 30 = 75 would start left of the bar, so the lower limit of 108 applies.
    EXPECT_EQ(bubble_window_x(105, 60, 100, 1000), 108);       // 8 px from the left edge
    EXPECT_EQ(bubble_window_x(1098, 60, 100, 1000), 1032);     // 100 + 1000 - 60 - 8
    EXPECT_EQ(bubble_window_x(601, 61, 100, 1000), 570);       // 601 - 30.5 truncated
    EXPECT_EQ(bubble_window_y(500), 470);
    // 40 + 14 gives 54, but 10 + 14 would be only 24, so a minimum of 38 applies to narrow
    // contents.
    EXPECT_EQ(bubble_body_width(10), 38);
    EXPECT_EQ(bubble_body_width(40), 54);
}

// ---- button texts ------------------------------------------------------------------------------

TEST(ButtonTexts, PlaybackRate) {
    // Rates close to normal speed show no number: 1.04 and 0.96 count as 1, while 1.1 is shown.
    // Trailing zeros are dropped, so 2.0 reads 2x. The literals hold Turkish letters and must be
    // read as UTF-8.
    const std::pair<double, const char*> tips[] = {{1.5, "Oynatma Hızı (1.5x)"}, {2.0, "Oynatma Hızı (2x)"},
                                                   {0.75, "Oynatma Hızı (0.75x)"}, {1.25, "Oynatma Hızı (1.25x)"},
                                                   {1.04, "Oynatma Hızı"},        {1.0, "Oynatma Hızı"},
                                                   {0.96, "Oynatma Hızı"},        {1.1, "Oynatma Hızı (1.1x)"}};
    for (const auto& [rate, tip] : tips) EXPECT_EQ(playback_rate_tip(rate), QString::fromUtf8(tip)) << rate;
    // At most six significant digits are kept, which limits the length of the text for rates that
    // are not round.
    EXPECT_EQ(playback_rate_text(1.333333333), QStringLiteral("1.33333"));
    EXPECT_EQ(skip_button_tip(30, false), QStringLiteral("30 saniye geri"));
    EXPECT_EQ(skip_button_tip(10, true), QStringLiteral("10 saniye ileri"));
}

// ---- fade timing -----------------------------------------------------------------------------------

namespace {

// A view with the pointer inside the page but not on a bar and no drag running. Passing the same
// point again means rest; passing another one means movement.
AutoHideView resting_in_page(QPoint at = {500, 500}) {
    AutoHideView v;
    v.player_page = true;
    v.pointer = at;
    v.pointer_in_page = true;
    return v;
}

}  // namespace

// autohide_poll compares the view with the position and time kept in the state and updates them,
// so the calls form one sequence and their order matters.
TEST(AutoHideRules, FadesOnlyAfterTheTimeoutOfRest) {
    AutoHideState state;
    // The last position is left at its default, which is why the first poll at 500, 500 counts as
    // a movement.
    state.last_mouse_move_time = 100.0;
    double now = 100.0;
    // The first poll sees the pointer for the first time: a move.
    AutoHidePoll step = autohide_poll(state, resting_in_page(), now, 3.0);
    EXPECT_TRUE(step.wake);
    EXPECT_FALSE(step.fade_out);
    // Rest: polls every 100 ms; exactly 3 s is not yet more than the timeout.
    for (int i = 1; i <= 30; ++i) {
        // The time is computed from the index instead of being added up, so rounding errors do not
        // accumulate before the exact comparison at 3 s.
        now = 100.0 + i * 0.1;
        step = autohide_poll(state, resting_in_page(), now, 3.0);
        EXPECT_FALSE(step.wake);
        EXPECT_FALSE(step.fade_out) << i;
    }
    step = autohide_poll(state, resting_in_page(), 103.1, 3.0);
    EXPECT_TRUE(step.fade_out);
    // One movement brings them back and restarts the time.
    step = autohide_poll(state, resting_in_page({501, 500}), 104.0, 3.0);
    EXPECT_TRUE(step.wake);
    EXPECT_FALSE(step.fade_out);
    // The movement at 104.0 is the new start: 106.9 is 2.9 s later and still within the timeout,
    // 107.01 is 3.01 s later and past it.
    EXPECT_FALSE(autohide_poll(state, resting_in_page({501, 500}), 106.9, 3.0).fade_out);
    EXPECT_TRUE(autohide_poll(state, resting_in_page({501, 500}), 107.01, 3.0).fade_out);
}

TEST(AutoHideRules, BarsDragsAndOtherScreens) {
    AutoHideState state;
    // The stored position equals the pointer's, so the polls below do not count as movement and
    // only the bar or the drag can hold the bars up.
    state.last_mouse_pos = {500, 500};
    state.last_mouse_move_time = 0.0;
    AutoHideView on_bar = resting_in_page();
    on_bar.pointer_on_bar = true;
    EXPECT_FALSE(autohide_poll(state, on_bar, 10.0, 3.0).fade_out);  // resting on a bar keeps them up
    // Resting on a bar moves the activity time forward to the current poll, so after leaving the
    // bar the full timeout runs again.
    EXPECT_DOUBLE_EQ(state.last_mouse_move_time, 10.0);
    AutoHideView dragging = resting_in_page();
    dragging.slider_dragging = true;
    // Ten seconds have passed since the last activity, far beyond the timeout; only the drag
    // prevents the fade.
    EXPECT_FALSE(autohide_poll(state, dragging, 20.0, 3.0).fade_out);
    // Moving outside the page neither wakes nor counts as activity.
    AutoHideView outside;
    outside.player_page = true;
    outside.pointer = {3000, 10};
    const AutoHidePoll step = autohide_poll(state, outside, 23.5, 3.0);
    EXPECT_FALSE(step.wake);
    EXPECT_TRUE(step.fade_out);
    // The outside position is not stored. The pointer returning to 500, 500 is therefore no
    // movement as far as the state is concerned.
    EXPECT_EQ(state.last_mouse_pos, QPoint(500, 500));
    // Not on the player page: nothing at all.
    AutoHideView browse = resting_in_page({1, 1});
    // The pointer has moved and the timeout is long over, so either reason alone would produce a
    // result if the page were not checked first.
    browse.player_page = false;
    const AutoHidePoll none = autohide_poll(state, browse, 99.0, 3.0);
    EXPECT_FALSE(none.wake || none.fade_out);
    EXPECT_DOUBLE_EQ(hud_timeout_seconds(5), 5.0);
    // Zero and negative settings fall back to 3 s; otherwise the bars would fade as soon as the
    // pointer stopped.
    EXPECT_DOUBLE_EQ(hud_timeout_seconds(0), 3.0);
    EXPECT_DOUBLE_EQ(hud_timeout_seconds(-2), 3.0);
}
