// The maker's signing tool, run as the program it is: a new key signs a
// package that the program's own package check accepts; a changed byte, a
// damaged or exposed key file and an existing key file are refused; the
// secret never reaches the output.
#include "services/update/applier/update_package.h"
#include "sign_update.h"
#include "support/file_bytes.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvu;
using orvu::test::ZipEntry;
using K = ZipEntry::Kind;

using orvu::test::read_all;

namespace {

// out holds standard output with surrounding whitespace removed, so a printed key or signature can
// be handed straight to the next command; err keeps the messages as printed.
struct ToolRun {
    int code = -1;
    QString out, err;
};

// Starts the built program as a separate process and waits up to 30 seconds. A failed start or a
// timeout is recorded as a test failure but still returns a value, so callers check the exit code
// as well.
ToolRun tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ORVU_SIGN_TOOL_PATH), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The mask drops the file type bits and leaves the permissions: a regular file with st_mode
// 0100600 gives 0600.
int file_mode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return static_cast<int>(st.st_mode & 0777);
}

// The mode is set by chmod after writing, because the mode at creation depends on the umask and an
// existing file keeps its old one. A failed ASSERT here leaves only this helper, not the calling
// test.
void write_file(const QString& path, const QByteArray& bytes, int mode = 0600) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

struct SignTool : ::testing::Test {
    QTemporaryDir dir;
    QString key_path() const { return dir.filePath("update.key"); }
    // The version goes into both the file name and the VERSION entry, so packages of two versions
    // can lie side by side in the same folder.
    QString package(const QString& version = "1.0.13") {
        const QString path = dir.filePath("orvu-player-" + version + "-linux.zip");
        EXPECT_TRUE(orvu::test::write_zip(path, {{"App/", {}, K::Folder},
                                                 {"App/orvu-player", "#program", K::File, 0755},
                                                 {"App/VERSION", (version + "\n").toUtf8()}}));
        return path;
    }
    // Leaves the secret in the file at key_path() and returns what the command prints, the public
    // key in Base64. Tests that sign with key_path() call this first.
    QString keygen() {
        const ToolRun r = tool({"keygen", key_path()});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out;
    }
};

}  // namespace

TEST_F(SignTool, SignedPackagePassesTheProgramsCheck) {
    const QString public_key = keygen();
    // Strict decoding fails on any character outside the Base64 alphabet, so a label or extra text
    // printed with the key would be caught here.
    const auto decoded = QByteArray::fromBase64Encoding(public_key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.decoded.size(), 32) << "the value for ORVU_UPDATE_PUBLIC_KEY";
    EXPECT_EQ(file_mode(key_path()), 0600);
    EXPECT_FALSE(QFile::exists(key_path() + ".tmp"));

    const QString zip = package();
    const ToolRun sign = tool({"sign", key_path(), zip});
    ASSERT_EQ(sign.code, 0) << sign.err.toStdString();
    // An empty result means the package is accepted; any text is the reason for a refusal.
    EXPECT_EQ(check_update_package(zip, sign.out, decoded.decoded, "1.0.13"), QString()) << "as the update window checks";
    EXPECT_NE(check_update_package(zip, sign.out, decoded.decoded, "1.0.14"), QString()) << "older than offered";
    // The version is reported on the error stream, which leaves standard output to the signature
    // alone.
    EXPECT_TRUE(sign.err.contains("1.0.13")) << sign.err.toStdString();

    const ToolRun verify = tool({"verify", public_key, sign.out, zip});
    EXPECT_EQ(verify.code, 0) << verify.err.toStdString();
    EXPECT_TRUE(verify.out.startsWith("OK")) << verify.out.toStdString();

    // Neither command shows the secret key.
    const QByteArray secret_line = read_all(key_path()).split('\n').value(1);
    // value(1) gives an empty array when the file has no second line, and every string contains
    // the empty one. Stopping here names that cause instead of reporting a leaked secret below.
    ASSERT_FALSE(secret_line.isEmpty());
    for (const ToolRun& r : {sign, verify})
        EXPECT_FALSE((r.out + r.err).contains(QString::fromLatin1(secret_line)));
}

