// The hero's small widgets: progress pill, eased buttons, meta chips, plot label.
#include "core/i18n.h"
#include "ui/chip_label.h"
#include "ui/hero_widgets.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <gtest/gtest.h>

using namespace orvu;
using Kind = HeroMetaChipsWidget::ChipKind;

TEST(HeroProgressBadge, EmptyTextHidesAndTextSizesThePill) {
    QWidget host;
    HeroProgressBadge badge(&host);
    host.show();
    // The host is visible, and a child's isVisible() also depends on its parents. The badge
    // therefore hides itself while it has no text.
    EXPECT_FALSE(badge.isVisible());
    badge.set_progress(QStringLiteral("45 dk kaldı"));
    EXPECT_TRUE(badge.isVisible());
    // The expected width is measured with the badge's own font, so the test does not depend on the
    // fonts installed. The other 44 px are fixed room around the text.
    EXPECT_EQ(badge.width(), QFontMetrics(HeroProgressBadge::badge_font()).horizontalAdvance("45 dk kaldı") + 44);
    EXPECT_EQ(badge.height(), 34);
    badge.set_progress(QString());
    EXPECT_FALSE(badge.isVisible());
    badge.set_progress(QStringLiteral("Tamamı İzlendi"), true);
    EXPECT_TRUE(badge.isVisible());
    EXPECT_TRUE(badge.finished());
    const QImage shot = badge.grab().toImage();
    const QColor tick = shot.pixelColor(18 - 2, 17 + 1);  // on the tick's first stroke
    // White or grey text has nearly equal channels, so a clear lead of green over red shows that
    // the tick was drawn in its own colour.
    EXPECT_GT(tick.green(), tick.red() + 40);
}

TEST(EasedHover, ElevenTicksFromRestToFullHover) {
    EasedHover h;
    h.target = 1.0;
    int ticks = 0;
    while (!h.step()) ++ticks;
    // step() returns true on the step that arrives, and the loop does not count that one: ten
    // unfinished steps and the last make eleven.
    EXPECT_EQ(ticks + 1, 11);
    // The last step must end on the target itself. A value that just came close would leave a
    // button slightly short of its full hover look.
    EXPECT_DOUBLE_EQ(h.value, 1.0);
}

TEST(HeroPlayButton, LeavingEarlyEasesBackFromTheValueReached) {
    HeroPlayButton b;
    EXPECT_EQ(b.size(), QSize(160, 46));
    EXPECT_EQ(b.btn_text(), QStringLiteral("Hemen İzle"));
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // Events are sent straight to the button, so neither a window nor a real mouse is needed. No
    // event loop runs in this test, so its timer cannot fire and the calls to tick() alone move
    // the value.
    QApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.timer_active());
    // Four ticks bring it past the middle but not to the end, which leaves room to see whether
    // leaving starts from here or from a full hover.
    for (int i = 0; i < 4; ++i) b.tick();
    const double reached = b.hover_value();
    EXPECT_GT(reached, 0.5);
    EXPECT_LT(reached, 1.0);
    QApplication::sendEvent(&b, &leave);
    // A single tick back must lie between 0 and the value reached. A jump to either end would be
    // seen as a flicker.
    b.tick();
    EXPECT_LT(b.hover_value(), reached);
    EXPECT_GT(b.hover_value(), 0.0);
    // More ticks than the way back needs. The surplus ones must do no harm, and the timer has to
    // stop by itself at rest, or an idle button would keep waking the program.
    for (int i = 0; i < 20; ++i) b.tick();
    EXPECT_DOUBLE_EQ(b.hover_value(), 0.0);
    EXPECT_FALSE(b.timer_active());
    b.setText(QStringLiteral("Devam Et"));
    EXPECT_EQ(b.btn_text(), QStringLiteral("Devam Et"));
    // Another label leaves the size alone: this button is fixed at 160 x 46, unlike the favorite
    // button, which grows with its text.
    EXPECT_EQ(b.size(), QSize(160, 46));
}

