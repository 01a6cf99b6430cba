/*
 * Carries out HTTP requests with libcurl. perform() and download() take a handle from the pool,
 * let run_transfer() set it up and drive it to its end, and put it back with its connections still
 * open. During the transfer on_header, on_write and on_prereq fill a Transfer, and a callback that
 * stops the transfer leaves the reason there as a flag. run_transfer() turns those flags, its own
 * time limits and libcurl's result into one error. Redirects that must stay on the same origin are
 * followed one perform() at a time.
 */
#include "core/http_client.h"

#include "core/http_internal.h"
#include "core/redact.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <cerrno>
#include <unistd.h>

namespace orvu {

namespace {

using Clock = std::chrono::steady_clock;
using http_internal::ensure_global_init;
using http_internal::iequals;

// Spare bytes kept after every body so the JSON parser may read past its end.
constexpr size_t kBodyPadding = 64;
// Longest wait between two looks at the cancel flag and the read time-out.
constexpr int kPollMs = 20;
// Limits the handles kept idle, not the number of transfers at once: a handle released above this
// count is destroyed.
constexpr size_t kMaxIdleHandles = 16;

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

// The state of one transfer, living on run_transfer()'s stack. libcurl calls the callbacks from
// within curl_multi_perform on the same thread, so these fields need no lock; the cancel flag and
// the group's counter are the parts shared with other threads.
struct Transfer {
    const HttpRequest* req = nullptr;
    std::string* body = nullptr;
    FILE* file = nullptr;
    HttpParams headers;
    // Body bytes of the current answer, counted after decoding; a new status line sets it back to
    // 0.
    std::int64_t received = 0;
    // -1 while the length is not known.
    std::int64_t content_length = -1;
    bool encoded = false;  // Content-Encoding present: Content-Length is not the body size
    bool too_large = false;
    std::int64_t group_held = 0;  // bytes this transfer added to the group
    bool group_exceeded = false;
    bool cancelled = false;
    bool write_failed = false;
    bool read_timed_out = false;
    // The read time-out is not applied before this is set; looking up the name and connecting fall
    // under the other limits.
    bool connected = false;
    bool headers_reported = false;
    CURL* easy = nullptr;
    Clock::time_point last_activity = Clock::now();

    bool cancel_requested() const { return req->cancel && req->cancel->load(std::memory_order_relaxed); }
};

// Called with one header line at a time, not zero-terminated. Returning anything but |n| makes
// libcurl abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->last_activity = Clock::now();
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer starts (redirect hop, 100 Continue): forget the previous one.
        t->headers.clear();
        t->content_length = -1;
        t->encoded = false;
        t->received = 0;
        // The previous answer's bytes are dropped just below, so their share of the group goes
        // back too.
        if (t->group_held) {
            t->req->group_bytes->fetch_sub(t->group_held);
            t->group_held = 0;
        }
        if (t->body) t->body->clear();
        if (t->file) {
            // Flushed first, since bytes still in the buffer would otherwise reach the file after
            // it was cut to length 0.
            std::fflush(t->file);
            if (std::fseek(t->file, 0, SEEK_SET) != 0 || ::ftruncate(fileno(t->file), 0) != 0) t->write_failed = true;
        }
        return n;
    }
    const auto colon = line.find(':');
    // The empty line that ends the headers has no colon and is passed over.
    if (colon == std::string::npos) return n;
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (iequals(name, "content-length")) {
        char* end = nullptr;
        const long long len = std::strtoll(value.c_str(), &end, 10);
        // |end| still at the start means that no digits were read; such a value, or a negative
        // one, leaves the length unknown.
        if (end != value.c_str() && len >= 0) {
            t->content_length = len;
            const std::int64_t cap = t->req->max_body_bytes;
            // A declared length over the cap ends the transfer here, before the body is received.
            if (cap > 0 && len > cap && !t->encoded) {
                t->too_large = true;
                return 0;  // stops the transfer
            }
        }
    } else if (iequals(name, "content-encoding")) {
        t->encoded = !iequals(value, "identity");
    }
    t->headers.emplace_back(std::move(name), std::move(value));
    return n;
}

