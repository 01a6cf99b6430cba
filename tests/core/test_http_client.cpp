/*
 * Drives HttpClient mostly against fake servers that replay prepared answers and log what reached
 * them. Checks look at both ends: error, status and body in the response, and the logged requests
 * on the server, where a count of zero proves that nothing was sent there. Answers are registered
 * before the request that needs them, and a server is declared ahead of the client so that it
 * outlives it. Slow, dropped and endless answers are shaped on the server side, while the limits
 * that should end them are set on the single request.
 */
#include "core/http_client.h"
#include "support/fake_http.h"
#include "support/gzip_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeRequest;
using orvu::test::FakeResponse;

namespace {

// Gives each request limits of 2 s, so a hang fails the test soon; the timeout tests then tighten
// or widen them. The path is appended as it stands and may carry a query of its own, as
// "/q?fixed=1" does.
HttpRequest request_to(const FakeHttpServer& s, const std::string& path) {
    HttpRequest r;
    r.url = s.base_url() + path;
    r.connect_timeout_ms = 2000;
    r.read_timeout_ms = 2000;
    return r;
}

// Repeatable lowercase bytes. The i / 253 term breaks the plain 26-byte cycle, so a block copied
// from the wrong offset is likely to differ: index 253 gives (1771 + 1) % 26 = 4, an 'e', where
// the plain cycle would give 'd'.
std::string pattern_bytes(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 253) % 26);
    return out;
}

// A port with nothing listening: bind a server, note its port, stop it.
int closed_port() {
    FakeHttpServer s;
    const int port = s.port();
    s.stop();
    return port;
}

}  // namespace

TEST(HttpClient, QueryIsPercentEncodedInOrderAfterExistingQuery) {
    FakeHttpServer s;
    s.set_response("/q", FakeResponse::json("{}"));
    HttpClient http;
    HttpRequest r = request_to(s, "/q?fixed=1");
    // The key b comes twice, with a between, so a client that sorted the pairs or merged equal
    // keys would fail the order check below.
    r.query = {{"b", "x y&z=1"}, {"a", "çğ/?#+"}, {"b", "2"}};
    const HttpResponse res = http.get(r);
    ASSERT_TRUE(res.ok()) << res.error_text.toStdString();
    // The log is keyed by the path alone, without the query.
    const FakeRequest got = s.requests_for("/q").at(0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"fixed", "1"}, {"b", "x y&z=1"}, {"a", "çğ/?#+"}, {"b", "2"}};
    EXPECT_EQ(got.param_order, expected);
    // Lowercased before the search because the hex digits of an escape may be in either case. A
    // space has to travel as %20 and a plus sign as %2B: a bare plus in a query is often read back
    // as a space.
    EXPECT_NE(QString::fromStdString(got.raw_target).toLower().indexOf("b=x%20y%26z%3d1&a=%c3%a7%c4%9f%2f%3f%23%2b"), -1) << got.raw_target;
    EXPECT_EQ(HttpClient::encode_query({{"k", "a+b c"}}), "k=a%2Bb%20c");
}

TEST(HttpClient, SendsUserAgentHeadersAndJsonPost) {
    FakeHttpServer s;
    s.set_response("/p", FakeResponse::json(R"({"ok":true})", 201));
    HttpClient http;
    HttpRequest r = request_to(s, "/p");
    r.user_agent = "IPTVSmartersPro";
    r.headers = {{"Authorization", "Bearer t"}};
    // The request sets only Authorization; the JSON content type seen by the server below comes
    // from post_json itself.
    const HttpResponse res = http.post_json(r, R"({"a":1})");
    ASSERT_TRUE(res.answered());
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, R"({"ok":true})");
    EXPECT_EQ(res.header("content-type"), "application/json");
    const FakeRequest got = s.requests_for("/p").at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, R"({"a":1})");
    EXPECT_EQ(got.header("User-Agent"), "IPTVSmartersPro");
    EXPECT_EQ(got.header("Authorization"), "Bearer t");
    EXPECT_EQ(got.header("Content-Type"), "application/json");
}

