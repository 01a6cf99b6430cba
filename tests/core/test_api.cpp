/*
 * Runs the panel client against a fake panel on the local machine and checks its return values,
 * its connection state and the files it leaves behind. A temporary app directory holds
 * cache_data.json and profiles.json, and files a client should start from are written before
 * make() builds it. Table tests set up one failure per row and use a new client for each, so state
 * in the client does not leak between rows. Unreachable panels come from a delayed answer, a
 * closed port or a stopped server. Cache saves may still be running when a call returns, so tests
 * wait for them before they read or delete the file.
 */
#include "core/api.h"
#include "core/http_client.h"
#include "core/json_limits.h"
#include "core/profiles.h"
#include "core/settings_manager.h"
#include "support/fake_panel.h"
#include "support/gzip_bytes.h"
#include "support/temp_app_dir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace orvu;
using orvu::test::FakePanel;
using orvu::test::PanelFailure;

namespace {

// Contains characters with a meaning of their own in a URL, so a request that failed to escape
// them would reach the panel with a wrong password.
const char* const kPass = "s3/cr?t#1";
// The second line shared by both HTTP 403 sign-in messages.
const QString kRetry = QStringLiteral("Lütfen modeminizi kapatıp açın veya VPN deneyin.");

// Starts a server to obtain a free port and stops it again, so a connection to the returned port
// is refused. This holds as long as no other program takes the port meanwhile.
int closed_port() {
    test::FakeHttpServer s;
    const int port = s.port();
    s.stop();
    return port;
}

class ApiTest : public ::testing::Test {
protected:
    test::ScopedAppDir app;
    // A fixture member, so it outlives the clients that tests keep as local variables.
    FakePanel panel{"demo", kPass};

    void SetUp() override { panel.set_catalogue(test::small_catalogue()); }

