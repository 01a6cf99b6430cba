// The control bar and the player's keys inside the main window, on a real
// film served by the fake panel: the bar's rows and tips as built, keys sent
// to the player page (play, mute, volume, seek, restart, full screen and the
// Esc order), keys typed into a search field, an open dialog's own keys (the
// settings window over the film, the film pop-up), the buttons and the wheel
// over the time line, the track menus from the bar.
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "home/popup/movie_detail_modal.h"
#include "home/popup/movie_modal_widgets.h"
#include "player/control_bar.h"
#include "player/controls_autohide.h"
#include "player/playback_controller.h"
#include "player/player_buttons.h"
#include "player/player_state.h"
#include "player/player_widgets.h"
#include "player/vlc_engine.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "support/media_fixtures.h"
#include "support/when_modal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

class PlayerControlsTest : public test::MediaWindowTest {
protected:
    static void SetUpTestSuite() {
        make_media([](const QTemporaryDir& folder) { return test::make_faststart_mp4(folder.filePath("film.mp4"), 6); });
    }
    void SetUp() override {
        MediaWindowTest::SetUp();
        if (HasFatalFailure()) return;
        panel.add_stream_file("movie", "5002", "mp4", media_path("film.mp4"), "video/mp4");
    }
    void play_film() {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(ordered_json{
                                      {"type", "vod"}, {"id", 5002}, {"name", "Hızlı Takip"}, {"ext", "mp4"}}));
        win->on_item_double_clicked(&row);
        ASSERT_TRUE(wait_until(
            [this] { return win->player()->engine()->is_playing() && win->player()->engine()->length() > 0; }, 8000));
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(win->player()->video_page(), static_cast<Qt::Key>(k), mods);
    }
    static int x_of(QWidget* w, QWidget* bar) { return w->mapTo(bar, QPoint(0, 0)).x(); }
};


}  // namespace

// The page renders what the controller publishes: each change of the
// player's state reaches the widget that shows it, and a message cleared in
// the state leaves the video.
TEST_F(PlayerControlsTest, TheBarsShowWhatThePlayerStatePublishes) {
    MainWindow* w = build_shown();
    PlayerState* state = w->player()->player_state();
    const PlayerControlWidgets& c = w->player()->controls();
    PlayerOsdToast* osd = w->player()->osd_toast();

    state->set_title(QStringLiteral("Kuzey Rüzgarı"));
    EXPECT_EQ(w->player()->header().header_title_label->text(), QStringLiteral("Kuzey Rüzgarı"));
    state->set_playing(true);
    EXPECT_TRUE(c.vector_play_btn->is_playing());
    state->set_time_text(QStringLiteral("12:34"));
    state->set_length_text(QStringLiteral("40:00"));
    EXPECT_EQ(c.time_label_cur->text(), QStringLiteral("12:34"));
    EXPECT_EQ(c.time_label_dur->text(), QStringLiteral("40:00"));
    state->set_position(0.25);
    EXPECT_DOUBLE_EQ(c.seek_bar->value(), 0.25);
    state->set_volume(0.3);
    EXPECT_DOUBLE_EQ(c.volume_bar->value(), 0.3);

    state->set_picture_size(QSize(1920, 800));
    EXPECT_FALSE(c.res_badge->isHidden());
    EXPECT_EQ(c.res_badge->text(), QStringLiteral("1080p FHD"));
    state->set_picture_size(QSize());
    EXPECT_TRUE(c.res_badge->isHidden());

    EpisodeNavState nav;
    nav.shown = true;
    nav.next_enabled = true;
    nav.next_tip = QStringLiteral("2. Bölüm");
    state->set_episode_nav(nav);
    EXPECT_FALSE(c.next_ep_btn->isHidden());
    EXPECT_TRUE(c.next_ep_btn->isEnabled());
    EXPECT_FALSE(c.prev_ep_btn->isEnabled());
    EXPECT_EQ(c.next_ep_btn->tip_text(), QStringLiteral("2. Bölüm"));
    state->set_episode_nav(EpisodeNavState{});
    EXPECT_TRUE(c.next_ep_btn->isHidden());

    state->set_failure_text(QStringLiteral("Yayın açılamadı"));
    EXPECT_EQ(osd->notice(), QStringLiteral("Yayın açılamadı"));
    state->set_failure_text(QString());
    EXPECT_TRUE(osd->notice().isEmpty());
    state->set_waiting_text(QStringLiteral("Arabelleğe alınıyor..."));
    EXPECT_TRUE(osd->waiting());
    state->set_waiting_text(QString());
    EXPECT_FALSE(osd->waiting());
}

