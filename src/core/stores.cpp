#include "core/stores.h"

#include "core/file_writer.h"

#include "core/store_file.h"
#include "core/version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace orvu {

const char* const FAVORITES_FILE_NAME = "favorites.json";
const char* const HISTORY_FILE_NAME = "history.json";

const QStringList& store_kinds() {
    static const QStringList kinds = {QStringLiteral("vod"), QStringLiteral("series"), QStringLiteral("live")};
    return kinds;
}

namespace {

int kind_index(const QString& kind) {
    if (kind == QLatin1String("vod")) return 0;
    if (kind == QLatin1String("series")) return 1;
    if (kind == QLatin1String("live")) return 2;
    return -1;
}

void console(const char* prefix, const QString& text) {
    std::fprintf(stderr, "%s%s\n", prefix, text.toUtf8().constData());
}

// Key text of one id value; "" when it is missing, empty, zero or false.
QString key_text(const ordered_json& v) {
    switch (v.type()) {
        case ordered_json::value_t::string:
            return QString::fromStdString(v.get_ref<const std::string&>());
        case ordered_json::value_t::number_integer: {
            const qint64 n = v.get<qint64>();
            return n == 0 ? QString() : QString::number(n);
        }
        case ordered_json::value_t::number_unsigned: {
            const quint64 n = v.get<quint64>();
            return n == 0 ? QString() : QString::number(n);
        }
        case ordered_json::value_t::number_float: {
            const double d = v.get<double>();
            if (!std::isfinite(d) || d == 0) return QString();
            if (std::floor(d) == d && std::fabs(d) < 9.0e15) return QString::number(qint64(d));
            return QString::fromStdString(v.dump());
        }
        default:
            return QString();  // null, booleans, lists and maps are no ids
    }
}

bool usable_item(const ordered_json& item) { return item.is_object() && !item.empty(); }

// Reads and parses a store file under its lock.
StoreRead read_store_file(const QString& path) {
    std::lock_guard<std::mutex> lock(store_file_mutex(path));
    return read_store_json(path);
}

// Writes under the file's lock; an unreadable file is kept aside first, and a
// failed write is logged with |who| and reported (the user is told once).
// With a writer the file is written on its thread: |wait| waits for the
// result, otherwise the save is reported as queued.
SaveResult write_store_file(const QString& path, const ordered_json& doc, StoreFileGuard& guard, const char* who,
                            FileWriter* writer, bool wait) {
    if (!writer) {
        SaveResult r;
        {
            std::lock_guard<std::mutex> lock(store_file_mutex(path));
            guard.before_write(path, who);
            r = save_json_atomic(path, doc, 2);
        }
        if (!r.ok) {
            console(who, QStringLiteral("Save error: ") + r.error);
            report_save_failure(path, r.error);
        }
        return r;
    }
    {
        std::lock_guard<std::mutex> lock(store_file_mutex(path));
        guard.before_write(path, who);
    }
    FileWriter::Write w;
    w.path = path;
    w.data = dump_json(doc, 2);
    w.lock = &store_file_mutex(path);
    w.done = [path, who](const SaveResult& r) {
        if (r.ok) return;
        console(who, QStringLiteral("Save error: ") + r.error);
        report_save_failure(path, r.error);
    };
    if (wait) return writer->write_and_wait(std::move(w));
    writer->write(std::move(w));
    return {true, {}};
}

// An object kind: taken with its own keys, in stored order.
void take_object(const ordered_json& obj, ItemMap& into) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!usable_item(it.value())) continue;
        into.put(QString::fromStdString(it.key()), it.value());
    }
}

// Loads the three kinds of the store file at |path| into |maps|: a list kind
// goes through |take_list|, a map kind keeps its own keys, and a kind that is
// missing or neither leaves memory with what it holds. |error_prefix| starts
// the log line of a file that cannot be read.
template <class TakeList>
void load_store_kinds(const QString& path, const char* error_prefix, ItemMap (&maps)[3], StoreFileGuard& guard,
                      FileWriter* writer, TakeList take_list) {
    if (writer) writer->flush();  // a queued save of ours is newer than the file
    const StoreRead read = read_store_file(path);
    guard.note_read(read.outcome);
    if (read.outcome == StoreReadOutcome::Missing) return;
    if (read.outcome == StoreReadOutcome::Unreadable) {
        log_unreadable_store(error_prefix, path, read.error);
        return;
    }
    const ordered_json& doc = read.doc;
    for (int k = 0; k < 3; ++k) {
        const auto it = doc.find(store_kinds()[k].toStdString());
        if (it == doc.end()) continue;
        ItemMap fresh;
        if (it->is_array()) {
            take_list(*it, fresh);
        } else if (it->is_object()) {
            take_object(*it, fresh);
        } else {
            continue;
        }
        maps[k] = std::move(fresh);
    }
}

}  // namespace