TEST(HeroFavoriteButton, LabelWidthAndPop) {
    test::ScopedAppDir app;
    qint64 now = 5000;
    HeroFavoriteButton b;
    // The lambda reads the local variable by reference, so adding to now moves the button's time
    // without waiting.
    b.set_clock_for_tests([&] { return now; });
    // The two leading spaces are part of the text and so also count in the width measured below.
    EXPECT_EQ(b.text(), QStringLiteral("  Favorilere Ekle"));
    EXPECT_GE(b.width(), 162);
    b.set_favorite(true);
    EXPECT_EQ(b.text(), QStringLiteral("  Favorilerden Çıkar"));
    EXPECT_GE(b.width(), 172);
    // Without the second argument the state changes silently: label and width follow, but no pop
    // starts.
    EXPECT_FALSE(b.timer_active());

    set_language(QStringLiteral("en"));
    // The value is the same as before, yet the label must be built anew, because the language has
    // changed in between.
    b.set_favorite(true);
    EXPECT_EQ(b.text(), QStringLiteral("  Remove from Favorites"));
    // This must describe the same font as the button's, or the advance would differ from the one
    // the width was computed with.
    const int advance = QFontMetrics([] {
                            QFont f(QStringLiteral("Segoe UI"));
                            f.setPointSizeF(10);
                            f.setBold(true);
                            return f;
                        }()).horizontalAdvance(b.text());
    // The text gets 38 px in front and 12 behind. 172 is the least width for the favorite state,
    // so a short translation does not shrink the button below it.
    EXPECT_EQ(b.width(), std::max(172, 38 + advance + 12));

    b.set_favorite(true, true);
    EXPECT_TRUE(b.timer_active());
    now += 200;
    // 200 ms into the pop is its peak: scale 1.28, with the second value down from 90 to 45,
    // halfway to the 0 it has at 400 ms.
    EXPECT_NEAR(b.current_pop().first, 1.28, 1e-9);
    EXPECT_EQ(b.current_pop().second, 45);
    // The restart happens at 5200, and the elapsed time is counted from there. Continuing the old
    // pop would still give 1.28 here.
    b.set_favorite(true, true);  // a second pop restarts from scale 1
    EXPECT_NEAR(b.current_pop().first, 1.0, 1e-9);
    EXPECT_EQ(b.current_pop().second, 90);
    // The clock now stands 410 ms after the restart and then, with the next 20, at 430. The timer
    // ends between the two, a little after the pop itself has come to rest at 400.
    now += 410;
    b.tick();
    EXPECT_TRUE(b.timer_active());  // 420 ms have not passed yet
    now += 20;
    b.tick();
    EXPECT_FALSE(b.timer_active());
    // At rest the pair is scale 1.0 and 0, so a last frame painted late draws a plain heart.
    EXPECT_EQ(HeroFavoriteButton::pop_state(400), std::make_pair(1.0, 0));
}

