/*
 * Replaces an installed program folder with a downloaded package after the running program has
 * ended, then starts the program from that folder. The command line is turned into an ApplyPlan,
 * and run_apply carries it through in a fixed order: wait, check, unpack, build a staged tree,
 * swap folders by renaming, clean up, start. The live install is only read until the swap, so an
 * error before it leaves the old version in place. Helpers report errors as text, an empty string
 * meaning success, and run_apply sends each such error through one failure path. Progress, pauses
 * and the start go through ApplyHooks, so the same steps run with or without a window.
 */
#include "services/update/applier/update_apply.h"

#include "services/update/applier/update_package.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace orvu {

namespace {

constexpr qint64 COPY_BLOCK = 262144;

bool process_gone(qint64 pid) {
    // There is nothing to wait for without a real pid. It must also not reach kill(), where 0 and
    // negative values address process groups instead of one process.
    if (pid <= 0)
        return true;
    // Signal 0 delivers nothing and only tests for existence. ESRCH alone means gone: another
    // error, such as EPERM for a process of another user, still means that the process exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A zombie has ended too; its parent just has not collected it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The entry can vanish between kill() and this open, so a file that cannot be opened counts as
    // ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain some, so the last ')' is the one that counts. In "42 (a) b) Z 1" it is at index 8,
    // and index 10 holds the Z.
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits |ms|: with a window its events are pumped meanwhile.
void pause_or_pump(const ApplyHooks& hooks, int ms) {
    if (hooks.view)
        hooks.view->PumpFor(ms);
    else
        hooks.pause(ms);
}

// The bar across one stage: |done| of |total| bytes moves it from p0 to p1.
struct StageProgress {
    UpdateProgressView* view = nullptr;
    double p0 = 0;
    double p1 = 0;
    // Kept at 1 or more, here and by std::max where a stage is set up, so that a stage without
    // bytes still has a total to measure against.
    qint64 total = 1;
    qint64 done = 0;

    void show() const {
        if (!view)
            return;
        view->SetProgress(stage_progress(p0, p1, done, total));
        view->SetSizeText(update_size_text(done, total));
        view->Pump();
    }
    // The stage is through: the total on both sides.
    void finish() {
        done = total;
        show();
    }
};

// The bytes copy_tree copies from |dir|: its files, links counting nothing.
qint64 tree_bytes(const QString& dir) {
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // copy_one recreates a link without adding to the progress, so counting its target's size
        // here would leave the bar short of its end.
        if (!it.fileInfo().isSymLink())
            total += it.fileInfo().size();
    }
    return total;
}

// Copies one file or link, trying up to copy_attempts times, and returns an empty string or the
// last attempt's error. copy_attempts has to be at least 1: with 0 the loop is skipped and the
// empty result reads as success.
QString copy_one(const QString& src, const QString& dst, const ApplyHooks& hooks, StageProgress& progress) {
    QString last;
    // The bytes done before this file; a failed attempt goes back to this mark so that no block is
    // counted twice.
    const qint64 begin = progress.done;
    for (int attempt = 1; attempt <= hooks.copy_attempts; ++attempt) {
        const QFileInfo info(src);
        if (info.isSymLink()) {
            // QFile::link does not replace an existing name, so a link or file left there by the
            // old version or by an earlier attempt goes first.
            QFile::remove(dst);
            if (QFile::link(info.symLinkTarget(), dst))
                return QString();
            last = QStringLiteral("bağlantı kopyalanamadı: %1").arg(dst);
        } else {
            QFile in(src);
            QFile out(dst);
            bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            while (ok && !in.atEnd()) {
                const QByteArray block = in.read(COPY_BLOCK);
                // An empty block before the end of the file is a read error, and a short write
                // counts as failure too. An empty source file skips the loop and still succeeds.
                ok = !block.isEmpty() && out.write(block) == block.size();
                if (ok) {
                    progress.done += block.size();
                    progress.show();
                }
            }
            // Buffered data may fail only when it is written out, for instance on a full disk, so
            // the flush belongs to the success test.
            ok = ok && out.flush();
            out.close();
            if (ok) {
                // A newly created file has default permissions; without this step a copied program
                // would lose its executable bit.
                out.setPermissions(in.permissions());
                return QString();
            }
            last = QStringLiteral("%1 kopyalanamadı: %2").arg(src, out.errorString().isEmpty() ? in.errorString() : out.errorString());
        }
        if (attempt < hooks.copy_attempts) {
            // The next attempt copies the file from its start again.
            if (progress.done != begin) {
                progress.done = begin;
                progress.show();
            }
            pause_or_pump(hooks, hooks.retry_pause_ms);
        }
    }
    return last;
}

// Copies every folder and file under |src| to the same place under |dst|.
QString copy_tree(const QString& src, const QString& dst, const ApplyHooks& hooks, StageProgress& progress) {
    if (!QDir().mkpath(dst))
        return QStringLiteral("klasör oluşturulamadı: %1").arg(dst);
    QDirIterator it(src, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir from(src);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The path relative to |src| is carried over: for src /a and path /a/lib/x.so the target
        // is dst/lib/x.so.
        const QString target = QDir(dst).filePath(from.relativeFilePath(path));
        // A link to a folder is not entered but handed to copy_one as a link, which matches the
        // iterator, as it does not follow links either.
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("klasör oluşturulamadı: %1").arg(target);
            continue;
        }
        // A file cannot be written where a folder stands. This happens when the new version has a
        // file at a path that was a folder in the old one.
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            QDir(target).removeRecursively();
        const QString error = copy_one(path, target, hooks, progress);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// A step begins: its text goes to the log and, with a window, to the status line.
void step(const ApplyPlan& plan, const ApplyHooks& hooks, const QString& text) {
    append_update_log(plan.log_path, text);
    if (hooks.view) {
        hooks.view->SetStatus(text);
        hooks.view->Pump();
    }
}

// Waits for the program to end. With a window: at least 1.5 s (the window is
// seen), at most the plan's limit, pumping events; without one: until it has
// ended or the limit has passed.
void wait_for_program(const ApplyPlan& plan, const ApplyHooks& hooks) {
    // Short steps keep the window responsive while the process is polled.
    constexpr int STEP_MS = 40;
    if (!hooks.view) {
        for (int waited = 0; !process_gone(plan.wait_pid) && waited < plan.wait_ms; waited += 100)
            hooks.pause(100);
        return;
    }
    // The minimum never exceeds the limit: with wait_ms 1000 it is 1000. With a larger limit the
    // process is first looked at when waited reaches 1520, the first multiple of 40 from 1500 on.
    const int least = std::min(1500, plan.wait_ms);
    for (int waited = 0;; waited += STEP_MS) {
        hooks.view->Pump();
        // Reaching the limit ends the wait even if the process still runs; the caller gets no sign
        // of it and goes on.
        if ((waited >= least && process_gone(plan.wait_pid)) || waited >= plan.wait_ms)
            return;
        hooks.view->PumpFor(STEP_MS);
    }
}

}  // namespace

// Appends one line with the time of day. The file is opened and closed for each line, and a log
// that cannot be opened is skipped silently, so logging never stops an update.
void append_update_log(const QString& log_path, const QString& text) {
    if (log_path.isEmpty())
        return;
    QFile f(log_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + text +
             QStringLiteral("\n"))
                .toUtf8());
}

