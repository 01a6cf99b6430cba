#pragma once
// One device of the account sync tests: its data folder, account and engine,
// against the loopback account service; and what the service was sent.
#include "core/http_client.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_sync.h"
#include "support/fake_account.h"
#include "support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvu::test::sync {

using nlohmann::json;

constexpr char EMAIL[] = "kullanici@example.com";
constexpr char PASSWORD[] = "uzun-sifre";

// One device: its data folder, account and engine.
struct Device {
    QTemporaryDir dir;
    std::unique_ptr<OrvuAccount> account;
    std::unique_ptr<OrvuSync> engine;
    qint64 now = 1'800'000'000'000LL;

    QString folder;  // the data folder: |dir|, or one the test gives

    explicit Device(orvu::test::FakeAccountService& service, bool sign_in = true, const QString& data_folder = QString())
        : folder(data_folder.isEmpty() ? dir.path() : data_folder) {
        account = std::make_unique<OrvuAccount>(folder, &HttpClient::shared(),
                                                QString::fromStdString(service.api_base()));
        if (sign_in) {
            EXPECT_TRUE(account->login(QString::fromLatin1(EMAIL), QString::fromLatin1(PASSWORD)).first);
        }
        rebuild();
    }
    void rebuild() { engine = std::make_unique<OrvuSync>(folder, account.get(), [this] { return now; }); }
    QString path(const char* name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char* name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ordered_json json_of(const char* name) const { return parse_json(read(name)).value_or(ordered_json()); }
};

// The fixture of the sync tests: a data directory of their own (which also
// keeps the sealing key out of the home folder) and the loopback account
// service, with the usual user signed up.
class SyncServiceTest : public ::testing::Test {
protected:
    SyncServiceTest() { service.add_user(EMAIL, PASSWORD); }
    orvu::test::ScopedAppDir scope;
    orvu::test::FakeAccountService service;
};

// How many films a favourites or history document lists.
inline size_t vod_count(const ordered_json& doc) {
    return doc.is_object() && doc.contains("vod") ? doc["vod"].size() : 0;
}

inline json resume_record(const std::string& key, long long p, long long d, long long t) {
    return {{"key", key}, {"payload", {{"p", p}, {"d", d}, {"t", t}}}, {"updated_at", t}};
}

// Every record key pushed, in order.
inline std::vector<std::string> pushed_keys(const orvu::test::FakeAccountService& service) {
    std::vector<std::string> keys;
    for (const json& body : service.pushed_bodies())
        for (const json& r : body["items"])
            keys.push_back(r["key"]);
    return keys;
}

// Every record pushed with deleted true.
inline std::vector<std::string> pushed_deletions(const orvu::test::FakeAccountService& service) {
    std::vector<std::string> keys;
    for (const json& body : service.pushed_bodies())
        for (const json& r : body["items"])
            if (r.value("deleted", false))
                keys.push_back(r["key"]);
    return keys;
}

}  // namespace orvu::test::sync