TEST(HeroMetaChips, Classification) {
    struct Case {
        const char* text;
        std::vector<std::pair<Kind, const char*>> chips;
    };
    // The result has an order of its own, not that of the input: "Kuzey Yıldızı" comes first in
    // its line but follows the duration, and "2021" moves ahead of the quality. One genre is taken
    // and a second, "Aile", falls to Other. Quality is put in capitals, spaces around the dots are
    // dropped, and 2150 is not accepted as a year.
    const Case cases[] = {
        {"2019 • 1 Sezon • Dram", {{Kind::Year, "2019"}, {Kind::Duration, "1 Sezon"}, {Kind::Genre, "Dram"}}},
        {"Kuzey Yıldızı  •  1. Sezon 5. Bölüm  •  45 dk",
         {{Kind::Duration, "1. Sezon 5. Bölüm"}, {Kind::Genre, "Kuzey Yıldızı"}, {Kind::Other, "45 dk"}}},
        {"Dram • Aile", {{Kind::Genre, "Dram"}, {Kind::Other, "Aile"}}},
        {"fhd • 2021", {{Kind::Year, "2021"}, {Kind::Quality, "FHD"}}},
        {"1:45:00", {{Kind::Duration, "1:45:00"}}},
        {"Aksiyon", {{Kind::Genre, "Aksiyon"}}},
        {"7.5 • 2150", {{Kind::Other, "7.5"}, {Kind::Other, "2150"}}},
    };
    for (const Case& c : cases) {
        // Names the line in each failure below; otherwise a message from inside the loops would
        // not tell which case it belongs to.
        SCOPED_TRACE(c.text);
        const auto chips = HeroMetaChipsWidget::classify(QString::fromUtf8(c.text));
        // Must stop the test on a mismatch, because the loop below indexes the expected list with
        // positions from the actual one.
        ASSERT_EQ(chips.size(), int(c.chips.size()));
        for (int i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips[i].kind, c.chips[i].first);
            EXPECT_EQ(chips[i].text, QString::fromUtf8(c.chips[i].second));
        }
    }
}

TEST(HeroMetaChips, RebuildsAndHides) {
    QWidget host;
    HeroMetaChipsWidget chips(&host);
    host.show();
    chips.setText(QStringLiteral("2019 • 1 Sezon • Dram"));
    EXPECT_TRUE(chips.isVisible());
    ASSERT_EQ(chips.chip_labels().size(), 3);
    EXPECT_EQ(chips.chip_labels()[0]->height(), 20);
    // The third chip is the genre, after year and duration, and the colour shows that the style
    // depends on the kind.
    EXPECT_TRUE(chips.chip_labels()[2]->styleSheet().contains("#94a3b8"));
    chips.setText(QStringLiteral("HD"));
    // Going from three chips to one shows that a new text replaces the old labels and does not add
    // to them.
    EXPECT_EQ(chips.chip_labels().size(), 1);
    chips.setText(QString());
    EXPECT_FALSE(chips.isVisible());
    // Hiding alone would not do: labels left behind would belong to a text that is no longer set.
    EXPECT_TRUE(chips.chip_labels().isEmpty());
}

