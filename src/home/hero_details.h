#pragma once
// The showcase's film details (from the panel's film-details reply): texts
// only, "" when missing. No widget headers here.
#include <QString>

namespace orvu {

struct VodInfoSummary {
    QString plot;
    QString genre;  // up to three genres joined by " • "
    QString backdrop;
    QString poster;
    QString rating;
    QString year;
    QString duration;  // already formatted ("1sa 52dk")
};

}  // namespace orvu
