/*
 * Fetches the status document from a web address or a local file, turns it into a shutdown order
 * and an announcement, and keeps the state around them. fetch_remote_status() supplies the
 * document; parse_remote_control_data() reads it for evaluate_startup_status(), which decides the
 * start gate, and for remember_announcement(), which fills two file-level globals. Malformed input
 * is treated as absent: texts fall back key by key to defaults, and fetch errors end as nullopt.
 * Acknowledged ids live apart from that cache, in a JSON file in the user data directory.
 */
#include "services/status/remote_status.h"

#include "core/http_client.h"
#include "core/version.h"
#include "services/account/peer_json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvu {

namespace {

bool _is_http_address(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The first set value among |keys| of |object|, or nullptr.
const ordered_json* _first_set(const ordered_json& object, std::initializer_list<const char*> keys) {
    // The order of |keys| is the order of preference, and a key that is present but empty is
    // passed over: {"shutdown_title": "", "title": "X"} gives "X". The pointer aims into |object|
    // and is valid only while that object lives unchanged.
    for (const char* key : keys) {
        if (is_set(object, key))
            return &object.at(key);
    }
    return nullptr;
}

// A string of blanks counts as set, so it stops the search and then trims to an empty text.
QString _first_set_text(const ordered_json& object, std::initializer_list<const char*> keys) {
    const ordered_json* v = _first_set(object, keys);
    return v ? json_as_text(*v) : QString();
}

// Absence becomes an empty JSON string rather than null.
ordered_json _first_set_value(const ordered_json& object, std::initializer_list<const char*> keys) {
    const ordered_json* v = _first_set(object, keys);
    return v ? *v : ordered_json(std::string());
}

bool _is_shutdown_status(const ordered_json& document) {
    const auto it = document.find("status");
    if (it == document.end() || !it->is_string())
        return false;
    const QString s = QString::fromStdString(it->get<std::string>()).trimmed().toLower();
    return s == QLatin1String("shutdown") || s == QLatin1String("maintenance") || s == QLatin1String("kill") ||
           s == QLatin1String("close");
}

ordered_json _shutdown_info(const ordered_json& document) {
    ordered_json info = ordered_json::object();
    const ordered_json* title = _first_set(document, {"shutdown_title", "title"});
    const ordered_json* message = _first_set(document, {"shutdown_message", "message"});
    info["title"] = title ? *title : ordered_json(DEFAULT_SHUTDOWN_TITLE);
    info["message"] = message ? *message : ordered_json(DEFAULT_SHUTDOWN_MESSAGE);
    // The countdown is passed on as sent, even 0, null or a text;
    // ShutdownCountdownDialog::countdown_seconds() turns it into a usable number later.
    const auto it = document.find("countdown");
    info["countdown"] = it == document.end() ? ordered_json(10) : *it;
    return info;
}

AnnouncementInfo _make_announcement(const QString& title, const QString& message, const ordered_json& link,
                                    QString id) {
    // An empty object is the answer for "no announcement", and the parser tests for it; a title or
    // a message alone is enough.
    if (title.isEmpty() && message.isEmpty())
        return ordered_json::object();
    if (id.isEmpty()) {
        // The derived id depends on both texts, so an unchanged announcement keeps its id between
        // polls, while an edited one gets a new id and no longer counts as acknowledged. Of the 32
        // hex digits 12 are kept.
        const QByteArray digest =
            QCryptographicHash::hash((title + QLatin1Char('_') + message).toUtf8(), QCryptographicHash::Md5);
        id = QString::fromLatin1(digest.toHex().left(12));
    }
    AnnouncementInfo info = ordered_json::object();
    info["id"] = id.toStdString();
    // The default title goes in after the id was derived, so changing that default leaves derived
    // ids as they are.
    info["title"] = (title.isEmpty() ? QString::fromUtf8(DEFAULT_ANNOUNCEMENT_TITLE) : title).toStdString();
    info["message"] = message.toStdString();
    info["link"] = link;
    return info;
}

// Written together and without a lock, so readers and writers belong on one thread.
bool g_active = false;
AnnouncementInfo g_announcement = ordered_json::object();

}  // namespace

QString json_as_text(const ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed();
    if (value.is_null())
        return QString();
    // Numbers, booleans and containers come out as their JSON text: 5 gives "5", true gives
    // "true".
    return QString::fromStdString(value.dump()).trimmed();
}

bool is_set(const ordered_json& object, const char* key) {
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    const ordered_json& v = *it;
    if (v.is_null())
        return false;
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer() || v.is_number_unsigned())
        return v.get<long long>() != 0;
    if (v.is_number_float())
        return v.get<double>() != 0.0;
    // Only emptiness counts for texts, so "0" and "false" are set although the number 0 and the
    // boolean false are not.
    if (v.is_string() || v.is_array() || v.is_object())
        return !v.empty() && !(v.is_string() && v.get_ref<const std::string&>().empty());
    return true;
}