    QString cache_path() const { return app.file_path("cache_data.json"); }
    // Builds a client for the fake panel unless a base address is given. The one cache path fills
    // both places in Paths, so what one client stores the next one can read.
    std::unique_ptr<XtreamAPI> make(const std::string& base = {}, int timeout_ms = 3000,
                                    const QString& user = QStringLiteral("demo"),
                                    const QString& pass = QString::fromUtf8(kPass)) {
        auto api = std::make_unique<XtreamAPI>(QString::fromStdString(base.empty() ? panel.base_url() : base), user,
                                               pass, ProviderCache::Paths{{cache_path()}, cache_path()});
        // Short limits keep the failure tests quick. Timeout rows pass 200 ms against an answer
        // delayed by 700 ms; the others keep 3000 ms.
        api->set_timeouts_for_tests({timeout_ms, timeout_ms, timeout_ms});
        return api;
    }
    // Each call takes a new port, so a test that needs the same dead address twice, for the cache
    // owner and for the client, must keep the string.
    std::string dead_url() const { return "http://127.0.0.1:" + std::to_string(closed_port()); }
    // The members only, without the outer braces, so that callers can put an owner in front.
    // Category 12 holds one film here but two on the fake panel, so the count tells which of them
    // answered.
    static std::string cache_body() {
        return R"("categories":{"vod":[{"category_id":"12","category_name":"Aksiyon"}]},"streams":{"vod_12":[{"stream_id":5001,"name":"Eski Film"}],"vod_7":[{"stream_id":5003,"name":"Komik","container_extension":"avi"}]})";
    }
    // A cache recorded for the account at |base| (the fake panel when empty) and |user|.
    void write_cache(const std::string& base = {}, const QString& user = QStringLiteral("demo")) {
        // The owner is derived from address and user name, so both must match those given to
        // make() for the client to accept this cache.
        const std::string owner =
            panel_account_digest(QString::fromStdString(base.empty() ? panel.base_url() : base), user);
        ASSERT_TRUE(app.write_file("cache_data.json", QByteArray::fromStdString("{\"owner\":\"" + owner + "\"," + cache_body() + "}")));
    }
    // A cache written before owners were recorded.
    void write_legacy_cache() {
        ASSERT_TRUE(app.write_file("cache_data.json", QByteArray::fromStdString("{" + cache_body() + "}")));
    }
    void write_profiles(const char* json) { ASSERT_TRUE(app.write_file("profiles.json", json)); }
};

using Params = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST_F(ApiTest, RequestShape) {
    auto api = make(panel.base_url() + "//");
    // Trailing slashes are dropped from the address; otherwise the request path checked below
    // would not be exactly "/player_api.php".
    EXPECT_EQ(api->base_url(), QString::fromStdString(panel.base_url()));
    ASSERT_TRUE(api->authenticate().ok);
    api->get_vod_streams(QStringLiteral("12"));
    api->get_series();
    api->get_short_epg(QStringLiteral("101"));
    api->get_vod_info(QStringLiteral("5001"));
    api->get_series_info(QStringLiteral("7001"));
    const auto reqs = panel.api_requests();
    // Must stop the test on a mismatch, since the entries are read by index below.
    ASSERT_EQ(reqs.size(), 6u);
    for (const auto& r : reqs) {
        EXPECT_EQ(r.path, "/player_api.php");
        EXPECT_EQ(r.header("User-Agent"), "IPTVSmartersPro");
    }
    // Every request starts with the credentials in this order, and sign-in sends nothing else.
    // That is why the tests name the sign-in request by an empty action.
    const Params base = {{"username", "demo"}, {"password", kPass}};
    auto with = [&](Params extra) {
        Params p = base;
        p.insert(p.end(), extra.begin(), extra.end());
        return p;
    };
    EXPECT_EQ(reqs[0].param_order, base);
    EXPECT_EQ(reqs[1].param_order, with({{"action", "get_vod_streams"}, {"category_id", "12"}}));
    EXPECT_EQ(reqs[2].param_order, with({{"action", "get_series"}}));
    // The call above gave no limit, so "4" is the default sent for the guide.
    EXPECT_EQ(reqs[3].param_order, with({{"action", "get_short_epg"}, {"stream_id", "101"}, {"limit", "4"}}));
    EXPECT_EQ(reqs[4].param_order, with({{"action", "get_vod_info"}, {"vod_id", "5001"}}));
    EXPECT_EQ(reqs[5].param_order, with({{"action", "get_series_info"}, {"series_id", "7001"}}));
}

// Starts each request from a state set by hand, so a row shows both what an outcome changes and
// what it leaves alone. The ban flag starts true and the cache mode false: a plain 500 keeps both,
// while a timeout keeps the ban flag and turns cache mode on.
TEST_F(ApiTest, PanelRequestStateTable) {
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::string base;  // "" = the panel
        QString status;
        bool banned, cache_mode;
        QString detail;  // "*" = any non-empty text other than the preset
        // Empty when no HTTP answer arrived, as with a timeout, a refused connection or an
        // unusable address.
        std::optional<int> code;
        bool ok;
    };
    const std::string dead = dead_url();
    // The body counts as well as the status: a 500 that mentions a ban is reported as a ban, and
    // another 500 as a server error. Any 403 here is a ban. An answer with status 200 clears the
    // ban flag even when its body is not JSON.
    const std::vector<Row> rows = {
        {"200 json", [] {}, "", "online", false, false, "preset", 200, true},
        {"200 not json", [&] { panel.fail_action("get_vod_categories", PanelFailure::body_text("<html>hi</html>")); },
         "", "error", false, false, "*", 200, false},
        {"403", [&] { panel.fail_action("get_vod_categories", PanelFailure::status_code(403, "Forbidden")); }, "",
         "ip_banned", true, true, "IP Adresiniz engellendi (HTTP 403 / IP Banned)", 403, false},
        {"500 banned", [&] { panel.fail_action("get_vod_categories", PanelFailure::status_code(500, "Your IP BANNED")); },
         "", "ip_banned", true, true, "IP Adresiniz engellendi (HTTP 500 / IP Banned)", 500, false},
        {"500", [&] { panel.fail_action("get_vod_categories", PanelFailure::status_code(500, "oops")); }, "",
         "server_error", true, false, "Sunucu hatası: HTTP 500", 500, false},
        {"timeout", [&] { panel.fail_action("get_vod_categories", PanelFailure::delayed(700)); }, "",
         "offline_cache", true, true, "Sunucuya ulaşılamadı (Zaman aşımı)", std::nullopt, false},
        {"refused", [] {}, dead, "offline_cache", true, true, "Sunucuya ulaşılamadı (Zaman aşımı)", std::nullopt, false},
        {"bad address", [] {}, "http://[::1", "error", true, false, "*", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.clear_failures();
        row.setup();
        // Only the timeout row gets the short limit, recognised by its name, so renaming that row
        // changes what it tests.
        auto api = make(row.base, std::string(row.name).find("timeout") != std::string::npos ? 200 : 3000);
        ConnectionState preset;
        preset.connection_status = "unknown";
        preset.is_ip_banned = true;
        preset.is_cache_mode = false;
        preset.last_error_detail = "preset";
        api->set_connection_state_for_tests(preset);
        const CategoryFetch f = api->fetch_vod_categories();
        EXPECT_EQ(f.ok, row.ok);
        // No cache file exists for the row, so a failed fetch has nothing to fall back on.
        EXPECT_FALSE(f.from_cache);
        EXPECT_EQ(api->connection_status(), row.status);
        EXPECT_EQ(api->is_ip_banned(), row.banned);
        EXPECT_EQ(api->is_cache_mode(), row.cache_mode);
        if (row.detail == "*") {
            EXPECT_FALSE(api->last_error_detail().isEmpty());
            EXPECT_NE(api->last_error_detail(), "preset");
        } else {
            EXPECT_EQ(api->last_error_detail(), row.detail);
        }
        EXPECT_EQ(api->last_status_code(), row.code);
        // The wait has to come before the removal. A save still under way could write the file
        // again, and the next row would then find a cache.
        api->cache().wait_for_saves();
        QFile::remove(cache_path());  // each row starts without a cache
    }
}

// Checks the text the user sees for each way a sign-in can end when there is no cache. The number
// 0 and the text "1" for auth are both refused, while 1 and true are accepted.
TEST_F(ApiTest, SignInTexts) {
    struct Row {
        const char* name;
        std::function<void()> setup;
        bool ok;
        QString message;
        QString status;
    };
    const std::string html = "<html>" + std::string(200, 'x') + "</html>";
    // 208 characters long, of which the message may quote 120: "Service " and 112 of the x's.
    const std::string text = "Service " + std::string(200, 'x');
    const std::vector<Row> rows = {
        {"online", [] {}, true, "", "online"},
        {"auth 0", [&] { panel.set_user_info({{"auth", 0}}); }, false,
         "Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş).", "unknown"},
        {"auth text", [&] { panel.set_user_info({{"auth", "1"}}); }, false,
         "Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş).", "unknown"},
        {"auth true", [&] { panel.set_user_info({{"auth", true}}); }, true, "", "online"},
        {"wrong password", [&] { panel.set_credentials("demo", "other"); }, false,
         "Kullanıcı adı veya şifre hatalı (veya hesap süresi dolmuş).", "unknown"},
        {"403 ip banned", [&] { panel.fail_action("", PanelFailure::status_code(403, "IP banned")); }, false,
         "IP adresiniz geçici olarak engellendi (IP Banned).\n" + kRetry, "ip_banned"},
        {"403", [&] { panel.fail_action("", PanelFailure::status_code(403, "Forbidden")); }, false,
         "Erişim engellendi (HTTP 403).\n" + kRetry, "ip_banned"},
        {"500", [&] { panel.fail_action("", PanelFailure::status_code(500, "oops")); }, false,
         "Sunucu hatası (HTTP 500)", "server_error"},
        {"not json", [&] { panel.fail_action("", PanelFailure::body_text(text)); }, false,
         QStringLiteral("Geçersiz sunucu yanıtı: ") + QString::fromStdString(text.substr(0, 120)), "unknown"},
        // A web page is said as such, without its markup.
        {"web page", [&] { panel.fail_action("", PanelFailure::body_text(html)); }, false,
         QString::fromUtf8(WEB_PAGE_DETAIL), "unknown"},
        {"json array", [&] { panel.fail_action("", PanelFailure::body_text("[1,2]", 200, "application/json")); },
         false, "Beklenmeyen sunucu yanıtı (JSON nesnesi değil)", "unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.clear_failures();
        // Rows may replace the credentials and the user info, so both are put back before setup()
        // runs. Doing it afterwards would undo what the row has set.
        panel.set_credentials("demo", kPass);
        panel.set_user_info({{"auth", 1}});
        row.setup();
        auto api = make();
        const AuthResult r = api->authenticate();
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(api->connection_status(), row.status);
        // Without a cache, no outcome of sign-in turns cache mode on, not even a ban.
        EXPECT_EQ(api->is_cache_mode(), false);
        if (row.ok) {
            EXPECT_EQ(api->user_info(), r.user_info);
            EXPECT_EQ(r.user_info["username"], "demo");
            EXPECT_FALSE(api->is_ip_banned());
        }
    }
}

TEST_F(ApiTest, UnreachablePanelWithoutCacheFailsSignIn) {
    auto api = make(dead_url());
    const AuthResult r = api->authenticate();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("Sunucuya bağlanılamadı: ")) << r.message.toStdString();
    // Checks that a reason follows the fixed opening words.
    EXPECT_GT(r.message.size(), QString("Sunucuya bağlanılamadı: ").size());
    EXPECT_FALSE(api->has_cache());
}

// With a cache for this account, sign-in succeeds even when the panel times out, refuses the
// connection, bans the address or sends something other than an object. The cause is still visible
// in the connection status, the detail text and the account status.
TEST_F(ApiTest, OfflineSignInFromCache) {
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::string base;
        QString connection, detail, ui_status;
        bool banned;
    };
    // The rows are built once, so the closed port in the second row is the same address for
    // write_cache() and for make().
    const std::vector<Row> rows = {
        {"timeout", [&] { panel.fail_action("", PanelFailure::delayed(700)); }, "", "offline_cache",
         "Sunucuya bağlanılamadı (Zaman aşımı / Çevrimdışı mod)", "Active (Çevrimdışı Önbellek)", false},
        {"refused", [] {}, dead_url(), "offline_cache", "Sunucuya bağlanılamadı (Zaman aşımı / Çevrimdışı mod)",
         "Active (Çevrimdışı Önbellek)", false},
        {"403 banned", [&] { panel.fail_action("", PanelFailure::status_code(403, "IP banned")); }, "", "ip_banned",
         "IP Adresiniz engellendi (HTTP 403 / IP Banned)", "Active (IP Engelli / Yerel Önbellek)", true},
        {"200 banned page", [&] { panel.fail_action("", PanelFailure::body_text("<h1>You are banned</h1>")); }, "",
         "ip_banned", "IP Adresiniz engellendi (IP Banned / Geçersiz yanıt)", "Active (IP Engelli / Yerel Önbellek)",
         true},
        {"json array", [&] { panel.fail_action("", PanelFailure::body_text("[1]", 200, "application/json")); }, "",
         "offline_cache", "Beklenmeyen sunucu yanıtı (JSON nesnesi değil)", "Active (Önbellek)", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.clear_failures();
        row.setup();
        // Written anew for each row because the owner depends on the row's address, and before
        // make() so that the client finds it.
        write_cache(row.base);
        auto api = make(row.base, std::string(row.name).find("timeout") != std::string::npos ? 200 : 3000);
        ASSERT_TRUE(api->has_cache());
        const AuthResult r = api->authenticate();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(api->connection_status(), row.connection);
        EXPECT_TRUE(api->is_cache_mode());
        EXPECT_EQ(api->is_ip_banned(), row.banned);
        EXPECT_EQ(api->last_error_detail(), row.detail);
        // There is no profile to take a record from, so the client fills one in itself; only its
        // status depends on the row. ordered_json compares the order of members too.
        const ordered_json expected = {{"username", "demo"},     {"status", row.ui_status.toStdString()},
                                       {"exp_date", "2026-12-31"}, {"auth", 1},
                                       {"is_trial", "0"},          {"active_cons", "0"},
                                       {"max_connections", "1"}};
        EXPECT_EQ(r.user_info, expected);
        EXPECT_EQ(api->user_info(), expected);
    }
}

// An unreachable panel signs in from the offline cache only when the cache
// was written for its address and user name; a cache without an owner
// (written before owners were recorded) serves only the profile that was active.
TEST_F(ApiTest, OfflineSignInUsesOnlyThisAccountsCache) {
    // Kept in one variable because the cache owner, the profile and the client must all refer to
    // the same port.
    const std::string dead = dead_url();
    const std::string other = "http://127.0.0.1:1";
    // The same address with the scheme in capitals and a slash at the end, which must still count
    // as the same account.
    const std::string upper = "HTTP://127.0.0.1" + dead.substr(std::string("http://127.0.0.1").size()) + "/";
    // Name and password are the same in each profile, so only address and user name can decide a
    // match.
    auto profile = [](const std::string& url, const char* user) {
        return make_provider_profile(QStringLiteral("x"), QString::fromStdString(url), QString::fromUtf8(user),
                                     QStringLiteral("p"));
    };
    struct Row {
        const char* name;
        std::function<void()> cache;    // writes the cache file
        ordered_json profiles;          // profiles.json (null: none)
        ordered_json active;            // auth.active_profile (null: absent)
        bool served;
    };
    const ordered_json none;
    // The same two profiles in both orders. ordered_json keeps the order in the file, which
    // decides the "first profile" when none has been chosen.
    const ordered_json mine = {{"Bu", profile(dead, "demo")}, {"Diğer", profile(other, "demo")}};
    const ordered_json theirs_first = {{"Diğer", profile(other, "demo")}, {"Bu", profile(dead, "demo")}};
    // A recorded owner decides by itself, and one that is not a text is refused even though this
    // account is active. Only a cache without an owner looks at the active profile: null means
    // none was chosen and the first profile counts, while an empty name means logged out and
    // nothing matches.
    const std::vector<Row> rows = {
        {"owned by this account", [&] { write_cache(dead); }, none, none, true},
        {"owned, address with another case and a trailing slash", [&] { write_cache(upper); }, none, none, true},
        {"owned by another panel, same user", [&] { write_cache(other); }, none, none, false},
        {"owned by another user, same panel", [&] { write_cache(dead, QStringLiteral("someone")); }, none, none, false},
        {"owner not a text", [&] { ASSERT_TRUE(app.write_file("cache_data.json", QByteArray::fromStdString("{\"owner\":5," + cache_body() + "}"))); }, mine, "Bu", false},
        {"legacy, this account was active", [&] { write_legacy_cache(); }, mine, "Bu", true},
        {"legacy, another account was active", [&] { write_legacy_cache(); }, mine, "Diğer", false},
        {"legacy, none chosen: the first profile is this one", [&] { write_legacy_cache(); }, mine, none, true},
        {"legacy, none chosen: the first profile is another", [&] { write_legacy_cache(); }, theirs_first, none, false},
        {"legacy, logged out", [&] { write_legacy_cache(); }, mine, "", false},
        {"legacy, no profiles", [&] { write_legacy_cache(); }, none, none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are removed so that a row without profiles does not see those of the row
        // before.
        QFile::remove(cache_path());
        QFile::remove(app.file_path("profiles.json"));
        if (!row.profiles.is_null()) write_profiles(row.profiles.dump().c_str());
        SettingsManager::instance().set(QStringLiteral("auth.active_profile"), row.active);
        row.cache();
        // Taken before the client exists, to show later that a refused cache was not touched.
        const QByteArray before = app.read_file("cache_data.json");
        auto api = make(dead);
        EXPECT_EQ(api->has_cache(), row.served);
        const AuthResult r = api->authenticate();
        EXPECT_EQ(r.ok, row.served) << r.message.toStdString();
        if (row.served) {
            EXPECT_EQ(api->connection_status(), "offline_cache");
            // One film is the content of the written cache file, so the list came from there.
            EXPECT_EQ(api->fetch_vod_streams(QStringLiteral("12")).items->size(), 1u);
            EXPECT_NE(api->cache_timestamp(), "Bilinmiyor");
        } else {
            // The login window shows this, and no catalogue of another account.
            EXPECT_TRUE(r.message.startsWith("Sunucuya bağlanılamadı: ")) << r.message.toStdString();
            EXPECT_EQ(api->fetch_vod_streams(QStringLiteral("12")).items->size(), 0u);
            EXPECT_EQ(api->fetch_vod_categories().items, ordered_json::array());
            EXPECT_EQ(api->get_cache_info().stream_count, 0);
            EXPECT_EQ(api->cache_timestamp(), "Bilinmiyor");
            // Without the wait, a late save could change the file after the comparison had already
            // passed.
            api->cache().wait_for_saves();
            EXPECT_EQ(app.read_file("cache_data.json"), before);  // left as it was until this account stores
        }
        api->cache().wait_for_saves();
        const auto file = read_json_file(cache_path());
        ASSERT_TRUE(file);
        if (row.served)  // a cache without an owner is claimed for the account that used it
            EXPECT_EQ((*file)["owner"], panel_account_digest(QString::fromStdString(dead), QStringLiteral("demo")));
    }
    // The settings object is shared by the whole process, so the value is taken back for the tests
    // that follow.
    SettingsManager::instance().set(QStringLiteral("auth.active_profile"), nullptr);
}

// Another account's cache is replaced by this account's lists at the first
// store, and the file records no password.
TEST_F(ApiTest, AnotherAccountsCacheIsReplacedAtTheFirstStore) {
    write_cache("http://127.0.0.1:1");
    auto api = make();
    ASSERT_TRUE(api->authenticate().ok);
    // Signing in online does not make the foreign cache usable: the client still reports that it
    // has none.
    EXPECT_FALSE(api->has_cache());
    ASSERT_TRUE(api->fetch_vod_streams(QStringLiteral("12")).ok);
    api->cache().wait_for_saves();
    const auto file = read_json_file(cache_path());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)["owner"], panel_account_digest(QString::fromStdString(panel.base_url()), QStringLiteral("demo")));
    // Asks for the key first because the file is read through a const object, where [] must not be
    // used on a missing key.
    EXPECT_FALSE(file->contains("categories") && (*file)["categories"].contains("vod"));  // the other panel's list is gone
    EXPECT_FALSE((*file)["streams"].contains("vod_7"));
    // Two films are what the fake panel has in this category; the replaced cache had one.
    EXPECT_EQ((*file)["streams"]["vod_12"].size(), 2u);
    EXPECT_FALSE(app.read_file("cache_data.json").contains(kPass));
    // The owner is a plain identity of address and user name: the password plays no part.
    EXPECT_EQ(panel_account_digest(QStringLiteral("http://a"), QStringLiteral("u")),
              panel_account_digest(QStringLiteral("http://a/"), QStringLiteral(" u ")));
    // The user name keeps its case in the digest, although surrounding spaces are dropped.
    EXPECT_NE(panel_account_digest(QStringLiteral("http://a"), QStringLiteral("u")),
              panel_account_digest(QStringLiteral("http://a"), QStringLiteral("U")));
    // The path part of the address keeps its case too, unlike scheme and host.
    EXPECT_NE(panel_account_digest(QStringLiteral("http://a/x"), QStringLiteral("u")),
              panel_account_digest(QStringLiteral("http://a/X"), QStringLiteral("u")));

