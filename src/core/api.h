#pragma once
// XtreamAPI: the one client of the provider's panel (Xtream Codes player
// interface: GET player_api.php under the panel address, JSON answers).
//
// One client per sign-in. Every call blocks its caller until the answer or the
// time-out, so callers on the GUI thread run them as BackgroundTask jobs. The
// client is thread-safe: several pool threads may call it at once; each state
// field is read and written under a lock held only for that access.
//
// Lists come in two forms:
//   get_xxx(...)   the plain array (what most callers need; failure and an
//                  empty answer both give an empty array, or the offline copy)
//   fetch_xxx(...) a tagged result: .ok tells a panel answer (possibly an
//                  empty list) from a failed request, .from_cache marks
//                  offline answers. Callers that store lists (per category)
//                  must use this form so that a failure is never stored as an
//                  empty category.
// Item lists are compact PanelList records (see panel_records.h); the plain
// getters convert them to JSON arrays, which costs time for whole catalogues.
//
// Messages and error details are Turkish. No text of this client (messages,
// details, addresses in errors) carries the password.
#include "core/http_client.h"
#include "core/json_io.h"
#include "core/panel_records.h"
#include "core/provider_cache.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvu {

inline constexpr char PANEL_USER_AGENT[] = "IPTVSmartersPro";
// The error detail of a status-200 answer that is a web page, not panel data.
inline constexpr char WEB_PAGE_DETAIL[] = "Sunucu panel verisi yerine bir web sayfası gönderdi";

// Why a request or a sign-in brought no panel data.
enum class PanelFault {
    None,
    Unreachable,     // nothing answered: time-out, refused, unknown host, TLS
    WebPage,         // status 200 with a web page (a proxy's maintenance or error page)
    NotPanelData,    // status 200 with something else that is not panel JSON
    ServerError,     // another status
    Banned,          // status 403 or a body that says banned
    BadCredentials,  // sign-in: the panel refused the user name or password
    BadAddress,      // the panel address cannot be used
    Other,
};

struct AuthResult {
    bool ok = false;
    ordered_json user_info = ordered_json::object();  // on success
    QString message;                                  // on failure (Turkish)
    PanelFault fault = PanelFault::None;              // on failure
    int status_code = 0;                              // the answer's status; 0 when none came
    HttpError http_error = HttpError::None;           // when nothing answered
    // WebPage: the page's own title; NotPanelData: the answer's first characters.
    QString detail;
};

// A failed sign-in's message in the interface language: the client's own
// Turkish texts in Turkish, their English in English, and never the HTTP
// library's English ("Read timed out ...").
QString sign_in_failure_text(const AuthResult& result);

struct ConnectionTestResult {
    bool ok = false;
    QString status;   // "online", "ip_banned", "server_error", "offline_cache", "error"
    QString message;
};

struct CategoryFetch {
    ordered_json items = ordered_json::array();
    bool ok = false;          // the panel answered with an array (possibly empty)
    bool from_cache = false;  // items are the offline copy
    PanelFault fault = PanelFault::None;  // why the panel gave no list
};

struct ItemFetch {
    std::shared_ptr<const PanelList> items = PanelList::empty();
    bool ok = false;          // the panel answered with an array (possibly empty)
    bool from_cache = false;  // items are rebuilt from the offline cache
    ordered_json other;       // a non-empty answer that is not an array (no cache): kept as it came
    PanelFault fault = PanelFault::None;  // why the panel gave no list
    size_t streamed = 0;                  // records handed to the fetch's sink instead of |items|
};

// Idle limits (longest wait for data) per kind of request, and the overall
// deadline of every request: a panel that trickles its answer is cut off at
// the deadline with the failure of a stall. Sign-in and connection test end
// at twice their idle limit.
struct ApiTimeouts {
    int sign_in_ms = 10000;
    int test_ms = 6000;
    int request_ms = 8000;
    int deadline_ms = 90000;  // lists, details, guide
};