bool is_shutdown_flag(const ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    // Only the integer 1 counts: 2 is no order, and 1.0 is held as a float and reaches the final
    // false.
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<long long>() == 1;
    if (value.is_string()) {
        const QString s = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes");
    }
    return false;
}

int remote_fetch_limit_ms(const RemoteFetchOptions& options) {
    // With the defaults this is 2 * 4500 + 400 = 9400 ms. A negative pause counts as 0, matching
    // the fetch, which then does not sleep.
    return 2 * options.timeout_ms + std::max(0, options.retry_pause_ms);
}

RemoteDocument fetch_remote_status(const std::optional<QString>& address, const RemoteFetchOptions& options) {
    try {
        QString url = address ? *address : get_remote_status_url();
        if (url.isEmpty())
            return std::nullopt;
        url.remove(QStringLiteral("file://"));
        url = url.trimmed();
        if (url.isEmpty())
            return std::nullopt;
        if (!_is_http_address(url)) {
            // A relative name is resolved against the install directory, because the working
            // directory depends on how the program was launched.
            const QString path = QDir::isAbsolutePath(url) ? url : QDir(get_app_dir()).filePath(url);
            if (!QFileInfo(path).isFile())
                return std::nullopt;
            return read_peer_json_file(path, options.max_body_bytes);
        }

        HttpClient& client = options.client ? *options.client : HttpClient::shared();
        HttpRequest request;
        request.url = url.toStdString();
        request.user_agent = std::string(APP_NAME) + "-RemoteControl/" + APP_VERSION;
        request.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
        request.connect_timeout_ms = options.timeout_ms;
        request.read_timeout_ms = options.timeout_ms;
        // A peer that sends a byte now and then never trips the read limit:
        // each attempt ends at its time-out whatever the peer does.
        request.total_timeout_ms = options.timeout_ms;
        request.max_body_bytes = options.max_body_bytes;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The current second makes the address differ from earlier polls, so a cache that
            // ignores the headers above has no stored answer for it.
            request.query = {{"_t", std::to_string(QDateTime::currentSecsSinceEpoch())}};
            const HttpResponse reply = client.get(request);
            if (reply.answered() && reply.status != 200)
                continue;  // another answer: the next attempt starts at once
            if (reply.answered()) {
                // A 200 answer that does not parse is treated like a network error: it falls
                // through to the pause and the second try.
                if (std::optional<ordered_json> doc = parse_peer_json(reply.body))
                    return doc;
            }
            // No pause follows the last attempt, which keeps the total within
            // remote_fetch_limit_ms().
            if (attempt == 0 && options.retry_pause_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options.retry_pause_ms));
        }
    } catch (...) {
    }
    return std::nullopt;
}

RemoteControlData parse_remote_control_data(const RemoteDocument& document) {
    RemoteControlData out;
    if (!document || !document->is_object() || document->empty())
        return out;
    const ordered_json& doc = *document;

    const auto shutdown = doc.find("shutdown");
    // Either sign is enough, and a shutdown does not keep the announcement below from being read
    // as well.
    if ((shutdown != doc.end() && is_shutdown_flag(*shutdown)) || _is_shutdown_status(doc)) {
        out.is_shutdown = true;
        out.shutdown_info = _shutdown_info(doc);
    }

    const auto ann = doc.find("announcement");
    AnnouncementInfo info = ordered_json::object();
    if (ann != doc.end() && ann->is_object()) {
        const auto enabled = ann->find("enabled");
        // Only the boolean false switches the announcement off; a missing "enabled", 0 or "false"
        // leaves it on.
        const bool disabled = enabled != ann->end() && enabled->is_boolean() && !enabled->get<bool>();
        if (!disabled) {
            // The object's own value wins and the top-level key fills a gap. With {"title": "A",
            // "announcement": {"message": "B"}} the title is "A" and the message "B".
            auto pick_text = [&](const char* key) {
                const QString own = _first_set_text(*ann, {key});
                return own.isEmpty() ? _first_set_text(doc, {key}) : own;
            };
            const ordered_json link =
                is_set(*ann, "link") ? ann->at("link") : _first_set_value(doc, {"link"});
            info = _make_announcement(pick_text("title"), pick_text("message"), link, pick_text("id"));
        }
    } else if (ann != doc.end() && is_shutdown_flag(*ann)) {
        // In the flag form the announcement's own keys come first, so a document can carry a
        // general title beside them.
        info = _make_announcement(_first_set_text(doc, {"announcement_title", "title"}),
                                  _first_set_text(doc, {"announcement_message", "message"}),
                                  _first_set_value(doc, {"announcement_link", "link"}),
                                  _first_set_text(doc, {"announcement_id", "id"}));
    }
    // A flag or object that led to neither title nor message left {} here and does not count as
    // active.
    if (!info.empty()) {
        out.is_announcement = true;
        out.announcement = std::move(info);
    }
    return out;
}

