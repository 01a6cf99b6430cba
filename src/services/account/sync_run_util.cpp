/*
 * Reads JSON members without throwing or inserting on a miss, and writes log lines.
 */
#include "services/account/sync_run_util.h"

#include "core/crash_log.h"

#include <cstdio>

namespace orvu::sync_run {

const ordered_json& sync_member(const ordered_json& obj, const char* key) {
    // One shared null serves each miss, so the returned reference stays valid after the call.
    static const ordered_json null_value;
    if (!obj.is_object())
        return null_value;
    const auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

void sync_log(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    log_debug(line);
}

}  // namespace orvu::sync_run
