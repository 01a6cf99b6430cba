/*
 * Holds item counts per mode and category id in memory and moves them to and from one JSON file.
 * load() rebuilds the map and tells the guard how the read went; save() consults that guard before
 * it writes the whole map again. The setters change memory only, so a change reaches the file with
 * the next save(). A mode outside kModes can be set and read back, but to_json() leaves it out of
 * the file.
 */
#include "catalogue/category_counts.h"

#include "core/version.h"

#include <QDir>

#include <limits>

namespace orvu {

const char* const CATEGORY_COUNTS_FILE_NAME = "category_counts.json";

namespace {

const char* const kModes[] = {"vod", "series", "live"};

// Lets mode_counts() return a reference for an unknown mode without adding that mode to the map.
const std::map<QString, int>& no_counts() {
    static const std::map<QString, int> empty;
    return empty;
}

}  // namespace

QString CategoryCounts::default_file_path() {
    return QDir(get_user_data_dir()).filePath(QString::fromLatin1(CATEGORY_COUNTS_FILE_NAME));
}

void CategoryCounts::load() {
    _counts.clear();
    // operator[] creates the entry, so the three modes exist even when the read ends early below.
    for (const char* m : kModes) _counts[QString::fromLatin1(m)];
    const StoreRead read = read_store_json(_path);
    _guard.note_read(read.outcome);
    if (read.outcome == StoreReadOutcome::Unreadable)
        log_unreadable_store("[CategoryCounts] Load error: ", _path, read.error);
    if (read.outcome != StoreReadOutcome::Ok) return;
    const ordered_json* doc = &read.doc;
    for (const char* m : kModes) {
        const auto it = doc->find(m);
        if (it == doc->end() || !it->is_object()) continue;
        std::map<QString, int>& target = _counts[QString::fromLatin1(m)];
        for (auto e = it->begin(); e != it->end(); ++e) {
            const ordered_json& v = e.value();
            long long n = -1;
            // The cap is applied before the cast: a parsed 5000000000 is stored as 2147483647. For
            // -4 or 3.0, n ends up negative and the entry is skipped.
            if (v.is_number_unsigned()) n = static_cast<long long>(std::min<unsigned long long>(v.get<unsigned long long>(), std::numeric_limits<int>::max()));
            else if (v.is_number_integer()) n = v.get<long long>();
            if (n < 0 || n > std::numeric_limits<int>::max()) continue;
            target[QString::fromStdString(e.key())] = int(n);
        }
    }
}

SaveResult CategoryCounts::save() const {
    // Has to run before the write, which would otherwise replace an unreadable file before its
    // copy is kept.
    _guard.before_write(_path, "[CategoryCounts] ");
    SaveResult r = save_json_atomic(_path, to_json(), 2);
    if (!r.ok)
        report_save_failure(_path, r.error);
    else
        report_save_done(_path);
    return r;
}

std::optional<int> CategoryCounts::count(const QString& mode, const QString& category_id) const {
    const auto m = _counts.find(mode);
    if (m == _counts.end()) return std::nullopt;
    const auto it = m->second.find(category_id);
    if (it == m->second.end()) return std::nullopt;
    return it->second;
}

void CategoryCounts::set_count(const QString& mode, const QString& category_id, int count) {
    _counts[mode][category_id] = count;
}

void CategoryCounts::merge(const QString& mode, const std::map<QString, int>& counts) {
    std::map<QString, int>& target = _counts[mode];
    for (const auto& [id, n] : counts) target[id] = n;
}

const std::map<QString, int>& CategoryCounts::mode_counts(const QString& mode) const {
    const auto it = _counts.find(mode);
    return it == _counts.end() ? no_counts() : it->second;
}

ordered_json CategoryCounts::counts_json(const std::map<QString, int>& counts) {
    ordered_json out = ordered_json::object();
    for (const auto& [id, n] : counts) out[id.toStdString()] = n;
    return out;
}

ordered_json CategoryCounts::to_json() const {
    ordered_json doc = ordered_json::object();
    for (const char* m : kModes) doc[m] = counts_json(mode_counts(QString::fromLatin1(m)));
    return doc;
}

}  // namespace orvu
