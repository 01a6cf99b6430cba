/*
 * Checks the look of the application at two levels. Colours, hero measures, gradient stops, heart
 * outlines and title bar calls are compared with worked values, while the style sheets are
 * searched for their rules and then applied to real widgets whose pixels or texts are read back.
 * Widgets are polished before they are measured or grabbed, because the sheet's fonts and colours
 * take effect only then. The title bar test swaps in a process-wide setter and takes it out again
 * before its captured data goes away.
 */
#include "ui/eliding_combo.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace orvu;

namespace {

// Coordinates are the widget's own, not its parent's, and match image pixels at a device pixel
// ratio of 1. Polishing first makes the inherited style sheet count.
QColor pixel_of(QWidget& widget, int x, int y) {
    widget.ensurePolished();
    const QImage image = widget.grab().toImage();
    return image.pixelColor(x, y);
}

}  // namespace

// Alpha is clamped to 0..255 and its fraction dropped, not rounded: 127.9 gives 127, 300 gives 255
// and -5 gives 0.
TEST(Theme, AppBgColourClampsAlphaToWholeByte) {
    const std::vector<std::pair<double, int>> cases = {
        {255, 255}, {300, 255}, {-5, 0}, {127.9, 127}, {0, 0}, {40.2, 40},
    };
    for (const auto& [alpha, expected] : cases) {
        const QColor c = app_bg_color(alpha);
        EXPECT_EQ(c.alpha(), expected) << alpha;
        // rgb() reports a full alpha byte whatever the colour's alpha is, so the mask leaves just
        // red, green and blue.
        EXPECT_EQ(c.rgb() & 0xFFFFFF, 0x0a0c10u) << alpha;
    }
    EXPECT_EQ(app_bg_color().alpha(), 255);
    EXPECT_EQ(QColor(QString::fromLatin1(APP_BG)), app_bg_color());
}

// In landscape the column is 60 % of the width, held between 640 and 1120: 1400 gives 840, 800
// would give 480 and is raised to 640, 3000 would give 1800 and is lowered to 1120. The minimum
// holds even when the hero is narrower than the column, as at 600.
TEST(Theme, HeroTextColumnFollowsOrientation) {
    // (width, portrait, column width)
    const std::vector<std::tuple<double, bool, int>> cases = {
        {1400, false, 840}, {1400, true, 990}, {800, false, 640}, {600, false, 640},
        {600, true, 640},   {3000, false, 1120}, {3000, true, 1120}, {1401.9, false, 841},
    };
    for (const auto& [w, portrait, column] : cases) {
        EXPECT_EQ(hero_text_column_width(w, portrait), column) << w << " " << portrait;
        EXPECT_EQ(hero_text_column_right(w, portrait), PAGE_PAD_X + column) << w << " " << portrait;
    }
}

// The third stop, e, is the column's right edge over the width: at 1400 it is 872 / 1400 = 0.6229.
// The second is 0.55 e = 0.3426. The last is e + 0.32 = 0.9429, at most 1, and the two between lie
// 31 % and 69 % of the way from e to it. At 600, 672 / 600 would pass the edge, so e stays at
// 0.96.
TEST(Theme, HeroShadeStopsMatchWorkedExamples) {
    struct Case {
        double w;
        bool portrait;
        std::vector<double> positions;
    };
    const std::vector<Case> cases = {
        {1400, false, {0, 0.3426, 0.6229, 0.7221, 0.8437, 0.9429}},
        {1400, true, {0, 0.4015, 0.73, 0.8137, 0.9163, 1.0}},
        {800, false, {0, 0.462, 0.84, 0.8896, 0.9504, 1.0}},
        // Narrower than the minimum column, and a width of 0 (taken as 1): e is capped.
        {600, false, {0, 0.528, 0.96, 0.9724, 0.9876, 1.0}},
        {0, false, {0, 0.528, 0.96, 0.9724, 0.9876, 1.0}},
    };
    // The alphas are the same for every width and orientation; only the positions move.
    const std::vector<int> alphas = {255, 248, 205, 120, 40, 0};
    for (const Case& c : cases) {
        const QVector<ShadeStop> stops = hero_shade_stops(c.w, c.portrait);
        ASSERT_EQ(stops.size(), 6);
        for (int i = 0; i < 6; ++i) {
            // The table is rounded to four decimals, which alone can be off by 0.00005, so the
            // tolerance is just above that.
            EXPECT_NEAR(stops[i].first, c.positions[i], 0.00006) << c.w << " stop " << i;
            EXPECT_EQ(stops[i].second, alphas[i]);
        }
    }
}

