/*
 * Brings ids from text or JSON values to one spelling. Strings go through the text overload and
 * numbers are printed directly, so "200.0" and 200.0 both end as "200".
 */
#include "core/id_form.h"

#include <cmath>

namespace orvu {

QString id_normal_form(const QString& text) {
    const QString s = text.trimmed();
    const int point = s.indexOf(QLatin1Char('.'));
    // Covers no point at all and a leading one: ".0" has no digits to keep.
    if (point <= 0) return s;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (i < point ? !c.isDigit() || c.unicode() > 0x7f : i > point && c != QLatin1Char('0')) return s;
    }
    return s.left(point);
}

QString id_normal_form(const ordered_json& id) {
    switch (id.type()) {
        case ordered_json::value_t::string:
            return id_normal_form(QString::fromStdString(id.get_ref<const std::string&>()));
        case ordered_json::value_t::number_integer:
            return QString::number(id.get<qint64>());
        case ordered_json::value_t::number_unsigned:
            return QString::number(id.get<quint64>());
        case ordered_json::value_t::number_float: {
            const double d = id.get<double>();
            if (!std::isfinite(d)) return QString();
            // Below 9.0e15 a double still holds whole numbers exactly and fits qint64; larger ones
            // keep their JSON form.
            if (d == std::floor(d) && std::fabs(d) < 9.0e15) return QString::number(qint64(d));
            return QString::fromStdString(id.dump());
        }
        default:
            return QString();
    }
}

}  // namespace orvu
