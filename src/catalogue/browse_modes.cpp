/*
 * Compares keys by exact, case-sensitive text, so any key outside the two lists, "search"
 * included, fails both tests.
 */
#include "catalogue/browse_modes.h"

namespace orvu {

bool is_page_key(const QString& key) {
    return key == QLatin1String("home") || key == QLatin1String("favorites") || key == QLatin1String("history");
}

bool is_catalogue_mode(const QString& key) {
    return key == QLatin1String("vod") || key == QLatin1String("series") || key == QLatin1String("live");
}

}  // namespace orvu
