// The countdown, lock and announcement windows: texts, keys, the forced end
// of the process (replaced by a recorder here), and the flyout's placement,
// link rule and acknowledgement.
#include "services/status/announcement_flyout.h"
#include "services/status/link_opener.h"
#include "services/status/status_windows.h"

#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <functional>
#include <memory>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvu;

namespace {

class StatusWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // Records the exit code and returns, where the real function would end the test program.
        // Code after a forced end therefore still runs here, which lets a test use several ways
        // out in a row.
        set_process_end_function([this](int code) { ends.push_back(code); });
        PlaybackShutdownHooks hooks;
        hooks.pause_all = [this] { ++pauses; };
        hooks.stop_all = [this] { ++stops; };
        set_playback_shutdown_hooks(hooks);
    }
    // The hooks hold this fixture's address and a test's link opener may hold its locals, so all
    // of them are reset before those objects go away.
    void TearDown() override {
        set_process_end_function({});
        set_playback_shutdown_hooks({});
        set_link_opener_for_tests({});
    }
    // Exit codes in the order of the calls; an empty list means that nothing has tried to end the
    // process.
    std::vector<int> ends;
    int pauses = 0;
    int stops = 0;
};

}  // namespace

TEST_F(StatusWindows, CountdownValuesAndTexts) {
    struct Case {
        const char* json;
        int seconds;
    };
    // Zero, negative, null and non-numeric values fall back to 10 s. A numeric text is read as a
    // number, and a fraction is cut off, not rounded: 12.9 gives 12.
    for (const Case& c : {Case{"3", 3}, Case{"0", 10}, Case{"-5", 10}, Case{"\"7\"", 7}, Case{"12.9", 12},
                          Case{"null", 10}, Case{"\"soon\"", 10}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ShutdownCountdownDialog::countdown_seconds(ordered_json::parse(c.json)), c.seconds);
    }

    ShutdownCountdownDialog dialog({{"title", "Kapanış 🔧"}, {"message", "Bakım"}, {"countdown", 3}});
    EXPECT_EQ(pauses, 1);  // playback paused before the window is built
    EXPECT_TRUE(dialog.ticking());
    EXPECT_EQ(dialog.tick_interval_ms(), 1000);
    // The text set at construction has a small "sn"; the texts set by a tick have capitals.
    EXPECT_EQ(dialog.seconds_text(), QStringLiteral("3 sn"));
    // The real timer would add ticks of its own between the checks below.
    dialog.stop_ticking_for_tests();  // ticks driven by hand
    dialog.tick();
    EXPECT_EQ(dialog.seconds_text(), QStringLiteral("2 SN"));
    dialog.tick();
    EXPECT_EQ(dialog.seconds_text(), QStringLiteral("1 SN"));
    EXPECT_TRUE(ends.empty());
    // The third tick brings 3 down to 0. That is the moment when playback is stopped and the
    // process ended with code 0, not one tick later.
    dialog.tick();
    EXPECT_EQ(dialog.seconds_text(), QStringLiteral("0 SN"));
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_EQ(stops, 1);
}

TEST_F(StatusWindows, CountdownIgnoresEscAndItsButtonsEndAtOnce) {
    ShutdownCountdownDialog dialog(ordered_json{{"countdown", 30}});
    dialog.show();
    // A dialog normally closes on Esc, which would let the user slip past the countdown.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ends.empty());
    dialog.action_btn()->click();
    EXPECT_EQ(ends, std::vector<int>{0});
    dialog.close_btn()->click();
    EXPECT_EQ(ends, (std::vector<int>{0, 0}));
    // Both buttons take the full way out, so playback is stopped once per click.
    EXPECT_EQ(stops, 2);
}