// Takes |add| more bytes into the transfer's group in one atomic step, or
// refuses them: a refused transfer never adds its bytes, and gives back what
// it held in that same step, so no other transfer ever sees a total that only
// an overshoot made and fails for it; the transfers still running can finish
// within the cap.
bool take_group_share(Transfer& t, std::int64_t add) {
    std::atomic<std::int64_t>& group = *t.req->group_bytes;
    std::int64_t held = group.load();
    for (;;) {
        // With a cap of 100, a total of 90 and 30 of it held here, asking for 20 more would make
        // 110: the request is refused and the total drops to 60.
        const bool fits = held + add <= t.req->group_cap;
        const std::int64_t next = fits ? held + add : held - t.group_held;
        // On failure this loads the current total into |held|, and the loop decides again from
        // that value.
        if (group.compare_exchange_weak(held, next)) {
            t.group_held = fits ? t.group_held + add : 0;
            return fits;
        }
    }
}

// Receives the body in pieces. Returning 0 for a piece stops the transfer with a write error in
// libcurl, so each such return sets a flag first; run_transfer() looks at the flags before
// libcurl's code.
size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->last_activity = Clock::now();
    if (t->cancel_requested()) {
        t->cancelled = true;
        return 0;
    }
    // Runs once, with the first piece of body, when the headers are complete. An answer without a
    // body does not get here, so |on_headers| is not called for it.
    if (!t->headers_reported && t->req->on_headers) {
        t->headers_reported = true;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!t->req->on_headers(static_cast<int>(status), t->headers)) {
            t->cancelled = true;
            return 0;
        }
    }
    const std::int64_t cap = t->req->max_body_bytes;
    // Tested before the piece is stored, so the body or file does not grow past the cap.
    if (cap > 0 && t->received + static_cast<std::int64_t>(n) > cap) {
        t->too_large = true;
        return 0;
    }
    if (t->req->group_bytes && t->req->group_cap > 0 && !take_group_share(*t, static_cast<std::int64_t>(n))) {
        t->too_large = t->group_exceeded = true;
        return 0;
    }
    if (t->body) {
        // Reserving the whole length at the first piece spares the repeated copies of a growing
        // string. An encoded answer is left out, because its length is that of the compressed
        // bytes.
        if (t->body->empty() && t->content_length > 0 && !t->encoded)
            t->body->reserve(static_cast<size_t>(t->content_length) + kBodyPadding);
        t->body->append(data, n);
    } else if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->write_failed = true;
            return 0;
        }
    }
    t->received += static_cast<std::int64_t>(n);
    if (t->req->on_progress) {
        // |received| counts decoded bytes and the declared length encoded ones, so with an
        // encoding the total is given as -1, unknown.
        const std::int64_t total = t->encoded ? -1 : t->content_length;
        if (!t->req->on_progress(t->received, total)) {
            t->cancelled = true;
            return 0;
        }
    }
    return n;
}

// Called once the connection stands (new or reused), right before the request goes out.
int on_prereq(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    // Restarts the read time-out, so the time spent connecting is not counted as silence from the
    // server.
    t->last_activity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Failed name lookups, TLS errors and connections that broke midway all count as Connect. Stops
// made by the callbacks are sorted out by their flags before this is called.
HttpError classify(CURLcode code) {
    switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
        return HttpError::Connect;
    default: return HttpError::Other;
    }
}

struct Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
};

}  // namespace

const char* http_error_name(HttpError e) {
    switch (e) {
    case HttpError::None: return "none";
    case HttpError::Timeout: return "timeout";
    case HttpError::Connect: return "connect";
    case HttpError::TooLarge: return "too_large";
    case HttpError::Cancelled: return "cancelled";
    case HttpError::Other: return "other";
    case HttpError::NotHttps: return "not_https";
    case HttpError::Redirect: return "redirect";
    }
    // Reached for a value outside the enumeration; a switch without a default lets the compiler
    // warn when a new error has no name.
    return "other";
}

std::vector<std::string> HttpCookies::lines() const {
    // Returns a copy made under the lock, so the caller can walk it while another request replaces
    // the lines.
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

void HttpCookies::set_lines(std::vector<std::string> lines) {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines = std::move(lines);
}

// The first header of that name wins, compared without regard to case. A missing header and an
// empty one both give an empty string.
std::string HttpResponse::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name.c_str())) return v;
    return {};
}

