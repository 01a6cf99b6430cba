/*
 * Holds one account's catalogue in memory, largely as JSON text, and mirrors it to a file. load()
 * takes the first candidate that exists, checks whose it is and splits it into categories, streams
 * and other members, with _order keeping their sequence for writing. Stores put new shared values
 * in place under _cache_lock, raise _generation and queue a background save, which copies a
 * snapshot under the lock and serialises it outside. _save_lock and _store_lock are taken before
 * _cache_lock, not after it. Offline reads copy shared pointers under the lock and rebuild the
 * records afterwards.
 */
#include "core/provider_cache.h"

#include "core/background_run.h"

#include "core/json_limits.h"
#include "core/panel_parse.h"
#include "core/store_file.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvu {

namespace {

// Returns the text quoted and escaped, so it serves for string values such as the owner as well as
// for keys. The replace handler substitutes invalid UTF-8, where the default one would throw.
std::string json_key(const std::string& key) {
    return ordered_json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char kOwnerKey[] = "owner";

// Whose catalogue a file read at load is, by its top-level members (before
// any of them is parsed): Mine, Claimed for a file without an owner taken as
// this owner's (to be written back), Foreign for another account's.
enum class OwnerCheck { Mine, Claimed, Foreign };
OwnerCheck check_owner(const std::vector<JsonMember>& members, const CacheOwner& owner) {
    // An empty owner id switches the ownership check off: every file is then accepted.
    if (owner.id.empty()) return OwnerCheck::Mine;
    // Of repeated keys the last one counts, as it does for every member.
    const auto it =
        std::find_if(members.rbegin(), members.rend(), [](const JsonMember& m) { return m.key == kOwnerKey; });
    if (it == members.rend()) {
        // Written before owners were recorded: the active profile's, if anyone's.
        if (!owner.legacy_ok) return OwnerCheck::Foreign;
        // An empty object holds nothing to claim, so no save is queued just to put an owner into
        // it.
        return members.empty() ? OwnerCheck::Mine : OwnerCheck::Claimed;
    }
    // Parsed without exceptions. An owner that is broken or no string makes the file Foreign; the
    // rule for files without an owner does not apply to it.
    const ordered_json v = ordered_json::parse(it->raw.begin(), it->raw.end(), nullptr, false);
    return v.is_string() && v.get_ref<const std::string&>() == owner.id ? OwnerCheck::Mine : OwnerCheck::Foreign;
}

// The part of a stream key between the first "_" and the next one (or the end).
std::string category_of_key(const std::string& key) {
    // "live_12" gives first 4 and no next, hence "12"; "vod_3_x" gives "3"; a key without "_"
    // gives an empty text.
    const auto first = key.find('_');
    if (first == std::string::npos) return {};
    const auto next = key.find('_', first + 1);
    return key.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

}  // namespace

QVariantMap CacheInfo::to_map() const {
    QVariantMap m;
    m.insert(QStringLiteral("path"), path);
    m.insert(QStringLiteral("updated_at"), updated_at);
    m.insert(QStringLiteral("stream_count"), stream_count);
    m.insert(QStringLiteral("category_count"), category_count);
    m.insert(QStringLiteral("is_cache_active"), is_cache_active);
    m.insert(QStringLiteral("is_ip_banned"), is_ip_banned);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("error_detail"), error_detail);
    return m;
}

std::string category_key(const std::string& kind, const std::string& category_id) {
    const std::string prefix = kind + "_";
    // rfind from position 0 tests the start only. Kind "live" turns "12" into "live_12" and leaves
    // "live_12" as it is, so applying this twice does no harm.
    if (category_id.rfind(prefix, 0) == 0) return category_id;
    return prefix + category_id;
}

ProviderCache::Paths ProviderCache::default_paths() {
    const QString name = QString::fromUtf8(CACHE_FILE_NAME);
    Paths p;
    const QString data = QDir(get_user_data_dir()).filePath(name);
    // The order is the priority: load() stops at the first file that exists, even when that one
    // turns out to be broken.
    p.candidates << data << QDir(get_app_dir()).filePath(name);
    // Qt can tell the program's directory only once an application object exists.
    if (QCoreApplication::instance()) p.candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    p.candidates << QDir(QDir::currentPath()).filePath(name);
    // Used as the save target when no candidate was found, so a new cache starts in the data
    // directory.
    p.default_path = data;
    return p;
}

std::shared_ptr<ProviderCache> ProviderCache::load(const Paths& paths, const CacheOwner& owner) {
    // The object must belong to a shared_ptr from the start, because _schedule_save calls
    // shared_from_this.
    std::shared_ptr<ProviderCache> c(new ProviderCache());
    c->_default_path = paths.default_path;
    c->_owner_id = owner.id;
    OwnerCheck check = OwnerCheck::Mine;
    for (const QString& path : paths.candidates) {
        // Non-blocking and regular files only: a pipe in the file's place
        // must not hold the start.
        const LocalFile file = read_local_file(path);
        if (file.outcome == LocalFileOutcome::Missing) continue;
        // Set before the content is judged: a broken file or another account's stays the save
        // target, and the first store here replaces it in place.
        c->_cache_file_path = path;
        // An unreadable file gives no cache and is kept aside before the next
        // save replaces it: it may be the only copy of the catalogue.
        auto broken = [&](const QString& why) {
            c->_file_guard.note_read(StoreReadOutcome::Unreadable);
            log_unreadable_store("provider cache: ", path, why);
        };
        if (file.outcome != LocalFileOutcome::Ok) {  // too large counts as broken
            broken(file.error);
            break;
        }
        const QByteArray& bytes = file.bytes;
        std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
        // split_object is given the capacity, not just the size, so there are at least 64 bytes of
        // room behind the text. From here on text must not grow: the members' raw parts point into
        // it.
        text.reserve(text.size() + 64);
        // A nested split needs the room left from its own start. A member at offset 1000 of a
        // capacity of 5064 is given 4064.
        const char* buffer_end = text.data() + text.capacity();
        std::vector<JsonMember> members;
        // Too deep counts as broken; lone surrogate escapes are repaired as in answers.
        if (!scan_json_text(text.data(), text.size(), true).depth_ok) {
            broken(QString::fromStdString(json_too_deep_error()));
            break;
        }
        if (!PanelParser::split_object(text, text.capacity(), members)) {
            broken(QStringLiteral("the file does not hold a JSON object"));
            break;
        }
        check = check_owner(members, owner);
        // _is_object stays false here, so present() reports no cache until this account stores
        // something.
        if (check == OwnerCheck::Foreign) break;  // another account's catalogue is not even parsed
        c->_is_object = true;
        for (JsonMember& m : members) {
            // A repeated key keeps the place of its first appearance, while its value comes from
            // the last one.
            const bool seen = std::find(c->_order.begin(), c->_order.end(), m.key) != c->_order.end();
            if (!seen) c->_order.push_back(m.key);
            if (m.key == "categories") {
                c->_has_categories = true;
                ordered_json v = ordered_json::parse(m.raw.begin(), m.raw.end(), nullptr, false);
                if (!v.is_discarded()) clip_panel_json_texts(v);
                // Categories that do not parse become an empty object, so the streams of the same
                // file remain usable.
                c->_categories = std::make_shared<const ordered_json>(v.is_discarded() ? ordered_json::object()
                                                                                        : std::move(v));
            } else if (m.key == "streams") {
                c->_has_streams = true;
                // A repeated "streams" member replaces the earlier one as a whole; the entries of
                // the two are not mixed.
                c->_streams.clear();
                std::vector<JsonMember> entries;
                if (m.kind == 'o' &&
                    PanelParser::split_object(m.raw, static_cast<size_t>(buffer_end - m.raw.data()), entries)) {
                    c->_streams_is_object = true;
                    for (JsonMember& e : entries) {
                        StreamEntry se;
                        se.key = e.key;
                        if (e.kind == 'a') {
                            // A file written before answers were cut may hold longer texts.
                            PanelAnswer a = parse_clipped_panel_answer(std::string(e.raw));
                            // Only arrays become lists that can be shown and counted. Anything
                            // else is kept as its raw text, so a save writes it back.
                            if (a.kind == PanelAnswer::Kind::Array) se.list = a.list;
                            else se.other = std::string(e.raw);
                        } else {
                            se.other = std::string(e.raw);
                        }
                        // Of two entries with one key the later wins but takes the earlier one's
                        // place, so each key is written once.
                        auto it = std::find_if(c->_streams.begin(), c->_streams.end(),
                                               [&](const StreamEntry& x) { return x.key == se.key; });
                        if (it != c->_streams.end()) *it = std::move(se);
                        else c->_streams.push_back(std::move(se));
                    }
                } else {
                    // A value that is no object is kept word for word and written back until a
                    // store makes an object of it.
                    c->_streams_is_object = false;
                    c->_streams_other = std::string(m.raw);
                }
            } else {
                // Members this code does not interpret pass through as raw text, so a save does
                // not lose them.
                auto it = std::find_if(c->_others.begin(), c->_others.end(), [&](const Member& x) { return x.key == m.key; });
                if (it != c->_others.end()) it->raw = std::string(m.raw);
                else c->_others.push_back({m.key, std::string(m.raw)});
            }
        }
        break;
    }
    if (check == OwnerCheck::Claimed) {
        std::lock_guard<std::mutex> g(c->_cache_lock);
        c->_set_owner_member_locked();
        // A save is skipped while the saved and the current generation agree, so adding the owner
        // has to count as a change.
        ++c->_generation;
    }
    // Another account's file tells nothing about this account's cache.
    c->_cache_timestamp = check == OwnerCheck::Foreign ? QString::fromUtf8(CACHE_TIME_UNKNOWN)
                                                       : c->_timestamp_of(c->_cache_file_path);
    // Queued last: the save may run on another thread at once, and it writes the path and
    // timestamp that were set above.
    if (check == OwnerCheck::Claimed) c->_schedule_save();  // records the owner in the file
    return c;
}

void ProviderCache::_set_owner_member_locked() {
    if (_owner_id.empty()) return;
    // This is the member's value, not its key; quoting and escaping are the same for both.
    const std::string raw = json_key(_owner_id);
    auto it = std::find_if(_others.begin(), _others.end(), [](const Member& m) { return m.key == kOwnerKey; });
    if (it != _others.end()) it->raw = raw;
    else _others.push_back({kOwnerKey, raw});
    // Inserted at the front, so a newly added owner is the first member written. One that is
    // already listed keeps its place.
    if (std::find(_order.begin(), _order.end(), kOwnerKey) == _order.end()) _order.insert(_order.begin(), kOwnerKey);
}

ProviderCache::~ProviderCache() = default;

bool ProviderCache::_present_locked() const {
    // The owner alone is no cache.
    return _is_object && std::any_of(_order.begin(), _order.end(), [](const std::string& k) { return k != kOwnerKey; });
}

bool ProviderCache::present() const {
    std::lock_guard<std::mutex> g(_cache_lock);
    return _present_locked();
}

QString ProviderCache::file_path() const {
    std::lock_guard<std::mutex> g(_cache_lock);
    return _cache_file_path;
}

QString ProviderCache::timestamp() const {
    std::lock_guard<std::mutex> g(_cache_lock);
    return _cache_timestamp;
}

QString ProviderCache::_timestamp_of(const QString& path) const {
    if (path.isEmpty()) return QString::fromUtf8(CACHE_TIME_UNKNOWN);
    const QFileInfo fi(path);
    if (!fi.exists()) return QString::fromUtf8(CACHE_TIME_UNKNOWN);
    // The file's modification time in local time, so it tells when the cache was last written, not
    // when a given category was fetched.
    return fi.lastModified().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

namespace {

long long count_categories(const ordered_json& tree) {
    if (!tree.is_object()) return 0;
    long long n = 0;
    for (const auto& v : tree)
        if (v.is_array()) n += static_cast<long long>(v.size());
    // Adds up the array lengths of all kinds: three live and two vod categories make 5. Members
    // that are no arrays count nothing.
    return n;
}

}  // namespace

ordered_json ProviderCache::categories(const std::string& kind) const {
    std::shared_ptr<const ordered_json> tree;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        if (!_present_locked()) return ordered_json::array();
        // The shared pointer keeps this tree alive even if a store replaces it while the copy is
        // being made.
        tree = _categories;
    }
    // The copy is made without the lock: the tree is never changed in place.
    if (tree->is_object()) {
        auto it = tree->find(kind);
        if (it != tree->end() && it->is_array()) return *it;
    }
    return ordered_json::array();
}

ordered_json ProviderCache::categories_tree() const {
    std::shared_ptr<const ordered_json> tree;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        tree = _categories;
    }
    return tree->is_object() ? *tree : ordered_json::object();
}

