/*
 * Reads JSON store files and, when one cannot be read, moves it aside, rebuilds what it can from
 * the copy and tells the rest of the program. A caller reads with read_store_json; on Unreadable
 * it either calls set_aside_unreadable_store at once, or leaves the move to StoreFileGuard just
 * before the next write. The salvage feeds the damaged text to a SAX handler that keeps open
 * containers on a stack and closes them at the first fault. Two process-wide notices, each with
 * its own mutex, collect failed saves and damaged files; both emit their signals after releasing
 * the lock.
 */
#include "core/store_file.h"

#include "core/crash_log.h"
#include "core/i18n.h"
#include "core/json_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace orvu {

StoreRead read_store_json(const QString& path) {
    StoreRead out;
    const LocalFile file = read_local_file(path);
    if (file.outcome == LocalFileOutcome::Missing) return out;
    // Set ahead of the checks below, so each early return reports Unreadable; Ok is set only once
    // the document has proved to be an object.
    out.outcome = StoreReadOutcome::Unreadable;
    if (file.outcome == LocalFileOutcome::Unreadable) {
        out.error = file.error;
        return out;
    }
    const QByteArray& bytes = file.bytes;
    try {
        out.doc = parse_json_limited(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
        out.doc = nullptr;
        return out;
    }
    if (!out.doc.is_object()) {
        out.error = QStringLiteral("the file does not hold a JSON object");
        out.doc = nullptr;
        return out;
    }
    out.outcome = StoreReadOutcome::Ok;
    return out;
}

QString keep_broken_copy(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo::exists() follows links and is false for a dangling one, so isSymLink() is asked
    // too: such a link still occupies the name. The same holds for the target names below.
    if (!info.exists() && !info.isSymLink()) return QString();
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? path + QStringLiteral(".broken") : path + QStringLiteral(".broken.%1").arg(n);
        const QFileInfo t(target);
        if (t.exists() || t.isSymLink()) continue;
        // rename(2) moves files and folders alike and never replaces a folder.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0) return target;
        // Only a taken name moves the search on. A rename that fails ends it, and the caller gets
        // "".
        return QString();
    }
    return QString();
}

// Each load overwrites both flags, so a later good read clears them. Unreadable with |kept_aside|
// leaves read_failed() true but nothing for before_write to move.
void StoreFileGuard::note_read(StoreReadOutcome outcome, bool kept_aside) {
    _read_failed = outcome == StoreReadOutcome::Unreadable;
    _keep_pending = _read_failed && !kept_aside;
}

namespace {

// Builds the values of a JSON text as the parser meets them; at the first
// fault the containers still open are closed as salvage_json_object says.
class SalvageBuilder {
public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    explicit SalvageBuilder(int partial_levels) : _partial_levels(partial_levels) {}

    bool null() { return _value(ordered_json()); }
    bool boolean(bool v) { return _value(ordered_json(v)); }
    bool number_integer(number_integer_t v) { return _value(ordered_json(v)); }
    bool number_unsigned(number_unsigned_t v) { return _value(ordered_json(v)); }
    bool number_float(number_float_t v, const string_t&) { return _value(ordered_json(v)); }
    bool string(string_t& v) { return _value(ordered_json(std::move(v))); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return _open(ordered_json::object()); }
    // The key waits in its frame until the value is complete. While a nested container is open,
    // its parent's frame still holds the key it will be stored under, and a key cut off before its
    // value adds nothing.
    bool key(string_t& k) {
        _frames.back().key = std::move(k);
        return true;
    }
    bool end_object() { return _close(); }
    bool start_array(std::size_t) { return _open(ordered_json::array()); }
    bool end_array() { return _close(); }
    // Returning false stops the parser without an exception and leaves the open frames in place
    // for take().
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The top object as far as it could be read.
    ordered_json take() {
        // With two partial levels, {"vod":[{"id":1},{"id":2 leaves three frames open. The inner
        // object is level 2 and is dropped, the list is level 1 and goes under "vod", and the
        // result is {"vod":[{"id":1}]}. If the fault comes after the top object's closing brace,
        // _done is already set and the whole object is returned.
        if (!_done) {
            // Cut short: the open containers close from the innermost, each
            // kept (with what it holds) only on a level that may be partial.
            while (_frames.size() > 1) {
                const int level = int(_frames.size()) - 1;
                Frame inner = std::move(_frames.back());
                _frames.pop_back();
                if (level < _partial_levels) _add(std::move(inner.value));
            }
            if (_frames.size() == 1 && _partial_levels > 0) _root = std::move(_frames.front().value);
        }
        return _root.is_object() ? std::move(_root) : ordered_json::object();
    }

private:
    struct Frame {
        ordered_json value;
        std::string key;
    };
    bool _open(ordered_json container) {
        // Refusing a container ends the parse, and take() then treats the text as cut short at
        // that point. The limit also bounds the recursion in count_values.
        if (_done || int(_frames.size()) >= JSON_MAX_DEPTH) return false;
        if (_frames.empty() && !container.is_object()) return false;  // not an object: nothing to read
        _frames.push_back({std::move(container), {}});
        return true;
    }
    bool _close() {
        Frame done = std::move(_frames.back());
        _frames.pop_back();
        if (_frames.empty()) {
            _root = std::move(done.value);
            _done = true;
            return true;
        }
        _add(std::move(done.value));
        return true;
    }
    bool _value(ordered_json v) {
        if (_frames.empty()) return false;  // a bare value: no object
        _add(std::move(v));
        return true;
    }
    // Needs an open frame. A repeated key in an object takes the later value.
    void _add(ordered_json v) {
        Frame& top = _frames.back();
        if (top.value.is_object())
            top.value[top.key] = std::move(v);
        else
            top.value.push_back(std::move(v));
    }