    // The same account reads it offline afterwards.
    panel.server().stop();
    // A new client for the same address and user, so the two films must come from the file the
    // first client saved.
    auto offline = make();
    ASSERT_TRUE(offline->authenticate().ok);
    EXPECT_EQ(offline->fetch_vod_streams(QStringLiteral("12")).items->size(), 2u);
}

TEST_F(ApiTest, FallbackUserInfoComesFromTheMatchingProfile) {
    const std::string dead = dead_url();
    write_cache(dead);
    // Only a profile of this panel address and user name lends its record; the
    // same user name on another panel is another account. The address matches
    // with a trailing "/" and in another case of scheme and host.
    const std::string upper = "HTTP://127.0.0.1" + dead.substr(std::string("http://127.0.0.1").size());
    // The four profiles are tried against address and user name. "Ev" has another user, "Başka"
    // another panel, and "Ofis" matches but has no record, so the search must go on to "Yedek".
    write_profiles(("{\"Ev\":{\"name\":\"Ev\",\"url\":\"" + dead + "\",\"username\":\"other\",\"password\":\"p\",\"user_info\":{\"exp_date\":\"1\"}},"
                    "\"Başka\":{\"name\":\"Başka\",\"url\":\"http://z\",\"username\":\"demo\",\"password\":\"p\",\"user_info\":{\"exp_date\":\"2\"}},"
                    "\"Ofis\":{\"name\":\"Ofis\",\"url\":\"" + dead + "\",\"username\":\"demo\",\"password\":\"p\"},"
                    "\"Yedek\":{\"name\":\"Yedek\",\"url\":\"" + upper + "/\",\"username\":\"demo\",\"password\":\"p\",\"user_info\":{\"status\":\"Active\",\"exp_date\":\"1893456000\",\"max_connections\":\"3\"}}}").c_str());
    auto api = make(dead);
    const AuthResult r = api->authenticate();
    ASSERT_TRUE(r.ok);
    // Compared as text: the status is replaced by the offline one, the other two fields keep their
    // values and order, and nothing is added.
    EXPECT_EQ(r.user_info.dump(), R"J({"status":"Active (Çevrimdışı Önbellek)","exp_date":"1893456000","max_connections":"3"})J");
}