void ProviderCache::_make_tree_locked() {
    // Without a usable file everything starts empty. With an owner id set, this function then
    // leaves the order "owner", "categories", "streams".
    if (!_is_object) {
        _is_object = true;
        _order.clear();
        _others.clear();
        _streams.clear();
        _has_categories = _has_streams = false;
    }
    if (!_has_categories || !_categories->is_object()) {
        // A member of the wrong type already has its place in _order; listing it again would write
        // the key twice.
        if (!_has_categories) _order.push_back("categories");
        _has_categories = true;
        _categories = std::make_shared<const ordered_json>(ordered_json::object());
    }
    if (!_has_streams) {
        _has_streams = true;
        _order.push_back("streams");
        _streams.clear();
    }
    // Whatever stood there as raw text is dropped, since new entries need an object to go into.
    if (!_streams_is_object) {
        _streams_is_object = true;
        _streams_other.clear();
        _streams.clear();
    }
    // What this client stores is its owner's.
    _set_owner_member_locked();
}

void ProviderCache::store_categories(const std::string& kind, const ordered_json& array) {
    // An empty answer does not replace what is stored, so the last non-empty categories of a kind
    // stay available offline.
    if (!array.is_array() || array.empty()) return;
    {
        // Stores are serialised among themselves, so the tree copied here is
        // still the current one when its successor replaces it; readers and
        // saves only wait for the two short steps under _cache_lock.
        std::lock_guard<std::mutex> store(_store_lock);
        std::shared_ptr<const ordered_json> base;
        {
            std::lock_guard<std::mutex> g(_cache_lock);
            _make_tree_locked();
            base = _categories;
        }
        // A full copy of the tree, made while readers go on using the old one, which is const and
        // never altered.
        auto next = std::make_shared<ordered_json>(*base);
        (*next)[kind] = array;
        std::lock_guard<std::mutex> g(_cache_lock);
        _categories = std::move(next);
        // Raised under the same lock as the change, so a snapshot and the generation read with it
        // belong together.
        ++_generation;
    }
    _schedule_save();
}

