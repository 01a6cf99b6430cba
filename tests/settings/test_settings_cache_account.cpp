// The image-cache page (measuring, clearing, workers that outlive the window)
// and the provider-account page (header, tiles, background refresh).
#include "settings_fixture.h"

#include "core/api.h"
#include "core/i18n.h"
#include "settings/cache_workers.h"
#include "settings/settings_controls.h"
#include "support/fake_panel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace orvu;
using orvu::test::SettingsTest;
using orvu::test::wait_until;

namespace {

using Dialog = ModernSettingsDialog;

bool write_bytes(const QString& path, int size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
}

// Holds every cache worker at the start of its run until released. The
// state lives as long as the hook's last copy: a worker let through still
// needs the mutex on its way out, after the gate itself may be gone.
class WorkerGate {
public:
    WorkerGate() : _s(std::make_shared<State>()) {
        set_cache_worker_hook_for_tests([s = _s] {
            std::unique_lock<std::mutex> lock(s->m);
            ++s->entered;
            s->cv.wait(lock, [&] { return s->open; });
        });
    }
    ~WorkerGate() {
        open();
        set_cache_worker_hook_for_tests({});
    }
    void open() {
        std::lock_guard<std::mutex> lock(_s->m);
        _s->open = true;
        _s->cv.notify_all();
    }
    int entered_count() {
        std::lock_guard<std::mutex> lock(_s->m);
        return _s->entered;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        int entered = 0;
    };
    std::shared_ptr<State> _s;
};

}  // namespace

TEST_F(SettingsTest, CachePageMeasuresAndClears) {
    const QString folder = Dialog::cache_folder();
    ASSERT_TRUE(write_bytes(folder + QStringLiteral("/a.png"), 2048));
    ASSERT_TRUE(write_bytes(folder + QStringLiteral("/x/b.png"), 1024));
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_CACHE);
    // Opening on page 7 starts one measurement only.
    EXPECT_EQ(d->cache_calc_starts(), 1);
    ASSERT_TRUE(wait_until([&] { return d->cache_ready(); }));
    EXPECT_EQ(d->cache_size_lbl()->text(), QString::fromUtf8("Mevcut Önbellek Boyutu: 3.0 KB"));
    // Page 7 again after a finished measurement measures nothing new.
    d->set_active_tab(0);
    d->set_active_tab(Dialog::PAGE_CACHE);
    EXPECT_EQ(d->cache_calc_starts(), 1);

    // Two quick clicks start one clearing.
    {
        WorkerGate gate;
        QTest::mouseClick(d->cache_clear_btn(), Qt::LeftButton);
        EXPECT_EQ(d->cache_size_lbl()->text(), QStringLiteral("Temizleniyor..."));
        CacheJob* first = d->clear_job_for_tests();
        QTest::mouseClick(d->cache_clear_btn(), Qt::LeftButton);
        EXPECT_EQ(d->clear_job_for_tests(), first);
        ASSERT_TRUE(wait_until([&] { return gate.entered_count() == 1; }));
    }
    ASSERT_TRUE(wait_until([&] { return d->cache_size_lbl()->text().startsWith(QString::fromUtf8("Mevcut Önbellek Boyutu: 0.0 KB (")); }));
    EXPECT_EQ(d->cache_size_lbl()->text(), QString::fromUtf8("Mevcut Önbellek Boyutu: 0.0 KB (Önbellek başarıyla temizlendi!)"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.png")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/x")).isDir());
    // A language change shows the size alone, in the green style.
    set_language(QStringLiteral("en"));
    EXPECT_EQ(d->cache_size_lbl()->text(), QStringLiteral("Current Cache Size: 0.0 KB"));
    EXPECT_TRUE(d->cache_size_lbl()->styleSheet().contains(QStringLiteral("#34d399")));
    EXPECT_EQ(d->cache_title_lbl()->text(), QStringLiteral("Image & Data Cache"));
    EXPECT_EQ(d->tip_title_lbl()->text(), QStringLiteral("Smart Synchronization Tip"));
}

