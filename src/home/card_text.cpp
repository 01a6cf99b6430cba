#include "home/card_text.h"

#include "core/item_text.h"

#include <cmath>

namespace orvu::card_text {

double rating_number(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && _is_rating_value(v) ? v : 0.0;
}

}  // namespace orvu::card_text