void ProviderCache::store_streams(const std::string& key, std::shared_ptr<const PanelList> records) {
    if (!records || records->size() == 0) return;
    {
        std::lock_guard<std::mutex> store(_store_lock);
        // _store_lock comes first, as in store_categories, so a store of streams waits for a
        // running store of categories to finish.
        std::lock_guard<std::mutex> g(_cache_lock);
        _make_tree_locked();
        auto it = std::find_if(_streams.begin(), _streams.end(), [&](const StreamEntry& e) { return e.key == key; });
        if (it != _streams.end()) {
            it->list = std::move(records);
            // An entry holds either a list or raw text; the text it was loaded with is outdated
            // once a list is set.
            it->other.clear();
        } else {
            _streams.push_back({key, std::move(records), {}});
        }
        ++_generation;
    }
    _schedule_save();
}

void ProviderCache::_schedule_save() {
    {
        std::lock_guard<std::mutex> g(_pending_mutex);
        // A save still queued will write this store too.
        if (_save_queued) return;
        // The flag covers a save that has not begun its work, the counter one that has not ended.
        // Both are set before the task is handed over, so wait_for_saves cannot miss it.
        _save_queued = true;
        ++_pending;
    }
    // On the background pool, even when queued at quit: the quit waits for it.
    std::shared_ptr<ProviderCache> self = shared_from_this();
    start_background_write([self] {
        {
            std::unique_lock<std::mutex> g(self->_pending_mutex);
            self->_pending_cv.wait(g, [&] { return !self->_saves_held; });
        }
        {
            std::lock_guard<std::mutex> save(self->_save_lock);
            {
                // From here on a store needs a save of its own: this one may
                // already have taken its copy.
                std::lock_guard<std::mutex> g(self->_pending_mutex);
                // Stores change the tree before they ask for a save. One that still finds the flag
                // set is therefore in the snapshot taken next; one that comes later queues a
                // second write.
                self->_save_queued = false;
            }
            self->_save_locked_out();
        }
        std::lock_guard<std::mutex> g(self->_pending_mutex);
        // Counted down whether or not the write succeeded, so a failed save does not leave waiters
        // hanging.
        --self->_pending;
        self->_pending_cv.notify_all();
    });
}