TEST_F(PlayerControlsTest, ControlBarAsBuilt) {
    settings().set(QStringLiteral("audio.volume"), 57);
    MainWindow* w = build_shown();
    FrostedHUDBar* bar = w->player()->controls().controls_widget;
    EXPECT_EQ(bar->objectName(), QStringLiteral("PlayerControlBar"));
    EXPECT_EQ(w->player()->header().header_bar->objectName(), QStringLiteral("PlayerHeaderBar"));
    EXPECT_EQ(w->player()->header().header_title_label->objectName(), QStringLiteral("PlayerHeaderTitle"));
    EXPECT_EQ(w->player()->header().header_title_label->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar->height(), 108);
    EXPECT_EQ(w->player()->controls().volume_bar->width(), 84);
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), 0.57);
    EXPECT_TRUE(w->player()->controls().seek_bar->is_time_bar());
    EXPECT_TRUE(w->player()->controls().volume_bar->is_volume_bar());
    EXPECT_TRUE(w->player()->controls().res_badge->isHidden());
    EXPECT_TRUE(w->player()->controls().live_badge->isHidden());
    // The table's text in the interface language (Turkish here).
    EXPECT_EQ(w->player()->controls().live_badge->text(), QString::fromUtf8("● CANLI"));
    EXPECT_TRUE(w->player()->controls().prev_ep_btn->isHidden());
    EXPECT_TRUE(w->player()->controls().next_ep_btn->isHidden());
    EXPECT_EQ(w->player()->controls().restart_btn->tip_text(), QString::fromUtf8("Baştan Başla (R)"));
    EXPECT_EQ(w->player()->controls().r30_btn->tip_text(), QStringLiteral("30 saniye geri"));
    EXPECT_EQ(w->player()->controls().f10_btn->tip_text(), QStringLiteral("10 saniye ileri"));
    EXPECT_EQ(w->player()->controls().sub_btn->tip_text(), QStringLiteral("Altyazılar"));
    EXPECT_EQ(w->player()->controls().audio_track_btn->tip_text(), QStringLiteral("Ses & Parçalar"));
    EXPECT_EQ(w->player()->controls().aspect_btn->tip_text(), QString::fromUtf8("En-Boy Oranı"));
    EXPECT_EQ(w->player()->controls().fullscreen_btn->tip_text(), QStringLiteral("Tam Ekran (F)"));
    EXPECT_EQ(w->player()->controls().fullscreen_btn->icon_type(), QStringLiteral("fullscreen"));

    bar->resize(1400, 108);
    bar->layout()->activate();
    for (QWidget* child : bar->findChildren<QWidget*>())
        if (child->layout()) child->layout()->activate();
    // Left to right: restart | 30 10 play 10 30 (centred) | tracks, volume, full screen.
    const QList<QWidget*> order{w->player()->controls().restart_btn,     w->player()->controls().r30_btn,
                                w->player()->controls().r10_btn,         w->player()->controls().vector_play_btn,
                                w->player()->controls().f10_btn,         w->player()->controls().f30_btn,
                                w->player()->controls().sub_btn,         w->player()->controls().audio_track_btn,
                                w->player()->controls().aspect_btn,      w->player()->controls().speed_btn,
                                w->player()->controls().volume_icon_btn, w->player()->controls().volume_bar,
                                w->player()->controls().fullscreen_btn};
    for (int i = 1; i < order.size(); ++i) EXPECT_LT(x_of(order[i - 1], bar), x_of(order[i], bar)) << i;
    const int play_centre =
        x_of(w->player()->controls().vector_play_btn, bar) + w->player()->controls().vector_play_btn->width() / 2;
    EXPECT_NEAR(play_centre, 700, 2);
    EXPECT_EQ(x_of(w->player()->controls().fullscreen_btn, bar) + w->player()->controls().fullscreen_btn->width(),
              1400 - 28);
    EXPECT_EQ(x_of(w->player()->controls().fullscreen_btn, bar) - (x_of(w->player()->controls().volume_bar, bar) + 84),
              12 + 6);
    EXPECT_EQ(x_of(w->player()->controls().restart_btn, bar), 28);
}

