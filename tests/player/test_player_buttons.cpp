// The painted player buttons and the menu icon factory: sizes, tips, the
// glyph states that the host switches, and the icon cache.
#include "player/apple_icon_factory.h"
#include "player/player_buttons.h"
#include "ui/glass_tooltip.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// grab() paints the widget afresh with the state it has at that moment, whether or not it was ever
// shown. The result is turned into a QImage because == and != on QImage compare pixels, which the
// glyph tests rely on.
QImage render(QWidget& w) { return w.grab().toImage(); }

// sendEvent delivers synchronously, so the hover change is in place when this returns. The real
// pointer is not moved.
void enter(QWidget& w) {
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(&w, &e);
}

void leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(PlayerButtons, SizesAndTips) {
    PremiumIconButton icon;
    PremiumSkipButton back30(30, false);
    // With no arguments the skip button goes ten seconds forward, as its tip below confirms.
    PremiumSkipButton fwd10;
    PremiumEpisodeNavButton next;
    PremiumEpisodeNavButton prev(false);
    VectorPlayButton play;
    VectorBackButton back;
    VectorVolumeButton volume;
    EXPECT_EQ(icon.size(), QSize(40, 40));
    EXPECT_EQ(icon.icon_type(), QStringLiteral("subtitle"));
    EXPECT_EQ(back30.size(), QSize(42, 42));
    EXPECT_EQ(back30.tip_text(), QStringLiteral("30 saniye geri"));
    EXPECT_EQ(fwd10.tip_text(), QStringLiteral("10 saniye ileri"));
    EXPECT_EQ(next.size(), QSize(40, 40));
    EXPECT_EQ(next.tip_text(), QString::fromUtf8("Sonraki Bölüm (N)"));
    EXPECT_EQ(prev.tip_text(), QString::fromUtf8("Önceki Bölüm (P)"));
    EXPECT_EQ(play.size(), QSize(50, 50));
    // A new play button starts in the playing state and so draws the pause glyph. The repaint test
    // further down starts from this.
    EXPECT_TRUE(play.is_playing());
    EXPECT_EQ(back.size(), QSize(38, 38));
    EXPECT_EQ(back.tip_text(), QString::fromUtf8("Geri Dön (ESC)"));
    EXPECT_EQ(volume.size(), QSize(40, 40));
    EXPECT_EQ(icon.cursor().shape(), Qt::PointingHandCursor);
}

// wave_count() tells which glyph is painted: -1 is the cross, 0 to 2 are the waves beside the
// speaker.
TEST(PlayerButtons, VolumeGlyphFollowsLevelAndMute) {
    VectorVolumeButton b;
    b.set_volume_level(0.0);
    b.set_muted(false);
    EXPECT_EQ(b.wave_count(), -1);  // level 0 shows the cross even after set_muted(false)
    b.set_volume_level(0.8);
    b.set_muted(true);
    EXPECT_EQ(b.wave_count(), -1);  // muted shows the cross whatever the level
    // The pairs sit on both sides of each limit: 0.05 still has no wave and 0.051 has one, 0.5 has
    // one and 0.51 has two. The button is still muted when the loop begins, yet 0.002 gives 0 and
    // not -1, so setting an audible level also lifts the mute.
    const std::pair<double, int> levels[] = {{0.001, -1}, {0.002, 0}, {0.05, 0}, {0.051, 1}, {0.5, 1}, {0.51, 2}, {1.0, 2}};
    for (const auto& [level, waves] : levels) {
        b.set_volume_level(level);
        EXPECT_EQ(b.wave_count(), waves) << level;
    }
    b.set_volume_level(0.8);
    const QImage two = render(b);
    b.set_muted(true);
    EXPECT_NE(render(b), two);
}

