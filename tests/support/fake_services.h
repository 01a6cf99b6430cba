#pragma once
// The maker's servers on 127.0.0.1 for tests: the status document of the
// remote status channel and the update manifest with its packages, built on
// FakeHttpServer. Tests script the answers and read the request log, which
// carries the time each request arrived.
#include "support/fake_http.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace orvu::test {

class FakeMakerServer {
public:
    static constexpr const char* STATUS_PATH = "/api/v1/status.json";
    static constexpr const char* UPDATE_PATH = "/api/v1/update.json";

    FakeMakerServer();

    FakeHttpServer& server() { return _server; }
    std::string base_url() const { return _server.base_url(); }
    std::string status_url() const { return base_url() + STATUS_PATH; }
    std::string update_url() const { return base_url() + UPDATE_PATH; }

    // The answer every status request gets (after any queued ones).
    void set_status(FakeResponse response);
    void set_status_json(const std::string& body) { set_status(FakeResponse::json(body)); }
    // One-off answers, served in order first.
    void queue_status(FakeResponse response);

    void set_manifest(FakeResponse response);
    void set_manifest_json(const std::string& body) { set_manifest(FakeResponse::json(body)); }

    // Serves |bytes| at |path| (packages, confirmation pages).
    void serve(const std::string& path, FakeResponse response) { _server.set_response(path, std::move(response)); }

    int status_requests() const { return _server.count(STATUS_PATH); }
    int manifest_requests() const { return _server.count(UPDATE_PATH); }
    // Arrival times of the status requests, in order.
    std::vector<std::chrono::steady_clock::time_point> status_times() const;
    // Status requests being answered right now, and the most at any one time.
    int max_concurrent_status() const;

private:
    FakeHttpServer _server;
    mutable std::mutex _mutex;
    FakeResponse _status = FakeResponse::json("{\"status\":\"ok\"}");
    std::vector<FakeResponse> _status_queue;
    FakeResponse _manifest = FakeResponse::json("{\"version\":\"1.0.12\"}");
    std::vector<std::chrono::steady_clock::time_point> _times;
    int _concurrent = 0;
    int _max_concurrent = 0;
};

}  // namespace orvu::test