TEST_F(PlayerControlsTest, KeysDriveThePlayerWhereverTheFocusIs) {
    MainWindow* w = build_shown();
    play_film();
    PlaybackEngine* e = w->player()->controller()->engine();

    key(Qt::Key_Space);
    EXPECT_TRUE(wait_until([&] { return e->state() == EngineState::Paused; }, 3000));
    EXPECT_FALSE(w->player()->controls().vector_play_btn->is_playing());
    key(Qt::Key_Space);
    EXPECT_TRUE(wait_until([&] { return e->is_playing(); }, 3000));

    w->player()->controls().volume_bar->setValue(0.57);  // as a drag leaves it
    w->player()->volume_bar_changed(0.57);
    key(Qt::Key_M);
    EXPECT_TRUE(w->player()->is_muted());
    EXPECT_TRUE(w->player()->controls().volume_icon_btn->is_muted());
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), 0.0);
    key(Qt::Key_M);
    EXPECT_FALSE(w->player()->is_muted());
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), 0.57);
    key(Qt::Key_Up);
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 62);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 52);

    const qint64 length = e->length();
    key(Qt::Key_Right);
    ASSERT_TRUE(w->player()->controller()->pending_seek_target_ms());
    EXPECT_EQ(*w->player()->controller()->pending_seek_target_ms(), length);  // +10 s clamped to a 6 s film
    key(Qt::Key_Left, Qt::ShiftModifier);  // no previous episode: a 10 s step back
    EXPECT_EQ(*w->player()->controller()->pending_seek_target_ms(), std::max<qint64>(0, length - 10000));
    key(Qt::Key_R);  // the window's own handler
    EXPECT_EQ(*w->player()->controller()->pending_seek_target_ms(), 0);

    // F into full screen; the first Esc leaves full screen only, the second the player.
    key(Qt::Key_F);
    EXPECT_TRUE(w->player()->is_fullscreen());
    EXPECT_EQ(w->player()->controls().fullscreen_btn->icon_type(), QStringLiteral("exit_fullscreen"));
    EXPECT_EQ(w->player()->controls().fullscreen_btn->tip_text(), QString::fromUtf8("Tam Ekrandan Çık (ESC / F)"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(w->player()->is_fullscreen());
    EXPECT_EQ(w->player()->controls().fullscreen_btn->icon_type(), QStringLiteral("fullscreen"));
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());
    key(Qt::Key_Escape);
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
    EXPECT_FALSE(e->is_playing());
}

