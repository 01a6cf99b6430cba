// The connection badge and popover: modes and looks per client state,
// placement, the test button and icon, and the connection test against a
// panel that comes back and one that stays down.
#include "mainwindow/connection_status.h"

#include "core/api.h"
#include "core/i18n.h"
#include "main_window_fixture.h"
#include "player/overlay_windows.h"
#include "player/playback_host.h"
#include "player/video_page.h"

#include <QStackedWidget>
#include "support/temp_app_dir.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <stdexcept>
#include <vector>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Builds a client state by hand. The status text and the two flags are set independently, so tests
// can pair values that disagree, such as "online" with the cache flag. Without a code,
// last_status_code stays empty, which is not the same input as 0.
ConnectionState state(const char* status, bool banned, bool cache, std::optional<int> code = std::nullopt) {
    ConnectionState s;
    s.connection_status = QString::fromLatin1(status);
    s.is_ip_banned = banned;
    s.is_cache_mode = cache;
    s.last_status_code = code;
    return s;
}

// Paints the widget off screen and converts the result to a QImage, whose comparison goes by pixel
// content. That lets two looks be checked for difference without stored reference pictures.
QImage grab_image(QWidget& w) { return w.grab().toImage(); }

// Counts the presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;
    // Returning false lets the event go on to the watched widget. Returning true would swallow the
    // press, and the widget under test would no longer behave as it does in use.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

}  // namespace

// Badge mode and popover look are derived separately from the same state. The ban flag outranks
// the status text, and the cache flag outranks an "online" status. The two results may differ:
// "server_error" without flags gives badge mode "online", which hides the badge, while the popover
// takes the Offline look.
TEST(ConnectionLooks, BadgeModeAndPopoverLookPerState) {
    test::ScopedAppDir dir;
    struct Case {
        ConnectionState s;
        const char* badge;
        FlyoutLook look;
    } cases[] = {
        {state("ip_banned", true, true), "ip_banned", FlyoutLook::Banned},
        {state("offline_cache", true, false), "ip_banned", FlyoutLook::Banned},  // banned, then a time-out
        {state("online", false, true), "offline_cache", FlyoutLook::Offline},
        {state("offline_cache", false, false), "offline_cache", FlyoutLook::Offline},
        {state("online", false, false), "online", FlyoutLook::Online},
        {state("unknown", false, false), "online", FlyoutLook::Offline},
        {state("server_error", false, false), "online", FlyoutLook::Offline},  // HTTP 500: badge hidden
        {state("error", false, false), "online", FlyoutLook::Offline},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(badge_mode_for(c.s), QString::fromLatin1(c.badge)) << c.s.connection_status.toStdString();
        EXPECT_EQ(flyout_look_for(c.s), c.look) << c.s.connection_status.toStdString();
    }
}

