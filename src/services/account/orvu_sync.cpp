/*
 * Keeps this device and the account in step: resume points in a table the caller passes in, and
 * buckets of entries told apart by key prefix. A run reads the buckets, notes what was removed
 * here, pulls pages from the cursor on, applies them, and then pushes whatever differs from the
 * shadow, the record of what both sides last agreed on. A failed pull keeps the push from running,
 * so changes are not sent on top of a half-read state. _lock is held for the whole run, network
 * included; a sign-out therefore works through atomic flags and a separate file lock. The record
 * is saved at the end, also after a failure, so that finished work is not repeated.
 */
#include "services/account/orvu_sync.h"

#include "core/http_client.h"
#include "core/store_file.h"
#include "core/item_text.h"
#include "services/account/orvu_account.h"
#include "services/account/sync_codecs.h"
#include "services/account/sync_run_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace orvu {

using sync_run::sync_log;
using sync_run::sync_member;
using sync_run::WrongShape;

namespace {

// Upper limit for the body of one reply, 33,554,432 bytes; the request carries it, so a huge
// answer cannot fill the memory.
constexpr std::int64_t SYNC_REPLY_CAP = 32LL * 1024 * 1024;
// Must stay a multiple of 4, because a new key is drawn as 32-bit words, and a stored key of
// another length is replaced.
constexpr int FINGERPRINT_KEY_BYTES = 32;

// For numbers a record cannot do without. The throw leaves the page being read, and _pull catches
// it and ends with an error.
qint64 _whole(const ordered_json& value) {
    const std::optional<qint64> n = sync_whole_number(value);
    if (!n)
        throw WrongShape("not a number");
    return *n;
}

// One page or one chunk: the whole exchange within |timeout_ms|, over the
// account service's own rules (https, no redirect elsewhere, the token).
// After a sign-out no request goes out: the run ends here.
HttpRequest _request(const OrvuAccount& account, const QString& operation, int timeout_ms,
                     const std::atomic<bool>& cancel) {
    if (cancel.load() || !account.is_logged_in())
        throw WrongShape("signed out");
    HttpRequest req = account.service_request(operation, timeout_ms, true);
    req.max_body_bytes = SYNC_REPLY_CAP;
    // Passed by address, so the flag must outlive the request; setting it from another thread also
    // stops a transfer already under way.
    req.cancel = &cancel;
    return req;
}

// The same map with every key in its normal form; of two keys that meet,
// the one already written so wins.
ordered_json _normal_keys(const ordered_json& map) {
    ordered_json out = ordered_json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::string key = normal_sync_key(it.key());
        // Suppose "A" normalises to "a". If "A" comes first, its value is later replaced by that
        // of "a"; if "a" comes first, "A" is skipped. Of two keys that are both not normal, the
        // first stays.
        if (key == it.key() || !out.contains(key))
            out[key] = it.value();
    }
    return out;
}

// The state file's document: the cursor, the account it was made for
// (null for none), the fingerprints and, when any, the buckets being
// brought back.
ordered_json state_document(qint64 cursor, const QString& account, const ordered_json& items,
                            const ordered_json& buckets, const std::set<QString>& recover_prefixes) {
    ordered_json doc{{"cursor", static_cast<std::int64_t>(cursor)},
                     {"account", account.isEmpty() ? ordered_json() : ordered_json(account.toStdString())},
                     {"items", items},
                     {"buckets", buckets}};
    // Left out when empty; _load_shadow reads a document without it as having nothing to bring
    // back.
    if (!recover_prefixes.empty()) {
        ordered_json recover = ordered_json::array();
        for (const QString& prefix : recover_prefixes)
            recover.push_back(prefix.toStdString());
        doc["recover"] = std::move(recover);
    }
    return doc;
}

