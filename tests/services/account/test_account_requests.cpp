// Requests to the maker's account service: each one ends at its time limit
// as a whole against a peer that drips its answer, none follows a redirect
// away from the service or sends its body again, plain http goes only to a
// loopback service in a development run, and the account dialog's requests
// leave the window answering (waiting text, "Kapat", one request at a time).
#include "services/account/orvu_account.h"
#include "services/account/orvu_account_dialog.h"
#include "services/account/orvu_sync.h"

#include "core/http_client.h"
#include "core/version.h"
#include "support/fake_account.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::FakeAccountService;
using orvu::test::FakeHttpServer;
using orvu::test::FakeResponse;
using orvu::test::ScopedAppDir;

namespace {

// Drives the account client, the sync engine and the account dialog against loopback servers. One
// server is a working account service that gives real sign-ins, a second answers too slowly or
// with redirects, and a third records what reaches it by mistake. Accounts built over the same
// data folder share the stored sign-in, so a test can sign in at the first server and go on
// against the second. The dialog's requests run off the GUI thread, so its tests wait with the
// event loop running before they count what a server received.
constexpr char EMAIL[] = "a@b.c";
constexpr char PASSWORD[] = "secret12";
constexpr int LIMIT_MS = 600;

// An answer that would take 30 s: one byte every 150 ms, well inside any read limit.
FakeResponse dripping(const std::string& json = R"({"ok":true,"token":"t"})") {
    // JSON allows leading white space, so the spaces only add length: 200 + 23 bytes at 150 ms
    // each take about 33 s. Read to its end the body would be a success, so a failed call shows
    // that the time limit cut it off.
    FakeResponse r = FakeResponse::json(std::string(200, ' ') + json);
    r.chunked = true;
    r.chunk_bytes = 1;
    r.chunk_interval_ms = 150;
    return r;
}

FakeResponse redirect_to(const std::string& address, int status) {
    FakeResponse r{status, ""};
    r.headers["Location"] = address;
    return r;
}

// Forces the kind of run for one scope, and its destructor sets -1 again even when a test returns
// early. It does not bring back an earlier override, so two of these must follow each other and
// not nest.
struct DevRun {
    explicit DevRun(bool on) { set_development_run_override(on ? 1 : 0); }
    ~DevRun() { set_development_run_override(-1); }
};

class AccountRequests : public ::testing::Test {
protected:
    AccountRequests() { service.add_user(EMAIL, PASSWORD); }
    // Each call builds a new account object over the same folder, with the short limit. The dialog
    // tests raise that limit again where a request has to stay open.
    std::unique_ptr<OrvuAccount> account_at(const std::string& base) {
        auto a = std::make_unique<OrvuAccount>(dir.path(), &HttpClient::shared(), QString::fromStdString(base));
        a->set_request_timeout_ms(LIMIT_MS);
        return a;
    }
    // Signed in at the real service, then the same account file over |base|.
    std::unique_ptr<OrvuAccount> signed_in_at(const std::string& base) {
        EXPECT_TRUE(account_at(service.api_base())->login(EMAIL, PASSWORD).first);
        auto a = account_at(base);
        // The account that signed in is already gone, so this holds only if the sign-in was read
        // back from the data folder.
        EXPECT_TRUE(a->is_logged_in());
        return a;
    }
    // Declared first and so destroyed last: the data folder outlives the servers.
    ScopedAppDir dir;
    FakeAccountService service;
    FakeHttpServer peer;       // the misbehaving service
    FakeHttpServer elsewhere;  // where it redirects to
};

}  // namespace

TEST_F(AccountRequests, DrippingSignInAndSyncEndAtTheirLimits) {
    peer.set_response("/api/login", dripping());
    peer.set_response("/api/sync_pull", dripping(R"({"ok":true,"items":[],"cursor":1})"));
    QElapsedTimer clock;
    clock.start();
    const auto [ok, code] = account_at(peer.base_url() + "/api")->login(EMAIL, PASSWORD);
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, QStringLiteral("network"));
    // At most 2.6 s may pass. A limit that started anew with every byte would not fire, as the
    // bytes come 150 ms apart.
    EXPECT_LT(clock.elapsed(), LIMIT_MS + 2000);

    auto account = signed_in_at(peer.base_url() + "/api");
    OrvuSync engine(dir.path(), account.get());
    // The engine keeps a limit of its own, apart from the account's, so it has to be shortened
    // separately.
    engine.set_request_timeout_for_tests(LIMIT_MS);
    clock.restart();
    EXPECT_FALSE(engine.bootstrap());
    EXPECT_LT(clock.elapsed(), LIMIT_MS + 2000) << "the start-up pull";
    // A pull that timed out is not tried again, which would double the wait at start-up.
    EXPECT_EQ(peer.count("/api/sync_pull"), 1);
    // The tests run with shortened limits, so the real ones are pinned here.
    EXPECT_EQ(OrvuAccount::REQUEST_TIMEOUT_MS, 15000);
    EXPECT_EQ(OrvuSync::REQUEST_TIMEOUT_MS, 20000);
}

