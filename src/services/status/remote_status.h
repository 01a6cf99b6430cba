#pragma once
// The remote status channel without widgets: fetching and reading the status
// document, the start gate (which fails closed), the text clean-up applied to
// every server text, the announcement cache and the list of acknowledged
// announcements.
//
// The document is read as the maker's server writes it:
//   shutdown / status              a shutdown order (see is_shutdown_flag)
//   shutdown_title, shutdown_message, title, message, countdown
//   announcement                   a flag, or an object {enabled,title,message,link,id}
//   announcement_title/_message/_link/_id, link, id
#include "core/json_io.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace orvu {

class HttpClient;

// The fetched document; nullopt stands for "no document".
using RemoteDocument = std::optional<ordered_json>;
// "id", "title", "message", "link" of the active announcement; {} for none.
using AnnouncementInfo = ordered_json;

inline constexpr const char* SEEN_ANNOUNCEMENTS_FILE = "seen_announcements.json";
inline constexpr const char* DEFAULT_SHUTDOWN_TITLE = "Program Şu Anda Kapalıdır";
inline constexpr const char* DEFAULT_SHUTDOWN_MESSAGE =
    "Yayın sunucularımızda planlı bakım çalışması yapılmaktadır. Güvenliğiniz için program kapalıdır. "
    "Lütfen daha sonra tekrar deneyiniz.";
inline constexpr const char* DEFAULT_ANNOUNCEMENT_TITLE = "Önemli Bilgilendirme";

struct RemoteFetchOptions {
    int timeout_ms = 4500;       // one attempt as a whole: connect, request and the whole answer
    int retry_pause_ms = 400;    // after a network error or a 200 answer that is not JSON
    std::int64_t max_body_bytes = 1024 * 1024;
    HttpClient* client = nullptr;  // null: HttpClient::shared()
};

// The longest one fetch can take with |options|: two attempts and the pause.
int remote_fetch_limit_ms(const RemoteFetchOptions& options = {});

// The parsed JSON value at |address| (get_remote_status_url() when nullopt),
// or nullopt. An address that is not http(s) names a local file (relative to
// the install directory). Two attempts over HTTP. Blocking; never throws.
RemoteDocument fetch_remote_status(const std::optional<QString>& address = std::nullopt,
                                   const RemoteFetchOptions& options = {});

// A value counts as set when present and not null, false, 0, "", [] or {}.
bool is_set(const ordered_json& object, const char* key);
// true, the integer 1, or a text that trimmed and lower-cased is "true", "1", "yes".
bool is_shutdown_flag(const ordered_json& value);

struct RemoteControlData {
    bool is_shutdown = false;
    ordered_json shutdown_info = ordered_json::object();  // title, message, countdown
    bool is_announcement = false;
    AnnouncementInfo announcement = ordered_json::object();
};
RemoteControlData parse_remote_control_data(const RemoteDocument& document);

// The texts of the lock window when no valid document came.
ordered_json lock_data_texts();

struct StartGateResult {
    bool ok = false;
    ordered_json lock_data;  // null when ok; LockData or ShutdownInfo otherwise
};
StartGateResult evaluate_startup_status(const RemoteDocument& document);

// Removes emoji and pictograph runs, then trims; a text that would come out
// empty is returned unchanged.
QString strip_emojis(const QString& text);

// ---- announcement cache (GUI thread) ----
std::pair<bool, AnnouncementInfo> get_current_active_announcement();
// A non-empty document object refreshes the cache; anything else leaves it.
void remember_announcement(const RemoteDocument& document);
// Test seam: the state get_current_active_announcement answers.
void set_current_active_announcement_for_tests(bool active, const AnnouncementInfo& data);

// ---- acknowledged announcements ----
QString get_seen_announcements_path();
QStringList read_seen_announcements();
// Appends |id| once; an empty id does nothing; errors are ignored.
void mark_announcement_seen(const QString& id);

// The text form of a JSON value, trimmed ("as text").
QString json_as_text(const ordered_json& value);

}  // namespace orvu