    int _partial_levels;
    std::vector<Frame> _frames;
    ordered_json _root;
    bool _done = false;
};

}  // namespace

ordered_json salvage_json_object(const QByteArray& bytes, int partial_levels) {
    try {
        SalvageBuilder builder(partial_levels);
        // The result is not checked: take() handles both a finished and an interrupted parse.
        ordered_json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
        return builder.take();
    } catch (...) {
        return ordered_json::object();
    }
}

namespace {

// A list counts as one value and an empty object as none: {"a":1,"b":{"c":[1,2],"d":{}}} gives 2.
int count_values(const ordered_json& doc) {
    if (!doc.is_object()) return 1;
    int n = 0;
    for (const auto& member : doc) n += count_values(member);  // depth bounded by the salvage
    return n;
}

int count_entries(const ordered_json& doc, StoreEntries entries) {
    if (!doc.is_object()) return 0;
    if (entries == StoreEntries::Members) return int(doc.size());
    if (entries == StoreEntries::Values) return count_values(doc);
    // {"vod":[x,y],"series":{"k":z}} gives 3; members that are neither list nor object add
    // nothing.
    int n = 0;
    for (const auto& kind : doc)
        if (kind.is_array() || kind.is_object()) n += int(kind.size());
    return n;
}

}  // namespace

StoreSalvage set_aside_unreadable_store(const QString& path, int partial_levels, const char* who,
                                        StoreEntries entries, const std::function<void(ordered_json&)>& tidy,
                                        const std::function<QString(const ordered_json&)>& note_for) {
    StoreSalvage out;
    out.kept_as = keep_broken_copy_logged(path, who);
    // Without a move there is no salvage and no damage report; the empty |kept_as| tells the
    // caller that the file is still in place.
    if (out.kept_as.isEmpty()) return out;
    const LocalFile copy = read_local_file(out.kept_as);
    // A copy that cannot be read as a file, such as a folder, leaves |doc| an empty object, and
    // the damage is still reported.
    if (copy.outcome == LocalFileOutcome::Ok) out.doc = salvage_json_object(copy.bytes, partial_levels);
    // Runs before the count and |note_for|, so both describe what is really kept.
    if (tidy) tidy(out.doc);
    const int recovered = count_entries(out.doc, entries);
    const QString line = QStringLiteral("%1what could still be read of %2 is taken back (%3 entries)")
                             .arg(QString::fromUtf8(who), out.kept_as)
                             .arg(recovered);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    log_debug(line);
    StoreDamageNotice::instance().report({path, out.kept_as, recovered, note_for ? note_for(out.doc) : QString()});
    return out;
}

QString keep_broken_copy_logged(const QString& path, const char* who) {
    const QString kept = keep_broken_copy(path);
    const QString line = kept.isEmpty()
                             ? QStringLiteral("%1could not keep the unreadable %2 aside").arg(QString::fromUtf8(who), path)
                             : QStringLiteral("%1unreadable %2 kept as %3").arg(QString::fromUtf8(who), path, kept);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    log_debug(line);
    return kept;
}

