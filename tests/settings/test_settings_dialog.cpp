// The settings window: building, navigation, every preference control writing
// its key, live subtitle calls, language change, logout, reload and dragging.
#include "settings_fixture.h"

#include "core/i18n.h"
#include "core/version.h"
#include "settings/language_card.h"
#include "settings/settings_controls.h"
#include "ui/confirm_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace orvu;
using orvu::test::RecordingHost;
using orvu::test::SettingsTest;
using orvu::test::wait_until;
using orvu::test::when_modal;

namespace {

using Dialog = ModernSettingsDialog;

// The host goes in as the parent widget, and the first constructor argument is null in every test
// here. The returned unique_ptr owns the dialog even when it has a Qt parent, so a test must
// declare its host before the dialog: the dialog is then destroyed first, and the parent does not
// delete it a second time.
std::unique_ptr<Dialog> make(QWidget* parent = nullptr, int page = 0) {
    return std::make_unique<Dialog>(nullptr, parent, page);
}

}  // namespace

TEST_F(SettingsTest, OpensOnTheGivenPageWithItsEntryMarked) {
    // Pages 0 and 8 are the two ends of the nine-page range. The dialog is new for each page, so
    // the marking comes from the constructor's page argument and not from a click.
    for (int page : {0, 1, 2, 8}) {
        auto d = make(nullptr, page);
        EXPECT_EQ(d->current_page(), page);
        ASSERT_EQ(d->nav_buttons().size(), 9);
        // Exactly one entry may be active. For page 2 the loop expects false, false, true and then
        // six times false.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(d->nav_buttons()[i]->is_active(), i == page) << page << " " << i;
        // The logout button is not among the nine navigation buttons, so the loop above does not
        // cover it.
        EXPECT_FALSE(d->logout_btn()->is_active());
        EXPECT_EQ(d->stack()->count(), 9);
    }
    auto d = make();
    EXPECT_EQ(d->size(), QSize(Dialog::WIDTH, Dialog::HEIGHT));
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    // The click is sent straight to the button, so the dialog need not be shown. It starts on page
    // 0, which is why entry 0 must lose its mark as entry 4 gains it.
    QTest::mouseClick(d->nav_buttons()[4], Qt::LeftButton);
    EXPECT_EQ(d->current_page(), 4);
    EXPECT_TRUE(d->nav_buttons()[4]->is_active());
    EXPECT_FALSE(d->nav_buttons()[0]->is_active());
}

