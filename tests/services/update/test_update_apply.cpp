// The applier program on a temporary install folder: a signed package is
// applied and the (stand-in) program restarted in its new version; a package
// that fails leaves the old install whole and the old version restarted.
#include "services/update/applier/update_apply.h"
#include "services/update/applier/update_package.h"
#include "support/file_bytes.h"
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

#include <csignal>
#include <sys/resource.h>

using namespace orvu;
using orvu::test::ZipEntry;
using K = ZipEntry::Kind;

using orvu::test::read_all;

namespace {

// Tests the update applier in two ways: as a separate process, judged by exit code, log and the
// files left on disk, and in-process through run_apply with hooks in place of the pauses, the
// program start and the progress window. RecordingView puts what the window is told into one
// ordered list, which the tests cut into phases at the status lines. Times in those tests are the
// milliseconds asked for, not time that passed. ApplierRun prepares a 1.0.12 install, and plan_for
// builds and signs the package for each run, making a new work folder when an earlier run has
// removed the old one.
bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file under |dir| with its bytes.
std::map<QString, QByteArray> snapshot(const QString& dir) {
    // Relative paths as keys let two snapshots of the same folder be compared with ==. Only file
    // contents count, so a changed permission goes unseen.
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[QDir(dir).relativeFilePath(p)] = read_all(p);
    }
    return out;
}

// Polls every 20 ms because the restarted program may still be running when the applier has ended.
// The probe renames its finished file into place, so no half-written text is read. After the time
// limit the result is empty and the caller's comparison fails.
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

// Records what the applier shows; its pumps take no time.
struct RecordingView final : UpdateProgressView {
    // Start is not a call of the view: the tests' start hooks add it, so the program start can be
    // placed in order among the window's events.
    enum Kind { Title, Sub, Status, Size, Progress, State, Pumping, Start };
    // Text events leave value at 0 and number events leave text empty, so one list can hold both.
    struct Event {
        Kind kind;
        QString text;
        double value = 0;
    };
    std::vector<Event> events;
    int pumps = 0;

    void SetTitle(const QString& t) override { events.push_back({Title, t}); }
    void SetSub(const QString& t) override { events.push_back({Sub, t}); }
    void SetStatus(const QString& t) override { events.push_back({Status, t}); }
    void SetSizeText(const QString& t) override { events.push_back({Size, t}); }
    void SetProgress(double p) override { events.push_back({Progress, {}, p}); }
    void SetState(int s) override { events.push_back({State, {}, double(s)}); }
    // Pumps are only counted. As events they would come between the entries that the tests expect
    // next to each other, such as the last pumping and the start.
    void Pump() override { ++pumps; }
    // Returns at once and notes the time asked for, so a wait can be summed up exactly without the
    // test taking that long.
    void PumpFor(int ms) override { events.push_back({Pumping, {}, double(ms)}); }

    // The index of the status line |text| (events.size() when never shown).
    size_t status_at(const QString& text) const {
        // The first match counts. The fallback of events.size() works as an end index too, so a
        // range up to a line that was never shown covers the whole list.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == Status && events[i].text == text)
                return i;
        return events.size();
    }
    // Takes the half-open range from |from| up to but not including |to|, cut to the list's
    // length; SIZE_MAX therefore means up to the end. Order is kept, which the sorted, first and
    // last value checks rely on.
    std::vector<double> values(Kind kind, size_t from = 0, size_t to = SIZE_MAX) const {
        std::vector<double> out;
        for (size_t i = from; i < std::min(to, events.size()); ++i)
            if (events[i].kind == kind)
                out.push_back(events[i].value);
        return out;
    }
    // Same range rule as values(), for the events that carry text.
    QStringList texts(Kind kind, size_t from = 0, size_t to = SIZE_MAX) const {
        QStringList out;
        for (size_t i = from; i < std::min(to, events.size()); ++i)
            if (events[i].kind == kind)
                out << events[i].text;
        return out;
    }
};