// The counterpart of parse_applier_arguments: strict name and value pairs. A new field needs its
// name in both functions, since the parser refuses names it does not know.
QStringList applier_arguments(const ApplyPlan& p) {
    return {QStringLiteral("--package"),     p.package,
            QStringLiteral("--signature"),   p.signature,
            QStringLiteral("--public-key"),  p.public_key,
            QStringLiteral("--version"),     p.offered_version,
            QStringLiteral("--install-dir"), p.install_dir,
            QStringLiteral("--program"),     p.program,
            QStringLiteral("--work-dir"),    p.work_dir,
            QStringLiteral("--log"),         p.log_path,
            QStringLiteral("--wait-pid"),    QString::number(p.wait_pid),
            QStringLiteral("--wait-ms"),     QString::number(p.wait_ms),
            QStringLiteral("--fail-pause-ms"), QString::number(p.fail_pause_ms)};
}

std::optional<ApplyPlan> parse_applier_arguments(const QStringList& args, QString* error) {
    ApplyPlan p;
    // Stops before a lone last argument, which the odd size check below then refuses. Numbers that
    // cannot be read become 0, and a wait_pid of 0 means no wait for a process.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == QLatin1String("--package")) p.package = v;
        else if (k == QLatin1String("--signature")) p.signature = v;
        else if (k == QLatin1String("--public-key")) p.public_key = v;
        else if (k == QLatin1String("--version")) p.offered_version = v;
        else if (k == QLatin1String("--install-dir")) p.install_dir = v;
        else if (k == QLatin1String("--program")) p.program = v;
        else if (k == QLatin1String("--work-dir")) p.work_dir = v;
        else if (k == QLatin1String("--log")) p.log_path = v;
        else if (k == QLatin1String("--wait-pid")) p.wait_pid = v.toLongLong();
        else if (k == QLatin1String("--wait-ms")) p.wait_ms = v.toInt();
        else if (k == QLatin1String("--fail-pause-ms")) p.fail_pause_ms = std::clamp(v.toInt(), 0, 60000);
        else {
            if (error) *error = QStringLiteral("unknown argument %1").arg(k);
            return std::nullopt;
        }
    }
    // The program must be a bare file name because it is joined to the install folder; a value
    // such as "../x" is refused for its slash. Signature, key and version may be missing here, as
    // they are left to the package check.
    if (args.size() % 2 != 0 || p.package.isEmpty() || p.install_dir.isEmpty() || p.work_dir.isEmpty() ||
        p.program.isEmpty() || p.program.contains(u'/')) {
        if (error) *error = QStringLiteral("missing or bad arguments");
        return std::nullopt;
    }
    return p;
}