TEST(Theme, HeroShadeGradientRunsAcrossTheHero) {
    const QLinearGradient shade = make_hero_text_shade(1400, false);
    EXPECT_EQ(shade.start(), QPointF(0, 0));
    // The end point is in pixels while the stops are fractions of the way to it, so a gradient
    // built for one width does not suit another.
    EXPECT_EQ(shade.finalStop(), QPointF(1400, 0));
    const QGradientStops stops = shade.stops();
    ASSERT_EQ(stops.size(), 6);
    EXPECT_EQ(stops.front().second, app_bg_color(255));
    EXPECT_NEAR(stops[2].first, 0.6229, 0.0001);
    EXPECT_EQ(stops[2].second.alpha(), 205);
    EXPECT_EQ(stops.back().second.alpha(), 0);
    // QGradient refuses a position outside 0..1, so an overshooting stop would be lost rather than
    // moved to the edge.
    for (const auto& stop : stops) {
        EXPECT_GE(stop.first, 0.0);
        EXPECT_LE(stop.first, 1.0);
    }
}

// The outline is drawn on a grid of size / 20 units around the centre: 11 to each side, 8 up and
// 10 down. It is therefore wider than size and not centred vertically. With size 40 at (100, 10)
// the unit is 2, and the box runs from 78 to 122 across and from -6 to 30 down.
TEST(Theme, HeartPathSpansItsBox) {
    const std::vector<std::tuple<double, double, double>> cases = {{50, 40, 20}, {0, 0, 18}, {100, 10, 40}};
    for (const auto& [cx, cy, size] : cases) {
        const QPainterPath heart = make_apple_heart_path(cx, cy, size);
        const double s = size / 20.0;
        const QRectF box = heart.boundingRect();
        EXPECT_NEAR(box.left(), cx - 11 * s, 1e-6);
        EXPECT_NEAR(box.right(), cx + 11 * s, 1e-6);
        EXPECT_NEAR(box.top(), cy - 8 * s, 1e-6);
        EXPECT_NEAR(box.bottom(), cy + 10 * s, 1e-6);
        // Closed outline: two lobes, the notch between them open, the centre inside.
        EXPECT_EQ(heart.elementAt(0).x, heart.elementAt(heart.elementCount() - 1).x);
        EXPECT_TRUE(heart.contains(QPointF(cx, cy)));
        EXPECT_TRUE(heart.contains(QPointF(cx - 6 * s, cy - 5 * s)));
        EXPECT_TRUE(heart.contains(QPointF(cx + 6 * s, cy - 5 * s)));
        // Same height as the two lobe points above, but on the centre line, where the notch dips
        // below it.
        EXPECT_FALSE(heart.contains(QPointF(cx, cy - 5 * s)));
        EXPECT_TRUE(heart.contains(QPointF(cx, cy + 9 * s)));
        EXPECT_FALSE(heart.contains(QPointF(cx - 5 * s, cy + 8 * s)));
    }
    // All three names must give the very same path, so a change to one shape has to reach the
    // others.
    EXPECT_EQ(make_heart_path(3, 4, 18), make_apple_heart_path(3, 4, 18));
    EXPECT_EQ(make_plump_heart_path(3, 4, 18), make_apple_heart_path(3, 4, 18));
}

// The result is laid out as 0x00BBGGRR: #0a0c10 becomes 0x100C0A. Text without the # or with
// digits that are not hexadecimal gives 0, which cannot be told from black.
TEST(Theme, ColorrefSwapsRedAndBlue) {
    const std::vector<std::pair<QString, quint32>> cases = {
        {QStringLiteral("#0a0c10"), 0x100C0Au}, {QStringLiteral("#ffffff"), 0xFFFFFFu},
        {QStringLiteral("#141a29"), 0x291A14u}, {QStringLiteral("#FF0000"), 0x0000FFu},
        {QStringLiteral("0a0c10"), 0u},         {QStringLiteral("#zzzzzz"), 0u},
    };
    for (const auto& [hex, ref] : cases) EXPECT_EQ(colorref_from_hex(hex), ref) << hex.toStdString();
}

