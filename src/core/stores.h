#pragma once
// The favourites and watch-history stores: per kind ("vod", "series", "live")
// an insertion-ordered map from entry key to a copy of the item, kept in
// favorites.json / history.json in the data directory. Used on the GUI thread
// only. Every change rewrites the whole file through "<name>.tmp".
//
// The account sync rewrites the same files on its own thread; it takes
// `store_file_mutex(path)` around its read-modify-write, as the stores do
// around their reads and writes, and the GUI then calls `load()` of both
// stores. A store's save changes only what the user
// changed: under that lock it reads the file, applies the changes made since
// its last save and writes the result, so an entry another writer put in the
// file since the store last read it is never dropped.
#include "core/json_io.h"
#include "core/store_file.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QTimer;

namespace orvu {

class FileWriter;
struct StoreChange;   // one change the user made (stores.cpp)
struct StorePending;  // the changes not yet written (stores.cpp)

// The kinds, in file order.
const QStringList& store_kinds();

// Key of an item: the text of its `id`, else `stream_id`, else `series_id`
// (the first present and not empty, zero or false) in its normal form
// (id_normal_form: 200, "200", 200.0 and " 200.0 " all give "200").
// "" when the item has none (or is not an object).
QString store_item_key(const ordered_json& item);
// The key of a stored entry: store_item_key, followed by "@" and the
// provider the entry names (`_provider`) when it names one.
QString store_entry_key(const ordered_json& item);
// Text of an id as the stores compare it: 55, "55" and "55.0" give "55"; null gives "".
QString store_id_text(const ordered_json& id);

// One lock per store file (by absolute path), shared by the stores and the
// account sync so that their writes of the same file never interleave.
std::mutex& store_file_mutex(const QString& path);

// Item key -> item in insertion order (oldest first), O(1) lookup.
class ItemMap {
public:
    ItemMap() = default;
    ItemMap(ItemMap&&) = default;
    ItemMap& operator=(ItemMap&&) = default;
    ItemMap(const ItemMap&) = delete;
    ItemMap& operator=(const ItemMap&) = delete;

    bool contains(const QString& key) const { return _index.contains(key); }
    const ordered_json* find(const QString& key) const;
    // A new key is appended; a known key takes the new fields and keeps its place.
    void put(const QString& key, ordered_json item);
    // The key is removed (when present) and appended as the newest entry.
    void put_newest(const QString& key, ordered_json item);
    bool erase(const QString& key);
    // The entry under |from| moves to |to| in its place and takes |item|; when
    // |to| is held already, the entry under |from| is dropped. False: no |from|.
    bool rekey(const QString& from, const QString& to, ordered_json item);
    void pop_oldest();
    // Drops the entry with the smallest `_watched_at` (the first of equal ones).
    void pop_least_watched();
    void clear();
    int size() const { return int(_list.size()); }
    bool empty() const { return _list.empty(); }
    std::vector<ordered_json> items() const;  // oldest first
    QStringList keys() const;                 // oldest first

private:
    using Entry = std::pair<QString, ordered_json>;
    std::list<Entry> _list;
    QHash<QString, std::list<Entry>::iterator> _index;
};

// What the favourites and the history share: one file of three kinds, its
// load and its saves under the file's lock, the retry of changes a failed
// write left unsaved, and the provider whose entries it shows.
//
// Entries are filed per provider account (see provider_identity): while a
// provider is set, a new entry names it (`_provider`) and every query sees
// only that provider's entries and those that name none (files of earlier
// versions), so an item of one provider is never offered for another's item
// of the same id. Entries of other providers stay in the file untouched.
class ItemStore {
public:
    // The pause before a failed write is tried again (and again, while it fails).
    static constexpr int RETRY_INTERVAL_MS = 10000;

    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    const QString& file_path() const { return _file_path; }