TEST_F(PlayerControlsTest, TypedLettersStayInTextFieldsAndF11WorksEverywhere) {
    MainWindow* w = build();
    w->show();  // on screen and active, so that the field really holds the focus
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->switch_mode(QStringLiteral("vod"));
    settle();
    w->search()->search_input()->setFocus();
    // The window's focus widget: another test program on a shared X server
    // may take activation, and the application's focus with it.
    ASSERT_TRUE(wait_until([&] { return w->focusWidget() == w->search()->search_input(); }, 2000));
    QTest::keyClick(w->search()->search_input(), Qt::Key_F);
    EXPECT_EQ(w->search()->search_input()->text(), QStringLiteral("f"));
    EXPECT_FALSE(w->player()->is_fullscreen());
    QTest::keyClick(w->search()->search_input(), Qt::Key_F11);
    EXPECT_FALSE(w->player()->is_fullscreen());
    QTest::keyClick(w->search()->search_input(), Qt::Key_Escape);  // clears the field and drops its focus
    EXPECT_TRUE(w->search()->search_input()->text().isEmpty());
    EXPECT_FALSE(w->search()->search_input()->hasFocus());
    QTest::keyClick(w->browse_page_for_tests(), Qt::Key_F11);
    EXPECT_TRUE(w->player()->is_fullscreen());
    QTest::keyClick(w->browse_page_for_tests(), Qt::Key_Escape);
    EXPECT_FALSE(w->player()->is_fullscreen());
}

TEST_F(PlayerControlsTest, AnOpenDialogGetsItsOwnEscape) {
    MainWindow* w = build_shown();
    play_film();
    w->player()->toggle_fullscreen();
    QDialog dialog(w);
    dialog.open();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeModalWidget() == &dialog; }, 2000));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(w->player()->is_fullscreen());  // the player kept its full screen
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());
}

// The settings window opened over a paused film keeps its keys: Space
// presses its focused button, the player's other keys stay with it and Esc
// closes it; once it is closed the keys drive the player again.
TEST_F(PlayerControlsTest, TheSettingsWindowOverTheFilmKeepsItsKeys) {
    MainWindow* w = build_shown();
    play_film();
    PlaybackEngine* e = w->player()->controller()->engine();
    key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return e->state() == EngineState::Paused; }, 3000));
    const double volume = w->player()->controls().volume_bar->value();
    const std::optional<qint64> seek = w->player()->controller()->pending_seek_target_ms();

    bool ran = false;
    int page = -1;
    QStringList moved;  // the player's state a key changed
    bool open_after_esc = true;
    test::when_modal<ModernSettingsDialog>([&](ModernSettingsDialog* d) {
        ran = true;
        SettingsNavButton* nav = d->nav_buttons()[ModernSettingsDialog::PAGE_PLAYBACK];
        nav->setFocus();
        QTest::keyClick(nav, Qt::Key_Space);
        page = d->current_page();
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Up, Qt::Key_M, Qt::Key_F, Qt::Key_F11, Qt::Key_Right, Qt::Key_N,
                          Qt::Key_PageDown}) {
            QTest::keyClick(nav, k);
            if (w->player()->controls().vector_play_btn->is_playing()) moved << QStringLiteral("play");
            if (w->player()->controls().volume_bar->value() != volume) moved << QStringLiteral("volume");
            if (w->player()->is_muted()) moved << QStringLiteral("mute");
            if (w->player()->is_fullscreen()) moved << QStringLiteral("full screen");
            if (w->player()->controller()->pending_seek_target_ms() != seek) moved << QStringLiteral("seek");
        }
        QTest::keyClick(nav, Qt::Key_Escape);
        open_after_esc = d->isVisible();
        if (open_after_esc) d->reject();
    }, w);
    QTimer::singleShot(8000, w, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();  // never left hanging
    });
    w->open_settings_dialog(ModernSettingsDialog::PAGE_SUBTITLES);
    ASSERT_TRUE(ran) << "the settings window did not open";
    EXPECT_EQ(page, ModernSettingsDialog::PAGE_PLAYBACK) << "Space pressed the focused page button";
    EXPECT_TRUE(moved.isEmpty()) << moved.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(open_after_esc);
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());

    key(Qt::Key_Space);
    EXPECT_TRUE(w->player()->controls().vector_play_btn->is_playing());
    EXPECT_TRUE(wait_until([&] { return e->is_playing(); }, 3000));
}