TEST_F(StatusWindows, LockWindowTextsAndEveryWayOut) {
    // An empty object is enough: the title, message and button text all have defaults.
    MaintenanceLockDialog lock(ordered_json::object());
    EXPECT_EQ(lock.title_text(), QStringLiteral("Program Şu Anda Kapalıdır"));
    EXPECT_TRUE(lock.message_text().startsWith(QStringLiteral("Yayın sunucularımızda planlı bakım")));
    EXPECT_EQ(lock.action_btn()->text(), QStringLiteral("Programı Kapat"));
    EXPECT_EQ(lock.width(), 440);

    MaintenanceLockDialog custom({{"title", "🚧"}, {"subtitle", "Alt"}, {"message", "Mesaj ⚙️"}, {"btn_text", "Tamam"}});
    EXPECT_EQ(custom.title_text(), QStringLiteral("🚧"));  // only emoji: unchanged
    // The gear is removed and the space before it trimmed.
    EXPECT_EQ(custom.message_text(), QStringLiteral("Mesaj"));
    EXPECT_EQ(custom.action_btn()->text(), QStringLiteral("Tamam"));

    // Unlike the countdown window, the lock window treats Esc as a way out, but one that ends the
    // process and does not merely close the window.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        ends.clear();
        custom.show();
        QTest::keyClick(&custom, static_cast<Qt::Key>(key));
        EXPECT_EQ(ends, std::vector<int>{0});
    }
    ends.clear();
    custom.action_btn()->click();
    custom.close_btn()->click();
    EXPECT_EQ(ends, (std::vector<int>{0, 0}));
}

// Without an anchor the flyout starts 75 px right of the parent's left edge (100 + 75 = 175) and
// ends 20 px above its bottom (899 - 200 - 20 = 679). With neither anchor nor parent it sits 80 px
// from the screen's left and 60 px above its bottom (999 - 200 - 60 = 739). QRect::bottom() is top
// + height - 1, hence 899 and 999.
TEST(AnnouncementFlyoutPlacement, AnchorParentAndScreenRules) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect parent(100, 100, 1200, 800);  // bottom = 899
    const QRect anchor(110, 700, 40, 40);
    // x is 10 px past the anchor's right side (110 + 40 + 10 = 160). y puts the flyout's lower end
    // 12 px below the anchor's (700 + 40 + 12 - 200 = 552).
    EXPECT_EQ(AnnouncementFlyout::target_pos_for(200, &anchor, &parent, screen), QPoint(160, 552));
    // Near the top of the window: the top stays 30 px below the window's top.
    const QRect high(110, 120, 40, 40);
    // The anchor alone would give 120 + 40 + 12 - 200 = -28, so the limit of 100 + 30 = 130 takes
    // over.
    EXPECT_EQ(AnnouncementFlyout::target_pos_for(200, &high, &parent, screen).y(), 130);
    // No anchor: beside the parent's left edge, above its bottom.
    EXPECT_EQ(AnnouncementFlyout::target_pos_for(200, nullptr, &parent, screen), QPoint(175, 679));
    // Taller than the window allows: top + 30.
    EXPECT_EQ(AnnouncementFlyout::target_pos_for(900, nullptr, &parent, screen).y(), 130);
    // Neither: the screen's lower left.
    EXPECT_EQ(AnnouncementFlyout::target_pos_for(200, nullptr, nullptr, screen), QPoint(80, 739));
}

TEST_F(StatusWindows, FlyoutLinkRule) {
    struct Case {
        const char* link;
        bool button;
    };
    // The button exists for http and https links alone, with the scheme's case ignored. Local
    // paths, scripts and other schemes get none, because the link text comes from a downloaded
    // document.
    for (const Case& c : {Case{"https://orvu.app/x", true}, Case{"HTTPS://ORVU.APP", true}, Case{"http://a.b", true},
                          Case{"file:///etc/passwd", false}, Case{"/home/user/a.html", false},
                          Case{"javascript:alert(1)", false}, Case{"ftp://a.b", false}, Case{"", false}}) {
        SCOPED_TRACE(c.link);
        AnnouncementFlyout flyout({{"id", "1"}, {"title", "T"}, {"message", "M"}, {"link", c.link}}, nullptr);
        EXPECT_EQ(flyout.link_btn() != nullptr, c.button);
    }
    // A link that is not a text counts as no link and must not throw.
    AnnouncementFlyout numeric({{"id", "1"}, {"title", "T"}, {"link", 5}}, nullptr);
    EXPECT_EQ(numeric.link_btn(), nullptr);

    std::vector<QUrl> opened;
    // Collects the address instead of starting a browser.
    set_link_opener_for_tests([&](const QUrl& u) { opened.push_back(u); });
    AnnouncementFlyout flyout({{"id", "1"}, {"title", "T"}, {"link", "https://orvu.app/n"}}, nullptr);
    flyout.show_animated();
    flyout.link_btn()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://orvu.app/n"));
    EXPECT_FALSE(flyout.is_closing());  // the link leaves it open
}