// Writes the state file (for the owner only); a failure is logged with
// |failed| ("not saved"). True when the file holds |doc|.
bool write_state_file(const QString& path, const ordered_json& doc, const char* failed) {
    const std::optional<std::string> text = spaced_json(doc);
    if (!text)
        return false;
    const SaveResult saved = save_file_atomic(path, QByteArray::fromStdString(*text), true);
    if (!saved.ok)
        std::fprintf(stderr, "[Sync] orvu_sync_state.json %s: %s\n", failed, qPrintable(saved.error));
    return saved.ok;
}

}  // namespace

// The buckets must be built before the state is loaded, since _load_shadow keeps a recover prefix
// only if one of them has it. An empty |clock| means the system time.
OrvuSync::OrvuSync(const QString& data_dir, OrvuAccount* account, Clock clock)
    : _data_dir(data_dir),
      _account(account),
      _clock(std::move(clock)),
      _buckets(make_sync_buckets(data_dir)),
      _shadow_path(QDir(data_dir).filePath(QStringLiteral("orvu_sync_state.json"))) {
    _load_fingerprint_key();
    _load_shadow();
}

QString OrvuSync::fingerprint_key_path() const { return QDir(_data_dir).filePath(QStringLiteral("orvu_sync.key")); }

void OrvuSync::_load_fingerprint_key() {
    const QString path = fingerprint_key_path();
    const LocalFile file = read_local_file(path, 4096);
    // A missing, unreadable or wrongly sized file is treated alike: a new key is made and written
    // over it.
    if (file.outcome == LocalFileOutcome::Ok && file.bytes.size() == FINGERPRINT_KEY_BYTES) {
        _fingerprint_key = file.bytes;
        return;
    }
    // A new secret: every entry then looks changed once and is pushed again.
    quint32 words[FINGERPRINT_KEY_BYTES / 4];
    // Eight words of four bytes fill the 32-byte key exactly.
    QRandomGenerator::system()->fillRange(words);  // the system's cryptographic source
    _fingerprint_key = QByteArray(reinterpret_cast<const char*>(words), FINGERPRINT_KEY_BYTES);
    // If this fails, the key lasts as long as this object; the next start draws another one, and
    // the stored fingerprints no longer match then either.
    const SaveResult saved = save_file_atomic(path, _fingerprint_key, true);
    if (!saved.ok)
        std::fprintf(stderr, "[Sync] orvu_sync.key not saved (this run keeps its own): %s\n", qPrintable(saved.error));
}

QString OrvuSync::_fingerprint_of(const ordered_json& payload) const { return item_fingerprint(payload, _fingerprint_key); }

qint64 OrvuSync::_now() const { return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch(); }

// The steps after this check use _account and its HTTP client without testing them again, so they
// must not start when it is false.
bool OrvuSync::_can_run() const { return _account && _account->is_logged_in() && _account->http(); }

QString OrvuSync::_signed_in_account() const {
    if (!_account || !_account->is_logged_in())
        return QString();
    // Trimmed and in lower case, so that the same address written differently does not look like
    // another account and reset the state.
    const QString email = _account->email().trimmed().toLower();
    // A sign-in whose reply named no e-mail is still an account, one that
    // no other sign-in can be told apart from.
    return email.isEmpty() ? QStringLiteral("(no e-mail)") : email;
}

QString OrvuSync::state_account() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _state_account;
}

// Expects _lock to be held. State from another account would mislead a run: its cursor would skip
// records this account has, and matching fingerprints would pass for entries already sent.
void OrvuSync::_adopt_account_locked() {
    const QString signed_in = _signed_in_account();
    if (signed_in == _state_account)
        return;
    const bool had_state = _cursor != 0 || !_shadow.empty() || !_bucket_shadow.empty();
    if (had_state)
        sync_log(QStringLiteral("[Sync] the sync state was made for %1: it is reset before this account's first run")
                 .arg(_state_account.isEmpty() ? QStringLiteral("no account") : QStringLiteral("another account")));
    // Clears _state_account too, so the new name is set after it. Nothing is saved here because
    // the step that follows saves at its end.
    _reset_locked(false);
    _state_account = signed_in;
}

