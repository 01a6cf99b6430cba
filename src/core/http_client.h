#pragma once
// The one HTTP client of the program, over libcurl. Every peer call (provider
// panel, artwork, status document, updates, maker account) goes through it.
//
//  - Thread-safe: any number of threads may call get/post/download at once on
//    one client. Idle transfer handles are pooled (each keeps its connections
//    alive), so consecutive requests of any thread reuse open connections; DNS
//    answers and TLS sessions are shared between the handles.
//  - Per call: connect time-out, read time-out (longest wait for data once the
//    connection stands), optional total time-out, redirect policy, body cap,
//    User-Agent, request headers, query parameters (always percent-encoded).
//  - Only http and https addresses are fetched, also on redirects; certificate
//    and host checks are always on.
//  - Error texts are passed through redact() (plus the request's secrets), so
//    they may be logged or shown as they are.
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvu {

using HttpParams = std::vector<std::pair<std::string, std::string>>;

// A cookie store that several requests share: cookies set by one answer go
// with the next request that carries the same store. Thread-safe.
class HttpCookies final {
public:
    std::vector<std::string> lines() const;
    void set_lines(std::vector<std::string> lines);

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;  // libcurl's cookie-file lines
};

enum class HttpError {
    None,
    Timeout,    // connect, read or total time-out
    Connect,    // refused, reset, unresolved host, TLS handshake or certificate failure, closed mid-answer
    TooLarge,   // the body passed max_body_bytes
    Cancelled,  // the cancel flag was raised or the progress callback said stop
    Other,      // malformed address, scheme other than http/https, too many redirects, file errors, ...
    NotHttps,   // https_only was asked and the address or a redirect target is not https
    Redirect,   // same_origin_redirects was asked and a redirect left the address's origin or would re-send a body
};

const char* http_error_name(HttpError e);

struct HttpRequest {
    std::string url;          // http:// or https:// address; may already carry a query
    HttpParams query;         // appended to the address, percent-encoded, in this order
    HttpParams headers;       // extra request headers ("Accept", "Authorization", ...)
    std::string user_agent;   // empty: libcurl sends none
    std::string method = "GET";  // "GET" or "POST" (others are sent as custom requests)
    std::string body;         // request body (POST)
    std::string content_type; // of |body|; post_json sets "application/json"

    int connect_timeout_ms = 10000;
    int read_timeout_ms = 30000;   // 0: no read time-out
    int total_timeout_ms = 0;      // 0: no limit on the whole transfer
    bool accept_compressed = true;  // send "Accept-Encoding: gzip, deflate" and decode the answer
    bool follow_redirects = true;
    int max_redirects = 5;
    // Only https is fetched: the address and every redirect target.
    bool https_only = false;
    // Redirects are followed only while they keep the scheme, host and port
    // of the address, and never for a request with a body (it would go out
    // again to another address): such a redirect ends the call as Redirect.
    // The limits (max_redirects, total_timeout_ms) hold across the hops.
    bool same_origin_redirects = false;
    // Trust these certificates (PEM) instead of the system's store, e.g. a
    // loopback peer's own certificate in tests. Checks stay on either way.
    std::string ca_file;
    // Cookies sent from and stored into this store (none when null).
    HttpCookies* cookies = nullptr;
    // Counts decoded bytes (what a compressed answer inflates to), also for
    // answers without a length. <= 0: no cap.
    std::int64_t max_body_bytes = 64LL * 1024 * 1024;
    // Bytes held together by a group of transfers that may run at once (the
    // panel answers of one client, the picture downloads): each transfer adds
    // what it receives to |*group_bytes| and gives it back when it ends; one
    // that would take the group past |group_cap| fails as TooLarge without
    // adding those bytes, so it never makes another transfer fail.
    std::atomic<std::int64_t>* group_bytes = nullptr;
    std::int64_t group_cap = 0;
    std::int64_t range_start = -1;  // >= 0: send "Range: bytes=start-[end]"
    std::int64_t range_end = -1;

    // Texts masked in every error text besides what redact() removes (passwords).
    QStringList secrets;

    // Called from the calling thread once with the final answer's status and
    // headers, before its first body byte; false cancels.
    std::function<bool(int status, const HttpParams& headers)> on_headers;
    // Called from the calling thread while data arrives; false cancels.
    std::function<bool(std::int64_t received, std::int64_t total)> on_progress;
    // Raised by another thread to cancel; checked at least every 20 ms.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    int status = 0;           // HTTP status of the final answer; 0 when none arrived
    std::string body;         // empty for downloads; has simdjson padding capacity spare
    HttpParams headers;       // headers of the final answer, names as received
    std::string final_url;    // address after redirects
    HttpError error = HttpError::None;
    QString error_text;       // redacted; empty when error == None
    long new_connections = 0; // connections opened for this request (0 = reused one)

    bool ok() const { return error == HttpError::None; }
    // A complete answer arrived (any status).
    bool answered() const { return error == HttpError::None && status > 0; }
    // First header with this name (case-insensitive), or "".
    std::string header(const std::string& name) const;
};

// Destroying a client closes its idle connections; it must outlive every
// request running on it.
class HttpClient final {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A process-wide client for callers without one of their own.
    static HttpClient& shared();

    HttpResponse perform(const HttpRequest& request);
    HttpResponse get(HttpRequest request);
    // POST with a JSON text body and "Content-Type: application/json".
    HttpResponse post_json(HttpRequest request, const std::string& json_body);

    // Streams the body into |file_path| (created or truncated). On any error,
    // and on a status other than 2xx, the file is removed. The body cap applies.
    HttpResponse download(HttpRequest request, const QString& file_path);

    // "a=1&b=x%20y": every key and value percent-encoded (RFC 3986 unreserved kept).
    static std::string encode_query(const HttpParams& params);
    static std::string percent_encode(const std::string& text);
    // |url| with |params| appended as query (after an existing query with "&").
    // Empty when the address cannot be parsed or its scheme is not http/https.
    static std::string build_url(const std::string& url, const HttpParams& params, QString* error = nullptr);
    // True for an http(s) address whose host is a loopback address
    // (127.0.0.0/8, ::1 or "localhost").
    static bool is_loopback_address(const std::string& url);
    // Scheme, host and port of an http(s) address ("https://host:443"), or ""
    // when it cannot be parsed. |relative_to| resolves a relative address.
    static std::string origin_of(const std::string& url, const std::string& relative_to = std::string(),
                                 std::string* resolved = nullptr);

private:
    HttpResponse _perform_same_origin(const HttpRequest& request);

    struct Pool;
    std::unique_ptr<Pool> _pool;
};

}  // namespace orvu