TEST_F(StatusWindows, FlyoutAcknowledgesByButtonsAndKeysButNotByOutsidePress) {
    test::ScopedAppDir dir;
    auto ack_with = [&](const char* id, const std::function<void(AnnouncementFlyout*)>& act) {
        // Created with new because a closed flyout deletes itself; one on the stack would be
        // destroyed twice. The QPointer turns null at that deletion.
        auto* flyout = new AnnouncementFlyout({{"id", id}, {"title", "🎉"}, {"message", "M"}}, nullptr);
        QPointer<AnnouncementFlyout> guard(flyout);
        flyout->show_animated();
        EXPECT_EQ(flyout->title_text(), QStringLiteral("🎉"));
        act(flyout);
        // Closing begins at once, but the deletion comes later, hence the wait that follows.
        EXPECT_TRUE(flyout->is_closing());
        EXPECT_TRUE(test::wait_until([&] { return guard.isNull(); }, 3000));  // closed and deleted
    };
    ack_with("close", [](AnnouncementFlyout* f) { f->close_btn()->click(); });
    ack_with("ok", [](AnnouncementFlyout* f) { f->ok_btn()->click(); });
    ack_with("esc", [](AnnouncementFlyout* f) { QTest::keyClick(f, Qt::Key_Escape); });
    ack_with("ret", [](AnnouncementFlyout* f) { QTest::keyClick(f, Qt::Key_Return); });
    // One entry per way out, in the order used: all four acknowledge the announcement.
    EXPECT_EQ(read_seen_announcements(), (QStringList{"close", "ok", "esc", "ret"}));

    QWidget other;
    other.resize(300, 200);
    other.move(900, 600);
    other.show();
    // Declared after its parent window, so it is destroyed first and the parent does not try to
    // delete an object on the stack.
    QPushButton anchor(QStringLiteral("bell"), &other);
    anchor.show();
    auto* flyout = new AnnouncementFlyout({{"id", "outside"}, {"title", "T"}}, &anchor);
    QPointer<AnnouncementFlyout> guard(flyout);
    flyout->show_animated();
    QTest::mouseClick(&anchor, Qt::LeftButton);  // the bell's own press is left to the bell
    EXPECT_FALSE(flyout->is_closing());
    // A press elsewhere closes the flyout too, but without marking the id as seen, so the
    // announcement still counts as unread.
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_TRUE(flyout->is_closing());
    EXPECT_TRUE(test::wait_until([&] { return guard.isNull(); }, 3000));
    EXPECT_FALSE(read_seen_announcements().contains(QStringLiteral("outside")));
}

// Both badges: a tinted rounded tile, their own content, and the corner dot
// (red on the logo badge, white on the bell badge), over a transparent
// corner outside the tile.
TEST(StatusBadges, TileAndCornerDotPerBadge) {
    struct Case {
        const char* name;
        // Builds the badge when its case runs; the unique_ptr in the loop then owns it.
        std::function<QWidget*()> make;
        QColor dot;
    };
    const std::vector<Case> cases = {
        {"logo", [] { return new AppLogoBadge(42); }, QColor(QStringLiteral("#ef4444"))},
        {"bell", [] { return new AnnouncementBadge(42); }, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> badge(c.make());
        QImage image(badge->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so the alpha checks need a cleared one.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // corner that has to stay transparent. The first sample below is at x = 42 - 11 + 3 = 34,
        // y = 6, inside the dot at the upper right.
        badge->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The dot's middle is its own colour.
        EXPECT_EQ(QColor(image.pixel(42 - 11 + 3, 3 + 3)).rgb(), c.dot.rgb());
        // Outside the rounded corner nothing is painted; inside, the faint tint.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Near the left edge at half the height (42 / 2 = 21), away from the corner dot.
        const QRgb tile = image.pixel(6, 21);
        EXPECT_GT(qAlpha(tile), 0);
        // Alpha runs from 0 to 255, so below 40 means less than about 16 % opaque.
        EXPECT_LT(qAlpha(tile), 40);
    }
}