// Common start of a run and of the start-up pull; expects _lock to be held. A pending reset is
// carried out before the sign-in is checked, so that a sign-out clears the memory even when nobody
// signs in again.
bool OrvuSync::_start_step_locked() {
    _last_buckets_changed = false;
    const bool reset = _reset_pending.load();
    if (reset)
        _reset_locked(false);
    if (!_can_run()) {
        if (reset)
            _save_shadow(true);  // no step follows to write the reset
        return false;
    }
    _adopt_account_locked();
    return true;
}

qint64 OrvuSync::cursor() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _cursor;
}

ordered_json OrvuSync::shadow_document() const {
    std::lock_guard<std::mutex> guard(_lock);
    return ordered_json{{"cursor", static_cast<std::int64_t>(_cursor)}, {"items", _shadow}, {"buckets", _bucket_shadow}};
}

// Fills the state once, from the constructor. A missing file leaves the cursor at 0 and the maps
// empty, so the first run asks for everything.
void OrvuSync::_load_shadow() {
    // A file an older version wrote for everyone to read is closed now.
    if (QFileInfo(_shadow_path).isFile())
        QFile::setPermissions(_shadow_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const SyncFileRead read = read_sync_json(_shadow_path, ordered_json::object());
    if (read.state == SyncFileState::Missing)
        return;
    const ordered_json& doc = read.data;
    const ordered_json& items = sync_member(doc, "items");
    const ordered_json& buckets = sync_member(doc, "buckets");
    const ordered_json& recover = sync_member(doc, "recover");
    const std::optional<qint64> cursor = sync_whole_number(sync_member(doc, "cursor"));
    // An absent map counts as empty, but one of the wrong type, or a cursor that is no whole
    // number, condemns the whole document: half a record could make entries look removed.
    if (read.state != SyncFileState::Read || !doc.is_object() || (!items.is_null() && !items.is_object()) ||
        (!buckets.is_null() && !buckets.is_object()) || !cursor) {
        // Never replaced unseen: kept aside, and the runs start from nothing,
        // which deletes nothing here or on the account.
        keep_broken_copy_logged(_shadow_path, "[Sync] ");
        sync_log(QStringLiteral("[Sync] no readable record of the last sync: the next run merges this device with "
                            "the account; an entry removed here since the last good run may come back"));
        return;
    }
    _shadow_saved_ms = QFileInfo(_shadow_path).lastModified().toMSecsSinceEpoch();
    const ordered_json& account = sync_member(doc, "account");
    _state_account = account.is_string() ? QString::fromStdString(account.get<std::string>()) : QString();
    // Pulled keys are compared in normal form, so stored ones must have it too, or known entries
    // would not be found.
    _shadow = items.is_object() ? _normal_keys(items) : ordered_json::object();
    _bucket_shadow = buckets.is_object() ? _normal_keys(buckets) : ordered_json::object();
    _cursor = *cursor;
    // A prefix that no current bucket has is dropped; a list of the wrong type is ignored rather
    // than making the file unreadable.
    if (recover.is_array())
        for (const ordered_json& prefix : recover)
            for (const auto& bucket : _buckets)
                if (prefix.is_string() && prefix.get<std::string>() == bucket->prefix().toStdString())
                    _recover_prefixes.insert(bucket->prefix());
}

// Called with _lock held, as it reads the state. |even_then| lets a reset write its own empty
// state while the pending flag is still set.
void OrvuSync::_save_shadow(bool even_then) const {
    std::lock_guard<std::mutex> file_guard(_state_file_lock);
    // Tested under the file lock: a sign-out raises the flag before it takes that lock, so either
    // this save comes first and is overwritten, or it sees the flag and leaves the file alone.
    if (_reset_pending.load() && !even_then)
        return;  // the sign-out's reset state stays on disk
    const ordered_json doc = state_document(_cursor, _state_account, _shadow, _bucket_shadow, _recover_prefixes);
    if (write_state_file(_shadow_path, doc, "not saved"))
        _shadow_saved_ms = QFileInfo(_shadow_path).lastModified().toMSecsSinceEpoch();
}

// Uses a lock of its own, so a caller need not wait for a run that holds _lock during network
// requests.
void OrvuSync::set_bucket_blocked(const QString& prefix, bool blocked) {
    std::lock_guard<std::mutex> guard(_blocked_lock);
    if (blocked)
        _blocked.insert(prefix);
    else
        _blocked.erase(prefix);
}

std::vector<OrvuSync::BucketView> OrvuSync::_read_buckets() {
    std::set<QString> newly_blocked;
    {
        std::lock_guard<std::mutex> guard(_blocked_lock);
        // Picks the blocks that are new since the last reading: with "a" noted and "a" and "b"
        // blocked now, the result is "b". A bucket unblocked in between leaves the noted set and
        // can count as new again.
        for (const QString& prefix : _blocked)
            if (!_blocked_noted.count(prefix))
                newly_blocked.insert(prefix);
        _blocked_noted = _blocked;
    }
    std::vector<BucketView> views;
    for (const auto& bucket : _buckets) {
        BucketView view;
        view.bucket = bucket.get();
        std::optional<ordered_json> local;
        // An exception counts as unreadable, like an empty result, so one bad file does not stop
        // the other buckets.
        try {
            local = bucket->read_local();
        } catch (...) {
        }
        view.readable = local.has_value();
        view.local = local ? std::move(*local) : ordered_json::object();
        if (!view.readable)
            std::fprintf(stderr, "[Sync] %s cannot be read; left out of this run\n", qPrintable(bucket->path()));
        _note_lost(*bucket, view, newly_blocked);
        views.push_back(std::move(view));
    }
    return views;
}

// A key in the shadow but no longer in the bucket was removed here since the last agreement. With
// "x:1" and "x:2" in the shadow and just "1" in the bucket, "x:2" is noted. This must precede the
// pull, which would otherwise bring the entry back.
void OrvuSync::_collect_pending_deletes(const std::vector<BucketView>& views) {
    _pending_deletes.clear();
    for (const BucketView& view : views) {
        if (!view.readable || _recovering(*view.bucket))
            continue;  // a lost file says nothing about what was removed
        const std::string prefix = view.bucket->prefix().toStdString();
        for (auto it = _bucket_shadow.begin(); it != _bucket_shadow.end(); ++it) {
            const std::string& key = it.key();
            if (key.compare(0, prefix.size(), prefix) != 0)
                continue;
            if (!view.local.contains(key.substr(prefix.size())))
                _pending_deletes.insert(key);
        }
    }
}

// Has three outcomes: a checked reply, nothing when the service says no, or a throw when the
// exchange or its shape is bad. _pull takes the second as a normal end, after which the push still
// goes out, and the third as an error.
std::optional<ordered_json> OrvuSync::_fetch_page(qint64 since) {
    HttpRequest req = _request(*_account, QStringLiteral("sync_pull"), _timeout_ms, _cancel_requests);
    req.query = {{"since", std::to_string(since)}, {"limit", std::to_string(PAGE_LIMIT)}};
    const HttpResponse resp = _account->http()->get(req);
    if (!resp.answered())
        throw WrongShape("sync_pull failed");
    std::optional<ordered_json> reply = parse_json(QByteArray::fromStdString(resp.body));
    if (!reply || !reply->is_object())
        throw WrongShape("sync_pull reply is not an object");
    if (!json_truthy(sync_member(*reply, "ok")))
        return std::nullopt;
    const ordered_json& items = sync_member(*reply, "items");
    if (!items.is_null() && !items.is_array())
        throw WrongShape("items is not a list");
    // The whole list is checked before a record is used, so _pull can read keys without testing
    // them, and a page with one malformed record is refused as a whole.
    for (const ordered_json& record : items.is_array() ? items : ordered_json::array()) {
        if (!record.is_object())
            throw WrongShape("record is not an object");
        if (!sync_member(record, "key").is_string())
            throw WrongShape("record key is not a text");
    }
    return reply;
}

// Returns false when the changes could not be taken in. The caller then leaves the cursor where it
// was, and the next run is sent the same changes again.
bool OrvuSync::_apply_changes(BucketView& view, const ordered_json& changes) {
    if (changes.empty())
        return true;
    if (!view.readable)
        return false;
    if (view.bucket->apply_remote(changes, &view.local))
        _last_buckets_changed = true;
    if (view.bucket->last_apply_failed())
        return false;
    const std::vector<std::string>& skipped = view.bucket->last_skipped();
    // Read back because the fingerprint must describe what the bucket now holds. If that differs
    // from the payload received, a fingerprint of the payload would make the push send the entry
    // straight back.
    std::optional<ordered_json> local;
    try {
        local = view.bucket->read_local();
    } catch (...) {
    }
    if (!local)
        return false;
    const std::string prefix = view.bucket->prefix().toStdString();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A key the user changed while the run went on keeps its shadow, so
        // that the user's version is pushed.
        if (std::find(skipped.begin(), skipped.end(), it.key()) != skipped.end())
            continue;
        const auto entry = local->find(it.key());
        // Covers a deletion as well as an entry the bucket did not keep. A fingerprint left behind
        // would look like a removal made here and be pushed as a deletion.
        if (entry == local->end())
            _bucket_shadow.erase(prefix + it.key());
        else
            _bucket_shadow[prefix + it.key()] = _fingerprint_of(*entry).toStdString();
    }
    // What the run read at its start stays the base for the user's own
    // changes: only the entries the run itself wrote move on.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (std::find(skipped.begin(), skipped.end(), it.key()) != skipped.end())
            continue;
        const auto entry = local->find(it.key());
        if (entry == local->end())
            view.local.erase(it.key());
        else
            view.local[it.key()] = *entry;
    }
    return true;
}