void ProviderCache::wait_for_saves() const {
    // The caller must not hold a lock that a save needs, and saves must not be held back, or this
    // does not return.
    std::unique_lock<std::mutex> g(_pending_mutex);
    _pending_cv.wait(g, [this] { return _pending == 0; });
}

ProviderCache::Snapshot ProviderCache::_snapshot_locked() const {
    Snapshot s;
    // Lists and the category tree are shared, not copied. That holds because stores replace those
    // pointers and do not change what they point to. Raw texts are copied.
    s.order = _order;
    s.categories = _categories;
    s.streams_is_object = _streams_is_object;
    s.streams_other = _streams_other;
    s.streams = _streams;
    s.others = _others;
    return s;
}

std::string ProviderCache::_serialize(const Snapshot& s) {
    // Only an estimate that saves regrowing the text: categories and other members are left out.
    // The 4 per entry covers two quotes, a colon and a comma.
    size_t size = 2 + s.streams_other.size();
    for (const StreamEntry& e : s.streams) size += e.key.size() + 4 + (e.list ? e.list->array_text().size() : e.other.size());
    std::string out;
    out.reserve(size);
    out.push_back('{');
    bool first = true;
    // The members follow _order, for example
    // {"owner":"ab","categories":{...},"streams":{"live_12":[...]}}, so a loaded file keeps its
    // layout.
    for (const std::string& key : s.order) {
        if (!first) out.push_back(',');
        first = false;
        out += json_key(key);
        out.push_back(':');
        if (key == "categories") {
            out += s.categories->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else if (key == "streams") {
            if (!s.streams_is_object) {
                out += s.streams_other;
                continue;
            }
            out.push_back('{');
            for (size_t i = 0; i < s.streams.size(); ++i) {
                if (i) out.push_back(',');
                out += json_key(s.streams[i].key);
                out.push_back(':');
                // The list's own text is put in as it stands, without going through a JSON tree
                // again.
                out += s.streams[i].list ? s.streams[i].list->array_text() : s.streams[i].other;
            }
            out.push_back('}');
        } else {
            auto it = std::find_if(s.others.begin(), s.others.end(), [&](const Member& m) { return m.key == key; });
            // A listed key without a stored value gets null, as a bare colon would make the whole
            // file unreadable.
            out += it != s.others.end() ? it->raw : std::string("null");
        }
    }
    out.push_back('}');
    return out;
}

std::string ProviderCache::serialize() const {
    Snapshot s;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        s = _snapshot_locked();
    }
    return _serialize(s);
}

