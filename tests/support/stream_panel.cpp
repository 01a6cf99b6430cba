/*
 * Serves scripted streams over HTTP on a loopback port. The setup methods store one behaviour per
 * stream id; a GET is matched against the stream address pattern, checked for account, connection
 * limit and outage, logged, and then answered by the kind of its behaviour. A served connection
 * counts against its account until it is released, normally by the callback httplib runs when the
 * response is over. One mutex guards the streams, the log, the counts and the stop flag; a
 * condition variable wakes waiting handlers when the panel stops.
 */
#include "support/stream_panel.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace orvu::test {

// What one stream id does when it is requested. Setup puts a new object in the map, so setting an
// id again leaves running connections on the old one, which they keep alive, or its data, by
// shared pointer. Serving changes only closed_once and outage_ends_ms, under the panel's lock.
struct StreamPanel::Behaviour {
    enum class Kind { Live, Film, Bytes, Status, Silent };
    Kind kind = Kind::Status;
    std::shared_ptr<const std::string> data;  // the file or body
    std::string content_type = "video/mp4";
    double bytes_per_s = 0;  // live
    int close_after_ms = 0;  // live: 0 never
    bool stall = false;      // live: stop delivering instead of closing
    bool ranges = false;     // film
    size_t cut_at = 0;       // film: the connection closes at this byte of the file; 0 never
    int status = 200;
    // restarting: after the first connection closed, |outage_status| until
    // |outage_ends_ms| (server time); -1 while the first connection lasts.
    int outage_ms = 0;
    // 0 marks a stream that does not restart; the outage rules are skipped for it.
    int outage_status = 0;
    double outage_ends_ms = -1;
    bool closed_once = false;
};

// One request's record from its log entry to its release. |counted| is set only when the
// connection was added to its account's count, so a refused request never takes one off.
// |released| lets only the first release act.
struct StreamPanel::Connection {
    std::string account;
    // An index, not a pointer: the log's vector may move its entries as it grows.
    size_t log_index = 0;
    bool counted = false;
    std::atomic<bool> released{false};
};

namespace {

// Throws when the file cannot be opened, so a missing fixture fails in the setup call and not in a
// later request. The bytes are const and shared, so connections read them without the lock.
std::shared_ptr<const std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A TS null packet: demuxers skip it, so a stream of them delivers no media
// while the connection stays in use (and a gone client is noticed).
const std::string& null_packet() {
    static const std::string packet = [] {
        std::string p(188, '\xff');
        // 0x47 is the sync byte. The packet id is 13 bits, the low five of byte 1 and all of byte
        // 2: 0x1f and 0xff give 0x1fff, the id of null packets. 0x10 says payload only.
        p[0] = 0x47;
        p[1] = 0x1f;
        p[2] = '\xff';
        p[3] = 0x10;
        return p;
    }();
    return packet;
}

// "bytes=A-" or "bytes=A-B" of a |size| byte body: the offset and length,
// written only for a range that can be served.
enum class RangeAnswer { Whole, Part, Unsatisfiable };
// For 1000 bytes, "bytes=200-299" gives offset 200 and length 100, "bytes=-300" gives 700 and 300,
// "bytes=900-5000" is cut to 900 and 100, and "bytes=1000-" is unsatisfiable. A header of another
// form, such as a list of ranges, counts as no range.
RangeAnswer parse_range(const std::string& header, size_t size, size_t& offset, size_t& length) {
    // At most 18 digits, so stoull cannot overflow; a longer number does not match and gets the
    // whole body.
    static const std::regex re(R"(bytes=(\d{0,18})-(\d{0,18}))");
    std::smatch m;
    if (!std::regex_match(header, m, re)) return RangeAnswer::Whole;
    if (size == 0) return RangeAnswer::Unsatisfiable;
    if (m[1].str().empty()) {  // the last N bytes
        if (m[2].str().empty()) return RangeAnswer::Whole;
        // A suffix longer than the body is cut to it: "bytes=-5000" of 1000 bytes gives offset 0
        // and length 1000, still answered as a part.
        const size_t n = std::min<size_t>(size, std::stoull(m[2].str()));
        if (n == 0) return RangeAnswer::Unsatisfiable;
        offset = size - n;
        length = n;
        return RangeAnswer::Part;
    }
    const size_t first = std::stoull(m[1].str());
    if (first >= size) return RangeAnswer::Unsatisfiable;
    const size_t last = m[2].str().empty() ? size - 1 : std::min<size_t>(size - 1, std::stoull(m[2].str()));
    if (last < first) return RangeAnswer::Whole;  // not a valid range: ignored
    offset = first;
    length = last - first + 1;
    return RangeAnswer::Part;
}

}  // namespace