// Bucket changes are gathered over all pages and applied at the end, while resume points go into
// |table| and the shadow at once. |table_lock| may be null only together with |table|.
OrvuSync::PullOutcome OrvuSync::_pull(ordered_json* table, std::recursive_mutex* table_lock,
                                      std::vector<BucketView>& views) {
    PullOutcome outcome;
    std::vector<ordered_json> changes(views.size(), ordered_json::object());
    qint64 page_cursor = _cursor;  // committed only once the pulled changes are applied
    int pages = 0;
    try {
        for (;;) {
            const std::optional<ordered_json> reply = _fetch_page(page_cursor);
            if (!reply)
                break;
            const ordered_json& items = sync_member(*reply, "items");
            // The page is built on a copy: if a record throws halfway, the copy is lost and the
            // changes of the earlier pages stay intact.
            std::vector<ordered_json> page = changes;
            for (const ordered_json& record : items.is_array() ? items : ordered_json::array()) {
                const std::string key = normal_sync_key(sync_member(record, "key").get<std::string>());
                const bool deleted = json_truthy(sync_member(record, "deleted"));
                const ordered_json& payload = sync_member(record, "payload");
                if (key.rfind(RESUME_PREFIX, 0) == 0) {
                    if (!table)
                        continue;  // the start-up pull passes resume points over
                    const qint64 changed_at = _whole(sync_member(record, "updated_at"));
                    const auto known = _shadow.find(key);
                    // A record no newer than the agreed one is passed over: with "t" at 1000, 1000
                    // is skipped and 1001 is taken. This also makes it harmless to read a page
                    // again after a failure.
                    if (known != _shadow.end() && sync_whole_number(sync_member(*known, "t")).value_or(0) >= changed_at)
                        continue;
                    if (deleted) {
                        std::lock_guard<std::recursive_mutex> guard(*table_lock);
                        for (auto it = table->begin(); it != table->end(); ++it) {
                            const auto entry = read_entry(QString::fromStdString(it.key()), it.value());
                            if (entry && entry->key.toStdString() == key) {
                                // The search must end here, because erasing invalidates the
                                // iterator.
                                table->erase(it);
                                outcome.table_changed = true;
                                break;
                            }
                        }
                        // With the key forgotten, a place reached here later counts as unknown and
                        // is pushed.
                        _shadow.erase(key);
                        continue;
                    }
                    const qint64 position = payload.is_object() ? _whole(sync_member(payload, "p")) : 0;
                    if (position <= 0)
                        continue;
                    const qint64 duration = payload.is_object() ? _whole(sync_member(payload, "d")) : 0;
                    {
                        std::lock_guard<std::recursive_mutex> guard(*table_lock);
                        for (auto it = table->begin(); it != table->end(); ++it) {
                            const auto entry = read_entry(QString::fromStdString(it.key()), it.value());
                            if (!entry || entry->key.toStdString() != key)
                                continue;
                            // A place this device stood at after the remote one was
                            // made stays; the push sends it.
                            if (entry->changed_ms > changed_at)
                                break;
                            ordered_json updated = write_entry(&it.value(), position, duration, changed_at);
                            // A rewrite that gives the same entry is not reported as a change to
                            // the table.
                            if (!json_same(updated, it.value())) {
                                it.value() = std::move(updated);
                                outcome.table_changed = true;
                            }
                            break;
                        }
                    }
                    // Recorded even when the local place was newer and kept. If this device stands
                    // at 90000 since 2000 and the remote record says 60000 at 1500, the shadow
                    // gets 60000, and the push sees the difference and sends 90000.
                    _shadow[key] = ordered_json{{"p", static_cast<std::int64_t>(position)},
                                                {"t", static_cast<std::int64_t>(changed_at)}};
                    continue;
                }
                for (size_t b = 0; b < views.size(); ++b) {
                    const std::string prefix = views[b].bucket->prefix().toStdString();
                    if (key.compare(0, prefix.size(), prefix) != 0)
                        continue;
                    const std::string local_key = key.substr(prefix.size());
                    // A key that is nothing but the prefix names no entry.
                    if (local_key.empty())
                        break;
                    // Null marks a deletion among the changes; a later page's record for the same
                    // key replaces an earlier one.
                    if (deleted)
                        page[b][local_key] = nullptr;
                    else if (_pending_deletes.count(key))
                        ;  // removed here since the last run: the removal wins
                    else if (payload.is_object())
                        page[b][local_key] = payload;
                    break;
                }
            }
            // The page is complete, so its changes now count even if the next page fails.
            changes = std::move(page);
            const qint64 asked_since = page_cursor;
            const std::optional<qint64> next = sync_whole_number(sync_member(*reply, "cursor"));
            // A missing or zero cursor keeps the one in hand, so a reply without it cannot send
            // the device back to the beginning.
            if (next && *next != 0)
                page_cursor = *next;
            if (!json_truthy(sync_member(*reply, "has_more")))
                break;
            // If the request asked since 40 and the reply says 40 with more to come, the same page
            // would be fetched again and again.
            if (page_cursor <= asked_since)
                throw WrongShape("sync_pull has more pages but its cursor does not move forward");
            // With a limit of 3, the third page that still announces more ends the pull with an
            // error. The pages read so far are applied and the cursor moves past them, so the next
            // run continues from there.
            if (++pages >= MAX_PULL_PAGES)
                throw WrongShape("sync_pull has more pages than one pull reads");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Sync] pull ended: %s\n", e.what());
        outcome.error = true;
    }

    // Changes of the complete pages are applied even when a later page failed;
    // the cursor moves past them only when every one of them was applied.
    bool all_applied = true;
    // A bucket that fails does not stop the others; it just holds the cursor back.
    for (size_t b = 0; b < views.size(); ++b)
        if (!_apply_changes(views[b], changes[b]))
            all_applied = false;
    if (all_applied)
        _cursor = page_cursor;
    return outcome;
}

