// The painted controls: switch, segmented row, status badge, language card
// and subtitle preview.
#include "settings/language_card.h"
#include "settings/settings_controls.h"

#include "core/i18n.h"
#include "support/temp_app_dir.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Paints the widget at its present size into an image with one pixel per widget unit, so
// pixelColor() takes widget coordinates. A new QImage holds undefined pixels; the black fill gives
// a known value to those the widget leaves unpainted. The widget need not be shown, but it must
// have its final size before the call.
QImage render(QWidget& w) {
    w.ensurePolished();
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

// The tests address these options by position: index 0 is 18, index 1 is 24. The values are int
// variants on purpose, since SegmentedControl.TypedValues checks that the type comes back
// unchanged.
SettingOptions sizes() {
    return {{QVariant(18), QStringLiteral("Küçük")},
            {QVariant(24), QStringLiteral("Normal")},
            {QVariant(30), QStringLiteral("Büyük")},
            {QVariant(36), QStringLiteral("Çok Büyük")}};
}

}  // namespace

// A signal is due only for a real change: setting false on a switch that is already off emits
// nothing, and setting true emits once with the new state.
TEST(SwitchButton, SetCheckedAndPresses) {
    ModernSwitchButton sw(false);
    QSignalSpy spy(&sw, &ModernSwitchButton::toggled);
    sw.setChecked(false);
    EXPECT_EQ(spy.count(), 0);
    sw.setChecked(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    {
        // Blocking the signals silences toggled but not the change itself: the switch goes off
        // while the count stays at 1. A caller can load a value this way without reacting to it.
        QSignalBlocker block(&sw);
        sw.setChecked(false);
    }
    EXPECT_FALSE(sw.isChecked());
    EXPECT_EQ(spy.count(), 1);

    // Only the press is sent, with no release, so the switch has to flip on the press itself. The
    // right button must change neither the state nor the count.
    QTest::mousePress(&sw, Qt::RightButton);
    EXPECT_FALSE(sw.isChecked());
    EXPECT_EQ(spy.count(), 1);
    QTest::mousePress(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(spy.count(), 2);
}

TEST(SwitchButton, PaintsTheKnobAtItsSide) {
    ModernSwitchButton sw(true);
    QImage on = render(sw);
    // The probe lies 13 px in from the right edge when on and 13 px in from the left edge when
    // off. No events are processed between setChecked() and the second render, so the knob must
    // already stand at its new side.
    EXPECT_EQ(on.pixelColor(sw.width() - 13, 13), QColor(QStringLiteral("#0f172a")));
    sw.setChecked(false);
    QImage off = render(sw);
    EXPECT_EQ(off.pixelColor(13, 13), QColor(QStringLiteral("#94a3b8")));
}

// Highlighting and clicking compare differently. Text "24" is enough to highlight the option 24,
// yet a click on that option still emits, because the held value is text and the option is an int.
// With int 24 held, the same click changes nothing and stays silent.
TEST(SegmentedControl, TypedValues) {
    struct Case {
        QVariant current;
        int highlighted;
        int click;
        bool emits;
    };
    const Case cases[] = {
        {QVariant(24), 1, 1, false},                      // the same value: nothing
        {QVariant(QStringLiteral("24")), 1, 1, true},     // text "24" is highlighted, the click stores 24
        {QVariant(25), -1, 0, true},                      // no match: nothing highlighted
        {QVariant(), 0, 0, false},                        // none given: the first option
    };
    for (const Case& c : cases) {
        ModernSegmentedControl seg(sizes(), c.current);
        EXPECT_EQ(seg.selected_index(), c.highlighted) << c.current.toString().toStdString();
        // Exactly the highlighted button may wear the selected style. For the value 25 the index
        // is -1, which equals no i, so every button has to be unselected.
        for (int i = 0; i < seg.buttons().size(); ++i)
            EXPECT_EQ(seg.buttons()[i]->styleSheet() == ModernSegmentedControl::selected_style(), i == c.highlighted);
        QSignalSpy spy(&seg, &ModernSegmentedControl::selection_changed);
        QTest::mouseClick(seg.buttons()[c.click], Qt::LeftButton);
        ASSERT_EQ(spy.count(), c.emits ? 1 : 0) << c.current.toString().toStdString();
        if (c.emits) {
            const QVariant v = spy.at(0).at(0).value<QVariant>();
            // The type is checked as well as the number because toInt() would also turn the text
            // "24" into 24 and hide a value emitted with the wrong type.
            EXPECT_EQ(v.userType(), QMetaType::Int);
            EXPECT_EQ(v.toInt(), sizes()[c.click].value.toInt());
            EXPECT_EQ(seg.selected_index(), c.click);
        }
    }
}

TEST(SegmentedControl, TextOptionsEmitText) {
    const SettingOptions outlines = {{QVariant(QStringLiteral("thick")), QStringLiteral("Kalın Kenarlık")},
                                     {QVariant(QStringLiteral("box")), QStringLiteral("Şeffaf Kutu")}};
    ModernSegmentedControl seg(outlines, QVariant(QStringLiteral("thick")));
    QSignalSpy spy(&seg, &ModernSegmentedControl::selection_changed);
    QTest::mouseClick(seg.buttons()[1], Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the option's stored key, "box", and not the label the user sees.
    EXPECT_EQ(spy.at(0).at(0).value<QVariant>(), QVariant(QStringLiteral("box")));
}

TEST(StatusBadge, WidthFollowsTheText) {
    ModernStatusBadge badge(true, QStringLiteral("OK"));
    EXPECT_EQ(badge.sizeHint(), QSize(105, 28));
    const QString long_text = QStringLiteral("Active (Offline Cache) — a much longer status text");
    badge.set_status(false, long_text);
    // The expected width is measured in the badge's own font, so this font has to match the one
    // the badge uses for its hint. The text gets 36 px of extra room and the result never drops
    // below 105: an advance of 69 gives just 105, an advance of 200 gives 236.
    const int advance = QFontMetrics(QFont(QStringLiteral("Segoe UI"), 9, QFont::Bold)).horizontalAdvance(long_text);
    EXPECT_EQ(badge.sizeHint().width(), std::max(105, advance + 36));
    EXPECT_FALSE(badge.is_active());
    // With the minimum equal to the hint, a layout cannot squeeze the badge until its text is cut.
    EXPECT_EQ(badge.minimumSizeHint(), badge.sizeHint());
}

// The badge's dot takes the look's colour: green, amber or red.
TEST(StatusBadge, DotFollowsTheTone) {
    struct Case {
        AccountTone tone;
        QColor dot;
    } cases[] = {{AccountTone::Good, QColor("#10b981")}, {AccountTone::Warn, QColor("#f59e0b")},
                 {AccountTone::Bad, QColor("#ef4444")}};
    for (const Case& c : cases) {
        ModernStatusBadge badge;
        badge.set_look({QStringLiteral("Devre Dışı"), c.tone});
        EXPECT_EQ(badge.tone(), c.tone);
        // Only the Good tone counts as active; Warn and Bad both report inactive.
        EXPECT_EQ(badge.is_active(), c.tone == AccountTone::Good);
        badge.resize(badge.sizeHint());
        QImage img(badge.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        badge.render(&img);
        // This point, 15 px from the left at half height, falls on the dot. The comparison allows
        // 12 steps per channel, so slight blending does not fail it.
        const QColor at = img.pixelColor(15, badge.height() / 2);
        EXPECT_NEAR(at.red(), c.dot.red(), 12) << int(c.tone);
        EXPECT_NEAR(at.green(), c.dot.green(), 12) << int(c.tone);
        EXPECT_NEAR(at.blue(), c.dot.blue(), 12) << int(c.tone);
    }
}

TEST(NavButton, LabelWiderThanItsBoxEndsInAnEllipsis) {
    // Entries are as wide as the 215-px navigation column; some labels are
    // wider than their box in this platform's fonts.
    for (const char* label : {"Önbellek & Depolama", "Playback Experience", "Hakkında"}) {
        // The entry gets its size by hand because no layout does it here, and the room for the
        // text depends on that width.
        SettingsNavButton entry(QStringLiteral("cache"), QString::fromUtf8(label));
        entry.resize(215, 40);
        entry.set_active(true);
        const QString shown = entry.shown_text();
        QFont face;
        face.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                          QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
        face.setPointSizeF(10);
        face.setWeight(QFont::DemiBold);
        // The width is measured in the same families, size and weight set up above; another face
        // would give an advance that says nothing about whether the text fits in text_room().
        EXPECT_LE(QFontMetrics(face).horizontalAdvance(shown), entry.text_room()) << shown.toStdString();
        // Whether a label is cut depends on the fonts installed, so cutting is not demanded. When
        // the shown text differs from the full label, it must end in the single character U+2026,
        // not in three dots.
        if (shown != entry.btn_text()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    SettingsNavButton about(QStringLiteral("about"), QString::fromUtf8("Hakkında"));
    about.resize(215, 40);
    EXPECT_EQ(about.shown_text(), QString::fromUtf8("Hakkında")) << "a label that fits is shown whole";
}

TEST(LanguageCard, FlagsAndSelection) {
    // Draws a flag alone into a 48 x 34 image and reads one pixel of its field. Despite the name,
    // the point is near the left edge, at (4, 10). The painter is ended before the image is read.
    auto flag_centre = [](const QString& code) {
        QImage image(48, 34, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        draw_flag(p, QRectF(0, 0, 48, 34), code);
        p.end();
        return image.pixelColor(4, 10);  // off the crosses: red for Turkey, blue for the UK
    };
    const QColor tr = flag_centre(QStringLiteral("tr"));
    EXPECT_GT(tr.red(), 150);
    EXPECT_LT(tr.blue(), 80);
    // The code "de" must also give a field with more blue than red, as "en" does, so a language
    // other than Turkish does not end up with the red flag.
    for (const char* code : {"en", "de", ""}) {
        const QColor uk = flag_centre(QString::fromLatin1(code));
        EXPECT_GT(uk.blue(), uk.red()) << code;
    }

    LanguageCardButton card(QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("United Kingdom"));
    card.resize(300, 76);
    const QImage plain = render(card);
    card.set_selected(true);
    const QImage selected = render(card);
    // The mark: a filled light circle when selected, a thin ring otherwise.
    const QPoint mark(card.width() - 24, 38);
    // For a card 300 wide the mark's centre is (276, 38) and the probe is (284, 32), 10 px away
    // from it. The filled circle must reach that far, while the unselected card must not show the
    // same colour there.
    EXPECT_EQ(selected.pixelColor(mark + QPoint(8, -6)), QColor(QStringLiteral("#f1f5f9")));
    EXPECT_NE(plain.pixelColor(mark + QPoint(8, -6)), QColor(QStringLiteral("#f1f5f9")));
    card.set_texts(QStringLiteral("İngilizce"), QStringLiteral("UK"));
    EXPECT_EQ(card.title_text(), QStringLiteral("İngilizce"));
    EXPECT_EQ(card.height(), 76);
}

TEST(SubtitlePreview, SizesAndStyle) {
    // The last two sizes, 20 and 0, are not among the options offered; both are expected to give
    // 11 pt, the same as size 18.
    const std::pair<int, int> sizes_pt[] = {{18, 11}, {24, 13}, {30, 17}, {36, 20}, {20, 11}, {0, 11}};
    for (const auto& [size, pt] : sizes_pt) EXPECT_EQ(SubtitleLivePreview::sample_point_size(size), pt) << size;

    SubtitleLivePreview preview(30, QStringLiteral("#facc15"), QStringLiteral("box"));
    // An argument that is nullopt or left out keeps the current value: this call changes the
    // colour alone, and the size 30 and the style "box" stay. The later call stores the unknown
    // style "odd" as it is given.
    preview.set_style(std::nullopt, QStringLiteral("#4ade80"));
    EXPECT_EQ(preview.font_size(), 30);
    EXPECT_EQ(preview.color_hex(), QStringLiteral("#4ade80"));
    EXPECT_EQ(preview.outline_style(), QStringLiteral("box"));
    preview.set_style(18, std::nullopt, QStringLiteral("odd"));
    EXPECT_EQ(preview.font_size(), 18);
    EXPECT_EQ(preview.outline_style(), QStringLiteral("odd"));
    EXPECT_EQ(preview.height(), 120);
}

TEST(SubtitlePreview, PaintsTheCaptionOfTheCurrentLanguage) {
    orvu::test::ScopedAppDir app;
    SubtitleLivePreview preview;
    preview.resize(600, 120);
    set_language(QStringLiteral("tr"));
    const QImage tr = render(preview);
    // Nothing is called on the preview between the two renders, so it has to pick up the new
    // language by itself.
    set_language(QStringLiteral("en"));
    const QImage en = render(preview);
    // The caption strip differs between "CANLI SİNEMA ÖNİZLEMESİ" and "LIVE CINEMA PREVIEW".
    EXPECT_NE(tr.copy(16, 12, 300, 18), en.copy(16, 12, 300, 18));
    // The sample sits in the lower half in the chosen colour.
    preview.set_style(36, QStringLiteral("#ff0000"), QStringLiteral("none"));
    const QImage red = render(preview);
    // One pixel of pure red is enough. Smoothed glyph edges blend with the background, so the
    // exact colour is looked for anywhere in rows 60 to 99 of the 120 px height.
    bool found = false;
    for (int y = 60; y < 100 && !found; ++y)
        for (int x = 0; x < 600 && !found; ++x) found = red.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(found);
}

TEST(SettingsKeys, TabReachesEntrySwitchAndSegmentsAndTheKeysPressThem) {
    QWidget page;
    // By default Qt's Tab order follows the order in which the widgets are created. The key steps
    // below rely on entry, switch, segments, other, so these constructions should not be
    // reordered.
    auto* entry = new SettingsNavButton(QStringLiteral("audio"), QStringLiteral("Ses"), &page);
    entry->setGeometry(0, 0, 200, 46);
    auto* toggle = new ModernSwitchButton(false, &page);
    toggle->move(0, 60);
    auto* segments = new ModernSegmentedControl(sizes(), QVariant(24), &page);
    segments->setGeometry(0, 100, 360, 34);
    auto* other = new QWidget(&page);  // the page's other content
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(380, 0, 10, 10);
    page.resize(400, 160);
    page.show();
    page.activateWindow();
    // hasFocus() is true only inside the active window, so every focus check below depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Focus is parked elsewhere first. The check after the mouse click then shows what the click
    // did, not where window activation happened to put the focus.
    other->setFocus();
    QSignalSpy entry_clicks(entry, &QPushButton::clicked);
    QSignalSpy flips(toggle, &ModernSwitchButton::toggled);
    QSignalSpy chosen(segments, &ModernSegmentedControl::selection_changed);

    // A click leaves no focus ring behind: the entry takes no focus from the mouse.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(entry_clicks.count(), 1);
    EXPECT_FALSE(entry->hasFocus());

    entry->setFocus(Qt::TabFocusReason);
    // Tab order and the key that presses each: entry (Return), switch (Space, Return), segments (Return, Space).
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry_clicks.count(), 2);
    QTest::keyClick(entry, Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasFocus());
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked());
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(flips.count(), 2);
    QTest::keyClick(toggle, Qt::Key_Tab);
    // Each segment is a Tab stop of its own: the next Tab goes to the second button instead of
    // leaving the control.
    ASSERT_TRUE(segments->buttons()[0]->hasFocus());
    QTest::keyClick(segments->buttons()[0], Qt::Key_Return);
    // The control starts at 24, so Return on the first button changes the value to 18 and emits.
    // That in turn makes Space on the second button a change back to 24, which gives the second
    // signal.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.last().at(0), segments->options()[0].value);
    QTest::keyClick(segments->buttons()[0], Qt::Key_Tab);
    ASSERT_TRUE(segments->buttons()[1]->hasFocus());
    QTest::keyClick(segments->buttons()[1], Qt::Key_Space);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.last().at(0), segments->options()[1].value);
}

TEST(SettingsKeys, TheFocusedSwitchEntryAndLanguageCardShowTheFocusRing) {
    QWidget page;
    auto* entry = new SettingsNavButton(QStringLiteral("audio"), QStringLiteral("Ses"), &page);
    entry->setGeometry(0, 0, 200, 46);
    auto* toggle = new ModernSwitchButton(false, &page);
    toggle->move(0, 60);
    auto* language = new LanguageCardButton(QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("UK"), &page);
    language->setGeometry(0, 100, 200, 76);
    auto* other = new QWidget(&page);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(210, 0, 10, 10);
    page.resize(220, 190);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    other->setFocus();
    // A pixel on each control's left edge, half way down.
    auto edge = [](QWidget& w) { return render(w).pixelColor(1, w.height() / 2); };
    // The unfocused colours have to be read before the loop below moves the focus onto the
    // controls; they are compared at the end.
    const QColor entry_before = edge(*entry);
    const QColor toggle_before = edge(*toggle);
    const QColor language_before = edge(*language);
    for (QWidget* w : {static_cast<QWidget*>(entry), static_cast<QWidget*>(toggle), static_cast<QWidget*>(language)}) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        const QColor c = edge(*w);
        EXPECT_GT(c.blue(), 150) << w->metaObject()->className();
        // Brightness alone would not prove a blue ring: a light grey such as 200, 200, 200 passes
        // the check above but fails here, where blue must exceed red by more than 60.
        EXPECT_GT(c.blue(), c.red() + 60) << w->metaObject()->className();
    }
    // Unfocused: the page's own grey there, no blue.
    EXPECT_LE(entry_before.blue(), entry_before.red() + 20);
    EXPECT_LE(toggle_before.blue(), toggle_before.red() + 20);
    EXPECT_LE(language_before.blue(), language_before.red() + 20);
    // The language card takes Return as a click, also outside a dialog.
    int chosen = 0;
    QObject::connect(language, &QPushButton::clicked, [&] { ++chosen; });
    QTest::keyClick(language, Qt::Key_Return);
    // The wait runs the event loop for up to 3 seconds, so the click may also arrive after
    // keyClick() has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen == 1; }, 3000));
}
