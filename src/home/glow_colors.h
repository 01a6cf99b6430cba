#pragma once
// Colours of the showcase's ambient light, taken from a slide's picture.
// No widget headers here.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <array>
#include <optional>

namespace orvu {

// The colour brightened and saturated enough to show on the dark page.
QColor glow_color_from(double red, double green, double blue);
// Weighted mean colour of the left, middle and right thirds; none for a null picture.
std::optional<std::array<QColor, 3>> image_thirds_colors(const QImage& picture);
std::optional<std::array<QColor, 3>> image_thirds_colors(const QPixmap& picture);

}  // namespace orvu