// Size limits of panel answers (decoded bytes): one answer, and all answers
// of one client in flight at once (the three whole-catalogue requests run
// together). A 100,000-item catalogue is about 31 MB.
inline constexpr std::int64_t PANEL_BODY_CAP_BYTES = 96LL * 1024 * 1024;
inline constexpr std::int64_t PANEL_GROUP_CAP_BYTES = 160LL * 1024 * 1024;

// A snapshot of the connection state (fields may come from different requests).
struct ConnectionState {
    QString connection_status = QStringLiteral("unknown");
    bool is_ip_banned = false;
    bool is_cache_mode = false;
    QString last_error_detail;
    std::optional<int> last_status_code;
    PanelFault last_fault = PanelFault::None;  // of the last request
};

class XtreamAPI final {
public:
    // No network work: stores the values (trailing "/" removed from the
    // address, "http://" put in front when it names no scheme), creates the HTTP client and loads the offline cache.
    XtreamAPI(const QString& base_url, const QString& username, const QString& password);
    // Same, with the cache file candidates given (tests).
    XtreamAPI(const QString& base_url, const QString& username, const QString& password,
              const ProviderCache::Paths& cache_paths);
    ~XtreamAPI();
    XtreamAPI(const XtreamAPI&) = delete;
    XtreamAPI& operator=(const XtreamAPI&) = delete;

    // The panel address (trailing "/" removed, a scheme put in front when it
    // named none) and the credentials, as the constructor received them.
    const QString& base_url() const { return _base_url; }
    const QString& username() const { return _username; }
    const QString& password() const { return _password; }

    // ---- sign-in and connection test ----
    AuthResult authenticate();
    ConnectionTestResult test_connection();

    // ---- categories ----
    ordered_json get_live_categories() { return fetch_live_categories().items; }
    ordered_json get_vod_categories() { return fetch_vod_categories().items; }
    ordered_json get_series_categories() { return fetch_series_categories().items; }
    CategoryFetch fetch_live_categories() { return _fetch_categories("live"); }
    CategoryFetch fetch_vod_categories() { return _fetch_categories("vod"); }
    CategoryFetch fetch_series_categories() { return _fetch_categories("series"); }

    // ---- item lists (empty category id: every item of the kind) ----
    ordered_json get_live_streams(const QString& category_id = QString()) { return _plain(fetch_live_streams(category_id)); }
    ordered_json get_vod_streams(const QString& category_id = QString()) { return _plain(fetch_vod_streams(category_id)); }
    ordered_json get_series(const QString& category_id = QString()) { return _plain(fetch_series(category_id)); }
    ItemFetch fetch_live_streams(const QString& category_id = QString()) { return _fetch_items("live", category_id); }
    ItemFetch fetch_vod_streams(const QString& category_id = QString()) { return _fetch_items("vod", category_id); }
    ItemFetch fetch_series(const QString& category_id = QString()) { return _fetch_items("series", category_id); }
    // Every item of |kind| ("live", "vod", "series"), the panel's records
    // handed to |sink| as its answer is read (ItemFetch::streamed of them,
    // none kept in |items|); with none handed over (an empty list, the
    // offline copy standing in, a failure) |items| is the list as above.
    ItemFetch fetch_all_items(const std::string& kind, PanelRecordSink& sink) { return _fetch_items(kind, QString(), &sink); }

    // ---- details and guide (empty object on failure or an empty answer) ----
    ordered_json get_vod_info(const QString& vod_id);
    ordered_json get_series_info(const QString& series_id);
    ordered_json get_short_epg(const QString& stream_id, int limit = 4);

    // ---- stream addresses (no I/O). Credentials are percent-encoded path
    // segments; an id that is not decimal digits or an extension that is not
    // 1-8 letters/digits gives "". ----
    QString get_stream_url(const QString& stream_id, const QString& stream_format = QString()) const;
    QString get_vod_url(const QString& stream_id, const QString& extension = QStringLiteral("mp4")) const;
    QString get_series_episode_url(const QString& episode_id, const QString& extension = QStringLiteral("mp4")) const;
    // Ids as the panel gives them (number or text).
    QString get_stream_url(const ordered_json& stream_id, const QString& stream_format = QString()) const;
    QString get_vod_url(const ordered_json& stream_id, const QString& extension = QStringLiteral("mp4")) const;
    QString get_series_episode_url(const ordered_json& episode_id,
                                   const QString& extension = QStringLiteral("mp4")) const;

