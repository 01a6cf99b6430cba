#pragma once
// Value types that the home page's background jobs hand back through
// QVariant. No widget headers.
#include "catalogue/home_parsers.h"

#include <QMetaType>

Q_DECLARE_METATYPE(orvu::home::VodInfoSummary)
Q_DECLARE_METATYPE(orvu::home::SeriesInfoSummary)
Q_DECLARE_METATYPE(orvu::home::VodDetail)

namespace orvu {

// Registers the types above (safe to call more than once).
inline void register_home_result_types() {
    static const bool done = [] {
        qRegisterMetaType<orvu::home::VodInfoSummary>("orvu::home::VodInfoSummary");
        qRegisterMetaType<orvu::home::SeriesInfoSummary>("orvu::home::SeriesInfoSummary");
        qRegisterMetaType<orvu::home::VodDetail>("orvu::home::VodDetail");
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace orvu
