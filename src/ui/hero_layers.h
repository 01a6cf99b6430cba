#pragma once
// The hero backdrop's artwork composed at the hero's size in one of three
// layouts: a framed live tile with the channel logo, a floating poster with
// a faint ambient copy (portrait pictures), or a wide backdrop fading in from
// the right (landscape pictures). No widget headers.
#include <QPixmap>
#include <QRectF>
#include <QSize>

namespace orvu {

inline constexpr int HERO_MIN_H = 390;
inline constexpr int HERO_MAX_H = 435;
inline constexpr int HERO_BOTTOM_FADE_H = 50;
inline constexpr int HERO_LIVE_TILE_W = 368;
inline constexpr int HERO_LIVE_TILE_H = 208;

// Portrait: height more than 1.05 times the width.
bool hero_is_portrait(const QSize& picture);

// The live tile's rectangle in a hero |size| wide.
QRectF hero_live_tile_rect(const QSize& size);
// The poster's rectangle of the portrait layout.
QRectF hero_poster_rect(const QSize& size, const QSize& picture);

// A transparent layer of |size| with |artwork| drawn in its layout; null for
// an empty picture or an empty size.
QPixmap compose_hero_layer(const QPixmap& artwork, bool is_live, const QSize& size);

}  // namespace orvu
