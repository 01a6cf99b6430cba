/*
 * Translates between the local profile, favourites and history files and the flat maps of local
 * key to wire payload that the sync engine compares. Reading takes the file's mutex, salvages what
 * it can from an unreadable file and returns the map, or nullopt when the file stays unreadable.
 * Applying remote changes reads the file again under the same mutex, leaves out entries that
 * changed since the caller's snapshot, merges the rest and rewrites the file once. The outcome of
 * the last read or apply stays in members, so the engine has to look at them before the next call.
 */
#include "services/account/sync_buckets.h"

#include "core/file_writer.h"
#include "core/id_form.h"

#include "core/item_text.h"
#include "core/profiles.h"
#include "core/stores.h"
#include "services/account/sync_codecs.h"

#include <QDir>
#include <QFileInfo>

namespace orvu {
namespace {

// An absent field and a blank one both come back empty, so callers need only one isEmpty test.
QString _trimmed_field(const ordered_json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : _value_text(*it).trimmed();
}

// One kind's items in file order: group key -> item.
using Group = std::vector<std::pair<QString, ordered_json>>;

// Slot i belongs to sync_kinds()[i]. The loops up to 3 and _kind_index rely on that shared order.
struct Groups {
    Group of_kind[3];
};

// Gives -1 for an unknown kind, which has to be ruled out before the result is used as an index.
int _kind_index(const QString& kind) { return sync_kinds().indexOf(kind); }

// The WireProfile of the stored profile |name|; nothing for an incomplete one.
std::optional<ordered_json> _wire_profile(const std::string& name, const ordered_json& profile) {
    if (!profile.is_object())
        return std::nullopt;
    const QString url = _trimmed_field(profile, "url");
    const QString user = _trimmed_field(profile, "username");
    const QString pass = _trimmed_field(profile, "password");
    if (url.isEmpty() || user.isEmpty() || pass.isEmpty())
        return std::nullopt;
    QString shown = _trimmed_field(profile, "name");
    if (shown.isEmpty())
        shown = QString::fromStdString(name);
    return ordered_json{{"name", shown.toStdString()},
                        {"url", url.toStdString()},
                        {"username", user.toStdString()},
                        {"password", pass.toStdString()}};
}

// |item| with the fields of |wire_item| laid over it: what the wire does not
// carry (series name, full title, season, episode number, artwork) stays.
ordered_json _laid_over(const ordered_json& item, const ordered_json& wire_item) {
    ordered_json out = item.is_object() ? item : ordered_json::object();
    for (auto it = wire_item.begin(); it != wire_item.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

// The key the stores give the entry (store_entry_key): its id, and the
// provider it names, so two providers' entries of one id stay two.
QString _item_key(const ordered_json& item) {
    return store_entry_key(item);
}

// A repeated key keeps its first position but takes the later item: a, b, then a again gives the
// newer a followed by b. Keys therefore stay unique within a group built through here.
void _put(Group& group, const QString& key, ordered_json item) {
    for (auto& [k, v] : group) {
        if (k == key) {
            v = std::move(item);
            return;
        }
    }
    group.emplace_back(key, std::move(item));
}

// Reads both layouts a kind may have in the file: an array, where the key is worked out from the
// item, and an object, where the member name is the key. A document that is not an object gives
// three empty groups, and entries that are not objects are passed over.
Groups _load_groups(const ordered_json& doc) {
    Groups groups;
    if (!doc.is_object())
        return groups;
    for (int i = 0; i < 3; ++i) {
        const auto it = doc.find(sync_kinds()[i].toStdString());
        if (it == doc.end())
            continue;
        if (it->is_array()) {
            for (const auto& item : *it) {
                if (!item.is_object())
                    continue;
                const QString key = _item_key(item);
                if (!key.isEmpty())
                    _put(groups.of_kind[i], key, item);
            }
        } else if (it->is_object()) {
            for (auto entry = it->begin(); entry != it->end(); ++entry)
                if (entry->is_object())
                    _put(groups.of_kind[i], id_normal_form(QString::fromStdString(entry.key())), entry.value());
        }
    }
    return groups;
}

}  // namespace

// Missing and unreadable files both hand back |fallback|, so only the state tells them apart.
// Unreadable covers a failed read as well as bytes that do not parse.
SyncFileRead read_sync_json(const QString& path, const ordered_json& fallback) {
    SyncFileRead out;
    out.data = fallback;
    const LocalFile file = read_local_file(path);
    if (file.outcome == LocalFileOutcome::Missing)
        return out;
    const std::optional<ordered_json> doc =
        file.outcome == LocalFileOutcome::Ok ? parse_json(file.bytes) : std::nullopt;
    if (!doc) {
        out.state = SyncFileState::Unreadable;
        return out;
    }
    out.state = SyncFileState::Read;
    out.data = *doc;
    return out;
}

// An exception while saving counts as a failed write, so callers have a single result to check.
bool write_sync_json(const QString& path, const ordered_json& data, bool private_file) {
    try {
        return save_json_atomic(path, data, 2, private_file).ok;
    } catch (...) {
        return false;
    }
}

// ---- profiles -------------------------------------------------------------------------------

ProfilesBucket::ProfilesBucket(const QString& data_dir)
    : SyncBucket(QDir(data_dir).filePath(QString::fromLatin1(PROFILES_FILE_NAME))) {}

QString ProfilesBucket::prefix() const { return QString::fromLatin1(PROFILE_PREFIX); }

// Runs with the file's mutex held by the caller, because it replaces the file. On success the
// state is Read although entries may have been lost; _set_aside is what tells the engine not to
// take the absent ones for deletions.
SyncFileRead SyncBucket::_restore_unreadable(int partial_levels, bool private_file) {
    // profiles.json: the profiles whose address, user name and password are
    // whole (see salvage_profiles); the stores' files: whole items of each kind.
    StoreSalvage salvage = private_file ? salvage_profiles_file(_path, "[Sync] ")
                                        : set_aside_unreadable_store(_path, partial_levels, "[Sync] ",
                                                                     StoreEntries::InKinds);
    // When nothing was set aside, or the salvaged document could not be written, the file is read
    // again so that the reported state is the one on disk and not the one hoped for.
    if (salvage.kept_as.isEmpty() || !write_sync_json(_path, salvage.doc, private_file))
        return read_sync_json(_path, ordered_json::object());
    _set_aside = true;
    // The file now holds what was written: no need to read it back.
    SyncFileRead read;
    read.state = SyncFileState::Read;
    read.data = std::move(salvage.doc);
    return read;
}

// nullopt means the file could not be read, while an empty object means it holds no complete
// profile. The two must stay distinct: the engine treats the first as a lost file. A missing file
// also gives an empty object, and _read_state then says Missing.
std::optional<ordered_json> ProfilesBucket::read_local() {
    SyncFileRead read;
    _set_aside = false;
    {
        // The salvage stays under the same lock as the read, so no other holder of the mutex can
        // write the file between the two.
        std::lock_guard<std::mutex> guard(profiles_file_mutex());
        read = read_sync_json(_path, ordered_json::object());
        if (read.state == SyncFileState::Unreadable)
            read = _restore_unreadable(1, true);
    }
    _read_state = read.state;
    if (read.state == SyncFileState::Unreadable)
        return std::nullopt;
    ordered_json out = ordered_json::object();
    if (!read.data.is_object())
        return out;
    // Incomplete profiles are left out of the map but stay in the file.
    for (auto it = read.data.begin(); it != read.data.end(); ++it)
        if (std::optional<ordered_json> wire = _wire_profile(it.key(), it.value()))
            out[it.key()] = std::move(*wire);
    return out;
}

// Compares the entry as it is now with the snapshot |seen|, both in wire form; a null |current|
// stands for an absent entry. Added, edited and removed entries all count as changed: if |seen|
// lacks the key and the file now has it, the result is true and the key goes into _skipped.
// Without a snapshot nothing is held back.
bool SyncBucket::_changed_since_seen(const ordered_json* seen, const std::string& local_key,
                                     const ordered_json& current) {
    if (!seen || !seen->is_object())
        return false;
    const auto it = seen->find(local_key);
    const bool same = it == seen->end() ? current.is_null() : !current.is_null() && json_same(*it, current);
    if (!same)
        _skipped.push_back(local_key);
    return !same;
}

// True only when the file was rewritten. False also covers having nothing to do, so _apply_failed
// is needed to recognise a failure, and _skipped to learn which keys were held back.
bool ProfilesBucket::apply_remote(const ordered_json& changes, const ordered_json* seen) {
    _apply_failed = false;
    _skipped.clear();
    if (!changes.is_object() || changes.empty())
        return false;
    std::lock_guard<std::mutex> guard(profiles_file_mutex());
    SyncFileRead read = read_sync_json(_path, ordered_json::object());
    // Going on from the empty fallback would overwrite the unreadable file with nothing but the
    // remote changes.
    if (read.state == SyncFileState::Unreadable) {
        _apply_failed = true;
        return false;
    }
    ordered_json profiles = read.data.is_object() ? read.data : ordered_json::object();
    bool changed = false;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const std::string& name = it.key();
        const ordered_json& payload = it.value();
        const auto held = profiles.find(name);
        // A stored but incomplete profile counts as absent here, just as read_local leaves it out.
        // Otherwise it would look like a change made since the snapshot.
        const ordered_json current =
            held == profiles.end() ? ordered_json() : _wire_profile(name, *held).value_or(ordered_json());
        if (_changed_since_seen(seen, name, current))
            continue;  // the user's own change since the run began stays
        // A null payload is a deletion. Removing a name that is not there leaves |changed| alone,
        // so it causes no write.
        if (payload.is_null()) {
            if (profiles.contains(name)) {
                profiles.erase(name);
                changed = true;
            }
            continue;
        }
        if (!payload.is_object())
            continue;
        const QString url = _trimmed_field(payload, "url");
        const QString user = _trimmed_field(payload, "username");
        const QString pass = _trimmed_field(payload, "password");
        if (url.isEmpty() || user.isEmpty() || pass.isEmpty())
            continue;
        QString shown = _value_text(payload.value("name", ordered_json()));
        if (shown.isEmpty())
            shown = QString::fromStdString(name);
        // Only the four wire fields are set, so whatever else the stored profile holds survives. A
        // new name, or a stored value that is not an object, starts from an empty object.
        ordered_json& profile = profiles[name];
        if (!profile.is_object())
            profile = ordered_json::object();
        profile["name"] = shown.toStdString();
        profile["url"] = url.toStdString();
        profile["username"] = user.toStdString();
        profile["password"] = pass.toStdString();
        changed = true;
    }
    if (!changed)
        return false;
    // A failed write changed nothing on disk, so it is not reported as a change.
    _apply_failed = !write_sync_json(_path, profiles, true);
    return !_apply_failed;
}

// ---- favourites and history -------------------------------------------------------------------

std::optional<ordered_json> ItemsBucket::read_local() {
    // The stores write on the file writer's thread: what they queued is
    // newer than the file.
    shared_file_writer().flush();
    SyncFileRead read;
    _set_aside = false;
    {
        std::lock_guard<std::mutex> guard(store_file_mutex(_path));
        read = read_sync_json(_path, ordered_json::object());
        if (read.state == SyncFileState::Unreadable)
            read = _restore_unreadable(2, false);
    }
    _read_state = read.state;
    if (read.state == SyncFileState::Unreadable)
        return std::nullopt;
    const Groups groups = _load_groups(read.data);
    ordered_json out = ordered_json::object();
    for (int i = 0; i < 3; ++i) {
        const QString& kind = sync_kinds()[i];
        for (const auto& [key, item] : groups.of_kind[i]) {
            // _decorate adds what this bucket alone sends, such as the history's time, and needs
            // the stored item because the wire form does not carry that yet.
            ordered_json wire = item_to_wire(kind, item);
            _decorate(wire, item);
            out[(kind + QLatin1Char(':') + key).toStdString()] = std::move(wire);
        }
    }
    return out;
}

bool ItemsBucket::apply_remote(const ordered_json& changes, const ordered_json* seen) {
    _apply_failed = false;
    _skipped.clear();
    if (!changes.is_object() || changes.empty())
        return false;
    // Queued store writes must reach the file before it is read again, or the merge would start
    // from outdated items.
    shared_file_writer().flush();
    std::lock_guard<std::mutex> guard(store_file_mutex(_path));
    SyncFileRead read = read_sync_json(_path, ordered_json::object());
    if (read.state == SyncFileState::Unreadable) {
        _apply_failed = true;
        return false;
    }
    Groups groups = _load_groups(read.data);
    bool changed = false;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString local_key = QString::fromStdString(it.key());
        // Only the first colon separates kind from id, so an id may contain colons itself: in
        // kind:12:ab the id part is 12:ab. A key with no colon or with an empty kind is skipped.
        const int colon = local_key.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const int kind_index = _kind_index(local_key.left(colon));
        const QString id = id_normal_form(local_key.mid(colon + 1));
        if (kind_index < 0 || id.isEmpty())
            continue;
        const std::string kind_id = (local_key.left(colon) + QLatin1Char(':') + id).toStdString();
        if (seen) {
            ordered_json current;
            for (const auto& [key, item] : groups.of_kind[kind_index]) {
                if (key != id)
                    continue;
                // Built by the same two steps as in read_local, so an item nobody touched compares
                // equal to its snapshot.
                current = item_to_wire(sync_kinds()[kind_index], item);
                _decorate(current, item);
                break;
            }
            if (_changed_since_seen(seen, kind_id, current))
                continue;  // the user's own change since the run began stays
        }
        if (it->is_null()) {
            Group& group = groups.of_kind[kind_index];
            for (auto g = group.begin(); g != group.end(); ++g) {
                if (g->first == id) {
                    group.erase(g);
                    changed = true;
                    break;
                }
            }
            continue;
        }
        std::optional<WireItemLocal> local = item_from_wire(*it);
        if (!local)
            continue;
        // Has to come before the comparison and _place below: the history's time is part of the
        // stored item and decides its position.
        _undecorate(local->item, *it);
        Group& group = groups.of_kind[_kind_index(local->kind)];
        const QString entry_key = _item_key(local->item);  // the id and the provider the entry names
        int at = -1;
        for (int i = 0; i < int(group.size()); ++i) {
            if (group[i].first == entry_key) {
                at = i;
                break;
            }
        }
        ordered_json item = at < 0 ? std::move(local->item) : _laid_over(group[at].second, local->item);
        // An identical item is not placed again. This avoids a needless write and, in the history,
        // keeps the entry from moving behind others with the same time.
        if (at >= 0 && json_same(item, group[at].second))
            continue;
        _place(group, at, entry_key, std::move(item));
        changed = true;
    }
    if (!changed)
        return false;
    // Group order becomes file order. A kind that was stored as an object is written back as an
    // array.
    ordered_json doc = ordered_json::object();
    for (int i = 0; i < 3; ++i) {
        ordered_json list = ordered_json::array();
        for (const auto& [key, item] : groups.of_kind[i])
            list.push_back(item);
        doc[sync_kinds()[i].toStdString()] = std::move(list);
    }
    _apply_failed = !write_sync_json(_path, doc);
    return !_apply_failed;
}

// The plain placement: a known entry keeps its position and a new one (|at| below 0) goes to the
// end.
void ItemsBucket::_place(Group& group, int at, const QString& key, ordered_json item) const {
    if (at >= 0)
        group[at].second = std::move(item);
    else
        group.emplace_back(key, std::move(item));
}

FavoritesBucket::FavoritesBucket(const QString& data_dir)
    : ItemsBucket(QDir(data_dir).filePath(QStringLiteral("favorites.json"))) {}

QString FavoritesBucket::prefix() const { return QString::fromLatin1(FAV_PREFIX); }

HistoryBucket::HistoryBucket(const QString& data_dir)
    : ItemsBucket(QDir(data_dir).filePath(QStringLiteral("history.json"))) {}

QString HistoryBucket::prefix() const { return QString::fromLatin1(HIST_PREFIX); }

// The file keeps seconds and the wire milliseconds: 1700000000 is sent as 1700000000000. A time
// that is absent or not a whole number is sent as 0.
void HistoryBucket::_decorate(ordered_json& wire, const ordered_json& local) const {
    const auto it = local.find("_watched_at");
    const std::optional<qint64> seconds =
        it == local.end() ? std::nullopt : sync_whole_number(*it, std::nullopt);
    wire["at"] = static_cast<std::int64_t>(seconds.value_or(0) * 1000);
}

// The division drops the milliseconds: 1700000000999 is stored as 1700000000 and would next be
// sent as 1700000000000. What was received and what the file holds can therefore differ, which
// matters when fingerprints are compared.
void HistoryBucket::_undecorate(ordered_json& local, const ordered_json& wire) const {
    const auto it = wire.find("at");
    const std::optional<qint64> at = it == wire.end() ? std::nullopt : sync_whole_number(*it, std::nullopt);
    local["_watched_at"] = static_cast<std::int64_t>(at.value_or(0) / 1000);
}

// Keeps the history newest first, provided the group already is. An entry without a usable time
// counts as 0 and so ends up behind the dated ones.
void HistoryBucket::_place(Group& group, int at, const QString& key, ordered_json item) const {
    const auto watched = [](const ordered_json& entry) {
        const auto it = entry.find("_watched_at");
        return it == entry.end() ? 0 : sync_whole_number(*it, std::nullopt).value_or(0);
    };
    // The old copy goes first, so that the entry does not appear twice and its former time plays
    // no part in the search.
    if (at >= 0)
        group.erase(group.begin() + at);
    const qint64 stamp = watched(item);
    auto pos = group.begin();
    // Passing over equal times puts the entry behind those it ties with: 20 put into 30, 20, 10
    // lands between 20 and 10.
    while (pos != group.end() && watched(pos->second) >= stamp)
        ++pos;
    group.insert(pos, {key, std::move(item)});
}

// The caller owns the buckets. Their files are fixed here, as the paths are built from |data_dir|
// once.
std::vector<std::unique_ptr<SyncBucket>> make_sync_buckets(const QString& data_dir) {
    std::vector<std::unique_ptr<SyncBucket>> buckets;
    buckets.push_back(std::make_unique<ProfilesBucket>(data_dir));
    buckets.push_back(std::make_unique<FavoritesBucket>(data_dir));
    buckets.push_back(std::make_unique<HistoryBucket>(data_dir));
    return buckets;
}

}  // namespace orvu
