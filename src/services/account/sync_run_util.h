#pragma once
// What the sync engine's files share inside a run. No widgets.
#include "core/json_io.h"

#include <QString>
#include <stdexcept>

namespace orvu::sync_run {

// A run ends where a reply carries a value of the wrong type.
struct WrongShape : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// |key| of |obj|, or null when |obj| is no object or lacks it.
const ordered_json& sync_member(const ordered_json& obj, const char* key);

// One line on the console and in the debug log.
void sync_log(const QString& line);

}  // namespace orvu::sync_run
