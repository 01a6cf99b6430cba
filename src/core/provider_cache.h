#pragma once
// The provider client's offline cache, cache_data.json: the last category
// lists and per-category item lists the panel sent, one file for all profiles,
// holding one panel account's catalogue at a time.
//
// File shape (UTF-8, compact, non-ASCII kept, unknown keys written back):
//   {"owner":      "<panel_account_digest of the address and user name>",
//    "categories": {"live": [...], "vod": [...], "series": [...]},
//    "streams":    {"vod_12": [...], "live_5": [...], ...}}
// Records are written byte for byte as the panel sent them. "owner" is a
// plain identity (no password, nothing a password guess can be tested
// against); code that predates it keeps it as an unknown key, and a file
// without it (written by that code) serves only the profile that was active.
//
// Thread-safe. One lock (_cache_lock) guards the tree, and is held only to
// change it or to take a copy of it: the lists are immutable and shared, so a
// copy is the tree's shape and a pointer per list. A save takes such a copy
// and makes the text and writes the file without it, so a reader (the GUI
// thread's summary) never waits for a disk. Stores hand the save to the
// background pool and return at once; stores made while a save is still
// queued, or while one is written, fold into one following save, so a burst
// of lists gives one write, not one per list.
#include "core/json_io.h"
#include "core/panel_records.h"
#include "core/store_file.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvu {

inline constexpr char CACHE_FILE_NAME[] = "cache_data.json";
inline constexpr char CACHE_TIME_UNKNOWN[] = "Bilinmiyor";

// The provider client's summary of its offline cache and connection state.
struct CacheInfo {
    QString path;             // the cache file, or "cache_data.json" when there is none
    QString updated_at;       // its time stamp, or "Bilinmiyor"
    long long stream_count = 0;
    long long category_count = 0;
    bool is_cache_active = false;
    bool is_ip_banned = false;
    QString status;
    QString error_detail;

    QVariantMap to_map() const;
};

// "vod" + "12" -> "vod_12"; an id that already starts with "vod_" is kept.
std::string category_key(const std::string& kind, const std::string& category_id);

// The cache's file and size in one consistent read (what the connection
// popover shows).
struct CacheSummary {
    QString path;       // _cache_file_path, "" when none
    QString timestamp;  // "dd.MM.yyyy HH:mm" or "Bilinmiyor"
    long long stream_count = 0;
    long long category_count = 0;
};

// Whose catalogue a client may read from the file.
struct CacheOwner {
    std::string id;          // panel_account_digest of the client; "" = no check (tools and tests)
    bool legacy_ok = false;  // a file without an owner is this account's (it was the active profile's)
};

class ProviderCache : public std::enable_shared_from_this<ProviderCache> {
public:
    struct Paths {
        QStringList candidates;  // looked at in this order when loading
        QString default_path;    // where the first save goes when none was found
    };
    // cache_data.json in the data directory, the install directory, the
    // program's own directory and the working directory; saves default to the
    // data directory.
    static Paths default_paths();

    // Loads the first existing candidate (_load_cache). A candidate that cannot
    // be read (it does not parse, is not an object, is too large, or is no
    // regular file) gives no cache but stays the file path: the next save moves
    // it aside as "<name>.broken" and writes a new one in its place.
    //
    // With an owner id, a file recorded for another owner, or one without an
    // owner when legacy_ok is false, gives no cache either (its catalogue is
    // another account's): it stays the file path, and the first store
    // replaces it whole with this owner's tree. A file without an owner that
    // legacy_ok accepts is claimed: the owner is recorded and written back.
    static std::shared_ptr<ProviderCache> load(const Paths& paths, const CacheOwner& owner = {});

    ~ProviderCache();

    // A cache is present: the tree is a non-empty JSON object.
    bool present() const;
    QString file_path() const;   // _cache_file_path, "" when none
    QString timestamp() const;   // cache_timestamp: "dd.MM.yyyy HH:mm" or "Bilinmiyor"