TEST_F(AccountRequests, NoRedirectAwayFromTheServiceAndNoBodySentAgain) {
    // This server would accept the sign-in and hand out a token, so a followed redirect shows up
    // twice: as a login that succeeds and as a request in the server's log.
    elsewhere.set_fallback([](const orvu::test::FakeRequest&) { return FakeResponse::json(R"({"ok":true,"token":"x"})"); });
    // A 307/308 would send the password along; a 302 would leave the host.
    for (int status : {307, 308, 302}) {
        SCOPED_TRACE(status);
        peer.set_response("/api/login", redirect_to(elsewhere.base_url() + "/api/login", status));
        const auto [ok, code] = account_at(peer.base_url() + "/api")->login(EMAIL, PASSWORD);
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, QStringLiteral("network"));
    }
    // Staying on the same host is not enough, because a 307 repeats the method and the body and
    // the password would be posted a second time.
    peer.set_response("/api/login", redirect_to("/api/login2", 307));  // same host, still a body
    EXPECT_FALSE(account_at(peer.base_url() + "/api")->login(EMAIL, PASSWORD).first);
    EXPECT_EQ(peer.count("/api/login2"), 0);

    auto account = signed_in_at(peer.base_url() + "/api");
    peer.set_response("/api/sync_pull", redirect_to(elsewhere.base_url() + "/api/sync_pull", 302));
    OrvuSync engine(dir.path(), account.get());
    ordered_json records = ordered_json::object();
    engine.sync(records);
    // Shows that the pull was really sent, so the empty log checked next does not come from a sync
    // that did nothing.
    EXPECT_EQ(peer.count("/api/sync_pull"), 1);
    EXPECT_TRUE(elsewhere.requests().empty()) << "neither the password nor the token went elsewhere";
}

TEST_F(AccountRequests, PlainHttpOnlyToALoopbackServiceInADevelopmentRun) {
    {
        // The service works and is on loopback; only the kind of run differs from the sign-in
        // further down that succeeds. The inner scope ends this override before the next one
        // begins.
        DevRun release(false);
        const auto [ok, code] = account_at(service.api_base())->login(EMAIL, PASSWORD);
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, QStringLiteral("network"));
        // The refusal carries the same "network" code as a failed connection, so only the count
        // tells that it came before anything was sent.
        EXPECT_EQ(service.http().count("/api/login"), 0) << "nothing sent over plain http";
    }
    DevRun dev(true);
    EXPECT_TRUE(account_at(service.api_base())->login(EMAIL, PASSWORD).first);
    // No account address at all: the sign-in reports its failure.
    const auto [ok, code] = account_at("")->login(EMAIL, PASSWORD);
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, QStringLiteral("network"));
}

TEST_F(AccountRequests, DialogWaitsOffTheGuiThreadAndCloses) {
    peer.set_response("/api/login", dripping());
    auto account = account_at(peer.base_url() + "/api");
    // With the 600 ms limit the request could end by itself during the checks, and closing the
    // dialog would then have nothing to abandon.
    account->set_request_timeout_ms(20000);
    auto dialog = std::make_unique<OrvuAccountDialog>(account.get());
    dialog->show();
    dialog->email_edit()->setText(EMAIL);
    dialog->password_edit()->setText(PASSWORD);
    QElapsedTimer clock;
    clock.start();
    dialog->submit();
    EXPECT_LT(clock.elapsed(), 1000) << "the request does not block the GUI thread";
    EXPECT_TRUE(dialog->busy());
    EXPECT_EQ(dialog->submit_button()->text(), QStringLiteral("Lütfen bekleyin..."));
    EXPECT_FALSE(dialog->submit_button()->isEnabled());
    // The first request must have arrived before the second submit, or a count of 1 later could
    // not show that the second was ignored.
    ASSERT_TRUE(test::wait_until([&] { return peer.count("/api/login") == 1; }, 3000));
    dialog->submit();  // a second submit while one runs
    // Gives a second request, if one had been started, time to reach the server before the count
    // is read again.
    QTest::qWait(200);
    EXPECT_EQ(peer.count("/api/login"), 1);

    dialog->close_button()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->busy());
    clock.restart();
    // Destruction is timed as well, since a destructor that waited for the request could take up
    // to the 20 s limit.
    dialog.reset();
    EXPECT_LT(clock.elapsed(), 1000) << "closing abandons the request";
    EXPECT_FALSE(account->is_logged_in());
}