TEST(Theme, DarkTitleBarDoesNothingWithoutWindowSupport) {
    QWidget window;
    apply_windows_dark_titlebar(&window);
    // Asking a widget for its window handle creates the native window; this attribute shows that
    // it was not asked.
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
    apply_windows_dark_titlebar(nullptr);
}

TEST(Theme, DarkTitleBarFallsBackToOlderAttributeAndSetsColours) {
    struct Call {
        int attribute;
        quint32 value;
    };
    // The second pass has the setter refuse attribute 20, which must bring one more call, for 19
    // with the same value, before the colours.
    for (const bool refuse_20 : {false, true}) {
        std::vector<Call> calls;
        // Stands in for the system call: 0 means accepted, anything else refused. It holds calls
        // by reference.
        set_window_attribute_setter_for_tests([&](quintptr handle, int attribute, quint32 value) -> long {
            EXPECT_NE(handle, 0u);
            calls.push_back({attribute, value});
            return (refuse_20 && attribute == 20) ? 1 : 0;
        });
        QWidget window;
        apply_windows_dark_titlebar(&window);
        // Must come before calls goes out of scope, or a later title bar call would write into a
        // dead vector.
        set_window_attribute_setter_for_tests({});

        std::vector<Call> expected = {{20, 1}};
        if (refuse_20) expected.push_back({19, 1});
        expected.push_back({35, 0x100C0A});
        expected.push_back({36, 0xFFFFFF});
        expected.push_back({34, 0x291A14});
        // Stops the test on a mismatch, since the loop below indexes both lists by the same count.
        ASSERT_EQ(calls.size(), expected.size()) << refuse_20;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].attribute, expected[i].attribute) << i;
            EXPECT_EQ(calls[i].value, expected[i].value) << i;
        }
    }
}

TEST(Theme, StyleSheetsCarryThePaletteWithPlaceholdersFilled) {
    EXPECT_FALSE(DARK_STYLESHEET.contains(QLatin1Char('{') + QStringLiteral("APP_BG}")));
    EXPECT_FALSE(DARK_STYLESHEET.contains(QStringLiteral("{APP_BORDER}")));
    const QStringList dark_parts = {
        QStringLiteral("background-color: #0a0c10;"),
        QStringLiteral("border-right: 1px solid rgba(255, 255, 255, 0.05);"),
        QStringLiteral("color: #f1f5f9;"),
        QStringLiteral("font-size: 0px;"),
        QStringLiteral("selection-background-color: #cbd5e1;"),
        QStringLiteral("stop:0 #cbd5e1, stop:1 #94a3b8"),
        QStringLiteral("border: 1.5px solid #cbd5e1;"),
        QStringLiteral("background-color: rgba(16, 20, 32, 0.96);"),
        QStringLiteral("QFrame[is_hud=\"true\"]"),
        QStringLiteral("image: url(:/orvu/theme/combo-arrow.svg);"),
    };
    // These are exact substring matches, so spacing and number format count too.
    for (const QString& part : dark_parts) EXPECT_TRUE(DARK_STYLESHEET.contains(part)) << part.toStdString();
    // The category search box's own rule comes after the shared one, so it wins.
    const int shared = DARK_STYLESHEET.indexOf(QStringLiteral("QFrame#SearchBoxFrame, QFrame#CatFilterFrame"));
    // The leading line break finds the selector only where it opens a line.
    const int own = DARK_STYLESHEET.indexOf(QStringLiteral("\nQFrame#CatSearchFrame {"));
    // Without this check a missing shared rule, at -1, would let the order check below pass.
    EXPECT_GE(shared, 0);
    EXPECT_GT(own, shared);

    EXPECT_TRUE(CARD_MENU_QSS.contains(QStringLiteral("background-color: rgba(18, 22, 32, 0.98);")));
    EXPECT_TRUE(CARD_MENU_QSS.contains(QStringLiteral("background-color: rgba(203, 213, 225, 0.25);")));
    EXPECT_TRUE(COMBO_DARK_STYLE.contains(QStringLiteral("background-color: #0b0f19;")));
    EXPECT_TRUE(COMBO_DARK_STYLE.contains(QStringLiteral("border: 1px solid rgba(241, 245, 249, 0.5);")));
}