// The film pop-up over the home page holds the window's keys as a dialog
// does: F11 leaves the window as it is and Esc still closes the pop-up.
TEST_F(PlayerControlsTest, TheFilmPopUpClosesOnItsEscAndLeavesF11ToTheWindow) {
    MainWindow* w = build_shown();
    ASSERT_TRUE(home_settled());
    w->home_page()->open_movie_modal(ordered_json{{"type", "vod"}, {"id", 5002}, {"name", "Hızlı Takip"}});
    MovieDetailModal* film = w->home_page()->movie_modal();
    ASSERT_TRUE(film && film->isVisible());
    QTest::keyClick(film->play_btn(), Qt::Key_F11);
    EXPECT_TRUE(w->player()->is_fullscreen()) << "F11 switches the window on any page";
    QTest::keyClick(film->play_btn(), Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return !film->isVisible(); }, 2000)) << "Esc closes the pop-up first";
    EXPECT_TRUE(w->player()->is_fullscreen());
    QTest::keyClick(w->main_stack_for_tests()->currentWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w->player()->is_fullscreen());
}

TEST_F(PlayerControlsTest, ButtonsAndTheWheelSeek) {
    MainWindow* w = build_shown();
    play_film();
    const qint64 length = w->player()->controller()->engine()->length();
    QTest::mouseClick(w->player()->controls().r30_btn, Qt::LeftButton);
    EXPECT_EQ(w->player()->controller()->pending_seek_target_ms(), 0);
    w->player()->controls().seek_bar->setValue(0.5);
    const QPoint at(100, 14);
    QWheelEvent up(at, w->player()->controls().seek_bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->player()->controls().seek_bar, &up);
    EXPECT_EQ(w->player()->controller()->pending_seek_target_ms(), static_cast<qint64>(0.55 * length));
    QTest::mouseClick(w->player()->controls().volume_icon_btn, Qt::LeftButton);
    EXPECT_TRUE(w->player()->is_muted());
    QTest::mouseClick(w->player()->controls().fullscreen_btn, Qt::LeftButton);
    EXPECT_TRUE(w->player()->is_fullscreen());
    QTest::mouseClick(w->player()->controls().fullscreen_btn, Qt::LeftButton);
    EXPECT_FALSE(w->player()->is_fullscreen());
    QTest::mouseClick(w->player()->controls().vector_play_btn, Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return w->player()->controller()->engine()->state() == EngineState::Paused; }, 3000));
}

// The speed button opens its menu over the playing film; the menu takes the
// arrow keys (the volume stays), and its entry sets the engine's rate.
TEST_F(PlayerControlsTest, TrackMenusOpenFromTheBarAndKeepTheirKeys) {
    MainWindow* w = build_shown();
    play_film();
    const double volume = w->player()->controls().volume_bar->value();
    QStringList texts;
    bool inside_ran = false;
    QTimer::singleShot(300, w, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        inside_ran = true;
        for (QAction* a : menu->actions()) texts << a->text();
        // Down four times from the top: 0.5, 0.75, 1, 1.25 -> 1.5 is the fifth.
        for (int i = 0; i < 5; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer::singleShot(3000, w, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();  // never left hanging
    });
    w->player()->controls().speed_btn->click();  // runs the menu until an entry is chosen
    ASSERT_TRUE(inside_ran) << "no menu opened";
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("0.5x Hız"), QString::fromUtf8("0.75x Hız"),
                                  QString::fromUtf8("1x Hız"), QString::fromUtf8("1.25x Hız"),
                                  QString::fromUtf8("1.5x Hız"), QString::fromUtf8("2x Hız")}));
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), volume) << "the arrow keys stayed in the menu";
    EXPECT_TRUE(wait_until([&] { return std::abs(w->player()->engine()->rate() - 1.5f) < 0.01f; }, 3000));
    EXPECT_DOUBLE_EQ(w->player()->controls().speed_btn->playback_rate(), 1.5);
    settings().set(QStringLiteral("player.playback_speed"), 1.0);

    // The subtitle menu of a film without subtitle tracks: the fixed entries.
    texts.clear();
    QTimer::singleShot(300, w, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        menu->close();
    });
    w->player()->controls().sub_btn->click();
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QString::fromUtf8("Altyazıyı Kapat"),
                                            QString::fromUtf8("Harici Altyazı Ekle (.srt, .vtt)...")}));
}