TEST(HttpClient, RedirectPolicyPerCall) {
    FakeHttpServer s;
    FakeResponse hop{302, ""};
    hop.headers["Location"] = "/target";
    s.set_response("/start", hop);
    FakeResponse loop{302, ""};
    loop.headers["Location"] = "/loop";
    s.set_response("/loop", loop);
    FakeResponse to_file{302, ""};
    to_file.headers["Location"] = "file:///etc/passwd";
    s.set_response("/to_file", to_file);
    s.set_response("/target", FakeResponse::text("arrived"));
    HttpClient http;

    HttpResponse followed = http.get(request_to(s, "/start"));
    ASSERT_TRUE(followed.answered());
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    // The address that gave the answer, not the one that was asked for.
    EXPECT_EQ(followed.final_url, s.base_url() + "/target");

    HttpRequest no_follow = request_to(s, "/start");
    // With following off, the 302 itself is the result and its Location is left to the caller.
    no_follow.follow_redirects = false;
    HttpResponse kept = http.get(no_follow);
    EXPECT_EQ(kept.status, 302);
    EXPECT_EQ(kept.header("Location"), "/target");

    HttpRequest limited = request_to(s, "/loop");
    // /loop points at itself, so any limit is sure to be passed; 3 just keeps the test short.
    limited.max_redirects = 3;
    HttpResponse too_many = http.get(limited);
    EXPECT_EQ(too_many.error, HttpError::Other);

    // Following this hop would read a local file into the body, so the empty body matters as much
    // as the error.
    HttpResponse refused_scheme = http.get(request_to(s, "/to_file"));
    EXPECT_EQ(refused_scheme.error, HttpError::Other);
    EXPECT_TRUE(refused_scheme.body.empty());
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
    HttpClient http;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not an address"}) {
        HttpRequest r;
        r.url = url;
        const HttpResponse res = http.get(r);
        EXPECT_EQ(res.error, HttpError::Other) << url;
        // Status 0 means that no HTTP answer was received.
        EXPECT_EQ(res.status, 0) << url;
        EXPECT_FALSE(res.error_text.isEmpty()) << url;
    }
    // An empty string is how build_url reports a scheme it does not accept. An accepted address
    // comes back with its scheme in lower case.
    EXPECT_TRUE(HttpClient::build_url("file:///etc/passwd", {}).empty());
    EXPECT_EQ(HttpClient::build_url("HTTPS://example.com/a", {{"x", "1"}}), "https://example.com/a?x=1");
}

TEST(HttpClient, BodyCapEndsTheTransfer) {
    FakeHttpServer s;
    s.set_response("/big", FakeResponse::text(std::string(5000, 'x')));
    HttpClient http;
    HttpRequest r = request_to(s, "/big");
    r.max_body_bytes = 1000;
    const HttpResponse capped = http.get(r);
    EXPECT_EQ(capped.error, HttpError::TooLarge);
    // The server did answer, but a transfer cut off by the cap does not count as answered, so
    // callers never take a partial body for a whole one.
    EXPECT_FALSE(capped.answered());
    // The cap is inclusive: a body of exactly 5000 bytes fits a cap of 5000.
    r.max_body_bytes = 5000;
    const HttpResponse fits = http.get(r);
    EXPECT_TRUE(fits.answered());
    EXPECT_EQ(fits.body.size(), 5000u);
    EXPECT_GE(fits.body.capacity(), fits.body.size() + 64);  // room for the JSON reader
}

TEST(HttpClient, ReadTimeoutConnectFailureAndTotalTimeout) {
    FakeHttpServer s(4);
    FakeResponse slow = FakeResponse::text("late");
    slow.delay_ms = 400;
    s.set_response("/slow", slow);
    HttpClient http;

    HttpRequest r = request_to(s, "/slow");
    r.read_timeout_ms = 100;
    const HttpResponse timed_out = http.get(r);
    EXPECT_EQ(timed_out.error, HttpError::Timeout);
    EXPECT_EQ(timed_out.status, 0);

    // The answer starts after 400 ms. This request keeps the 2 s read limit, so only the total
    // limit of 100 ms can end it; the request before tested the read limit alone.
    HttpRequest total = request_to(s, "/slow");
    total.total_timeout_ms = 100;
    EXPECT_EQ(http.get(total).error, HttpError::Timeout);

    HttpRequest refused;
    // The port had a server a moment ago and has none now, so the connection is refused at once
    // instead of running into the 2 s or longer wait of a silent host.
    refused.url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x";
    const HttpResponse res = http.get(refused);
    EXPECT_EQ(res.error, HttpError::Connect);
    EXPECT_FALSE(res.error_text.isEmpty());
}

