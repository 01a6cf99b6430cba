/*
 * Runs a real HTTP or HTTPS server on the loopback address and answers from what the test has
 * scripted. One catch-all handler turns each request into a FakeRequest, logs it, asks dispatch
 * for a FakeResponse and sends that whole, in chunks or broken off. Requests are handled on pool
 * threads while the test changes routes and reads the log, so the queues, routes, fallback and log
 * are guarded by _mutex. Scripted handlers run without that lock and must guard their own data.
 */
#include "fake_http.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvu::test {

// An absent parameter and an empty one both give an empty string.
std::string FakeRequest::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string FakeRequest::header(const std::string& key) const {
    for (const auto& [k, v] : headers) {
        // Header names compare without regard to case. The lengths must match first, because
        // std::equal would otherwise read past the end of a shorter key.
        if (k.size() == key.size() &&
            std::equal(k.begin(), k.end(), key.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return v;
    }
    return {};
}

// Port 0 takes any free port; base_url() then tells which one.
FakeHttpServer::FakeHttpServer(int threads, int port) : _server(std::make_unique<httplib::Server>()) {
    _start(threads, port);
}

FakeHttpServer::FakeHttpServer(const TlsFiles& tls, int threads)
    : _tls(true), _server(std::make_unique<httplib::SSLServer>(tls.cert.c_str(), tls.key.c_str())) {
    // httplib reports a certificate or key it could not load only through is_valid(), so it is
    // checked before the server starts.
    if (!_server->is_valid())
        throw std::runtime_error("cannot load the loopback certificate " + tls.cert);
    _start(threads, 0);
}

void FakeHttpServer::_start(int threads, int port) {
    // One request per connection: a connection the client keeps alive would
    // hold a server thread, and stop() would wait out its keep-alive time-out
    // (5 s) at the end of every test.
    _server->set_keep_alive_max_count(1);
    // httplib takes ownership of the pool. Its size is the number of requests handled at once:
    // with one thread, a delayed answer holds up all later requests.
    _server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Set before the server thread exists, so a path without a route gets 404 from the first
    // request on.
    _fallback = [](const FakeRequest&) { return FakeResponse::text("not found", 404); };
    auto handle = [this](const httplib::Request& hreq, httplib::Response& hres) {
        FakeRequest req;
        req.method = hreq.method;
        req.path = hreq.path;
        req.body = hreq.body;
        req.raw_target = hreq.target;
        for (const auto& [k, v] : hreq.params) req.params.emplace(k, v);
        for (const auto& [k, v] : hreq.headers) req.headers.emplace(k, v);
        // Wire order of the query parameters, as the client sent them.
        const auto q = hreq.target.find('?');
        if (q != std::string::npos) {
            std::stringstream ss(hreq.target.substr(q + 1));
            std::string pair;
            while (std::getline(ss, pair, '&')) {
                // Without "=" the whole piece is the name and the value is empty. "a=1&b&a=2"
                // gives (a,1), (b,""), (a,2), so repeated names are kept in order. The flag also
                // turns "+" into a space.
                const auto eq = pair.find('=');
                const std::string k = httplib::detail::decode_url(pair.substr(0, eq), true);
                const std::string v = eq == std::string::npos ? std::string() : httplib::detail::decode_url(pair.substr(eq + 1), true);
                req.param_order.emplace_back(k, v);
            }
        }
        {
            // Logged before the answer is made, so a request shows up in the log even while its
            // reply is delayed or if it is dropped. The block ends here because dispatch locks the
            // same mutex.
            std::lock_guard<std::mutex> lock(_mutex);
            _log.push_back(req);
        }
        FakeResponse res = dispatch(req);
        if (res.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(res.delay_ms));
        // The scripted status, headers and body are not used for a dropped answer; a delay set on
        // it has already passed.
        if (res.drop) {
            // Headers go out, then the connection closes before the promised body.
            hres.set_content_provider(
                1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (res.chunked) {
            hres.status = res.status;
            for (const auto& [k, v] : res.headers) hres.set_header(k.c_str(), v);
            // httplib calls the provider after this handler has returned, when res is gone, so the
            // body is shared and the other values are copied into the lambda.
            auto body = std::make_shared<std::string>(std::move(res.body));
            // At least one byte: a step of 0 would never move the offset and the body would never
            // end.
            const size_t step = std::max<size_t>(1, res.chunk_bytes);
            const int interval = res.chunk_interval_ms;
            auto before_chunk = res.before_chunk;
            hres.set_chunked_content_provider(
                res.content_type.c_str(), [body, step, interval, before_chunk](size_t offset, httplib::DataSink& sink) {
                    // Called again with the offset reached so far. A body of 10 bytes in steps of
                    // 4 goes out as 4, 4 and 2, and the call at offset 10 ends it. An empty body
                    // ends on the first call.
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // The pause lies between chunks; the first one goes out without it.
                    if (interval > 0 && offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
                    // Runs on the server thread before the bytes from this offset are sent, so a
                    // hook that blocks holds the stream at that point.
                    if (before_chunk) before_chunk(offset);
                    const size_t n = std::min(step, body->size() - offset);
                    // False once the client has gone: the provider stops.
                    return sink.write(body->data() + offset, n);
                });
            return;
        }
        // -1 lets httplib pick 200 or 206 and cut the asked range itself.
        hres.status = (res.ranges && res.status == 200) ? -1 : res.status;
        for (const auto& [k, v] : res.headers) hres.set_header(k.c_str(), v);
        hres.set_content(res.body, res.content_type.c_str());
    };
    // Every path goes to the same handler; choosing the answer by path is left to dispatch, so
    // routes can change while the server runs.
    _server->Get(".*", handle);
    _server->Post(".*", handle);
    _server->Put(".*", handle);
    _server->Delete(".*", handle);
    if (port > 0) {
        // A fixed port may be in use already; the constructor then throws before any thread has
        // been started.
        if (!_server->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
        _port = port;
    } else {
        _port = _server->bind_to_any_port("127.0.0.1");
    }
    // The port is bound before this thread starts, so _port is known by now. The wait below lets
    // the constructor return only once the server is running, so a first request or an early
    // stop() does not come too soon.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() { stop(); }

// Waits for the listening thread, which itself waits for running handlers; called from inside a
// handler it would wait for itself. After an early call the destructor finds no thread left to
// join.
void FakeHttpServer::stop() {
    if (_server) _server->stop();
    if (_thread.joinable()) _thread.join();
}

// Undoes the limit of one request per connection set in _start. The time-out of one second keeps
// short the time an idle connection can hold up stop().
void FakeHttpServer::keep_connections_alive() {
    _server->set_keep_alive_max_count(100);
    _server->set_keep_alive_timeout(1);
}

std::string FakeHttpServer::base_url() const {
    return (_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(_port);
}

// Replaces an earlier handler of the same path. The path is matched exactly and without its query.
void FakeHttpServer::route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes[path] = std::move(handler);
}

void FakeHttpServer::set_fallback(Handler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _fallback = std::move(handler);
}

void FakeHttpServer::set_response(const std::string& path, FakeResponse response) {
    route(path, [response](const FakeRequest&) { return response; });
}

// Each queued answer is used once, in order, and goes before the route. With a 500 queued and a
// 200 set for the path, the client gets 500, then 200 from there on.
void FakeHttpServer::queue_response(const std::string& path, FakeResponse response) {
    std::lock_guard<std::mutex> lock(_mutex);
    _queued[path].push_back(std::move(response));
}

// The file is read once, here; later changes to it are not served.
void FakeHttpServer::serve_file(const std::string& path, const std::string& file, const std::string& content_type) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    serve_bytes(path, ss.str(), content_type);
}

void FakeHttpServer::serve_bytes(const std::string& path, std::string bytes, const std::string& content_type) {
    // Shared because dispatch copies the handler for each request; this way that copy does not
    // duplicate the bytes, only the response does.
    auto shared = std::make_shared<std::string>(std::move(bytes));
    // httplib answers Range requests itself for bodies set with set_content.
    route(path, [shared, content_type](const FakeRequest&) {
        FakeResponse r{200, *shared};
        r.content_type = content_type;
        r.headers["Accept-Ranges"] = "bytes";
        // Makes the shared handler leave the status to httplib, so a Range request gets 206 with
        // just its part.
        r.ranges = true;
        return r;
    });
}

// Looks for a queued answer, then a route, then the fallback.
FakeResponse FakeHttpServer::dispatch(const FakeRequest& req) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto q = _queued.find(req.path);
        if (q != _queued.end() && !q->second.empty()) {
            FakeResponse r = q->second.front();
            q->second.pop_front();
            return r;
        }
        auto it = _routes.find(req.path);
        // Copied under the lock and called after it is released, so a handler may block, or call
        // route() or requests() on this server, without a deadlock, and replacing the route
        // meanwhile does not disturb it.
        handler = it != _routes.end() ? it->second : _fallback;
    }
    return handler(req);
}

// A copy as of now; requests that arrive later are not in it.
std::vector<FakeRequest> FakeHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _log;
}

std::vector<FakeRequest> FakeHttpServer::requests_for(const std::string& path) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<FakeRequest> out;
    for (const auto& r : _log)
        if (r.path == path) out.push_back(r);
    return out;
}

int FakeHttpServer::count(const std::string& path) const { return static_cast<int>(requests_for(path).size()); }

// Empties only the log; routes and queued answers stay, so a test can count the requests of its
// next step alone.
void FakeHttpServer::clear_log() {
    std::lock_guard<std::mutex> lock(_mutex);
    _log.clear();
}

}  // namespace orvu::test
