#pragma once
// A temporary install directory for one test: it is set as the app dir (and,
// marked portable and writable, is also the data directory) for the scope,
// and the settings and translation singletons start afresh on entry and on
// exit.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace orvu::test {

class ScopedAppDir {
public:
    ScopedAppDir();
    ~ScopedAppDir();
    ScopedAppDir(const ScopedAppDir&) = delete;
    ScopedAppDir& operator=(const ScopedAppDir&) = delete;

    bool is_valid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }
    QString file_path(const QString& name) const { return _dir.filePath(name); }

    // Writes |bytes| to |name| inside the directory (parents created); true on success.
    bool write_file(const QString& name, const QByteArray& bytes) const;
    // The file's bytes, or an empty array when it cannot be read.
    QByteArray read_file(const QString& name) const;

    // Makes the install directory refuse the data-directory probe (works as
    // root too: the probe's file name is taken by a folder) and points
    // LOCALAPPDATA at a second temporary folder for the scope. Returns the
    // data directory the program then uses ("<that folder>/orvu Player").
    QString make_install_dir_read_only();
    // Undoes make_install_dir_read_only's probe block.
    void make_install_dir_writable();
    // Removes the portable marker: the folder is then an ordinary install,
    // whose data lives in the per-user folder however writable it is.
    void make_not_portable();

    // Drops the settings and translation singletons so the next use reloads.
    static void reset_singletons();

private:
    QTemporaryDir _dir;
    QTemporaryDir _user_dir;
    QByteArray _saved_localappdata;
    bool _had_localappdata = false;
    bool _localappdata_changed = false;
};

}  // namespace orvu::test