// Idle transfer handles. Each handle is an easy handle inside its own multi
// handle: the multi keeps the handle's connections alive between requests and
// lets the transfer loop look at the cancel flag and the read time-out often.
struct HttpClient::Pool {
    std::mutex mutex;
    std::vector<Handle> idle;
    CURLSH* share = nullptr;
    // One mutex for each kind of shared data, indexed by libcurl's own number for it, so a name
    // lookup does not wait for the TLS session cache.
    std::mutex share_locks[CURL_LOCK_DATA_LAST];

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        // libcurl locks and unlocks in two separate calls, so no scoped guard can be used here.
        static_cast<Pool*>(user)->share_locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Pool*>(user)->share_locks[data].unlock(); }

    Pool() {
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Pool::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        // Handles share looked-up names and TLS sessions. Open connections are not shared; each
        // stays in the multi handle that made it.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Pool() {
        // The easy handles go first: libcurl refuses to free a share object that a handle still
        // uses.
        for (Handle& h : idle) destroy(h);
        curl_share_cleanup(share);
    }
    static void destroy(Handle& h) {
        curl_easy_cleanup(h.easy);
        curl_multi_cleanup(h.multi);
    }
    Handle acquire() {
        {
            std::lock_guard<std::mutex> g(mutex);
            if (!idle.empty()) {
                // The handle released last is taken first; its connections are the likeliest to be
                // still open.
                Handle h = idle.back();
                idle.pop_back();
                return h;
            }
        }
        Handle h;
        h.multi = curl_multi_init();
        h.easy = curl_easy_init();
        return h;
    }
    void release(Handle h) {
        std::lock_guard<std::mutex> g(mutex);
        if (idle.size() < kMaxIdleHandles) {
            idle.push_back(h);
            return;
        }
        destroy(h);
    }
};

HttpClient::HttpClient() {
    // Must come before the pool, whose constructor already calls libcurl.
    ensure_global_init();
    _pool = std::make_unique<Pool>();
}

// Defined here, where Pool is a complete type, as the unique_ptr needs to destroy it.
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