StreamPanel::StreamPanel(std::string user, std::string pass)
    : _user(std::move(user)), _pass(std::move(pass)), _server(std::make_unique<httplib::Server>()),
      _t0(std::chrono::steady_clock::now()) {
    // Every stream connection holds a thread for as long as it lasts.
    _server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    // One request per connection, so the open count follows client connections and not requests
    // queued on a kept one.
    _server->set_keep_alive_max_count(1);
    // A client that stops reading makes the write fail after 5 seconds, so it does not hold its
    // thread and its place in the count for good.
    _server->set_write_timeout(5, 0);
    _server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { _handle(req, res); });
    // Bound before the thread starts: the port is known from here on, and a failure throws while
    // there is no thread to join.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) throw std::runtime_error("the stream panel cannot listen");
    // The wait below lets the constructor return only once the server runs, so base_url() can be
    // used at once and stop() finds a running server to end.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StreamPanel::~StreamPanel() { stop(); }

// The flag goes up before the server is stopped, because the join ends only after the handlers
// have returned: the notify wakes silent streams and delayed releases, and live streams see the
// flag at their next call. A second call, such as the destructor's after a test's own, finds no
// thread to join.
void StreamPanel::stop() {
    {
        // Set under the lock, so a handler between testing the flag and going to sleep cannot miss
        // the notify.
        std::lock_guard<std::mutex> guard(_lock);
        _stopping = true;
    }
    _stopping_cv.notify_all();
    if (_server) _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string StreamPanel::base_url() const { return "http://127.0.0.1:" + std::to_string(_port); }

// Milliseconds since the panel was built; the log's times and the end of an outage share this
// scale.
double StreamPanel::now_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _t0).count();
}

void StreamPanel::live(const std::string& id, const std::string& ts_file, int seconds, int close_after_ms,
                       bool stall) {
    auto b = std::make_shared<Behaviour>();
    b->kind = Behaviour::Kind::Live;
    b->data = read_file(ts_file);
    b->content_type = "video/mp2t";
    // A file of 1,000,000 bytes with |seconds| 10 is sent at 100,000 bytes a second. A length
    // below 1 counts as 1, which avoids a division by zero.
    b->bytes_per_s = static_cast<double>(b->data->size()) / std::max(1, seconds);
    b->close_after_ms = close_after_ms;
    b->stall = stall;
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id] = b;
}

void StreamPanel::film(const std::string& id, const std::string& file, bool ranges, size_t cut_at) {
    auto b = std::make_shared<Behaviour>();
    b->kind = Behaviour::Kind::Film;
    b->data = read_file(file);
    b->ranges = ranges;
    b->cut_at = cut_at;
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id] = b;
}

// With |close_after_ms| 2000 and |outage_ms| 3000, a first connection opened at 1000 ends at about
// 3000, requests get |code| until about 6000, and later connections stay open. With
// |close_after_ms| 0 the outage never begins.
void StreamPanel::restarting(const std::string& id, const std::string& ts_file, int seconds, int close_after_ms,
                             int outage_ms, int code) {
    live(id, ts_file, seconds, close_after_ms);
    // Taken only after live(), which locks the same mutex itself; holding it across that call
    // would deadlock.
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id]->outage_ms = outage_ms;
    _streams[id]->outage_status = code;
}

void StreamPanel::bytes(const std::string& id, std::string data, const std::string& content_type) {
    auto b = std::make_shared<Behaviour>();
    b->kind = Behaviour::Kind::Bytes;
    b->data = std::make_shared<const std::string>(std::move(data));
    b->content_type = content_type;
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id] = b;
}

void StreamPanel::status(const std::string& id, int code) {
    auto b = std::make_shared<Behaviour>();
    b->kind = Behaviour::Kind::Status;
    b->status = code;
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id] = b;
}

void StreamPanel::silent(const std::string& id) {
    auto b = std::make_shared<Behaviour>();
    b->kind = Behaviour::Kind::Silent;
    std::lock_guard<std::mutex> guard(_lock);
    _streams[id] = b;
}

// A |limit| of 0 or less means no limit. |release_delay_ms| keeps a closed connection counted for
// that long, so a client at its limit that reconnects too soon is refused.
void StreamPanel::set_connection_limit(int limit, int release_delay_ms) {
    std::lock_guard<std::mutex> guard(_lock);
    _limit = limit;
    _release_delay_ms = release_delay_ms;
}

std::vector<StreamPanel::Request> StreamPanel::requests() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _log;
}

std::vector<StreamPanel::Request> StreamPanel::requests_for(const std::string& id) const {
    std::vector<Request> out;
    // requests() returns a copy made under the lock, so the filtering runs without holding it.
    for (const Request& r : requests())
        if (r.id == id) out.push_back(r);
    return out;
}

// Includes connections that have closed but whose release delay is still running.
int StreamPanel::open_connections() const {
    std::lock_guard<std::mutex> guard(_lock);
    int n = 0;
    for (const auto& [account, count] : _open) n += count;
    return n;
}

