// orvu-demo-panel: serves a generated provider catalogue on 127.0.0.1.
//
//   orvu-demo-panel [--port N] [--username U] [--password P] [--seconds N]
//                   [--write-profile] [--profile-name NAME]
//                   [--announce] [--offer-update] [--status-file PATH]
//                   [--extra-catalogue CHANNELS,FILMS,SERIES] [--moving-stamp]
//   orvu-demo-panel --services-only [--port N]
//   orvu-demo-panel --clear-overrides
//
// --write-profile saves a provider profile for this panel into the data
// directory that orvu-player (built beside this program) uses, and makes it
// the active profile, so the program signs in to the demo by itself. It also
// serves the maker's status document and update manifest and points the
// program at them through the development overrides in config.json;
// --services-only serves just those two documents (running allowed, no
// announcement, the running version offered) for a development run
// (./scripts/run); --clear-overrides removes the addresses again.
// --extra-catalogue adds that many generated channels, films and series (with
// their own categories) to the demo's catalogue, e.g. 60000,20000,20000 for a
// large provider. --moving-stamp sends the account's creation stamp as "now
// minus a year" at every sign-in, as some panels compute it.
#include "demo_art.h"
#include "demo_catalogue.h"
#include "demo_media.h"
#include "support/fake_account.h"
#include "demo_services.h"

#include "core/json_io.h"
#include "core/profiles.h"
#include "core/settings_manager.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using namespace orvu;

// Draws from 56 characters: letters and digits without l, o, I, O, 0 and 1, which are easy to
// misread. As there are no symbols, the result can go into a stream path as it is.
QString random_password(int length) {
    static const char abc[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    // sizeof abc counts the terminating zero, so it is 57 here. bounded(56) then gives 0 to 55,
    // which are the valid indexes.
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(abc[QRandomGenerator::system()->bounded(static_cast<int>(sizeof abc - 1))]);
    return out;
}

// Null means the file could not be opened; an empty file gives a pointer to an empty string. The
// shared pointer lets many stream routes hold one buffer.
std::shared_ptr<std::string> read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_shared<std::string>(f.readAll().toStdString());
}

// Sets one development override in the data directory's config.json, keeping
// whatever else the file holds.
bool set_development_override(const char* key, const QString& value) {
    const QString path = QDir(get_user_data_dir()).filePath(QStringLiteral("config.json"));
    // A file that cannot be read as JSON counts as an empty object, so the first override can
    // create config.json.
    ordered_json doc = read_json_file(path).value_or(ordered_json::object());
    // A root such as an array cannot take a string key, so it is replaced by an object before the
    // assignment below.
    if (!doc.is_object())
        doc = ordered_json::object();
    doc[key] = value.toStdString();
    return save_json_atomic(path, doc).ok;
}

// The flush matters when stdout is a pipe or a file: it is then block-buffered, and a script
// waiting for "ready" would not see the line while the event loop runs.
void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

