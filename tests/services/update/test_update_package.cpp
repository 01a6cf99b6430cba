// Update packages: the signature over the whole file, the zip guards, the
// copy source and the version a package must carry.
#include "services/update/applier/update_package.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::SigningKey;
using orvu::test::ZipEntry;
using K = ZipEntry::Kind;

namespace {

// The smallest package that passes the checks, which the other tests then spoil. The program
// carries mode 0755, and VERSION ends in a newline that the version check has to cope with. The
// order matters to the guard test, which inserts at index 2.
std::vector<ZipEntry> good_entries(const QString& version = "1.0.13") {
    return {{"App/", {}, K::Folder},
            {"App/orvu-player", "#program", K::File, 0755},
            {"App/VERSION", (version + "\n").toUtf8()},
            {"App/assets/logo.png", "png"}};
}

// GoogleTest builds a new fixture for each test, so each has its own key and its own folder, which
// QTemporaryDir removes at the end.
struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    SigningKey key = orvu::test::make_signing_key();
    QString zip(const std::vector<ZipEntry>& entries, const QString& name = "p.zip") {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(orvu::test::write_zip(path, entries));
        return path;
    }
};

using UpdatePackage = Fixture;

}  // namespace

TEST_F(UpdatePackage, SignatureOverTheWholeFile) {
    const QString path = zip(good_entries());
    const QString sig = orvu::test::sign_file(path, key.secret_key);
    // An empty string means accepted; anything else is the reason for refusing. The checks below
    // therefore only ask that it is not empty.
    EXPECT_EQ(verify_package_signature(path, sig, key.public_key), QString());

    const SigningKey other = orvu::test::make_signing_key();
    EXPECT_NE(verify_package_signature(path, sig, other.public_key), QString()) << "another key";
    EXPECT_NE(verify_package_signature(path, QString(), key.public_key), QString()) << "no signature";
    EXPECT_NE(verify_package_signature(path, "bm90IGEgc2lnbmF0dXJl", key.public_key), QString()) << "short signature";
    EXPECT_NE(verify_package_signature(path, sig, QByteArray()), QString()) << "a build without a key";

    // One changed byte anywhere, or one byte added at the end, breaks it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // XOR with 1 flips the lowest bit, so the byte is sure to change whatever it was, while the
    // file keeps its length.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    // readAll leaves the position at the end; without going back, the write would append a second
    // copy instead of replacing the content.
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_NE(verify_package_signature(path, sig, key.public_key), QString()) << "tampered";

    // A fresh package, because the first one is already damaged. Here the signed bytes all stay as
    // they were, so only a check that covers the full length can notice the extra one.
    const QString path2 = zip(good_entries(), "p2.zip");
    const QString sig2 = orvu::test::sign_file(path2, key.secret_key);
    QFile g(path2);
    ASSERT_TRUE(g.open(QIODevice::Append));
    g.write("x");
    g.close();
    EXPECT_NE(verify_package_signature(path2, sig2, key.public_key), QString()) << "appended";
}

TEST_F(UpdatePackage, GuardsRefuseTheWholePackage) {
    struct Row {
        const char* what;
        ZipEntry bad;
    };
    const std::vector<Row> rows = {
        {"absolute", {"/etc/evil", "x"}},
        {"climbs out", {"App/../../evil", "x"}},
        {"climbs with backslashes", {"App\\..\\..\\evil", "x"}},
        {"drive letter", {"C:/evil", "x"}},
        {"symbolic link", {"App/link", "/etc/passwd", K::Symlink}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<ZipEntry> entries = good_entries();
        // Goes in after the folder and the program, so a good file comes before the bad entry and
        // an extraction that checked entries one by one would already have written it.
        entries.insert(entries.begin() + 2, row.bad);
        // row refers into the vector, so the pointer difference is its index and gives each
        // package its own name.
        const QString path = zip(entries, QString("bad-%1.zip").arg(&row - rows.data()));
        const ZipListing listing = list_zip(path);
        EXPECT_FALSE(listing.ok);
        EXPECT_TRUE(listing.error.startsWith("Paket reddedildi")) << listing.error.toStdString();

        // Nothing at all is written, not even the good entries before the bad one.
        const QString out = dir.filePath(QString("out-%1").arg(&row - rows.data()));
        // Extraction must refuse by itself, without relying on the caller to have listed the
        // package first.
        EXPECT_NE(extract_zip(path, out), QString());
        // Finds nothing both when the folder is empty and when it was never made; either is
        // accepted.
        QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext());
        // From out-0/App, two steps up lead to the test folder, so this is where a climbing entry
        // would land.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil")));

        // Signed with the right key and carrying the offered version, so the refusal has to come
        // from the entry and not from the signature.
        const QString sig = orvu::test::sign_file(path, key.secret_key);
        EXPECT_NE(check_update_package(path, sig, key.public_key, "1.0.13"), QString());
    }
}