// Works on copies of both shadows and commits them after the last chunk is accepted. If an earlier
// end comes, the shadows stay as they were and the same changes are found again next time.
bool OrvuSync::_push(ordered_json& table, std::recursive_mutex& table_lock, const std::vector<BucketView>& views) {
    const qint64 now = _now();
    ordered_json work_shadow = _shadow;
    ordered_json work_buckets = _bucket_shadow;
    ordered_json outgoing = ordered_json::array();

    std::vector<ResumeEntry> entries;
    {
        // The entries are copied out so that the table is not locked while requests are running.
        std::lock_guard<std::recursive_mutex> guard(table_lock);
        if (table.is_object())
            for (auto it = table.begin(); it != table.end(); ++it)
                if (auto e = read_entry(QString::fromStdString(it.key()), it.value()))
                    entries.push_back(std::move(*e));
    }
    for (const ResumeEntry& e : entries) {
        // An entry without a time of change is sent with the time of this push.
        const qint64 stamp = e.changed_ms ? e.changed_ms : now;
        const std::string key = e.key.toStdString();
        const auto known = work_shadow.find(key);
        // Position alone decides: a newer time at the same place is not sent. A shadow entry
        // without a readable position compares unequal, so it is sent.
        if (known != work_shadow.end() && sync_whole_number(sync_member(*known, "p")) == e.position_ms)
            continue;
        outgoing.push_back(ordered_json{{"key", key},
                                        {"payload",
                                         {{"p", static_cast<std::int64_t>(e.position_ms)},
                                          {"d", static_cast<std::int64_t>(e.duration_ms)},
                                          {"t", static_cast<std::int64_t>(stamp)}}},
                                        {"updated_at", static_cast<std::int64_t>(stamp)}});
        work_shadow[key] = ordered_json{{"p", static_cast<std::int64_t>(e.position_ms)},
                                        {"t", static_cast<std::int64_t>(stamp)}};
    }

    for (const BucketView& view : views) {
        if (!view.readable)
            continue;  // never turn an unreadable file into deletions elsewhere
        const bool lost = _recovering(*view.bucket);
        std::optional<ordered_json> local;
        try {
            // Read again rather than taken from the view, so that edits made during the pull are
            // included. If it fails now, the bucket is skipped, deletions included.
            local = view.bucket->read_local();
        } catch (...) {
        }
        if (!local)
            continue;
        const std::string prefix = view.bucket->prefix().toStdString();
        for (auto it = local->begin(); it != local->end(); ++it) {
            const std::string full = prefix + it.key();
            const std::string fp = _fingerprint_of(it.value()).toStdString();
            const auto known = work_buckets.find(full);
            if (known != work_buckets.end() && known->is_string() && known->get<std::string>() == fp)
                continue;
            outgoing.push_back(ordered_json{{"key", full}, {"payload", it.value()},
                                            {"updated_at", static_cast<std::int64_t>(now)}});
            work_buckets[full] = fp;
        }
        std::vector<std::string> gone;
        // Looks for fingerprinted keys the bucket no longer has; a bucket being brought back is
        // exempt, since its gaps come from a lost file.
        for (auto it = _bucket_shadow.begin(); !lost && it != _bucket_shadow.end(); ++it) {
            const std::string& full = it.key();
            if (full.compare(0, prefix.size(), prefix) == 0 && !local->contains(full.substr(prefix.size())))
                gone.push_back(full);
        }
        for (const std::string& full : gone) {
            outgoing.push_back(ordered_json{{"key", full}, {"payload", ordered_json::object()}, {"deleted", true},
                                            {"updated_at", static_cast<std::int64_t>(now)}});
            work_buckets.erase(full);
        }
    }

    if (outgoing.empty())
        return true;
    HttpClient* http = _account->http();
    const std::string device = _account->device_id().toStdString();
    try {
    // With a chunk size of 200, 450 changes would go out as 200, 200 and 50, each request with its
    // own time limit.
    for (size_t start = 0; start < outgoing.size(); start += PUSH_CHUNK) {
        ordered_json chunk = ordered_json::array();
        for (size_t i = start; i < outgoing.size() && i < start + PUSH_CHUNK; ++i)
            chunk.push_back(outgoing[i]);
        const ordered_json body{{"device_id", device}, {"items", std::move(chunk)}};
        const HttpResponse resp = http->post_json(
            _request(*_account, QStringLiteral("sync_push"), _timeout_ms, _cancel_requests),
            dump_json(body, -1).toStdString());
        if (!resp.answered()) {
            std::fprintf(stderr, "[Sync] push failed: %s\n", qPrintable(resp.error_text));
            return false;
        }
        if (resp.status != 200)
            return true;  // refused: the next run sends the same changes again
    }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Sync] push ended: %s\n", e.what());
        return false;
    }
    // Reached once all chunks got status 200, which is what makes these entries agreed.
    _shadow = std::move(work_shadow);
    _bucket_shadow = std::move(work_buckets);
    return true;
}

