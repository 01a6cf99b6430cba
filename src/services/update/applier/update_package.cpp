/*
 * Checks an update ZIP and unpacks it with libarchive. check_update_package verifies the signature
 * over the whole file, then lists the entries, then looks for the program and the version.
 * extract_zip lists the entries again, applies the same guard to each one while writing, and
 * clears the target folder on failure. libarchive reads an archive forwards only, so each pass
 * opens the file anew. The checks and the extraction return an error text, and an empty string
 * means success.
 */
#include "services/update/applier/update_package.h"

#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <memory>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

// check_update_package looks for the program and the version file by exact, case-sensitive name,
// directly under the package's common top folder or, without one, at its root.
const char* const UPDATE_PROGRAM_FILE = "orvu-player";
const char* const UPDATE_APPLIER_FILE = "orvu-update-applier";
const char* const UPDATE_VERSION_FILE = "VERSION";

namespace {

#ifndef ORVU_UPDATE_PUBLIC_KEY
#define ORVU_UPDATE_PUBLIC_KEY ""
#endif

// list_zip holds the number of entries and the declared sizes against these limits; extract_into
// counts the bytes really unpacked against the same 4 GiB.
constexpr int MAX_ENTRIES = 100000;
constexpr qint64 MAX_UNPACKED = 4LL * 1024 * 1024 * 1024;
constexpr size_t BLOCK = 131072;

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Only the ZIP reader is enabled, so another archive format fails to open. On failure |error| is
// filled and the pointer is null; the text is copied first, because it belongs to the archive that
// is freed on return.
ArchivePtr open_zip(const QString& path, QString* error) {
    ArchivePtr a(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), BLOCK) != ARCHIVE_OK) {
        *error = QStringLiteral("ZIP açılamadı: %1").arg(QString::fromUtf8(archive_error_string(a.get())));
        return ArchivePtr(nullptr, &archive_read_free);
    }
    return a;
}

QString entry_name(archive_entry* e) {
    // The UTF-8 form is null when the stored name can't be converted; the raw bytes are then read
    // in the local encoding.
    const char* utf8 = archive_entry_pathname_utf8(e);
    QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(e));
    // Backslashes become slashes before any check, so "a\..\b" is seen by guard as "a/../b" and
    // refused.
    name.replace(u'\\', u'/');
    return name;
}

// "" when the entry may be written; otherwise why the package is refused.
QString guard(archive_entry* e, const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("adı boş bir ZIP girdisi");
    // Refuses "/etc/x" and "C:/x". A colon in second place is enough, so a relative name like
    // "a:b" is refused too.
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return QStringLiteral("mutlak yollu ZIP girdisi: %1").arg(name);
    // Whole parts are compared: "a/../b" is refused, while "a..b" is an ordinary name.
    for (const QString& part : name.split(u'/'))
        if (part == QLatin1String(".."))
            return QStringLiteral("\"..\" içeren ZIP girdisi: %1").arg(name);
    // A link unpacked first could lead the path of a later entry out of the target folder.
    if (archive_entry_hardlink(e) || archive_entry_symlink(e))
        return QStringLiteral("bağlantı olan ZIP girdisi: %1").arg(name);
    const auto type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR)
        return QStringLiteral("dosya ya da klasör olmayan ZIP girdisi: %1").arg(name);
    return QString();
}

// Some archives mark a folder only by the trailing slash, so either sign is enough.
bool is_folder_entry(archive_entry* e, const QString& name) {
    return archive_entry_filetype(e) == AE_IFDIR || name.endsWith(u'/');
}

// Drops empty and "." parts: "./a//b/" becomes "a/b", and "./" becomes empty. A ".." stays in
// place; refusing it is guard's part.
QString clean_relative(const QString& name) {
    QStringList parts;
    for (const QString& p : name.split(u'/', Qt::SkipEmptyParts))
        if (p != QLatin1String("."))
            parts << p;
    return parts.join(u'/');
}

}  // namespace

