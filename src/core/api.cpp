/*
 * Sends requests to the panel's player_api.php, turns each answer into a value plus a PanelFault,
 * and builds stream addresses without any I/O. _get (single JSON values) and _get_list (item
 * lists) both send through _request and report through _apply_outcome, which updates the shared
 * connection state. _fetch_categories and _fetch_items sit above them: a non-empty panel list
 * wins, and the offline cache stands in when there is none. Text and number fields of the state
 * are guarded by _state_lock, while the ban, cache-mode and fault flags are atomics that can also
 * be read without it.
 */
#include "core/api.h"

#include "core/api_util.h"
#include "core/id_form.h"
#include "core/item_text.h"
#include "core/json_limits.h"
#include "core/panel_text.h"
#include "core/profiles.h"
#include "core/redact.h"
#include "core/settings_manager.h"

#include <QUrl>

namespace orvu {

namespace {

// A function-local static is built on first use, and that is thread-safe, so a client constructed
// during static initialisation still finds a ready mutex.
std::mutex& defaults_mutex() {
    static std::mutex m;
    return m;
}

// Returns a reference to shared data: hold defaults_mutex() for as long as it is read or written.
ApiTimeouts& default_timeouts() {
    static ApiTimeouts t;
    return t;
}

// The offline cache this client may read: the one written for its panel
// address and user name, or one written before owners were recorded when
// this account is the profile that was active (auth.active_profile, or the
// first profile while none was chosen, as the automatic sign-in picks it).
CacheOwner cache_owner(const QString& base_url, const QString& username) {
    CacheOwner owner;
    owner.id = panel_account_digest(base_url, username);
    try {
        // The profiles and the setting only decide legacy_ok. The id is already set above, so an
        // exception here costs the permission for ownerless caches and does not stop the client
        // from being built.
        const std::optional<AutoLoginCandidate> active = _auto_login_candidate(
            load_profiles(), SettingsManager::instance().get(QStringLiteral("auth.active_profile"), nullptr));
        owner.legacy_ok = active && panel_account_key(active->url, active->username) ==
                                        panel_account_key(base_url, username);
    } catch (...) {
        owner.legacy_ok = false;
    }
    return owner;
}

}  // namespace

namespace api_detail {

// Searches without regard to case and without making a lower-case copy of the body, which may be
// large.
bool contains_banned(const std::string& body) {
    static const char needle[] = "banned";
    const size_t n = sizeof(needle) - 1;
    if (body.size() < n) return false;
    // Written as a sum because body.size() - n is unsigned and would wrap for short bodies. For
    // "IP BANNED" (9 characters, n = 6) i runs from 0 to 3 and the match is found at 3.
    for (size_t i = 0; i + n <= body.size(); ++i) {
        // k counts the matching characters from position i. The cast to unsigned char matters
        // because std::tolower is undefined for negative values, which bytes of UTF-8 text can be
        // where char is signed.
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(body[i + k])) == needle[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// Null, [], {}, "", false and 0 count as empty. The text "0" does not, since only the length of a
// string is looked at.
bool is_empty_json(const ordered_json& v) {
    if (v.is_null()) return true;
    if (v.is_array() || v.is_object()) return v.empty();
    if (v.is_string()) return v.get_ref<const std::string&>().empty();
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number()) return v.get<double>() == 0.0;
    return false;
}

QString id_text(const ordered_json& id) { return id_normal_form(id); }

}  // namespace api_detail

using namespace api_detail;

XtreamAPI::XtreamAPI(const QString& base_url_, const QString& username_, const QString& password_)
    : XtreamAPI(base_url_, username_, password_, ProviderCache::default_paths()) {}

// Members are initialised in the order the class declares them, so _base_url and _username are
// complete when cache_owner() reads them for _cache. Declaring _cache before them would pass
// unbuilt strings.
XtreamAPI::XtreamAPI(const QString& base_url_, const QString& username_, const QString& password_,
                     const ProviderCache::Paths& cache_paths)
    : _base_url([&] {
          // Providers write their address without a scheme ("panel.example.com:8080").
          QString u = panel_address_with_scheme(base_url_);
          while (u.endsWith(QLatin1Char('/'))) u.chop(1);
          // Without a trailing slash, the paths appended later ("/player_api.php", "/live/...")
          // never start with a double one.
          return u;
      }()),
      _username(username_),
      _password(password_),
      _http(std::make_unique<HttpClient>()),
      _cache(ProviderCache::load(cache_paths, cache_owner(_base_url, _username))) {
    // Only the shared defaults need a lock here; no other thread can know this object yet, so
    // _timeouts is written without _state_lock.
    std::lock_guard<std::mutex> g(defaults_mutex());
    _timeouts = default_timeouts();
}

XtreamAPI::~XtreamAPI() = default;

// ---- state ------------------------------------------------------------------

QString XtreamAPI::connection_status() const {
    std::lock_guard<std::mutex> g(_state_lock);
    return _connection_status;
}

QString XtreamAPI::last_error_detail() const {
    std::lock_guard<std::mutex> g(_state_lock);
    return _last_error_detail;
}

std::optional<int> XtreamAPI::last_status_code() const {
    std::lock_guard<std::mutex> g(_state_lock);
    return _last_status_code;
}

// One lock covers the whole copy, so the strings are never torn. The fields may still belong to
// different requests, because _apply_outcome writes the status code, the state and the fault in
// separate steps.
ConnectionState XtreamAPI::connection_state() const {
    std::lock_guard<std::mutex> g(_state_lock);
    ConnectionState s;
    s.connection_status = _connection_status;
    s.is_ip_banned = _is_ip_banned.load();
    s.is_cache_mode = _is_cache_mode.load();
    s.last_error_detail = _last_error_detail;
    s.last_status_code = _last_status_code;
    s.last_fault = _last_fault.load();
    return s;
}

ordered_json XtreamAPI::user_info() const {
    std::lock_guard<std::mutex> g(_state_lock);
    return _user_info;
}

// A null pointer leaves its field as it was. Everything passed in one call changes under one lock,
// so connection_state() sees the new status, flags and detail together.
void XtreamAPI::_set_state(const QString* status, const bool* banned, const bool* cache_mode, const QString* detail) {
    std::lock_guard<std::mutex> g(_state_lock);
    if (status) _connection_status = *status;
    if (banned) _is_ip_banned.store(*banned);
    if (cache_mode) _is_cache_mode.store(*cache_mode);
    if (detail) _last_error_detail = *detail;
}

void XtreamAPI::_set_status_code(int code) {
    std::lock_guard<std::mutex> g(_state_lock);
    _last_status_code = code;
}

void XtreamAPI::_set_user_info(const ordered_json& info) {
    std::lock_guard<std::mutex> g(_state_lock);
    _user_info = info;
}

// Overwrites every field, including with an empty status code, which _set_status_code cannot do.
void XtreamAPI::set_connection_state_for_tests(const ConnectionState& s) {
    std::lock_guard<std::mutex> g(_state_lock);
    _connection_status = s.connection_status;
    _is_ip_banned.store(s.is_ip_banned);
    _is_cache_mode.store(s.is_cache_mode);
    _last_error_detail = s.last_error_detail;
    _last_status_code = s.last_status_code;
    _last_fault.store(s.last_fault);
}

// Returns a copy, so a request works with one consistent set of limits even if they are replaced
// meanwhile.
ApiTimeouts XtreamAPI::timeouts() const {
    std::lock_guard<std::mutex> g(_state_lock);
    return _timeouts;
}

void XtreamAPI::set_timeouts_for_tests(const ApiTimeouts& t) {
    std::lock_guard<std::mutex> g(_state_lock);
    _timeouts = t;
}

// Clients copy the defaults in their constructor, so those already built keep their limits.
void XtreamAPI::set_default_timeouts_for_tests(const ApiTimeouts& t) {
    std::lock_guard<std::mutex> g(defaults_mutex());
    default_timeouts() = t;
}

void XtreamAPI::reset_default_timeouts() { set_default_timeouts_for_tests(ApiTimeouts{}); }

QString XtreamAPI::_redact(const QString& text) const { return redact(text, QStringList{_password}); }

CacheInfo XtreamAPI::get_cache_info() const {
    CacheInfo info;
    // One read of the cache: path, time and counts of the same state.
    const CacheSummary cache = _cache->summary();
    // An empty path or time is replaced by a fixed text, so a caller showing these fields has
    // something to print.
    info.path = cache.path.isEmpty() ? QString::fromUtf8(CACHE_FILE_NAME) : cache.path;
    info.updated_at = cache.timestamp.isEmpty() ? QString::fromUtf8(CACHE_TIME_UNKNOWN) : cache.timestamp;
    info.stream_count = cache.stream_count;
    info.category_count = cache.category_count;
    const ConnectionState s = connection_state();
    info.is_cache_active = s.is_cache_mode;
    info.is_ip_banned = s.is_ip_banned;
    info.status = s.connection_status;
    info.error_detail = s.last_error_detail;
    return info;
}

// ---- requests -----------------------------------------------------------------

HttpResponse XtreamAPI::_request(const HttpParams& params, int timeout_ms, int total_ms) {
    HttpParams q = {{"username", _username.toStdString()}, {"password", _password.toStdString()}};
    for (const auto& [k, v] : params) {
        // A plain reference is needed because a C++17 lambda may not capture a structured binding.
        const auto& key = k;
        auto it = std::find_if(q.begin(), q.end(), [&](const auto& p) { return p.first == key; });
        if (it != q.end()) it->second = v;
        else q.emplace_back(k, v);
    }
    HttpRequest req;
    req.url = _base_url.toStdString() + "/player_api.php";
    req.query = std::move(q);
    req.user_agent = PANEL_USER_AGENT;
    // The same idle limit applies to connecting and to each wait for data. Only total_ms ends an
    // answer that keeps arriving in small pieces.
    req.connect_timeout_ms = timeout_ms;
    req.read_timeout_ms = timeout_ms;
    req.total_timeout_ms = total_ms;
    req.follow_redirects = true;
    req.max_redirects = 30;
    req.max_body_bytes = PANEL_BODY_CAP_BYTES;
    // The counter is shared by all requests of this client that are in flight. The group cap of
    // 160 MiB is below two full answers of 96 MiB (192 MiB), so two answers at their own limit
    // cannot both fit.
    req.group_bytes = &_answer_bytes;
    req.group_cap = PANEL_GROUP_CAP_BYTES;
    req.secrets = QStringList{_password};
    return _http->get(std::move(req));
}

// The state table. Each branch picks the status text, says which flags change and names the fault;
// parsed, parse_error and web_page matter only for status 200.
PanelFault XtreamAPI::_apply_outcome(const HttpResponse& r, bool parsed, const std::string& parse_error, bool web_page) {
    // A request that got no answer keeps the code of the last one that did.
    if (r.status > 0) _set_status_code(r.status);
    const bool no = false, yes = true;
    PanelFault fault = PanelFault::None;
    if (r.answered()) {
        if (r.status == 200) {
            const QString status = parsed ? QStringLiteral("online") : QStringLiteral("error");
            // A page says nothing through the parser's words: the detail says what came.
            const QString detail = web_page ? QString::fromUtf8(WEB_PAGE_DETAIL) : _redact(QString::fromStdString(parse_error));
            // Status 200 clears the ban and cache-mode flags even if the body could not be read,
            // since the panel was reached. On success the detail pointer is null, so an earlier
            // error detail stays in place.
            _set_state(&status, &no, &no, parsed ? nullptr : &detail);
            if (!parsed) fault = web_page ? PanelFault::WebPage : PanelFault::NotPanelData;
        } else if (r.status == 403 || contains_banned(r.body)) {
            // The body is searched only for statuses other than 200, so a catalogue with an item
            // called "Banned" does not count as a ban. For 403 the body is not searched at all.
            const QString status = QStringLiteral("ip_banned");
            const QString detail = QStringLiteral("IP Adresiniz engellendi (HTTP %1 / IP Banned)").arg(r.status);
            _set_state(&status, &yes, &yes, &detail);
            fault = PanelFault::Banned;
        } else {
            const QString status = QStringLiteral("server_error");
            const QString detail = QStringLiteral("Sunucu hatası: HTTP %1").arg(r.status);
            // Another status proves neither a ban nor its end, so both flags keep their values.
            _set_state(&status, nullptr, nullptr, &detail);
            fault = PanelFault::ServerError;
        }
    } else if (r.error == HttpError::Timeout || r.error == HttpError::Connect) {
        const QString status = QStringLiteral("offline_cache");
        const QString detail = QStringLiteral("Sunucuya ulaşılamadı (Zaman aşımı)");
        // Switches cache mode on but leaves the ban flag alone: silence says nothing about a ban.
        _set_state(&status, nullptr, &yes, &detail);
        fault = PanelFault::Unreachable;
    } else {
        const QString status = QStringLiteral("error");
        // The library's error text may quote the request address, which holds the password as a
        // query parameter, so it is redacted before it is stored.
        const QString detail = _redact(r.error_text);
        _set_state(&status, nullptr, nullptr, &detail);
        fault = PanelFault::Other;
    }
    _last_fault.store(fault);
    return fault;
}

std::optional<ordered_json> XtreamAPI::_get(const std::string& action, const HttpParams& extra, int timeout_ms,
                                            PanelFault* fault) {
    HttpParams p = {{"action", action}};
    p.insert(p.end(), extra.begin(), extra.end());
    const ApiTimeouts limits = timeouts();
    // A negative timeout_ms selects the client's request_ms (8000 by default). The overall
    // deadline is the same in both cases.
    HttpResponse r = _request(p, timeout_ms < 0 ? limits.request_ms : timeout_ms, limits.deadline_ms);
    std::optional<ordered_json> value;
    std::string error;
    bool web_page = false;
    if (r.answered() && r.status == 200) {
        // Notices printed before the JSON are dropped; texts are read as the panel means them.
        strip_php_messages(r.body);
        decode_panel_json_text(r.body);
        try {
            value = parse_panel_json_limited(r.body);
            clip_panel_json_texts(*value);
        } catch (const std::exception& e) {
            error = e.what();
            // Checked only after parsing failed, so valid JSON is never taken for a web page.
            web_page = looks_like_web_page(r.body);
        }
    }
    // Runs for every result, including no answer, so the state and the last fault always follow
    // the latest call.
    const PanelFault f = _apply_outcome(r, value.has_value(), error, web_page);
    if (fault) *fault = f;
    return value;
}

std::optional<PanelAnswer> XtreamAPI::_get_list(const std::string& action, const HttpParams& extra, int timeout_ms,
                                                PanelFault* fault, PanelRecordSink* sink) {
    HttpParams p = {{"action", action}};
    p.insert(p.end(), extra.begin(), extra.end());
    const ApiTimeouts limits = timeouts();
    HttpResponse r = _request(p, timeout_ms < 0 ? limits.request_ms : timeout_ms, limits.deadline_ms);
    if (r.answered() && r.status == 200) {
        // Notices printed before the JSON are dropped and texts decoded, then
        // cut as in every other answer, before a record keeps its text.
        strip_php_messages(r.body);
        decode_panel_json_text(r.body);
        // Must come before the parse, which takes the body by move and leaves nothing dependable
        // to examine.
        const bool web_page = looks_like_web_page(r.body);
        PanelAnswer a = sink ? parse_clipped_panel_answer(std::move(r.body), *sink)
                             : parse_clipped_panel_answer(std::move(r.body));
        // A moved-from string has unspecified content; clearing it gives r a defined, empty body
        // for the rest of the function.
        r.body.clear();
        const bool parsed = a.kind != PanelAnswer::Kind::NotJson;
        const PanelFault f = _apply_outcome(r, parsed, a.error, web_page && !parsed);
        if (fault) *fault = f;
        if (parsed) return a;
        return std::nullopt;
    }
    // Reached when nothing answered or the status was not 200, where _apply_outcome does not use
    // the parse arguments.
    const PanelFault f = _apply_outcome(r, false, {}, false);
    if (fault) *fault = f;
    return std::nullopt;
}

CategoryFetch XtreamAPI::_fetch_categories(const std::string& kind) {
    PanelFault fault = PanelFault::None;
    const std::optional<ordered_json> ans = _get("get_" + kind + "_categories", {}, -1, &fault);
    CategoryFetch out;
    // ok describes the panel's answer, not the source of the items: an empty array with a cache
    // present gives ok = true and from_cache = true.
    out.ok = ans && ans->is_array();
    out.fault = fault;
    // Only a non-empty array is stored, so an empty or failed answer does not overwrite the
    // offline copy.
    if (ans && ans->is_array() && !ans->empty()) {
        _cache->store_categories(kind, *ans);
        out.items = *ans;
        return out;
    }
    if (_cache->present()) {
        out.items = _cache->categories(kind);
        out.from_cache = true;
        return out;
    }
    if (ans && !ans->is_array() && !is_empty_json(*ans)) out.items = *ans;  // as it came
    return out;
}

// kind must be "live", "vod" or "series"; for anything else actions.at() throws std::out_of_range
// before a request is sent.
ItemFetch XtreamAPI::_fetch_items(const std::string& kind, const QString& category_id, PanelRecordSink* sink) {
    static const std::map<std::string, std::string> actions = {
        {"live", "get_live_streams"}, {"vod", "get_vod_streams"}, {"series", "get_series"}};
    const std::string cat = category_id.toStdString();
    HttpParams extra;
    // Leaving the parameter out asks for every item of the kind.
    if (!cat.empty()) extra.emplace_back("category_id", cat);
    PanelFault fault = PanelFault::None;
    std::optional<PanelAnswer> ans = _get_list(actions.at(kind), extra, -1, &fault, sink);
    ItemFetch out;
    out.fault = fault;
    const bool is_array = ans && ans->kind == PanelAnswer::Kind::Array;
    out.ok = is_array;
    // With a sink the records may have gone there and left the list empty, so either count proves
    // that the panel sent items.
    if (is_array && (ans->list->size() > 0 || ans->streamed > 0)) {
        // Only lists of a single category are stored, and only when no record went to a sink,
        // because the list would then lack the streamed ones.
        if (!cat.empty() && ans->streamed == 0) _cache->store_streams(category_key(kind, cat), ans->list);
        out.items = ans->list;
        out.streamed = ans->streamed;
        return out;
    }
    if (_cache->present()) {
        out.items = cat.empty() ? _cache->offline_kind(kind) : _cache->offline_category(kind, cat);
        out.from_cache = true;
        return out;
    }
    // Reached only without a cache: an odd answer, such as an error object, is passed on rather
    // than lost.
    if (ans && ans->kind == PanelAnswer::Kind::OtherJson && !is_empty_json(ans->other)) out.other = ans->other;
    return out;
}

// other is set only when there is neither a list nor a cache, so it takes precedence over the
// empty default items.
ordered_json XtreamAPI::_plain(const ItemFetch& f) {
    if (!f.other.is_null()) return f.other;
    return f.items->to_json();
}

ordered_json XtreamAPI::get_vod_info(const QString& vod_id) {
    const auto v = _get("get_vod_info", {{"vod_id", id_normal_form(vod_id).toStdString()}});
    return v && !is_empty_json(*v) ? *v : ordered_json::object();
}

ordered_json XtreamAPI::get_series_info(const QString& series_id) {
    const auto v = _get("get_series_info", {{"series_id", id_normal_form(series_id).toStdString()}});
    return v && !is_empty_json(*v) ? *v : ordered_json::object();
}

ordered_json XtreamAPI::get_short_epg(const QString& stream_id, int limit) {
    const auto v = _get("get_short_epg",
                        {{"stream_id", id_normal_form(stream_id).toStdString()}, {"limit", std::to_string(limit)}});
    return v && !is_empty_json(*v) ? *v : ordered_json::object();
}

// ---- stream addresses -------------------------------------------------------------

namespace {

// Compares against ASCII ranges because QChar's own letter test also accepts other scripts. "mp4"
// passes; "tar.gz" fails on the dot.
bool valid_extension(const QString& s) {
    if (s.isEmpty() || s.size() > 8) return false;
    for (QChar c : s) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

QString XtreamAPI::_address(const char* kind, const QString& raw_id, const QString& raw_ext) const {
    const QString id = id_normal_form(raw_id);
    // ".mp4" and " MKV " as panels write them.
    const QString ext = normal_extension(raw_ext);
    // id and ext go into the address unescaped, so these checks are what keeps "/", "?" and the
    // like out of it. Both are normalised first, so the check sees exactly the text that is used.
    if (!all_ascii_digits(id) || !valid_extension(ext)) return {};
    // The credentials may hold any character: a user name "a/b" becomes "a%2Fb" and stays one path
    // segment. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    return _base_url + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(_username)) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(_password)) + QLatin1Char('/') + id + QLatin1Char('.') + ext;
}

// An empty format falls back to the player setting. "m3u8" and "hls" in any case give m3u8 and
// everything else gives ts, so an unknown format cannot make the address empty; only a bad id can.
QString XtreamAPI::get_stream_url(const QString& stream_id, const QString& stream_format) const {
    QString format = stream_format;
    if (format.isEmpty()) format = SettingsManager::instance().get_string(QStringLiteral("player.stream_format"), QStringLiteral("ts"));
    const QString f = format.toLower();
    const QString ext = (f == QLatin1String("m3u8") || f == QLatin1String("hls")) ? QStringLiteral("m3u8") : QStringLiteral("ts");
    return _address("live", stream_id, ext);
}

// Unlike a live format, the extension is used as given once normalised, so an unsuitable one
// yields an empty address.
QString XtreamAPI::get_vod_url(const QString& stream_id, const QString& extension) const {
    return _address("movie", stream_id, extension);
}

QString XtreamAPI::get_series_episode_url(const QString& episode_id, const QString& extension) const {
    return _address("series", episode_id, extension);
}

// The overloads taking JSON ids turn a number or text into the normal form and then share the
// checks of the text versions.
QString XtreamAPI::get_stream_url(const ordered_json& stream_id, const QString& stream_format) const {
    return get_stream_url(id_text(stream_id), stream_format);
}

QString XtreamAPI::get_vod_url(const ordered_json& stream_id, const QString& extension) const {
    return get_vod_url(id_text(stream_id), extension);
}

QString XtreamAPI::get_series_episode_url(const ordered_json& episode_id, const QString& extension) const {
    return get_series_episode_url(id_text(episode_id), extension);
}

}  // namespace orvu
