#pragma once
// The key a watch record is stored under: the stream address without the
// provider's user name and password. No widget headers.
#include <QString>

namespace orvu {

// When the last four path segments are S, A, B, L (S "movie", "series" or
// "live"; A, B, L non-empty) the key is the address with "/A/B" taken out
// (".../movie/55.mkv"); any other address is its own key.
QString _record_key_for_url(const QString& url);

}  // namespace orvu