TEST_F(ApiTest, OnlineSignInUpdatesMatchingProfiles) {
    // Profiles of this panel account only: another user of the panel, and the
    // same user name on another panel, keep their records.
    const std::string u = panel.base_url();
    // Profile A is stored with a trailing slash and must still match. B differs in the user name
    // and C in the address.
    write_profiles(("{\"A\":{\"name\":\"A\",\"url\":\"" + u + "/\",\"username\":\"demo\",\"password\":\"p\",\"user_info\":{\"status\":\"old\"}},"
                    "\"B\":{\"name\":\"B\",\"url\":\"" + u + "\",\"username\":\"someone\",\"password\":\"p\",\"user_info\":{\"status\":\"keep\"}},"
                    "\"C\":{\"name\":\"C\",\"url\":\"http://elsewhere\",\"username\":\"demo\",\"password\":\"p\",\"user_info\":{\"status\":\"keep\"}}}").c_str());
    panel.set_user_info({{"status", "Active"}, {"exp_date", "1900000000"}});
    auto api = make();
    const AuthResult r = api->authenticate();
    ASSERT_TRUE(r.ok);
    // Read without any wait, so the profiles must be on disk by the time authenticate() returns.
    const auto saved = read_json_file(app.file_path("profiles.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["A"]["user_info"], r.user_info);
    EXPECT_EQ((*saved)["A"]["user_info"]["exp_date"], "1900000000");
    EXPECT_EQ((*saved)["B"]["user_info"]["status"], "keep");
    EXPECT_EQ((*saved)["C"]["user_info"]["status"], "keep");
}

// The connection test words its results differently from sign-in. Rejected credentials arrive with
// HTTP 200 and count as a server error here, and a timeout sets the offline status without turning
// cache mode on.
TEST_F(ApiTest, ConnectionTest) {
    struct Row {
        const char* name;
        std::function<void()> setup;
        std::string base;
        bool ok;
        QString status, message;
        bool cache_mode;
    };
    const std::vector<Row> rows = {
        {"online", [] {}, "", true, "online", "Sunucuya başarıyla bağlanıldı (Çevrimiçi).", false},
        {"rejected", [&] { panel.set_credentials("demo", "other"); }, "", false, "server_error",
         "Sunucu yanıt vermedi (HTTP 200).", false},
        {"403", [&] { panel.fail_action("", PanelFailure::status_code(403, "no")); }, "", false, "ip_banned",
         "IP Adresiniz engellenmiş durumda (HTTP 403 / IP Banned).", true},
        {"200 banned", [&] { panel.fail_action("", PanelFailure::body_text("banned")); }, "", false, "ip_banned",
         "IP Adresiniz engellenmiş durumda (HTTP 200 / IP Banned).", true},
        {"timeout", [&] { panel.fail_action("", PanelFailure::delayed(700)); }, "", false, "offline_cache",
         "Sunucuya erişilemiyor (Zaman aşımı / Bağlantı hatası).", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel.clear_failures();
        panel.set_credentials("demo", kPass);
        row.setup();
        auto api = make(row.base, std::string(row.name).find("timeout") != std::string::npos ? 200 : 3000);
        const ConnectionTestResult r = api->test_connection();
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(api->connection_status(), row.status);
        EXPECT_EQ(api->is_cache_mode(), row.cache_mode);
        // Success clears the detail, and a failure stores the same text that is returned.
        EXPECT_EQ(api->last_error_detail(), row.ok ? QString() : row.message);
    }
    EXPECT_FALSE(QFile::exists(app.file_path("profiles.json")));
}

TEST_F(ApiTest, CategoriesAreStoredAndServedOffline) {
    auto api = make();
    const CategoryFetch online = api->fetch_vod_categories();
    ASSERT_TRUE(online.ok);
    EXPECT_FALSE(online.from_cache);
    EXPECT_EQ(online.items.size(), 2u);
    api->cache().wait_for_saves();
    EXPECT_EQ(api->get_cache_info().path, cache_path());
    // "Bilinmiyor" is the text given when there is no cache time, so any other value shows that
    // the list was stored.
    EXPECT_NE(api->cache_timestamp(), "Bilinmiyor");

    panel.fail_action("get_vod_categories", PanelFailure::status_code(500));
    const CategoryFetch failed = api->fetch_vod_categories();
    // ok tells whether the panel gave a usable answer and from_cache where the items came from, so
    // a failed fetch can still carry a full list.
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.from_cache);
    EXPECT_EQ(failed.items, online.items);
    EXPECT_EQ(api->connection_status(), "server_error");
    EXPECT_FALSE(api->is_cache_mode());  // a server error leaves it as it was

    // An empty list is a good answer, so ok is true, yet the stored categories are returned in its
    // place.
    panel.fail_action("get_vod_categories", PanelFailure::body_text("[]", 200, "application/json"));
    const CategoryFetch empty = api->fetch_vod_categories();
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.from_cache);
    EXPECT_EQ(empty.items, online.items);  // an empty answer never replaces the stored list
}

TEST_F(ApiTest, FailureIsToldApartFromAnEmptyList) {
    auto api = make();
    // "404" is a category without films, not a status code. The panel answers with an empty list,
    // which counts as success.
    const ItemFetch none = api->fetch_vod_streams(QStringLiteral("404"));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.items->size(), 0u);
    panel.fail_action("get_vod_streams", PanelFailure::status_code(500));
    const ItemFetch failed = api->fetch_vod_streams(QStringLiteral("12"));
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.from_cache);
    EXPECT_EQ(failed.items->size(), 0u);
    // The plain getter has no way to report the failure: it gives an empty array, just as for an
    // empty category.
    EXPECT_EQ(api->get_vod_streams(QStringLiteral("12")), ordered_json::array());
    panel.fail_action("get_vod_categories", PanelFailure::body_text(R"({"user_info":{"auth":0}})", 200, "application/json"));
    EXPECT_EQ(api->get_vod_categories(), ordered_json::parse(R"({"user_info":{"auth":0}})"));  // as it came
    // The getter above passes the object on, but the fetch accepts only a list as a category
    // answer and reports failure.
    EXPECT_FALSE(api->fetch_vod_categories().ok);
}

