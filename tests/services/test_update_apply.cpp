// The applier program on a temporary install folder: a signed package is
// applied and the (stand-in) program restarted in its new version; a package
// that fails leaves the old install whole and the old version restarted.
#include "services/applier/update_apply.h"
#include "services/applier/update_package.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <map>

using namespace orvu;
using orvu::test::ZipEntry;
using K = ZipEntry::Kind;

namespace {

// Runs the update applier against a throwaway install of version 1.0.12, as a separate process in
// most tests and in-process through run_apply in the last. The fixture lays out the install and a
// private work folder; plan_for then writes a zip there, signs it and fills the ApplyPlan that
// either route takes. Results are read back from disk: the folder's content, the log, and the
// restarted.txt that the probe program writes when it is started. A missing file and an empty one
// both read as empty bytes.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile does not create missing folders, so the parent path is made first. A short write counts as
// a failure.
bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file under |dir| with its bytes.
std::map<QString, QByteArray> snapshot(const QString& dir) {
    // Keyed by the path relative to the folder, so two snapshots can be compared with ==. Empty
    // folders and permissions leave no trace in it.
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[QDir(dir).relativeFilePath(p)] = read_all(p);
    }
    return out;
}

// The restarted program runs on its own and may write its file after the applier has ended, hence
// the polling. The probe renames a finished temporary file into place, so a file that exists is
// complete. A timeout gives empty bytes, which fail the caller's comparison.
QByteArray wait_for_file(const QString& path, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QFileInfo::exists(path))
            return read_all(path);
        QThread::msleep(20);
    }
    return QByteArray();
}

struct ApplierRun : ::testing::Test {
    QTemporaryDir root;
    QString install;
    QString work;
    // Each test has its own key pair; plan_for signs with the secret half and passes on the public
    // half.
    orvu::test::SigningKey key = orvu::test::make_signing_key();
    QByteArray probe = read_all(ORVU_PROBE_PATH);

    void SetUp() override {
        ASSERT_FALSE(probe.isEmpty());
        install = root.filePath("Orvu Player's folder");  // a space and a quote in the path
        ASSERT_TRUE(write_file(install + "/orvu-player", probe));
        // A newly written file has no execute bit, and without one the applier could not restart
        // the old version.
        QFile::setPermissions(install + "/orvu-player", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(write_file(install + "/VERSION", "1.0.12\n"));
        ASSERT_TRUE(write_file(install + "/assets/logo.png", "old logo"));
        // The new package has no settings.json, so this file shows whether an update keeps what it
        // does not replace.
        ASSERT_TRUE(write_file(install + "/settings.json", "{\"language\": \"tr\"}"));
        work = make_private_update_dir();
        ASSERT_FALSE(work.isEmpty());
    }
    void TearDown() override { QDir(work).removeRecursively(); }

    // The program is the same binary in both versions; just the VERSION text beside it tells which
    // one was restarted. VERSION has to stay the second entry, because a test below changes it by
    // index.
    std::vector<ZipEntry> new_version() const {
        return {{"orvu-player-1.0.13-linux/orvu-player", probe, K::File, 0755},
                {"orvu-player-1.0.13-linux/VERSION", "1.0.13\n"},
                {"orvu-player-1.0.13-linux/assets/logo.png", "new logo"},
                {"orvu-player-1.0.13-linux/assets/new.png", "added"}};
    }
    // The zip must be complete before it is signed, since the signature is made from the file on
    // disk. With sign false the signature stays empty.
    ApplyPlan plan_for(const std::vector<ZipEntry>& entries, bool sign = true) {
        ApplyPlan p;
        p.package = QDir(work).filePath("orvu.zip");
        EXPECT_TRUE(orvu::test::write_zip(p.package, entries));
        p.signature = sign ? orvu::test::sign_file(p.package, key.secret_key) : QString();
        p.public_key = QString::fromLatin1(key.public_key.toBase64());
        p.offered_version = "1.0.13";
        p.install_dir = install;
        p.work_dir = work;
        // The log lies beside the install and outside the work folder, so it can still be read
        // after the work folder is removed.
        p.log_path = root.filePath("iptv_update.log");
        return p;
    }
    // Runs the real applier program, waiting for |wait_for| to end first.
    int run_applier(const ApplyPlan& p) {
        QProcess proc;
        proc.start(ORVU_APPLIER_PATH, applier_arguments(p));
        EXPECT_TRUE(proc.waitForFinished(30000));
        return proc.exitCode();
    }
};

}  // namespace