TEST(HttpClient, DroppedConnectionIsAConnectionFailure) {
    FakeHttpServer s;
    FakeResponse drop;
    drop.drop = true;
    s.set_response("/drop", drop);
    HttpClient http;
    // A dropped connection gives the same error value as a refused one, so a caller cannot tell
    // the two apart by the error alone.
    EXPECT_EQ(http.get(request_to(s, "/drop")).error, HttpError::Connect);
}

TEST(HttpClient, DownloadStreamsToFileWithProgress) {
    FakeHttpServer s;
    // 3145745 bytes: large enough to arrive in many pieces, and the odd 17 leave a last piece that
    // does not fill a block.
    const std::string bytes = pattern_bytes(3 * 1024 * 1024 + 17);
    s.serve_bytes("/pkg.zip", bytes, "application/zip");
    QTemporaryDir dir;
    const QString path = dir.filePath("pkg.zip");
    HttpClient http;
    HttpRequest r = request_to(s, "/pkg.zip");
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    r.on_progress = [&](std::int64_t got, std::int64_t total) {
        seen.emplace_back(got, total);
        // True lets the transfer go on; false cancels it, as the next test does.
        return true;
    };
    const HttpResponse res = http.download(r, path);
    ASSERT_TRUE(res.answered()) << res.error_text.toStdString();
    // The bytes went to the file, so the body in memory stays empty.
    EXPECT_TRUE(res.body.empty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), bytes);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(seen.back().second, static_cast<std::int64_t>(bytes.size()));
    // Strictly rising, so the same byte count is never reported twice, not even at the end.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
}

TEST(HttpClient, DownloadCancelRemovesTheFile) {
    FakeHttpServer s;
    s.serve_bytes("/pkg.zip", pattern_bytes(4 * 1024 * 1024), "application/zip");
    QTemporaryDir dir;
    HttpClient http;

    HttpRequest by_callback = request_to(s, "/pkg.zip");
    // Says stop at the first report, when the transfer has already begun.
    by_callback.on_progress = [](std::int64_t, std::int64_t) { return false; };
    const QString a = dir.filePath("a.zip");
    EXPECT_EQ(http.download(by_callback, a).error, HttpError::Cancelled);
    EXPECT_FALSE(QFile::exists(a));

    // Set before the call, so this covers a cancel that comes earlier than the transfer itself.
    std::atomic<bool> cancel{true};
    HttpRequest by_flag = request_to(s, "/pkg.zip");
    by_flag.cancel = &cancel;
    const QString b = dir.filePath("b.zip");
    EXPECT_EQ(http.download(by_flag, b).error, HttpError::Cancelled);
    EXPECT_FALSE(QFile::exists(b));

    // A status other than 2xx leaves no file either.
    const QString c = dir.filePath("c.zip");
    // The fake server gives 404 for a path without a registered answer. The status still reaches
    // the caller although no file is kept.
    const HttpResponse missing = http.download(request_to(s, "/nothing"), c);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(QFile::exists(c));
}

TEST(HttpClient, RangeRequest) {
    FakeHttpServer s;
    const std::string bytes = pattern_bytes(1000);
    s.serve_bytes("/movie.mp4", bytes, "video/mp4");
    HttpClient http;
    HttpRequest r = request_to(s, "/movie.mp4");
    // Both ends are inclusive: 100 to 199 is 100 bytes, the same as substr(100, 100).
    r.range_start = 100;
    r.range_end = 199;
    const HttpResponse res = http.get(r);
    EXPECT_EQ(res.status, 206);
    EXPECT_EQ(res.body, bytes.substr(100, 100));
}

