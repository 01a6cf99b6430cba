/*
 * Checks the painter of drop-down rows: the row size, the sort icons built as SVG text, and what
 * idle, hovered and selected rows look like. paint_row() sends a single model row through the
 * delegate onto a black image, with no view involved, and the tests then search for lit columns or
 * probe single pixels to locate text, icon, plate and check mark. Icon renderers live in a cache
 * that outlasts a single test, so the cache test compares counts before and after instead of
 * expecting fixed totals.
 */
#include "ui/combo_delegate.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

constexpr int ROW_W = 300;
// Keys that have an icon. Those starting with "rating" also contain a star with its own colour,
// which the SVG test recognises by that prefix.
const QStringList SORT_KEYS = {"default",    "name_asc",  "name_desc", "rating_desc",
                               "rating_asc", "year_desc", "year_asc"};

// Paints one row on black; |role_value| goes into Qt::UserRole.
QImage paint_row(const QString& text, const QVariant& role_value, QStyle::State state) {
    QStandardItemModel model;
    auto* item = new QStandardItem(text);
    // An invalid variant leaves the role unset, which is how a test asks for a row with no sort
    // key at all.
    if (role_value.isValid()) item->setData(role_value, Qt::UserRole);
    // The model takes ownership of the item here, so it is not deleted by hand.
    model.appendRow(item);

    QImage image(ROW_W, ModernComboDelegate::ROW_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    // Opaque black makes painted pixels stand out and lets translucent colours be worked out
    // exactly, such as the hover plate's value of 26.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, ROW_W, ModernComboDelegate::ROW_HEIGHT);
    option.state = state | QStyle::State_Enabled;
    ModernComboDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    // Painting ends before the image is handed back, so no active painter refers to it by then.
    painter.end();
    return image;
}

// One channel above the threshold is enough. At the default of 60 the hover plate (26 on black)
// and faint antialiased edges do not count as lit.
bool lit(QRgb px, int threshold = 60) {
    return qRed(px) > threshold || qGreen(px) > threshold || qBlue(px) > threshold;
}

// Leftmost / rightmost column with a lit pixel in [x0, x1) over the rows [y0, y1).
int first_lit_column(const QImage& img, int x0, int x1, int y0, int y1, int threshold = 60) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. A result
    // of -1 means the whole area is dark, which some tests expect.
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (lit(img.pixel(x, y), threshold)) return x;
    return -1;
}
int last_lit_column(const QImage& img, int x0, int x1, int y0, int y1, int threshold = 60) {
    // x1 is exclusive, so the scan from the right starts one column before it.
    for (int x = x1 - 1; x >= x0; --x)
        for (int y = y0; y < y1; ++y)
            if (lit(img.pixel(x, y), threshold)) return x;
    return -1;
}

}  // namespace

TEST(ComboDelegate, RowsAreThirtyEightHighAndAsWideAsOffered) {
    ModernComboDelegate delegate;
    QStandardItemModel model(1, 1);
    QStyleOptionViewItem option;
    // The offered height of 20 is ignored in favour of the fixed 38, while the width of 217 is
    // passed through.
    option.rect = QRect(0, 0, 217, 20);
    EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(217, 38));
}

TEST(ComboDelegate, SortSvgsAreValidDocumentsInTheGivenColour) {
    for (const QString& key : SORT_KEYS) {
        for (const bool selected : {false, true}) {
            const QString svg = ModernComboDelegate::get_sort_svg(key, QStringLiteral("#123456"), selected);
            EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 24 24\""))) << key.toStdString();
            EXPECT_TRUE(svg.contains(QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\"")));
            EXPECT_TRUE(svg.contains(QStringLiteral("fill=\"none\"")));
            EXPECT_TRUE(svg.contains(QStringLiteral("stroke=\"#123456\"")));
            QSvgRenderer renderer(svg.toUtf8());
            EXPECT_TRUE(renderer.isValid()) << key.toStdString();
            // The star's fill does not follow the colour argument: it depends on selection alone,
            // and keys without a star must contain neither of the two star colours.
            const bool has_star = key.startsWith(QLatin1String("rating"));
            EXPECT_EQ(svg.contains(QStringLiteral("#fbbf24")), has_star && selected) << key.toStdString();
            EXPECT_EQ(svg.contains(QStringLiteral("#f59e0b")), has_star && !selected) << key.toStdString();
        }
    }
    // Unknown and empty keys give an empty string, which is how a caller can tell that there is no
    // icon. The call with "default" leaves the colour out and so checks the default stroke colour.
    EXPECT_TRUE(ModernComboDelegate::get_sort_svg(QStringLiteral("popular")).isEmpty());
    EXPECT_TRUE(ModernComboDelegate::get_sort_svg(QString()).isEmpty());
    EXPECT_TRUE(ModernComboDelegate::get_sort_svg(QStringLiteral("default")).contains("#94a3b8"));
}

