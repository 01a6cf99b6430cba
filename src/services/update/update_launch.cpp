#include "services/update/update_launch.h"

#include "core/version.h"
#include "services/update/applier/update_package.h"
#include "services/update/update_download.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace orvu {

UpdateLaunch prepare_update_launch(const QString& package, const QString& signature, const QString& offered_version,
                                   const QByteArray& public_key, qint64 wait_pid) {
    UpdateLaunch out;
    const QString work_dir = QFileInfo(package).absolutePath();
    if (!package.toLower().endsWith(QLatin1String(".zip"))) {
        out.error_line = QStringLiteral("Kurulum başlatılamadı: ") +
                         QStringLiteral("bu sistemde kurulum programları çalıştırılmaz, yalnızca ZIP paketleri uygulanır");
        // A refused package is never applied: its private folder goes with it.
        if (is_private_dir(work_dir))
            QDir(work_dir).removeRecursively();
        return out;
    }
    if (!is_private_dir(work_dir)) {
        out.error_line = QStringLiteral("Güncelleme başlatılamadı: paket özel bir klasörde değil");
        return out;
    }
    const QString refused = check_update_package(package, signature, public_key, offered_version);
    if (!refused.isEmpty()) {
        out.error_line = QStringLiteral("Güncelleme başlatılamadı: ") + refused;
        // A refused package is never applied: its private folder goes with it.
        QDir(work_dir).removeRecursively();
        return out;
    }
    const QString app_dir = get_app_dir();
    out.applier = QDir(app_dir).filePath(QLatin1String(UPDATE_APPLIER_FILE));
    if (!QFileInfo(out.applier).isExecutable()) {
        out.error_line = QStringLiteral("Güncelleme başlatılamadı: %1 bulunamadı").arg(out.applier);
        return out;
    }
    ApplyPlan& p = out.plan;
    p.package = QFileInfo(package).absoluteFilePath();
    p.signature = signature;
    p.public_key = QString::fromLatin1(public_key.toBase64());
    p.offered_version = offered_version;
    p.install_dir = app_dir;
    p.program = QLatin1String(UPDATE_PROGRAM_FILE);
    p.work_dir = work_dir;
    // The log lives in our own cache folder rather than the shared temporary one.
    const QString log_dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                .filePath(QString::fromUtf8(APP_NAME));
    QDir().mkpath(log_dir);
    p.log_path = QDir(log_dir).filePath(QStringLiteral("iptv_update.log"));
    p.wait_pid = wait_pid;
    out.ok = true;
    return out;
}

bool start_applier(const UpdateLaunch& launch, QString* error) {
    // The applier runs from its own copy in the private folder: the install
    // folder it replaces may then go away under it.
    const QString copy = QDir(launch.plan.work_dir).filePath(QLatin1String(UPDATE_APPLIER_FILE));
    QFile::remove(copy);
    const QString program = QFile::copy(launch.applier, copy) ? copy : launch.applier;
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qint64 pid = 0;
    if (!QProcess::startDetached(program, applier_arguments(launch.plan), launch.plan.work_dir, &pid)) {
        if (error)
            *error = QStringLiteral("%1 çalıştırılamadı").arg(program);
        return false;
    }
    return true;
}

}  // namespace orvu
