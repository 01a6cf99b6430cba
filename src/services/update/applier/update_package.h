#pragma once
// What the update window and the applier know of an update package (a zip):
// its Ed25519 signature over the whole file, the guarded reading and
// extraction of its entries, its copy source and the version it carries.
// Qt Core, libsodium and libarchive only: the applier program links this.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvu {

// The program file inside an install folder and a package.
extern const char* const UPDATE_PROGRAM_FILE;  // "orvu-player"
// The applier program beside it.
extern const char* const UPDATE_APPLIER_FILE;  // "orvu-update-applier"
// The text file at the root of an install folder and a package that names its version.
extern const char* const UPDATE_VERSION_FILE;  // "VERSION"

// A new private folder (0700) under the temporary directory for one package;
// empty on failure.
QString make_private_update_dir();
// True when |dir| is a folder of ours that no one else may read or write.
bool is_private_dir(const QString& dir);

// The build's update-signing public key (32 bytes), from the build setting
// ORVU_UPDATE_PUBLIC_KEY (Base64); empty when the build has none.
QByteArray update_public_key();

// "" when |signature_base64| (64 bytes, Base64) is a valid Ed25519 signature
// of the whole file at |path| under |public_key|; otherwise the reason.
QString verify_package_signature(const QString& path, const QString& signature_base64, const QByteArray& public_key);

// The entry names of a zip, after the guards: an entry that is absolute,
// climbs with "..", is a link or anything but a file or folder refuses the
// whole package, as do more than 100,000 entries or more than 4 GiB unpacked.
struct ZipListing {
    bool ok = false;
    QString error;
    QStringList names;  // backslashes taken as slashes
    qint64 total_size = 0;  // the entries' unpacked sizes added up
};
ZipListing list_zip(const QString& path);

// "App/" when every entry lies under the one top folder App, else "".
QString zip_copy_source_prefix(const QStringList& names);

// The bytes of one entry (at most |cap| bytes); false when it is missing or larger.
bool read_zip_entry(const QString& path, const QString& name, qint64 cap, QByteArray* out);

// Told after each block written: |done| bytes of the entries' |total| so far.
using ExtractProgress = std::function<void(qint64 done, qint64 total)>;

// Extracts into |dest| (created), with the guards of list_zip, in blocks of
// 131,072 bytes; "" on success.
QString extract_zip(const QString& path, const QString& dest, const ExtractProgress& progress = {});

// Every check before a package is applied: the signature, the guards, the
// program file at the copy source's root, and a version (the VERSION entry)
// no older than |offered_version|. "" when the package may be applied.
QString check_update_package(const QString& path, const QString& signature_base64, const QByteArray& public_key,
                             const QString& offered_version);

}  // namespace orvu
