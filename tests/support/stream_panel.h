#pragma once
// A loopback stream server that behaves as providers' stream servers do, for
// the black-box playback tests and the channel-switch benchmark (built on
// cpp-httplib directly, not on FakeHttpServer, because it needs to know when
// a client's connection ends).
//
// Streams are served at /live|movie|series/<user>/<pass>/<id>.<ext> (the
// provider client's addresses); each id is given one behaviour:
//   live(file, close_after_ms)   the TS file sent at its own bit rate, in a
//                                loop, chunked without a length; the
//                                connection closes after |close_after_ms|
//                                (0: never), or stops delivering and stays
//                                open when |stall| is set
//   film(file, ranges, cut_at)   a whole file, with or without byte ranges
//                                (without: every request gets all of it
//                                with 200, as a server that ignores Range);
//                                a range that starts at or past the end gets
//                                416; with |cut_at| above 0 every answer
//                                announces the whole length but the
//                                connection closes once byte |cut_at| of the
//                                file would be sent (a film cut at the same
//                                place at every request)
//   restarting(file, close_after_ms, outage_ms, code)
//                                a live TS whose first connection closes
//                                after |close_after_ms|; then every request
//                                gets |code| for |outage_ms|, and then the
//                                stream plays again without closing (a
//                                provider that restarts)
//   bytes(data)                  a fixed body (an empty one: a 0-byte film)
//   status(code)                 that status with a short text body
//   silent()                     accepts and never answers
// Unknown ids get 404. Credentials other than the server's get 403.
//
// One connection per account: with set_connection_limit(1) a stream request
// for an account that already has a stream connection open gets 403, as a
// provider that allows one connection per subscription does. A connection
// counts from its request until the server notices that the client has gone
// (its next write fails), plus |release_delay_ms| (a panel that notices the
// close late). Every request, its answer and the refusals are logged.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orvu::test {

class StreamPanel {
public:
    struct Request {
        std::string path;
        std::string id;
        int status = 0;          // what the server answered
        double at_ms = 0;        // since the server started
        double closed_at_ms = -1;  // when the connection ended; -1 while open (or no body)
    };

    StreamPanel(std::string user, std::string pass);
    ~StreamPanel();
    StreamPanel(const StreamPanel&) = delete;
    StreamPanel& operator=(const StreamPanel&) = delete;

    std::string base_url() const;

    // |seconds|: the file's length, which gives its bit rate.
    void live(const std::string& id, const std::string& ts_file, int seconds, int close_after_ms = 0,
              bool stall = false);
    void film(const std::string& id, const std::string& file, bool ranges, size_t cut_at = 0);
    void restarting(const std::string& id, const std::string& ts_file, int seconds, int close_after_ms, int outage_ms,
                    int code = 503);
    void bytes(const std::string& id, std::string data, const std::string& content_type = "video/mp4");
    void status(const std::string& id, int code);
    void silent(const std::string& id);

    // Concurrent stream connections allowed per account; 0: no limit.
    void set_connection_limit(int limit, int release_delay_ms = 0);

    std::vector<Request> requests() const;
    std::vector<Request> requests_for(const std::string& id) const;
    // Requests refused because of the connection limit.
    int refusals() const { return _refusals.load(); }
    // Stream connections open now (counted as the limit counts them).
    int open_connections() const;
    double now_ms() const;

    void stop();

private:
    struct Behaviour;
    struct Connection;
    void _handle(const httplib::Request& request, httplib::Response& response);
    void _release(const std::shared_ptr<Connection>& c);

    std::string _user;
    std::string _pass;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    std::chrono::steady_clock::time_point _t0;
    mutable std::mutex _lock;
    std::condition_variable _stopping_cv;
    bool _stopping = false;
    std::map<std::string, std::shared_ptr<Behaviour>> _streams;
    std::map<std::string, int> _open;  // account -> connections counted now
    int _limit = 0;
    int _release_delay_ms = 0;
    std::vector<Request> _log;
    std::atomic<int> _refusals{0};
};

}  // namespace orvu::test
