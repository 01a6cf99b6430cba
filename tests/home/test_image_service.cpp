// The home image service against a loopback image host: one download per
// file, call-backs to live requesters only, scaling, memory order, failures.
#include "home/image_service.h"
#include "ui/image_fetch.h"
#include "support/fake_http.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>
#include <vector>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeResponse;

namespace {

// Runs ImageService against a local HTTP server and checks what it downloads, keeps in memory and
// reports. The fixture shares one server across the suite but gives each test its own cache
// folder, thread pool and service. A request returns the picture at once if it is in memory;
// otherwise it returns a null pixmap and the result reaches Requester::on_image later, so the
// tests wait for recorded calls before they check them.
std::string png(int w, int h, const QColor& color) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    // Some texture keeps even small files above the cache's minimum size.
    for (int y = 0; y < std::min(h, 32); ++y)
        for (int x = 0; x < std::min(w, 32); ++x) img.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * y) % 256, 200));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out.toStdString();
}

class Requester final : public QObject, public ImageRequester {
public:
    // Failures are recorded too, as a null pixmap, so the size of calls counts answers and not
    // successes.
    void on_image(const QString& url, const QPixmap& pixmap) override { calls.push_back({url, pixmap}); }
    std::vector<std::pair<QString, QPixmap>> calls;
};

class ImageServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<FakeHttpServer>(8); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The server lives on between tests, so its log is cleared to keep earlier requests out of
        // count().
        server->clear_log();
        // The fallback proxy answers 404 too, so it can't rescue a failed download and change the
        // expected result.
        server->set_response("/proxy/", FakeResponse::text("no", 404));
        set_fallback_proxy_base(QString::fromStdString(server->base_url()) + QStringLiteral("/proxy"));
        pool.setMaxThreadCount(4);
        images = std::make_unique<ImageService>(&pool, dir.filePath(QStringLiteral("image_cache")));
    }
    // The order matters: the service goes first, then the pool finishes its running jobs, and only
    // then is the proxy address cleared. The cache folder still exists all this time.
    void TearDown() override {
        images.reset();
        pool.waitForDone();
        set_fallback_proxy_base(QString());
    }

    QString url(const std::string& path) const { return QString::fromStdString(server->base_url() + path); }
    void serve(const std::string& path, const std::string& bytes, int delay_ms = 0) {
        FakeResponse r{200, bytes, "image/png"};
        r.delay_ms = delay_ms;
        server->set_response(path, r);
    }

    static std::unique_ptr<FakeHttpServer> server;
    QTemporaryDir dir;
    QThreadPool pool;
    std::unique_ptr<ImageService> images;
};

std::unique_ptr<FakeHttpServer> ImageServiceTest::server;

}  // namespace

TEST_F(ImageServiceTest, OneDownloadForManyRequestersAndDestroyedOnesAreSkipped) {
    // The 150 ms delay keeps the download open while the other requests join and one requester is
    // destroyed.
    serve("/a.png", png(300, 200, Qt::red), 150);
    Requester first, third;
    auto second = std::make_unique<Requester>();
    EXPECT_TRUE(images->request(url("/a.png"), &first).isNull());
    EXPECT_TRUE(images->request(url("/a.png"), second.get()).isNull());
    EXPECT_TRUE(images->request(url("/a.png"), &third).isNull());
    EXPECT_FALSE(images->is_settled(url("/a.png")));
    // Three requesters but one pending entry: the count is by address.
    EXPECT_EQ(images->pending_count(), 1);
    // Destroyed while its answer is still due; the service must skip it and still answer the other
    // two.
    second.reset();
    ASSERT_TRUE(test::wait_until([&] { return !first.calls.empty() && !third.calls.empty(); }));
    EXPECT_EQ(server->count("/a.png"), 1);
    EXPECT_EQ(first.calls[0].first, url("/a.png"));
    EXPECT_EQ(first.calls[0].second.size(), QSize(300, 200));
    EXPECT_TRUE(images->is_settled(url("/a.png")));
    // Now from memory, at once and without a call-back.
    Requester later;
    EXPECT_EQ(images->request(url("/a.png"), &later).size(), QSize(300, 200));
    EXPECT_TRUE(later.calls.empty());
    // The cache file shares the artwork loader's name.
    EXPECT_TRUE(QFile::exists(images->disk_path_for(url("/a.png"))));
    EXPECT_TRUE(images->disk_path_for(url("/a.png")).endsWith(image_cache_file_name(url("/a.png"))));
}