// One full run; later callers wait at _lock. |table_touched| is left alone if the run cannot
// start, but is set even when the pull ended with an error, as resume points may have been written
// by then.
bool OrvuSync::_run(ordered_json& table, std::recursive_mutex& table_lock, bool* table_touched) {
    std::lock_guard<std::mutex> guard(_lock);
    ++_sync_calls;
    if (!_start_step_locked())
        return false;
    std::vector<BucketView> views = _read_buckets();
    _collect_pending_deletes(views);
    const PullOutcome pulled = _pull(&table, &table_lock, views);
    if (table_touched)
        *table_touched = pulled.table_changed;
    // Bringing back a lost bucket needs a completed pull, and it must come before the push so that
    // the push sees the result.
    if (!pulled.error)
        _recover(views);
    bool pushed = false;
    if (!pulled.error)
        pushed = _push(table, table_lock, views);
    _save_shadow();
    // True needs a changed table and both halves carried through; the overload without a lock
    // reports a changed table even if the push failed.
    return pulled.table_changed && !pulled.error && pushed;
}

bool OrvuSync::sync(ordered_json& table, std::recursive_mutex& table_lock) { return _run(table, table_lock, nullptr); }

bool OrvuSync::sync(ordered_json& records) {
    // Satisfies the engine's need for a lock but shields |records| from nobody else, so the caller
    // must not touch them meanwhile.
    std::recursive_mutex own;
    bool touched = false;
    _run(records, own, &touched);
    return touched;
}

