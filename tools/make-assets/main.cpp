// Draws the program's brand images: the application icon (a silver disc with
// a play cut-out and an orbit ring on a dark tile) and the "orvu PLAYER"
// wordmark. Usage: orvu-make-assets <out-dir> [<ico-sizes-dir> [<icon-theme-dir>]]
//   <out-dir>/icon.png (256 x 256) and <out-dir>/logo.png;
//   <ico-sizes-dir>/icon-<n>.png for the sizes packed into icon.ico;
//   <icon-theme-dir>/hicolor/<n>x<n>/apps/orvu-player.png in the freedesktop
//   sizes, for the desktop entry (packaging/icons).
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// Everything in draw_icon is given in these units and scaled by size / DESIGN, so at size 16 one
// pixel covers 16 units. Being a double, it also keeps that division from truncating to zero.
constexpr double DESIGN = 256.0;  // the icon is designed on a 256 grid

// The left edge lies 0.2 * tw before cx and the tip 0.64 * tw beyond it, because a triangle
// centred by its bounding box looks too far left in a round frame. For d = 175 around 128, tw is
// 70 and th is 80.5: x runs from 114 to 172.8 and y from 87.75 to 168.25.
QPainterPath play_triangle(double cx, double cy, double d) {
    const double tw = 0.4 * d;
    const double th = 0.46 * d;
    QPainterPath triangle;
    triangle.moveTo(cx - 0.2 * tw, cy - th / 2.0);
    triangle.lineTo(cx + 0.64 * tw, cy);
    triangle.lineTo(cx - 0.2 * tw, cy + th / 2.0);
    triangle.closeSubpath();
    return triangle;
}

// Paints back to front, so the order of the blocks matters: tile, glow, ring, moon, disc. One set
// of coordinates serves all sizes; only the ring's width and the moon depend on the size in
// pixels.
QImage draw_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(size / DESIGN, size / DESIGN);

    // Dark tile with a lighter top edge.
    const QRectF tile(8, 8, 240, 240);
    QLinearGradient tile_fill(0, tile.top(), 0, tile.bottom());
    tile_fill.setColorAt(0.0, QColor(0x1c, 0x23, 0x33));
    tile_fill.setColorAt(1.0, QColor(0x0a, 0x0c, 0x10));
    p.setPen(QPen(QColor(255, 255, 255, 40), 2.0));
    p.setBrush(tile_fill);
    p.drawRoundedRect(tile, 56, 56);

    // Soft glow behind the disc.
    QRadialGradient glow(QPointF(128, 128), 110);
    glow.setColorAt(0.0, QColor(203, 213, 225, 70));
    // The alpha reaches 0 exactly at the radius of the ellipse drawn below, so the glow has no
    // visible rim. Change both 110s together.
    glow.setColorAt(1.0, QColor(203, 213, 225, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(128, 128), 110, 110);

    // Orbit ring with a gap at the upper right and a small moon in it.
    QPen ring(QColor(0xcb, 0xd5, 0xe1, 150), size <= 32 ? 9.0 : 6.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF orbit(128 - 92, 128 - 92, 184, 184);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at 75
    // and sweeping 300 ends at 375, which is 15, so the gap runs from 15 to 75 degrees with its
    // middle at 45.
    p.drawArc(orbit, 75 * 16, 300 * 16);  // leaves 45..75 degrees open
    if (size > 24) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf1, 0xf5, 0xf9));
        // 0.7071 is the sine and cosine of 45 degrees, which puts the moon on the orbit's own
        // radius in the middle of the gap, near (193, 63). The y offset is subtracted because y
        // grows downwards.
        p.drawEllipse(QPointF(128 + 92 * 0.7071, 128 - 92 * 0.7071), 9, 9);
    }

    // Silver disc with the play triangle cut out of it.
    const double d = 140;
    QPainterPath disc;
    disc.addEllipse(QPointF(128, 128), d / 2, d / 2);
    QLinearGradient silver(QPointF(128 - d / 2, 128 - d / 2), QPointF(128 + d / 2, 128 + d / 2));
    silver.setColorAt(0.0, QColor(0xf8, 0xfa, 0xfc));
    silver.setColorAt(0.55, QColor(0xcb, 0xd5, 0xe1));
    silver.setColorAt(1.0, QColor(0x8b, 0x93, 0xa7));
    p.setPen(Qt::NoPen);
    p.setBrush(silver);
    // Subtracting the triangle leaves a real hole, through which the tile and glow show. With d *
    // 1.25 = 175 its corners still lie inside the disc's radius of 70, so the rim stays whole.
    p.drawPath(disc.subtracted(play_triangle(128, 128, d * 1.25)));
    return image;
}