// Waits for a save in progress. The result is also true when the file was already up to date, and
// false without a cache, without a path or when writing failed.
bool ProviderCache::save_now() {
    std::lock_guard<std::mutex> save(_save_lock);
    return _save_locked_out();
}

bool ProviderCache::_save_locked_out() {
    // _save_lock is held: no other save changes the file, the path or the
    // saved generation meanwhile; stores and readers go on.
    Snapshot snap;
    QString target;
    bool same_file = false;
    bool written = false;
    unsigned long long generation = 0;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        if (!_present_locked()) return false;
        target = _cache_file_path.isEmpty() ? _default_path : _cache_file_path;
        if (target.isEmpty()) return false;
        same_file = target == _cache_file_path;
        // Equal generations alone are not enough: the test below also wants the file to exist, so
        // one deleted in the meantime is written again.
        written = same_file && _saved_generation == _generation;
        generation = _generation;
        snap = _snapshot_locked();  // the shape and shared pointers: a copy in microseconds
    }
    // Another save already wrote this state of the tree.
    if (written && QFileInfo::exists(target)) return true;
    const std::string text = _serialize(snap);
    // Must come before the write, which replaces the file that load() could not read. A first save
    // to the default path has no such file behind it.
    if (same_file) _file_guard.before_write(target, "provider cache: ");
    // fromRawData does not copy, so text has to live until the save returns.
    const SaveResult r = save_file_atomic(target, QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
    // _saved_generation stays behind after a failure, so the next save does not take the file for
    // current.
    if (!r.ok) return false;
    const QString stamp = _timestamp_of(target);
    std::lock_guard<std::mutex> g(_cache_lock);
    _cache_file_path = target;
    _cache_timestamp = stamp;
    // The generation of the snapshot, not the present one. If 7 was copied and a store made it 8
    // during the write, 7 is recorded and the next save writes again.
    _saved_generation = generation;
    ++_writes;
    return true;
}

