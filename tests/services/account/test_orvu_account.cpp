// The maker account and its dialog against the loopback account service.
#include "services/account/orvu_account.h"
#include "services/account/orvu_account_dialog.h"

#include "core/http_client.h"
#include "platform/data_protection.h"
#include "support/fake_account.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvu;
using orvu::test::FakeAccountService;
using orvu::test::ScopedAppDir;
using nlohmann::json;

namespace {

// Runs the maker account, and then its dialog, against a fake service on the loopback, with a
// temporary folder holding the account file. The tests act through login, registration and logout,
// then check three places: the account object, the JSON on disk and the requests the service
// recorded. State passes from one account object to the next through the folder, so building
// another object on it plays the part of a restart. A file that is missing or can't be parsed
// reads here as a null value, which the callers' checks then fail on.
ordered_json account_file(const ScopedAppDir& dir) {
    return parse_json(dir.read_file(QStringLiteral("orvu_account.json"))).value_or(ordered_json());
}

// Each call builds a fresh object on the same folder and service. A test that compares two of them
// is therefore checking what was saved, not what the first one held in memory.
std::unique_ptr<OrvuAccount> make_account(const ScopedAppDir& dir, const FakeAccountService& service) {
    return std::make_unique<OrvuAccount>(dir.path(), &HttpClient::shared(), QString::fromStdString(service.api_base()));
}

}  // namespace

TEST(OrvuAccount, FirstStartWritesDeviceIdAndNoToken) {
    ScopedAppDir dir;
    FakeAccountService service;
    auto account = make_account(dir, service);
    EXPECT_FALSE(account->is_logged_in());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(account->device_id()).hasMatch());
    const ordered_json doc = account_file(dir);
    ASSERT_TRUE(doc.is_object());
    // The ordered type keeps the keys as they stand in the file, so this pins "token" as the first
    // key written, not merely as present.
    EXPECT_EQ(doc.begin().key(), "token");
    EXPECT_TRUE(doc["token"].is_null());
    EXPECT_EQ(doc["device_id"], account->device_id().toStdString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file_path(QStringLiteral("orvu_account.json"))).constData(), &st), 0);
    // The mask drops the file type bits from st_mode. The comparison is exact, so one extra bit,
    // as in 0640, fails it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A later object reads the same id.
    EXPECT_EQ(make_account(dir, service)->device_id(), account->device_id());
}

TEST(OrvuAccount, LoginSendsCleanEmailAndSealsToken) {
    ScopedAppDir dir;
    FakeAccountService service;
    service.add_user("ali@example.com", " pass word ");
    auto account = make_account(dir, service);
    // The email has outer blanks and capitals, the password a blank at each end. Only the email
    // may be cleaned: a trimmed password would no longer equal the one registered above.
    const auto [ok, code] = account->login(QStringLiteral("  Ali@Example.COM "), QStringLiteral(" pass word "));
    ASSERT_TRUE(ok) << code.toStdString();
    EXPECT_TRUE(account->is_logged_in());
    EXPECT_EQ(account->email(), QStringLiteral("ali@example.com"));
    // at(0) throws when no login request was recorded, so the test fails there instead of reading
    // past the end.
    const auto sent = json::parse(service.http().requests_for("/api/login").at(0).body);
    EXPECT_EQ(sent["email"], "ali@example.com");
    EXPECT_EQ(sent["password"], " pass word ");
    EXPECT_EQ(sent["device_id"], account->device_id().toStdString());

    // The file never holds the token in the clear, and a new object opens it.
    const QByteArray bytes = dir.read_file(QStringLiteral("orvu_account.json"));
    EXPECT_FALSE(bytes.contains(account->token().toUtf8()));
    EXPECT_EQ(make_account(dir, service)->token(), account->token());
    EXPECT_EQ(account_file(dir)["entitlement"]["plan"], "free");
}