    // The stored category array of a kind (empty array when none).
    ordered_json categories(const std::string& kind) const;
    // The whole "categories" object (for category-name look-ups).
    ordered_json categories_tree() const;

    // Stores a non-empty array and starts a background save. Empty or
    // non-array values are ignored.
    void store_categories(const std::string& kind, const ordered_json& array);
    void store_streams(const std::string& key, std::shared_ptr<const PanelList> records);

    // Offline answers, records rebuilt for their kind ("live", "vod", "series").
    std::shared_ptr<const PanelList> offline_category(const std::string& kind, const std::string& category_id) const;
    std::shared_ptr<const PanelList> offline_kind(const std::string& kind) const;

    long long stream_count() const;
    long long category_count() const;
    // Path, time stamp and both counts under one lock; no I/O.
    CacheSummary summary() const;

    // Writes the tree now (_save_cache); what the background save runs.
    // False when there was nothing to write or the write failed. Saves run
    // one at a time, each writing the tree as it was when it began writing.
    bool save_now();
    // Blocks until every background save started so far has finished.
    void wait_for_saves() const;

    // The whole cache as one JSON text, as the file holds it.
    std::string serialize() const;

    // Files written so far (each save that reached the disk).
    int writes_for_tests() const;
    // While held, a background save waits before it takes its copy of the
    // tree (as one queued behind other work would).
    void hold_saves_for_tests(bool held);

private:
    struct StreamEntry {
        std::string key;
        std::shared_ptr<const PanelList> list;  // null when the stored value is not an array
        std::string other;                      // JSON text of a non-array value
    };
    struct Member {
        std::string key;
        std::string raw;  // JSON text of a top-level value other than categories/streams
    };

    // What a save writes: the tree's shape and its shared, immutable parts.
    struct Snapshot {
        std::vector<std::string> order;
        std::shared_ptr<const ordered_json> categories;
        bool streams_is_object = true;
        std::string streams_other;
        std::vector<StreamEntry> streams;
        std::vector<Member> others;
    };

    ProviderCache() = default;
    void _set_owner_member_locked();
    bool _present_locked() const;
    void _make_tree_locked();
    void _schedule_save();
    bool _save_locked_out();  // with _save_lock held
    Snapshot _snapshot_locked() const;
    static std::string _serialize(const Snapshot& s);
    QString _timestamp_of(const QString& path) const;
    static std::shared_ptr<const PanelList> _rebuild(const std::string& kind, const PanelList& list,
                                                     const std::string& category_id);

    std::mutex _save_lock;   // one save at a time, taken before _cache_lock
    std::mutex _store_lock;  // one store at a time, taken before _cache_lock
    mutable std::mutex _cache_lock;
    bool _is_object = false;        // the tree is a JSON object
    std::vector<std::string> _order;  // top-level keys in file order
    bool _has_categories = false;
    // Replaced whole by a store, never changed in place (a save may hold it).
    std::shared_ptr<const ordered_json> _categories = std::make_shared<const ordered_json>(ordered_json::object());
    bool _has_streams = false;
    bool _streams_is_object = true;
    std::string _streams_other;     // JSON text when "streams" is not an object
    std::vector<StreamEntry> _streams;
    std::vector<Member> _others;
    std::string _owner_id;  // recorded in every tree this cache writes ("" = none)
    QString _cache_file_path;
    StoreFileGuard _file_guard;  // the file found at load could not be read
    QString _default_path;
    QString _cache_timestamp = QString::fromUtf8(CACHE_TIME_UNKNOWN);
    unsigned long long _generation = 0;
    unsigned long long _saved_generation = 0;

    mutable std::mutex _pending_mutex;
    mutable std::condition_variable _pending_cv;
    int _pending = 0;
    bool _save_queued = false;  // a save is queued that has not taken its copy yet
    bool _saves_held = false;
    int _writes = 0;
};

}  // namespace orvu
