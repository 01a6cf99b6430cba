#include "core/store_file.h"

#include "core/crash_log.h"
#include "core/json_limits.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace orvu {

StoreRead read_store_json(const QString& path) {
    StoreRead out;
    const LocalFile file = read_local_file(path);
    if (file.outcome == LocalFileOutcome::Missing) return out;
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
    if (!info.exists() && !info.isSymLink()) return QString();
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? path + QStringLiteral(".broken") : path + QStringLiteral(".broken.%1").arg(n);
        const QFileInfo t(target);
        if (t.exists() || t.isSymLink()) continue;
        // rename(2) moves files and folders alike and never replaces a folder.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0) return target;
        return QString();
    }
    return QString();
}

void StoreFileGuard::note_read(StoreReadOutcome outcome) {
    _read_failed = outcome == StoreReadOutcome::Unreadable;
    _keep_pending = _read_failed;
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
    _keep_pending = false;
    keep_broken_copy_logged(path, who);
}

void log_unreadable_store(const char* who, const QString& path, const QString& error) {
    const QString line = QStringLiteral("%1%2 cannot be read: %3").arg(QString::fromUtf8(who), path, error);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    log_debug(line);
}

SaveFailureNotice& SaveFailureNotice::instance() {
    static SaveFailureNotice* notice = new SaveFailureNotice();  // lives for the whole process
    return *notice;
}

void SaveFailureNotice::report(const QString& path, const QString& error) {
    if (_failed.exchange(true)) return;
    Q_EMIT save_failed(path, error);
}

bool SaveFailureNotice::claim_telling() { return _failed.load() && !_told.exchange(true); }

void SaveFailureNotice::reset_for_tests() {
    _failed.store(false);
    _told.store(false);
}

}  // namespace orvu