// These five lines are matched whole, including the single ellipsis character, and also serve as
// the marks between phases. A changed wording in the applier has to be changed here too.
const QString WAITING = QStringLiteral("Uygulama kapanışı bekleniyor…");
const QString OPENING = QStringLiteral("Güncelleme dosyası açılıyor…");
const QString COPYING = QStringLiteral("Dosyalar kopyalanıyor…");
const QString CLEANING = QStringLiteral("Temizleniyor…");
const QString STARTING = QStringLiteral("Yeni sürüm başlatılıyor…");

// A xorshift generator with a fixed seed, so each run gets the same bytes. The state starts
// non-zero and so never becomes zero, and the low 8 bits of each step give a byte. Such data
// hardly compresses.
QByteArray noise(int size) {
    QByteArray out(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// Fixture with a fresh install, key pair and work folder for each test. The work folder is kept
// apart from |root|, so listing |root| shows just what the applier leaves beside the install.
struct ApplierRun : ::testing::Test {
    QTemporaryDir root;
    QString install;
    QString work;
    orvu::test::SigningKey key = orvu::test::make_signing_key();
    // Read while the fixture is constructed; a missing probe program gives empty bytes, which
    // SetUp turns into a failure before anything is run.
    QByteArray probe = read_all(ORVU_PROBE_PATH);

    void SetUp() override {
        ASSERT_FALSE(probe.isEmpty());
        install = root.filePath("Orvu Player's folder");  // a space and a quote in the path
        ASSERT_TRUE(write_file(install + "/orvu-player", probe));
        // The written file has no execute bit of its own, and the old version must be startable
        // after a failed update.
        QFile::setPermissions(install + "/orvu-player", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(write_file(install + "/VERSION", "1.0.12\n"));
        ASSERT_TRUE(write_file(install + "/assets/logo.png", "old logo"));
        // Not part of the new package, so it shows whether the user's own files outlive an update.
        ASSERT_TRUE(write_file(install + "/settings.json", "{\"language\": \"tr\"}"));
        work = make_private_update_dir();
        ASSERT_FALSE(work.isEmpty());
    }
    void TearDown() override { QDir(work).removeRecursively(); }

    std::vector<ZipEntry> new_version() const {
        // The binary is the same as the installed one; the VERSION text tells the two apart. Tests
        // change VERSION through index 1, so the order of the first two entries matters.
        return {{"orvu-player-1.0.13-linux/orvu-player", probe, K::File, 0755},
                {"orvu-player-1.0.13-linux/VERSION", "1.0.13\n"},
                {"orvu-player-1.0.13-linux/assets/logo.png", "new logo"},
                {"orvu-player-1.0.13-linux/assets/new.png", "added"}};
    }
    // Can be called several times in one test, once for each row.
    ApplyPlan plan_for(const std::vector<ZipEntry>& entries, bool sign = true) {
        // A failed run takes its private folder with it: the next plan gets a new one.
        if (!QFileInfo::exists(work)) work = make_private_update_dir();
        ApplyPlan p;
        p.package = QDir(work).filePath("orvu.zip");
        EXPECT_TRUE(orvu::test::write_zip(p.package, entries));
        // Signed only after the zip is written, as the signature is made from the file's bytes.
        // Any later change to the package needs a new signature.
        p.signature = sign ? orvu::test::sign_file(p.package, key.secret_key) : QString();
        p.public_key = QString::fromLatin1(key.public_key.toBase64());
        p.offered_version = "1.0.13";
        p.install_dir = install;
        p.work_dir = work;
        // Outside the work folder, so the log can be read after that folder is gone.
        p.log_path = root.filePath("iptv_update.log");
        // Keeps runs of the real program short on failure; tests that check this pause set their
        // own value.
        p.fail_pause_ms = 20;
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
    // One unknown option spoils the whole command line, even with known ones before it.
    EXPECT_FALSE(parse_applier_arguments({"--package", "x", "--evil"}, &error));
    QStringList climbing = applier_arguments(p);
    // The value after --program is swapped for a path that leads out of the install folder, which
    // must be refused.
    climbing[climbing.indexOf("--program") + 1] = "../bin/sh";
    EXPECT_FALSE(parse_applier_arguments(climbing, &error));
}

TEST_F(ApplierRun, SignedPackageIsAppliedAndTheNewVersionRestarts) {
    // The program is still running when the applier starts; it ends a moment later.
    QProcess program;
    // Stands for the running program. Its process id goes into the plan, so the applier has
    // something to wait for.
    program.start("sleep", {"0.5"});
    ASSERT_TRUE(program.waitForStarted());
    ApplyPlan p = plan_for(new_version());
    p.wait_pid = program.processId();
    QElapsedTimer t;
    t.start();
    QProcess applier;
    applier.start(ORVU_APPLIER_PATH, applier_arguments(p));
    ASSERT_TRUE(applier.waitForStarted());
    // Collects the ended child; an uncollected one keeps its process id, and the applier could go
    // on finding it.
    program.waitForFinished();
    ASSERT_TRUE(applier.waitForFinished(30000));
    EXPECT_EQ(applier.exitCode(), 0) << read_all(p.log_path).toStdString();
    // The clock starts after sleep does, so the bound lies 100 ms under its half second.
    EXPECT_GE(t.elapsed(), 400) << "waited for the program to end";

    // Proves two things at once: the program was started, and the new VERSION was already in place
    // when it ran.
    EXPECT_EQ(wait_for_file(install + "/restarted.txt"), "1.0.13\n") << read_all(p.log_path).toStdString();
    EXPECT_EQ(read_all(install + "/assets/logo.png"), "new logo");
    EXPECT_EQ(read_all(install + "/assets/new.png"), "added");
    EXPECT_EQ(read_all(install + "/settings.json"), "{\"language\": \"tr\"}") << "files of the old install stay";
    EXPECT_TRUE(QFileInfo(install + "/orvu-player").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(work)) << "package and extract folder cleaned up";
    const QStringList leftovers = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Sorted by name with capitals first. A staging or backup folder left beside the install would
    // show up here.
    EXPECT_EQ(leftovers, QStringList({"Orvu Player's folder", "iptv_update.log"}));
    const QString log = QString::fromUtf8(read_all(p.log_path));
    for (const char* line : {"Script baslatildi", "ZIP acildi", "Dosyalar kopyalandi", "Yeni EXE baslatiliyor", "Script bitti"})
        EXPECT_TRUE(log.contains(line)) << line;
    // The window's log line is only asked for when the tests themselves have an X display.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        EXPECT_TRUE(log.contains("Pencere gosterildi")) << log.toStdString();
    }
    // The waiting line is a status text, so the status reaches the log as well. indexOf gives -1
    // for a missing text; the loop above has already made sure that the start line is there.
    EXPECT_TRUE(log.indexOf("Script baslatildi") < log.indexOf("Uygulama kapanışı bekleniyor…"));
    EXPECT_TRUE(log.indexOf("Yeni EXE baslatiliyor") < log.indexOf("Script bitti"));
}

TEST_F(ApplierRun, WithoutAUsableDisplayTheUpdateRunsSilently) {
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, const char*>> env;  // null value: unset
    };
    // Covers both variables being unset as well as each of them naming a display that nobody
    // serves; a set variable does not mean that a window can open.
    const std::vector<Row> rows = {
        {"no display at all", {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}},
        {"a display that does not answer", {{"DISPLAY", ":7391"}, {"WAYLAND_DISPLAY", nullptr}}},
        {"a Wayland name without a server", {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", "orvu-none-0"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(install + "/restarted.txt");
        // Without this, lines of an earlier row could answer the log checks of this one.
        QFile::remove(root.filePath("iptv_update.log"));
        QDir(work).removeRecursively();
        work = make_private_update_dir();
        const ApplyPlan p = plan_for(new_version());
        // Starts from the tests' own environment, so that just the display variables differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : row.env) {
            if (value)
                env.insert(name, value);
            else
                env.remove(name);
        }
        QProcess applier;
        applier.setProcessEnvironment(env);
        applier.start(ORVU_APPLIER_PATH, applier_arguments(p));
        ASSERT_TRUE(applier.waitForFinished(30000));
        const QString log = QString::fromUtf8(read_all(p.log_path));
        // A Qt GUI application that finds no usable platform aborts the process. A normal exit
        // shows that the applier got past this without a window.
        EXPECT_EQ(applier.exitStatus(), QProcess::NormalExit) << "Qt never aborts for want of a display";
        EXPECT_EQ(applier.exitCode(), 0) << log.toStdString();
        EXPECT_TRUE(log.contains("Arayuz olusturulamadi (sessiz guncelleme): ")) << log.toStdString();
        EXPECT_FALSE(log.contains("Pencere gosterildi"));
        EXPECT_EQ(wait_for_file(install + "/restarted.txt"), "1.0.13\n");
        // Back to the old version for the next row.
        ASSERT_TRUE(write_file(install + "/VERSION", "1.0.12\n"));
    }
}

TEST_F(ApplierRun, WindowFollowsTheApplyStepByStep) {
    std::vector<ZipEntry> entries = new_version();
    // Large enough for several progress steps: 700,000 bytes are 5 full blocks of 131,072 and a
    // rest.
    entries.push_back({"orvu-player-1.0.13-linux/share/data.bin", noise(700000)});
    // This file is in the old install but not in the package. It still has to go through the
    // staged copy and so adds to the bytes of the copy phase, but not to those of the unpacking.
    ASSERT_TRUE(write_file(install + "/share/old.bin", noise(400000)));
    qint64 unpacked = 0;
    for (const ZipEntry& e : entries)
        unpacked += e.data.size();
    ApplyPlan p = plan_for(entries);
    RecordingView view;
    ApplyHooks hooks;
    hooks.view = &view;
    // With a view set, waiting has to go through PumpFor, or the window would stand still; a call
    // of this hook is a failure.
    hooks.pause = [](int ms) { ADD_FAILURE() << "a silent pause of " << ms << " ms with a window"; };
    hooks.start = [&](const QString&, const QString&) {
        view.events.push_back({RecordingView::Start});
        return true;
    };
    const ApplyOutcome outcome = run_apply(p, hooks);
    ASSERT_TRUE(outcome.applied) << outcome.error.toStdString();

    EXPECT_EQ(view.texts(RecordingView::Status), QStringList({WAITING, OPENING, COPYING, CLEANING, STARTING}));
    // The events between two of these indices belong to one phase.
    const size_t opening = view.status_at(OPENING), copying = view.status_at(COPYING), cleaning = view.status_at(CLEANING);
    // Waiting: pumped for 1.5 s, the program being gone already.
    double waited = 0;
    // Adds up the steps asked for before the opening line. The upper bound below leaves less than
    // 50 ms for the last step to run over.
    for (double ms : view.values(RecordingView::Pumping, 0, opening))
        waited += ms;
    EXPECT_GE(waited, 1500);
    EXPECT_LT(waited, 1550);
    EXPECT_TRUE(view.values(RecordingView::Progress, 0, opening).empty()) << "no bar while waiting";

    const std::vector<double> all = view.values(RecordingView::Progress);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "the bar never goes back";
    const std::vector<double> unpacking = view.values(RecordingView::Progress, opening, copying);
    ASSERT_FALSE(unpacking.empty());
    // Unpacking owns the stretch of the bar from 3 to 50, and copying the one from above 50 to 98.
    EXPECT_EQ(unpacking.front(), 3);
    EXPECT_EQ(unpacking.back(), 50);
    // The number of full blocks plus 2. The 700,000 byte file alone would ask for 5 + 2 = 7 steps;
    // the probe and the small files count in the sum as well.
    EXPECT_GE(unpacking.size(), size_t(unpacked / 131072 + 2)) << "one step per block";
    for (double v : unpacking)
        EXPECT_TRUE(v >= 3 && v <= 50) << v;
    EXPECT_EQ(view.texts(RecordingView::Size, opening, copying).last(), update_size_text(unpacked, unpacked));

    const std::vector<double> copies = view.values(RecordingView::Progress, copying, cleaning);
    ASSERT_FALSE(copies.empty());
    EXPECT_GT(copies.front(), 50);
    EXPECT_EQ(copies.back(), 98);
    for (double v : copies)
        EXPECT_TRUE(v > 50 && v <= 98) << v;
    // The staged tree: the old install (with the 400 kB file) and the new files (with the 700 kB one).
    const QString copy_total = view.texts(RecordingView::Size, copying, cleaning).last();
    // The text has the form "done / total"; equal halves mean that the copied bytes end exactly at
    // the total counted.
    EXPECT_EQ(copy_total.section(" / ", 0, 0), copy_total.section(" / ", 1, 1));
    // 1,100,000 / 262,144 gives 4 in whole numbers, a lower bound that leaves out the probe and
    // the small files.
    EXPECT_GE(copies.size(), size_t((400000 + 700000) / 262144));

    // Done: green, full, texts changed, 1.1 s of pumping, then the start.
    const auto& ev = view.events;
    // Checked first because the lines below index from the end of the list.
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev.back().kind, RecordingView::Start);
    EXPECT_EQ(ev[ev.size() - 2].kind, RecordingView::Pumping);
    EXPECT_EQ(ev[ev.size() - 2].value, 1100);
    // Exactly one state change in the whole run, to 1 for success.
    EXPECT_EQ(view.values(RecordingView::State), std::vector<double>({1}));
    EXPECT_EQ(view.texts(RecordingView::Title), QStringList({"Güncelleme tamamlandı!"}));
    EXPECT_EQ(view.texts(RecordingView::Sub), QStringList({"Yeni sürüm hazır"}));
    EXPECT_EQ(view.texts(RecordingView::Size, cleaning).last(), "");
    // The one pumping left after the copy began is the closing 1,100 ms; each retry would have
    // added another of 300.
    EXPECT_TRUE(view.values(RecordingView::Pumping, copying).size() == 1) << "no retries";
    // The window is also pumped apart from the bar's steps, so it stays responsive between them.
    EXPECT_GT(view.pumps, int(all.size()));
}

TEST_F(ApplierRun, WaitWithAWindowLastsAtLeastTheMinimumAndAtMostTheLimit) {
    QProcess alive;
    // Outlives the short waits below, so the second row ends by its limit and not because the
    // program went away.
    alive.start("sleep", {"30"});
    ASSERT_TRUE(alive.waitForStarted());
    struct Row {
        const char* what;
        qint64 pid;
        int wait_ms;
        double least, most;
    };
    // A process id of 0 means that there is nothing to wait for, yet the window stays for 1,500
    // ms. A running program stretches this to the limit of 2,000. A limit of 600 wins over the
    // minimum.
    const Row rows[] = {
        {"program already gone", 0, 25000, 1500, 1540},
        {"program still running", alive.processId(), 2000, 2000, 2040},
        {"a limit under the minimum", 0, 600, 600, 640},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ApplyPlan p = plan_for(new_version(), false);  // fails right after the wait
        p.wait_pid = row.pid;
        p.wait_ms = row.wait_ms;
        RecordingView view;
        ApplyHooks hooks;
        hooks.view = &view;
        hooks.start = [](const QString&, const QString&) { return true; };
        run_apply(p, hooks);
        double waited = 0;
        // Should the opening line never be shown, the sum runs to the end of the list and takes in
        // the 20 ms failure pause too; the 40 ms of slack cover that.
        for (double ms : view.values(RecordingView::Pumping, 0, view.status_at(OPENING)))
            waited += ms;
        EXPECT_GE(waited, row.least);
        EXPECT_LE(waited, row.most);
    }
    alive.kill();
    alive.waitForFinished();
}

TEST_F(ApplierRun, FailureTurnsTheWindowRed) {
    std::vector<ZipEntry> clash = new_version();
    clash.push_back({"orvu-player-1.0.13-linux/VERSION/inner", "x"});
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        bool sign;
        // Just the signature error has a fixed text here; the message of a failed extraction is
        // compared only with what the window shows.
        QString error;  // "" : whatever the reason
        bool unpacked_some;
    };
    // VERSION is a file, and then a folder: the last entry cannot be written.
    const std::vector<Row> rows = {
        {"unsigned", new_version(), false, "paketin imzası yok ya da bozuk", false},
        {"the extraction fails midway", clash, true, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ApplyPlan p = plan_for(row.entries, row.sign);
        // Costs no time, as the recording view returns at once; the value just has to be
        // recognisable in the events.
        p.fail_pause_ms = 6000;
        RecordingView view;
        ApplyHooks hooks;
        hooks.view = &view;
        hooks.start = [&](const QString& program, const QString&) {
            EXPECT_EQ(program, install + "/orvu-player");
            view.events.push_back({RecordingView::Start});
            return true;
        };
        const ApplyOutcome outcome = run_apply(p, hooks);
        EXPECT_FALSE(outcome.applied);
        EXPECT_TRUE(outcome.restarted) << "the old version comes back";
        if (!row.error.isEmpty()) {
            EXPECT_EQ(outcome.error, row.error);
        }
        // One state change, to 2 for failure; it must not pass through the success state first.
        EXPECT_EQ(view.values(RecordingView::State), std::vector<double>({2}));
        EXPECT_EQ(view.texts(RecordingView::Title), QStringList({"Güncelleme başarısız!"}));
        EXPECT_EQ(view.texts(RecordingView::Sub), QStringList({"Mevcut sürüm değiştirilmedi veya kısmen güncellendi"}));
        EXPECT_EQ(view.texts(RecordingView::Status).last(), "Hata: " + outcome.error);
        // The unsigned package may fail before any size is shown, so both no size text and a
        // cleared one are accepted.
        EXPECT_EQ(view.texts(RecordingView::Size).isEmpty() ? QString() : view.texts(RecordingView::Size).last(), "");
        const auto& ev = view.events;
        ASSERT_GE(ev.size(), 2u);
        EXPECT_EQ(ev[ev.size() - 2].kind, RecordingView::Pumping);
        EXPECT_EQ(ev[ev.size() - 2].value, 6000) << "the failure stays in sight before the old version starts";
        EXPECT_EQ(ev.back().kind, RecordingView::Start);
        const std::vector<double> progress = view.values(RecordingView::Progress);
        // True only when the bar stopped inside the unpacking stretch. The unsigned package must
        // not get past 3, while the clashing one stops above 3 and at 50 at most.
        EXPECT_EQ(!progress.empty() && progress.back() > 3 && progress.back() <= 50, row.unpacked_some)
            << outcome.error.toStdString();
    }
}

// Without a view the waits go through the pause hook. The last one shows how the run ended: 1,000
// ms before the new version starts, or the plan's fail_pause_ms after a failure.
TEST_F(ApplierRun, SilentFormPausesInsteadOfPumping) {
    struct Row {
        const char* what;
        bool sign;
        int last_pause;
    };
    const Row rows[] = {{"applied", true, 1000}, {"failed", false, 6000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(work).removeRecursively();
        work = make_private_update_dir();
        ApplyPlan p = plan_for(new_version(), row.sign);
        p.fail_pause_ms = 6000;
        std::vector<int> pauses;
        ApplyHooks hooks;
        hooks.pause = [&](int ms) { pauses.push_back(ms); };
        hooks.start = [](const QString&, const QString&) { return true; };
        run_apply(p, hooks);
        // Calling back() on an empty vector is undefined, so the test stops here if no pause was
        // made.
        ASSERT_FALSE(pauses.empty());
        EXPECT_EQ(pauses.back(), row.last_pause);
        // The applied row leaves 1.0.13 behind; the next row starts from the old version again.
        ASSERT_TRUE(write_file(install + "/VERSION", "1.0.12\n"));
    }
}

// A file whose copy breaks off midway (writes past a size limit fail, even
// for root) is tried 21 times, 300 ms apart, the bar going back to where the
// file began before each new attempt; the old install stays.
TEST_F(ApplierRun, CopyRetriesSetTheBarBackAndPumpWithAWindow) {
    // Half a million bytes above the size limit set below, while the probe is half a million under
    // it. So big.bin breaks off in its middle and the other files still fit.
    const int big = probe.size() + 1000000;
    ASSERT_TRUE(write_file(install + "/share/big.bin", noise(big)));
    const auto before = snapshot(install);
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "with a window" : "silent");
        ApplyPlan p = plan_for(new_version());
        RecordingView view;
        std::vector<int> pauses;
        ApplyHooks hooks;
        // A null view selects the silent form.
        hooks.view = window ? &view : nullptr;
        hooks.pause = [&](int ms) { pauses.push_back(ms); };
        hooks.start = [](const QString&, const QString&) { return true; };

        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        struct rlimit limit = old_limit;
        // Lowers only the soft limit. The hard one stays, so the process may raise the limit again
        // afterwards without special rights.
        limit.rlim_cur = static_cast<rlim_t>(probe.size() + 500000);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the copy can handle, so it has to be set before the
        // limit.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const ApplyOutcome outcome = run_apply(p, hooks);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        // Limit and handler are put back before the checks, so that a failing check cannot leave
        // the rest of the test program restricted.
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(outcome.applied);
        EXPECT_TRUE(outcome.error.contains("big.bin")) << outcome.error.toStdString();
        EXPECT_EQ(snapshot(install), before);
        if (!window) {
            EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300), 20);
            continue;
        }
        EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300), 0) << "with a window the waits pump";
        // Each retry: the bar had moved into the file, goes back to its start, then 300 ms of pumping.
        std::vector<double> set_back;
        const auto& ev = view.events;
        for (size_t i = 0; i < ev.size(); ++i) {
            // A pumping of exactly 300 ms marks one retry; the waits at the start and the end have
            // other lengths.
            if (ev[i].kind != RecordingView::Pumping || ev[i].value != 300)
                continue;
            std::vector<double> seen;
            // Walks back from the retry to the last two bar values. The decrement sits in the
            // condition because j is unsigned and could not go below 0.
            for (size_t j = i; j-- > 0 && seen.size() < 2;)
                if (ev[j].kind == RecordingView::Progress)
                    seen.push_back(ev[j].value);
            ASSERT_EQ(seen.size(), 2u);
            // seen[0] is the newer value, the one set back to; seen[1] is how far the bar had come
            // within the file.
            EXPECT_LT(seen[0], seen[1]);
            set_back.push_back(seen[0]);
        }
        // One for each gap between 21 attempts.
        ASSERT_EQ(set_back.size(), 20u);
        // Each attempt starts from the same point, so bytes of a broken attempt are not counted
        // twice.
        EXPECT_TRUE(std::all_of(set_back.begin(), set_back.end(), [&](double v) { return v == set_back[0]; }));
        EXPECT_GT(set_back[0], 50);
        EXPECT_EQ(view.values(RecordingView::State), std::vector<double>({2}));
    }
}

