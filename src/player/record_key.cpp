/*
 * Builds a storage key by splitting an address at its slashes and dropping two segments.
 */
#include "player/record_key.h"

#include <QStringList>

namespace orvu {

QString _record_key_for_url(const QString& url) {
    QStringList parts = url.split(QLatin1Char('/'));
    const int n = parts.size();
    if (n < 4) return url;
    const QString& kind = parts[n - 4];
    if (kind != QLatin1String("movie") && kind != QLatin1String("series") && kind != QLatin1String("live")) return url;
    if (parts[n - 3].isEmpty() || parts[n - 2].isEmpty() || parts[n - 1].isEmpty()) return url;
    // The higher index goes first; removing n - 3 first would shift the segment at n - 2.
    parts.removeAt(n - 2);
    parts.removeAt(n - 3);
    return parts.join(QLatin1Char('/'));
}

}  // namespace orvu