QString store_id_text(const ordered_json& id) {
    if (id.is_number_integer() || id.is_number_unsigned() || id.is_number_float()) {
        const QString t = key_text(id);
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    return key_text(id);
}

QString store_item_key(const ordered_json& item) {
    if (!item.is_object()) return QString();
    for (const char* field : {"id", "stream_id", "series_id"}) {
        const auto it = item.find(field);
        if (it == item.end()) continue;
        const QString k = key_text(*it);
        if (!k.isEmpty()) return k;
    }
    return QString();
}

std::mutex& store_file_mutex(const QString& path) {
    static std::mutex registry_lock;
    static std::map<QString, std::unique_ptr<std::mutex>> registry;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::lock_guard<std::mutex> guard(registry_lock);
    auto& slot = registry[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// ---- ItemMap ---------------------------------------------------------------------

const ordered_json* ItemMap::find(const QString& key) const {
    const auto it = _index.constFind(key);
    return it == _index.constEnd() ? nullptr : &it.value()->second;
}

void ItemMap::put(const QString& key, ordered_json item) {
    const auto it = _index.find(key);
    if (it != _index.end()) {
        it.value()->second = std::move(item);
        return;
    }
    _list.emplace_back(key, std::move(item));
    _index.insert(key, std::prev(_list.end()));
}

void ItemMap::put_newest(const QString& key, ordered_json item) {
    erase(key);
    put(key, std::move(item));
}

bool ItemMap::erase(const QString& key) {
    const auto it = _index.find(key);
    if (it == _index.end()) return false;
    _list.erase(it.value());
    _index.erase(it);
    return true;
}

void ItemMap::pop_oldest() {
    if (_list.empty()) return;
    _index.remove(_list.front().first);
    _list.pop_front();
}

void ItemMap::clear() {
    _list.clear();
    _index.clear();
}

std::vector<ordered_json> ItemMap::items() const {
    std::vector<ordered_json> out;
    out.reserve(_list.size());
    for (const auto& e : _list) out.push_back(e.second);
    return out;
}

QStringList ItemMap::keys() const {
    QStringList out;
    out.reserve(int(_list.size()));
    for (const auto& e : _list) out << e.first;
    return out;
}

// ---- FavoritesManager --------------------------------------------------------------

FavoritesManager::FavoritesManager(QString file_path) : _file_path(std::move(file_path)) { load(); }

QString FavoritesManager::default_file_path() {
    return QDir(get_user_data_dir()).filePath(QLatin1String(FAVORITES_FILE_NAME));
}

void FavoritesManager::load() {
    // File order, oldest first; a repeated key takes the later fields and
    // keeps the place of its first occurrence.
    auto take_list = [](const ordered_json& list, ItemMap& fresh) {
        for (const auto& entry : list) {
            if (!usable_item(entry)) continue;
            const QString key = store_item_key(entry);
            if (!key.isEmpty()) fresh.put(key, entry);
        }
    };
    load_store_kinds(_file_path, "[FavoritesManager] Load error: ", _favorites, _guard, _writer, take_list);
}

SaveResult FavoritesManager::_save(bool wait) {
    ordered_json doc = ordered_json::object();
    for (int k = 0; k < 3; ++k) {
        ordered_json arr = ordered_json::array();
        for (const auto& e : _favorites[k].items()) arr.push_back(e);
        doc[store_kinds()[k].toStdString()] = std::move(arr);
    }
    return write_store_file(_file_path, doc, _guard, "[FavoritesManager] ", _writer, wait);
}

bool FavoritesManager::is_favorite(const QString& kind, const QString& item_id) const {
    const int k = kind_index(kind);
    if (k < 0 || item_id.isEmpty()) return false;
    return _favorites[k].contains(item_id);
}

bool FavoritesManager::is_favorite(const QString& kind, const ordered_json& item_id) const {
    return is_favorite(kind, store_id_text(item_id));
}

bool FavoritesManager::toggle_favorite(const QString& kind, const ordered_json& item) {
    const int k = kind_index(kind);
    if (k < 0 || !usable_item(item)) return false;
    const QString key = store_item_key(item);
    if (key.isEmpty()) return false;
    bool now_favorite;
    if (_favorites[k].erase(key)) {
        now_favorite = false;
    } else {
        _favorites[k].put(key, item);
        now_favorite = true;
    }
    _save(false);
    return now_favorite;
}

std::vector<ordered_json> FavoritesManager::get_favorites(const QString& kind) const {
    const int k = kind_index(kind);
    return k < 0 ? std::vector<ordered_json>() : _favorites[k].items();
}

int FavoritesManager::get_favorites_count(const QString& kind) const {
    const int k = kind_index(kind);
    return k < 0 ? 0 : _favorites[k].size();
}

// ---- HistoryManager ----------------------------------------------------------------

HistoryManager::HistoryManager(QString file_path, Clock clock)
    : _file_path(std::move(file_path)), _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    load();
}

QString HistoryManager::default_file_path() {
    return QDir(get_user_data_dir()).filePath(QLatin1String(HISTORY_FILE_NAME));
}

void HistoryManager::load() {
    // The file runs newest first. Walked from the oldest end, a key seen again
    // is a newer copy: it takes that copy's fields and its newer place, so the
    // order still agrees with `_watched_at`. A map kind's stored order counts
    // as oldest first. No cap while loading.
    auto take_list = [](const ordered_json& list, ItemMap& fresh) {
        for (auto e = list.rbegin(); e != list.rend(); ++e) {
            if (!usable_item(*e)) continue;
            const QString key = store_item_key(*e);
            if (!key.isEmpty()) fresh.put_newest(key, *e);
        }
    };
    load_store_kinds(_file_path, "[HistoryManager] Load error: ", _history, _guard, _writer, take_list);
}

SaveResult HistoryManager::_save(bool wait) {
    ordered_json doc = ordered_json::object();
    for (int k = 0; k < 3; ++k) {
        std::vector<ordered_json> items = _history[k].items();
        ordered_json arr = ordered_json::array();
        for (auto it = items.rbegin(); it != items.rend(); ++it) arr.push_back(std::move(*it));
        doc[store_kinds()[k].toStdString()] = std::move(arr);
    }
    return write_store_file(_file_path, doc, _guard, "[HistoryManager] ", _writer, wait);
}

void HistoryManager::add_to_history(const QString& kind, const ordered_json& item) {
    const int k = kind_index(kind);
    if (k < 0 || !usable_item(item)) return;
    const QString key = store_item_key(item);
    if (key.isEmpty()) return;
    ordered_json entry = item;
    entry["_watched_at"] = _clock();
    _history[k].put_newest(key, std::move(entry));
    while (_history[k].size() > MAX_PER_MODE) _history[k].pop_oldest();
    _save(false);
}

bool HistoryManager::remove_from_history(const QString& kind, const QString& item_id) {
    const int k = kind_index(kind);
    if (k < 0 || item_id.isEmpty()) return false;
    if (!_history[k].erase(item_id)) return false;
    _save(false);
    return true;
}

bool HistoryManager::remove_from_history(const QString& kind, const ordered_json& item_id) {
    return remove_from_history(kind, store_id_text(item_id));
}

bool HistoryManager::clear_history(const QString& kind) {
    const int k = kind_index(kind);
    if (k < 0 || _history[k].empty()) return false;
    _history[k].clear();
    _save(false);
    return true;
}

std::vector<ordered_json> HistoryManager::get_history(const QString& kind) const {
    const int k = kind_index(kind);
    if (k < 0) return {};
    std::vector<ordered_json> items = _history[k].items();
    std::reverse(items.begin(), items.end());
    return items;
}

int HistoryManager::get_history_count(const QString& kind) const {
    const int k = kind_index(kind);
    return k < 0 ? 0 : _history[k].size();
}

}  // namespace orvu
