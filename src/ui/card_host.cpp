/*
 * Reduces a list item's record to its type and id, whichever container holds it.
 * read_card_record() chooses by meta type and passes fill() a lookup from key to text, so the
 * rules for picking the fields exist once. A record of any other type gives the default info, with
 * is_map false.
 */
#include "ui/card_host.h"

#include "core/id_form.h"
#include "core/json_io.h"

#include <QJsonObject>
#include <QMetaType>
#include <QVariantHash>
#include <QVariantMap>

namespace orvu {

namespace {

// Compares names because one type can be registered under an alias or its full name. This check
// alone justifies the static_cast in read_card_record().
bool is_ordered_json_type(int user_type) {
    const char* name = QMetaType::typeName(user_type);
    if (!name) return false;
    const QByteArray n(name);
    return n == "orvu::ordered_json" || n == "nlohmann::ordered_json" || n == "ordered_json";
}

QString text_of_json(const ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer() || v.is_number_unsigned()) return QString::fromStdString(v.dump());
    // With 15 significant digits 1234567.0 becomes "1234567"; the default of 6 would give
    // "1.23457e+06" and spoil a numeric id.
    if (v.is_number_float()) return QString::number(v.get<double>(), 'g', 15);
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

QString text_of_variant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.type() == QVariant::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

template <typename Get>
CardRecordInfo fill(Get get) {
    CardRecordInfo info;
    info.is_map = true;
    info.type = get("type");
    // The order is the priority: a key that is missing or has an empty normal form passes the turn
    // to the next.
    for (const char* key : {"id", "stream_id", "series_id"}) {
        const QString id = id_normal_form(get(key));
        if (!id.isEmpty()) {
            info.id = id;
            break;
        }
    }
    return info;
}

}  // namespace

CardRecordInfo read_card_record(const QVariant& record) {
    if (!record.isValid()) return {};
    const int type = record.userType();
    if (type == QMetaType::QVariantMap) {
        const QVariantMap m = record.toMap();
        return fill([&](const char* k) { return text_of_variant(m.value(QLatin1String(k))); });
    }
    if (type == QMetaType::QVariantHash) {
        const QVariantHash m = record.toHash();
        return fill([&](const char* k) { return text_of_variant(m.value(QLatin1String(k))); });
    }
    if (type == QMetaType::QJsonObject) {
        const QJsonObject o = record.toJsonObject();
        return fill([&](const char* k) { return text_of_variant(o.value(QLatin1String(k)).toVariant()); });
    }
    if (is_ordered_json_type(type)) {
        const auto* j = static_cast<const ordered_json*>(record.constData());
        if (!j || !j->is_object()) return {};
        return fill([&](const char* k) {
            auto it = j->find(k);
            return it == j->end() ? QString() : text_of_json(*it);
        });
    }
    return {};
}

}  // namespace orvu