TEST(OrvuAccount, PlainTokenOfAnOlderVersionIsSealedAtOnce) {
    ScopedAppDir dir;
    FakeAccountService service;
    ASSERT_TRUE(dir.write_file(QStringLiteral("orvu_account.json"),
                               R"({"token": "plain-token-1", "email": "a@b.c", "device_id": "abc", "entitlement": {}})"));
    auto account = make_account(dir, service);
    EXPECT_TRUE(account->is_logged_in());
    EXPECT_EQ(account->token(), QStringLiteral("plain-token-1"));
    EXPECT_EQ(account->device_id(), QStringLiteral("abc"));
    // Nothing but the constructor and plain getters has run since the file was written, so no
    // login or logout is needed for the clear text to go.
    EXPECT_FALSE(dir.read_file(QStringLiteral("orvu_account.json")).contains("plain-token-1"));
    EXPECT_EQ(make_account(dir, service)->token(), QStringLiteral("plain-token-1"));

    // A token sealed before the seal was marked opens and is marked now.
    const QByteArray unmarked = protect_data("token-2").value_or(QByteArray()).toBase64();
    // This text is sealed but lacks the prefix, so it looks like a plain token from outside. The
    // file replaces the one sealed above.
    ASSERT_TRUE(dir.write_file(QStringLiteral("orvu_account.json"),
                               R"({"token": ")" + unmarked + R"(", "email": null, "device_id": "abc", "entitlement": {}})"));
    EXPECT_EQ(make_account(dir, service)->token(), QStringLiteral("token-2"));
    // rfind with position 0 can match only at the very start: it gives 0 when the text begins with
    // the prefix and npos otherwise.
    EXPECT_EQ(account_file(dir)["token"].get<std::string>().rfind(SEALED_TOKEN_PREFIX, 0), 0u);
    EXPECT_EQ(make_account(dir, service)->token(), QStringLiteral("token-2"));
}

TEST(OrvuAccount, BrokenFileIsSignedOut) {
    ScopedAppDir dir;
    FakeAccountService service;
    ASSERT_TRUE(dir.write_file(QStringLiteral("orvu_account.json"), "{not json"));
    auto account = make_account(dir, service);
    EXPECT_FALSE(account->is_logged_in());
    EXPECT_EQ(account->device_id().size(), 32);
    // The damaged file is kept beside the new one, and the log says where.
    EXPECT_EQ(dir.read_file(QStringLiteral("orvu_account.json.broken")), QByteArray("{not json"));
    EXPECT_EQ(account_file(dir)["device_id"], account->device_id().toStdString());
    EXPECT_TRUE(dir.read_file(QStringLiteral("debug_crash.log")).contains("orvu_account.json.broken"));
}

TEST(OrvuAccount, SealedTokenWhoseKeyIsGoneSignsOut) {
    // The key was wiped (or the data folder came from another machine): the
    // sealed text is not taken for a token; the device id stays, and the
    // loss is logged once however many objects read the file.
    ScopedAppDir dir;
    FakeAccountService service;
    service.add_user("a@b.c", "secret12");
    const QString device = make_account(dir, service)->device_id();
    ASSERT_TRUE(make_account(dir, service)->login(QStringLiteral("a@b.c"), QStringLiteral("secret12")).first);
    const std::string sealed = account_file(dir)["token"].get<std::string>();
    EXPECT_EQ(sealed.rfind(SEALED_TOKEN_PREFIX, 0), 0u) << sealed;
    // The key must go after the login, because the token in the file has to be sealed with it
    // first. The prefix checked above is still there to tell this text from a plain token.
    ASSERT_TRUE(QFile::remove(protection_key_path()));

    for (int i = 0; i < 2; ++i) {
        auto account = make_account(dir, service);
        EXPECT_FALSE(account->is_logged_in());
        EXPECT_TRUE(account->token().isEmpty());
        EXPECT_EQ(account->device_id(), device);
    }
    // The log is read after both passes, so a second object reporting the same loss would make the
    // count 2.
    EXPECT_EQ(dir.read_file(QStringLiteral("debug_crash.log")).count("sealed token"), 1);
}

TEST(OrvuAccount, ErrorCodesAndMessages) {
    ScopedAppDir dir;
    FakeAccountService service;
    auto account = make_account(dir, service);
    // Code and message are checked apart. A code the program doesn't know, such as
    // "something_new", is handed on unchanged but shares the general message with "unknown".
    const struct {
        const char* scripted;  // "-" = ok false without an error
        const char* code;
        const char* message;
    } cases[] = {
        {"weak_password", "weak_password", "Şifre en az 8 karakter olmalı."},
        {"email_taken", "email_taken", "Bu e-posta ile zaten bir hesap var. Giriş yapmayı deneyin."},
        {"-", "unknown", "Bir sorun oluştu. Lütfen tekrar deneyin."},
        {"something_new", "something_new", "Bir sorun oluştu. Lütfen tekrar deneyin."},
    };
    for (const auto& c : cases) {
        service.fail_next_sign_in(c.scripted);
        // The password has eight characters, so even the weak_password case is refused by the
        // script set just above, not by the password's length.
        const auto [ok, code] = account->register_account(QStringLiteral("x@y.z"), QStringLiteral("12345678"));
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, QString::fromUtf8(c.code));
        EXPECT_EQ(account_message_for(code), QString::fromUtf8(c.message));
    }
    EXPECT_FALSE(account->is_logged_in());  // failures leave the state alone

    // A service that cannot be reached.
    int port = 0;
    {
        // The server is created only to obtain a port. It is destroyed at the end of the block, so
        // the login below finds nobody listening there.
        orvu::test::FakeHttpServer gone;
        port = gone.port();
    }
    OrvuAccount offline(dir.path(), &HttpClient::shared(), QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    const auto [ok, code] = offline.login(QStringLiteral("a@b.c"), QStringLiteral("x"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, QStringLiteral("network"));
    EXPECT_EQ(account_message_for(code), QStringLiteral("Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin."));
}

TEST(OrvuAccount, LogoutSendsTokenClearsAndKeepsDevice) {
    ScopedAppDir dir;
    FakeAccountService service;
    service.add_user("a@b.c", "secret12");
    auto account = make_account(dir, service);
    ASSERT_TRUE(account->login(QStringLiteral("a@b.c"), QStringLiteral("secret12")).first);
    // Both values are copied before logout, which clears the token that the recorded header is
    // compared with.
    const QString token = account->token();
    const QString device = account->device_id();
    account->logout();
    const auto sent = service.http().requests_for("/api/logout");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + token.toStdString());
    EXPECT_FALSE(account->is_logged_in());
    EXPECT_EQ(account->device_id(), device);
    EXPECT_TRUE(account_file(dir)["token"].is_null());

    // A failing service still signs out here.
    ASSERT_TRUE(account->login(QStringLiteral("a@b.c"), QStringLiteral("secret12")).first);
    service.http().set_response("/api/logout", orvu::test::FakeResponse::text("down", 500));
    account->logout();
    EXPECT_FALSE(account->is_logged_in());
}