TEST(ComboDelegate, SortIconDrawsOnlyInsideItsSquare) {
    for (const QString& key : SORT_KEYS) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The arguments 20, 20 are the icon's centre. Its side is 20 px, so it should cover 10..29
        // in both directions.
        EXPECT_TRUE(ModernComboDelegate::draw_sort_icon(&painter, key, 20, 20, QColor("#f1f5f9"), false));
        painter.end();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // Round caps at the viewBox edge may bleed by a pixel.
                const bool in_square = x >= 10 && x < 30 && y >= 10 && y < 30;
                const bool near_square = x >= 9 && x < 31 && y >= 9 && y < 31;
                // Only pixels with some ink are counted. Those in the one-pixel band around the
                // square add to neither counter.
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                if (in_square) ++inside;
                else if (!near_square) ++outside;
            }
        EXPECT_GT(inside, 20) << key.toStdString();
        EXPECT_EQ(outside, 0) << key.toStdString();
    }
    // Left unfilled because only the return value matters here: false for an empty key and for
    // "3", which is not a sort key.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(ModernComboDelegate::draw_sort_icon(&painter, QString(), 20, 20, Qt::white, false));
    EXPECT_FALSE(ModernComboDelegate::draw_sort_icon(&painter, QStringLiteral("3"), 20, 20, Qt::white, false));
}

TEST(ComboDelegate, RenderersAreCachedPerKeyColourAndSelection) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QColor idle("#123456");
    const QColor hover("#ABCDEF");
    ModernComboDelegate::draw_sort_icon(&painter, QStringLiteral("year_asc"), 20, 20, idle, false);
    const QSvgRenderer* first =
        ModernComboDelegate::cached_renderer_for_tests(QStringLiteral("year_asc"), QStringLiteral("#123456"), false);
    ASSERT_NE(first, nullptr);
    // Taken after the first draw, so it already includes that renderer along with whatever earlier
    // tests left in the cache.
    const size_t size_before = ModernComboDelegate::cached_renderer_count_for_tests();

    ModernComboDelegate::draw_sort_icon(&painter, QStringLiteral("year_asc"), 20, 20, idle, false);
    EXPECT_EQ(ModernComboDelegate::cached_renderer_count_for_tests(), size_before);
    ModernComboDelegate::draw_sort_icon(&painter, QStringLiteral("year_asc"), 20, 20, hover, false);
    ModernComboDelegate::draw_sort_icon(&painter, QStringLiteral("year_asc"), 20, 20, idle, true);
    // Two more entries: one for the new colour and one for the same colour in the selected state.
    // Key, colour and selection each take part in the lookup.
    EXPECT_EQ(ModernComboDelegate::cached_renderer_count_for_tests(), size_before + 2);
    // The colour was given as #ABCDEF, but QColor::name() writes lower case, so the entry has to
    // be looked up that way.
    EXPECT_NE(ModernComboDelegate::cached_renderer_for_tests(QStringLiteral("year_asc"), QStringLiteral("#abcdef"), false),
              nullptr);
    // The same pointer shows that the first renderer was neither rebuilt nor moved while other
    // entries were added.
    EXPECT_EQ(ModernComboDelegate::cached_renderer_for_tests(QStringLiteral("year_asc"), QStringLiteral("#123456"), false),
              first);
}