// Every preference control, changed by the user, stores its key with its type.
TEST_F(SettingsTest, EachControlWritesItsKey) {
    // Declared outside the loop so that it outlives the dialogs that take it as parent.
    RecordingHost host;
    // The table of controls drives the test, so a new row is covered without a change here.
    // Settings are not reset between rounds: the fallback checks below also fail if an earlier
    // control has changed the key of a later one.
    for (const PreferenceControl& c : preference_controls()) {
        auto d = make(&host, c.page);
        QWidget* control = d->control_for(c.key);
        // An assertion rather than an expectation, since the branches below go on to use the
        // control; the streamed key tells which row failed.
        ASSERT_NE(control, nullptr) << c.key.toStdString();
        ordered_json expected;
        switch (c.kind) {
            case PreferenceKind::Switch: {
                auto* sw = d->switch_for(c.key);
                ASSERT_NE(sw, nullptr);
                EXPECT_EQ(sw->isChecked(), c.fallback.get<bool>()) << c.key.toStdString();
                // The press alone must flip the switch; no release is sent. A switch whose
                // fallback is true is therefore expected to store false at once.
                QTest::mousePress(sw, Qt::LeftButton);
                expected = !c.fallback.get<bool>();
                break;
            }
            case PreferenceKind::Segments: {
                auto* seg = d->segments_for(c.key);
                ASSERT_NE(seg, nullptr);
                // The expected index is worked out from the fallback with the same matching rule
                // that the logic tests cover, so reordering the options does not break this line.
                EXPECT_EQ(seg->selected_index(), matching_option(c.options, setting_value_variant(c.fallback)))
                    << c.key.toStdString();
                QTest::mouseClick(seg->buttons().back(), Qt::LeftButton);
                expected = option_to_json(c.options.back().value);
                break;
            }
            case PreferenceKind::Combo: {
                QComboBox* combo = d->combo_for(c.key);
                ASSERT_NE(combo, nullptr);
                EXPECT_EQ(combo->currentData(), setting_value_variant(c.fallback)) << c.key.toStdString();
                // Setting the index from code emits currentIndexChanged but not activated, so the
                // value is stored only if the dialog reacts to the former.
                combo->setCurrentIndex(combo->count() - 1);
                // The expectation comes from the option table and not from the widget, so it also
                // checks that the last entry of the combo is the last option of the row.
                expected = option_to_json(c.options.back().value);
                break;
            }
        }
        const ordered_json stored = settings().get(c.key);
        EXPECT_EQ(stored, expected) << c.key.toStdString();
        // JSON numbers compare equal across types, 24 and 24.0 for example, so equal values alone
        // would not show that the stored type is right.
        EXPECT_EQ(stored.type(), expected.type()) << c.key.toStdString();
        // The file holds it too.
        const std::optional<ordered_json> file = read_json_file(settings().settings_path());
        ASSERT_TRUE(file.has_value());
        // Keys have the form "section.name", and the file nests them the same way:
        // "subtitles.color" is read as the member "color" of the object "subtitles".
        const QStringList parts = c.key.split(QLatin1Char('.'));
        EXPECT_EQ((*file)[parts[0].toStdString()][parts[1].toStdString()], expected) << c.key.toStdString();
    }
    // The integer keys are stored as whole numbers.
    for (const char* key : {"subtitles.font_size", "audio.delay_ms", "player.buffer_size", "playback_ux.hud_timeout"})
        EXPECT_TRUE(settings().get(QString::fromLatin1(key)).is_number_integer()) << key;
}

TEST_F(SettingsTest, StoredValuesThatMatchNoOptionAreLeftAlone) {
    // The values must be stored before the dialog is built, because its controls take their
    // starting position from the settings. The size is stored as text on purpose, while its option
    // holds the number 24.
    settings().set(QStringLiteral("subtitles.font_size"), "24");
    settings().set(QStringLiteral("subtitles.color"), "#123456");
    settings().set(QStringLiteral("audio.default_lang"), "xx");
    auto d = make(nullptr, 1);
    ModernSegmentedControl* size = d->segments_for(QStringLiteral("subtitles.font_size"));
    EXPECT_EQ(size->selected_index(), 1);  // "24" highlights Normal
    // A segmented control can show that nothing is selected, so an unknown colour gives -1.
    EXPECT_EQ(d->segments_for(QStringLiteral("subtitles.color"))->selected_index(), -1);
    // The combo falls back to its first entry instead. What it shows then differs from what is
    // stored, and the next check makes sure that this does not overwrite "xx".
    EXPECT_EQ(d->combo_for(QStringLiteral("audio.default_lang"))->currentIndex(), 0);
    EXPECT_EQ(settings().get(QStringLiteral("audio.default_lang")), ordered_json("xx"));  // building stores nothing
    // The preview reads the text "24" as the number 24.
    EXPECT_EQ(d->sub_live_preview()->font_size(), 24);
    // Choosing Normal stores the whole number 24.
    QTest::mouseClick(size->buttons()[1], Qt::LeftButton);
    // The button was already highlighted, yet the click must still write: the text "24" is
    // replaced by a number, and the two are not equal as JSON.
    EXPECT_EQ(settings().get(QStringLiteral("subtitles.font_size")), ordered_json(24));
}

