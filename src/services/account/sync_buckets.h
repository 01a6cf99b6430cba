#pragma once
// The three files the account sync keeps in step besides the watch records:
// profiles.json, favorites.json and history.json. Each bucket reads its file
// afresh on every call, under the same lock the program's stores take for that
// file, so a sync rewrite and a store save never interleave. No widgets.
#include "core/json_io.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvu {

// How a bucket file stood when read.
enum class SyncFileState { Missing, Read, Unreadable };

struct SyncFileRead {
    SyncFileState state = SyncFileState::Missing;
    ordered_json data;  // the parsed content, or the default
};

// Reads |path|: the default for a missing file, and also (marked Unreadable)
// for one that exists but cannot be read or parsed.
SyncFileRead read_sync_json(const QString& path, const ordered_json& fallback);
// Writes through "<path>.tmp" and a rename; false leaves the target untouched.
bool write_sync_json(const QString& path, const ordered_json& data, bool private_file = false);

class SyncBucket {
public:
    virtual ~SyncBucket() = default;
    virtual QString prefix() const = 0;
    QString path() const { return _path; }
    // Local key -> payload, in file order; nullopt when the file exists but
    // cannot be read, nor set aside and restored (the run must not take it
    // for an empty one).
    virtual std::optional<ordered_json> read_local() = 0;
    // How the file stood at the last read_local.
    SyncFileState last_read_state() const { return _read_state; }
    // True when the last read_local found the file unreadable and set it
    // aside (kept, never deleted), went on with what could still be read of
    // the copy and wrote that as the file: what the file holds now is not
    // what the user had.
    bool last_read_set_aside() const { return _set_aside; }
    // Applies |changes| (local key -> payload, or null for a deletion, in the
    // order received); true when the file was changed and written. A file
    // that cannot be read is left alone (false). With |seen| (what read_local
    // gave when the run began), a key whose local entry changed since then is
    // left as the user made it (see last_skipped).
    virtual bool apply_remote(const ordered_json& changes, const ordered_json* seen = nullptr) = 0;
    // True when the last apply_remote had changes to write and could not
    // write them (or could not read the file): its changes are not applied.
    bool last_apply_failed() const { return _apply_failed; }
    // The local keys the last apply_remote left alone because the user
    // changed them while the run went on.
    const std::vector<std::string>& last_skipped() const { return _skipped; }

protected:
    explicit SyncBucket(QString path) : _path(std::move(path)) {}
    // True (and the key noted as skipped) when the entry under |local_key|,
    // now |current| (null: absent), is not what |seen| held for it.
    bool _changed_since_seen(const ordered_json* seen, const std::string& local_key, const ordered_json& current);
    QString _path;
    // At read_local, the caller holding the file's lock: an unreadable file
    // is set aside and what can be read of it written in its place
    // (|partial_levels| as salvage_json_object's). The read that follows.
    SyncFileRead _restore_unreadable(int partial_levels, bool private_file);
    SyncFileState _read_state = SyncFileState::Missing;
    bool _set_aside = false;
    bool _apply_failed = false;
    std::vector<std::string> _skipped;
};

class ProfilesBucket final : public SyncBucket {
public:
    explicit ProfilesBucket(const QString& data_dir);
    QString prefix() const override;
    std::optional<ordered_json> read_local() override;
    bool apply_remote(const ordered_json& changes, const ordered_json* seen = nullptr) override;
};

class ItemsBucket : public SyncBucket {
public:
    std::optional<ordered_json> read_local() override;
    bool apply_remote(const ordered_json& changes, const ordered_json* seen = nullptr) override;

protected:
    using SyncBucket::SyncBucket;
    // Adds fields to a wire item when reading / to a local item when applying.
    virtual void _decorate(ordered_json& wire, const ordered_json& local) const {}
    virtual void _undecorate(ordered_json& local, const ordered_json& wire) const {}
    // Where an applied item goes in its kind's list (|at|: its index now, or
    // -1 when new): the base keeps its place or appends it.
    virtual void _place(std::vector<std::pair<QString, ordered_json>>& group, int at, const QString& key,
                        ordered_json item) const;
};

class FavoritesBucket final : public ItemsBucket {
public:
    explicit FavoritesBucket(const QString& data_dir);
    QString prefix() const override;
};

class HistoryBucket final : public ItemsBucket {
public:
    explicit HistoryBucket(const QString& data_dir);
    QString prefix() const override;

protected:
    void _decorate(ordered_json& wire, const ordered_json& local) const override;
    void _undecorate(ordered_json& local, const ordered_json& wire) const override;
    // Newest first: by `_watched_at`, before the first entry watched earlier.
    void _place(std::vector<std::pair<QString, ordered_json>>& group, int at, const QString& key,
                ordered_json item) const override;
};

// The buckets in their order: profiles, favourites, history.
std::vector<std::unique_ptr<SyncBucket>> make_sync_buckets(const QString& data_dir);

}  // namespace orvu