TEST_F(AccountRequests, SignOutTakesEffectAtOnceAndSurvivesClosingTheDialog) {
    auto account = signed_in_at(peer.base_url() + "/api");
    account->set_request_timeout_ms(20000);
    // Taken before the click, as the header sent to the service is compared with the token held
    // until then.
    const QString token = account->token();
    peer.set_response("/api/logout", dripping(R"({"ok":true})"));
    auto dialog = std::make_unique<OrvuAccountDialog>(account.get());
    // A notice that does nothing cannot hold up the test waiting for a user.
    dialog->set_notice_runner([](QWidget*, const QString&, const QString&) {});
    dialog->show();
    // With a signed-in account this same button signs out.
    dialog->submit_button()->click();
    // Signed out here before the service has answered; the service is still
    // told with the token that was held.
    EXPECT_FALSE(account->is_logged_in());
    EXPECT_TRUE(dialog->busy());
    ASSERT_TRUE(test::wait_until([&] { return peer.count("/api/logout") == 1; }, 3000));
    EXPECT_EQ(peer.requests_for("/api/logout")[0].header("Authorization"), "Bearer " + token.toStdString());

    dialog->close_button()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog.reset();
    EXPECT_FALSE(account->is_logged_in());
    // A fresh account over the same folder shows that the sign-out reached the disk and not just
    // the object in memory.
    EXPECT_FALSE(OrvuAccount(dir.path(), &HttpClient::shared(), QString::fromStdString(service.api_base())).is_logged_in());
}

TEST_F(AccountRequests, DialogControlsStayPutForTheWaitingTextAndErrors) {
    peer.set_response("/api/login", dripping());
    auto account = account_at(peer.base_url() + "/api");
    account->set_request_timeout_ms(20000);
    auto dialog = std::make_unique<OrvuAccountDialog>(account.get());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const std::vector<QWidget*> controls = {dialog->email_edit(), dialog->password_edit(), dialog->register_check(),
                                            dialog->close_button(), dialog->submit_button()};
    auto geometries = [&] {
        // Pending layout events run first; without this the old positions would be read and a
        // shift would go unnoticed.
        QApplication::processEvents();
        std::vector<QRect> out;
        for (QWidget* w : controls) out.push_back(w->geometry());
        // Only the dialog's size is added, not its position, so that a dialog that grows counts as
        // a change but a moved window does not.
        out.push_back(QRect(QPoint(), dialog->size()));
        return out;
    };
    const std::vector<QRect> before = geometries();

    // Every error message fits the room kept for it.
    for (const char* code : {"invalid_email", "email_taken", "rate_limited", "network", "other"}) {
        dialog->show_error(QString::fromLatin1(code));
        // Compares the height the wrapped text needs at the label's real width with the height it
        // has. Steady geometry alone would not reveal a message that is cut off.
        EXPECT_LE(dialog->status_label()->heightForWidth(dialog->status_label()->width()), dialog->status_label()->height())
            << code;
        EXPECT_EQ(geometries(), before) << code;
    }
    // The missing-fields line, then the waiting text.
    dialog->submit();
    EXPECT_FALSE(dialog->status_label()->isHidden());
    EXPECT_EQ(geometries(), before);
    dialog->email_edit()->setText(EMAIL);
    dialog->password_edit()->setText(PASSWORD);
    dialog->register_check()->setChecked(true);
    EXPECT_EQ(geometries(), before);
    dialog->submit();
    ASSERT_TRUE(dialog->busy());
    EXPECT_EQ(dialog->submit_button()->text(), QStringLiteral("Lütfen bekleyin..."));
    EXPECT_EQ(geometries(), before);
    // The button keeps its size, so its longest text has to be measured in the button's own font
    // to see that it fits.
    const QFontMetrics metrics(dialog->submit_button()->font());
    EXPECT_LT(metrics.horizontalAdvance(dialog->submit_button()->text()), dialog->submit_button()->width());
    dialog->close_button()->click();
}