TEST_F(UpdatePackage, AnEntryThatInflatesPastItsDeclaredSizeLeavesNothingBehind) {
    std::vector<ZipEntry> entries = good_entries();
    entries.push_back({"App/big.bin", QByteArray(4 << 20, '\0')});
    entries.push_back({"App/z-after.txt", "after"});
    const QString path = zip(entries);
    // The entry really holds 4 MiB of zeros but now claims 1000 bytes. Listing goes by the claims
    // and still succeeds, with 1000 plus 23 bytes for the small files; the lie only shows while
    // inflating.
    ASSERT_TRUE(orvu::test::set_declared_size(path, "App/big.bin", 1000));
    const ZipListing listing = list_zip(path);
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    ASSERT_LT(listing.total_size, 2000);

    const QString out = dir.filePath("out");
    qint64 most = 0;
    // Keeps the highest byte count reported, which shows how far writing got before the refusal.
    const QString error = extract_zip(path, out, [&](qint64 done, qint64) { most = std::max(most, done); });
    EXPECT_TRUE(error.startsWith("Paket reddedildi: bildirilen boyutundan büyük ZIP girdisi: App/big.bin"))
        << error.toStdString();
    EXPECT_LE(most, listing.total_size) << "not one block past the declared size is written";
    EXPECT_FALSE(QFileInfo::exists(out)) << "the refused extraction is removed";
}

TEST_F(UpdatePackage, ExtractKeepsTheProgramRunnable) {
    const QString path = zip(good_entries());
    const QString out = dir.filePath("out");
    ASSERT_EQ(extract_zip(path, out), QString());
    // The mode stored in the archive has to survive extraction: 0755 for the program, while
    // VERSION has no execute bit. Without it the updated program could not be started.
    EXPECT_TRUE(QFileInfo(out + "/App/orvu-player").isExecutable());
    EXPECT_FALSE(QFileInfo(out + "/App/VERSION").isExecutable());
    QFile logo(out + "/App/assets/logo.png");
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    EXPECT_EQ(logo.readAll(), "png");
}

TEST(UpdatePackageCopySource, OneTopFolderOrTheWholeArchive) {
    struct Row {
        QStringList names;
        QString prefix;
    };
    const std::vector<Row> rows = {
        {{"App/", "App/a", "App/sub/b"}, "App/"},
        {{"App/a", "App/sub/b"}, "App/"},
        {{"a", "b"}, ""},                      // files at the root
        {{"App/a", "Other/b"}, ""},            // two top folders
        {{"App/a", "readme.txt"}, ""},         // one folder and one root file
        {{"App/"}, ""},                        // the folder alone holds nothing
    };
    // The prefix is used only when every name lies under one shared top folder and something
    // besides the folder entry is there. An empty prefix means the whole archive is copied.
    for (const Row& r : rows)
        EXPECT_EQ(zip_copy_source_prefix(r.names), r.prefix) << r.names.join(',').toStdString();
}

TEST_F(UpdatePackage, PackageChecks) {
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* offered;
        bool accepted;
    };
    // The version inside must be at least the offered one, so a validly signed older package
    // cannot be passed off as new. The program and VERSION are looked up in the copy source, which
    // is why the last row passes without a top folder.
    const std::vector<Row> rows = {
        {"same version as offered", good_entries("1.0.13"), "1.0.13", true},
        {"newer than offered", good_entries("1.0.14"), "1.0.13", true},
        {"older than offered", good_entries("1.0.12"), "1.0.13", false},
        {"without a version", {{"App/orvu-player", "#p", K::File, 0755}, {"App/x", "x"}}, "1.0.13", false},
        {"without the program", {{"App/VERSION", "1.0.13"}, {"App/x", "x"}}, "1.0.13", false},
        {"files at the root", {{"orvu-player", "#p", K::File, 0755}, {"VERSION", "1.0.13"}}, "1.0.13", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = zip(row.entries, QString("c-%1.zip").arg(&row - rows.data()));
        // Each package is signed correctly, so the verdict depends on its content alone.
        const QString sig = orvu::test::sign_file(path, key.secret_key);
        const QString verdict = check_update_package(path, sig, key.public_key, row.offered);
        EXPECT_EQ(verdict.isEmpty(), row.accepted) << verdict.toStdString();
    }
}

TEST(UpdatePackagePrivateDir, MadeForOurUserAlone) {
    const QString d = make_private_update_dir();
    ASSERT_FALSE(d.isEmpty());
    EXPECT_TRUE(is_private_dir(d));
    // Masks out the read and write bits of group and others; none may be left.
    EXPECT_EQ(QFile::permissions(d) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    // Opening the folder to others afterwards must be noticed, so the check has to read the
    // current permissions.
    QFile::setPermissions(d, QFile::permissions(d) | QFile::ReadOther | QFile::ExeOther);
    EXPECT_FALSE(is_private_dir(d));
    // Cleans up, and also sets up the last check: a path that no longer exists does not count as
    // private.
    QDir(d).removeRecursively();
    EXPECT_FALSE(is_private_dir(d));
}