TEST_F(SettingsTest, SubtitleStyleUpdatesThePreviewAndThePlayer) {
    RecordingHost host;
    auto d = make(&host, 1);
    // The sizes run upwards with the buttons: button 0 is 18, button 1 is 24 and button 3 is 36.
    // The three clicks change three different keys, so each must leave the other two values in the
    // preview alone.
    QTest::mouseClick(d->segments_for(QStringLiteral("subtitles.font_size"))->buttons()[3], Qt::LeftButton);
    QTest::mouseClick(d->segments_for(QStringLiteral("subtitles.color"))->buttons()[1], Qt::LeftButton);
    QTest::mouseClick(d->segments_for(QStringLiteral("subtitles.outline"))->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(d->sub_live_preview()->font_size(), 36);
    EXPECT_EQ(d->sub_live_preview()->color_hex(), QStringLiteral("#facc15"));
    EXPECT_EQ(d->sub_live_preview()->outline_style(), QStringLiteral("box"));
    // The list is compared whole, so each click must restyle the player exactly once, and no other
    // call may be recorded.
    EXPECT_EQ(host.calls, QStringList({QStringLiteral("restyle"), QStringLiteral("restyle"), QStringLiteral("restyle")}));

    // Without a host the values are still stored and the preview follows.
    auto alone = make(nullptr, 1);
    QTest::mouseClick(alone->segments_for(QStringLiteral("subtitles.font_size"))->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(settings().get_int(QStringLiteral("subtitles.font_size")), 18);
    // Both the setting and the preview must have moved to 18, which shows that neither waits for a
    // player.
    EXPECT_EQ(alone->sub_live_preview()->font_size(), 18);
}

TEST_F(SettingsTest, SubtitleLanguageAndSwitchReachTheTracks) {
    RecordingHost host;
    auto d = make(&host, 1);
    QComboBox* lang = d->combo_for(QStringLiteral("subtitles.default_lang"));
    ModernSwitchButton* enabled = d->switch_for(QStringLiteral("subtitles.enabled"));
    // Entries are looked up by their data, not their position or label, so the test does not
    // depend on the order or the language of the list.
    lang->setCurrentIndex(lang->findData(QStringLiteral("en")));
    lang->setCurrentIndex(lang->findData(QStringLiteral("off")));
    EXPECT_EQ(settings().get(QStringLiteral("subtitles.default_lang")), ordered_json("off"));
    // Choosing "off" writes two keys: the language itself and subtitles.enabled. The default
    // passed here is true, so a missing key could not pass for a stored false.
    EXPECT_FALSE(settings().get_bool(QStringLiteral("subtitles.enabled"), true));
    EXPECT_TRUE(enabled->isChecked());  // the switch keeps its position
    // Turning subtitles off and on while the language is "off" asks for Turkish.
    QTest::mousePress(enabled, Qt::LeftButton);
    QTest::mousePress(enabled, Qt::LeftButton);
    // The switch still stood at on, so the first press turned it off and the second turned it on
    // again; the stored value goes from false through false to true.
    EXPECT_TRUE(settings().get_bool(QStringLiteral("subtitles.enabled"), false));
    // The four calls in order: choosing "en" asks for that track, choosing "off" drops the track,
    // the first press drops it again, and the second press asks for "tr" because the stored
    // language "off" names no track.
    EXPECT_EQ(host.calls, QStringList({QStringLiteral("auto en"), QStringLiteral("spu -1"), QStringLiteral("spu -1"),
                                       QStringLiteral("auto tr")}));

    // No media player: stored, nothing asked of the tracks.
    host.calls.clear();
    host.media_player = false;
    lang->setCurrentIndex(lang->findData(QStringLiteral("de")));
    // The switch was left on above, so this single press turns it off, hence the false expected
    // for subtitles.enabled.
    QTest::mousePress(enabled, Qt::LeftButton);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(settings().get(QStringLiteral("subtitles.default_lang")), ordered_json("de"));
    EXPECT_FALSE(settings().get_bool(QStringLiteral("subtitles.enabled"), true));

    // A media player with nothing in it: "Kapalı" is stored as the switch-off
    // without asking the tracks; switching on is stored the same way.
    host.media_player = true;
    host.stream = false;
    // The switch stood at off after the last phase, so this press turns it on.
    QTest::mousePress(enabled, Qt::LeftButton);
    EXPECT_TRUE(settings().get_bool(QStringLiteral("subtitles.enabled"), false));
    lang->setCurrentIndex(lang->findData(QStringLiteral("off")));
    EXPECT_FALSE(settings().get_bool(QStringLiteral("subtitles.enabled"), true));
    EXPECT_EQ(settings().get(QStringLiteral("subtitles.default_lang")), ordered_json("off"));
    // Choosing "off" has stored false while the switch still shows on, so it takes two presses to
    // store true again: one to off, one to on.
    QTest::mousePress(enabled, Qt::LeftButton);
    QTest::mousePress(enabled, Qt::LeftButton);
    EXPECT_TRUE(settings().get_bool(QStringLiteral("subtitles.enabled"), false));
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(QLatin1Char(' ')).toStdString();
}

TEST_F(SettingsTest, LanguageCardsSwitchTheInterface) {
    // Set before the dialog is built, since the cards take their selection from the current
    // language and the headings are built in it.
    set_language(QStringLiteral("tr"));
    auto d = make();
    EXPECT_TRUE(d->card_tr()->is_selected());
    EXPECT_FALSE(d->card_en()->is_selected());
    // The spy must exist before the clicks. Clicking the card that is already selected must emit
    // nothing, so that no needless retranslation runs.
    QSignalSpy changed(&LanguageManager::instance(), &LanguageManager::language_changed);
    QTest::mouseClick(d->card_tr(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);

    // The heading is remembered before the switch and read again by the same lookup at the end, so
    // the test needs no fixed wording for it.
    const QString page1_heading = d->stack()->widget(1)->findChildren<QLabel*>().first()->text();
    QTest::mouseClick(d->card_en(), Qt::LeftButton);
    EXPECT_EQ(get_current_language(), QStringLiteral("en"));
    EXPECT_TRUE(d->card_en()->is_selected());
    EXPECT_FALSE(d->card_tr()->is_selected());
    // From here on the same dialog object is read, so its texts must have been replaced in place;
    // it is not rebuilt for the new language.
    EXPECT_EQ(d->title_lbl()->text(), QStringLiteral("Settings"));
    EXPECT_EQ(d->nav_buttons()[0]->btn_text(), QStringLiteral("General & Language"));
    EXPECT_EQ(d->logout_btn()->btn_text(), QStringLiteral("Log Out"));
    EXPECT_EQ(d->card_tr()->sub_text(), QStringLiteral("Turkey • Default"));
    EXPECT_EQ(d->sys_tile(0).title->text(), QStringLiteral("VIDEO PLAYER ENGINE"));
    EXPECT_EQ(d->sys_tile(3).badge->text(), QStringLiteral("●  Up to date"));
    EXPECT_EQ(d->about_row_label(0)->text(), QStringLiteral("Publisher"));
    // Only the version part is compared, with the "v" in front, so the rest of the label can
    // change freely.
    EXPECT_TRUE(d->info_lbl()->text().contains(QStringLiteral("v") + QString::fromLatin1(APP_VERSION)));
    // Pages 1 to 5 keep the language they were built in.
    EXPECT_EQ(d->stack()->widget(1)->findChildren<QLabel*>().first()->text(), page1_heading);
}

TEST_F(SettingsTest, TileTitlesUpperCaseWithoutTheLocale) {
    set_language(QStringLiteral("tr"));
    auto d = make();
    // "Video Oynatıcı" -> "VIDEO OYNATICI": the dotless ı maps to I, "i" to I.
    EXPECT_EQ(d->sys_tile(0).title->text(), QStringLiteral("VİDEO OYNATICI"));
    EXPECT_EQ(d->sys_tile(1).title->text(), QStringLiteral("PROTOKOL DESTEĞİ"));
}

TEST_F(SettingsTest, LogoutAsksFirst) {
    // A profile name to lose: both halves of the test read this key to tell whether the logout
    // went through.
    settings().set(QStringLiteral("auth.active_profile"), "Ev");
    // Refused: nothing changes, the window stays.
    {
        auto d = make();
        d->show();
        QSignalSpy spy(d.get(), &Dialog::logout_requested);
        // The reaction is set up before the click, because the click does not return until the
        // confirm dialog has been answered.
        when_modal<ModernConfirmDialog>([](ModernConfirmDialog* c) {
            EXPECT_EQ(c->btn_confirm()->text(), QStringLiteral("Oturumu Kapat"));
            c->reject();
        });
        QTest::mouseClick(d->logout_btn(), Qt::LeftButton);
        // The click has returned by now, so the refusal is complete and a signal would already
        // have been counted.
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(settings().get(QStringLiteral("auth.active_profile")), ordered_json("Ev"));
    }
    // Confirmed: the profile is cleared before the signal, then the window closes.
    auto d = make();
    ordered_json profile_at_signal;
    bool visible_at_signal = false;
    // Both objects live in one thread, so the lambda runs inside the emit itself. It records the
    // state at that moment; reading it after exec_ could not show the order of clearing,
    // signalling and closing.
    QObject::connect(d.get(), &Dialog::logout_requested, [&] {
        profile_at_signal = SettingsManager::instance().get(QStringLiteral("auth.active_profile"));
        visible_at_signal = d->isVisible();
    });
    // exec_ blocks, so the click is queued first and runs once its event loop has started. Without
    // it the loop would wait for a user.
    QTimer::singleShot(0, [&] {
        when_modal<ModernConfirmDialog>([](ModernConfirmDialog* c) { c->accept(); });
        QTest::mouseClick(d->logout_btn(), Qt::LeftButton);
    });
    d->exec_();
    // The key is expected to hold an empty text, not to be missing or null.
    EXPECT_EQ(profile_at_signal, ordered_json(""));
    // Together with the next check this fixes the order: still visible when the signal is sent,
    // hidden once exec_ has returned.
    EXPECT_TRUE(visible_at_signal);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(SettingsTest, ReloadAsksTheMainWindowAndCloses) {
    auto d = make(nullptr, Dialog::PAGE_CACHE);
    QSignalSpy spy(d.get(), &Dialog::resync_requested);
    // Queued before exec_ for the same reason as in the logout test. That exec_ returns at all
    // already shows that the click ended the dialog.
    QTimer::singleShot(0, [&] { QTest::mouseClick(d->resync_btn(), Qt::LeftButton); });
    d->exec_();
    // Exactly one request: the closing that follows must not send a second.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(d->isVisible());
    // The close button closes too.
    auto e = make();
    QTimer::singleShot(0, [&] { QTest::mouseClick(e->close_btn(), Qt::LeftButton); });
    e->exec_();
    EXPECT_FALSE(e->isVisible());
}

TEST_F(SettingsTest, DragsWithTheLeftButtonOnly) {
    auto d = make();
    d->move(100, 100);
    d->show();
    // The test compares window positions, which are dependable only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QWidget* title = d->title_lbl();
    const QPoint start = title->rect().center();
    // The right button is tried first, while no drag has begun, so the false below cannot be left
    // over from an earlier one.
    QTest::mousePress(title, Qt::RightButton, Qt::NoModifier, start);
    EXPECT_FALSE(d->dragging_for_tests());
    QTest::mouseRelease(title, Qt::RightButton, Qt::NoModifier, start);
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(d->dragging_for_tests());
    // Taken after the press and before the move, so the later checks measure just the distance
    // dragged.
    const QPoint before = d->pos();
    // A move event has no button of its own, hence NoButton; the held ones are given separately.
    // The global point lies 40 right and 25 down of the press point, and the window must shift by
    // the same amount.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 25)),
                     QPointF(title->mapToGlobal(start + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the position can be checked on the next line without running
    // the event loop.
    QApplication::sendEvent(title, &move);
    EXPECT_EQ(d->pos(), before + QPoint(40, 25));
    // Two buttons held: no move.
    QMouseEvent both(QEvent::MouseMove, QPointF(start), QPointF(title->mapToGlobal(start) + QPoint(90, 90)), Qt::NoButton,
                     Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    // This event includes the left button and a point 90 pixels away on both axes. A test for the
    // left button alone would let it through and move the window.
    QApplication::sendEvent(title, &both);
    EXPECT_EQ(d->pos(), before + QPoint(40, 25));
    // A press on a switch starts no drag (in a window with no drag begun).
    auto fresh = make();
    // The press goes straight to the switch, so neither showing the window nor changing its page
    // is needed.
    QTest::mousePress(fresh->switch_for(QStringLiteral("subtitles.enabled")), Qt::LeftButton);
    EXPECT_FALSE(fresh->dragging_for_tests());
}