TEST_F(SettingsTest, MissingCacheFolderMeasuresZero) {
    QDir(Dialog::cache_folder()).removeRecursively();
    auto d = std::make_unique<Dialog>(nullptr, nullptr, 0);
    EXPECT_EQ(d->cache_size_lbl()->text(), QStringLiteral("Hesaplanıyor..."));
    ASSERT_TRUE(wait_until([&] { return d->cache_ready(); }));
    EXPECT_EQ(d->cache_size_lbl()->text(), QString::fromUtf8("Mevcut Önbellek Boyutu: 0.0 KB"));
    // A clearing whose result has not arrived yet still counts as running,
    // however fast its thread ended.
    d->clear_cache();
    CacheJob* first = d->clear_job_for_tests();
    ASSERT_TRUE(first->wait(5000));
    d->clear_cache();
    EXPECT_EQ(d->clear_job_for_tests(), first);
    ASSERT_TRUE(wait_until([&] { return !d->clear_pending_for_tests(); }));
}

// The window may go while its workers still run: they end on their own and
// delete themselves afterwards; nothing reaches the gone window.
TEST_F(SettingsTest, WorkersOutliveTheWindow) {
    QPointer<CacheJob> calc;
    QPointer<CacheJob> clear;
    auto gate = std::make_unique<WorkerGate>();
    {
        auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_CACHE);
        d->show();
        d->clear_cache();
        calc = d->calc_job_for_tests();
        clear = d->clear_job_for_tests();
        ASSERT_TRUE(wait_until([&] { return gate->entered_count() == 2; }));
        QElapsedTimer closing;
        closing.start();
        d->close();  // waits up to 500 ms for each, then closes
        EXPECT_GE(closing.elapsed(), 900);
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(calc->is_running());
        EXPECT_TRUE(clear->is_running());
    }  // destroyed with both workers running
    ASSERT_FALSE(calc.isNull());
    ASSERT_FALSE(clear.isNull());
    EXPECT_EQ(calc->parent(), nullptr);
    gate->open();
    ASSERT_TRUE(wait_until([&] { return calc.isNull() && clear.isNull(); }));
    gate.reset();
}

TEST_F(SettingsTest, AccountPageWithoutAClient) {
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_ACCOUNT);
    EXPECT_EQ(d->acc_user_lbl()->text(), QStringLiteral("-"));
    EXPECT_EQ(d->acc_address_lbl()->text(), QStringLiteral("Xtream Codes v2  •  -"));
    EXPECT_EQ(d->acc_server_tile().value->text(), QStringLiteral("-"));
    EXPECT_EQ(d->acc_server_tile().badge->text(), QStringLiteral("●  Çevrimiçi & Aktif"));
    EXPECT_EQ(d->acc_source_tile().value->text(), QStringLiteral("Canlı Sunucu"));
    EXPECT_EQ(d->acc_source_tile().badge->text(), QStringLiteral("●  Tarih: Aktif"));
    EXPECT_TRUE(d->acc_status_badge()->is_active());
    EXPECT_EQ(d->acc_status_badge()->text(), QStringLiteral("Aktif / Geçerli"));
    EXPECT_EQ(d->acc_expiry_tile().value->text(), QStringLiteral("Sınırsız"));
    EXPECT_EQ(d->acc_expiry_tile().badge->text(), QStringLiteral("●  Süre Kısıtlaması Yok"));
    EXPECT_EQ(d->acc_conn_tile().value->text(), QStringLiteral("1 Eşzamanlı Oturum"));
    EXPECT_EQ(d->acc_expiry_tile().title->text(), QStringLiteral("BİTİŞ TARİHİ:"));
}