TEST_F(ApiTest, ItemListsPerCategoryAreCachedWholeKindIsNot) {
    auto api = make();
    const ItemFetch cat = api->fetch_vod_streams(QStringLiteral("12"));
    ASSERT_TRUE(cat.ok);
    ASSERT_EQ(cat.items->size(), 2u);
    EXPECT_EQ((*cat.items)[0].text("name"), "Kara Şövalye (2008)");
    EXPECT_EQ(api->fetch_vod_streams().items->size(), 3u);
    EXPECT_EQ(api->fetch_live_streams().items->size(), 3u);
    api->cache().wait_for_saves();
    // Only the two films of category 12 are counted. The whole film list and the whole live list
    // fetched above are not kept.
    EXPECT_EQ(api->get_cache_info().stream_count, 2);

    panel.server().stop();  // the same panel, now out of reach
    auto offline = make();
    ASSERT_TRUE(offline->authenticate().ok);
    const ItemFetch from_cache = offline->fetch_vod_streams(QStringLiteral("12"));
    EXPECT_FALSE(from_cache.ok);
    EXPECT_TRUE(from_cache.from_cache);
    const ordered_json films = from_cache.items->to_json();
    ASSERT_EQ(films.size(), 2u);
    EXPECT_EQ(films[1]["category_id"], "12");
    // Offline, the request for the whole kind returns what the stored categories hold: two films,
    // not the three the panel has.
    EXPECT_EQ(offline->get_vod_streams().size(), 2u);
    const CacheInfo info = offline->get_cache_info();
    EXPECT_EQ(info.status, "offline_cache");
    EXPECT_TRUE(info.is_cache_active);
    // No category list was fetched in this test, so none could be stored.
    EXPECT_EQ(info.category_count, 0);
    EXPECT_EQ(info.stream_count, 2);
}