TEST(HttpClient, ErrorTextsNeverCarryThePassword) {
    const std::string pass = "Qx7-s3cr3t";
    HttpClient http;
    const int port = closed_port();
    // Each address fails in its own way and puts the password in another place: in the path and in
    // the user part with a refused connection, in the query behind a host name with a space, and
    // in the path of a scheme that is not fetched.
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(port) + "/live/user/" + pass + "/1.ts",
        "http://user:" + pass + "@127.0.0.1:" + std::to_string(port) + "/x",
        "http://bad host/player_api.php?username=u&password=" + pass,
        "ftp://127.0.0.1/" + pass,
    };
    for (const std::string& url : urls) {
        HttpRequest r;
        r.url = url;
        r.query = {{"password", pass}};
        // Names the text that has to be kept out of error_text, wherever in the address it
        // appears.
        r.secrets = QStringList{QString::fromStdString(pass)};
        const HttpResponse res = http.get(r);
        EXPECT_FALSE(res.ok()) << url;
        EXPECT_FALSE(res.error_text.contains(QString::fromStdString(pass))) << res.error_text.toStdString();
    }
}

TEST(HttpClient, ReusesConnectionsAndServesThreadsAtOnce) {
    FakeHttpServer s(8);
    // Reuse needs a server that leaves connections open; then the first request opens one
    // connection and the second opens none.
    s.keep_connections_alive();
    s.set_response("/r", FakeResponse::json("[1]"));
    HttpClient http;
    const HttpResponse first = http.get(request_to(s, "/r"));
    const HttpResponse second = http.get(request_to(s, "/r"));
    ASSERT_TRUE(first.answered() && second.answered());
    EXPECT_EQ(first.new_connections, 1);
    EXPECT_EQ(second.new_connections, 0);

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    // Eight threads share one client and send ten requests each, so 80 good bodies are expected.
    // Failures are only counted here and checked after the join.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (http.get(request_to(s, "/r")).body == "[1]") ++good;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 80);
}

TEST(HttpClient, CapCountsDecodedBytesOfACompressedAnswer) {
    FakeHttpServer s;
    const std::string plain(4 * 1024 * 1024, ' ');
    // The body is compressed by hand, so the Content-Encoding header has to be set by hand too, or
    // the client would have no reason to decode it.
    FakeResponse gz = FakeResponse::text(orvu::test::gzip_bytes(plain));
    gz.headers["Content-Encoding"] = "gzip";
    s.set_response("/gz", gz);
    // Without an announced length the client can find out that the cap is passed only while the
    // data arrives.
    FakeResponse gz_chunked = gz;
    gz_chunked.chunked = true;  // no length at all
    s.set_response("/gz-chunked", gz_chunked);
    HttpClient http;
    for (const char* path : {"/gz", "/gz-chunked"}) {
        HttpRequest r = request_to(s, path);
        r.max_body_bytes = 1024 * 1024;  // far above the compressed size, below the decoded one
        const HttpResponse capped = http.get(r);
        EXPECT_EQ(capped.error, HttpError::TooLarge) << path;
        EXPECT_FALSE(capped.error_text.isEmpty()) << path;
        // With 8 MiB allowed the same answer passes, and its size is that of the 4 MiB plain text,
        // so the caller receives decoded bytes.
        r.max_body_bytes = 8 * 1024 * 1024;
        const HttpResponse fits = http.get(r);
        ASSERT_TRUE(fits.answered()) << path << fits.error_text.toStdString();
        EXPECT_EQ(fits.body.size(), plain.size()) << path;
    }
}