// Runs one of three modes: clear the overrides and leave, serve the two service documents, or
// serve the full panel. Bad arguments return 2, and a server, profile or config.json that fails
// returns 1. Both serving modes keep their servers as locals of this function, so they live until
// app.exec() returns.
int main(int argc, char** argv) {
    // Must come before QGuiApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // it only draws into images
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvu-demo-panel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local demo provider panel for orvu Player."));
    parser.addHelpOption();
    const QCommandLineOption port_opt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption user_opt(QStringLiteral("username"), QStringLiteral("User name."), QStringLiteral("U"),
                                      QStringLiteral("demo"));
    const QCommandLineOption pass_opt(QStringLiteral("password"),
                                      QStringLiteral("Password (default: a random one per run)."),
                                      QStringLiteral("P"));
    const QCommandLineOption secs_opt(QStringLiteral("seconds"), QStringLiteral("Length of the media clips."),
                                      QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption write_opt(QStringLiteral("write-profile"),
                                       QStringLiteral("Save a profile for this panel where orvu-player finds it."));
    const QCommandLineOption name_opt(QStringLiteral("profile-name"), QStringLiteral("Name of that profile."),
                                      QStringLiteral("NAME"), QStringLiteral("Orvu Demo"));
    const QCommandLineOption announce_opt(QStringLiteral("announce"), QStringLiteral("Post an announcement."));
    const QCommandLineOption update_opt(QStringLiteral("offer-update"),
                                        QStringLiteral("Offer a newer version than the program's."));
    const QCommandLineOption status_opt(QStringLiteral("status-file"),
                                        QStringLiteral("Serve this file as the status document."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption clear_opt(QStringLiteral("clear-overrides"),
                                       QStringLiteral("Remove the service overrides from config.json."));
    const QCommandLineOption services_opt(QStringLiteral("services-only"),
                                          QStringLiteral("Serve only the status document and update manifest."));
    const QCommandLineOption extra_opt(QStringLiteral("extra-catalogue"),
                                       QStringLiteral("Add generated channels, films and series."),
                                       QStringLiteral("CHANNELS,FILMS,SERIES"));
    const QCommandLineOption stamp_opt(QStringLiteral("moving-stamp"),
                                       QStringLiteral("Send the account's creation stamp anew at every sign-in."));
    parser.addOptions({port_opt, user_opt, pass_opt, secs_opt, write_opt, name_opt, announce_opt, update_opt,
                       status_opt, clear_opt, services_opt, extra_opt, stamp_opt});
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options that were declared above.
    parser.process(app);

    // Handled before the port is checked and before a server exists, since it only edits
    // config.json.
    if (parser.isSet(clear_opt)) {
        const QString error = demo::clear_service_overrides();
        if (!error.isEmpty())
            std::fprintf(stderr, "orvu-demo-panel: %s\n", error.toUtf8().constData());
        return error.isEmpty() ? 0 : 1;
    }

    bool port_ok = false;
    // toInt clears port_ok for text such as "abc", which would otherwise look like 0, the valid
    // request for any free port.
    const int port = parser.value(port_opt).toInt(&port_ok);
    if (!port_ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "orvu-demo-panel: bad --port\n");
        return 2;
    }
    if (parser.isSet(services_opt)) {
        // Declared outside the try block so that the server outlives it; a constructor that throws
        // ends the run with its message.
        std::unique_ptr<test::FakeHttpServer> server;
        try {
            server = std::make_unique<test::FakeHttpServer>(4, port);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvu-demo-panel: %s\n", e.what());
            return 1;
        }
        demo::add_demo_service_routes(*server, demo::DemoServiceOptions{});
        // The address is asked from the running server because with --port 0 the number is not
        // known earlier. The overrides therefore have to be written after the server is made.
        const QString error = demo::write_service_overrides(QString::fromStdString(server->base_url()));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "orvu-demo-panel: could not write config.json: %s\n", error.toUtf8().constData());
            return 1;
        }
        say(QStringLiteral("Status document and update manifest at ") + QString::fromStdString(server->base_url()));
        QTimer log_trim;
        QObject::connect(&log_trim, &QTimer::timeout, [&server] { server->clear_log(); });
        log_trim.start(30000);
        say(QStringLiteral("ready"));
        return app.exec();
    }

    // Clamped, not refused: 3 becomes 5 and 900 becomes 600. Text that is not a number reads as 0
    // and so also becomes 5.
    const int seconds = qBound(5, parser.value(secs_opt).toInt(), 600);
    const QString username = parser.value(user_opt);
    // Tests whether the option was given, not whether it has text. An explicit empty password thus
    // reaches the check below and is refused, where a random one could have hidden the mistake.
    const QString password = parser.isSet(pass_opt) ? parser.value(pass_opt) : random_password(12);
    if (username.isEmpty() || password.isEmpty()) {
        std::fprintf(stderr, "orvu-demo-panel: the user name and password must not be empty\n");
        return 2;
    }

    std::unique_ptr<test::FakePanel> panel;
    try {
        panel = std::make_unique<test::FakePanel>(username.toStdString(), password.toStdString(), 16, port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvu-demo-panel: %s\n", e.what());
        return 1;
    }
    panel->set_php_escapes(true);
    panel->set_moving_created_at(parser.isSet(stamp_opt));
    // This one address goes into the catalogue, the saved profile and the service overrides, so
    // the panel has to be up before any of them is built.
    const std::string base = panel->base_url();

    // Media first (ffmpeg, only for files that are not in the cache yet).
    QString media_error;
    // A clip that cannot be made is reported but does not stop the panel; its entry comes back
    // with an empty path. The call blocks while ffmpeg works, so a first run reaches "ready" later
    // than one with a filled cache.
    const std::vector<demo::MediaFile> media = demo::ensure_demo_media(demo::demo_cache_dir(), seconds, &media_error);
    if (!media_error.isEmpty())
        std::fprintf(stderr, "orvu-demo-panel: %s\n", media_error.toUtf8().constData());

    // Gets the same clamped length as the media, so the catalogue and the clips are built from one
    // value.
    demo::DemoCatalogue catalogue = demo::build_demo_catalogue(base, seconds);
    // The pictures are drawn and encoded now and stored as bytes, so no drawing is done per
    // request. Logos are labelled PNG and the other kinds JPEG, which has to match what
    // encode_artwork produces for that kind.
    for (const demo::ArtworkSpec& spec : catalogue.artwork)
        panel->add_image(spec.path, demo::encode_artwork(spec, demo::draw_artwork(spec)).toStdString(),
                         spec.kind == demo::ArtworkSpec::Kind::Logo ? "image/png" : "image/jpeg");

    // Runs parallel to media, in MediaIndex order, with null for a clip that is missing or
    // unreadable. StreamSpec::media indexes both vectors, so it must lie between 0 and MEDIA_COUNT
    // - 1.
    std::vector<std::shared_ptr<std::string>> media_bytes;
    for (const demo::MediaFile& m : media)
        media_bytes.push_back(m.path.isEmpty() ? nullptr : read_bytes(m.path));
    for (const demo::StreamSpec& s : catalogue.streams) {
        const auto bytes = media_bytes[static_cast<size_t>(s.media)];
        // Without its clip a stream gets no route at all; the other streams are still served.
        if (!bytes)
            continue;
        const std::string type = media[static_cast<size_t>(s.media)].content_type.toStdString();
        // The user name and password are part of the path, so each route is tied to this run's
        // sign-in. The handler captures the shared pointer by value: streams of one media kind
        // share a buffer, which stays alive as long as a route holds it.
        panel->server().route(
            test::FakePanel::stream_path(s.kind, username.toStdString(), password.toStdString(), s.id, s.ext),
            [bytes, type](const test::FakeRequest&) {
                test::FakeResponse r{200, *bytes};
                r.content_type = type;
                r.headers["Accept-Ranges"] = "bytes";
                r.ranges = true;  // 206 answers to Range requests: VLC seeks in MP4 files
                return r;
            });
    }
    if (parser.isSet(extra_opt)) {
        const QStringList counts = parser.value(extra_opt).split(QLatin1Char(','));
        // "60000,20000,20000" gives three parts and passes. "10,5" leaves ok false, so the loop
        // below is not entered.
        bool ok = counts.size() == 3;
        int n[3] = {0, 0, 0};
        for (int i = 0; ok && i < 3; ++i) {
            // toInt overwrites ok, so the range test on the next line combines with it instead of
            // replacing it. For "10,x,5" the second part sets ok to false and the loop stops
            // there.
            n[i] = counts[i].trimmed().toInt(&ok);
            ok = ok && n[i] >= 0 && n[i] <= 1000000;
        }
        if (!ok) {
            std::fprintf(stderr, "orvu-demo-panel: bad --extra-catalogue (want CHANNELS,FILMS,SERIES)\n");
            return 2;
        }
        const test::PanelCatalogue extra = test::generate_catalogue(n[0], n[1], n[2], 2024);
        test::PanelCatalogue& c = catalogue.panel;
        // Appends each generated list behind the demo's own entries, which stay first. A braced
        // list needs a single element type, so this compiles only while the six vectors have the
        // same type.
        for (const auto& [to, from] : {std::pair{&c.live_categories, &extra.live_categories},
                                       std::pair{&c.vod_categories, &extra.vod_categories},
                                       std::pair{&c.series_categories, &extra.series_categories},
                                       std::pair{&c.live_streams, &extra.live_streams},
                                       std::pair{&c.vod_streams, &extra.vod_streams},
                                       std::pair{&c.series, &extra.series}})
            for (const auto& r : *from) to->push_back(r);
    }
    // Moves the lists out, so generated entries must be added before this line and catalogue.panel
    // must not be read after it.
    panel->set_catalogue(std::move(catalogue.panel));

    // The maker account service, with one demo account.
    test::FakeAccountService account_service;
    const QString account_email = QStringLiteral("demo@orvu.local");
    // New on each run and not stored by this program; the printout below is where the user learns
    // it.
    const QString account_password = random_password(10);
    account_service.add_user(account_email.toStdString(), account_password.toStdString());
    demo::DemoServiceOptions service_options;
    // Only the presence of these variables counts, so ORVU_DEMO_ANNOUNCE=0 also turns the
    // announcement on.
    service_options.announce = parser.isSet(announce_opt) || qEnvironmentVariableIsSet("ORVU_DEMO_ANNOUNCE");
    service_options.offer_update = parser.isSet(update_opt) || qEnvironmentVariableIsSet("ORVU_DEMO_OFFER_UPDATE");
    // The option wins over the variable. With neither, the path is empty and the status route
    // builds its own document.
    service_options.status_file = parser.isSet(status_opt) ? parser.value(status_opt)
                                                           : qEnvironmentVariable("ORVU_DEMO_STATUS_FILE");
    // Uses the panel's own server, so the service documents share its port and the base address.
    demo::add_demo_service_routes(panel->server(), service_options);

    say(QStringLiteral("orvu demo panel"));
    say(QStringLiteral("  URL:       ") + QString::fromStdString(base));
    say(QStringLiteral("  Username:  ") + username);
    say(QStringLiteral("  Password:  ") + password);
    say(QStringLiteral("  Account:   ") + account_email + QStringLiteral(" / ") + account_password +
        QStringLiteral(" at ") + QString::fromStdString(account_service.api_base()));

    if (parser.isSet(write_opt)) {
        // A name that is blank after trimming falls back to the default, so the profile is not
        // stored under an empty key.
        const QString name = parser.value(name_opt).trimmed().isEmpty() ? QStringLiteral("Orvu Demo")
                                                                        : parser.value(name_opt).trimmed();
        // Stored first and made active only if that worked; a failed save returns before the
        // active profile is changed.
        const ProfilesUpdate saved = store_profile(
            name, make_provider_profile(name, QString::fromStdString(base), username, password));
        if (!saved.saved.ok) {
            std::fprintf(stderr, "orvu-demo-panel: could not save the profile: %s\n",
                         saved.saved.error.toUtf8().constData());
            return 1;
        }
        SettingsManager::instance().set(QStringLiteral("auth.active_profile"), name.toStdString());
        // Failing here only gives a warning and the panel keeps running. The service overrides
        // further down are stricter and end the program with 1.
        if (!set_development_override("account_api_url", QString::fromStdString(account_service.api_base())))
            std::fprintf(stderr, "orvu-demo-panel: could not point the program at the demo account service\n");
        say(QStringLiteral("  Profile:   \"") + name + QStringLiteral("\" saved in ") + profiles_file_path());
        // Reads config.json again before writing, so the account_api_url saved just above is kept.
        const QString error = demo::write_service_overrides(QString::fromStdString(base));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "orvu-demo-panel: could not write config.json: %s\n", error.toUtf8().constData());
            return 1;
        }
        say(QStringLiteral("  Services:  status and update addresses written to config.json"));
    }

    // The request log is only for tests; keep it from growing while the demo runs.
    QTimer log_trim;
    // The lambda holds references to panel and account_service. Both are declared before log_trim,
    // so the timer is destroyed first and cannot fire on a server that is gone.
    QObject::connect(&log_trim, &QTimer::timeout, [&panel, &account_service] {
        panel->server().clear_log();
        account_service.http().clear_log();
    });
    log_trim.start(30000);

    // Printed last, when the routes, the profile and the overrides are in place, so a script can
    // wait for this line.
    say(QStringLiteral("ready"));
    return app.exec();
}