TEST_F(ApiTest, DetailsAndGuide) {
    auto api = make();
    const ordered_json series = api->get_series_info(QStringLiteral("7001"));
    ASSERT_TRUE(series.contains("episodes"));
    EXPECT_TRUE(series["episodes"].contains("1"));
    const ordered_json epg = api->get_short_epg(QStringLiteral("101"), 2);
    ASSERT_EQ(epg["epg_listings"].size(), 2u);
    EXPECT_FALSE(QByteArray::fromBase64(QByteArray::fromStdString(epg["epg_listings"][0]["title"].get<std::string>())).isEmpty());
    // The panel answers with an array for a film it does not know, and the client turns that into
    // an empty object so that callers can look up keys.
    EXPECT_EQ(api->get_vod_info(QStringLiteral("999999")), ordered_json::object());  // "[]" answer

    auto offline = make(dead_url());
    EXPECT_EQ(offline->get_vod_info(QStringLiteral("5001")), ordered_json::object());
    // Details are not served from a cache here, but the failed request still sets the offline
    // state, as a list request does.
    EXPECT_EQ(offline->connection_status(), "offline_cache");
    EXPECT_TRUE(offline->is_cache_mode());
}

TEST_F(ApiTest, StreamAddresses) {
    auto api = std::make_unique<XtreamAPI>(QString::fromStdString(panel.base_url() + "/"), QStringLiteral("us er"),
                                           QStringLiteral("p/a?s#s%"), ProviderCache::Paths{{cache_path()}, cache_path()});
    const QString base = QString::fromStdString(panel.base_url());
    // User name and password are escaped for use in a path: the space becomes %20 and "/" becomes
    // %2F. An unescaped slash would add a path segment and "?" or "#" would end the path early.
    EXPECT_EQ(api->get_vod_url(QStringLiteral("5001"), QStringLiteral("mkv")), base + "/movie/us%20er/p%2Fa%3Fs%23s%25/5001.mkv");
    // An id may be a JSON number as well as text, and the extension falls back to mp4.
    EXPECT_EQ(api->get_vod_url(ordered_json(5001)), base + "/movie/us%20er/p%2Fa%3Fs%23s%25/5001.mp4");
    EXPECT_EQ(api->get_series_episode_url(ordered_json("77"), QStringLiteral("avi")), base + "/series/us%20er/p%2Fa%3Fs%23s%25/77.avi");
    // For live streams "HLS" in any case used here selects m3u8, and a format that is not a live
    // one, such as mp4, gives ts.
    EXPECT_EQ(api->get_stream_url(ordered_json(5), QStringLiteral("HLS")), base + "/live/us%20er/p%2Fa%3Fs%23s%25/5.m3u8");
    EXPECT_TRUE(api->get_stream_url(QStringLiteral("5"), QStringLiteral("mp4")).endsWith("/5.ts"));
    EXPECT_TRUE(api->get_stream_url(QStringLiteral("5")).endsWith("/5.ts"));
    // The setting is consulted when the call names no format, so the same call now yields m3u8.
    SettingsManager::instance().set(QStringLiteral("player.stream_format"), "m3u8");
    EXPECT_TRUE(api->get_stream_url(QStringLiteral("5")).endsWith("/5.m3u8"));
    // Only plain ASCII digits make an id. Signs, points, path parts and digits of other scripts
    // give an empty address, so an id cannot alter the path.
    for (const char* id : {"", "12a", "../1", "-1", "1.5", "١٢"})
        EXPECT_EQ(api->get_vod_url(QString::fromUtf8(id)), QString()) << id;
    // The extension is held to a short plain word for the same reason: a query, a path part, a
    // space or ten letters give an empty address.
    for (const char* ext : {"", "m kv", "toolongext", "mp4?x=1", "../a"})
        EXPECT_EQ(api->get_vod_url(QStringLiteral("1"), QString::fromUtf8(ext)), QString()) << ext;
    EXPECT_EQ(api->get_vod_url(ordered_json(1.5)), QString());
    EXPECT_EQ(api->get_vod_url(ordered_json(nullptr)), QString());

    // The panel finds the file at the address the client builds.
    panel.set_credentials("us er", "p/a?s#s%");
    panel.add_stream("movie", "5001", "mkv", "MKVDATA", "video/x-matroska");
    // Goes through a real request to show that the escaped address decodes to the credentials the
    // panel expects.
    HttpRequest r;
    r.url = api->get_vod_url(QStringLiteral("5001"), QStringLiteral("mkv")).toStdString();
    HttpClient http;  // closed before the panel stops
    const HttpResponse res = http.get(r);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "MKVDATA");
}

