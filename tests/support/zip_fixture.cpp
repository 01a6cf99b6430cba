#include "zip_fixture.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

namespace orvu::test {

bool write_zip(const QString& path, const std::vector<ZipEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const ZipEntry& z : entries) {
        archive_entry* e = archive_entry_new();
        const QByteArray name = z.name.toUtf8();
        archive_entry_set_pathname_utf8(e, name.constData());
        archive_entry_set_perm(e, z.mode);
        switch (z.kind) {
        case ZipEntry::Kind::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, z.data.size());
            break;
        case ZipEntry::Kind::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            break;
        case ZipEntry::Kind::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, z.data.constData());
            break;
        case ZipEntry::Kind::Hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, z.data.constData());
            break;
        }
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && z.kind == ZipEntry::Kind::File && !z.data.isEmpty())
            ok = archive_write_data(a, z.data.constData(), static_cast<size_t>(z.data.size())) == z.data.size();
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

SigningKey make_signing_key() {
    if (sodium_init() < 0)
        return {};
    SigningKey k;
    k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
    k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                        reinterpret_cast<unsigned char*>(k.secret_key.data()));
    return k;
}

QString sign_file(const QString& path, const QByteArray& secret_key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = f.readAll();
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secret_key.constData()));
    return QString::fromLatin1(sig.toBase64());
}

}  // namespace orvu::test
