// The applier's progress window: its bar rules and texts, its setters, and
// what it paints at a given time in each state.
#include "platform/compositor.h"
#include "services/update/applier/update_form.h"
#include "services/update/applier/update_progress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace orvu;

namespace {

// Draws the form off screen through paint_frame, with the time passed in, so a pixel check needs
// neither a shown window nor the real clock. The image starts transparent, so whatever the form
// leaves unpainted keeps alpha 0; the round corner check relies on that.
QImage frame(const OrvuUpdateForm& form, double t) {
    QImage image(OrvuUpdateForm::WIDTH, OrvuUpdateForm::HEIGHT, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    form.paint_frame(p, t);
    // Painting has to end before the image is handed out, since copying a QImage that is still
    // being painted on forces a deep copy.
    p.end();
    return image;
}

// Saves the picture when ORVU_SHOT_DIR names a folder.
void shot(const QImage& image, const QString& name) {
    // An unset variable reads as an empty string, so an ordinary run writes no pictures. The
    // result of the save is not checked and cannot fail a test.
    const QString dir = qEnvironmentVariable("ORVU_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("update-form-") + name + QStringLiteral(".png")));
}

// Runs the smoothing timer until the shown percentage has reached the target.
void settle(OrvuUpdateForm& form) {
    // Comparing doubles exactly works because the last small gap is closed in one step. From 0 to
    // 100 takes about 53 ticks; the cap of 400 keeps a form that never arrives from hanging the
    // run and leaves the failure to the checks that follow.
    for (int i = 0; i < 400 && form.shown() != form.target(); ++i)
        form.tick();
}

// The tolerance is inclusive and holds for each colour channel by itself. Alpha is not compared,
// so a test that cares about transparency has to read it separately.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string text(QColor c) {
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString();
}

// Pixels in |box| that stand out from the background by more than |by| on some channel.
int marked(const QImage& image, const QRect& box, int by = 40) {
    // Must match the form's background, which PaintsTheBarInEachStatesColours checks at (300,
    // 190); otherwise plain background would count as marked.
    const QColor bg(15, 18, 26);
    int n = 0;
    // QRect::bottom() and right() are the last row and column inside the box, hence <=. A 1 x 1
    // box tests exactly one pixel.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (!near(image.pixelColor(x, y), bg, by))
                ++n;
    return n;
}

// Accent pairs for running, done and failed. The first colour is expected at the bar's left end,
// the second at its right end and in the tile's glyph.
const QColor RUN_1(59, 130, 246), RUN_2(56, 189, 248);
const QColor DONE_1(34, 197, 94), DONE_2(74, 222, 128);
const QColor FAIL_1(239, 68, 68), FAIL_2(248, 113, 113);

}  // namespace

// A step moves 14 % of the gap in either direction: 50 towards 0 loses 7 and gives 43. A gap of
// 0.039 is closed at once, while one of 0.05 still eases, 10 to 10.007. Without that final jump
// the value would only creep closer and loops waiting for equality would run on.
TEST(UpdateProgressRules, SmoothingClosesSmallGapsAndFourteenPercentOfOthers) {
    struct Row {
        double shown, target, next;
    };
    const Row rows[] = {
        {0, 100, 14},       {50, 0, 43},      {99.97, 100, 100}, {100, 99.965, 99.965},
        {10, 10.039, 10.039}, {10, 10.05, 10.007}, {42, 42, 42},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(smooth_progress_step(r.shown, r.target), r.next, 1e-9) << r.shown << " -> " << r.target;
}

TEST(UpdateProgressRules, StageShareAndSizeText) {
    struct Stage {
        double p0, p1;
        qint64 done, total;
        double expected;
    };
    // The share done is spread over the stage's span: 3 + (50 - 3) * 500 / 1000 = 26.5. A total of
    // 0 must not divide by zero; taken as 1, its 5 bytes done are over the limit and give the
    // stage's end, 98.
    const Stage stages[] = {
        {3, 50, 0, 1000, 3}, {3, 50, 500, 1000, 26.5}, {3, 50, 1000, 1000, 50},
        {50, 98, 2000, 1000, 98},  // more than announced never runs past the stage
        {50, 98, 5, 0, 98},        // an empty stage counts as one byte
    };
    for (const Stage& s : stages)
        EXPECT_DOUBLE_EQ(stage_progress(s.p0, s.p1, s.done, s.total), s.expected);

    constexpr qint64 MB = 1048576;
    struct Size {
        qint64 done, total;
        const char* expected;
    };
    // Each number picks its own format: one decimal below 10 MB, whole megabytes from 10 on, so
    // 1.5 and 10 can both occur. 123456789 / 1048576 is about 117.7 and shows as 118. A negative
    // count shows as 0.0.
    const Size sizes[] = {
        {0, 0, "0.0 MB / 0.0 MB"},
        {static_cast<qint64>(3.4 * MB), 24 * MB, "3.4 MB / 24 MB"},
        {MB * 3 / 2, static_cast<qint64>(9.94 * MB), "1.5 MB / 9.9 MB"},
        {10 * MB, static_cast<qint64>(10.6 * MB), "10 MB / 11 MB"},
        {123456789, 1234567890, "118 MB / 1177 MB"},
        {-5, 512 * 1024, "0.0 MB / 0.5 MB"},
    };
    for (const Size& s : sizes)
        EXPECT_EQ(update_size_text(s.done, s.total), s.expected);
}

TEST(UpdateProgressRules, IconOfTheInstallFolder) {
    struct Row {
        QStringList files;
        QString expected;
    };
    // Each row holds a candidate next to lower ranked ones, which fixes the order:
    // assets/icon.ico, assets/icon.png, icon.ico, icon.png. Being in assets counts for more than
    // being an .ico, and other picture names are ignored.
    const Row rows[] = {
        {{"assets/icon.ico", "assets/icon.png", "icon.ico"}, "assets/icon.ico"},
        {{"assets/icon.png", "icon.ico"}, "assets/icon.png"},
        {{"icon.ico", "icon.png"}, "icon.ico"},
        {{"icon.png", "assets/logo.png"}, "icon.png"},
        {{"assets/logo.png"}, ""},
    };
    for (const Row& row : rows) {
        // A new folder for each row, so that a better ranked icon from an earlier row cannot win.
        QTemporaryDir dir;
        for (const QString& f : row.files) {
            // QFile::open does not create missing parent folders, so assets has to exist first.
            // The files stay empty; the lookup goes by name and does not need a readable picture.
            QDir().mkpath(QFileInfo(dir.filePath(f)).absolutePath());
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // An empty expectation is mapped to an empty string by hand, because filePath("") would
        // name the folder itself.
        EXPECT_EQ(update_icon_path(dir.path()), row.expected.isEmpty() ? QString() : dir.filePath(row.expected));
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("assets/icon.ico"));  // a folder by that name is no icon
    EXPECT_EQ(update_icon_path(dir.path()), QString());
}

TEST(OrvuUpdateFormTest, WindowAndFirstTexts) {
    OrvuUpdateForm form;
    EXPECT_EQ(form.windowTitle(), "orvu Player");
    EXPECT_EQ(form.size(), QSize(460, 196));
    // Equal minimum and maximum sizes mean the user cannot resize the window; the fixed pixel
    // positions in the painting tests depend on this size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.title(), "Güncelleme yükleniyor…");
    EXPECT_EQ(form.sub(), "orvu Player güncelleniyor");
    EXPECT_EQ(form.status(), "Hazırlanıyor…");
    EXPECT_EQ(form.size_text(), "");
    EXPECT_TRUE(form.indeterminate());
    EXPECT_EQ(form.state(), UPDATE_STATE_RUNNING);
    form.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring an even-sized window rounds to whole pixels, so a distance of up to 2 is accepted.
    EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(OrvuUpdateFormTest, ProgressAndStateRules) {
    struct Row {
        const char* what;
        std::function<void(OrvuUpdateForm&)> act;
        double target;
        bool indeterminate;
        int state;
    };
    // NaN compares false with both 0 and 100, so an ordinary clamp would let it through. The table
    // expects it to become 0 and still end the waiting mode.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"untouched", [](OrvuUpdateForm&) {}, 0, true, 0},
        {"a percentage", [](OrvuUpdateForm& f) { f.SetProgress(42.5); }, 42.5, false, 0},
        {"below 0", [](OrvuUpdateForm& f) { f.SetProgress(-5); }, 0, false, 0},
        {"above 100", [](OrvuUpdateForm& f) { f.SetProgress(150); }, 100, false, 0},
        {"not a number", [&](OrvuUpdateForm& f) { f.SetProgress(nan); }, 0, false, 0},
        {"done fills the bar", [](OrvuUpdateForm& f) { f.SetState(1); }, 100, false, 1},
        {"done after a percentage", [](OrvuUpdateForm& f) { f.SetProgress(60); f.SetState(1); }, 100, false, 1},
        {"failed keeps the bar", [](OrvuUpdateForm& f) { f.SetProgress(60); f.SetState(2); }, 60, false, 2},
        {"failed while waiting", [](OrvuUpdateForm& f) { f.SetState(2); }, 0, true, 2},
    };
    // Each row starts from a fresh form. Any SetProgress call ends the waiting mode, even with a
    // value out of range; state 1 ends it too and fills the bar, while state 2 leaves both the
    // target and the mode as they were.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OrvuUpdateForm form;
        row.act(form);
        // The target is read rather than the shown value, which moves only on ticks and would
        // still be at 0 here.
        EXPECT_EQ(form.target(), row.target);
        EXPECT_EQ(form.indeterminate(), row.indeterminate);
        EXPECT_EQ(form.state(), row.state);
    }
}

TEST(OrvuUpdateFormTest, ShownPercentageFollowsTheTargetSmoothly) {
    OrvuUpdateForm form;
    form.SetProgress(42);
    double last = form.shown();
    int ticks = 0;
    // The first tick adds 14 % of 42, giving 5.88, and about 48 ticks reach 42 exactly. Each one
    // must rise without overshooting; the cap ends the loop if the value stalls.
    while (form.shown() != 42 && ticks < 400) {
        form.tick();
        EXPECT_GT(form.shown(), last);
        EXPECT_LE(form.shown(), 42);
        last = form.shown();
        ++ticks;
    }
    EXPECT_EQ(form.shown(), 42);
    EXPECT_GT(ticks, 20) << "eased, not jumped";
    // The timer does it on its own while events are pumped.
    form.SetProgress(90);
    QElapsedTimer t;
    t.start();
    // From 42 to 90 is again close to 50 ticks, so a short pump must show some movement but not
    // arrive. PumpFor may run over its time but not return early.
    form.PumpFor(120);
    EXPECT_GE(t.elapsed(), 120);
    EXPECT_GT(form.shown(), 42);
    EXPECT_LT(form.shown(), 90);
}

TEST(OrvuUpdateFormTest, LogoFromTheIconOrNone) {
    QTemporaryDir dir;
    QImage magenta(100, 100, QImage::Format_ARGB32);
    // Magenta is none of the form's own colours, so finding it in the tile proves that the picture
    // was drawn.
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(dir.filePath("icon.png")));
    QFile bad(dir.filePath("bad.ico"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not an icon");
    bad.close();

    OrvuUpdateForm form;
    form.SetLogo(ORVU_ICON_ICO);
    ASSERT_TRUE(form.has_logo());
    EXPECT_EQ(form.logo().size(), QSize(64, 64)) << "the image nearest 64 x 64";
    EXPECT_FALSE(form.windowIcon().isNull());

    form.SetLogo(dir.filePath("icon.png"));
    ASSERT_TRUE(form.has_logo());
    EXPECT_TRUE(near(frame(form, 0).pixelColor(51, 51), QColor(255, 0, 255), 4));

    // The magenta logo is still set when the first path fails, so this also shows that a failed
    // load drops the old logo instead of keeping it.
    for (const QString& path : {dir.filePath("missing.ico"), dir.filePath("bad.ico"), QString()}) {
        form.SetLogo(path);
        EXPECT_FALSE(form.has_logo()) << path.toStdString();
    }
    // Without a logo the tile shows the download glyph in the second accent.
    EXPECT_TRUE(near(frame(form, 0).pixelColor(51, 47), RUN_2, 12)) << text(frame(form, 0).pixelColor(51, 47));
    // Changing the state alone must recolour the glyph; the logo is not set again.
    form.SetState(1);
    EXPECT_TRUE(near(frame(form, 0).pixelColor(51, 47), DONE_2, 12));
}

TEST(OrvuUpdateFormTest, PaintsTheBarInEachStatesColours) {
    struct Row {
        int state;
        QColor one, two;
    };
    const Row rows[] = {{0, RUN_1, RUN_2}, {1, DONE_1, DONE_2}, {2, FAIL_1, FAIL_2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        OrvuUpdateForm form;
        // Progress comes before the state because failing keeps the bar where it is. Set to 100
        // first, the bar is full in all three states and both of its ends can be sampled.
        form.SetProgress(100);
        form.SetState(row.state);
        settle(form);
        // t = 0: the shimmer band sits just before the fill, out of sight.
        const QImage image = frame(form, 0);
        // A second form with typical texts, used only for the saved picture; no check reads it.
        OrvuUpdateForm look;
        look.SetLogo(ORVU_ICON_ICO);
        look.SetStatus(row.state == 2 ? "Hata: dosya yazılamadı: /opt/orvu-player/orvu-player" : "Dosyalar kopyalanıyor…");
        look.SetSizeText(row.state == 0 ? update_size_text(14 * 1048576, 24 * 1048576) : QString());
        look.SetProgress(row.state == 2 ? 71 : 74);
        look.SetState(row.state);
        settle(look);
        shot(frame(look, 0.45), QString::number(row.state));
        EXPECT_TRUE(near(image.pixelColor(300, 190), QColor(15, 18, 26), 1)) << text(image.pixelColor(300, 190));
        EXPECT_TRUE(near(image.pixelColor(31, 146), row.one, 8)) << text(image.pixelColor(31, 146));
        EXPECT_TRUE(near(image.pixelColor(429, 146), row.two, 8)) << text(image.pixelColor(429, 146));
        // The corner glow is tinted by the first accent: the same channel leads.
        const QColor glow = image.pixelColor(20, 20);
        const QColor bg(15, 18, 26);
        // Finds the channel that rises most above the background: 0 red, 1 green, 2 blue. For the
        // running accent the rises are 44, 112 and 220, so blue leads. The glow is faint, so its
        // leading channel is compared rather than its exact colour.
        auto lead = [&](QColor c) {
            const int d[] = {c.red() - bg.red(), c.green() - bg.green(), c.blue() - bg.blue()};
            return int(std::max_element(d, d + 3) - d);
        };
        EXPECT_EQ(lead(glow), lead(row.one)) << text(glow);
        EXPECT_FALSE(near(glow, bg, 10)) << text(glow);
        // The status line's colour: light grey, light red when failed.
        int reddish = 0;
        // The box covers the status text only, right of the dot and left of the percentage. Light
        // grey has a high green value too, so strong red with green below 190 occurs only in the
        // failed text.
        for (int y = 108; y < 130; ++y)
            for (int x = 46; x < 372; ++x) {
                const QColor c = image.pixelColor(x, y);
                reddish += c.red() > 200 && c.green() < 190;
            }
        EXPECT_EQ(reddish > 0, row.state == 2);
        // The hint shows only while running.
        EXPECT_EQ(marked(image, QRect(190, 160, 242, 20)) > 0, row.state == 0);
        // A form without translucency cuts its corners with a window mask instead, which does not
        // show in the painted image.
        if (form.translucent()) {
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "round corners";
        }
    }
}

TEST(OrvuUpdateFormTest, PercentOnlyWhenDeterminateAndTheWaitingSegmentMoves) {
    OrvuUpdateForm form;
    const QRect percent(372, 108, 60, 22);
    // Waiting: no percentage; the segment's place follows the time.
    const double half = 0.5 / 0.85;  // the segment's left edge at 165
    // Dividing by 0.85 turns a share of the segment's pass into seconds: 0.5 is about 0.588 s and
    // 0.1 about 0.118 s. At the first, x = 230 lies on the segment and 400 on the bare track; at
    // the second, 230 is bare as well.
    QImage image = frame(form, half);
    shot(image, "waiting");
    EXPECT_EQ(marked(image, percent), 0);
    EXPECT_TRUE(near(image.pixelColor(230, 146), RUN_1, 60)) << text(image.pixelColor(230, 146));
    EXPECT_TRUE(near(image.pixelColor(400, 146), QColor(37, 40, 47), 6)) << text(image.pixelColor(400, 146));
    image = frame(form, 0.1 / 0.85);  // left edge at about -48: only its end shows
    EXPECT_TRUE(near(image.pixelColor(230, 146), QColor(37, 40, 47), 6));

    form.SetProgress(42);
    // The bar and the number are painted from the shown value, so it has to catch up with the
    // target first.
    settle(form);
    image = frame(form, 0);
    EXPECT_GT(marked(image, percent), 10);
    EXPECT_GT(marked(image, QRect(28, 144, 160, 4)), 100) << "filled to 42 %";
    // The track itself differs from the background by up to 22 per channel, so the limit of 30
    // ignores it and counts only fill. The box starts at 220, past the fill's end at about 198.
    EXPECT_EQ(marked(image, QRect(220, 145, 200, 2), 30), 0) << "and no further";
    EXPECT_EQ(marked(image, QRect(28, 160, 170, 20)), 0);
    form.SetSizeText("3.4 MB / 24 MB");
    EXPECT_GT(marked(frame(form, 0), QRect(28, 160, 170, 20)), 10);

    // A sliver still shows at least 8 px.
    form.SetProgress(0.5);
    // The target now lies below the shown 42, so the bar eases backwards. Half a percent would be
    // about 2 px wide; with the minimum of 8 from x = 28, pixel 33 is filled and 42 is not.
    settle(form);
    image = frame(form, 0);
    EXPECT_GT(marked(image, QRect(33, 146, 1, 1)), 0);
    EXPECT_EQ(marked(image, QRect(42, 146, 20, 1), 32), 0);
}

TEST(OrvuUpdateFormTest, SpinnerAndPulseFollowTheClock) {
    OrvuUpdateForm form;
    // t = 0: the arc runs clockwise from 3 o'clock; at t = 0.6 it starts at 9 o'clock.
    const QPoint on_arc(70, 64);
    EXPECT_GT(frame(form, 0).pixelColor(on_arc).green(), 140) << text(frame(form, 0).pixelColor(on_arc));
    EXPECT_LT(frame(form, 0.6).pixelColor(on_arc).green(), 60);
    // This point lies opposite on_arc across the middle of the tile, so half a turn later the arc
    // covers it and has left on_arc.
    EXPECT_GT(frame(form, 0.6).pixelColor(31, 37).green(), 140);
    // The dot is brightest at the pulse's top.
    const double top = M_PI / 2 / 4.2, bottom = 3 * M_PI / 2 / 4.2;
    EXPECT_GT(frame(form, top).pixelColor(32, 119).green(), frame(form, bottom).pixelColor(32, 119).green() + 30);
    // Done: no spinner, the dot at full strength whatever the time.
    form.SetState(1);
    EXPECT_LT(frame(form, 0).pixelColor(on_arc).green(), 60);
    // Exact equality, with no tolerance: once done, the time must have no effect on the dot.
    EXPECT_EQ(frame(form, top).pixelColor(32, 119), frame(form, bottom).pixelColor(32, 119));
    EXPECT_TRUE(near(frame(form, 0).pixelColor(32, 119), DONE_2, 8));
}

TEST(OrvuUpdateFormTest, OpaqueFormClipsItsCornersWithoutACompositor) {
    // The form settles on translucent or opaque while it is being built, so the switch has to come
    // before the constructor. It is set back right after, before any check, so that later tests
    // run with a compositor; the form stays opaque.
    CompositorWatch::instance().force_for_tests(false);
    OrvuUpdateForm form;
    CompositorWatch::instance().force_for_tests(true);
    EXPECT_FALSE(form.translucent());
    // The mask leaves out the outermost corner pixels but keeps (15, 1), on the top edge just past
    // the rounding, and the centre.
    EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(form.mask().contains(QPoint(459, 195)));
    EXPECT_TRUE(form.mask().contains(QPoint(15, 1)));
    EXPECT_TRUE(form.mask().contains(QPoint(230, 98)));
    EXPECT_TRUE(near(frame(form, 0).pixelColor(300, 190), QColor(15, 18, 26), 1));
}

TEST(OrvuUpdateFormTest, LeftButtonDragMovesTheWindow) {
    OrvuUpdateForm form;
    form.show();
    // Lets the pending show and move events run first, so that start is the window's settled
    // position.
    QApplication::processEvents();
    const QPoint start = form.pos();
    const QPoint grab(200, 100);
    const QPoint global = form.mapToGlobal(grab);
    QMouseEvent press(QEvent::MouseButtonPress, grab, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    // A move event carries no button of its own; the held one is in the buttons argument. The
    // window must follow the change in global position, here 30 right and 20 down.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&form, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab + QPoint(30, 20), global + QPoint(30, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
    // The right button does not move it.
    QMouseEvent right(QEvent::MouseButtonPress, grab, form.mapToGlobal(grab), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // The window has moved, so the global point is worked out again from its new place. The
    // position must stay where the left drag put it.
    QApplication::sendEvent(&form, &right);
    QMouseEvent right_move(QEvent::MouseMove, grab + QPoint(5, 5), form.mapToGlobal(grab) + QPoint(5, 5), Qt::NoButton,
                           Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &right_move);
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
}