TEST(HeroMetaChips, FitWidthsKeepShortChipsWholeAndShareTheRest) {
    struct Case {
        QVector<int> wanted, least;
        int room;
        QVector<int> widths;
    };
    // In the second case 305 px are wanted and 268 are there. The 45 fits whole and leaves 223 for
    // the other two, shared as 112 and 111 with the odd pixel going to the first. In the third
    // even the least widths need 90 of 60, and they are kept although the row then overflows.
    const Case cases[] = {
        {{60, 120, 40}, {30, 30, 30}, 400, {60, 120, 40}},   // room for all
        {{140, 120, 45}, {30, 30, 30}, 268, {112, 111, 45}},  // the short one stays whole
        {{140, 120, 45}, {30, 30, 30}, 60, {30, 30, 30}},     // never below the ellipsis
        {{}, {}, 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(HeroMetaChipsWidget::fit_widths(c.wanted, c.least, c.room), c.widths);
}

TEST(HeroMetaChips, ChipTextFitsItsBoxOrEndsInAnEllipsis) {
    // An episode line in the column the details pane gives, beside the
    // progress pill: with wide fonts the chips cannot all take their width.
    const QString line = QString::fromUtf8("Boğaz Rüzgarı  •  2. Sezon 11. Bölüm  •  45 dk");
    // At 1200 all chips have their full width; 260 and 170 force some to give way.
    for (const int row_width : {1200, 260, 170}) {
        QWidget host;
        host.setFixedWidth(row_width);
        auto* row = new QHBoxLayout(&host);
        // Without margins the host's width is the row's width, so the three numbers are what the
        // chips and the stretch really share.
        row->setContentsMargins(0, 0, 0, 0);
        auto* chips = new HeroMetaChipsWidget(&host);
        row->addWidget(chips);
        // The stretch takes up what is left over, so that in a wide row the chips keep their own
        // size and are not pulled apart.
        row->addStretch(1);
        chips->setText(line);
        host.show();
        // The layout places the chips while events run. Before that their room is not final and
        // the measurements below would mean nothing.
        QApplication::processEvents();
        ASSERT_EQ(chips->chip_labels().size(), 3);
        for (QLabel* label : chips->chip_labels()) {
            auto* chip = qobject_cast<ChipLabel*>(label);
            ASSERT_NE(chip, nullptr);
            const QString shown = chip->shown_text();
            // Measured with the chip's own font, the one its text is drawn in, so the comparison
            // holds with whatever font the system supplies.
            const QFontMetrics fm(chip->font());
            EXPECT_LE(fm.horizontalAdvance(shown), chip->text_room())
                << row_width << ": " << shown.toStdString() << " is wider than its chip";
            // A narrow row does not have to shorten each chip, since a short one may stay whole.
            // There the text must be either complete or end in the ellipsis; in the wide row it
            // has to be complete.
            if (row_width == 1200) {
                EXPECT_EQ(shown, chip->text()) << "a chip with room shows its whole text";
            } else if (shown != chip->text()) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            }
        }
    }
}

// Every chip is tall enough for its text with its padding and border: the
// tails of p, j, y ("Rap", "Mystery") and the accents above "Ç" stay inside.
// The same program runs at 150 % and 200 % (QT_SCALE_FACTOR, see
// tests/CMakeLists.txt), where the fonts are laid out at the device's pixels.
TEST(HeroMetaChips, ChipsFitTheirTextAtEveryScale) {
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    // Makes sure the requested scale really took effect. Without this check a run at 150 % could
    // quietly measure at 100 % and pass. A plain run does not set the variable and skips it.
    if (!scale.isEmpty()) EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), scale.toDouble());
    QWidget host;
    host.setFixedWidth(1200);
    auto* row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* chips = new HeroMetaChipsWidget(&host);
    row->addWidget(chips);
    row->addStretch(1);
    for (const char* line : {"2019  •  1 s 52 dk  •  HD  •  Rap", "2024  •  Mystery", "Çığlık  •  Gypsy jazz",
                             "45 dk  •  4K UHD  •  Aile", "Sezon 3  •  Polisiye  •  pqjy"}) {
        // One widget takes all the lines in turn, so rebuilt chips are checked as well as those
        // made first.
        chips->setText(QString::fromUtf8(line));
        host.show();
        QApplication::processEvents();
        ASSERT_FALSE(chips->chip_labels().isEmpty()) << line;
        for (QLabel* label : chips->chip_labels()) {
            auto* chip = qobject_cast<ChipLabel*>(label);
            ASSERT_NE(chip, nullptr);
            const QFontMetrics fm(chip->font());
            // The box the text is drawn in holds the font's whole height
            // (ascent and descent), inside the chip's 1 px border.
            const QRect box = chip->text_box();
            EXPECT_GE(box.height(), fm.height())
                << line << ": " << chip->text().toStdString() << " at " << chip->height() << " px";
            EXPECT_GE(box.top(), 1) << chip->text().toStdString();
            // QRect::bottom() is the last row inside, not the one after it. In a chip of 20 px the
            // rows are 0 to 19, the border takes 0 and 19, and the box may reach from 1 to 18.
            EXPECT_LE(box.bottom(), chip->height() - 2) << chip->text().toStdString();
            EXPECT_GE(chip->height(), 20);
            // The label's geometry is in the coordinates of the chips widget. A chip tall enough
            // in itself would still be clipped if its parent were lower.
            EXPECT_TRUE(chips->rect().contains(label->geometry())) << label->text().toStdString();
        }
        // A row that squeezed the widget below its hint would cut the chips even though each was
        // sized correctly.
        EXPECT_GE(chips->height(), chips->sizeHint().height());
    }
}