TEST_F(ApplierRun, ArgumentsRoundTrip) {
    ApplyPlan p = plan_for(new_version());
    p.wait_pid = 4242;
    p.wait_ms = 7;
    QString error;
    const auto back = parse_applier_arguments(applier_arguments(p), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->package, p.package);
    EXPECT_EQ(back->install_dir, p.install_dir);
    EXPECT_EQ(back->signature, p.signature);
    EXPECT_EQ(back->wait_pid, 4242);
    EXPECT_EQ(back->wait_ms, 7);
    // An unknown option makes the whole parse fail instead of being skipped.
    EXPECT_FALSE(parse_applier_arguments({"--package", "x", "--evil"}, &error));
    QStringList climbing = applier_arguments(p);
    // Replaces the value that follows --program; a program name that climbs out of the install
    // folder has to be refused.
    climbing[climbing.indexOf("--program") + 1] = "../bin/sh";
    EXPECT_FALSE(parse_applier_arguments(climbing, &error));
}

TEST_F(ApplierRun, SignedPackageIsAppliedAndTheNewVersionRestarts) {
    // The program is still running when the applier starts; it ends a moment later.
    QProcess program;
    program.start("sleep", {"0.5"});
    ASSERT_TRUE(program.waitForStarted());
    ApplyPlan p = plan_for(new_version());
    p.wait_pid = program.processId();
    // The clock starts when sleep is already running, so somewhat less than 500 ms may remain; the
    // check below therefore asks for 400.
    QElapsedTimer t;
    t.start();
    QProcess applier;
    applier.start(ORVU_APPLIER_PATH, applier_arguments(p));
    ASSERT_TRUE(applier.waitForStarted());
    // Reaps the ended child. Until then its process id still exists, and a check on that id would
    // find it.
    program.waitForFinished();
    ASSERT_TRUE(applier.waitForFinished(30000));
    EXPECT_EQ(applier.exitCode(), 0) << read_all(p.log_path).toStdString();
    EXPECT_GE(t.elapsed(), 400) << "waited for the program to end";

    EXPECT_EQ(wait_for_file(install + "/restarted.txt"), "1.0.13\n") << read_all(p.log_path).toStdString();
    EXPECT_EQ(read_all(install + "/assets/logo.png"), "new logo");
    EXPECT_EQ(read_all(install + "/assets/new.png"), "added");
    EXPECT_EQ(read_all(install + "/settings.json"), "{\"language\": \"tr\"}") << "files of the old install stay";
    EXPECT_TRUE(QFileInfo(install + "/orvu-player").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(work)) << "package and extract folder cleaned up";
    const QStringList leftovers = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // QDir::Name puts the capital O before the small i. The exact list also shows that no staging
    // or backup folder is left beside the install.
    EXPECT_EQ(leftovers, QStringList({"Orvu Player's folder", "iptv_update.log"}));
    const QString log = QString::fromUtf8(read_all(p.log_path));
    for (const char* line : {"Script baslatildi", "ZIP acildi", "Dosyalar kopyalandi", "Yeni EXE baslatiliyor", "Script bitti"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(ApplierRun, FailedApplyLeavesTheOldInstallWhole) {
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        bool sign;
    };
    std::vector<ZipEntry> climbing = new_version();
    // The first .. leaves the package's top folder, the second leaves the folder it is unpacked
    // into.
    climbing.push_back({"orvu-player-1.0.13-linux/../../escape", "x"});
    std::vector<ZipEntry> older = new_version();
    // The package is signed after this change, so a valid signature alone does not let a version
    // below the offered 1.0.13 through.
    older[1].data = "1.0.11\n";
    // Fails half-way through the staged copy: VERSION is a file in the old install.
    std::vector<ZipEntry> clash = new_version();
    clash.push_back({"orvu-player-1.0.13-linux/VERSION/inner", "x"});
    // Just the first row is unsigned; the others carry a valid signature, so they get past that
    // check and fail for their own reason.
    const std::vector<Row> rows = {
        {"unsigned", new_version(), false},
        {"an entry climbs out", climbing, true},
        {"older than offered", older, true},
        {"a copy fails midway", clash, true},
    };
    // Taken once for all rows: each failed run must leave the same files for the next one to start
    // from.
    const auto before = snapshot(install);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A file left from an earlier row would satisfy wait_for_file at once.
        QFile::remove(install + "/restarted.txt");
        const ApplyPlan p = plan_for(row.entries, row.sign);
        EXPECT_EQ(run_applier(p), 1);
        EXPECT_EQ(wait_for_file(install + "/restarted.txt"), "1.0.12\n") << "the old version restarts";
        // The probe writes into the install folder, so its file has to go before the snapshots are
        // compared.
        QFile::remove(install + "/restarted.txt");
        EXPECT_EQ(snapshot(install), before);
        EXPECT_FALSE(QFileInfo::exists(root.filePath("escape")));
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"Orvu Player's folder", "iptv_update.log"}));
        EXPECT_TRUE(QFileInfo::exists(p.package)) << "the package stays after a failure";
        EXPECT_TRUE(QString::fromUtf8(read_all(p.log_path)).contains("HATA: "));
    }
}