// Pulls buckets without pushing or touching resume points, and tells whether a bucket changed.
bool OrvuSync::bootstrap() {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_start_step_locked())
        return false;
    const qint64 remembered = _cursor;
    std::vector<BucketView> views = _read_buckets();
    _collect_pending_deletes(views);
    const PullOutcome pulled = _pull(nullptr, nullptr, views);
    if (!pulled.error)
        _recover(views);
    // The pull passed resume points over, so its progress must not count. If it went from 40 to
    // 75, 40 is saved, and the next run asks since 40 and gets the resume points.
    _cursor = remembered;
    _save_shadow();
    return !pulled.error && _last_buckets_changed.load();
}

// Takes no lock, so it returns at once during a run. The pending flag is set first, so a run
// stopped by the cancel flag finds it when it comes to save.
void OrvuSync::request_reset() {
    _reset_pending = true;
    _cancel_requests = true;
}

void OrvuSync::reset_at_sign_out() {
    request_reset();
    // The reset state, written now without waiting for a run that holds the
    // engine: that run saves nothing while the reset is pending, and the
    // next run (or reset()) resets the memory too.
    std::lock_guard<std::mutex> file_guard(_state_file_lock);
    write_state_file(_shadow_path,
                     state_document(0, QString(), ordered_json::object(), ordered_json::object(), {}),
                     "not reset on disk");
}

// Waits for a running run to end, then clears the memory and the file together.
void OrvuSync::reset() {
    std::lock_guard<std::mutex> guard(_lock);
    _reset_locked();
}

void OrvuSync::_reset_locked(bool save) {
    _shadow = ordered_json::object();
    _bucket_shadow = ordered_json::object();
    _cursor = 0;
    _state_account.clear();
    _pending_deletes.clear();
    _recover_prefixes.clear();
    _last_buckets_changed = false;
    // Saved with true because the pending flag may still be set and would otherwise block the
    // write.
    if (save)
        _save_shadow(true);
    // Lowered last, once the old state is gone; left up, the flag would refuse the requests of
    // later runs.
    _cancel_requests = false;
    _reset_pending = false;
}

}  // namespace orvu
