/*
 * Serves a status route and an update manifest route to tests, from answers set beforehand. Each
 * status request takes the oldest queued answer, or the standing one once the queue is empty, and
 * leaves its arrival time and its share in the overlap count. One mutex guards this state, as
 * handlers and the test's own calls both reach it.
 */
#include "support/fake_services.h"

#include <thread>

namespace orvu::test {

FakeMakerServer::FakeMakerServer() : _server(8) {
    _server.route(STATUS_PATH, [this](const FakeRequest&) {
        FakeResponse answer;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _times.push_back(std::chrono::steady_clock::now());
            if (!_status_queue.empty()) {
                answer = _status_queue.front();
                _status_queue.erase(_status_queue.begin());
            } else {
                answer = _status;
            }
            // Raised before the wait and lowered after it, with the mutex free in between: two
            // requests overlapping in a 50 ms delay give a maximum of 2.
            ++_concurrent;
            _max_concurrent = std::max(_max_concurrent, _concurrent);
        }
        // The delay is served here so that overlapping requests show.
        if (answer.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
        // The wait is already over, so the returned answer must not ask for it again.
        answer.delay_ms = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            --_concurrent;
        }
        return answer;
    });
    _server.route(UPDATE_PATH, [this](const FakeRequest&) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _manifest;
    });
}

void FakeMakerServer::set_status(FakeResponse response) {
    std::lock_guard<std::mutex> lock(_mutex);
    _status = std::move(response);
}

void FakeMakerServer::queue_status(FakeResponse response) {
    std::lock_guard<std::mutex> lock(_mutex);
    _status_queue.push_back(std::move(response));
}

void FakeMakerServer::set_manifest(FakeResponse response) {
    std::lock_guard<std::mutex> lock(_mutex);
    _manifest = std::move(response);
}

std::vector<std::chrono::steady_clock::time_point> FakeMakerServer::status_times() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _times;
}

int FakeMakerServer::max_concurrent_status() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _max_concurrent;
}

}  // namespace orvu::test
