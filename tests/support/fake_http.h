#pragma once
// A scripted HTTP peer on 127.0.0.1 with an ephemeral port, for tests and the
// demo panel: fixed or queued answers per path, handlers, files with Range
// support, optional delays, and a log of every request received.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

namespace orvu::test {

struct FakeRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> params;   // query (and form) parameters, decoded
    std::vector<std::pair<std::string, std::string>> param_order;  // same, in wire order
    std::multimap<std::string, std::string> headers;
    std::string body;
    std::string raw_target;  // path with the query as sent

    std::string param(const std::string& key) const;
    std::string header(const std::string& key) const;
    bool has_param(const std::string& key) const { return params.count(key) > 0; }
};

struct FakeResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::map<std::string, std::string> headers;
    int delay_ms = 0;          // wait before answering (time-out tests)
    bool drop = false;         // close the connection before the body (the answer never completes)
    bool ranges = false;       // honour Range requests (206 with the asked part)
    // Sent chunked, without a length: |chunk_bytes| at a time, |chunk_interval_ms|
    // apart (a trickling peer). The body goes out as it is (e.g. already gzip
    // bytes with a "Content-Encoding" header).
    bool chunked = false;
    size_t chunk_bytes = 64 * 1024;
    int chunk_interval_ms = 0;
    // Called on the server's thread before the chunk at |offset| goes out (a
    // test holds part of an answer back until its client has done something).
    std::function<void(size_t offset)> before_chunk;

    static FakeResponse json(const std::string& body, int status = 200) { return {status, body}; }
    static FakeResponse text(const std::string& body, int status = 200) {
        FakeResponse r{status, body};
        r.content_type = "text/plain";
        return r;
    }
};

// A certificate and key (PEM files) for a loopback https peer.
struct TlsFiles {
    std::string cert;  // also the trust root a client is given (self-signed)
    std::string key;
};

// Makes a self-signed certificate for 127.0.0.1 (and "localhost") in |dir|.
// Throws std::runtime_error on failure.
TlsFiles make_loopback_certificate(const std::string& dir);

class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    // An https peer on 127.0.0.1 serving |tls|'s certificate.
    explicit FakeHttpServer(const TlsFiles& tls, int threads = 8);

    // Starts listening at once; |threads| bounds concurrent requests. |port| 0
    // takes an ephemeral port; another port that cannot be bound throws
    // std::runtime_error.
    explicit FakeHttpServer(int threads = 8, int port = 0);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return _port; }
    // Keeps connections open between requests (the default closes each one
    // after its answer); stop() then waits up to a second for an idle one.
    void keep_connections_alive();
    std::string base_url() const;  // "http://127.0.0.1:<port>" ("https://..." for a TLS peer)

    // Handler for an exact path (any method). Later calls replace earlier ones.
    void route(const std::string& path, Handler handler);
    // Fallback for paths without a route; the default answers 404.
    void set_fallback(Handler handler);
    // A fixed answer for a path.
    void set_response(const std::string& path, FakeResponse response);
    // One-off answers served in order before the route or fixed answer.
    void queue_response(const std::string& path, FakeResponse response);
    // Serves a file's bytes at |path|, honouring Range requests.
    void serve_file(const std::string& path, const std::string& file, const std::string& content_type);
    void serve_bytes(const std::string& path, std::string bytes, const std::string& content_type);

    std::vector<FakeRequest> requests() const;
    std::vector<FakeRequest> requests_for(const std::string& path) const;
    int count(const std::string& path) const;
    void clear_log();

    void stop();

private:
    void _start(int threads, int port);
    FakeResponse dispatch(const FakeRequest& req);

    bool _tls = false;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<std::string, Handler> _routes;
    std::map<std::string, std::deque<FakeResponse>> _queued;
    Handler _fallback;
    std::vector<FakeRequest> _log;
};

}  // namespace orvu::test
