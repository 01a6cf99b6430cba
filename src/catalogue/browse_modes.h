#pragma once
// The browse modes ("vod", "series", "live", "search") versus the page keys
// ("home", "favorites", "history"). No widget headers here.
#include <QString>

namespace orvu {

bool is_page_key(const QString& key);
bool is_catalogue_mode(const QString& key);  // "vod", "series" or "live"

}  // namespace orvu
