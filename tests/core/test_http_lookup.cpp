// A cancel or a deadline ends a transfer at once even while the host name is
// still being looked up. The test runs itself again in a private mount and
// network namespace whose only name server, on that namespace's own
// loopback, never answers; it is skipped where such a namespace cannot be
// made (not root, or a container that refuses it).
#include "core/http_client.h"
#include "support/offline.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

using namespace orvu;

namespace {

constexpr char kInsideFlag[] = "ORVU_TEST_SILENT_NAME_SERVER";

// The answer to |request| and how long, in ms, the call took.
std::pair<HttpResponse, double> timed_get(HttpClient& http, const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    HttpResponse response = http.get(request);
    return {std::move(response), std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()};
}

// Inside the namespace: a name server that takes every query and answers none.
class SilentNameServer {
public:
    SilentNameServer() {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(53);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _bound = _fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~SilentNameServer() {
        if (_fd >= 0) ::close(_fd);
    }
    bool bound() const { return _bound; }

private:
    int _fd = -1;
    bool _bound = false;
};

HttpRequest lookup_that_hangs() {
    HttpRequest r;
    r.url = "http://lookup-hangs.example/logo.png";
    r.connect_timeout_ms = 60000;  // the lookup is not cut short by our own limit
    r.read_timeout_ms = 60000;
    return r;
}

}  // namespace

TEST(HttpLookup, CancelAndDeadlineEndTheTransferDuringALookup) {
    if (!qEnvironmentVariableIsSet(kInsideFlag)) {
        if (::geteuid() != 0) GTEST_SKIP() << "a private name server needs root";
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("-n"),
                                                          QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "no private namespaces here";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString conf = dir.filePath(QStringLiteral("resolv.conf"));
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        f.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kInsideFlag), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("ip link set lo up && mount --bind \"$0\" /etc/resolv.conf && "
                                    "exec \"$1\" --gtest_filter=HttpLookup.*"),
                     conf, QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(child.waitForFinished(90000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    // Inside: no proxy, no network but this loopback.
    test::reach_hosts_directly();
    SilentNameServer name_server;
    ASSERT_TRUE(name_server.bound());
    HttpClient http;

    std::atomic<bool> cancel{false};
    HttpRequest cancelled = lookup_that_hangs();
    cancelled.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto [by_cancel, cancel_ms] = timed_get(http, cancelled);
    canceller.join();
    EXPECT_EQ(by_cancel.error, HttpError::Cancelled);
    EXPECT_LT(cancel_ms, 5000.0);

    HttpRequest bounded = lookup_that_hangs();
    bounded.total_timeout_ms = 300;
    const auto [by_deadline, deadline_ms] = timed_get(http, bounded);
    EXPECT_EQ(by_deadline.error, HttpError::Timeout);
    EXPECT_LT(deadline_ms, 5000.0);
}
