#include "home/card_text.h"

#include "catalogue/home_rules.h"
#include "core/item_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace orvu::card_text {

namespace {

bool usable(const QString& t) {
    const QString low = t.trimmed().toLower();
    return !low.isEmpty() && low != QLatin1String("none") && low != QLatin1String("null") &&
           low != QLatin1String("0") && low != QLatin1String("0.0");
}

bool truthy(const ordered_json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get<std::string>().empty();
    return !v.empty();
}

}  // namespace

QString _first(std::initializer_list<ordered_json> values) {
    for (const ordered_json& raw : values) {
        ordered_json v = raw;
        if (v.is_array()) {
            ordered_json pick;
            for (const auto& e : v)
                if (truthy(e)) {
                    pick = e;
                    break;
                }
            v = pick;
        }
        if (v.is_null()) continue;
        const QString t = _value_text(v).trimmed();
        if (usable(t)) return t;
    }
    return QString();
}

QString _year_of(const QString& name, const QString& year) {
    const QString y = year.trimmed();
    if (y.size() >= 4) {
        bool digits = true;
        for (int i = 0; i < 4; ++i) digits = digits && y.at(i).isDigit() && y.at(i).unicode() < 128;
        if (digits) return y.left(4);
    }
    static const QRegularExpression in_parens(QStringLiteral("\\((\\d{4})\\)"));
    const auto m = in_parens.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString _title_with_year(const QString& name, const QString& year) {
    const QString clean = name.simplified();
    const QString y = _year_of(QString(), year);
    static const QRegularExpression has_year(QStringLiteral("\\b(19|20)\\d{2}\\b"));
    if (!y.isEmpty() && !has_year.match(clean).hasMatch()) return clean + QStringLiteral(" (") + y + QLatin1Char(')');
    return clean;
}

QString _extract_quality(const QString& name) { return home::_extract_quality(name); }

QString _fmt_date(qint64 secs) {
    if (secs <= 0) return QString();
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    if (!dt.isValid()) return QString();
    return dt.toString(QStringLiteral("dd.MM.yyyy"));
}

double rating_number(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace orvu::card_text