TEST_F(SettingsTest, AccountRecordIsRefreshedInTheBackground) {
    orvu::test::FakePanel panel;
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 40 * 86400;
    panel.set_user_info({{"status", "Expired"}, {"exp_date", std::to_string(expiry)}, {"max_connections", "3"}});
    auto api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()) + QStringLiteral("/"),
                                           QStringLiteral("demo"), QStringLiteral("secret"));
    ASSERT_TRUE(api->user_info().empty());
    auto d = std::make_unique<Dialog>(api, nullptr, Dialog::PAGE_ACCOUNT);
    EXPECT_EQ(d->acc_user_lbl()->text(), QStringLiteral("demo"));
    const QString host = QString::fromStdString(panel.base_url()).mid(7);  // without "http://"
    EXPECT_EQ(d->acc_address_lbl()->text(), QStringLiteral("Xtream Codes v2  •  ") + host);
    EXPECT_EQ(d->acc_server_tile().value->text(), api->base_url());
    ASSERT_TRUE(wait_until([&] { return !d->acc_status_badge()->is_active(); }));
    EXPECT_EQ(d->acc_status_badge()->text(), QStringLiteral("Süresi Doldu"));  // in the interface's language
    EXPECT_EQ(d->acc_status_badge()->tone(), AccountTone::Bad);
    EXPECT_EQ(d->acc_conn_tile().value->text(), QStringLiteral("3 Eşzamanlı Oturum"));
    EXPECT_EQ(d->acc_expiry_tile().value->text(),
              QDateTime::fromSecsSinceEpoch(expiry).toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    EXPECT_TRUE(d->acc_expiry_tile().badge->text().endsWith(QStringLiteral("Gün Kaldı")));
    EXPECT_EQ(d->user_info()["max_connections"], "3");
    EXPECT_EQ(api->user_info()["status"], "Expired");
    EXPECT_EQ(panel.action_count(""), 1);
    // A client that holds a record is not asked again.
    auto e = std::make_unique<Dialog>(api, nullptr, Dialog::PAGE_ACCOUNT);
    EXPECT_EQ(e->acc_status_badge()->text(), QStringLiteral("Süresi Doldu"));
    QTest::qWait(50);
    EXPECT_EQ(panel.action_count(""), 1);
}

// An expired account (a passed exp_date while the panel still says
// "Active") or a disabled one is never shown as active, and the status is
// said in the interface's language.
TEST_F(SettingsTest, ExpiredOrDisabledAccountIsNeverShownActive) {
    orvu::test::FakePanel panel;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        const char* status;
        qint64 expiry;
        const char* lang;
        const char* badge;
        const char* expiry_badge;
    } cases[] = {
        {"Active", now - 86400, "tr", "Süresi Doldu", "●  Süresi Doldu"},
        {"Active", now - 86400, "en", "Expired", "●  Expired"},
        {"Disabled", now + 40 * 86400, "tr", "Devre Dışı", nullptr},
        {"Disabled", now + 40 * 86400, "en", "Disabled", nullptr},
        {"Banned", now + 40 * 86400, "tr", "Engellendi", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.lang);
        set_language(QString::fromLatin1(c.lang));
        panel.set_user_info({{"status", c.status}, {"exp_date", std::to_string(c.expiry)}});
        auto api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                               QStringLiteral("secret"));
        ASSERT_TRUE(api->authenticate().ok);
        auto d = std::make_unique<Dialog>(api, nullptr, Dialog::PAGE_ACCOUNT);
        EXPECT_EQ(d->acc_status_badge()->text(), QString::fromUtf8(c.badge));
        EXPECT_EQ(d->acc_status_badge()->tone(), AccountTone::Bad);
        const QString shots = qEnvironmentVariable("ORVU_SHOT_DIR");  // to look at
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            d->setAttribute(Qt::WA_DontShowOnScreen, true);
            d->show();
            QApplication::processEvents();
            d->grab().save(QDir(shots).filePath(QStringLiteral("account_%1_%2.png").arg(c.status, c.lang)));
        }
        if (c.expiry_badge) EXPECT_EQ(d->acc_expiry_tile().badge->text(), QString::fromUtf8(c.expiry_badge));
        // A language change says it again in the new language.
        set_language(QString::fromLatin1(std::string(c.lang) == "tr" ? "en" : "tr"));
        d->retranslate_ui();
        EXPECT_EQ(d->acc_status_badge()->tone(), AccountTone::Bad);
        EXPECT_NE(d->acc_status_badge()->text(), QStringLiteral("Aktif / Geçerli"));
        EXPECT_NE(d->acc_status_badge()->text(), QStringLiteral("Active / Valid"));
    }
    set_language(QStringLiteral("tr"));
}

TEST_F(SettingsTest, RefreshThatFindsTheWindowGoneIsDropped) {
    orvu::test::FakePanel panel;
    // The answer outlasts the dialog's life however slowly the machine builds
    // and closes it (the sanitizer build takes seconds).
    panel.fail_action("", orvu::test::PanelFailure::delayed(2000));
    auto api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                           QStringLiteral("secret"));
    std::weak_ptr<XtreamAPI> weak = api;
    {
        auto d = std::make_unique<Dialog>(api, nullptr, Dialog::PAGE_ACCOUNT);
    }
    api.reset();  // the refresh still holds the client
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(wait_until([&] { return weak.expired(); }, 10000));
    QTest::qWait(50);  // the queued delivery finds no window
}