QString make_private_update_dir() {
    // mkdtemp replaces the six X in this buffer, so afterwards it holds the real path.
    QByteArray templ = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("orvu-update-XXXXXX")));
    if (!::mkdtemp(templ.data()))  // mkdtemp creates the folder 0700
        return QString();
    return QFile::decodeName(templ);
}

bool is_private_dir(const QString& dir) {
    struct stat st {};
    // lstat looks at the path itself, so a link to a folder does not pass as one.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    // The folder has to belong to this user, with no rights at all for group and others: 0700
    // passes, 0750 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QByteArray update_public_key() {
    const auto key = QByteArray::fromBase64Encoding(QByteArray(ORVU_UPDATE_PUBLIC_KEY),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // A value that is not strict Base64 or has the wrong length gives an empty array, which
    // verify_package_signature refuses before it opens the package.
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return QByteArray();
    return key.decoded;
}

QString verify_package_signature(const QString& path, const QString& signature_base64, const QByteArray& public_key) {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        return QStringLiteral("imza denetimi başlatılamadı");
    if (public_key.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("bu sürümde güncelleme imza anahtarı yok");
    // Decoding stops at the first invalid character instead of skipping it; spaces and line ends
    // around the text are trimmed beforehand.
    const auto sig = QByteArray::fromBase64Encoding(signature_base64.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (signature_base64.trimmed().isEmpty() || !sig || sig.decoded.size() != crypto_sign_BYTES)
        return QStringLiteral("paketin imzası yok ya da bozuk");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("paket okunamadı");
    const qint64 size = f.size();
    QByteArray copy;
    const unsigned char* data = nullptr;
    // An empty file can't be mapped; its data pointer stays null and is replaced below.
    if (size > 0) {
        // Mapping avoids holding the whole package in memory; reading it all is the fallback. The
        // mapping lasts only as long as |f|, which therefore has to outlive the verification.
        data = f.map(0, size);
        if (!data) {
            copy = f.readAll();
            if (copy.size() != size)
                return QStringLiteral("paket okunamadı");
            data = reinterpret_cast<const unsigned char*>(copy.constData());
        }
    }
    // Gives libsodium a valid address to go with the length 0 of an empty file.
    static const unsigned char empty = 0;
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.decoded.constData()),
                                               data ? data : &empty, static_cast<unsigned long long>(size),
                                               reinterpret_cast<const unsigned char*>(public_key.constData()));
    if (rc != 0)
        return QStringLiteral("paketin imzası geçersiz");
    return QString();
}

// |ok| is set only after the archive was read to its proper end. After a refusal |names| may hold
// the entries seen so far, so callers have to look at |ok| first.
ZipListing list_zip(const QString& path) {
    ZipListing out;
    ArchivePtr a = open_zip(path, &out.error);
    if (!a)
        return out;
    archive_entry* e = nullptr;
    qint64 total = 0;
    int r;
    // Each call skips the data of the entry before, so nothing is unpacked for the listing. A
    // warning ends the loop as an error does, and the check after it reports both.
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const QString name = entry_name(e);
        const QString refused = guard(e, name);
        if (!refused.isEmpty()) {
            out.error = QStringLiteral("Paket reddedildi: %1").arg(refused);
            return out;
        }
        // Tested before the name is added: 100000 entries pass, one more is refused.
        if (out.names.size() >= MAX_ENTRIES) {
            out.error = QStringLiteral("Paket reddedildi: çok fazla girdi");
            return out;
        }
        // A size that isn't declared counts as 0 here; extract_into refuses such a file when it
        // gets to it.
        total += archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (total > MAX_UNPACKED) {
            out.error = QStringLiteral("Paket reddedildi: açılmış hali çok büyük");
            return out;
        }
        out.names << name;
    }
    if (r != ARCHIVE_EOF) {
        out.error = QStringLiteral("ZIP okunamadı: %1").arg(QString::fromUtf8(archive_error_string(a.get())));
        return out;
    }
    out.total_size = total;
    out.ok = true;
    return out;
}