// The keyboard on the bars, as a table of key steps on the window: each key
// goes where a real one would (the open menu, else the player page), and the
// next step waits until the state it proves holds. The steps run from a timer
// so that they go on inside the menus' own event loops.
TEST_F(PlayerControlsTest, TabAndReturnReachTheBarsButtonsAndTheirMenus) {
    MainWindow* w = build_shown();
    play_film();
    const PlayerControlWidgets& c = w->player()->controls();
    PlaybackEngine* e = w->player()->controller()->engine();
    key(Qt::Key_Space);  // paused: the film does not end under the steps
    ASSERT_TRUE(wait_until([&] { return e->state() == EngineState::Paused; }, 3000));
    ASSERT_TRUE(c.keyboard);
    // A pointer that rests over the video (a move of it hands over to the
    // mouse), once the poll has seen it.
    const QPoint pointer = w->player()->video_page()->mapToGlobal(w->player()->video_page()->rect().center());
    w->player()->autohide()->set_pointer_source([pointer] { return pointer; });
    ASSERT_TRUE(wait_until([&] { return w->player()->autohide()->state().last_mouse_pos == pointer; }, 3000));

    auto ring_on = [&](PlayerPaintedButton* b) {
        return [&c, b] {
            return c.keyboard->current() == b && b->has_keyboard_ring() && c.controls_widget->isVisible();
        };
    };
    auto menu_on = [](const QString& text) {
        return [text] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->activeAction() && menu->activeAction()->text() == text;
        };
    };
    auto no_menu = [] { return QApplication::activePopupWidget() == nullptr; };
    auto on_player = [w] { return w->main_stack_for_tests()->currentWidget() == w->player()->video_page(); };
    const struct Step {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> reached;
    } steps[] = {
        {"tab: the ring on the header's back button", Qt::Key_Tab, Qt::NoModifier, ring_on(w->player()->header().top_back_btn)},
        {"tab: on to the restart button", Qt::Key_Tab, Qt::NoModifier, ring_on(c.restart_btn)},
        {"tab: the hidden episode buttons are skipped", Qt::Key_Tab, Qt::NoModifier, ring_on(c.r30_btn)},
        {"shift+tab: back", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(c.restart_btn)},
        {"shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(w->player()->header().top_back_btn)},
        {"shift+tab: round the start to the end", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(c.fullscreen_btn)},
        {"shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(c.volume_icon_btn)},
        {"shift+tab: the speed button", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(c.speed_btn)},
        {"return: its menu, on the speed in use", Qt::Key_Return, Qt::NoModifier, menu_on(QString::fromUtf8("1x Hız"))},
        {"down moves in the menu", Qt::Key_Down, Qt::NoModifier, menu_on(QString::fromUtf8("1.25x Hız"))},
        {"return chooses", Qt::Key_Return, Qt::NoModifier,
         [&] { return no_menu() && std::abs(w->player()->engine()->rate() - 1.25f) < 0.01f && ring_on(c.speed_btn)(); }},
        {"space opens it again", Qt::Key_Space, Qt::NoModifier, menu_on(QString::fromUtf8("1.25x Hız"))},
        {"esc closes the menu only", Qt::Key_Escape, Qt::NoModifier,
         [&] { return no_menu() && on_player() && ring_on(c.speed_btn)(); }},
        {"shift+tab: the aspect button", Qt::Key_Backtab, Qt::ShiftModifier, ring_on(c.aspect_btn)},
        {"esc takes the keyboard off the bars", Qt::Key_Escape, Qt::NoModifier,
         [&] { return !c.keyboard->active() && !c.aspect_btn->has_keyboard_ring() && on_player(); }},
        {"space plays again without the ring", Qt::Key_Space, Qt::NoModifier, [&] { return e->is_playing(); }},
        {"esc leaves the player", Qt::Key_Escape, Qt::NoModifier, [&] { return !on_player(); }},
    };
    const int count = static_cast<int>(sizeof(steps) / sizeof(steps[0]));
    int at = 0;
    bool sent = false;
    QElapsedTimer since;
    QString failed;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, w, [&] {
        if (at >= count || !failed.isEmpty()) return;
        const Step& step = steps[at];
        if (!sent) {
            QWidget* target = QApplication::activePopupWidget();
            if (!target) target = w->player()->video_page();
            QTest::keyClick(target, static_cast<Qt::Key>(step.key), step.mods);
            sent = true;
            since.start();
            return;
        }
        if (step.reached()) {
            ++at;
            sent = false;
        } else if (since.elapsed() > 5000) {
            failed = QString::fromUtf8(step.what);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();  // never left hanging
        }
    });
    driver.start();
    wait_until([&] { return at >= count || !failed.isEmpty(); }, 60000);
    driver.stop();
    EXPECT_TRUE(failed.isEmpty()) << "step not reached: " << failed.toStdString();
    EXPECT_EQ(at, count);
    settings().set(QStringLiteral("player.playback_speed"), 1.0);
}