TEST(ComboDelegate, RowsWithoutSortKeyHaveNoIconAndTextAtFourteen) {
    const QVariantMap record{{"name", "Ev"}};
    // No role, an empty string, a number and a map: none of them is a sort key, so each row must
    // be laid out without an icon.
    const std::vector<QVariant> values = {QVariant(), QVariant(QString()), QVariant(3), QVariant(record)};
    for (const QVariant& value : values) {
        const QImage img = paint_row(QStringLiteral("Wide"), value, QStyle::State_None);
        // Plate starts at 4; text at 4 + 14. Nothing is drawn left of it.
        EXPECT_EQ(first_lit_column(img, 0, 18, 0, 38), -1) << value.typeName();
        const int text_left = first_lit_column(img, 0, ROW_W, 0, 38);
        // The text box starts at 18; the upper bound of 21 leaves room for the blank space a font
        // puts before its first letter.
        EXPECT_GE(text_left, 18);
        EXPECT_LE(text_left, 21);
        // No plate behind an idle row.
        EXPECT_EQ(img.pixel(200, 19), qRgb(0, 0, 0));
    }
}

TEST(ComboDelegate, SortRowsShowIconAndShiftTheText) {
    const QImage img = paint_row(QStringLiteral("Wide"), QStringLiteral("name_asc"), QStyle::State_None);
    // Icon centred at x = 4 + 20, inside [14, 34).
    const int icon_left = first_lit_column(img, 0, 40, 0, 38);
    EXPECT_GE(icon_left, 14);
    EXPECT_LT(icon_left, 24);
    // The icon ends before x = 34 and the text starts at 42, so the 8 px between them must stay
    // dark.
    EXPECT_EQ(first_lit_column(img, 34, 42, 0, 38), -1);
    const int text_left = first_lit_column(img, 34, ROW_W, 0, 38);
    EXPECT_GE(text_left, 42);
    EXPECT_LE(text_left, 45);
}

TEST(ComboDelegate, StatePlatesAndCheckMark) {
    // (state, plate colour probe expectation)
    const QImage idle = paint_row(QStringLiteral("x"), {}, QStyle::State_None);
    const QImage hover = paint_row(QStringLiteral("x"), {}, QStyle::State_MouseOver);
    const QImage selected = paint_row(QStringLiteral("x"), {}, QStyle::State_Selected);
    const QImage both = paint_row(QStringLiteral("x"), {}, QStyle::State_Selected | QStyle::State_MouseOver);

    // Mid-row, well right of the one-letter text and left of the check mark, so only the plate can
    // colour this pixel.
    const QPoint probe(150, 19);
    EXPECT_EQ(idle.pixel(probe), qRgb(0, 0, 0));
    EXPECT_EQ(qRed(hover.pixel(probe)), 26);  // white at alpha 26 over black
    const QColor plate = selected.pixelColor(probe);
    EXPECT_GT(plate.blue(), plate.red());    // slate gradient
    EXPECT_GT(plate.red(), 90);
    EXPECT_LT(plate.red(), 150);
    // Compares the whole image, so a hover layer added anywhere on a selected row would fail.
    EXPECT_EQ(both, selected);  // selected wins over hover

    // Check mark: white strokes right of the text box, none on idle or hovered rows.
    const int plate_right = ROW_W - 4;
    // The mark is centred 15 px from the plate's right edge: 296 - 15 = 281, so columns 273..286
    // are searched.
    const int mark_left = plate_right - 15 - 8;
    const int mark_right = plate_right - 15 + 6;
    // The level of 235 lies far above the selected plate, whose red is below 150 at the probe, so
    // only the strokes of the mark are counted.
    auto white_pixels = [&](const QImage& img) {
        int n = 0;
        for (int y = 10; y < 28; ++y)
            for (int x = mark_left; x < mark_right; ++x)
                if (qRed(img.pixel(x, y)) > 235 && qGreen(img.pixel(x, y)) > 235) ++n;
        return n;
    };
    EXPECT_GT(white_pixels(selected), 8);
    EXPECT_EQ(white_pixels(hover), 0);
    EXPECT_EQ(white_pixels(idle), 0);
}

TEST(ComboDelegate, LongTextIsClippedBeforeTheCheckMarkRoom) {
    const QString long_text(200, QLatin1Char('W'));
    const QImage img = paint_row(long_text, {}, QStyle::State_None);
    const int right = last_lit_column(img, 0, ROW_W, 0, 38);
    // The text must reach past 240, which shows that it really fills the row, yet stop before 268.
    // Those 28 px are kept free even though this idle row has no check mark.
    EXPECT_GT(right, ROW_W - 60);
    EXPECT_LT(right, ROW_W - 4 - 28);
}
