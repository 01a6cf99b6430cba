// The update window's download and apply steps: its status texts and
// buttons in each state, and the whole road from an offered update to the
// restarted new version against a loopback https peer and the real applier.
#include "services/update/update_dialog.h"
#include "core/background_run.h"
#include "core/i18n.h"

#include "services/update/applier/update_package.h"
#include "services/update/update_download.h"
#include "services/update/update_widgets.h"
#include "support/fake_http.h"
#include "support/file_bytes.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "support/zip_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeResponse;
using orvu::test::ZipEntry;
using K = ZipEntry::Kind;

using orvu::test::read_all;

namespace {

// Saves a picture of the window when ORVU_SHOT_DIR names a folder.
void shot(QWidget* w, const char* name) {
    // An unset variable reads as an empty string, so the calls spread over the tests do nothing in
    // a normal run.
    const QString dir = qEnvironmentVariable("ORVU_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// Members are built in the order they are declared, and that order matters: the certificate files
// are written into certs, and the https server needs them to start. Destruction runs the other
// way, so the server stops before its files are removed.
struct UpdateDialogTest : ::testing::Test {
    test::ScopedAppDir app;
    QTemporaryDir certs;
    orvu::test::TlsFiles tls = orvu::test::make_loopback_certificate(certs.path().toStdString());
    FakeHttpServer https{tls};
    // A fresh key pair for each test: the secret half signs in serve_package, and the public half
    // is given to the window in dialog().
    orvu::test::SigningKey key = orvu::test::make_signing_key();
    bool quit = false;

    std::unique_ptr<UpdateDialog> dialog(ordered_json manifest) {
        auto d = std::make_unique<UpdateDialog>(manifest);
        d->set_download_ca_file_for_tests(QString::fromStdString(tls.cert));
        d->set_public_key_for_tests(key.public_key);
        // The test process goes on running after the window asks to quit, so its own pid must not
        // be the one that the applier waits for.
        d->set_apply_wait_pid_for_tests(0);
        // Quitting only sets a flag and exiting does nothing; otherwise a successful update would
        // end the test program. The lambda uses the fixture, so the window must not outlive it.
        d->set_quit_function_for_tests([this] { quit = true; });
        d->set_exit_function_for_tests([] {});
        d->show();
        return d;
    }
    ordered_json manifest(const std::string& path, const QString& signature = {}) {
        ordered_json m = {{"version", "1.0.13"},
                          {"download_url", https.base_url() + path},
                          {"release_notes", {"Yeni oynatıcı", "Daha hızlı açılış"}},
                          {"mandatory", false}};
        // The key is left out entirely when there is no signature, which is how the tests make an
        // unsigned offer.
        if (!signature.isEmpty())
            m["signature"] = signature.toStdString();
        return m;
    }
    // A signed package of the stand-in program at version |version|; returns its signature.
    QString serve_package(const std::string& path, const QString& version, const QString& name = "orvu-1.0.13.zip") {
        const QString zip = certs.filePath(name);
        // The folder inside the package always says 1.0.13; only the VERSION file follows the
        // argument. The "older than offered" row therefore differs from a good package in that
        // file alone. The program entry carries mode 0755 because it has to be started after the
        // update.
        EXPECT_TRUE(orvu::test::write_zip(zip, {{"orvu-player-1.0.13-linux/orvu-player", read_all(ORVU_PROBE_PATH), K::File, 0755},
                                                {"orvu-player-1.0.13-linux/VERSION", (version + "\n").toUtf8()},
                                                {"orvu-player-1.0.13-linux/assets/new.png", "added"}}));
        FakeResponse r{200, read_all(zip).toStdString()};
        r.content_type = "application/zip";
        // The name in this header becomes the name of the saved file, which is how ApplyRefusals
        // turns the same kind of zip into a setup.exe.
        r.headers["Content-Disposition"] = "attachment; filename=\"" + name.toStdString() + "\"";
        https.set_response(path, r);
        // The signature covers the zip file whose bytes were just served, so it matches what the
        // window downloads.
        return orvu::test::sign_file(zip, key.secret_key);
    }
};

}  // namespace

TEST_F(UpdateDialogTest, ProgressTexts) {
    auto d = dialog(manifest("/pkg"));
    // A megabyte is 1048576 bytes here: 10800332 bytes show as 10.3 MB and 25375539 as 24.2 MB.
    // The text rounds 42.56 to 42.6 while the bar cuts it to 42; rounding there would give 43.
    d->show_download_progress_for_tests(10800332, 25375539, 42.56);
    EXPECT_EQ(d->status_lbl()->text(), "İndiriliyor: %42.6 (10.3 MB / 24.2 MB)");
    EXPECT_EQ(d->progress_bar()->value(), 42);
    // A total of 0 means that the size is unknown. The text then shows just the amount received,
    // 3.5 MB, and the bar stays at 0.
    d->show_download_progress_for_tests(3 * 1048576 + 524288, 0, 0.0);
    EXPECT_EQ(d->status_lbl()->text(), "İndiriliyor: 3.5 MB");
    EXPECT_EQ(d->progress_bar()->value(), 0);
}

TEST_F(UpdateDialogTest, WithoutAnAddressNothingStarts) {
    ordered_json m = manifest("/pkg");
    // Without the key there is no browser button either, and the click ends in an error text
    // before a thread is made, leaving the button ready.
    m.erase("download_url");
    auto d = dialog(m);
    EXPECT_EQ(d->browser_btn(), nullptr);
    d->download_btn()->click();
    EXPECT_EQ(d->status_lbl()->text(), "Hata: İndirme bağlantısı bulunamadı.");
    EXPECT_EQ(d->download_thread(), nullptr);
    EXPECT_TRUE(d->download_btn()->isEnabled());
}

TEST_F(UpdateDialogTest, AWebPageAnswerFailsAndTheDownloadCanStartAgain) {
    FakeResponse page{200, "<html>Virus scan warning</html>"};
    page.content_type = "text/html";
    https.set_response("/page", page);
    auto d = dialog(manifest("/page"));
    d->download_btn()->click();
    // Checked without letting the event loop run, so the window must lock the button within the
    // click itself. A quick second click then cannot start a second download.
    EXPECT_FALSE(d->download_btn()->isEnabled());
    EXPECT_EQ(d->download_btn()->text(), "İndiriliyor...");
    EXPECT_EQ(d->hero_icon()->state(), "downloading");
    ASSERT_TRUE(test::wait_until([&] { return d->status_lbl()->text().startsWith("İndirme başarısız: "); }))
        << d->status_lbl()->text().toStdString();
    shot(d.get(), "update-failed");
    EXPECT_TRUE(d->downloaded_file().isEmpty());
    EXPECT_TRUE(d->download_btn()->isEnabled());
    EXPECT_EQ(d->download_btn()->text(), "Güncellemeyi İndir");
    EXPECT_FALSE(d->status_lbl()->text().contains("İndirme tamamlandı"));

    // The same address now gives a real package. The window's manifest has no signature and the
    // download still completes, because the signature is asked for when applying, not when
    // downloading.
    const QString sig = serve_package("/page", "1.0.13");
    d->download_btn()->click();
    ASSERT_TRUE(test::wait_until([&] { return !d->downloaded_file().isEmpty(); }));
    // One request for each of the two clicks: a failure is not retried without the user.
    EXPECT_EQ(https.count("/page"), 2);
}

TEST_F(UpdateDialogTest, ApplyRefusals) {
    struct Row {
        const char* what;
        QString version;
        bool signed_ok;
        const char* name;
        const char* error_start;
    };
    // Each row spoils one thing. The first package has no signature, the second is signed but
    // holds 1.0.12 where 1.0.13 was offered, and the third is signed and up to date but named like
    // an installer, which leads to a different error text.
    const std::vector<Row> rows = {
        {"unsigned", "1.0.13", false, "orvu.zip", "Güncelleme başlatılamadı: "},
        {"older than offered", "1.0.12", true, "orvu.zip", "Güncelleme başlatılamadı: "},
        {"an installer", "1.0.13", true, "setup.exe", "Kurulum başlatılamadı: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = std::string("/") + row.name;
        const QString sig = serve_package(path, row.version, row.name);
        auto d = dialog(manifest(path, row.signed_ok ? sig : QString()));
        d->download_btn()->click();
        ASSERT_TRUE(test::wait_until([&] { return !d->downloaded_file().isEmpty(); })) << d->status_lbl()->text().toStdString();
        EXPECT_TRUE(d->downloaded_file().endsWith(row.name));
        // Noted before the click, because a refusal clears the path of the downloaded file.
        const QString folder = QFileInfo(d->downloaded_file()).absolutePath();
        // With a package at hand the same button applies it. The refusal is expected before the
        // click returns, so the checks below do not wait.
        d->download_btn()->click();
        EXPECT_TRUE(d->status_lbl()->text().startsWith(row.error_start)) << d->status_lbl()->text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "a refused package leaves no private folder behind";
        EXPECT_TRUE(d->download_btn()->isEnabled());
        // The package is gone, so the button offers the download again.
        EXPECT_TRUE(d->downloaded_file().isEmpty());
        EXPECT_EQ(d->download_btn()->text(), t(QStringLiteral("update_btn_download")));
        // Time for a delayed quit to show itself: a refused update must not close the program.
        QTest::qWait(900);
        EXPECT_FALSE(quit);
        // The offer to download again must also work, so the third click has to bring a new file.
        d->download_btn()->click();
        EXPECT_TRUE(test::wait_until([&] { return !d->downloaded_file().isEmpty(); })) << d->status_lbl()->text().toStdString();
    }
    auto d = dialog(manifest("/none"));
    // Nothing is downloaded here. The window is given the path of a file that does not exist, as
    // if it had been deleted between download and apply, and that case has its own message.
    d->set_downloaded_file_for_tests(app.file_path("gone.zip"));
    d->launch_update_and_quit();
    EXPECT_EQ(d->status_lbl()->text(), "Hata: Güncelleme dosyası bulunamadı.");
}

TEST_F(UpdateDialogTest, DownloadVerifyApplyAndRestart) {
    // The install folder: the stand-in program, its version and the applier beside it.
    ASSERT_TRUE(app.write_file("orvu-player", read_all(ORVU_PROBE_PATH)));
    QFile::setPermissions(app.file_path("orvu-player"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The installed copy starts at 1.0.12 and uses the same program file as the package, so the
    // VERSION file is what tells old from new afterwards.
    ASSERT_TRUE(app.write_file("VERSION", "1.0.12\n"));
    ASSERT_TRUE(QFile::copy(ORVU_APPLIER_PATH, app.file_path("orvu-update-applier")));
    QFile::setPermissions(app.file_path("orvu-update-applier"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString sig = serve_package("/orvu-1.0.13.zip", "1.0.13");
    auto d = dialog(manifest("/orvu-1.0.13.zip", sig));
    shot(d.get(), "update-offered");
    d->download_btn()->click();
    shot(d.get(), "update-downloading");
    ASSERT_TRUE(test::wait_until([&] { return !d->downloaded_file().isEmpty(); })) << d->status_lbl()->text().toStdString();
    EXPECT_EQ(d->status_lbl()->text(),
              "✓  İndirme tamamlandı. Aşağıdaki butona basarak güncellemeyi uygulayabilirsiniz.");
    EXPECT_EQ(d->download_btn()->text(), "🔄  Güncelle ve Yeniden Başlat");
    EXPECT_EQ(d->hero_icon()->state(), "completed");
    EXPECT_EQ(d->progress_bar()->value(), 100);
    EXPECT_FALSE(d->browser_btn()->isVisible());
    // The package must wait in a private folder, since it is going to be unpacked and run.
    EXPECT_TRUE(is_private_dir(QFileInfo(d->downloaded_file()).absolutePath()));
    shot(d.get(), "update-downloaded");

    // The second click applies the package. Status and button change within the click, while the
    // quit is waited for below.
    d->download_btn()->click();
    EXPECT_EQ(d->status_lbl()->text(), "Güncelleme başlatılıyor, uygulama kapatılıyor...");
    EXPECT_FALSE(d->download_btn()->isEnabled());
    shot(d.get(), "update-applying");
    ASSERT_TRUE(test::wait_until([&] { return quit; }, 3000));
    // The applier works on after the quit was asked for, and it has to replace the files and start
    // the program first, hence the much longer limit.
    ASSERT_TRUE(test::wait_until([&] { return QFileInfo::exists(app.file_path("restarted.txt")); }, 20000));
    // The folder began with 1.0.12, so this text can come only from the package. The picture
    // checked next was not in the folder at all before the update.
    EXPECT_EQ(app.read_file("restarted.txt"), "1.0.13\n");
    EXPECT_EQ(app.read_file("assets/new.png"), "added");
    // The package brings no applier, so the installed one must survive the update and stay able to
    // run the next one.
    EXPECT_TRUE(QFileInfo(app.file_path("orvu-update-applier")).isExecutable());
}

// The window closed (and gone) while its download still runs: the download
// is cancelled and ends, nothing reaches the gone window, and no background
// work is left.
TEST_F(UpdateDialogTest, ClosingWhileTheDownloadRunsEndsCleanly) {
    // 65536 bytes in chunks of 16 make 4096 chunks, and at 50 ms each the answer takes over 200
    // seconds. It cannot finish within the waits below, so the download can end in time only by
    // being cancelled.
    FakeResponse slow{200, std::string(64 * 1024, 'x')};
    slow.chunked = true;
    slow.chunk_bytes = 16;
    slow.chunk_interval_ms = 50;
    https.set_response("/slow", slow);
    // The pointer turns null when the thread object is deleted, so the test can watch its end
    // without owning it.
    QPointer<UpdateDownloadThread> download;
    {
        auto d = dialog(manifest("/slow"));
        d->download_btn()->click();
        download = d->download_thread();
        ASSERT_FALSE(download.isNull());
        // The request must have reached the server before the window closes; otherwise the test
        // could close it before the transfer is under way.
        ASSERT_TRUE(test::wait_until([&] { return https.count("/slow") == 1; }));
        EXPECT_TRUE(download->is_running());
    }  // the window goes with its download under way
    EXPECT_TRUE(test::wait_until([&] { return download.isNull(); }));
    EXPECT_TRUE(wait_for_background_work(30000));
    EXPECT_EQ(background_work_running(), 0);
}
