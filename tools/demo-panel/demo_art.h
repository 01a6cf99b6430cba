#pragma once
// Artwork drawn by the demo panel: posters, backdrops, episode stills and
// channel logos, encoded as JPEG or PNG.
#include "demo_catalogue.h"

#include <QByteArray>
#include <QImage>

namespace orvu::demo {

// The picture for |spec| (poster 400 x 600, backdrop 1280 x 720, still 640 x 360, logo 256 x 256).
QImage draw_artwork(const ArtworkSpec& spec);

// JPEG for posters, backdrops and stills, PNG for logos.
QByteArray encode_artwork(const ArtworkSpec& spec, const QImage& image);

}  // namespace orvu::demo