ApplyOutcome run_apply(const ApplyPlan& plan, const ApplyHooks& given) {
    ApplyHooks hooks = given;
    if (!hooks.pause)
        hooks.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!hooks.start)
        hooks.start = [](const QString& program, const QString& dir) {
            return QProcess::startDetached(program, QStringList(), dir);
        };
    UpdateProgressView* const view = hooks.view;
    ApplyOutcome outcome;

    const QString install = QDir(plan.install_dir).absolutePath();
    const QFileInfo install_info(install);
    const QString parent = install_info.absolutePath();
    // Both helper folders sit beside the install folder, so the swap is a rename within one parent
    // and not a copy. For /opt/app they are /opt/.app.update-staged and /opt/.app.update-old.
    const QString staged = QDir(parent).filePath(u'.' + install_info.fileName() + QStringLiteral(".update-staged"));
    const QString aside = QDir(parent).filePath(u'.' + install_info.fileName() + QStringLiteral(".update-old"));
    const QString extract = QDir(plan.work_dir).filePath(QStringLiteral("iptv_update_extracted"));
    const QString program = QDir(install).filePath(plan.program);

    // Set once the work folder is known to be the package's private folder:
    // only then is it ours to remove.
    bool work_dir_ours = false;
    // The single way out on an error, used as "return fail(...)". It cleans up, makes sure an
    // install folder is back, shows the message and starts the old version. outcome.applied is
    // still false in every call, since it is set only after both renames.
    auto fail = [&](const QString& message) {
        outcome.error = message;
        append_update_log(plan.log_path, QStringLiteral("HATA: ") + message);
        QDir(staged).removeRecursively();
        // Nothing of a failed update stays behind: the extracted files, the
        // package and its private folder go (the log is kept elsewhere).
        if (work_dir_ours)
            QDir(plan.work_dir).removeRecursively();
        // Applies only when the swap stopped halfway and the install folder is missing; an
        // existing install is never replaced here.
        if (!QFileInfo::exists(install) && QFileInfo::exists(aside))
            QDir().rename(aside, install);
        if (view) {
            view->SetTitle(QStringLiteral("Güncelleme başarısız!"));
            view->SetSub(QStringLiteral("Mevcut sürüm değiştirilmedi veya kısmen güncellendi"));
            view->SetSizeText(QString());
            view->SetState(UPDATE_STATE_FAILED);
            view->SetStatus(QStringLiteral("Hata: ") + message);
        }
        // Keeps the error on screen for a while before the old program starts and the window
        // closes.
        pause_or_pump(hooks, plan.fail_pause_ms);
        // The old version comes back.
        if (QFileInfo(program).isFile()) {
            append_update_log(plan.log_path, QStringLiteral("Eski surum baslatiliyor"));
            outcome.restarted = hooks.start(program, install);
        }
        return outcome;
    };

    step(plan, hooks, QStringLiteral("Uygulama kapanışı bekleniyor…"));
    wait_for_program(plan, hooks);

    step(plan, hooks, QStringLiteral("Güncelleme dosyası açılıyor…"));
    // The bar turns determinate here; the package's checks run at 3 %.
    if (view) {
        view->SetProgress(3);
        view->Pump();
    }
    // Comes before anything is read from the package, and the package must lie directly in the
    // work folder: with work_dir /w, /w/sub/p.zip is refused. On this failure the folder stays,
    // since work_dir_ours is still false.
    if (!is_private_dir(plan.work_dir) || QFileInfo(plan.package).absolutePath() != QDir(plan.work_dir).absolutePath())
        return fail(QStringLiteral("paket özel bir klasörde değil"));
    work_dir_ours = true;
    // Decoding is strict: one character outside base64 makes the whole key invalid, and an empty
    // array is passed on instead of a partly decoded key.
    const auto key = QByteArray::fromBase64Encoding(plan.public_key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QString refused = check_update_package(plan.package, plan.signature, key ? key.decoded : QByteArray(),
                                                 plan.offered_version);
    // Must stay ahead of list_zip and extract_zip, so that nothing is unpacked from a package the
    // check refused.
    if (!refused.isEmpty())
        return fail(refused);
    const ZipListing listing = list_zip(plan.package);
    // Leftovers of an earlier run would otherwise be copied into the new version as if they came
    // from the package.
    QDir(extract).removeRecursively();
    StageProgress unpacking{view, 3, 50, std::max<qint64>(listing.total_size, 1)};
    const QString extract_error = extract_zip(plan.package, extract, [&](qint64 done, qint64) {
        unpacking.done = done;
        unpacking.show();
    });
    if (!extract_error.isEmpty())
        return fail(extract_error);
    unpacking.finish();
    append_update_log(plan.log_path, QStringLiteral("ZIP acildi"));
    const QString source = QDir(extract).filePath(zip_copy_source_prefix(listing.names));

    step(plan, hooks, QStringLiteral("Dosyalar kopyalanıyor…"));
    // Clears what an interrupted run may have left: old files in the staged folder would end up in
    // the new version, and an existing aside folder would block the rename below.
    QDir(staged).removeRecursively();
    QDir(aside).removeRecursively();
    // The staged tree is the old install with the new files over it: both count.
    StageProgress copying{view, 50, 98, std::max<qint64>(tree_bytes(install) + tree_bytes(source), 1)};
    // The order matters: the old install goes first and the package over it, so new files win and
    // files the package lacks, such as ones added by the user, survive. With 30 MB installed and
    // 10 MB new, the total is 40 MB.
    QString copy_error = copy_tree(install, staged, hooks, copying);
    if (copy_error.isEmpty())
        copy_error = copy_tree(source, staged, hooks, copying);
    if (!copy_error.isEmpty())
        return fail(copy_error);
    // From here until the second rename succeeds there is no folder at the install path, so
    // nothing slow belongs between the two.
    if (!QDir().rename(install, aside))
        return fail(QStringLiteral("kurulum klasörü yerinden alınamadı: %1").arg(install));
    if (!QDir().rename(staged, install)) {
        QDir().rename(aside, install);
        return fail(QStringLiteral("yeni sürüm yerine konamadı: %1").arg(install));
    }
    copying.finish();
    // Set as soon as the new tree is in place; whatever happens while cleaning up or starting no
    // longer changes it.
    outcome.applied = true;
    append_update_log(plan.log_path, QStringLiteral("Dosyalar kopyalandi"));

    step(plan, hooks, QStringLiteral("Temizleniyor…"));
    // The old version is deleted only now, because until the swap was complete it was the way
    // back.
    QDir(aside).removeRecursively();
    QDir(plan.work_dir).removeRecursively();
    if (view) {
        view->SetTitle(QStringLiteral("Güncelleme tamamlandı!"));
        view->SetSub(QStringLiteral("Yeni sürüm hazır"));
        view->SetSizeText(QString());
        view->SetState(UPDATE_STATE_DONE);
    }

    step(plan, hooks, QStringLiteral("Yeni sürüm başlatılıyor…"));
    // Leaves the finished state visible for a moment; the window's events are pumped meanwhile.
    if (view)
        view->PumpFor(1100);
    else
        hooks.pause(1000);
    // A missing program file is only logged: the update still counts as applied, while restarted
    // keeps its initial value.
    if (QFileInfo(program).isFile()) {
        append_update_log(plan.log_path, QStringLiteral("Yeni EXE baslatiliyor"));
        outcome.restarted = hooks.start(program, install);
    } else {
        append_update_log(plan.log_path, QStringLiteral("EXE bulunamadi: ") + program);
    }
    return outcome;
}

}  // namespace orvu