// Four answers of 600 KB, uncompressed so each byte counts as it arrives;
// the cap holds one and a half. The server holds back each answer's last
// 100 KB until a transfer has ended: none can finish before that, so the
// first to end is one the cap refused, and all four really run together.
// A refused transfer never adds its bytes, so the last one left always
// finishes with its whole body.
TEST(HttpClient, GroupCapBoundsWhatParallelTransfersHoldTogether) {
    constexpr int kTransfers = 4;
    constexpr size_t kChunk = 100 * 1024;
    // Declared before the server, whose answers use them in before_chunk, so that they are
    // destroyed after it.
    std::mutex lock;
    std::condition_variable changed;
    int ended = 0;
    FakeHttpServer s(8);
    const std::string body = pattern_bytes(600 * 1024);
    FakeResponse part = FakeResponse::text(body);
    part.chunked = true;
    part.chunk_bytes = kChunk;
    part.before_chunk = [&](size_t offset) {
        // Lets everything but the last chunk pass. The body has 614400 bytes: at offset 409600 the
        // sum is 512000, still below, while at offset 512000 it reaches 614400 and the chunk
        // waits.
        if (offset + kChunk < body.size()) return;
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before sleeping, so a transfer that ended earlier is not missed.
        // The 10 s limit keeps a server thread from waiting for ever if no transfer is refused.
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return ended > 0; });
    };
    s.set_response("/part", part);
    HttpClient http;
    std::atomic<std::int64_t> group{0};
    std::vector<HttpResponse> results(kTransfers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTransfers; ++i) {
        threads.emplace_back([&, i] {
            HttpRequest r = request_to(s, "/part");
            r.accept_compressed = false;
            // Longer than the 10 s hold of the last chunk; the usual 2 s could end a waiting
            // transfer with Timeout instead.
            r.read_timeout_ms = 15000;
            // All four transfers count into the same number. Before the last chunk they would hold
            // 4 * 512000 = 2048000 bytes, well over the cap of 1048576, so at least one has to be
            // refused.
            r.group_bytes = &group;
            r.group_cap = 1024 * 1024;
            // Each thread writes only its own slot of a vector that already has its full size, so
            // no lock is needed here; the results are read after the join.
            results[i] = http.get(r);
            std::lock_guard<std::mutex> guard(lock);
            ++ended;
            changed.notify_all();
        });
    }
    for (auto& t : threads) t.join();
    int too_large = 0;
    for (const auto& r : results) {
        if (r.error == HttpError::TooLarge) {
            ++too_large;
            // Both caps report TooLarge; the word in the text tells the group cap from the cap on
            // a single body.
            EXPECT_TRUE(r.error_text.contains(QStringLiteral("together"))) << r.error_text.toStdString();
        } else {
            EXPECT_TRUE(r.ok()) << r.error_text.toStdString();
            EXPECT_EQ(r.body, body);
        }
    }
    // Which transfers are refused, and how many, depends on timing, so only the bounds are
    // checked.
    EXPECT_GE(too_large, 1);
    EXPECT_LT(too_large, kTransfers);
    EXPECT_EQ(group.load(), 0);  // every transfer gave its bytes back
}

TEST(HttpClient, TricklingAnswerEndsAtTheOverallDeadline) {
    FakeHttpServer s;
    // 1000 bytes at one per 50 ms would take about 50 s. No pause comes near the read limit of
    // 1000 ms, so only the total limit of 400 ms can end this.
    FakeResponse trickle = FakeResponse::text(std::string(1000, 'x'));
    trickle.chunked = true;
    trickle.chunk_bytes = 1;
    trickle.chunk_interval_ms = 50;  // always well inside the idle limit
    s.set_response("/trickle", trickle);
    HttpClient http;
    HttpRequest r = request_to(s, "/trickle");
    r.read_timeout_ms = 1000;
    r.total_timeout_ms = 400;
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse res = http.get(r);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(res.error, HttpError::Timeout);
    // Loose enough for a slow machine, yet far below the 50 s of the whole answer.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(HttpClient, CookieStoreCarriesCookiesAndLeavesNoneInPooledHandles) {
    FakeHttpServer s;
    FakeResponse set = FakeResponse::text("set");
    set.headers["Set-Cookie"] = "token=abc; Path=/";
    s.set_response("/set", set);
    s.set_response("/next", FakeResponse::text("next"));
    HttpClient http;
    HttpCookies jar;
    HttpRequest first = request_to(s, "/set");
    // The caller owns the store and the request only points at it. Both requests share it, and
    // Path=/ makes the cookie valid for /next as well.
    first.cookies = &jar;
    ASSERT_TRUE(http.get(first).answered());
    HttpRequest second = request_to(s, "/next");
    second.cookies = &jar;
    ASSERT_TRUE(http.get(second).answered());
    EXPECT_NE(s.requests_for("/next").at(0).header("Cookie").find("token=abc"), std::string::npos);
    // A request without the store, on the same reused handle, sends none.
    ASSERT_TRUE(http.get(request_to(s, "/next")).answered());
    // Index 1 is the second request to /next; a cookie left over from the transfer before would
    // show here.
    EXPECT_EQ(s.requests_for("/next").at(1).header("Cookie"), "");
}

