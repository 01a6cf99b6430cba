/*
 * Finds the logo and icon files beside the program, turns them into pictures and paints them in
 * the sidebar widget. The results live in one process-wide state: the decoded logo, its scaled
 * copies and the badge icon. A wordmark paint asks for a scaled logo, which loads the file on
 * first need and is then answered from memory. A badge takes its icon once, in the constructor,
 * and scales it at each paint. Without a usable picture, both forms draw themselves with painter
 * calls.
 */
#include "ui/brand_logo.h"

#include "core/version.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>
#include <map>
#include <tuple>

namespace orvu {

namespace {

struct BrandState {
    // Set before the file is looked for, so a missing or unreadable logo is not tried again until
    // the state is reset.
    bool load_attempted = false;
    QImage image;  // null: no usable logo
    // (width, height, ratio x 100) -> finished pixmap
    std::map<std::tuple<int, int, int>, QPixmap> scaled;
    // Badge icon shared by the widgets, with the path it came from.
    bool icon_loaded = false;
    QString icon_path;
    QPixmap icon;
};

BrandState& state() {
    static BrandState s;
    return s;
}

QString app_file(const QString& relative) { return QDir(get_app_dir()).filePath(relative); }

int round_int(double v) { return static_cast<int>(std::lround(v)); }

// Crops to the bounding box of the pixels the alpha mask marks as opaque. A box of 8 pixels or
// less on either side, including the empty box of a fully transparent picture, leaves the image
// whole.
QImage trimmed(const QImage& image) {
    const QImage mask = image.createAlphaMask();
    if (mask.isNull()) return image;
    const QRect box = QRegion(QBitmap::fromImage(mask)).boundingRect();
    if (box.width() > 8 && box.height() > 8) return image.copy(box);
    return image;
}

QPixmap badge_icon() {
    BrandState& s = state();
    const QString path = brand_icon_path();
    // A changed path forces a reload; a missing file is remembered as a null pixmap for the same
    // path.
    if (!s.icon_loaded || s.icon_path != path) {
        s.icon_loaded = true;
        s.icon_path = path;
        s.icon = QFileInfo::exists(path) ? QPixmap(path) : QPixmap();
    }
    return s.icon;
}

QFont brand_font(double point_size, double spacing) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSizeF(point_size);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

}  // namespace

QString brand_logo_path() {
    for (const QString& rel : {QStringLiteral("assets/logo.png"), QStringLiteral("logo.png")}) {
        const QString path = app_file(rel);
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

QString brand_icon_path() {
    const QString in_assets = app_file(QStringLiteral("assets/icon.png"));
    if (QFileInfo(in_assets).isFile()) return in_assets;
    // Returned without a check, so the caller has to test that the file exists.
    return app_file(QStringLiteral("icon.png"));
}

QImage load_brand_image() {
    BrandState& s = state();
    if (s.load_attempted) return s.image;
    s.load_attempted = true;
    const QString path = brand_logo_path();
    if (path.isEmpty()) return s.image;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) return s.image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    s.image = trimmed(image);
    return s.image;
}

QPixmap brand_logo_pixmap(double width, double height, double ratio) {
    const QImage image = load_brand_image();
    if (image.isNull() || image.width() < 1 || image.height() < 1) return QPixmap();
    // These checks come before the key because converting NaN or infinity to int is undefined. A
    // zero size still gives a picture of at least 1 x 1.
    if (!std::isfinite(width)) width = 0;
    if (!std::isfinite(height)) height = 0;
    if (!std::isfinite(ratio) || ratio <= 0) ratio = 1.0;

    BrandState& s = state();
    const auto key = std::make_tuple(static_cast<int>(width), static_cast<int>(height), round_int(ratio * 100.0));
    const auto cached = s.scaled.find(key);
    if (cached != s.scaled.end()) return cached->second;

    const int bw = std::max(1, round_int(width * ratio));
    const int bh = std::max(1, round_int(height * ratio));
    // The smaller factor keeps the proportions and fits both sides. A 400 x 100 logo in a 56 x 34
    // box at ratio 2 has 112 x 68 device pixels, so k is 0.28 and the result 112 x 28. A small
    // logo is enlarged.
    const double k = std::min(static_cast<double>(bw) / image.width(), static_cast<double>(bh) / image.height());
    const int fw = std::max(1, round_int(image.width() * k));
    const int fh = std::max(1, round_int(image.height() * k));

    // Halving in steps keeps a large logo sharp where one big reduction blurs it.
    QImage current = image;
    // Stops once either side is within twice its target, so no halving goes below the final size:
    // 400 x 100 becomes 200 x 50, then the last step makes 112 x 28.
    while (current.width() > 2 * fw && current.height() > 2 * fh) {
        current = current.scaled(std::max(1, current.width() / 2), std::max(1, current.height() / 2),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    current = current.scaled(fw, fh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QPixmap pixmap = QPixmap::fromImage(current);
    // Makes the painter draw 112 x 28 device pixels as 56 x 14 logical ones at ratio 2.
    pixmap.setDevicePixelRatio(ratio);
    s.scaled.emplace(key, pixmap);
    return pixmap;
}

// Widgets already built keep their own icon copy.
void reset_brand_logo_for_tests() { state() = BrandState(); }

int brand_logo_cache_size() { return static_cast<int>(state().scaled.size()); }

UltraSidebarLogo::UltraSidebarLogo(QWidget* parent, int size, bool wordmark, int width, int height)
    : QWidget(parent), _wordmark(wordmark) {
    // Zero counts as a given size; only negative values fall back to the square size.
    setFixedSize(width >= 0 ? width : size, height >= 0 ? height : size);
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    if (!_wordmark) _icon = badge_icon();
}

void UltraSidebarLogo::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_wordmark) {
        _paint_wordmark(painter);
    } else if (!_icon.isNull()) {
        _paint_badge(painter);
    } else {
        _paint_badge_fallback(painter);
    }
}

void UltraSidebarLogo::_paint_wordmark(QPainter& painter) {
    const QPixmap logo = brand_logo_pixmap(width(), height(), devicePixelRatioF());
    if (logo.isNull()) {
        _paint_wordmark_fallback(painter);
        return;
    }
    // Back to logical pixels, the unit of the widget's size; the rounded offset puts a 56 x 14
    // logo at (0, 10) in a 56 x 34 box.
    const double lw = logo.width() / logo.devicePixelRatioF();
    const double lh = logo.height() / logo.devicePixelRatioF();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(round_int((width() - lw) / 2.0), round_int((height() - lh) / 2.0)), logo);
}

void UltraSidebarLogo::_paint_wordmark_fallback(QPainter& painter) {
    const double w = width();
    const double h = height();
    // Spans the full widget height, so the name, confined to the top 62%, doesn't reach the
    // darkest shade.
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0.0, QColor(0xf1, 0xf5, 0xf9));
    gradient.setColorAt(0.55, QColor(0xcb, 0xd5, 0xe1));
    gradient.setColorAt(1.0, QColor(0x8b, 0x93, 0xa7));
    painter.setFont(brand_font(15, 0.8));
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(QRectF(0, 0, w, h * 0.62), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("orvu"));

    painter.setFont(brand_font(6.5, 2.2));
    painter.setPen(QColor(0x94, 0xa3, 0xb8));
    painter.drawText(QRectF(0, h * 0.62, w, h * 0.38), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("PLAYER"));
}

void UltraSidebarLogo::_paint_badge(QPainter& painter) {
    // A 60 pixel widget gives a side of 34, leaving a margin of 13 around a square icon.
    const int side = static_cast<int>(0.58 * std::min(width(), height()));
    if (side < 1) return;
    const QPixmap scaled = _icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
}

void UltraSidebarLogo::_paint_badge_fallback(QPainter& painter) {
    const double d = 0.5 * std::min(width(), height());
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    const double tw = 0.4 * d;
    const double th = 0.46 * d;

    QPainterPath disc;
    disc.addEllipse(QPointF(cx, cy), d / 2.0, d / 2.0);
    QPainterPath triangle;
    // The tip lies farther from the centre than the left edge: with d = 30, x runs from 2.4 left
    // of it to 7.68 right.
    triangle.moveTo(cx - 0.2 * tw, cy - th / 2.0);
    triangle.lineTo(cx + 0.64 * tw, cy);
    triangle.lineTo(cx - 0.2 * tw, cy + th / 2.0);
    triangle.closeSubpath();

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xcb, 0xd5, 0xe1));
    // Subtracting the triangle leaves a hole through which the background shows.
    painter.drawPath(disc.subtracted(triangle));
}

}  // namespace orvu
