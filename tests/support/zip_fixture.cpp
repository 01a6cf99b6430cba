/*
 * Builds zip archives entry by entry, alters the sizes an existing archive declares, and signs
 * files with fresh Ed25519 keys. The size change works on the raw bytes of a finished zip, found
 * through its central directory, so it runs after the archive is written. A signature covers the
 * bytes as they are at that moment, so any such change has to come before signing.
 */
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
            // The size has to be known before the header is written; links carry their target
            // instead and have no data.
            archive_entry_set_size(e, z.data.size());
            break;
        case ZipEntry::Kind::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            // Replaces the entry's own mode, whose default of 0644 has no search permission for a
            // folder.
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
        // After the first failure the remaining entries are still built and freed, but nothing
        // more is written.
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && z.kind == ZipEntry::Kind::File && !z.data.isEmpty())
            ok = archive_write_data(a, z.data.constData(), static_cast<size_t>(z.data.size())) == z.data.size();
        archive_entry_free(e);
    }
    // Close runs even after a failure, and its own result counts, since it writes the central
    // directory.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

namespace {

// An out-of-range offset reads as 0, which matches no zip signature, so a truncated file ends in a
// mismatch rather than a read past the end.
quint32 le32(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint32 le16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8;
}
// Little-endian, lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put32(QByteArray& b, qint64 at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[int(at + i)] = char((v >> (8 * i)) & 0xff);
}

}  // namespace

bool set_declared_size(const QString& path, const QString& name, quint32 size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray b = f.readAll();
    f.close();
    const QByteArray wanted = name.toUtf8();
    bool found = false;
    // Tries every byte offset for a central directory header, whose fixed part is 46 bytes with
    // the name right after it. The scan goes on after a match, so duplicate entries of that name
    // are all changed.
    for (qint64 i = 0; i + 46 <= b.size(); ++i) {
        if (le32(b, i) != 0x02014b50u) continue;
        const quint32 name_len = le16(b, i + 28);
        if (b.mid(int(i + 46), int(name_len)) != wanted) continue;
        found = true;
        // Taken from the central directory because a local header may hold 0 when a data
        // descriptor follows the data.
        const quint32 compressed = le32(b, i + 20);
        put32(b, i + 24, size);
        const qint64 local = le32(b, i + 42);
        if (le32(b, local) != 0x04034b50u) return false;
        // A zero here is left alone, as the size then stands in the descriptor.
        if (le32(b, local + 22) != 0) put32(b, local + 22, size);
        if (le16(b, local + 6) & 0x8) {
            // The descriptor follows the header, name, extra field and data: with the local header
            // at 0, a 5-byte name, no extra field and 10 compressed bytes it starts at 45. An
            // optional signature moves that to 49, and the size, after the CRC and compressed
            // size, is at 57.
            qint64 desc = local + 30 + le16(b, local + 26) + le16(b, local + 28) + compressed;
            if (le32(b, desc) == 0x08074b50u) desc += 4;
            put32(b, desc + 8, size);
        }
    }
    // The file is truncated only once an entry was found, so an unknown name leaves it untouched.
    if (!found || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(b) == b.size();
}

SigningKey make_signing_key() {
    // A repeated sodium_init returns 1, so only a negative result is a failure; both keys are then
    // empty.
    if (sodium_init() < 0)
        return {};
    SigningKey k;
    k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
    k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                        reinterpret_cast<unsigned char*>(k.secret_key.data()));
    return k;
}

// An empty result means the file could not be opened; an empty file still gets a signature, 88
// characters for its 64 bytes. The key is passed without its length, so it must be a full secret
// key as make_signing_key gives.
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