TEST_F(ApplierRun, CopyRetriesThenGivesUp) {
    // In-process run with the pauses counted: a source file that cannot be read
    // is tried 21 times, 300 ms apart, and the old install stays.
    ApplyPlan p = plan_for(new_version());
    std::vector<int> pauses;
    int starts = 0;
    ApplyHooks hooks;
    // Replaces the real sleep, so 20 pauses of 300 ms take no time and can be counted.
    hooks.pause = [&](int ms) { pauses.push_back(ms); };
    hooks.start = [&](const QString& program, const QString& dir) {
        ++starts;
        EXPECT_EQ(program, install + "/orvu-player");
        return true;
    };
    // A folder where the copy expects to read a file: every attempt fails.
    ASSERT_TRUE(QDir().mkpath(install + "/cache/locked"));
    ASSERT_TRUE(QFile::link("/proc/self/mem-not-there", install + "/cache/locked/dangling"));
    // Taken while logo.png is still readable; afterwards read_all would give empty bytes for it.
    const auto before = snapshot(install);
    QFile::setPermissions(install + "/assets/logo.png", QFile::Permissions());
    // Root ignores permission bits, so the test finds out by reading the file whether the copy can
    // fail at all.
    const bool root_user = read_all(install + "/assets/logo.png") == "old logo";
    const ApplyOutcome outcome = run_apply(p, hooks);
    // Readable again before the closing snapshot, which would otherwise differ from the first.
    QFile::setPermissions(install + "/assets/logo.png", QFile::ReadOwner | QFile::WriteOwner);
    if (root_user) {
        // As root every file is readable: the run goes through, the dangling link copied as a link.
        EXPECT_TRUE(outcome.applied) << outcome.error.toStdString();
        EXPECT_TRUE(QFileInfo(install + "/cache/locked/dangling").isSymLink());
        return;
    }
    EXPECT_FALSE(outcome.applied);
    // 21 attempts have 20 gaps between them, and no pause follows the last one.
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300), 20);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(snapshot(install), before);
}