// While the keyboard's ring is on a button the bars stay up over a playing
// film; a move of the pointer over the video hands over to the mouse (the
// ring goes), and the bars fade after their rest again.
TEST_F(PlayerControlsTest, TheBarsStayWhileTheKeyboardIsOnThem) {
    MainWindow* w = build_shown();
    play_film();
    const PlayerControlWidgets& c = w->player()->controls();
    ControlsAutoHide* hide = w->player()->autohide();
    double clock = 100.0;
    // Over the middle of the video, away from either bar.
    QPoint pointer = w->player()->video_page()->mapToGlobal(w->player()->video_page()->rect().center());
    hide->set_clock([&] { return clock; });
    hide->set_pointer_source([&] { return pointer; });
    hide->set_timeout_for_tests(3.0);
    hide->poll_global_mouse();  // the pointer's place is known
    key(Qt::Key_Tab);
    ASSERT_TRUE(c.keyboard->active());
    clock += 10.0;
    hide->poll_global_mouse();
    EXPECT_TRUE(hide->controls_visible()) << "the ring keeps the bars";
    pointer += QPoint(30, 0);
    hide->poll_global_mouse();
    EXPECT_FALSE(c.keyboard->active()) << "the pointer moved: the mouse takes over";
    clock += 10.0;
    hide->poll_global_mouse();
    EXPECT_FALSE(hide->controls_visible()) << "the bars rest and fade as before";
}

// The volume's bubble, shown by the volume keys, stands beside the time
// texts of the row above it and never covers the duration.
TEST_F(PlayerControlsTest, TheVolumeBubbleLeavesTheTimeVisible) {
    MainWindow* w = build_shown();
    play_film();
    const PlayerControlWidgets& c = w->player()->controls();
    // The resolution badge beside the duration, as the tick shows it for a
    // film whose picture size is known, and the thumb at the right end.
    c.res_badge->setText(QStringLiteral("SD"));
    c.res_badge->show();
    c.volume_bar->setValue(0.95);
    w->player()->volume_bar_changed(0.95);
    for (const int width : {1600, 1280, 1100}) {
        SCOPED_TRACE(width);
        w->resize(width, 760);
        ASSERT_TRUE(wait_until([&] { return c.controls_widget->width() == w->player()->video_page()->width(); }, 3000));
        key(Qt::Key_Up);
        ASSERT_TRUE(wait_until([&] { return c.volume_bar->bubble_visible(); }, 3000));
        const QRect bubble = c.volume_bar->preview_bubble_for_tests()->frameGeometry();
        const QRect time(c.time_label_dur->mapToGlobal(QPoint(0, 0)), c.time_label_dur->size());
        EXPECT_FALSE(bubble.intersects(time)) << "bubble " << bubble.x() << "," << bubble.y() << " time " << time.x()
                                              << "," << time.y();
        key(Qt::Key_Down);
    }
}