TEST(Theme, StyleSheetPaintsNamedWidgets) {
    QWidget host;
    host.setStyleSheet(DARK_STYLESHEET);
    host.resize(300, 200);

    auto* sidebar = new QFrame(&host);
    // The sheet picks its rules by object name, so a renamed widget would lose its look without an
    // error.
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    sidebar->setGeometry(0, 0, 100, 100);
    auto* box = new QFrame(&host);
    box->setObjectName(QStringLiteral("SearchBoxFrame"));
    box->setGeometry(110, 0, 100, 40);
    auto* danger = new QPushButton(QString(), &host);
    danger->setObjectName(QStringLiteral("DangerBtn"));
    danger->setGeometry(110, 60, 100, 40);

    EXPECT_EQ(pixel_of(*sidebar, 50, 50), QColor(10, 12, 16));
    // Right-edge hairline: white at 5 % over the background.
    const QColor hairline = pixel_of(*sidebar, 99, 50);
    // White at 5 % over a red of 10 gives about 10 + 0.05 * 245 = 22; the range leaves room for
    // rounding.
    EXPECT_GT(hairline.red(), 10);
    EXPECT_LT(hairline.red(), 30);
    EXPECT_EQ(pixel_of(*box, 50, 20), QColor(0x0c, 0x0e, 0x13));
    const QColor red = pixel_of(*danger, 50, 20);
    EXPECT_GT(red.red(), red.green() + 10);
}

namespace {

// Bounding box of the pixels in |image| close to |colour| inside |area|.
QRect pixels_like(const QImage& image, const QColor& colour, const QRect& area) {
    // Starts as a null rectangle, which a union ignores, so the first match sets the box; no match
    // leaves width and height 0.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The tolerance on each channel lets partly blended edge pixels count as the colour.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace

TEST(Theme, ComboArrowIsAWholeTriangleInBothComboStyles) {
    // The browse page's season box takes the application sheet alone; the
    // settings window's language boxes add their own sheet under it.
    for (const bool settings_box : {false, true}) {
        QWidget host;
        host.setStyleSheet(DARK_STYLESHEET);
        auto* combo = new QComboBox(&host);
        // A widget's own sheet is combined with its parent's and wins where both set a property,
        // so it could spoil the arrow.
        if (settings_box) combo->setStyleSheet(COMBO_DARK_STYLE);
        combo->addItem(QStringLiteral("Sezon 1"));
        combo->setGeometry(0, 0, 125, 36);
        host.resize(140, 40);
        combo->ensurePolished();
        const QImage image = combo->grab().toImage();
        // Searches only the last 30 columns, which keeps the item's text out of the box.
        const QRect arrow = pixels_like(image, QColor(0x94, 0xa3, 0xb8), QRect(125 - 30, 0, 30, 36));
        // An 8 x 5 triangle, not a sliver of a pixel or two.
        EXPECT_GE(arrow.width(), 7) << "settings box: " << settings_box;
        EXPECT_GE(arrow.height(), 4) << "settings box: " << settings_box;
        // A wider box would mean that something other than the arrow matched the colour.
        EXPECT_LE(arrow.width(), 10) << "settings box: " << settings_box;
    }
}

TEST(Theme, ComboFaceTooWideForTheSeasonBoxEndsInAnEllipsis) {
    QWidget host;
    host.setStyleSheet(DARK_STYLESHEET);
    auto* combo = new ElidingComboBox(&host);
    combo->setFixedSize(125, 36);
    // A season key of letters or a year is wider than the face in this
    // platform's fonts.
    combo->addItem(QString::fromUtf8("Sezon Özel Bölümler"));
    combo->addItem(QStringLiteral("Sezon 2024"));
    combo->addItem(QStringLiteral("Sezon 1"));
    // The room and the font metrics depend on the sheet's font and padding, so polishing comes
    // before the first measurement.
    combo->ensurePolished();
    for (int row = 0; row < combo->count(); ++row) {
        combo->setCurrentIndex(row);
        const QString shown = combo->shown_text();
        EXPECT_LE(combo->fontMetrics().horizontalAdvance(shown), combo->text_room()) << shown.toStdString();
        // Either the whole text is shown or the cut is visible; which rows get cut depends on the
        // platform's fonts.
        if (shown != combo->currentText()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    // Relies on the loop having left the last row, "Sezon 1", selected.
    EXPECT_EQ(combo->shown_text(), QStringLiteral("Sezon 1")) << "a face that fits is shown whole";
}