// Finds the single top folder that holds the whole package. "orvu/VERSION" and "orvu/lib/a" give
// "orvu/". "VERSION" and "lib/a" give an empty string, because not every name is under "lib/", and
// so do two different top folders.
QString zip_copy_source_prefix(const QStringList& names) {
    QSet<QString> tops;
    for (const QString& n : names) {
        const QStringList parts = n.split(u'/', Qt::SkipEmptyParts);
        if (parts.size() > 1)
            tops.insert(parts.first());
    }
    if (tops.size() != 1)
        return QString();
    const QString prefix = *tops.begin() + u'/';
    for (const QString& n : names)
        if (!n.startsWith(prefix))
            return QString();
    return prefix;
}

// Reads the first file whose cleaned name matches, so "./VERSION" is found as "VERSION"; a later
// duplicate is not looked at. |out| is written only on success.
bool read_zip_entry(const QString& path, const QString& name, qint64 cap, QByteArray* out) {
    QString error;
    ArchivePtr a = open_zip(path, &error);
    if (!a)
        return false;
    archive_entry* e = nullptr;
    const QString wanted = clean_relative(name);
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        const QString n = entry_name(e);
        if (clean_relative(n) != wanted || is_folder_entry(e, n) || !guard(e, n).isEmpty())
            continue;
        QByteArray bytes;
        char buf[8192];
        la_ssize_t got;
        while ((got = archive_read_data(a.get(), buf, sizeof buf)) > 0) {
            // Content over |cap| fails as a whole instead of being cut: with a cap of 256, 256
            // bytes pass and 257 don't.
            if (bytes.size() + got > cap)
                return false;
            bytes.append(buf, static_cast<int>(got));
        }
        // Zero is the end of the entry and a negative value a read error; a partial text is not
        // returned.
        if (got < 0)
            return false;
        *out = bytes;
        return true;
    }
    return false;
}

namespace {

// Unpacks entry by entry and stops at the first error, leaving what was written so far for
// extract_zip to remove. |listing| only supplies the total for the progress calls; the checks are
// repeated, because the file is opened and read again.
QString extract_into(const QString& path, const QString& dest, const ZipListing& listing,
                     const ExtractProgress& progress) {
    const QString root = QDir(dest).absolutePath();
    QString error;
    ArchivePtr a = open_zip(path, &error);
    if (!a)
        return error;
    archive_entry* e = nullptr;
    qint64 written = 0;
    int r;
    std::unique_ptr<char[]> buf(new char[BLOCK]);
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const QString name = entry_name(e);
        const QString refused = guard(e, name);
        if (!refused.isEmpty())
            return QStringLiteral("Paket reddedildi: %1").arg(refused);
        const QString rel = clean_relative(name);
        // An entry such as "./" stands for the target folder itself.
        if (rel.isEmpty())
            continue;
        const QString target = QDir::cleanPath(root + u'/' + rel);
        // The slash belongs to the comparison: without it "/tmp/out2/x" would count as inside
        // "/tmp/out".
        if (!target.startsWith(root + u'/'))
            return QStringLiteral("Paket reddedildi: klasör dışına yazan girdi: %1").arg(name);
        if (is_folder_entry(e, name)) {
            if (!QDir().mkpath(target))
                return QStringLiteral("klasör oluşturulamadı: %1").arg(target);
            continue;
        }
        // A ZIP may list a file before its folder, or not list the folder at all.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return QStringLiteral("klasör oluşturulamadı: %1").arg(QFileInfo(target).absolutePath());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("dosya yazılamadı: %1").arg(target);
        // An entry holds what its header declares and not one byte more: a
        // block that would pass that size is refused before it is written.
        const qint64 declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
        // Without a declared size there would be no bound for the loop below to check against.
        if (declared < 0)
            return QStringLiteral("Paket reddedildi: boyutu bildirilmemiş ZIP girdisi: %1").arg(name);
        qint64 entry_written = 0;
        la_ssize_t got;
        while ((got = archive_read_data(a.get(), buf.get(), BLOCK)) > 0) {
            entry_written += got;
            if (entry_written > declared)
                return QStringLiteral("Paket reddedildi: bildirilen boyutundan büyük ZIP girdisi: %1").arg(name);
            written += got;
            // Counts across all entries, on the bytes really unpacked and not on the sizes in the
            // headers.
            if (written > MAX_UNPACKED)
                return QStringLiteral("Paket reddedildi: açılmış hali çok büyük");
            if (out.write(buf.get(), got) != got)
                return QStringLiteral("dosya yazılamadı: %1").arg(target);
            if (progress)
                progress(written, listing.total_size);
        }
        if (got < 0)
            return QStringLiteral("ZIP okunamadı: %1").arg(QString::fromUtf8(archive_error_string(a.get())));
        // QFile buffers writes and close() returns nothing, so an error such as a full disk on the
        // last bytes shows up here.
        if (!out.flush())
            return QStringLiteral("dosya yazılamadı: %1").arg(target);
        out.close();
        // Keep the owner's execute bit where the package has one; nothing for others to write.
        const mode_t mode = archive_entry_perm(e);
        // Only the owner's execute bit is taken from the package: 0700 becomes 0755 and 0660
        // becomes 0644. Other bits, such as setuid, are dropped.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (mode & 0100)
            perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        out.setPermissions(perms);
    }
    if (r != ARCHIVE_EOF)
        return QStringLiteral("ZIP okunamadı: %1").arg(QString::fromUtf8(archive_error_string(a.get())));
    return QString();
}

}  // namespace