TEST(ConnectionLooks, PopoverTextsOfTheThreeLooks) {
    test::ScopedAppDir dir;
    // The second argument is the ready-made cache date. The online look leaves it out, because its
    // data line says that no cache is used.
    const FlyoutTexts on = flyout_texts_for(state("online", false, false), QStringLiteral("01.05.2024 10:00"));
    EXPECT_TRUE(on.green);
    EXPECT_EQ(on.icon_mode, QStringLiteral("online"));
    EXPECT_EQ(on.badge, QStringLiteral("ÇEVRİMİÇİ (CANLI SUNUCU)"));
    EXPECT_EQ(on.tip_badge, QStringLiteral("DURUM"));
    EXPECT_EQ(on.cache_meta, QStringLiteral("🟢 Veri Kaynağı: Canlı Sunucu (Önbellek kullanılmıyor)"));

    // A missing code and a 0 both read as HTTP 403 in the banned detail; a real code such as 451
    // is shown as it is.
    struct Code {
        std::optional<int> code;
        const char* detail;
    } codes[] = {{std::nullopt, "HTTP 403 • IP BANNED"}, {0, "HTTP 403 • IP BANNED"}, {451, "HTTP 451 • IP BANNED"}};
    for (const auto& c : codes) {
        // The date text goes into the data line unchanged, so the word for an unknown date lands
        // in the sentence just as a real date would.
        const FlyoutTexts b = flyout_texts_for(state("ip_banned", true, true, c.code), QStringLiteral("Bilinmiyor"));
        // The expected text holds a bullet outside Latin-1, so it must be read as UTF-8, unlike
        // the plain status names elsewhere.
        EXPECT_EQ(b.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(b.icon_mode, QStringLiteral("ip_banned"));
        EXPECT_FALSE(b.green);
        EXPECT_EQ(b.cache_meta, QStringLiteral("💾 Gösterilen Veri: Bilinmiyor tarihli yerel önbellek kayıtları"));
        EXPECT_EQ(b.tip, t(QStringLiteral("banner_solution_tip")));
    }
    // Neither flag is set here, so the offline texts come from the status alone. The icon mode is
    // "offline", whereas the badge calls its matching mode "offline_cache"; the two sets of names
    // are not interchangeable.
    const FlyoutTexts off = flyout_texts_for(state("server_error", false, false), QStringLiteral("02.05.2024 11:30"));
    EXPECT_EQ(off.icon_mode, QStringLiteral("offline"));
    EXPECT_EQ(off.badge, QStringLiteral("ÇEVRİMDIŞI ÖNBELLEK"));
    EXPECT_EQ(off.detail, QStringLiteral("ÇEVRİMDIŞI MOD"));
    EXPECT_EQ(off.tip_badge, QStringLiteral("ÇÖZÜM"));
    EXPECT_TRUE(off.cache_meta.contains(QStringLiteral("02.05.2024 11:30")));

    // The tip of the banned and offline looks follows the language; the rest stays Turkish.
    LanguageManager::instance().set_language(QStringLiteral("en"));
    // The texts are built anew after the language change, since FlyoutTexts holds finished
    // strings. Only the tip turns English; the badge title is still the Turkish one.
    const FlyoutTexts en = flyout_texts_for(state("ip_banned", true, true), QStringLiteral("Bilinmiyor"));
    EXPECT_EQ(en.tip, QStringLiteral("Restart your modem to obtain a new dynamic IP, or connect via VPN."));
    EXPECT_EQ(en.badge, QStringLiteral("IP ENGELİ TESPİT EDİLDİ"));
}

TEST(ConnectionLooks, TestResultsAndToasts) {
    test::ScopedAppDir dir;
    // A success gives the same headline and detail even though the popover had the Offline look
    // before the test.
    const TestResultTexts ok = test_result_texts(true, FlyoutLook::Offline, QStringLiteral("x"));
    EXPECT_EQ(ok.badge, QStringLiteral("BAĞLANTI BAŞARILI!"));
    EXPECT_EQ(ok.detail, QStringLiteral("ÇEVRİMİÇİ"));
    const QString timeout = QStringLiteral("Sunucuya erişilemiyor (Zaman aşımı / Bağlantı hatası).");
    // A message from the test takes the place of the look's own tip, while the detail still comes
    // from the look. With an empty message the banned look falls back to its fixed advice on modem
    // and VPN.
    EXPECT_EQ(test_result_texts(false, FlyoutLook::Banned, timeout).tip, timeout);
    EXPECT_EQ(test_result_texts(false, FlyoutLook::Banned, timeout).detail, QStringLiteral("HÂLÂ ENGELLİ"));
    EXPECT_EQ(test_result_texts(false, FlyoutLook::Banned, QString()).tip,
              QStringLiteral("Sunucu IP engeli devam ediyor. Lütfen modemi kapatıp açın veya VPN deneyin."));

    EXPECT_EQ(test_result_toast(true, QStringLiteral("online"), QString()), t(QStringLiteral("toast_connection_success")));
    // A ban outranks the message in the toast, so "m" is dropped here, although the popover's tip
    // would show it. For other failures the message itself becomes the toast.
    EXPECT_EQ(test_result_toast(false, QStringLiteral("ip_banned"), QStringLiteral("m")),
              t(QStringLiteral("toast_still_banned")));
    EXPECT_EQ(test_result_toast(false, QStringLiteral("offline_cache"), timeout), timeout);
}

TEST(ConnectionLooks, FailedTestTextsPerStatus) {
    // Only a ban speaks of a ban and of modem or VPN; an unreachable or
    // failing server is still offline, with advice on the address and the line.
    test::ScopedAppDir dir;
    struct Case {
        const char* status;
        bool banned;
        const char* lang;
        const char* detail;
        const char* tip;  // of the look, and after a failed test without a message
    };
    // The banned rows have no tip of their own because theirs is compared with the translated
    // banner text in the loop. Their detail stays Turkish under "en" too, while the offline detail
    // changes with the language.
    const Case cases[] = {
        {"ip_banned", true, "tr", "HÂLÂ ENGELLİ", nullptr},
        {"ip_banned", true, "en", "HÂLÂ ENGELLİ", nullptr},
        {"offline_cache", false, "tr", "HÂLÂ ÇEVRİMDIŞI",
         "Sunucu adresinin doğru olduğunu ve internet bağlantınızı kontrol edip yeniden deneyin."},
        {"server_error", false, "tr", "HÂLÂ ÇEVRİMDIŞI",
         "Sunucu adresinin doğru olduğunu ve internet bağlantınızı kontrol edip yeniden deneyin."},
        {"error", false, "en", "STILL OFFLINE",
         "Check that the server address is correct and that you are connected to the internet, then try again."},
        {"unknown", false, "en", "STILL OFFLINE",
         "Check that the server address is correct and that you are connected to the internet, then try again."},
    };
    for (const Case& c : cases) {
        // The language is set for each row before any text is built, so a row does not depend on
        // the language the previous one left behind.
        LanguageManager::instance().set_language(QString::fromLatin1(c.lang));
        const FlyoutTexts look = flyout_texts_for(state(c.status, c.banned, true), QStringLiteral("Bilinmiyor"));
        // The look comes from the popover texts just built instead of being written in the table,
        // so the path from status to look to failure text is checked as one chain.
        const TestResultTexts failed = test_result_texts(false, look.look, QString());
        const TestResultTexts with_message = test_result_texts(false, look.look, QStringLiteral("HTTP 502"));
        EXPECT_EQ(failed.detail, QString::fromUtf8(c.detail)) << c.status << " " << c.lang;
        EXPECT_EQ(with_message.detail, failed.detail) << c.status;
        EXPECT_EQ(with_message.tip, QStringLiteral("HTTP 502")) << c.status;
        if (c.banned) {
            EXPECT_EQ(look.tip, t(QStringLiteral("banner_solution_tip"))) << c.lang;
            EXPECT_TRUE(failed.tip.contains(QStringLiteral("VPN")));
            // Leaves before the checks that read the row's tip, which is null for the banned rows.
            continue;
        }
        EXPECT_EQ(look.tip, QString::fromUtf8(c.tip)) << c.status << " " << c.lang;
        EXPECT_EQ(failed.tip, QString::fromUtf8(c.tip)) << c.status << " " << c.lang;
        EXPECT_FALSE(failed.tip.contains(QStringLiteral("VPN"))) << c.status;
        // With no message the toast repeats the popover's tip, so both give the same advice for a
        // failure that is not a ban.
        EXPECT_EQ(test_result_toast(false, QString::fromLatin1(c.status), QString()), failed.tip) << c.status;
    }
}

// The popover is centred under the badge and then kept inside margins: 16 px at the left, right
// and bottom, 30 px at the top. For the first badge, x is 400 + 60 - 260 = 200 and y is 150 + 26 +
// 10 = 186, and neither needs moving.
TEST(ConnectionLooks, PopoverHangsUnderTheBadgeInsideTheWindow) {
    const QSize size(520, 400);
    // QRect counts its right and bottom edges as the last pixel inside, so right is 100 + 1420 - 1
    // = 1519. The expected positions below rest on that, and a plain left + width would be one
    // pixel off.
    const QRect window(100, 50, 1420, 880);  // right 1519, bottom 929
    struct Case {
        QRect badge;
        QPoint pos;
    } cases[] = {
        {QRect(400, 150, 120, 26), QPoint(400 + 60 - 260, 186)},  // centred 10 px below
        {QRect(110, 150, 100, 26), QPoint(116, 186)},             // pushed off the left edge
        {QRect(1450, 150, 60, 26), QPoint(1519 - 520 - 16, 186)}, // off the right edge
        {QRect(400, 600, 120, 26), QPoint(200, 929 - 400 - 16)},  // off the bottom
        {QRect(400, 0, 120, 26), QPoint(200, 80)},                // 30 px from the top
    };
    // The third badge would centre at 1450 + 30 - 260 = 1220, beyond the limit of 1519 - 520 - 16
    // = 983, so it is pulled back to 983. The fourth would hang at y 636, past 513, and moves up
    // over its own badge.
    for (const auto& c : cases) EXPECT_EQ(flyout_position(c.badge, size, window), c.pos);
    // An empty range takes its lower bound.
    EXPECT_EQ(flyout_position(QRect(0, 0, 10, 10), size, QRect(0, 0, 300, 300)), QPoint(16, 30));
}

TEST(CacheStatusBadge, ModesTextsAndSize) {
    test::ScopedAppDir dir;
    QWidget host;
    // Declared after its parent on purpose: locals are destroyed in reverse order, so the badge
    // detaches from the host before the host deletes its remaining children.
    CacheStatusBadge badge(&host);
    host.show();
    EXPECT_EQ(badge.mode(), QStringLiteral("online"));
    // isHidden() reads the widget's own flag, whereas isVisible() would also depend on its
    // parents.
    EXPECT_TRUE(badge.isHidden());
    // An unknown mode such as "anything" is treated as the cache mode, so it shows the badge
    // instead of hiding it.
    struct Case {
        const char* mode;
        const char* key;
        bool shown;
    } cases[] = {{"ip_banned", "status_ip_banned", true},
                 {"offline_cache", "status_offline_cache", true},
                 {"anything", "status_offline_cache", true},
                 {"online", "status_online", false}};
    for (const auto& c : cases) {
        badge.set_status(QString::fromLatin1(c.mode));
        EXPECT_EQ(badge.text(), t(QString::fromLatin1(c.key)));
        EXPECT_EQ(!badge.isHidden(), c.shown) << c.mode;
        EXPECT_EQ(badge.height(), 26);
        // The width is the text's advance plus 38 px, but at least 95. It is worked out with the
        // badge's own font, since glyph widths differ between platforms and a fixed number would
        // not hold.
        EXPECT_EQ(badge.width(),
                  std::max(95, QFontMetrics(CacheStatusBadge::badge_font()).horizontalAdvance(badge.text()) + 38));
    }
    // Amber for the cache and banned states, emerald online; the hover look is stronger.
    const BadgeColors banned = badge_colors_for(QStringLiteral("ip_banned"));
    const BadgeColors online = badge_colors_for(QStringLiteral("online"));
    const BadgeColors cache = badge_colors_for(QStringLiteral("offline_cache"));
    // One telling channel is enough to tell the colours apart: strong red for the amber of a ban,
    // green for online.
    EXPECT_EQ(banned.fill_rgb[0], 245);
    EXPECT_EQ(online.fill_rgb[1], 185);
    EXPECT_EQ(cache.fill_alpha, 22);
    EXPECT_GT(cache.fill_alpha_hover, cache.fill_alpha);

    // The last row of the table left the badge hidden, so it is shown again before the clicks.
    badge.set_status(QStringLiteral("ip_banned"));
    QSignalSpy clicks(&badge, &CacheStatusBadge::clicked);
    // The right click comes first so that the count must still be 0; the left click then has to
    // bring it to exactly 1.
    QTest::mouseClick(&badge, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(VectorRetryButton, WidthLoadingAndSpinner) {
    test::ScopedAppDir dir;
    VectorRetryButton btn(QStringLiteral("Test"));
    EXPECT_EQ(btn.width(), 160);
    EXPECT_EQ(btn.height(), 38);
    // Sixty wide letters push the text well past the 160 px minimum, so the width follows the
    // formula of text advance plus 56 px instead of the minimum.
    const QString long_text(60, QLatin1Char('W'));
    btn.setText(long_text);
    EXPECT_EQ(btn.width(), QFontMetrics(VectorRetryButton::button_font()).horizontalAdvance(long_text) + 56);

    btn.set_loading(true, QStringLiteral("Test Ediliyor..."));
    EXPECT_FALSE(btn.isEnabled());
    EXPECT_TRUE(btn.is_loading());
    EXPECT_EQ(btn.text(), QStringLiteral("Test Ediliyor..."));
    // The spinner turns with time, so the event loop has to run. Only a threshold is checked,
    // because the exact angle at a given moment depends on timing.
    ASSERT_TRUE(test::wait_until([&btn] { return btn.angle() >= 20; }, 2000));
    btn.set_loading(false);
    EXPECT_TRUE(btn.isEnabled());
    EXPECT_FALSE(btn.is_loading());
    // Ending the loading state also resets the angle, so the next spin starts from 0 and not from
    // where this one stopped.
    EXPECT_EQ(btn.angle(), 0);
    EXPECT_EQ(btn.text(), QStringLiteral("Test Ediliyor..."));  // no text given: kept
}

TEST(AlertShieldVectorIcon, EachModePaintsItsOwnIcon) {
    AlertShieldVectorIcon icon;
    EXPECT_EQ(icon.size(), QSize(42, 42));
    EXPECT_EQ(icon.mode(), QStringLiteral("ip_banned"));
    QImage images[3];
    const char* modes[] = {"online", "ip_banned", "offline"};
    // One icon is switched through the modes, so the test also shows that a mode change alters
    // what is painted. The array order matters below: index 2 is the offline picture.
    for (int i = 0; i < 3; ++i) {
        icon.set_mode(QString::fromLatin1(modes[i]));
        images[i] = grab_image(icon);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_NE(images[0], images[2]);
    // The offline look is amber at the disc's rim.
    const QColor rim = images[2].pixelColor(21, 3);
    // The sample lies on the middle column of the 42 px icon, 3 px from the top. Comparing red
    // with blue allows for blending at the edge, which an exact colour would not.
    EXPECT_GT(rim.red(), rim.blue());
}

// ---- the popover on the window -------------------------------------------------------------

namespace {

// Fixture for tests that need the real window together with a client state they choose. Tests call
// build_in_state() first and then open_flyout(), since the popover takes its look from the state
// that was forced.
class StatusWindowTest : public test::MainWindowTest {
protected:
    // Builds the window, lets its first requests end, then puts the client in
    // |s|. An answer still under way would set the state back (a 200 marks the
    // client online), so the state is forced only once the first list has
    // reached the hero and nothing the window or its home page started is
    // still to answer or waiting to start, with no event handled in between.
    void build_in_state(const ConnectionState& s) {
        build_shown();
        ASSERT_TRUE(test::wait_until([this] { return !win->details()->current_item().is_null() && quiet(); }, 8000));
        ASSERT_TRUE(home_settled());
        // Waits for quiet a second time, because letting the home page settle may have started
        // more work whose answer would overwrite the forced state.
        ASSERT_TRUE(test::wait_until([this] { return quiet(); }, 8000));
        api->set_connection_state_for_tests(s);
        // Setting the state only changes the client; this call carries it to the badge.
        win->sync_network_status();
    }

    // True when no source of a late answer is busy: the window's tasks, the details fill, the home
    // page's background work and the global thread pool. A home page that does not exist yet
    // counts as not quiet, and that test also guards the call on it.
    bool quiet() {
        return win->active_task_count() == 0 && !win->details()->fill_pending() && win->home_page() &&
               win->home_page()->background_idle() && QThreadPool::globalInstance()->activeThreadCount() == 0;
    }

    // Opens by way of the toggle, so it must be called while no popover is open; otherwise it
    // would start closing that one. The result is null if no popover came up, which the tests
    // assert before using it. The close delay after a success is cut to 150 ms to keep the tests
    // short.
    OfflineWarningFlyout* open_flyout() {
        win->toggle_offline_banner();
        auto* f = qobject_cast<OfflineWarningFlyout*>(win->network_flyout_for_tests());
        if (f) f->set_success_close_ms_for_tests(150);
        return f;
    }
};

}  // namespace

TEST_F(StatusWindowTest, BannedPanelThatComesBack) {
    build_in_state(state("ip_banned", true, true, 403));
    EXPECT_FALSE(win->network_badge_for_tests()->isHidden());
    EXPECT_EQ(win->network_badge_for_tests()->mode(), QStringLiteral("ip_banned"));

    OfflineWarningFlyout* flyout = open_flyout();
    ASSERT_NE(flyout, nullptr);
    EXPECT_TRUE(flyout->isVisible());
    EXPECT_EQ(flyout->look(), FlyoutLook::Banned);
    EXPECT_EQ(flyout->badge_label_for_tests()->text(), QStringLiteral("IP ENGELİ TESPİT EDİLDİ"));
    EXPECT_EQ(flyout->status_detail_label_for_tests()->text(), QStringLiteral("HTTP 403 • IP BANNED"));
    EXPECT_EQ(flyout->icon_for_tests()->mode(), QStringLiteral("ip_banned"));
    EXPECT_EQ(flyout->width(), 520);

    // Sign-in requests carry an empty action. The count is taken before the click, so one press
    // can be shown to send exactly one request.
    const int signins = panel.action_count("");
    QTest::mouseClick(flyout->retry_button_for_tests(), Qt::LeftButton);
    // Checked with no waiting in between: the click itself must put the button in its loading
    // state, before any answer could arrive.
    EXPECT_TRUE(flyout->retry_button_for_tests()->is_loading());
    EXPECT_EQ(flyout->retry_button_for_tests()->text(), t(QStringLiteral("banner_btn_testing")));

    ASSERT_TRUE(test::wait_until([&] { return !flyout->retry_button_for_tests()->is_loading(); }, 8000));
    EXPECT_EQ(panel.action_count(""), signins + 1);
    EXPECT_EQ(flyout->badge_label_for_tests()->text(), QStringLiteral("BAĞLANTI BAŞARILI!"));
    EXPECT_EQ(flyout->status_detail_label_for_tests()->text(), QStringLiteral("ÇEVRİMİÇİ"));
    EXPECT_EQ(flyout->look(), FlyoutLook::Online);
    // The card has to be restyled in green as well; changing the look value alone would leave the
    // banned colours on screen.
    EXPECT_TRUE(flyout->card_for_tests()->styleSheet().contains(QStringLiteral("rgba(16, 185, 129, 0.38)")));
    // The button keeps its last text when loading ends without a new one, so the popover has to
    // put the retry label back itself.
    EXPECT_EQ(flyout->retry_button_for_tests()->text(), t(QStringLiteral("banner_btn_retry")));
    EXPECT_TRUE(win->network_badge_for_tests()->isHidden());
    EXPECT_EQ(win->player()->osd_toast()->text(), t(QStringLiteral("toast_connection_success")));
    EXPECT_TRUE(win->player()->osd_toast()->isVisible());  // also while the player page is not on show
    EXPECT_NE(win->main_stack_for_tests()->currentWidget(), static_cast<QWidget*>(win->player()->video_page()));

    // It closes by itself after the success.
    QSignalSpy dismissed(flyout, &OfflineWarningFlyout::dismissed);
    // The spy was attached before events ran again, so the dismissal, which waits on the 150 ms
    // delay, cannot slip by uncounted.
    ASSERT_TRUE(test::wait_until([&] { return dismissed.count() == 1; }, 3000));
    EXPECT_FALSE(flyout->isVisible());
}

TEST_F(StatusWindowTest, PanelThatStaysDown) {
    build_in_state(state("offline_cache", false, true));
    // The 300 ms limit is far below the 1500 ms by which the panel holds back its sign-in answer,
    // so the test ends in a time-out instead of a slow success.
    api->set_timeouts_for_tests({3000, 300, 3000});
    panel.fail_action("", test::PanelFailure::delayed(1500));

    OfflineWarningFlyout* flyout = open_flyout();
    ASSERT_NE(flyout, nullptr);
    EXPECT_EQ(flyout->look(), FlyoutLook::Offline);
    EXPECT_EQ(flyout->icon_for_tests()->mode(), QStringLiteral("offline"));
    QTest::mouseClick(flyout->retry_button_for_tests(), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until([&] { return !flyout->retry_button_for_tests()->is_loading(); }, 8000));

    const QString timeout = QStringLiteral("Sunucuya erişilemiyor (Zaman aşımı / Bağlantı hatası).");
    EXPECT_EQ(flyout->status_detail_label_for_tests()->text(), QStringLiteral("HÂLÂ ÇEVRİMDIŞI"));  // not a ban
    // The message is compared through the label's plain_text property instead of its displayed
    // text.
    EXPECT_EQ(flyout->tip_label_for_tests()->property("plain_text").toString(), timeout);
    // With no ban the toast repeats the message of the failed test, the same text as the popover's
    // tip.
    EXPECT_EQ(win->player()->osd_toast()->text(), timeout);
    EXPECT_FALSE(win->network_badge_for_tests()->isHidden());
    EXPECT_TRUE(flyout->isVisible());  // no automatic close after a failure

    // Still banned: the toast says so.
    panel.fail_action("", test::PanelFailure::status_code(403, "Forbidden"));
    // The same popover is tested again, now against a 403. The client moves from offline to
    // banned, and badge, look and detail must all follow while the popover stays open.
    QTest::mouseClick(flyout->retry_button_for_tests(), Qt::LeftButton);
    ASSERT_TRUE(test::wait_until([&] { return !flyout->retry_button_for_tests()->is_loading(); }, 8000));
    EXPECT_EQ(win->player()->osd_toast()->text(), t(QStringLiteral("toast_still_banned")));
    EXPECT_EQ(win->network_badge_for_tests()->mode(), QStringLiteral("ip_banned"));
    EXPECT_EQ(flyout->look(), FlyoutLook::Banned);
    EXPECT_EQ(flyout->status_detail_label_for_tests()->text(), QStringLiteral("HÂLÂ ENGELLİ"));
}

TEST_F(StatusWindowTest, BadgeClicksAndPressesOutside) {
    build_in_state(state("offline_cache", false, true));
    OfflineWarningFlyout* first = open_flyout();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isVisible());

    // A second click on the badge closes it; a third during the close does nothing.
    win->toggle_offline_banner();
    // The close takes a while, so the popover still exists here and only reports that it is
    // closing.
    EXPECT_TRUE(first->is_closing());
    win->toggle_offline_banner();
    // The same pointer shows that the click during the close neither built a second popover nor
    // dropped the first.
    EXPECT_EQ(win->network_flyout_for_tests(), first);
    ASSERT_TRUE(test::wait_until([&] { return !first->isVisible(); }, 2000));

    // Once closed, a click builds a fresh one.
    OfflineWarningFlyout* second = open_flyout();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_TRUE(second->isVisible());

    // A press elsewhere closes it and still reaches its target.
    QWidget* target = win->sidebar_for_tests();
    const QPoint where(10, target->height() - 10);
    // Guards the test's own setup: if the popover covered this point, the press would not count as
    // one outside it. Both sides are in screen coordinates.
    ASSERT_FALSE(second->frameGeometry().contains(target->mapToGlobal(where)));
    PressCounter counter;
    target->installEventFilter(&counter);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, where);
    EXPECT_TRUE(second->is_closing());
    // Exactly one press means that closing the popover neither swallowed the event nor delivered
    // it twice.
    EXPECT_EQ(counter.presses, 1);
    // The counter is local while the sidebar belongs to the window, so the filter is taken off
    // before the counter goes out of scope.
    target->removeEventFilter(&counter);
}

TEST_F(StatusWindowTest, ServerErrorKeepsTheBadgeHiddenWhileThePopoverSaysOffline) {
    // Neither flag is set, so the badge mode comes out as "online" and the badge hides. The
    // popover can still be opened through the toggle and judges the status on its own.
    build_in_state(state("server_error", false, false, 500));
    EXPECT_TRUE(win->network_badge_for_tests()->isHidden());
    OfflineWarningFlyout* flyout = open_flyout();
    ASSERT_NE(flyout, nullptr);
    EXPECT_EQ(flyout->look(), FlyoutLook::Offline);
    EXPECT_EQ(flyout->badge_label_for_tests()->text(), QStringLiteral("ÇEVRİMDIŞI ÖNBELLEK"));
}

TEST_F(StatusWindowTest, SuccessInTheSearchViewReloadsNothing) {
    build_in_state(state("ip_banned", true, true, 403));
    win->switch_mode(QStringLiteral("search"));
    settle();
    // Requests started by the change of mode must end before the baseline is taken, or they would
    // look like a reload caused by the retry.
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0; }, 8000));
    // Adds up the category and list requests for films, series and live channels. The sign-in is
    // left out because the retry has to send that one itself.
    auto catalogue_requests = [this] {
        int n = 0;
        for (const char* a : {"get_vod_categories", "get_series_categories", "get_live_categories", "get_vod_streams",
                              "get_series", "get_live_streams"})
            n += panel.action_count(a);
        return n;
    };
    const int before = catalogue_requests();
    // Runs the test directly on the window with no popover open, so the toast text is what tells
    // that it has finished.
    win->retry_connection();
    ASSERT_TRUE(test::wait_until(
        [this] { return win->player()->osd_toast()->text() == t(QStringLiteral("toast_connection_success")); }, 8000));
    // Leaves time after the toast for a reload to start; comparing at once could miss one that was
    // only just queued.
    QTest::qWait(100);
    EXPECT_EQ(catalogue_requests(), before);
    EXPECT_TRUE(win->network_badge_for_tests()->isHidden());
}

