/*
 * Sets up a throwaway install folder through process-wide state: the app dir override, the sealing
 * key folder, the settings and translation singletons, and LOCALAPPDATA. The constructor redirects
 * the first three and the destructor puts them back, while LOCALAPPDATA is touched only once a
 * test blocks the install folder. Because this state is shared, two of these objects alive at once
 * would overwrite each other's setup.
 */
#include "support/temp_app_dir.h"

#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/version.h"
#include "platform/data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvu::test {

ScopedAppDir::ScopedAppDir() {
    reset_singletons();
    // A portable install: its own folder is the data directory.
    QFile marker(_dir.filePath(QString::fromLatin1(PORTABLE_MARKER)));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
    set_app_dir_override(_dir.path());
    // Sealing keys stay inside the test's folder, never in the user's home.
    set_protection_key_dir(_dir.filePath(QStringLiteral(".seal")));
}

ScopedAppDir::~ScopedAppDir() {
    reset_singletons();
    set_app_dir_override(QString());
    set_protection_key_dir(QString());
    if (_localappdata_changed) {
        if (_had_localappdata)
            qputenv("LOCALAPPDATA", _saved_localappdata);
        else
            qunsetenv("LOCALAPPDATA");
    }
}

QString ScopedAppDir::make_install_dir_read_only() {
    QDir(_dir.path()).mkpath(QStringLiteral(".write_test"));
    // Saved on the first call only: a second call would otherwise record the temporary folder as
    // the value to restore.
    if (!_localappdata_changed) {
        // qgetenv gives an empty array for both an unset and an empty variable, so this flag tells
        // the destructor which to bring back.
        _had_localappdata = qEnvironmentVariableIsSet("LOCALAPPDATA");
        _saved_localappdata = qgetenv("LOCALAPPDATA");
        _localappdata_changed = true;
    }
    qputenv("LOCALAPPDATA", QFile::encodeName(_user_dir.path()));
    return QDir(_user_dir.path()).filePath(QStringLiteral("orvu Player"));
}

// LOCALAPPDATA keeps pointing at the second folder until the destructor runs.
void ScopedAppDir::make_install_dir_writable() {
    QDir(_dir.path()).rmdir(QStringLiteral(".write_test"));
}

void ScopedAppDir::make_not_portable() {
    QFile::remove(_dir.filePath(QString::fromLatin1(PORTABLE_MARKER)));
}

void ScopedAppDir::reset_singletons() {
    LanguageManager::reset_instance_for_tests();
    SettingsManager::reset_instance_for_tests();
}

bool ScopedAppDir::write_file(const QString& name, const QByteArray& bytes) const {
    const QString path = _dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return f.write(bytes) == bytes.size();
}

QByteArray ScopedAppDir::read_file(const QString& name) const {
    QFile f(_dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

}  // namespace orvu::test
