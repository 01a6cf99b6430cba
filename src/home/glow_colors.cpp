/*
 * Averages a shrunken picture in three vertical bands, favouring vivid pixels, and lifts each mean
 * to a bright, saturated colour.
 */
#include "home/glow_colors.h"

#include <algorithm>

namespace orvu {

QColor glow_color_from(double red, double green, double blue) {
    const QColor c(std::clamp(int(red), 0, 255), std::clamp(int(green), 0, 255), std::clamp(int(blue), 0, 255));
    double h = c.hsvHueF();
    if (h < 0) h = 0;  // a grey has no hue
    const double s = std::min(1.0, 1.35 * c.hsvSaturationF() + 0.08);
    // The floor keeps dark pictures glowing: 0.2 becomes 0.35 and is raised to 0.62, while 0.8
    // becomes 1.1 and is cut to 1.
    const double v = std::max(0.62, std::min(1.0, 1.25 * c.valueF() + 0.1));
    return QColor::fromHsvF(h, s, v);
}

std::optional<std::array<QColor, 3>> image_thirds_colors(const QImage& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return std::nullopt;
    // 24 columns give each band exactly 8, and smooth scaling lets the whole picture count.
    const QImage small = picture.scaled(24, 9, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    std::array<QColor, 3> out;
    for (int band = 0; band < 3; ++band) {
        double r = 0, g = 0, b = 0, wsum = 0;
        for (int y = 0; y < 9; ++y) {
            for (int x = band * 8; x < band * 8 + 8; ++x) {
                const QColor px(small.pixel(x, y));
                // A grey or black pixel weighs 0.15 and a fully vivid one 1.15. The base weight
                // also keeps wsum above zero, so the division below is sound for a colourless
                // picture.
                const double w = 0.15 + std::max(0.0, px.hsvSaturationF()) * px.valueF();
                r += px.red() * w;
                g += px.green() * w;
                b += px.blue() * w;
                wsum += w;
            }
        }
        out[band] = glow_color_from(r / wsum, g / wsum, b / wsum);
    }
    return out;
}

std::optional<std::array<QColor, 3>> image_thirds_colors(const QPixmap& picture) {
    if (picture.isNull()) return std::nullopt;
    return image_thirds_colors(picture.toImage());
}

}  // namespace orvu