ordered_json lock_data_texts() {
    // The keys are ones MaintenanceLockDialog reads, including the subtitle and btn_text that a
    // shutdown order does not supply.
    ordered_json data = ordered_json::object();
    data["title"] = "Güvenlik Doğrulaması Başarısız";
    data["subtitle"] = "Sunucu Bağlantı Hatası";
    data["message"] =
        "orvu Player sunucu güvenlik ve durum kontrolü gerçekleştirilemedi. Uygulamayı başlatmak için aktif bir "
        "internet bağlantısı ve sunucu erişimi gereklidir.";
    data["btn_text"] = "Programı Kapat";
    return data;
}

StartGateResult evaluate_startup_status(const RemoteDocument& document) {
    // This check has to come before parsing, because the parser answers "no shutdown" for a
    // missing document and the gate would open.
    if (!document || !document->is_object() || document->empty())
        return {false, lock_data_texts()};
    const RemoteControlData data = parse_remote_control_data(document);
    if (data.is_shutdown)
        return {false, data.shutdown_info};
    return {true, nullptr};
}

QString strip_emojis(const QString& text) {
    if (text.isEmpty())
        return QString();
    auto is_emoji = [](uint c) {
        return (c >= 0x1F600 && c <= 0x1F64F) || (c >= 0x1F300 && c <= 0x1F5FF) || (c >= 0x1F680 && c <= 0x1F6FF) ||
               (c >= 0x1F1E0 && c <= 0x1F1FF) || (c >= 0x2702 && c <= 0x27B0) || (c >= 0x24C2 && c <= 0x1F251) ||
               (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x1FA70 && c <= 0x1FAFF);
    };
    QVector<uint> kept;
    // Compared as whole code points, because a character such as U+1F514 takes two QChars in a
    // QString. That character followed by " Duyuru" leaves "Duyuru" once the space is trimmed.
    for (uint c : text.toUcs4()) {
        if (!is_emoji(c))
            kept.push_back(c);
    }
    const QString out = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    return out.isEmpty() ? text : out;
}

// Returns copies, so a later refresh does not change what the caller holds.
std::pair<bool, AnnouncementInfo> get_current_active_announcement() { return {g_active, g_announcement}; }

void remember_announcement(const RemoteDocument& document) {
    if (!document || !document->is_object() || document->empty())
        return;
    // A valid document without an announcement clears the cache; a failed fetch has already
    // returned above and leaves the last state standing.
    const RemoteControlData data = parse_remote_control_data(document);
    g_active = data.is_announcement;
    g_announcement = data.announcement;
}

void set_current_active_announcement_for_tests(bool active, const AnnouncementInfo& data) {
    g_active = active;
    g_announcement = data.is_object() ? data : ordered_json::object();
}

QString get_seen_announcements_path() {
    return QDir(get_user_data_dir()).filePath(QString::fromLatin1(SEEN_ANNOUNCEMENTS_FILE));
}

QStringList read_seen_announcements() {
    QStringList ids;
    const std::optional<ordered_json> doc = read_peer_json_file(get_seen_announcements_path(), 4 * 1024 * 1024);
    if (!doc || !doc->is_array())
        return ids;
    // Entries that are not strings are kept as their JSON text, so the number 5 becomes "5".
    for (const ordered_json& v : *doc)
        ids << (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
    return ids;
}

void mark_announcement_seen(const QString& id) {
    if (id.isEmpty())
        return;
    try {
        QStringList ids = read_seen_announcements();
        // A known id returns before the write, so acknowledging again leaves the file untouched.
        if (ids.contains(id))
            return;
        ids << id;
        ordered_json list = ordered_json::array();
        for (const QString& s : ids)
            list.push_back(s.toStdString());
        // Non-ASCII escaped, as the file has always been written.
        const std::string text = list.dump(2, ' ', true, ordered_json::error_handler_t::replace);
        save_file_atomic(get_seen_announcements_path(), QByteArray::fromStdString(text));
    } catch (...) {
    }
}

}  // namespace orvu
