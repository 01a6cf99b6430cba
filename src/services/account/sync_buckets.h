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
SyncFileRead _read_json(const QString& path, const ordered_json& fallback);
// Writes through "<path>.tmp" and a rename; false leaves the target untouched.
bool _write_json(const QString& path, const ordered_json& data, bool private_file = false);

class SyncBucket {
public:
    virtual ~SyncBucket() = default;
    virtual QString prefix() const = 0;
    QString path() const { return _path; }
    // Local key -> payload, in file order; nullopt when the file exists but
    // cannot be read (the run must not take it for an empty one).
    virtual std::optional<ordered_json> read_local() = 0;
    // Applies |changes| (local key -> payload, or null for a deletion, in the
    // order received); true when the file was changed and written. A file
    // that cannot be read is left alone (false).
    virtual bool apply_remote(const ordered_json& changes) = 0;
    // True when the last apply_remote had changes to write and could not
    // write them (or could not read the file): its changes are not applied.
    bool last_apply_failed() const { return _apply_failed; }

protected:
    explicit SyncBucket(QString path) : _path(std::move(path)) {}
    QString _path;
    bool _apply_failed = false;
};

class _ProfilesBucket final : public SyncBucket {
public:
    explicit _ProfilesBucket(const QString& data_dir);
    QString prefix() const override;
    std::optional<ordered_json> read_local() override;
    bool apply_remote(const ordered_json& changes) override;
};

class _ItemsBucket : public SyncBucket {
public:
    std::optional<ordered_json> read_local() override;
    bool apply_remote(const ordered_json& changes) override;

protected:
    using SyncBucket::SyncBucket;
    // Adds fields to a wire item when reading / to a local item when applying.
    virtual void _decorate(ordered_json& wire, const ordered_json& local) const {}
    virtual void _undecorate(ordered_json& local, const ordered_json& wire) const {}
};

class _FavoritesBucket final : public _ItemsBucket {
public:
    explicit _FavoritesBucket(const QString& data_dir);
    QString prefix() const override;
};

class _HistoryBucket final : public _ItemsBucket {
public:
    explicit _HistoryBucket(const QString& data_dir);
    QString prefix() const override;

protected:
    void _decorate(ordered_json& wire, const ordered_json& local) const override;
    void _undecorate(ordered_json& local, const ordered_json& wire) const override;
};

// The buckets in their order: profiles, favourites, history.
std::vector<std::unique_ptr<SyncBucket>> make_sync_buckets(const QString& data_dir);

}  // namespace orvu
