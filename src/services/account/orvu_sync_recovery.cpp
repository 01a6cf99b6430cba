// The part of the sync engine that keeps a lost bucket file from turning into
// deletions and brings the account's entries back into it.
#include "services/account/orvu_sync.h"

#include "services/account/sync_codecs.h"
#include "services/account/sync_run_util.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace orvu {

using sync_run::sync_log;
using sync_run::sync_member;
using sync_run::WrongShape;

std::set<QString> OrvuSync::recovering_buckets() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _recover_prefixes;
}

bool OrvuSync::_recovering(const SyncBucket& bucket) const { return _recover_prefixes.count(bucket.prefix()) > 0; }

bool OrvuSync::_shadow_holds(const std::string& prefix) const {
    for (auto it = _bucket_shadow.begin(); it != _bucket_shadow.end(); ++it)
        if (it.key().compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// A copy of |path| set aside as broken ("<name>.broken", ".broken.2", ...)
// since the shadow was last saved: the file was replaced by one that lacks
// what it held, even when the program stopped before a run could see it.
bool OrvuSync::_set_aside_since_last_save(const QString& path) const {
    if (_shadow_saved_ms <= 0)
        return false;
    for (int n = 1; n < 1000; ++n) {
        const QFileInfo copy(n == 1 ? path + QStringLiteral(".broken") : path + QStringLiteral(".broken.%1").arg(n));
        if (!copy.exists() && !copy.isSymLink())
            return false;
        // A rename changes the copy's status time, not its modification time.
        if (copy.metadataChangeTime().toMSecsSinceEpoch() >= _shadow_saved_ms)
            return true;
    }
    return false;
}

void OrvuSync::_note_lost(const SyncBucket& bucket, const BucketView& view, const std::set<QString>& newly_blocked) {
    const QString prefix = bucket.prefix();
    if (_recover_prefixes.count(prefix) || !_shadow_holds(prefix.toStdString()))
        return;  // already noted, or nothing synchronised that could look removed
    const char* why = nullptr;
    if (!view.readable)
        why = "cannot be read";
    else if (bucket.last_read_set_aside())
        why = "could not be read and was set aside";
    else if (bucket.last_read_state() == SyncFileState::Missing)
        why = "is missing";
    else if (newly_blocked.count(prefix))
        why = "could not be read by the program";
    else if (_set_aside_since_last_save(bucket.path()))
        why = "was set aside as broken";
    if (!why)
        return;
    _recover_prefixes.insert(prefix);
    sync_log(QStringLiteral("[Sync] %1 %2: its entries are not taken for removed, and the account's are brought back")
             .arg(bucket.path(), QString::fromLatin1(why)));
}

void OrvuSync::_recover(std::vector<BucketView>& views) {
    std::vector<size_t> lost;
    for (size_t b = 0; b < views.size(); ++b)
        if (views[b].readable && _recovering(*views[b].bucket))
            lost.push_back(b);
    if (lost.empty())
        return;
    // The newest record of each key the account holds for these buckets.
    std::vector<ordered_json> held(views.size(), ordered_json::object());
    try {
        qint64 since = 0;
        for (int pages = 0;; ++pages) {
            const std::optional<ordered_json> reply = _fetch_page(since);
            if (!reply)
                return;  // tried again by the next run
            const ordered_json& items = sync_member(*reply, "items");
            for (const ordered_json& record : items.is_array() ? items : ordered_json::array()) {
                const std::string key = normal_sync_key(sync_member(record, "key").get<std::string>());
                for (size_t b : lost) {
                    const std::string prefix = views[b].bucket->prefix().toStdString();
                    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() == prefix.size())
                        continue;
                    const ordered_json& payload = sync_member(record, "payload");
                    if (json_truthy(sync_member(record, "deleted")))
                        held[b][key.substr(prefix.size())] = nullptr;
                    else if (payload.is_object())
                        held[b][key.substr(prefix.size())] = payload;
                    break;
                }
            }
            const std::optional<qint64> next = sync_whole_number(sync_member(*reply, "cursor"));
            if (!json_truthy(sync_member(*reply, "has_more")))
                break;
            if (!next || *next <= since)
                throw WrongShape("sync_pull has more pages but its cursor does not move forward");
            since = *next;
            if (pages + 1 >= MAX_PULL_PAGES)
                throw WrongShape("sync_pull has more pages than one pull reads");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Sync] bringing entries back ended: %s\n", e.what());
        return;
    }
    for (size_t b : lost) {
        BucketView& view = views[b];
        // Only what is missing here comes back; what is here stays as it is.
        ordered_json missing = ordered_json::object();
        for (auto it = held[b].begin(); it != held[b].end(); ++it)
            if (!it->is_null() && !view.local.contains(it.key()))
                missing[it.key()] = *it;
        if (!_apply_changes(view, missing))
            continue;
        // Synchronised entries neither here nor on the account: nothing to
        // tell anyone, so they leave the shadow without a deletion.
        const std::string prefix = view.bucket->prefix().toStdString();
        std::vector<std::string> gone;
        for (auto it = _bucket_shadow.begin(); it != _bucket_shadow.end(); ++it)
            if (it.key().compare(0, prefix.size(), prefix) == 0 && !view.local.contains(it.key().substr(prefix.size())))
                gone.push_back(it.key());
        for (const std::string& key : gone)
            _bucket_shadow.erase(key);
        _recover_prefixes.erase(view.bucket->prefix());
        sync_log(QStringLiteral("[Sync] %1: %2 entries of the account brought back")
                 .arg(view.bucket->path())
                 .arg(missing.size()));
    }
}

}  // namespace orvu