TEST(HoverableHeroPlot, TextFormsAndTooltipRule) {
    HoverableHeroPlot plot(QStringLiteral("başlangıç"));
    // The constructor takes its text as it stands; the styled form comes with setText.
    EXPECT_EQ(plot.text(), QStringLiteral("başlangıç"));
    plot.setText(QStringLiteral("Tom & Jerry <3"));
    // The text is shown as rich text, so &, < and > must be escaped before they go into the div.
    // Otherwise "<3" could be read as the start of a tag and swallow what follows.
    EXPECT_EQ(plot.text(), QStringLiteral("<div style='line-height: 160%; font-size: 14.5px; color: #cbd5e1; "
                                          "font-weight: 400;'>Tom &amp; Jerry &lt;3</div>"));
    // A panel plot that starts with markup is escaped like any other.
    plot.setText(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(plot.text(), QStringLiteral("<div style='line-height: 160%; font-size: 14.5px; color: #cbd5e1; "
                                          "font-weight: 400;'>&lt;b&gt;x&lt;/b&gt;</div>"));

    plot.set_full_plot(QString(80, QLatin1Char('a')));
    // Eighty characters are still fine without a tooltip, 81 are not.
    EXPECT_FALSE(plot.wants_tooltip());
    plot.set_full_plot(QString(81, QLatin1Char('a')));
    EXPECT_TRUE(plot.wants_tooltip());
    plot.set_full_plot(QStringLiteral("kısa"));
    // The full plot has just four characters here, so its length asks for nothing. The dots in the
    // shown text tell that it was cut, and that is enough to want the tooltip.
    plot.setText(QStringLiteral("<div>kısa...</div>"));
    EXPECT_TRUE(plot.wants_tooltip());
}

TEST(HeroButtons, TabReachesThemAndReturnPressesThemOutsideADialog) {
    QWidget window;
    auto* play = new HeroPlayButton(QStringLiteral("Hemen İzle"), &window);
    auto* favorite = new HeroFavoriteButton(&window);
    favorite->move(0, 60);
    auto* other = new QWidget(&window);
    // A neutral place for the focus to start from. It is created last, and since Tab follows the
    // order of creation, Tab from here wraps round to the play button.
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(200, 0, 10, 10);
    window.resize(260, 120);
    window.show();
    window.activateWindow();
    // Keyboard focus exists only in an active window, so the hasFocus() checks below would fail
    // for a reason of their own if this were not waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    int plays = 0, hearts = 0;
    QObject::connect(play, &QPushButton::clicked, [&] { ++plays; });
    QObject::connect(favorite, &QPushButton::clicked, [&] { ++hearts; });

    QTest::mouseClick(play, Qt::LeftButton);  // the mouse leaves the keyboard where it was
    EXPECT_EQ(plays, 1);
    // Qt's usual push button takes the focus on a click on many platforms; this one leaves it, so
    // a click on the hero does not pull the keyboard away.
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(play->hasFocus());
    QTest::keyClick(play, Qt::Key_Return);
    // The count includes the mouse click above. It is waited for because a key press need not have
    // produced its click by the time keyClick returns.
    EXPECT_TRUE(orvu::test::wait_until([&] { return plays == 2; }, 3000));
    QTest::keyClick(play, Qt::Key_Tab);
    ASSERT_TRUE(favorite->hasFocus());
    // The Enter of the number pad is a key of its own with its own modifier, and it has to press
    // like Return.
    QTest::keyClick(favorite, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(orvu::test::wait_until([&] { return hearts == 1; }, 3000));
    QTest::keyClick(favorite, Qt::Key_Return, Qt::ControlModifier);  // not a press
    // A missing click can be shown only by giving a late one time to arrive; checked at once, the
    // count would be 1 either way.
    QTest::qWait(200);
    EXPECT_EQ(hearts, 1);
}
