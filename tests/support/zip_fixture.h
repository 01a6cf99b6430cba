#pragma once
// Zip files for update tests, written with libarchive, and Ed25519 signing
// of whole files with libsodium.
#include <QByteArray>
#include <QString>

#include <vector>

namespace orvu::test {

struct ZipEntry {
    enum class Kind { File, Folder, Symlink, Hardlink };
    QString name;
    QByteArray data;     // file bytes, or the link target
    Kind kind = Kind::File;
    int mode = 0644;
};

// Writes |entries| in order; false on failure.
bool write_zip(const QString& path, const std::vector<ZipEntry>& entries);

// Rewrites the uncompressed size that the zip at |path| declares for entry
// |name| (central directory, local header and data descriptor) to |size|,
// leaving its data as it is: an entry that inflates past what it declares.
bool set_declared_size(const QString& path, const QString& name, quint32 size);

struct SigningKey {
    QByteArray public_key;  // 32 bytes
    QByteArray secret_key;  // 64 bytes
};
SigningKey make_signing_key();
// Base64 of the detached Ed25519 signature of the whole file.
QString sign_file(const QString& path, const QByteArray& secret_key);

}  // namespace orvu::test