TEST_F(ApiTest, NoTextCarriesThePassword) {
    // Made only of characters that URL escaping leaves alone, so a plain search also finds it
    // inside a quoted address.
    const QString secret = QStringLiteral("Zx9-S3cret");
    // Three ways to fail before any answer arrives: a refused connection, an address that cannot
    // be parsed and a scheme other than HTTP.
    for (const std::string& base : {dead_url(), std::string("http://[::1"), std::string("ftp://127.0.0.1/")}) {
        auto api = make(base, 3000, QStringLiteral("demo"), secret);
        const AuthResult a = api->authenticate();
        const ConnectionTestResult t = api->test_connection();
        api->get_vod_categories();
        for (const QString& text : {a.message, t.message, api->last_error_detail(), api->get_cache_info().error_detail}) {
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        }
    }
}

// Eight threads share one client and make four rounds each, so 32 good rounds are expected. The
// threads only count, and the check is made after join().
TEST_F(ApiTest, ServesSeveralThreadsAtOnce) {
    auto api = make();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                bool ok = api->fetch_live_categories().ok;
                // Odd threads ask for category 12 and even ones for category 7, so both cache
                // entries are written repeatedly and at the same time.
                ok = ok && api->fetch_vod_streams(t % 2 ? QStringLiteral("12") : QStringLiteral("7")).ok;
                ok = ok && api->get_series_info(QStringLiteral("7002")).contains("seasons");
                ok = ok && api->connection_status() == "online";
                if (ok) ++good;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 32);
    api->cache().wait_for_saves();
    // Two films from category 12 and one from category 7. Repeated stores replace an entry instead
    // of adding to it.
    EXPECT_EQ(api->get_cache_info().stream_count, 3);
}

TEST_F(ApiTest, DeeplyNestedAnswersAreMalformedAnswers) {
    // Brackets that balance, so the text is well-formed JSON and only its depth is wrong. A parser
    // that recursed for each level could run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const char* action : {"get_vod_categories", "get_vod_streams", "get_vod_info", "get_short_epg"}) {
        SCOPED_TRACE(action);
        panel.clear_failures();
        panel.fail_action(action, PanelFailure::body_text(deep, 200, "application/json"));
        auto api = make();
        // Each action has its own result type, so the check for "nothing was taken from the
        // answer" differs: failed fetches for the lists, empty objects for details and guide.
        const std::string a = action;
        if (a == "get_vod_categories") {
            const CategoryFetch f = api->fetch_vod_categories();
            EXPECT_FALSE(f.ok);
            EXPECT_TRUE(f.items.empty());
        } else if (a == "get_vod_streams") {
            const ItemFetch f = api->fetch_vod_streams(QStringLiteral("1"));
            EXPECT_FALSE(f.ok);
            EXPECT_EQ(f.items->size(), 0u);
            EXPECT_TRUE(f.other.is_null());
        } else if (a == "get_vod_info") {
            EXPECT_EQ(api->get_vod_info(QStringLiteral("200000")), ordered_json::object());
        } else {
            EXPECT_EQ(api->get_short_epg(QStringLiteral("1000")), ordered_json::object());
        }
        // Told as a broken answer of a reachable panel.
        EXPECT_EQ(api->connection_status(), QStringLiteral("error"));
        EXPECT_EQ(api->last_status_code(), 200);
        EXPECT_FALSE(api->last_error_detail().isEmpty());
    }
}