namespace {

// Runs one request on |h| and returns when it has ended. The answer goes into |body| or |file|,
// whichever is not null. |req| must stay alive throughout, since libcurl reads its body in place.
// The handle leaves here detached from its multi, ready for the pool.
HttpResponse run_transfer(CURLSH* share, Handle& h, const HttpRequest& req, std::string* body, FILE* file) {
    HttpResponse res;
    QString url_error;
    const std::string url = HttpClient::build_url(req.url, req.query, &url_error);
    if (url.empty()) {
        res.error = HttpError::Other;
        res.error_text = redact(url_error, req.secrets);
        return res;
    }
    // build_url() accepts http as well, so the stricter rule is applied here to the first address;
    // the protocol list set below applies it to redirects.
    if (req.https_only && url.rfind("https://", 0) != 0) {
        res.error = HttpError::NotHttps;
        res.error_text = QStringLiteral("Only https addresses are fetched");
        return res;
    }

    Transfer t;
    t.req = &req;
    t.body = body;
    t.file = file;
    t.easy = h.easy;
    char errbuf[CURL_ERROR_SIZE] = {0};

    CURL* e = h.easy;
    // Clears the options of the handle's previous request but keeps its live connections.
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    const char* protocols = req.https_only ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    if (!req.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, req.ca_file.c_str());
    if (req.cookies) {
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
        for (const std::string& line : req.cookies->lines()) curl_easy_setopt(e, CURLOPT_COOKIELIST, line.c_str());
    }
    // Keeps libcurl from using signals for time-outs, which would not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer given up (cancel, deadline) while its host name is still
    // being looked up returns at once: the lookup's thread is left to end on
    // its own instead of being waited for, which a name server that never
    // answers would make last for its whole time-out.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // Besides sending the header, this makes libcurl decode the answer, so on_write receives plain
    // bytes.
    if (req.accept_compressed) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024);
    if (req.connect_timeout_ms > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout_ms));
    if (req.total_timeout_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.total_timeout_ms));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(req.max_redirects));
    if (!req.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, req.user_agent.c_str());

    curl_slist* headers = nullptr;
    for (const auto& [k, v] : req.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    if (!req.content_type.empty()) headers = curl_slist_append(headers, ("Content-Type: " + req.content_type).c_str());
    // A name without a value removes the header: libcurl then does not send "Expect: 100-continue"
    // with a larger body and does not wait for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    if (req.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // With the size given, a body containing zero bytes is sent whole. POSTFIELDS keeps the
        // pointer and makes no copy.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.c_str());
    } else if (req.method != "GET") {
        // Replaces the method word alone; when a body follows, the fields set below make libcurl
        // send it as it would for a POST.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        if (!req.body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.c_str());
        }
    }
    std::string range;
    if (req.range_start >= 0) {
        // Both ends are inclusive: 100 and 199 give "100-199", 200 bytes from the start less the
        // first 100. A negative end gives "100-", everything from there on.
        range = std::to_string(req.range_start) + "-" + (req.range_end >= 0 ? std::to_string(req.range_end) : std::string());
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
    }

    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &on_prereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);

    CURLcode result = CURLE_OK;
    bool done = false;
    curl_multi_add_handle(h.multi, e);
    const auto read_limit = std::chrono::milliseconds(req.read_timeout_ms);
    // libcurl keeps the total limit itself; this is the same limit kept by
    // the loop, so that no stage of a transfer can outlast it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(req.total_timeout_ms);
    bool total_timed_out = false;
    for (;;) {
        int running = 0;
        curl_multi_perform(h.multi, &running);
        int queued = 0;
        // A transfer's result is delivered through this queue alone, so it is emptied before the
        // loop decides whether to stop.
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        // on_write looks at the flag too, but it is not called while the server is silent.
        if (t.cancel_requested()) {
            t.cancelled = true;
            break;
        }
        if (req.read_timeout_ms > 0 && t.connected && Clock::now() - t.last_activity > read_limit) {
            t.read_timed_out = true;
            break;
        }
        // One poll step later than libcurl's own limit, so that libcurl normally reports the
        // time-out first.
        if (req.total_timeout_ms > 0 && Clock::now() >= deadline + std::chrono::milliseconds(kPollMs)) {
            total_timed_out = true;
            break;
        }
        // Returns early when a socket has something to do; otherwise it waits at most 20 ms, which
        // bounds how late a cancel is noticed.
        curl_multi_poll(h.multi, nullptr, 0, kPollMs, nullptr);
    }

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    res.status = static_cast<int>(status);
    char* eff = nullptr;
    // The text belongs to the handle, so it is copied while the handle is still untouched.
    if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) res.final_url = eff;
    long conns = 0;
    curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &conns);
    res.new_connections = conns;
    // The transfer is detached before the header list is freed, because libcurl uses the list
    // without copying it.
    curl_multi_remove_handle(h.multi, e);
    curl_slist_free_all(headers);
    if (req.cookies) {
        curl_slist* cookies = nullptr;
        // Taken over after failed transfers as well; cookies set along the way are kept.
        if (curl_easy_getinfo(e, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            std::vector<std::string> lines;
            for (curl_slist* c = cookies; c; c = c->next) lines.emplace_back(c->data);
            curl_slist_free_all(cookies);
            req.cookies->set_lines(std::move(lines));
        }
        // The pooled handle keeps its cookies across resets: leave none behind.
        curl_easy_setopt(e, CURLOPT_COOKIELIST, "ALL");
    }
    // Given back after success as well as failure: the group's total covers the transfers still
    // running, not everything ever fetched.
    if (t.group_held) req.group_bytes->fetch_sub(t.group_held);
    res.headers = std::move(t.headers);

    QString text;
    // The flags come before libcurl's code: a callback that stopped the transfer shows up there as
    // a mere write error, and a loop that was left early has no result at all.
    if (t.cancelled) {
        res.error = HttpError::Cancelled;
        text = QStringLiteral("Transfer cancelled");
    } else if (t.read_timed_out) {
        res.error = HttpError::Timeout;
        text = QStringLiteral("Read timed out (no data for %1 ms)").arg(req.read_timeout_ms);
    } else if (total_timed_out) {
        res.error = HttpError::Timeout;
        text = QStringLiteral("Timed out (no answer within %1 ms)").arg(req.total_timeout_ms);
    } else if (t.too_large) {
        res.error = HttpError::TooLarge;
        text = t.group_exceeded ? QStringLiteral("Answers together larger than %1 bytes").arg(req.group_cap)
                                : QStringLiteral("Answer larger than %1 bytes").arg(req.max_body_bytes);
    } else if (t.write_failed) {
        res.error = HttpError::Other;
        text = QStringLiteral("Cannot write the downloaded file");
    } else if (!done) {
        res.error = HttpError::Other;
        text = QStringLiteral("Transfer ended without a result");
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL && req.https_only) {
        // The first address was already found to be https, so a refused protocol at this point
        // comes from a redirect.
        res.error = HttpError::NotHttps;
        text = QStringLiteral("Redirect to an address that is not https refused");
    } else if (result != CURLE_OK) {
        res.error = classify(result);
        // libcurl does not fill the buffer for every error; the general text for the code stands
        // in then.
        text = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(result));
    }
    if (res.error != HttpError::None) res.error_text = redact(text, req.secrets);
    return res;
}

}  // namespace