    // Reads the file: each kind the file holds replaces that kind in memory;
    // a missing file changes nothing; an unreadable one is reported on the
    // console and set aside at once (kept as "<name>.broken", see
    // store_file.h), memory keeps what it holds and takes the entries it
    // lacks from what can still be read of the copy, and that is written
    // as the file at once (read_failed() then stays true for the sync; the
    // damage is reported to StoreDamageNotice).
    void load();
    void reload() { load(); }
    // Saves all kinds; an unreadable file is first kept as "<name>.broken"
    // (see store_file.h), and a failed save is reported to SaveFailureNotice.
    SaveResult save() { return _save(true); }
    // From now on changes are saved on |writer|'s thread (the GUI thread
    // does not wait for the disk); save() and load() wait for what is
    // queued. Null (the default) writes in place.
    void set_writer(FileWriter* writer) { _writer = writer; }
    // The file could not be read at the last load: memory does not hold what
    // the user had, so the account sync must not push it.
    bool read_failed() const { return _guard.read_failed(); }
    // A change no write has put in the file yet (also one a write is carrying).
    bool has_unsaved_changes() const;
    // A change whose write failed (a full disk) stays pending: the store
    // tries it again by itself every retry interval until a write lands
    // (as does the next change, and save_pending at quit), which queues a
    // save when a change is pending (on the writer when one is set).
    void save_pending();

    // The provider account whose entries the store shows and files new ones
    // under ("" : none, every entry is shown and new ones name no provider).
    void set_provider(const QString& provider) { _provider = provider; }
    const QString& provider() const { return _provider; }
    // Entries that earlier builds filed under one of |former| (the account's
    // stamp-based names, see former_providers) become the provider's own, in
    // their place, and are saved so. True when any did.
    bool adopt_former_entries(const QStringList& former);

    void set_retry_interval_for_tests(int ms);

protected:
    enum class Order { OldestFirst, NewestFirst };  // of each kind's list in the file
    ItemStore(QString file_path, Order order, const char* who);
    ~ItemStore();

    // Index of a kind ("vod", "series", "live"), -1 for another.
    static int kind_of(const QString& kind);
    // The key under which the entry of |item_id| this store shows lives:
    // the provider's own, else one that names no provider; "" when none.
    QString shown_key(int kind, const QString& item_id) const;
    // The key a new entry of |item_id| takes (the provider's own).
    QString own_key(const QString& item_id) const;
    // Whether an entry is one this store shows.
    bool shows(const ordered_json& item) const;
    // |item| as a new entry names the provider.
    ordered_json stamped(ordered_json item) const;
    std::vector<ordered_json> shown_items(int kind) const;  // oldest first
    QStringList shown_keys(int kind) const;
    // Applies |changes| to memory and saves them (queued on the writer).
    void change(std::vector<StoreChange> changes);

    ItemMap _maps[3];  // vod, series, live; oldest first

private:
    SaveResult _save(bool wait);
    SaveResult _save_changes(std::vector<StoreChange> changes, bool wait);
    void _arm_retry();
    void _retry();

    QString _file_path;
    Order _order;
    const char* _who;
    StoreFileGuard _guard;
    FileWriter* _writer = nullptr;
    std::shared_ptr<StorePending> _pending;
    QString _provider;
    std::unique_ptr<QTimer> _retry_timer;
};

class FavoritesManager final : public ItemStore {
public:
    explicit FavoritesManager(QString file_path);  // loads the file

    bool is_favorite(const QString& kind, const ordered_json& item_id) const;
    bool is_favorite(const QString& kind, const QString& item_id) const;
    // Adds or removes the item and saves; the new state (true = favourite).
    // False without saving for an empty item, another kind or an item without key.
    bool toggle_favorite(const QString& kind, const ordered_json& item);
    std::vector<ordered_json> get_favorites(const QString& kind) const;  // oldest first
    int get_favorites_count(const QString& kind) const;
};

class HistoryManager final : public ItemStore {
public:
    static constexpr int MAX_PER_MODE = 300;
    using Clock = std::function<qint64()>;  // Unix seconds

    // Loads the file. |clock| stamps `_watched_at` (default: the system clock).
    explicit HistoryManager(QString file_path, Clock clock = {});

    // Records the item as the newest entry of |kind| with `_watched_at`, drops
    // the least recently watched beyond MAX_PER_MODE and saves. Nothing for an empty item,
    // another kind or an item without key. It takes the place of an entry
    // of the same item that names no provider.
    void add_to_history(const QString& kind, const ordered_json& item);
    bool remove_from_history(const QString& kind, const ordered_json& item_id);
    bool remove_from_history(const QString& kind, const QString& item_id);
    // Empties the kind (of what the store shows) and saves, only when it had
    // entries; true then. The save removes the entries the store held (an
    // entry another writer added to the file since the store last read it stays).
    bool clear_history(const QString& kind);
    std::vector<ordered_json> get_history(const QString& kind) const;  // newest first
    int get_history_count(const QString& kind) const;

private:
    Clock _clock;
};

}  // namespace orvu
