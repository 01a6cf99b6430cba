/*
 * Serves a status document and an update manifest as JSON, and writes their addresses into
 * config.json or removes them. The route handlers build their answer at each request from options
 * captured at registration. The override functions read the whole config, change a few keys and
 * save it again, so other settings survive. They return an empty string on success and the error
 * text otherwise.
 */
#include "demo_services.h"

#include "core/json_io.h"
#include "core/version.h"

#include <QDir>
#include <QFile>

namespace orvu::demo {

namespace {

QString config_path() { return QDir(get_user_data_dir()).filePath(QStringLiteral("config.json")); }

ordered_json read_config() {
    const std::optional<ordered_json> doc = read_json_file(config_path());
    return doc && doc->is_object() ? *doc : ordered_json::object();
}

// Raises only the last part, as a number and without carry: 1.4.2 becomes 1.4.3 and 1.9 becomes
// 1.10. parse_version must return at least one part.
std::string next_version() {
    QVector<long long> parts = parse_version(QString::fromLatin1(APP_VERSION));
    parts.back() += 1;
    std::string out;
    for (int i = 0; i < parts.size(); ++i)
        out += (i ? "." : "") + std::to_string(parts[i]);
    return out;
}

}  // namespace

void add_demo_service_routes(test::FakeHttpServer& server, const DemoServiceOptions& options) {
    const std::string base = server.base_url();
    // The options are captured by value because the handler runs long after this call. A status
    // file is opened at each request, so edits show without a restart; if it cannot be opened, the
    // answer is 404.
    server.route("/orvu/status.json", [options](const test::FakeRequest&) {
        if (!options.status_file.isEmpty()) {
            QFile f(options.status_file);
            if (f.open(QIODevice::ReadOnly))
                return test::FakeResponse::json(f.readAll().toStdString());
            return test::FakeResponse::json("{}", 404);
        }
        ordered_json doc = {{"status", "ok"}};
        if (options.announce)
            doc["announcement"] = {{"enabled", true},
                                   {"id", "demo-welcome"},
                                   {"title", "Demo paneline hoş geldiniz"},
                                   {"message", "Bu duyuru yerel demo sunucusundan geliyor."},
                                   {"link", "https://example.org/orvu"}};
        return test::FakeResponse::json(doc.dump());
    });
    server.route("/orvu/update.json", [options, base](const test::FakeRequest&) {
        ordered_json doc = {{"version", options.offer_update ? next_version() : std::string(APP_VERSION)}};
        if (options.offer_update) {
            doc["download_url"] = base + "/orvu/packages/orvu_update.zip";
            doc["mandatory"] = false;
            doc["release_notes"] = {{"tr", {"Yeni oynatıcı kontrolleri", "Daha hızlı katalog yükleme",
                                            "Hata düzeltmeleri"}},
                                    {"en", {"New player controls", "Faster catalogue loading", "Bug fixes"}}};
        }
        return test::FakeResponse::json(doc.dump());
    });
}

QString write_service_overrides(const QString& base) {
    ordered_json config = read_config();
    config["remote_status_url"] = (base + QStringLiteral("/orvu/status.json")).toStdString();
    config["update_url"] = (base + QStringLiteral("/orvu/update.json")).toStdString();
    const SaveResult saved = save_json_atomic(config_path(), config);
    return saved.ok ? QString() : saved.error;
}

QString clear_service_overrides() {
    // No file means nothing to clear, which counts as success and does not create one.
    if (!QFile::exists(config_path()))
        return {};
    ordered_json config = read_config();
    config.erase("remote_status_url");
    config.erase("update_url");
    // Set by --write-profile in main, not by write_service_overrides. Erasing a key that is absent
    // does nothing.
    config.erase("account_api_url");
    const SaveResult saved = save_json_atomic(config_path(), config);
    return saved.ok ? QString() : saved.error;
}

}  // namespace orvu::demo