// |dest| is removed with everything in it when the extraction fails, including files that were
// there before, so the caller has to pass a folder meant for this package alone.
QString extract_zip(const QString& path, const QString& dest, const ExtractProgress& progress) {
    // The whole listing is checked first, so a refused package writes nothing.
    const ZipListing listing = list_zip(path);
    if (!listing.ok)
        return listing.error;
    if (!QDir().mkpath(dest))
        return QStringLiteral("klasör oluşturulamadı: %1").arg(dest);
    const QString error = extract_into(path, dest, listing, progress);
    // A refusal half way leaves nothing of the package behind.
    if (!error.isEmpty())
        QDir(dest).removeRecursively();
    return error;
}

QString check_update_package(const QString& path, const QString& signature_base64, const QByteArray& public_key,
                             const QString& offered_version) {
    // Comes first, so a package without a valid signature is refused before its ZIP structure is
    // parsed.
    const QString sig_error = verify_package_signature(path, signature_base64, public_key);
    if (!sig_error.isEmpty())
        return sig_error;
    const ZipListing listing = list_zip(path);
    if (!listing.ok)
        return listing.error;
    const QString prefix = zip_copy_source_prefix(listing.names);
    bool has_program = false;
    // Both sides are cleaned before comparing, so "./orvu-player" counts, but a program deeper
    // down, such as "bin/orvu-player" beside other files, does not.
    for (const QString& n : listing.names)
        if (clean_relative(n) == clean_relative(prefix + QLatin1String(UPDATE_PROGRAM_FILE)))
            has_program = true;
    if (!has_program)
        return QStringLiteral("pakette %1 yok").arg(QLatin1String(UPDATE_PROGRAM_FILE));
    QByteArray version;
    // The version file may hold up to 256 bytes; a missing or longer one refuses the package.
    if (!read_zip_entry(path, prefix + QLatin1String(UPDATE_VERSION_FILE), 256, &version))
        return QStringLiteral("paketin sürümü okunamadı");
    const QString package_version = QString::fromUtf8(version).trimmed();
    // A valid signature does not say which version was signed. Without this comparison an older
    // signed package could be installed in place of the offered one.
    if (is_version_outdated(package_version, offered_version))
        return QStringLiteral("paketin sürümü (%1) sunulan sürümden (%2) eski").arg(package_version, offered_version);
    return QString();
}

}  // namespace orvu