TEST_F(ApiTest, DeeplyNestedUserInfoIsRefusedAndNeverWrittenToProfiles) {
    write_profiles(R"({"A":{"name":"A","url":"u","username":"demo","password":"p","user_info":{"status":"old"}}})");
    // The deep value sits next to an accepted auth field, so sign-in would succeed if the answer
    // were read in part.
    const std::string body = R"({"user_info":{"auth":1,"x":)" + std::string(30000, '[') + std::string(30000, ']') + "}}";
    panel.fail_action("", PanelFailure::body_text(body, 200, "application/json"));
    auto api = make();
    const AuthResult r = api->authenticate();
    EXPECT_FALSE(r.ok);
    // The same text as for an answer that is not JSON, since the body is refused before auth is
    // looked at.
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Geçersiz sunucu yanıtı: "))) << r.message.toStdString();
    const auto saved = read_json_file(app.file_path("profiles.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["A"]["user_info"]["status"], "old");
    // No temporary file may be left beside the profiles either.
    EXPECT_FALSE(QFile::exists(app.file_path("profiles.json.tmp")));
}

TEST_F(ApiTest, CompressedAnswerPastTheCapIsAFailedRequest) {
    // A small gzip body that inflates past the answer cap: "[", spaces, "]"
    // would be an empty list if it were read at all.
    test::FakeHttpServer peer;
    // Inflates to 1026 bytes more than the cap: 1024 extra spaces and the two brackets.
    std::string plain = "[" + std::string(size_t(PANEL_BODY_CAP_BYTES) + 1024, ' ') + "]";
    test::FakeResponse gz = test::FakeResponse::json(test::gzip_bytes(plain));
    // Frees the large text before the client inflates its own copy.
    plain.clear();
    plain.shrink_to_fit();
    gz.headers["Content-Encoding"] = "gzip";
    peer.set_response("/player_api.php", gz);
    auto api = make(peer.base_url());
    const ItemFetch f = api->fetch_vod_streams(QStringLiteral("1"));
    // The compressed body is small, so the limit has to be applied to the inflated bytes.
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(api->connection_status(), QStringLiteral("error"));
    EXPECT_TRUE(api->last_error_detail().contains(QStringLiteral("larger than"))) << api->last_error_detail().toStdString();
}

TEST_F(ApiTest, TricklingAnswerEndsAtTheDeadlineLikeAStall) {
    test::FakeHttpServer peer;
    // 2002 bytes sent one at a time every 40 ms would take about 80 seconds, while no single gap
    // comes near the idle limit of 1000 ms.
    test::FakeResponse trickle = test::FakeResponse::json("[" + std::string(2000, ' ') + "]");
    trickle.chunked = true;
    trickle.chunk_bytes = 1;
    trickle.chunk_interval_ms = 40;  // never idle for long
    peer.set_response("/player_api.php", trickle);
    auto api = make(peer.base_url());
    // The fourth value limits the whole answer: after 500 ms only about a dozen bytes have
    // arrived, and the request is given up.
    api->set_timeouts_for_tests({1000, 1000, 1000, 500});
    const ItemFetch f = api->fetch_vod_streams(QStringLiteral("1"));
    EXPECT_FALSE(f.ok);
    // The state and text are those of a panel that never answered, as in the timeout row of
    // PanelRequestStateTable.
    EXPECT_EQ(api->connection_status(), QStringLiteral("offline_cache"));
    EXPECT_EQ(api->last_error_detail(), QStringLiteral("Sunucuya ulaşılamadı (Zaman aşımı)"));
    // Sign-in: cut at twice its idle limit, with the text of a stall.
    const AuthResult r = api->authenticate();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Sunucuya bağlanılamadı: "))) << r.message.toStdString();
}

TEST_F(ApiTest, ListAnswersWithHugeTextsAreCutLikeOtherAnswers) {
    // Names of 1 MB in a list: the records, what the offline cache keeps and
    // what it gives back offline hold the cut texts only.
    const std::string huge(1 << 20, 'x');
    test::PanelCatalogue catalogue = test::small_catalogue();
    for (auto& film : catalogue.vod_streams) {
        // "Ç" takes two bytes in UTF-8, which is why the expected name holds two fewer x's than
        // the limit in bytes.
        film["name"] = "Ç" + huge;
        film["plot"] = huge;
    }
    panel.set_catalogue(catalogue);
    auto api = make();
    const ItemFetch cat = api->fetch_vod_streams(QStringLiteral("12"));
    ASSERT_TRUE(cat.ok);
    ASSERT_EQ(cat.items->size(), 2u);
    for (const PanelRecord& r : *cat.items) {
        EXPECT_EQ(r.text("name"), "Ç" + huge.substr(0, PANEL_NAME_MAX_BYTES - 2));
        EXPECT_EQ(r.text("plot"), huge.substr(0, PANEL_TEXT_MAX_BYTES));
        // The raw record is bounded too, so the full texts are not kept beside the cut ones. The
        // extra 1000 bytes leave room for the other fields.
        EXPECT_LT(r.raw().size(), PANEL_NAME_MAX_BYTES + PANEL_TEXT_MAX_BYTES + 1000);
    }
    EXPECT_EQ(api->fetch_vod_streams().items->size(), 3u);
    api->cache().wait_for_saves();
    // The two films stored had about 4 MB of text between them, so a file below 64 KB shows that
    // they were cut before saving.
    EXPECT_LT(QFileInfo(cache_path()).size(), 64 * 1024);

    panel.server().stop();  // the same panel, now out of reach
    auto offline = make();
    ASSERT_TRUE(offline->authenticate().ok);
    const ordered_json films = offline->fetch_vod_streams(QStringLiteral("12")).items->to_json();
    ASSERT_EQ(films.size(), 2u);
    // The name read back has exactly the length it was cut to, so saving and loading do not
    // shorten it again.
    EXPECT_EQ(films[0]["name"].get<std::string>().size(), PANEL_NAME_MAX_BYTES);
}
