#include "core/stores.h"

#include "core/file_writer.h"
#include "core/id_form.h"

#include "core/store_file.h"

#include <QDateTime>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace orvu {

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
    if (v.is_number() && v.get<double>() == 0) return QString();
    return id_normal_form(v);  // null, booleans, lists and maps are no ids
}

bool usable_item(const ordered_json& item) { return item.is_object() && !item.empty(); }

// An object kind: taken with its own keys, in stored order.
void take_object(const ordered_json& obj, ItemMap& into) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!usable_item(it.value())) continue;
        into.put(id_normal_form(QString::fromStdString(it.key())), it.value());
    }
}

// How a store reads one kind's list from its file.
using TakeList = void (*)(const ordered_json& list, ItemMap& fresh);

// Favourites: file order, oldest first; a repeated key takes the later fields
// and keeps the place of its first occurrence.
void take_favorites_list(const ordered_json& list, ItemMap& fresh) {
    for (const auto& entry : list) {
        if (!usable_item(entry)) continue;
        const QString key = store_entry_key(entry);
        if (!key.isEmpty()) fresh.put(key, entry);
    }
}

// History: the file runs newest first. Walked from the oldest end, a key seen
// again is a newer copy: it takes that copy's fields and its newer place, so
// the order still agrees with `_watched_at`. No cap while loading.
void take_history_list(const ordered_json& list, ItemMap& fresh) {
    for (auto e = list.rbegin(); e != list.rend(); ++e) {
        if (!usable_item(*e)) continue;
        const QString key = store_entry_key(*e);
        if (!key.isEmpty()) fresh.put_newest(key, *e);
    }
}

// Kind |k| of the store document |doc| into |into|: a list through
// |take_list|, a map with its own keys. False (and |into| untouched) when the
// document lacks the kind or holds neither.
bool take_kind(const ordered_json& doc, int k, TakeList take_list, ItemMap& into) {
    const auto it = doc.find(store_kinds()[k].toStdString());
    if (it == doc.end()) return false;
    ItemMap fresh;
    if (it->is_array()) {
        take_list(*it, fresh);
    } else if (it->is_object()) {
        take_object(*it, fresh);
    } else {
        return false;
    }
    into = std::move(fresh);
    return true;
}

// The store document of |maps|: one list per kind, oldest first, or newest
// first for the history.
ordered_json store_document(const ItemMap (&maps)[3], bool newest_first) {
    ordered_json doc = ordered_json::object();
    for (int k = 0; k < 3; ++k) {
        std::vector<ordered_json> items = maps[k].items();
        if (newest_first) std::reverse(items.begin(), items.end());
        ordered_json arr = ordered_json::array();
        for (auto& item : items) arr.push_back(std::move(item));
        doc[store_kinds()[k].toStdString()] = std::move(arr);
    }
    return doc;
}

}  // namespace

// One change the user made to a store.
struct StoreChange {
    enum class Op { Put, PutNewest, Erase, Rekey };
    Op op = Op::Put;
    int kind = 0;
    QString key;
    QString from;       // Rekey: the key the entry leaves (it keeps its place)
    ordered_json item;  // Put, PutNewest
    int cap = 0;        // PutNewest: the kind keeps at most this many entries (0: no limit)
};

static void apply_change(ItemMap (&maps)[3], const StoreChange& c) {
    ItemMap& map = maps[c.kind];
    switch (c.op) {
        case StoreChange::Op::Put:
            map.put(c.key, c.item);
            break;
        case StoreChange::Op::PutNewest:
            map.put_newest(c.key, c.item);
            while (c.cap > 0 && map.size() > c.cap) map.pop_least_watched();
            break;
        case StoreChange::Op::Erase:
            map.erase(c.key);
            break;
        case StoreChange::Op::Rekey:
            map.rekey(c.from, c.key, c.item);
            break;
    }
}

// The changes a store made since its last write, with the store's whole state
// after them: the write replays the changes over what the file then holds, and
// falls back on the state where the file gives nothing to replay them on.
// Shared with the writer's thread, hence the lock.
struct StorePending {
    std::mutex lock;
    std::vector<StoreChange> changes;
    std::vector<StoreChange> in_flight;  // taken by the write under way
    ordered_json snapshot;               // the store document after |changes|