void ProviderCache::hold_saves_for_tests(bool held) {
    {
        std::lock_guard<std::mutex> g(_pending_mutex);
        // Changed under the mutex the queued saves wait with, so none can test the old value and
        // then miss the notification.
        _saves_held = held;
    }
    _pending_cv.notify_all();
}

int ProviderCache::writes_for_tests() const {
    std::lock_guard<std::mutex> g(_cache_lock);
    return _writes;
}

// Counts afresh at each call. For both counts of one moment call summary() once, as a store may
// come between two calls.
long long ProviderCache::stream_count() const { return summary().stream_count; }

long long ProviderCache::category_count() const { return summary().category_count; }

CacheSummary ProviderCache::summary() const {
    CacheSummary out;
    std::shared_ptr<const ordered_json> tree;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        out.path = _cache_file_path;
        out.timestamp = _cache_timestamp;
        // Path and timestamp are filled in even without a cache; only the counts stay at their
        // defaults.
        if (!_present_locked()) return out;
        for (const StreamEntry& e : _streams)
            if (e.list) out.stream_count += static_cast<long long>(e.list->size());
        tree = _categories;
    }
    out.category_count = count_categories(*tree);
    return out;
}

namespace {

void rebuild_into(const std::string& kind, const PanelList& list, const std::string& category_id,
                  std::vector<std::string>& out) {
    for (PanelRecord rec : list) {
        if (!rec.is_object()) continue;
        ordered_json src = rec.to_json();
        if (!src.is_object()) continue;
        ordered_json r;
        // Live records are cut down to four fields, while other kinds keep all of theirs. The
        // defaults apply only to an absent field: a name that is null stays null.
        if (kind == "live") {
            r = ordered_json::object();
            r["stream_id"] = src.contains("stream_id") ? src["stream_id"] : ordered_json();
            r["name"] = src.contains("name") ? src["name"] : ordered_json("Kanal");
            r["stream_icon"] = src.contains("stream_icon") ? src["stream_icon"] : ordered_json("");
            r["category_id"] = category_id;
        } else {
            r = std::move(src);
            if (kind == "vod") {
                auto it = r.find("container_extension");
                // Missing, null and "" all become "mp4"; an extension such as "mkv" is left alone.
                // Only vod records are treated this way.
                if (it == r.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
                    r["container_extension"] = "mp4";
            }
            // Overwrites the panel's own value, so each record carries the category it is listed
            // under, as a text.
            r["category_id"] = category_id;
        }
        out.push_back(r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

}  // namespace

std::shared_ptr<const PanelList> ProviderCache::_rebuild(const std::string& kind, const PanelList& list,
                                                         const std::string& category_id) {
    std::vector<std::string> out;
    out.reserve(list.size());
    // Records that are no objects are left out, so the result can be shorter than the list given.
    rebuild_into(kind, list, category_id, out);
    return PanelList::from_raw(out);
}

std::shared_ptr<const PanelList> ProviderCache::offline_category(const std::string& kind,
                                                                 const std::string& category_id) const {
    std::shared_ptr<const PanelList> list;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        if (!_present_locked()) return PanelList::empty();
        const std::string key = category_key(kind, category_id);
        // An entry kept only as raw text has no list and ends in the same empty result as an
        // unknown category.
        for (const StreamEntry& e : _streams)
            if (e.key == key) list = e.list;
    }
    if (!list) return PanelList::empty();
    // Rebuilding parses every record, so it is done after the lock is released; the shared pointer
    // keeps the list alive.
    return _rebuild(kind, *list, category_id);
}

std::shared_ptr<const PanelList> ProviderCache::offline_kind(const std::string& kind) const {
    std::vector<std::pair<std::string, std::shared_ptr<const PanelList>>> parts;
    {
        std::lock_guard<std::mutex> g(_cache_lock);
        if (!_present_locked()) return PanelList::empty();
        // The underscore belongs to the test: without it, a kind would also match the keys of a
        // longer kind that begins with its name.
        const std::string prefix = kind + "_";
        for (const StreamEntry& e : _streams)
            if (e.list && e.key.rfind(prefix, 0) == 0) parts.emplace_back(category_of_key(e.key), e.list);
    }
    std::vector<std::string> out;
    // All parts go into one list in stored order, each with the category from its key, so "vod_3"
    // gives "3". A title found in two categories appears twice.
    for (const auto& [cat, list] : parts) rebuild_into(kind, *list, cat, out);
    return PanelList::from_raw(out);
}

}  // namespace orvu