// Stamps the closing time at once, but lowers the count only after the delay: with a delay of 500,
// a connection closed at 2000 counts until about 2500.
void StreamPanel::_release(const std::shared_ptr<Connection>& c) {
    if (c->released.exchange(true)) return;
    int delay = 0;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (c->log_index < _log.size()) _log[c->log_index].closed_at_ms = now_ms();
        delay = _release_delay_ms;
    }
    if (delay > 0 && c->counted) {
        std::unique_lock<std::mutex> guard(_lock);
        // The wait gives up the lock while it sleeps, so other requests go on, and a stop ends it
        // early.
        _stopping_cv.wait_for(guard, std::chrono::milliseconds(delay), [this] { return _stopping; });
    }
    std::lock_guard<std::mutex> guard(_lock);
    if (c->counted && _open[c->account] > 0) --_open[c->account];
}

void StreamPanel::_handle(const httplib::Request& req, httplib::Response& res) {
    static const std::regex re(R"(/(live|movie|series)/([^/]+)/([^/]+)/([^/.]+)\.([A-Za-z0-9]+))");
    std::smatch m;
    const std::string target = req.path;
    auto c = std::make_shared<Connection>();
    std::shared_ptr<Behaviour> b;
    int answer = 404;
    {
        // Decision, count and log entry share one lock, so two requests arriving together cannot
        // both take the last free connection.
        std::lock_guard<std::mutex> guard(_lock);
        Request logged;
        logged.path = target;
        logged.at_ms = now_ms();
        // In "/live/u/p/42.ts" group 2 is the user, 3 the password and 4 the id. The first part
        // and the extension are not compared with the behaviour. A path of another form or an
        // unknown id is logged as 404.
        if (std::regex_match(target, m, re)) {
            logged.id = m[4].str();
            c->account = m[2].str();
            if (m[2].str() != _user || m[3].str() != _pass) {
                answer = 403;
            } else if (auto it = _streams.find(logged.id); it != _streams.end()) {
                b = it->second;
                // The limit is tested before the outage and the fixed status, so it wins when
                // several apply. Resetting |b| marks the request as refused for the code below;
                // only the last branch counts the connection.
                if (_limit > 0 && _open[c->account] >= _limit) {
                    answer = 403;  // the account's connection is in use
                    b.reset();
                    ++_refusals;
                } else if (b->outage_status > 0 && b->closed_once && now_ms() < b->outage_ends_ms) {
                    answer = b->outage_status;  // restarting
                    b.reset();
                } else if (b->kind == Behaviour::Kind::Status) {
                    answer = b->status;
                    b.reset();
                } else {
                    answer = 200;
                    c->counted = true;
                    ++_open[c->account];
                }
            }
        }
        // The log keeps the status decided here: a film that answers 206 or 416 further down is
        // still logged as 200.
        logged.status = answer;
        c->log_index = _log.size();
        _log.push_back(logged);
    }
    // httplib would cut the body to the asked range by itself: the server
    // decides about ranges here.
    const std::string range = req.get_header_value("Range");
    const_cast<httplib::Request&>(req).ranges.clear();
    if (!b) {
        res.status = answer;
        res.set_content(answer == 403 ? "Forbidden" : answer == 404 ? "Not Found" : "Error", "text/plain");
        // Not counted, so this stamps the closing time and does not wait.
        _release(c);
        return;
    }
    // httplib calls this when the response is over, complete or broken off, so a client that
    // leaves is released too. The captured |c| keeps the record alive until then.
    auto release = [this, c](bool) { _release(c); };
    switch (b->kind) {
        case Behaviour::Kind::Silent: {
            // Accepted and never answered: the thread waits until the server stops.
            {
                std::unique_lock<std::mutex> guard(_lock);
                // Without a stop the wait ends after 60 seconds, and the 503 below is sent.
                _stopping_cv.wait_for(guard, std::chrono::seconds(60), [this] { return _stopping; });
            }
            _release(c);
            res.status = 503;
            return;
        }
        case Behaviour::Kind::Bytes: {
            res.status = 200;
            auto data = b->data;
            if (data->empty()) {
                // "Content-Length: 0" and nothing more.
                res.set_content(std::string(), b->content_type.c_str());
                // No content provider is set on this path, so nothing else would release the
                // connection.
                _release(c);
                return;
            }
            res.set_content_provider(
                data->size(), b->content_type,
                [data](size_t offset, size_t length, httplib::DataSink& sink) {
                    return sink.write(data->data() + offset, length);
                },
                release);
            return;
        }
        case Behaviour::Kind::Film: {
            auto data = b->data;
            size_t offset = 0;
            size_t length = data->size();
            if (b->ranges) {
                res.set_header("Accept-Ranges", "bytes");
                const RangeAnswer asked =
                    range.empty() ? RangeAnswer::Whole : parse_range(range, data->size(), offset, length);
                if (asked == RangeAnswer::Unsatisfiable) {
                    res.status = 416;
                    res.set_header("Content-Range", "bytes */" + std::to_string(data->size()));
                    res.set_content(std::string(), "text/plain");
                    // Released by hand, as for an empty body: this answer has no provider either.
                    _release(c);
                    return;
                }
                if (asked == RangeAnswer::Part) {
                    res.status = 206;
                    // The last byte is inclusive: offset 200 and length 100 of 1000 bytes give
                    // "bytes 200-299/1000".
                    res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                        std::to_string(offset + length - 1) + "/" +
                                                        std::to_string(data->size()));
                } else {
                    offset = 0;
                    length = data->size();
                    res.status = 200;
                }
            } else {
                // Every request gets the whole file; httplib would announce
                // byte ranges by itself.
                res.status = 200;
                res.set_header("Accept-Ranges", "none");
            }
            const size_t cut_at = b->cut_at;
            res.set_content_provider(
                length, b->content_type,
                [data, offset, length, cut_at](size_t at, size_t n, httplib::DataSink& sink) {
                    if (at >= length) return false;
                    // At most 64 KiB a call, so a client that goes is noticed.
                    n = std::min<size_t>({n, length - at, 64 * 1024});
                    // |at| counts from the start of the answer, not of the file: with a range from
                    // 200 and 50 bytes sent, |from| is 250.
                    const size_t from = offset + at;
                    // The cut is a place in the file, so it holds for ranges too. With |cut_at|
                    // 1000, an answer from byte 800 delivers 200 bytes and then ends short of its
                    // announced length; one from 1000 on delivers none.
                    if (cut_at > 0) {
                        if (from >= cut_at) return false;  // the connection breaks off here
                        n = std::min(n, cut_at - from);
                    }
                    return sink.write(data->data() + from, n);
                },
                release);
            return;
        }
        case Behaviour::Kind::Live: {
            res.status = 200;
            auto data = b->data;
            const double rate = b->bytes_per_s;
            // A restarting stream closes its first connection only.
            int close_after = b->close_after_ms;
            {
                // Another connection's thread may be setting closed_once, hence the lock.
                std::lock_guard<std::mutex> guard(_lock);
                if (b->outage_status > 0 && b->closed_once) close_after = 0;
            }
            const bool stall = b->stall;
            const auto started = std::chrono::steady_clock::now();
            // The lambda's captures are const, so the running count lives behind a pointer.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider(
                b->content_type,
                [this, b, data, rate, close_after, stall, started, sent](size_t, httplib::DataSink& sink) {
                    {
                        std::lock_guard<std::mutex> guard(_lock);
                        if (_stopping) return false;
                    }
                    const double elapsed =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                    if (close_after > 0 && elapsed >= close_after) {
                        if (!stall) {
                            if (b->outage_status > 0) {
                                std::lock_guard<std::mutex> guard(_lock);
                                // Several connections opened before the first close can get here;
                                // only the first sets the outage's end, so later ones do not
                                // extend it.
                                if (!b->closed_once) {
                                    b->closed_once = true;
                                    b->outage_ends_ms = now_ms() + b->outage_ms;
                                }
                            }
                            // Writes the final chunk, so the client sees a proper end of the
                            // stream, unlike a film's cut.
                            sink.done();
                            return true;
                        }
                        // About ten null packets a second.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        return sink.write(null_packet().data(), null_packet().size());
                    }
                    // A second ahead at once, then at the file's own rate.
                    const size_t due = static_cast<size_t>((elapsed / 1000.0 + 1.0) * rate) / 188 * 188;
                    if (*sent >= due) {
                        // Returning true without a write makes httplib call again; the short sleep
                        // keeps that from spinning.
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return true;
                    }
                    const size_t n = std::min<size_t>(due - *sent, 64 * 1024);
                    std::string chunk;
                    chunk.reserve(n);
                    // The file repeats for as long as the connection lasts: with 1000 bytes and
                    // 2900 sent, a chunk of 300 takes 100 from byte 900 and 200 from the start. An
                    // empty file has rate 0, so nothing is ever due and this division is not
                    // reached.
                    size_t at = *sent % data->size();
                    while (chunk.size() < n) {
                        const size_t take = std::min(n - chunk.size(), data->size() - at);
                        chunk.append(data->data() + at, take);
                        at = (at + take) % data->size();
                    }
                    *sent += n;
                    return sink.write(chunk.data(), chunk.size());
                },
                release);
            return;
        }
        // Not reached: a fixed status was answered above, where |b| was reset.
        case Behaviour::Kind::Status: break;
    }
}

}  // namespace orvu::test
