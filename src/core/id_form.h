#pragma once
// The one form in which ids of films, series, episodes and channels are
// compared, used as keys and put into addresses. Panels send the same id as
// 200, "200", 200.0, "200.0" or " 200 "; all of them give "200".
#include "core/json_io.h"

#include <QString>

namespace orvu {

// Text ids: trimmed; decimal digits followed by a point and only zeros
// ("200.0", "200.") lose the point and the zeros; any other text stays as
// trimmed text.
QString id_normal_form(const QString& text);
// Values: texts as above; integers in decimal; a finite number with an
// integral value in decimal without a fraction (200.0 -> "200"), another
// finite number in its JSON form; null, booleans, lists, maps and numbers
// that are not finite give "".
QString id_normal_form(const ordered_json& id);

}  // namespace orvu