TEST(PlayerButtons, DisabledEpisodeButtonShowsNoTipAndNoHover) {
    QWidget host;
    host.resize(200, 200);
    auto* next = new PremiumEpisodeNavButton(true, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    next->setEnabled(false);
    // The baseline is taken after disabling, so a different disabled look cannot be mistaken for a
    // hover effect.
    const QImage idle = render(*next);
    enter(*next);
    EXPECT_EQ(render(*next), idle);  // no hover look
    // The tooltip is one shared object that may not exist yet. Null is accepted here, but not
    // after the enabled button has been entered.
    ModernGlassTooltip* tip = ModernGlassTooltip::existing_instance();
    EXPECT_TRUE(!tip || !tip->show_delay_pending());
    // Hover has to end before the enabled baseline is taken, or the later comparison would start
    // from a hovered image.
    leave(*next);
    next->setEnabled(true);
    const QImage enabled_idle = render(*next);
    enter(*next);
    EXPECT_NE(render(*next), enabled_idle);
    tip = ModernGlassTooltip::existing_instance();
    ASSERT_TRUE(tip);
    // The tip may still be waiting or already be showing this button's text. Accepting both keeps
    // the result independent of timing.
    EXPECT_TRUE(tip->show_delay_pending() || tip->text() == next->tip_text());
    leave(*next);
}

TEST(PlayerButtons, PlaybackRateOnTheSpeedButton) {
    PremiumIconButton speed(QStringLiteral("speed"), QStringLiteral("Oynatma Hızı"));
    const QImage gauge = render(speed);
    // Rates close to 1.0 count as normal speed: 1.04 adds no suffix to the tip, while 1.25 does.
    speed.set_playback_rate(1.04);
    EXPECT_EQ(speed.tip_text(), QString::fromUtf8("Oynatma Hızı"));
    EXPECT_EQ(render(speed), gauge);  // still the gauge
    speed.set_playback_rate(1.25);
    EXPECT_EQ(speed.tip_text(), QString::fromUtf8("Oynatma Hızı (1.25x)"));
    EXPECT_NE(render(speed), gauge);  // "1.25x" drawn instead
}

TEST(PlayerButtons, SwitchingTheIconRepaintsAtOnce) {
    PremiumIconButton full(QStringLiteral("fullscreen"));
    const QImage enter_glyph = render(full);
    full.set_icon_type(QStringLiteral("exit_fullscreen"));
    const QImage exit_glyph = render(full);
    EXPECT_NE(enter_glyph, exit_glyph);
    VectorPlayButton play;
    const QImage pause = render(play);
    play.set_playing(false);
    EXPECT_NE(render(play), pause);
    // Every icon kind draws something.
    for (const char* kind : {"subtitle", "audio", "fullscreen", "exit_fullscreen", "restart", "aspect_ratio", "speed"}) {
        PremiumIconButton b(QString::fromLatin1(kind));
        const QImage img = render(b);
        // The corner pixel stands for the background, which grab() can include. A glyph is proved
        // by a visible pixel that differs from it, as alpha alone could come from the background.
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x) drawn = qAlpha(img.pixel(x, y)) > 0 && img.pixel(x, y) != img.pixel(0, 0);
        EXPECT_TRUE(drawn) << kind;
    }
}

TEST(AppleIconFactory, DrawsOnceAndCaches) {
    // The cache is shared by the whole process, so counts are taken relative to this start. The
    // sums below hold only if no earlier test has created the same icons.
    const int before = AppleIconFactory::cached_count();
    const QPixmap check = AppleIconFactory::create(QStringLiteral("check"), QStringLiteral("#f1f5f9"), 20);
    EXPECT_EQ(check.size(), QSize(20, 20));
    EXPECT_EQ(AppleIconFactory::cached_count(), before + 1);
    const QPixmap again = AppleIconFactory::create(QStringLiteral("check"), QStringLiteral("#f1f5f9"), 20);
    EXPECT_EQ(again.cacheKey(), check.cacheKey());  // the same pixmap, not drawn anew
    EXPECT_EQ(AppleIconFactory::cached_count(), before + 1);
    // Colour and size are both part of the cache key, so changing either one adds an entry: one
    // from the first call plus two here makes three.
    AppleIconFactory::create(QStringLiteral("check"), QStringLiteral("#94a3b8"), 20);
    AppleIconFactory::create(QStringLiteral("check"), QStringLiteral("#f1f5f9"), 24);
    EXPECT_EQ(AppleIconFactory::cached_count(), before + 3);
    // An unknown name gives a blank pixmap, also cached.
    const QImage blank = AppleIconFactory::create(QStringLiteral("nope")).toImage();
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
    EXPECT_EQ(AppleIconFactory::cached_count(), before + 4);
    for (const char* name : {"off", "track", "external", "delay", "size", "gear", "audio", "aspect", "speed", "color"}) {
        const QImage img = AppleIconFactory::create(QString::fromLatin1(name), QStringLiteral("#cbd5e1")).toImage();
        // Alpha alone is enough here, because the pixmap has no background: the unknown name above
        // came out fully transparent.
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x) drawn = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name;
    }
}