TEST_F(SignTool, ChangedPackageOrOtherKeyIsRefused) {
    const QString public_key = keygen();
    const QString zip = package();
    const ToolRun sign = tool({"sign", key_path(), zip});
    ASSERT_EQ(sign.code, 0);

    QByteArray bytes = read_all(zip);
    // Flips one bit a third of the way in. The size stays the same, so a length check alone could
    // not notice the change.
    bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x01);
    write_file(zip, bytes, 0644);
    const auto key = QByteArray::fromBase64Encoding(public_key.toLatin1()).decoded;
    EXPECT_NE(check_update_package(zip, sign.out, key, "1.0.13"), QString());
    const ToolRun flipped = tool({"verify", public_key, sign.out, zip});
    EXPECT_EQ(flipped.code, 1);
    EXPECT_TRUE(flipped.err.contains("refused")) << flipped.err.toStdString();

    // The second package is valid and gets its own signature, so the next refusal can only come
    // from pairing it with the signature of the first.
    const QString other = package("1.0.20");
    const ToolRun sign_other = tool({"sign", key_path(), other});
    ASSERT_EQ(sign_other.code, 0);
    const ToolRun wrong_sig = tool({"verify", public_key, sign.out, other});
    EXPECT_EQ(wrong_sig.code, 1) << "a signature of another package";
    // The signature does belong to this package, which leaves the key argument as the only cause
    // of the refusal.
    const ToolRun bad_key = tool({"verify", "bm90IGEga2V5", sign_other.out, other});
    EXPECT_EQ(bad_key.code, 1);
    EXPECT_TRUE(bad_key.err.contains("public key")) << bad_key.err.toStdString();
}

TEST_F(SignTool, KeygenNeverReplacesAKeyFile) {
    // The existing content is not a key at all: whatever is at the path must survive byte for
    // byte.
    write_file(key_path(), "keep me\n");
    const ToolRun r = tool({"keygen", key_path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("already exists")) << r.err.toStdString();
    EXPECT_EQ(read_all(key_path()), QByteArray("keep me\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

TEST_F(SignTool, BadKeyFilesAreRefusedWithAMessage) {
    keygen();
    const QByteArray good = read_all(key_path());
    const QList<QByteArray> lines = good.split('\n');
    QByteArray secret = QByteArray::fromBase64(lines[1]);
    QByteArray wrong_public = secret;
    // The public half starts at byte 32, after the seed, so byte 40 lies in it. Length and
    // encoding stay valid; only a comparison with the key derived from the seed can find the
    // change.
    wrong_public[40] = static_cast<char>(wrong_public[40] ^ 0x10);
    struct Row {
        const char* what;
        QByteArray content;  // empty: no file at all
        int mode;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"missing", {}, 0600, "cannot read the key file"},
        {"readable by others", good, 0644, "chmod 600"},
        {"another header", "ssh-ed25519 AAAA\n" + lines[1] + "\n", 0600, "not an update-signing key file"},
        {"the public key instead", lines[0] + "\n" + secret.mid(32).toBase64() + "\n", 0600,
         "not an update-signing key file"},
        {"not Base64", lines[0] + "\n" + "!!!!\n", 0600, "not an update-signing key file"},
        {"public half not its seed's", lines[0] + "\n" + wrong_public.toBase64() + "\n", 0600,
         "not an update-signing key file"},
        {"too large", QByteArray(10000, 'a'), 0600, "not a key file"},
    };
    const QString zip = package();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The pointer difference is the row's index, giving bad-0.key, bad-1.key and so on. It
        // works only while row is a reference into rows, not a copy. The first row writes no file,
        // so its path stays missing.
        const QString path = dir.filePath(QString("bad-%1.key").arg(&row - rows.data()));
        if (!row.content.isEmpty())
            write_file(path, row.content, row.mode);
        const ToolRun r = tool({"sign", path, zip});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty()) << "no signature";
        EXPECT_TRUE(r.err.startsWith("orvu-sign-update: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(row.message)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromLatin1(lines[1]))) << "the secret is not echoed";
    }
    // The package argument is left out: wrong usage exits with 2, while a refused key or package
    // exits with 1.
    const ToolRun usage = tool({"sign", key_path()});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains("usage:"));
}

TEST_F(SignTool, PackageTheProgramRefusesIsNotSigned) {
    keygen();
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // The key is good in both rows, so the refusal must come from the package, before any
    // signature is printed.
    const std::vector<Row> rows = {
        {"no VERSION entry", {{"App/", {}, K::Folder}, {"App/orvu-player", "#program", K::File, 0755}}},
        {"an entry that climbs out", {{"../orvu-player", "#program", K::File, 0755}, {"VERSION", "1.0.13\n"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString zip = dir.filePath(QString("refused-%1.zip").arg(&row - rows.data()));
        ASSERT_TRUE(orvu::test::write_zip(zip, row.entries));
        const ToolRun r = tool({"sign", key_path(), zip});
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << "no signature to publish";
        EXPECT_TRUE(r.err.contains("refuse")) << r.err.toStdString();
    }
}