void StoreFileGuard::before_write(const QString& path, const char* who) {
    if (!_keep_pending) return;
    // Cleared before the move, so one failed read leads to one attempt. Were it left set, the next
    // write would move aside the file just written.
    _keep_pending = false;
    keep_broken_copy_logged(path, who);
}

void log_unreadable_store(const char* who, const QString& path, const QString& error) {
    // The multi-argument arg() fills the markers in one pass, so a "%2" inside a path is left as
    // it is.
    const QString line = QStringLiteral("%1%2 cannot be read: %3").arg(QString::fromUtf8(who), path, error);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    log_debug(line);
}

SaveFailureNotice& SaveFailureNotice::instance() {
    static SaveFailureNotice* notice = new SaveFailureNotice();  // lives for the whole process
    return *notice;
}

void SaveFailureNotice::report(const QString& path, const QString& error) {
    {
        std::lock_guard<std::mutex> g(_lock);
        // Recorded even when a failure was already signalled, because recovery waits for every
        // path listed. If A and B fail, one save_failed goes out; writing A changes nothing yet,
        // and writing B then emits recovered. Paths are compared as text, so note_saved must be
        // given the same spelling.
        if (std::find(_failing.begin(), _failing.end(), path) == _failing.end()) _failing.push_back(path);
        if (_failed.load()) return;
        _first_path = path;
        _failed.store(true);
    }
    // Emitted with the lock released: a directly connected slot may call failed_path(), which
    // takes the same non-recursive mutex.
    Q_EMIT save_failed(path, error);
}

void SaveFailureNotice::note_saved(const QString& path) {
    {
        std::lock_guard<std::mutex> g(_lock);
        const auto it = std::find(_failing.begin(), _failing.end(), path);
        if (it == _failing.end()) return;
        _failing.erase(it);
        if (!_failing.empty()) return;
        _failed.store(false);
        // Lets claim_telling() succeed again for the next failure.
        _told.store(false);
        _first_path.clear();
    }
    Q_EMIT recovered();
}

QString SaveFailureNotice::failed_path() const {
    std::lock_guard<std::mutex> g(_lock);
    return _first_path;
}

// The exchange lets one of several competing callers win. It is skipped while nothing has failed,
// so an early call does not use up the claim.
bool SaveFailureNotice::claim_telling() { return _failed.load() && !_told.exchange(true); }

void SaveFailureNotice::reset_for_tests() {
    std::lock_guard<std::mutex> g(_lock);
    _failing.clear();
    _first_path.clear();
    _failed.store(false);
    _told.store(false);
}

StoreDamageNotice& StoreDamageNotice::instance() {
    static StoreDamageNotice* notice = new StoreDamageNotice();  // lives for the whole process
    return *notice;
}

void StoreDamageNotice::report(const StoreDamage& damage) {
    {
        std::lock_guard<std::mutex> g(_lock);
        _reports.push_back(damage);
    }
    // Sent for each report, so a listener may find the list already emptied by an earlier
    // take_reports().
    Q_EMIT damaged();
}

bool StoreDamageNotice::has_reports() const {
    std::lock_guard<std::mutex> g(_lock);
    return !_reports.empty();
}

std::vector<StoreDamage> StoreDamageNotice::take_reports() {
    std::lock_guard<std::mutex> g(_lock);
    std::vector<StoreDamage> out;
    // Copying and emptying happen under one lock, so a report goes to a single caller and one
    // added meanwhile waits for the next call.
    out.swap(_reports);
    return out;
}

// The intro line is written even for an empty list, so callers should check that there are reports
// first.
QString store_damage_message(const std::vector<StoreDamage>& reports) {
    QStringList lines;
    lines << t(QStringLiteral("store_damaged_intro"));
    for (const StoreDamage& d : reports) {
        QVariantMap args;
        args.insert(QStringLiteral("file"), QFileInfo(d.path).fileName());
        args.insert(QStringLiteral("count"), d.recovered);
        args.insert(QStringLiteral("kept"), QDir::toNativeSeparators(d.kept_as));
        lines << t(QStringLiteral("store_damaged_line"), args);
        if (!d.note_key.isEmpty()) lines << t(d.note_key);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace orvu