    // ---- connection state ----
    QString connection_status() const;
    bool is_ip_banned() const { return _is_ip_banned.load(); }
    bool is_cache_mode() const { return _is_cache_mode.load(); }
    QString last_error_detail() const;
    std::optional<int> last_status_code() const;
    // Why the last request brought no panel data (None after one that did).
    PanelFault last_fault() const { return _last_fault.load(); }
    ConnectionState connection_state() const;
    ordered_json user_info() const;
    ordered_json get_user_info() const { return user_info(); }

    // ---- offline cache ----
    QString cache_timestamp() const { return _cache->timestamp(); }
    bool has_cache() const { return _cache->present(); }
    ordered_json cached_categories(const QString& kind) const { return _cache->categories(kind.toStdString()); }
    ordered_json cached_categories_tree() const { return _cache->categories_tree(); }
    CacheInfo get_cache_info() const;
    ProviderCache& cache() { return *_cache; }

    // ---- test seams ----
    ApiTimeouts timeouts() const;
    void set_timeouts_for_tests(const ApiTimeouts& t);
    // Applies to clients built afterwards (e.g. by the login window).
    static void set_default_timeouts_for_tests(const ApiTimeouts& t);
    static void reset_default_timeouts();
    void set_connection_state_for_tests(const ConnectionState& s);

private:
    // The fallback user_info for a status text.
    ordered_json _get_fallback_user_info(const QString& status) const;
    // GET player_api.php with username, password and then |params| (same name: replaced in place).
    HttpResponse _request(const HttpParams& params, int timeout_ms, int total_ms);
    // _get: one panel request, state table applied; the parsed value or none.
    std::optional<ordered_json> _get(const std::string& action, const HttpParams& extra = {}, int timeout_ms = -1,
                                     PanelFault* fault = nullptr);
    std::optional<PanelAnswer> _get_list(const std::string& action, const HttpParams& extra, int timeout_ms = -1,
                                         PanelFault* fault = nullptr, PanelRecordSink* sink = nullptr);
    // Applies the state table to an answer; |parsed| tells whether a 200 body
    // was JSON, |web_page| whether it was a web page instead. Returns the fault.
    PanelFault _apply_outcome(const HttpResponse& r, bool parsed, const std::string& parse_error, bool web_page);
    CategoryFetch _fetch_categories(const std::string& kind);
    ItemFetch _fetch_items(const std::string& kind, const QString& category_id, PanelRecordSink* sink = nullptr);
    static ordered_json _plain(const ItemFetch& f);
    QString _address(const char* kind, const QString& id, const QString& ext) const;
    void _update_profiles(const ordered_json& user_info) const;
    void _set_state(const QString* status, const bool* banned, const bool* cache_mode, const QString* detail);
    void _set_status_code(int code);
    void _set_user_info(const ordered_json& info);
    QString _redact(const QString& text) const;

    const QString _base_url;
    const QString _username;
    const QString _password;
    std::unique_ptr<HttpClient> _http;
    std::atomic<std::int64_t> _answer_bytes{0};  // decoded bytes of the answers in flight
    std::shared_ptr<ProviderCache> _cache;

    mutable std::mutex _state_lock;
    QString _connection_status = QStringLiteral("unknown");
    std::atomic<bool> _is_ip_banned{false};
    std::atomic<bool> _is_cache_mode{false};
    QString _last_error_detail;
    std::optional<int> _last_status_code;
    std::atomic<PanelFault> _last_fault{PanelFault::None};
    ordered_json _user_info = ordered_json::object();
    ApiTimeouts _timeouts;
};

}  // namespace orvu