TEST(HttpClient, HttpsOnlyRefusesAPlainAddress) {
    FakeHttpServer s;
    s.set_response("/p", FakeResponse::text("x"));
    HttpClient http;
    HttpRequest r = request_to(s, "/p");
    r.https_only = true;
    const HttpResponse res = http.get(r);
    EXPECT_EQ(res.error, HttpError::NotHttps);
    // Nothing was logged, so the refusal comes before the request is sent and not after a plain
    // answer.
    EXPECT_EQ(s.count("/p"), 0);
}

TEST(HttpClient, SameOriginRedirectsStayOnTheHostAndNeverResendABody) {
    FakeHttpServer s;
    FakeHttpServer elsewhere;
    // Answers any path, so a hop followed by mistake would succeed and show up in this server's
    // log, which is checked at the end.
    elsewhere.set_fallback([](const FakeRequest&) { return FakeResponse::text("elsewhere"); });
    auto hop = [](int status, const std::string& to) {
        FakeResponse r{status, ""};
        r.headers["Location"] = to;
        return r;
    };
    s.set_response("/same", hop(302, "/target"));
    s.set_response("/other_port", hop(302, elsewhere.base_url() + "/target"));
    // Host and port stay the same and only the scheme changes, which already makes it another
    // origin.
    s.set_response("/to_https", hop(301, "https://127.0.0.1:" + std::to_string(s.port()) + "/target"));
    // A 307 asks for the method and body to be repeated, so following it would send the body
    // again, even though the target is on the same origin.
    s.set_response("/post", hop(307, "/target"));
    s.set_response("/target", FakeResponse::text("arrived"));
    HttpClient http;
    // post selects post_json over get; followed says whether the hop is expected to be taken.
    struct Row {
        const char* path;
        bool post;
        bool followed;
    };
    for (const Row& row : {Row{"/same", false, true}, Row{"/other_port", false, false}, Row{"/to_https", false, false},
                           Row{"/post", true, false}}) {
        SCOPED_TRACE(row.path);
        // The first row does reach /target, so without this the later checks for a count of 0
        // would fail.
        s.clear_log();
        HttpRequest r = request_to(s, row.path);
        r.same_origin_redirects = true;
        const HttpResponse res = row.post ? http.post_json(r, R"({"password":"x"})") : http.get(r);
        if (row.followed) {
            ASSERT_TRUE(res.ok()) << res.error_text.toStdString();
            EXPECT_EQ(res.body, "arrived");
        } else {
            EXPECT_EQ(res.error, HttpError::Redirect);
            EXPECT_TRUE(res.body.empty());
            EXPECT_EQ(s.count("/target"), 0);
        }
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(HttpClient, LoopbackAddresses) {
    for (const char* url : {"http://127.0.0.1:8080/api", "https://127.3.4.5/x", "http://localhost/", "http://[::1]:9/"})
        EXPECT_TRUE(HttpClient::is_loopback_address(url)) << url;
    for (const char* url : {"http://128.0.0.1/", "http://127.0.0.1.evil.test/", "http://localhost.evil.test/",
                            "file:///127.0.0.1", "http://10.0.0.1/", "not an address", ""})
        EXPECT_FALSE(HttpClient::is_loopback_address(url)) << url;
}