// Follows redirects by hand, so that each target's origin can be compared before anything is sent
// to it. Returns the first answer that is not a redirect, or a Redirect error with the body
// emptied.
HttpResponse HttpClient::_perform_same_origin(const HttpRequest& request) {
    HttpRequest hop = request;
    hop.follow_redirects = false;
    // perform() sends requests with both flags set to this function; clearing them keeps each hop
    // from coming back here.
    hop.same_origin_redirects = false;
    const auto started = Clock::now();
    auto refuse = [&](HttpResponse res, const char* why) {
        res.error = HttpError::Redirect;
        res.error_text = QString::fromLatin1(why);
        res.body.clear();
        return res;
    };
    for (int hops = 0;; ++hops) {
        if (request.total_timeout_ms > 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
            // All hops share one time limit: after 3000 of 10000 ms the next gets 7000. The
            // minimum is 1, since 0 would mean no limit.
            hop.total_timeout_ms = static_cast<int>(std::max<long long>(1, request.total_timeout_ms - spent));
        }
        HttpResponse res = perform(hop);
        const bool redirect = res.answered() && (res.status == 301 || res.status == 302 || res.status == 303 ||
                                                 res.status == 307 || res.status == 308);
        const std::string location = redirect ? res.header("Location") : std::string();
        if (!redirect || location.empty())
            return res;
        if (!hop.body.empty() || hop.method != "GET")
            return refuse(std::move(res), "Redirect of a request with a body refused");
        // With a maximum of 2, the redirects seen at hops 0 and 1 are followed and the one at hop
        // 2 is refused.
        if (hops >= request.max_redirects)
            return refuse(std::move(res), "Too many redirects");
        const std::string current = res.final_url.empty() ? HttpClient::build_url(hop.url, hop.query) : res.final_url;
        std::string target;
        const std::string from = origin_of(current);
        // The location may be relative, so it is resolved against the current address. An empty
        // origin on the current side is refused first; otherwise two unreadable addresses would
        // compare as equal.
        if (from.empty() || origin_of(location, current, &target) != from || target.empty())
            return refuse(std::move(res), "Redirect to another address refused");
        hop.url = target;
        // |target| already contains its query; parameters left here would be appended to it a
        // second time.
        hop.query.clear();
    }
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    if (request.same_origin_redirects && request.follow_redirects)
        return _perform_same_origin(request);
    Handle h = _pool->acquire();
    std::string body;
    HttpResponse res = run_transfer(_pool->share, h, request, &body, nullptr);
    _pool->release(h);
    // Exact size (+ padding): a body that grew without a known length may hold
    // up to twice its size, and whole catalogues are tens of MB.
    if (body.capacity() < body.size() + kBodyPadding || body.capacity() - body.size() > body.size() / 8 + 4096) {
        // Exact size: reserve() on a full string would double it.
        std::string padded;
        // A 10 MB body in a 16 MB buffer has 6 MB to spare, more than the allowed eighth, 1.25 MB,
        // plus 4096 bytes, so it is copied into a buffer of its own size.
        padded.reserve(body.size() + kBodyPadding);
        padded.append(body);
        body.swap(padded);
    }
    // Moving hands over the buffer itself with its spare bytes; a copy could be allocated without
    // them.
    res.body = std::move(body);
    return res;
}

HttpResponse HttpClient::get(HttpRequest request) {
    request.method = "GET";
    return perform(request);
}

HttpResponse HttpClient::post_json(HttpRequest request, const std::string& json_body) {
    request.method = "POST";
    request.body = json_body;
    request.content_type = "application/json";
    return perform(request);
}

HttpResponse HttpClient::download(HttpRequest request, const QString& file_path) {
    const QByteArray native = QFile::encodeName(file_path);
    // Creates the file, or empties an existing one, before the request goes out.
    FILE* f = std::fopen(native.constData(), "wb");
    if (!f) {
        HttpResponse res;
        res.error = HttpError::Other;
        res.error_text = redact(QStringLiteral("Cannot create %1: %2").arg(file_path, QString::fromLocal8Bit(std::strerror(errno))),
                                request.secrets);
        return res;
    }
    Handle h = _pool->acquire();
    HttpResponse res = run_transfer(_pool->share, h, request, nullptr, f);
    _pool->release(h);
    // The last buffered bytes are written by fclose, so a full disk may show up only here.
    const bool closed = std::fclose(f) == 0;
    if (res.ok() && !closed) {
        res.error = HttpError::Other;
        res.error_text = QStringLiteral("Cannot write the downloaded file");
    }
    // An answer such as 404 also has a body, which went into the file; removing it leaves a file
    // behind only after a 2xx answer.
    if (!res.ok() || res.status < 200 || res.status >= 300) QFile::remove(file_path);
    return res;
}

}  // namespace orvu
