#pragma once
// The demo panel's catalogue: a few categories of each kind, films, series
// with seasons and episodes, and live channels, all pointing at artwork and
// streams that the demo panel itself serves.
#include "support/fake_panel.h"

#include <QColor>
#include <QString>
#include <string>
#include <vector>

namespace orvu::demo {

// One picture the panel serves, drawn at start.
struct ArtworkSpec {
    enum class Kind { Poster, Backdrop, Logo, Still };
    Kind kind = Kind::Poster;
    std::string path;   // served at this path
    QString title;      // text drawn on it
    QString subtitle;   // smaller second line
    QColor base;        // main colour
};

// One stream file the panel serves.
struct StreamSpec {
    std::string kind;   // "movie", "series" or "live"
    std::string id;
    std::string ext;    // "mp4" or "ts"
    int media = 0;      // index into the generated media files (see demo_media.h)
};

struct DemoCatalogue {
    test::PanelCatalogue panel;
    std::vector<ArtworkSpec> artwork;
    std::vector<StreamSpec> streams;
};

// Builds the catalogue for a panel reachable at |base_url| ("http://127.0.0.1:PORT").
// |clip_seconds| is the length of the served media (films and episodes).
DemoCatalogue build_demo_catalogue(const std::string& base_url, int clip_seconds);

}  // namespace orvu::demo