    // After the write: a failed one hands its changes back to the next.
    void finish_write(bool ok) {
        std::lock_guard<std::mutex> g(lock);
        if (!ok) changes.insert(changes.begin(), in_flight.begin(), in_flight.end());
        in_flight.clear();
    }
    // Changes no write has put in the file yet (also those of a write under way).
    bool unsaved() {
        std::lock_guard<std::mutex> g(lock);
        return !changes.empty() || !in_flight.empty();
    }
    // Changes no write carries (never written, or handed back by a failed write).
    bool waiting() {
        std::lock_guard<std::mutex> g(lock);
        return !changes.empty();
    }
};

namespace {

// The content a save writes, composed under the file's lock: the file as it
// stands now with the pending changes applied. A kind the file lacks, and a
// missing file, take the store's own state; an unreadable file is kept aside
// (logged with |who|) and replaced by that state.
ordered_json compose_store_file(const QString& path, StorePending& pending, TakeList take_list, bool newest_first,
                                const char* who) {
    std::vector<StoreChange> changes;
    ordered_json snapshot;
    {
        std::lock_guard<std::mutex> g(pending.lock);
        pending.in_flight.insert(pending.in_flight.end(), pending.changes.begin(), pending.changes.end());
        pending.changes.clear();
        changes = pending.in_flight;
        snapshot = pending.snapshot;
    }
    const StoreRead read = read_store_json(path);
    if (read.outcome != StoreReadOutcome::Ok) {
        if (read.outcome == StoreReadOutcome::Unreadable) {
            log_unreadable_store(who, path, read.error);
            keep_broken_copy_logged(path, who);
        }
        return snapshot;
    }
    ItemMap maps[3];
    bool from_file[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        from_file[k] = take_kind(read.doc, k, take_list, maps[k]);
        if (!from_file[k]) take_kind(snapshot, k, take_list, maps[k]);
    }
    for (const StoreChange& c : changes)
        if (from_file[c.kind]) apply_change(maps, c);
    return store_document(maps, newest_first);
}

struct SaveTarget {
    const QString& path;
    const std::shared_ptr<StorePending>& pending;
    TakeList take_list;
    bool newest_first;
    const char* who;
};

// Records |changes| (already applied to |maps|) and writes them under the
// file's lock. With a writer the file is written on its thread: |wait| waits
// for the result, otherwise the save is reported as queued. Without one it is
// written at once and memory takes what was written. A failed write is logged
// with |who| and reported (the user is told once).
SaveResult save_store_changes(const SaveTarget& t, ItemMap (&maps)[3], std::vector<StoreChange> changes,
                              FileWriter* writer, bool wait) {
    {
        std::lock_guard<std::mutex> g(t.pending->lock);
        for (StoreChange& c : changes) t.pending->changes.push_back(std::move(c));
        t.pending->snapshot = store_document(maps, t.newest_first);
    }
    const QString path = t.path;
    const char* who = t.who;
    auto report = [path, who, pending = t.pending](const SaveResult& r) {
        pending->finish_write(r.ok);
        if (r.ok) return;  // the file writer tells the save failure notice
        console(who, QStringLiteral("Save error: ") + r.error);
        report_save_failure(path, r.error);
    };
    if (!writer) {
        SaveResult r;
        ordered_json doc;
        {
            std::lock_guard<std::mutex> lock(store_file_mutex(path));
            doc = compose_store_file(path, *t.pending, t.take_list, t.newest_first, who);
            r = save_json_atomic(path, doc, 2);
        }
        report(r);
        if (r.ok) {
            report_save_done(path);  // as the file writer does for its writes
            for (int k = 0; k < 3; ++k) take_kind(doc, k, t.take_list, maps[k]);
        }
        return r;
    }
    FileWriter::Write w;
    w.path = path;
    w.lock = &store_file_mutex(path);
    w.compose = [path, pending = t.pending, take_list = t.take_list, newest_first = t.newest_first, who] {
        return dump_json(compose_store_file(path, *pending, take_list, newest_first, who), 2);
    };
    w.done = report;
    if (wait) return writer->write_and_wait(std::move(w));
    writer->write(std::move(w));
    return {true, {}};
}

// An unreadable store file at load: it is set aside at once (kept, never
// deleted), and the store goes on with what memory holds and, for entries
// memory lacks, what can still be read of the copy (whole items only); that
// is written as the file at once, so it is whole again and the user sees
// the entries after the restart. The account sync then takes the store as
// lost (see OrvuSync::recovering_buckets): it pushes no deletion and brings
// the account's entries back. False when the file could not be set aside
// (the first write over it tries again).
bool restore_unreadable_store(const QString& path, const char* who, ItemMap (&maps)[3], TakeList take_list,
                              bool newest_first) {
    const StoreSalvage salvage = set_aside_unreadable_store(path, 2, who, StoreEntries::InKinds);
    if (salvage.kept_as.isEmpty()) return false;
    for (int k = 0; k < 3; ++k) {
        ItemMap read_back;
        if (!take_kind(salvage.doc, k, take_list, read_back)) continue;
        // Walked oldest first, so the order stays the file's.
        std::vector<ordered_json> items = read_back.items();
        const QStringList keys = read_back.keys();
        for (int i = 0; i < keys.size(); ++i)
            if (!maps[k].contains(keys[i])) maps[k].put(keys[i], std::move(items[size_t(i)]));
    }
    const SaveResult saved = save_json_atomic(path, store_document(maps, newest_first), 2);
    if (!saved.ok) {
        console(who, QStringLiteral("Save error: ") + saved.error);
        report_save_failure(path, saved.error);
    } else {
        report_save_done(path);
    }
    return true;
}

// Loads the three kinds of the store file at |path| into |maps|: a list kind
// goes through |take_list|, a map kind keeps its own keys, and a kind that is
// missing or neither leaves memory with what it holds. |error_prefix| starts
// the log line of a file that cannot be read, which is set aside and
// restored at once (restore_unreadable_store, logged with |who|).
void load_store_kinds(const QString& path, const char* error_prefix, const char* who, ItemMap (&maps)[3],
                      StoreFileGuard& guard, FileWriter* writer, TakeList take_list, bool newest_first) {
    if (writer) writer->flush();  // a queued save of ours is newer than the file
    std::lock_guard<std::mutex> lock(store_file_mutex(path));
    const StoreRead read = read_store_json(path);
    if (read.outcome == StoreReadOutcome::Missing) {
        guard.note_read(read.outcome);
        return;
    }
    if (read.outcome == StoreReadOutcome::Unreadable) {
        log_unreadable_store(error_prefix, path, read.error);
        guard.note_read(read.outcome, restore_unreadable_store(path, who, maps, take_list, newest_first));
        return;
    }
    guard.note_read(read.outcome);
    for (int k = 0; k < 3; ++k) take_kind(read.doc, k, take_list, maps[k]);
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

QString store_entry_key(const ordered_json& item) {
    const QString key = store_item_key(item);
    if (key.isEmpty()) return key;
    const auto it = item.find("_provider");
    if (it == item.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return key;
    return key + QLatin1Char('@') + QString::fromStdString(it->get_ref<const std::string&>());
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

bool ItemMap::rekey(const QString& from, const QString& to, ordered_json item) {
    const auto it = _index.find(from);
    if (it == _index.end()) return false;
    if (from == to) {
        it.value()->second = std::move(item);
        return true;
    }
    if (_index.contains(to)) {  // the entry is there under its new key already
        erase(from);
        return true;
    }
    const auto entry = it.value();
    _index.erase(it);
    entry->first = to;
    entry->second = std::move(item);
    _index.insert(to, entry);
    return true;
}

void ItemMap::pop_oldest() {
    if (_list.empty()) return;
    _index.remove(_list.front().first);
    _list.pop_front();
}

void ItemMap::pop_least_watched() {
    if (_list.empty()) return;
    auto watched = [](const ordered_json& item) -> double {
        const auto it = item.find("_watched_at");
        return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    auto least = _list.begin();
    double least_at = watched(least->second);
    for (auto it = std::next(_list.begin()); it != _list.end(); ++it) {
        const double at = watched(it->second);
        if (at < least_at) {
            least = it;
            least_at = at;
        }
    }
    _index.remove(least->first);
    _list.erase(least);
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

// ---- ItemStore ------------------------------------------------------------------------

ItemStore::ItemStore(QString file_path, Order order, const char* who)
    : _file_path(std::move(file_path)), _order(order), _who(who), _pending(std::make_shared<StorePending>()) {}

ItemStore::~ItemStore() = default;

int ItemStore::kind_of(const QString& kind) { return kind_index(kind); }

void ItemStore::load() {
    const std::string error_prefix = std::string(_who) + "Load error: ";
    // A map kind's stored order counts as oldest first.
    load_store_kinds(_file_path, error_prefix.c_str(), _who, _maps, _guard, _writer,
                     _order == Order::NewestFirst ? take_history_list : take_favorites_list,
                     _order == Order::NewestFirst);
}

SaveResult ItemStore::_save(bool wait) { return _save_changes({}, wait); }

bool ItemStore::has_unsaved_changes() const { return _pending->unsaved(); }

void ItemStore::save_pending() {
    if (_pending->waiting()) _save(false);
}

SaveResult ItemStore::_save_changes(std::vector<StoreChange> changes, bool wait) {
    const bool newest_first = _order == Order::NewestFirst;
    const SaveTarget target{_file_path, _pending, newest_first ? take_history_list : take_favorites_list,
                            newest_first, _who};
    const SaveResult r = save_store_changes(target, _maps, std::move(changes), _writer, wait);
    _arm_retry();
    return r;
}

// The retry runs on the store's own thread: once a retry interval after
// each save it looks whether the write left changes unsaved (a full disk
// hands them back) and, if so, writes them again, until none are left. A
// write still under way is looked at again an interval later.
void ItemStore::_arm_retry() {
    if (!_retry_timer) {
        _retry_timer = std::make_unique<QTimer>();
        _retry_timer->setSingleShot(true);
        _retry_timer->setInterval(RETRY_INTERVAL_MS);
        QObject::connect(_retry_timer.get(), &QTimer::timeout, [this] { _retry(); });
    }
    if (!_retry_timer->isActive()) _retry_timer->start();
}

void ItemStore::_retry() {
    if (_pending->waiting()) {
        _save(false);  // arms the next look
    } else if (_pending->unsaved()) {
        _arm_retry();
    }
}

void ItemStore::set_retry_interval_for_tests(int ms) {
    _arm_retry();
    _retry_timer->stop();
    _retry_timer->setInterval(ms);
    if (_pending->unsaved()) _retry_timer->start();
}

QString ItemStore::own_key(const QString& item_id) const {
    return _provider.isEmpty() ? item_id : item_id + QLatin1Char('@') + _provider;
}

bool ItemStore::shows(const ordered_json& item) const {
    if (_provider.isEmpty() || !item.is_object()) return true;
    const auto it = item.find("_provider");
    if (it == item.end() || !it->is_string()) return true;
    const std::string& own = it->get_ref<const std::string&>();
    return own.empty() || QString::fromStdString(own) == _provider;
}

QString ItemStore::shown_key(int kind, const QString& item_id) const {
    if (kind < 0 || item_id.isEmpty()) return QString();
    const QString own = own_key(item_id);
    if (const ordered_json* item = _maps[kind].find(own); item && shows(*item)) return own;
    if (own != item_id)
        if (const ordered_json* item = _maps[kind].find(item_id); item && shows(*item)) return item_id;
    return QString();
}

ordered_json ItemStore::stamped(ordered_json item) const {
    if (_provider.isEmpty())
        item.erase("_provider");
    else
        item["_provider"] = _provider.toStdString();
    return item;
}

std::vector<ordered_json> ItemStore::shown_items(int kind) const {
    std::vector<ordered_json> items = _maps[kind].items();
    items.erase(std::remove_if(items.begin(), items.end(), [this](const ordered_json& i) { return !shows(i); }),
                items.end());
    return items;
}

bool ItemStore::adopt_former_entries(const QStringList& former) {
    if (_provider.isEmpty() || former.isEmpty()) return false;
    std::vector<StoreChange> changes;
    for (int k = 0; k < 3; ++k) {
        for (const QString& key : _maps[k].keys()) {
            const ordered_json* item = _maps[k].find(key);
            if (!item || !item->is_object()) continue;
            const auto named = item->find("_provider");
            if (named == item->end() || !named->is_string()) continue;
            if (!former.contains(QString::fromStdString(named->get_ref<const std::string&>()))) continue;
            const QString id = store_item_key(*item);
            if (id.isEmpty()) continue;
            StoreChange c;
            c.op = StoreChange::Op::Rekey;
            c.kind = k;
            c.from = key;
            c.key = own_key(id);
            c.item = stamped(*item);
            changes.push_back(std::move(c));
        }
    }
    if (changes.empty()) return false;
    change(std::move(changes));
    return true;
}

QStringList ItemStore::shown_keys(int kind) const {
    QStringList out;
    for (const QString& key : _maps[kind].keys())
        if (const ordered_json* item = _maps[kind].find(key); item && shows(*item)) out << key;
    return out;
}

void ItemStore::change(std::vector<StoreChange> changes) {
    for (const StoreChange& c : changes) apply_change(_maps, c);
    _save_changes(std::move(changes), false);
}

// ---- FavoritesManager --------------------------------------------------------------

FavoritesManager::FavoritesManager(QString file_path)
    : ItemStore(std::move(file_path), Order::OldestFirst, "[FavoritesManager] ") {
    load();
}

bool FavoritesManager::is_favorite(const QString& kind, const QString& item_id) const {
    return !shown_key(kind_of(kind), id_normal_form(item_id)).isEmpty();
}

bool FavoritesManager::is_favorite(const QString& kind, const ordered_json& item_id) const {
    return is_favorite(kind, store_id_text(item_id));
}

bool FavoritesManager::toggle_favorite(const QString& kind, const ordered_json& item) {
    const int k = kind_of(kind);
    if (k < 0 || !usable_item(item)) return false;
    const QString id = store_item_key(item);
    if (id.isEmpty()) return false;
    StoreChange change;
    change.kind = k;
    const QString shown = shown_key(k, id);
    const bool now_favorite = shown.isEmpty();
    if (now_favorite) {
        change.op = StoreChange::Op::Put;
        change.key = own_key(id);
        change.item = stamped(item);
    } else {
        change.op = StoreChange::Op::Erase;
        change.key = shown;
    }
    std::vector<StoreChange> changes;
    changes.push_back(std::move(change));
    ItemStore::change(std::move(changes));
    return now_favorite;
}

std::vector<ordered_json> FavoritesManager::get_favorites(const QString& kind) const {
    const int k = kind_of(kind);
    return k < 0 ? std::vector<ordered_json>() : shown_items(k);
}

int FavoritesManager::get_favorites_count(const QString& kind) const {
    const int k = kind_of(kind);
    return k < 0 ? 0 : int(shown_keys(k).size());
}

// ---- HistoryManager ----------------------------------------------------------------

HistoryManager::HistoryManager(QString file_path, Clock clock)
    : ItemStore(std::move(file_path), Order::NewestFirst, "[HistoryManager] "), _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    load();
}

void HistoryManager::add_to_history(const QString& kind, const ordered_json& item) {
    const int k = kind_of(kind);
    if (k < 0 || !usable_item(item)) return;
    const QString id = store_item_key(item);
    if (id.isEmpty()) return;
    std::vector<StoreChange> changes;
    const QString key = own_key(id);
    // An entry of an earlier version (no provider) is the same item: the new one takes its place.
    if (key != id && _maps[k].contains(id)) {
        if (const ordered_json* old = _maps[k].find(id); old && shows(*old)) {
            StoreChange erase;
            erase.op = StoreChange::Op::Erase;
            erase.kind = k;
            erase.key = id;
            changes.push_back(std::move(erase));
        }
    }
    StoreChange put;
    put.op = StoreChange::Op::PutNewest;
    put.kind = k;
    put.key = key;
    put.item = stamped(item);
    put.item["_watched_at"] = _clock();
    put.cap = MAX_PER_MODE;
    changes.push_back(std::move(put));
    change(std::move(changes));
}

bool HistoryManager::remove_from_history(const QString& kind, const QString& item_id) {
    const int k = kind_of(kind);
    const QString key = shown_key(k, id_normal_form(item_id));
    if (key.isEmpty()) return false;
    StoreChange erase;
    erase.op = StoreChange::Op::Erase;
    erase.kind = k;
    erase.key = key;
    std::vector<StoreChange> changes;
    changes.push_back(std::move(erase));
    change(std::move(changes));
    return true;
}

bool HistoryManager::remove_from_history(const QString& kind, const ordered_json& item_id) {
    return remove_from_history(kind, store_id_text(item_id));
}

bool HistoryManager::clear_history(const QString& kind) {
    const int k = kind_of(kind);
    if (k < 0) return false;
    const QStringList keys = shown_keys(k);
    if (keys.isEmpty()) return false;
    std::vector<StoreChange> changes;
    for (const QString& key : keys) {
        StoreChange erase;
        erase.op = StoreChange::Op::Erase;
        erase.kind = k;
        erase.key = key;
        changes.push_back(std::move(erase));
    }
    change(std::move(changes));
    return true;
}

std::vector<ordered_json> HistoryManager::get_history(const QString& kind) const {
    const int k = kind_of(kind);
    if (k < 0) return {};
    std::vector<ordered_json> items = shown_items(k);
    std::reverse(items.begin(), items.end());
    return items;
}

int HistoryManager::get_history_count(const QString& kind) const {
    const int k = kind_of(kind);
    return k < 0 ? 0 : int(shown_keys(k).size());
}

}  // namespace orvu