TEST(OrvuAccountDialog, FormsAndSubmit) {
    ScopedAppDir dir;
    FakeAccountService service;
    service.add_user("a@b.c", "secret12");
    auto account = make_account(dir, service);
    OrvuAccountDialog dialog(account.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvu Hesabı"));
    EXPECT_GE(dialog.minimumWidth(), 420);
    EXPECT_EQ(dialog.submit_button()->text(), QStringLiteral("Giriş Yap"));
    dialog.register_check()->setChecked(true);
    EXPECT_EQ(dialog.submit_button()->text(), QStringLiteral("Hesap Oluştur"));
    // Back to the sign-in form, since the submits below are meant to reach /api/login.
    dialog.register_check()->setChecked(false);

    // Empty password: a message and no request.
    dialog.email_edit()->setText(QStringLiteral("a@b.c"));
    dialog.submit();
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("E-posta ve şifre gerekli."));
    EXPECT_EQ(service.http().count("/api/login"), 0);

    dialog.password_edit()->setText(QStringLiteral("wrong"));
    dialog.submit();
    // The answer arrives after submit() has returned, so label and result may be read only once
    // the dialog is no longer busy.
    ASSERT_TRUE(orvu::test::wait_until([&] { return !dialog.busy(); }));
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("E-posta veya şifre hatalı."));
    // The dialog is never shown, so isVisible() would be false for every widget in it. isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(dialog.status_label()->isHidden());
    EXPECT_EQ(dialog.password_edit()->text(), QStringLiteral("wrong"));  // fields stay as typed
    // 0 is QDialog::Rejected and also the value before a dialog finishes, so the failed login has
    // not accepted it.
    EXPECT_EQ(dialog.result(), 0);

    dialog.password_edit()->setText(QStringLiteral("secret12"));
    dialog.submit();
    ASSERT_TRUE(orvu::test::wait_until([&] { return !dialog.busy(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(account->is_logged_in());
    // The account is signed in by now, yet this dialog keeps its sign-in text. The sign-out form
    // is checked on a newly built dialog.
    EXPECT_EQ(dialog.submit_button()->text(), QStringLiteral("Giriş Yap"));
    EXPECT_TRUE(dialog.submit_button()->isEnabled());

    // Opened again while signed in: the sign-out form.
    OrvuAccountDialog signed_in(account.get());
    QString notice;
    // The runner stores the text in a local string, so no message box has to be closed by hand. It
    // must be set before the click below.
    signed_in.set_notice_runner([&notice](QWidget*, const QString&, const QString& text) { notice = text; });
    EXPECT_EQ(signed_in.submit_button()->text(), QStringLiteral("Çıkış Yap"));
    EXPECT_EQ(signed_in.email_edit()->text(), QStringLiteral("a@b.c"));
    EXPECT_FALSE(signed_in.email_edit()->isEnabled());
    EXPECT_TRUE(signed_in.password_edit()->isHidden());
    // click() does nothing on a disabled button, so this also shows that the sign-out button is
    // enabled from the start.
    signed_in.submit_button()->click();
    ASSERT_TRUE(orvu::test::wait_until([&] { return !notice.isEmpty(); }));
    EXPECT_EQ(notice, QStringLiteral("Çıkış yapıldı."));
    EXPECT_EQ(signed_in.result(), QDialog::Accepted);
    EXPECT_FALSE(account->is_logged_in());
}