TEST_F(ImageServiceTest, LargePicturesAreScaledToTheMaximumSide) {
    serve("/big.png", png(3000, 2000, Qt::blue));
    Requester r;
    images->request(url("/big.png"), &r);
    ASSERT_TRUE(test::wait_until([&] { return !r.calls.empty(); }));
    // The longer side goes from 3000 to 1100, and 2000 * 1100 / 3000 = 733.3 gives 733.
    EXPECT_EQ(r.calls[0].second.size(), QSize(1100, 733));
}

TEST_F(ImageServiceTest, FailureIsSettledAndANewRequestRetries) {
    server->set_response("/flaky.png", FakeResponse::text("gone", 404));
    Requester r;
    images->request(url("/flaky.png"), &r);
    ASSERT_TRUE(test::wait_until([&] { return !r.calls.empty(); }));
    EXPECT_TRUE(r.calls[0].second.isNull());
    // Settled means finished, not successful: after a 404 both is_settled and has_failed are true,
    // until the retry below succeeds and clears the failure.
    EXPECT_TRUE(images->is_settled(url("/flaky.png")));
    EXPECT_TRUE(images->has_failed(url("/flaky.png")));
    serve("/flaky.png", png(60, 40, Qt::green));
    images->request(url("/flaky.png"), &r);
    ASSERT_TRUE(test::wait_until([&] { return r.calls.size() == 2; }));
    EXPECT_FALSE(r.calls[1].second.isNull());
    EXPECT_FALSE(images->has_failed(url("/flaky.png")));
    EXPECT_TRUE(images->is_settled(url("/flaky.png")));
}

TEST_F(ImageServiceTest, EmptyAndNonHttpAddresses) {
    Requester r;
    // An empty address counts as settled and leaves nothing pending, so waiting for it would never
    // block.
    EXPECT_TRUE(images->request(QString(), &r).isNull());
    EXPECT_TRUE(images->is_settled(QString()));
    EXPECT_EQ(images->pending_count(), 0);
    // A scheme other than http(s) is never fetched; it settles as failed.
    images->request(QStringLiteral("file:///etc/passwd"), &r);
    ASSERT_TRUE(test::wait_until([&] { return !r.calls.empty(); }));
    EXPECT_TRUE(r.calls[0].second.isNull());
}

TEST_F(ImageServiceTest, LeastRecentlyUsedIsEvicted) {
    const std::string bytes = png(40, 40, Qt::yellow);
    std::vector<QString> urls;
    // The <= makes one address more than memory holds; the last is kept back to force the
    // eviction. All serve the same bytes, but each address takes its own place in memory.
    for (int i = 0; i <= ImageService::MAX_MEM; ++i) {
        const std::string path = "/m" + std::to_string(i) + ".png";
        serve(path, bytes);
        urls.push_back(url(path));
    }
    Requester r;
    for (int i = 0; i < ImageService::MAX_MEM; ++i) images->request(urls[size_t(i)], &r);
    ASSERT_TRUE(test::wait_until([&] { return int(r.calls.size()) == ImageService::MAX_MEM; }, 20000));
    ASSERT_EQ(images->memory_count(), ImageService::MAX_MEM);
    // Touch the oldest kept one; the 141st then evicts the next oldest.
    const QString oldest = images->memory_order().first();
    const QString second_oldest = images->memory_order().at(1);
    // A hit in memory moves the entry to the recent end, which makes second_oldest the next to go.
    EXPECT_FALSE(images->request(oldest, &r).isNull());
    images->request(urls.back(), &r);
    ASSERT_TRUE(test::wait_until([&] { return images->in_memory(urls.back()); }));
    EXPECT_EQ(images->memory_count(), ImageService::MAX_MEM);
    EXPECT_TRUE(images->in_memory(oldest));
    EXPECT_FALSE(images->in_memory(second_oldest));
}