TEST_F(ApplierRun, FailedApplyLeavesTheOldInstallWhole) {
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        bool sign;
        // Null for rows whose package stays as write_zip made it.
        const char* inflates = nullptr;  // an entry that declares 1,000 bytes and inflates past them
    };
    std::vector<ZipEntry> bomb = new_version();
    // 4 << 20 is 4,194,304 zero bytes, which compress to very little and unpack to far more than
    // the 1,000 declared below.
    bomb.push_back({"orvu-player-1.0.13-linux/big.bin", QByteArray(4 << 20, '\0')});
    std::vector<ZipEntry> climbing = new_version();
    climbing.push_back({"orvu-player-1.0.13-linux/../../escape", "x"});
    std::vector<ZipEntry> older = new_version();
    // Signed like the others, so the refusal has to come from comparing 1.0.11 with the offered
    // 1.0.13.
    older[1].data = "1.0.11\n";
    // Fails half-way through the extraction: VERSION is a file, then a folder.
    std::vector<ZipEntry> clash = new_version();
    clash.push_back({"orvu-player-1.0.13-linux/VERSION/inner", "x"});
    const std::vector<Row> rows = {
        {"unsigned", new_version(), false},
        {"an entry climbs out", climbing, true},
        {"older than offered", older, true},
        {"a copy fails midway", clash, true},
        {"an entry inflates past its declared size", bomb, true, "orvu-player-1.0.13-linux/big.bin"},
    };
    // One snapshot serves all rows, so damage done by one row also shows in those after it.
    const auto before = snapshot(install);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(install + "/restarted.txt");
        ApplyPlan p = plan_for(row.entries, row.sign);
        if (row.inflates) {
            // Patching the zip breaks the signature made by plan_for. Without signing again the
            // row would fail on the signature and never reach the size check.
            ASSERT_TRUE(orvu::test::set_declared_size(p.package, row.inflates, 1000));
            p.signature = orvu::test::sign_file(p.package, key.secret_key);  // signed as it is
        }
        // No program is running here, so the short limit just cuts the minimum wait of the window.
        p.wait_ms = 100;
        EXPECT_EQ(run_applier(p), 1);
        EXPECT_EQ(wait_for_file(install + "/restarted.txt"), "1.0.12\n") << "the old version restarts";
        // Written by the probe into the install itself, so it would make the snapshots differ.
        QFile::remove(install + "/restarted.txt");
        EXPECT_EQ(snapshot(install), before);
        EXPECT_FALSE(QFileInfo::exists(root.filePath("escape")));
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"Orvu Player's folder", "iptv_update.log"}));
        EXPECT_FALSE(QFileInfo::exists(work)) << "nothing of the failed update stays: package, extract, folder";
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
    // Counts the pauses instead of sleeping; 20 of them would take 6 seconds.
    hooks.pause = [&](int ms) { pauses.push_back(ms); };
    hooks.start = [&](const QString& program, const QString& dir) {
        ++starts;
        EXPECT_EQ(program, install + "/orvu-player");
        return true;
    };
    // A folder where the copy expects to read a file: every attempt fails.
    ASSERT_TRUE(QDir().mkpath(install + "/cache/locked"));
    ASSERT_TRUE(QFile::link("/proc/self/mem-not-there", install + "/cache/locked/dangling"));
    // Must come before the permissions are taken away, as read_all gives empty bytes for a file it
    // cannot open.
    const auto before = snapshot(install);
    QFile::setPermissions(install + "/assets/logo.png", QFile::Permissions());
    // Permission bits do not stop root. Reading the file tells directly which of the two outcomes
    // to expect.
    const bool root_user = read_all(install + "/assets/logo.png") == "old logo";
    const ApplyOutcome outcome = run_apply(p, hooks);
    // Given back at once, so the closing snapshot can read the file again.
    QFile::setPermissions(install + "/assets/logo.png", QFile::ReadOwner | QFile::WriteOwner);
    if (root_user) {
        // As root every file is readable: the run goes through, the dangling link copied as a link.
        EXPECT_TRUE(outcome.applied) << outcome.error.toStdString();
        EXPECT_TRUE(QFileInfo(install + "/cache/locked/dangling").isSymLink());
        return;
    }
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 300), 20);
    // The one start is that of the old version after the copy has given up; the hook checks its
    // path.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(snapshot(install), before);
}