// The player asks for a fresh check of the panel to name its state in a
// stream's failure message. The answer always comes, once, and the badge
// follows it: the test's own answer, or, when the test fails on the pool
// (it raised), the client's state as the test left it.
TEST_F(StatusWindowTest, PlayersPanelCheckAnswersOnceEvenWhenTheTestFails) {
    struct Case {
        const char* what;
        bool test_raises;
        const char* answered_status;
        bool badge_shown;
        const char* badge_mode;  // while shown
    };
    const Case cases[] = {
        {"the panel answers the test", false, "online", false, ""},
        {"the test raises after it marked the client banned", true, "ip_banned", true, "ip_banned"},
    };
    build_in_state(state("offline_cache", false, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same offline state, because the one before left the client
        // online. The mode asserted below differs from both expected outcomes, so a badge that
        // never changed cannot pass.
        api->set_connection_state_for_tests(state("offline_cache", false, true));
        win->sync_network_status();
        ASSERT_EQ(win->network_badge_for_tests()->mode(), QStringLiteral("offline_cache"));
        if (c.test_raises) {
            win->player()->set_connection_test_for_tests([](XtreamAPI& client) {
                // The state is changed before the throw, so the answer can only be right if it is
                // read from the client after the failure. The state from before the check would
                // still say offline.
                client.set_connection_state_for_tests(state("ip_banned", true, true, 403));
                throw std::runtime_error("connection test failed");
            });
        } else {
            // Null removes the replacement, so the ordinary connection test runs against the
            // fixture's panel.
            win->player()->set_connection_test_for_tests(nullptr);
        }

        // Collects every answer instead of keeping the last one, so that a repeated callback shows
        // up in the size.
        std::vector<ConnectionState> answers;
        win->player()->host()->check_connection([&](const ConnectionState& s) { answers.push_back(s); });
        // Waiting for the tasks as well as the first answer gives a second one the chance to
        // arrive. It also keeps the vector alive while the callback that refers to it may still
        // run.
        ASSERT_TRUE(test::wait_until([&] { return !answers.empty() && win->active_task_count() == 0; }, 8000));
        // Delivers events that are still queued, so a late duplicate is counted before the size is
        // checked.
        QApplication::processEvents();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].connection_status, QString::fromLatin1(c.answered_status));
        EXPECT_EQ(!win->network_badge_for_tests()->isHidden(), c.badge_shown);
        if (c.badge_shown) EXPECT_EQ(win->network_badge_for_tests()->mode(), QString::fromLatin1(c.badge_mode));
    }
}