// Lays the text on the baseline y = 0, one character at a time, so the spacing replaces any
// kerning. The spacing added after the last character moves only x and leaves the path's bounding
// box alone.
QPainterPath spaced_text_path(const QString& text, const QFont& font, double spacing) {
    QPainterPath path;
    QFontMetricsF metrics(font);
    double x = 0;
    for (const QChar ch : text) {
        path.addText(x, 0, font, QString(ch));
        x += metrics.horizontalAdvance(ch) + spacing;
    }
    return path;
}

QImage draw_logo() {
    const QSize canvas(640, 400);
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    QFont word(QStringLiteral("DejaVu Sans"));
    word.setBold(true);
    word.setPixelSize(170);
    QPainterPath orvu = spaced_text_path(QStringLiteral("orvu"), word, 6);

    // A small play mark sits in the counter of the "o".
    QPainterPath o_only;
    // Drawn at the same origin as the first letter of the word, so its box is in the word's
    // coordinates and the word's offset can be applied to its centre.
    o_only.addText(0, 0, word, QStringLiteral("o"));
    const QRectF o_box = o_only.boundingRect();
    const QPointF o_centre = o_box.center();

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setBold(true);
    small.setPixelSize(46);
    QPainterPath player = spaced_text_path(QStringLiteral("PLAYER"), small, 17);

    // Layout uses the measured outlines, not font metrics, so both lines stay centred even if
    // another font is substituted.
    const QRectF word_box = orvu.boundingRect();
    const QRectF player_box = player.boundingRect();
    const double gap = 26;
    const double total_h = word_box.height() + gap + player_box.height();
    const double top = (canvas.height() - total_h) / 2.0;
    // Subtracting left() cancels the outline's own offset: a box 500 wide starting at 10 gets (640
    // - 500) / 2 - 10 = 60, and its left edge lands at 70.
    const double word_dx = (canvas.width() - word_box.width()) / 2.0 - word_box.left();
    const double word_dy = top - word_box.top();
    const double player_dx = (canvas.width() - player_box.width()) / 2.0 - player_box.left();
    const double player_dy = top + word_box.height() + gap - player_box.top();

    orvu.translate(word_dx, word_dy);
    player.translate(player_dx, player_dy);
    const QPointF play_centre = o_centre + QPointF(word_dx, word_dy);
    orvu.addPath(play_triangle(play_centre.x() + 2, play_centre.y(), o_box.width() * 0.46));
    orvu.setFillRule(Qt::WindingFill);

    QLinearGradient silver(0, orvu.boundingRect().top(), 0, orvu.boundingRect().bottom());
    silver.setColorAt(0.0, QColor(0xf1, 0xf5, 0xf9));
    silver.setColorAt(0.55, QColor(0xcb, 0xd5, 0xe1));
    silver.setColorAt(1.0, QColor(0x8b, 0x93, 0xa7));
    p.setPen(Qt::NoPen);
    p.setBrush(silver);
    p.drawPath(orvu);
    p.setBrush(QColor(0x94, 0xa3, 0xb8));
    p.drawPath(player);
    return image;
}

bool save(const QImage& image, const QString& path) {
    // PNG is lossless, so the quality value affects only compression; low values give smaller
    // files.
    if (image.save(path, "PNG", 9)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before fonts can be used, so it comes ahead of draw_logo.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out-dir> [<ico-sizes-dir> [<icon-theme-dir>]]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) return 1;
    bool ok = save(draw_icon(256), out.filePath(QStringLiteral("icon.png")));
    // save() stands before "&& ok" here and in the loops, so one failed image does not stop the
    // rest from being attempted, yet still makes the exit code 1.
    ok = save(draw_logo(), out.filePath(QStringLiteral("logo.png"))) && ok;
    if (argc > 2) {
        const QDir sizes(QString::fromLocal8Bit(argv[2]));
        QDir().mkpath(sizes.path());
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            ok = save(draw_icon(size), sizes.filePath(QStringLiteral("icon-%1.png").arg(size))) && ok;
        }
    }
    if (argc > 3) {
        const QDir theme(QString::fromLocal8Bit(argv[3]));
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            // The single arg() fills both places, giving for example hicolor/48x48/apps.
            const QString dir = theme.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
            QDir().mkpath(dir);
            ok = save(draw_icon(size), QDir(dir).filePath(QStringLiteral("orvu-player.png"))) && ok;
        }
    }
    return ok ? 0 : 1;
}
