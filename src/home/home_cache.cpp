/*
 * Holds series data and backdrop addresses in memory and converts them to and from one JSON
 * object. The constructor loads the file, the setters change memory only, and save() trims,
 * serializes and writes. Hashes give the lookups, while a list beside each one keeps the order in
 * which entries are written.
 */
#include "home/home_cache.h"

#include "catalogue/home_rules.h"
#include "core/id_form.h"
#include "core/item_text.h"
#include "core/store_file.h"


namespace orvu {

namespace {

// Walks objects and arrays itself because dump() offers either no spaces or indented lines;
// scalars still go through dump(). {"a":[1,2]} comes out as {"a": [1, 2]}.
void append_spaced(const ordered_json& v, std::string& out) {
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // Wrapping the key as a JSON string gets it quoted and escaped. The replace handler
            // substitutes invalid UTF-8, where the default one would throw.
            out += ordered_json(it.key()).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            out += ": ";
            append_spaced(*it, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const ordered_json& el : v) {
            if (!first) out += ", ";
            first = false;
            append_spaced(el, out);
        }
        out += ']';
    } else {
        out += v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
}

}  // namespace

QByteArray dump_json_spaced(const ordered_json& value) {
    std::string out;
    append_spaced(value, out);
    return QByteArray::fromStdString(out);
}

HomeCache::HomeCache(QString file_path) : _path(std::move(file_path)) { _load(); }

void HomeCache::_load() {
    // Regular files only, opened without waiting: a pipe or a device in the
    // file's place counts as unreadable, as a broken or oversized file does,
    // and is kept aside before the next save writes a new file.
    const LocalFile file = read_local_file(_path, MAX_FILE_BYTES);
    // A missing file is a normal first start, so nothing is noted in the guard or logged.
    if (file.outcome == LocalFileOutcome::Missing) return;
    std::optional<ordered_json> parsed;
    if (file.outcome == LocalFileOutcome::Ok) parsed = parse_json(file.bytes);
    // Valid JSON of another kind, such as an array, counts as unreadable too.
    if (!parsed || !parsed->is_object()) {
        _file_guard.note_read(StoreReadOutcome::Unreadable);
        log_unreadable_store("home cache: ", _path,
                             file.outcome == LocalFileOutcome::Ok ? QStringLiteral("the file does not hold a JSON object")
                                                                  : file.error);
        return;
    }
    const ordered_json& series = home::field(*parsed, "series");
    // Entries are set in file order, so the order of age survives a restart. Keys with the same
    // normal form collapse into the last one. set_series() takes the lock, so loading must not
    // hold it.
    if (series.is_object())
        for (auto it = series.begin(); it != series.end(); ++it)
            if (it->is_object())
                set_series(id_normal_form(QString::fromStdString(it.key())), home::SeriesLatestMeta::from_json(*it));
    const ordered_json& backdrops = home::field(*parsed, "backdrops");
    if (backdrops.is_object())
        for (auto it = backdrops.begin(); it != backdrops.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const QString value = _value_text(*it);
            if (!_backdrops.contains(key)) _backdrop_order << key;
            _backdrops.insert(key, value);
        }
}

// Reading does not move the entry: its age counts from the last set, not the last use.
std::optional<home::SeriesLatestMeta> HomeCache::get_series(const QString& series_id) const {
    const auto it = _series_index.constFind(series_id);
    if (it == _series_index.constEnd()) return std::nullopt;
    return (*it)->second;
}

void HomeCache::set_series(const QString& series_id, const home::SeriesLatestMeta& meta) {
    std::lock_guard<std::mutex> guard(_lock);
    const auto it = _series_index.find(series_id);
    // List iterators stay valid while other nodes come and go, which lets the index store them.
    // The one erased here is replaced in the index below. Setting A, B, then A again leaves B, A.
    if (it != _series_index.end()) _series.erase(*it);
    _series.emplace_back(series_id, meta);
    _series_index.insert(series_id, std::prev(_series.end()));
}

QString HomeCache::get_backdrop(const QString& key) const { return _backdrops.value(key); }

void HomeCache::set_backdrop(const QString& key, const QString& address) {
    if (address.isEmpty()) return;
    std::lock_guard<std::mutex> guard(_lock);
    // A key set again keeps its first place and only its address changes, unlike a series, which
    // moves to the end.
    if (!_backdrops.contains(key)) _backdrop_order << key;
    _backdrops.insert(key, address);
}

QStringList HomeCache::series_ids() const {
    QStringList ids;
    for (const SeriesEntry& e : _series) ids << e.first;
    return ids;
}

// Takes no lock: save() calls it with the lock held, and std::mutex cannot be locked twice by one
// thread.
QByteArray HomeCache::serialize() const {
    ordered_json root = ordered_json::object();
    ordered_json series = ordered_json::object();
    for (const SeriesEntry& e : _series) series[e.first.toStdString()] = e.second.to_json();
    ordered_json backdrops = ordered_json::object();
    for (const QString& key : _backdrop_order) backdrops[key.toStdString()] = _backdrops.value(key).toStdString();
    root["series"] = std::move(series);
    root["backdrops"] = std::move(backdrops);
    return dump_json_spaced(root);
}

SaveResult HomeCache::save() {
    std::lock_guard<std::mutex> guard(_lock);
    // With 402 series the two at the front go. The index entry is removed first, as its key is
    // read from the node about to be popped.
    while (int(_series.size()) > MAX_SERIES) {
        _series_index.remove(_series.front().first);
        _series.pop_front();
    }
    try {
        // The text is built before the file is touched, so an exception here leaves the file as it
        // was. before_write() must precede the write, or an unreadable file would be replaced
        // before it could be moved aside.
        const QByteArray text = serialize();
        _file_guard.before_write(_path, "home cache: ");
        return save_file_atomic(_path, text);
    } catch (const std::exception& e) {
        SaveResult failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

}  // namespace orvu
