#pragma once
// Item counts per category, kept across runs in category_counts.json (data
// directory): {"vod": {id: n}, "series": {...}, "live": {...}}. Badges show
// them before any answer of this run arrives. The file is not tied to a
// provider profile. GUI thread only; no widget headers here.
#include "core/json_io.h"
#include "core/store_file.h"

#include <QString>

#include <map>
#include <optional>

namespace orvu {

extern const char* const CATEGORY_COUNTS_FILE_NAME;  // "category_counts.json"

class CategoryCounts final {
public:
    CategoryCounts() = default;
    explicit CategoryCounts(QString file_path) : _path(std::move(file_path)) {}

    // "category_counts.json" in the data directory (get_user_data_dir).
    static QString default_file_path();

    const QString& file_path() const { return _path; }
    void set_file_path(const QString& path) { _path = path; }

    // Reads the file. Absent, unreadable, unparsable or not an object: empty
    // maps; a missing mode or a mode that is not an object: an empty map;
    // entries that are not whole numbers >= 0 are skipped.
    void load();
    // Writes the whole map (indent 2, UTF-8; through "<name>.tmp"). A failed
    // write leaves the old file and the counts in memory as they are, and is
    // reported to SaveFailureNotice; a file that could not be read is first
    // kept as "<name>.broken" (store_file.h).
    SaveResult save() const;
    bool read_failed() const { return _guard.read_failed(); }

    std::optional<int> count(const QString& mode, const QString& category_id) const;
    void set_count(const QString& mode, const QString& category_id, int count);
    // The counts of an index replace those of the same ids; other ids keep theirs.
    void merge(const QString& mode, const std::map<QString, int>& counts);
    const std::map<QString, int>& mode_counts(const QString& mode) const;

    // {"vod": {...}, "series": {...}, "live": {...}}
    ordered_json to_json() const;
    static ordered_json counts_json(const std::map<QString, int>& counts);

private:
    QString _path;
    mutable StoreFileGuard _guard;
    std::map<QString, std::map<QString, int>> _counts;  // mode -> id -> count
};

}  // namespace orvu
