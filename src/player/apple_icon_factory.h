#pragma once
// The line icons of the player's track, aspect and speed menus, drawn once
// per (name, colour, size) and kept for the life of the process.
#include <QPixmap>
#include <QString>

namespace orvu {

class AppleIconFactory final {
public:
    // A size x size transparent pixmap with the glyph |name| drawn in
    // |colour|; an unknown name gives a blank pixmap. A second call with the
    // same three values returns the cached pixmap.
    static QPixmap create(const QString& name, const QString& colour = QStringLiteral("#ffffff"), int size = 20);
    // How many pixmaps the cache holds (test seam).
    static int cached_count();
};

}  // namespace orvu
