// The artwork loader against a loopback image host that counts requests.
#include "ui/artwork_loader.h"
#include "ui/card_art.h"
#include "ui/card_compose.h"
#include "ui/hero_backdrop.h"
#include "ui/image_fetch.h"
#include "support/fake_http.h"
#include "support/pipe_guard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeResponse;

namespace {

// Encodes a picture of one flat colour, so a test can tell by a single pixel which picture a card
// or backdrop was made from. JPG is lossy, which is why the tests compare colours with thresholds.
std::string image_bytes(int w, int h, const QColor& color, const char* format = "PNG") {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out.toStdString();
}

// A delay keeps the download in flight, so that calls made meanwhile reach the loader before the
// answer does.
FakeResponse image_response(const std::string& bytes, int delay_ms = 0) {
    FakeResponse r{200, bytes, "image/png"};
    r.delay_ms = delay_ms;
    return r;
}

// The item pointer serves only for comparison and is not dereferenced, because a test may have
// deleted the item by then.
struct Delivery {
    QListWidgetItem* item;
    QIcon icon;
};

// Samples the middle column, by default a third of the way down: a 150 by 225 image is read at
// (75, 75).
QColor centre_of(const QIcon& icon, const QSize& size, int y = -1) {
    const QImage img = icon.pixmap(size).toImage();
    return img.pixelColor(img.width() / 2, y < 0 ? img.height() / 3 : y);
}

// Each test gets its own loader and cache folder, while the host is shared. Every card_ready
// signal is recorded in order, so tests can count deliveries and look at the latest one.
class ArtworkLoaderTest : public ::testing::Test {
protected:
    // One host for the suite: stopping a host waits out its kept-alive connections.
    static void SetUpTestSuite() { server = std::make_unique<FakeHttpServer>(16); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server->clear_log();
        // Set again for each test, because some tests replace the proxy's answer on the shared
        // host. With 404 a failed direct download also fails through the proxy unless the test
        // says otherwise.
        server->set_response("/proxy/", FakeResponse::text("no", 404));
        // This setting lives outside the loader and would outlast the test, so TearDown empties it
        // again.
        set_fallback_proxy_base(base() + QStringLiteral("/proxy"));
        loader = std::make_unique<ArtworkLoader>(nullptr, dir.filePath(QStringLiteral("image_cache")));
        QObject::connect(loader.get(), &ArtworkLoader::card_ready,
                         [this](QListWidgetItem* item, const QIcon& icon) { deliveries.push_back({item, icon}); });
    }
    void TearDown() override {
        // The signal handler writes to deliveries, which is declared after loader and so would be
        // destroyed before it. Dropping the loader here ends the connection while the vector still
        // exists.
        loader.reset();
        set_fallback_proxy_base(QString());
    }

    QString base() const { return QString::fromStdString(server->base_url()); }
    QString address(const char* path) const { return base() + QLatin1String(path); }
    // The list owns the item; the pointer is valid until the item is taken out and deleted or the
    // list goes.
    QListWidgetItem* add_item(const QString& text = QStringLiteral("x")) {
        auto* item = new QListWidgetItem(text, &list);
        return item;
    }
    // Runs the event loop until no card or backdrop is pending, which lets results from worker
    // threads arrive on this one. Returns false if the time runs out first.
    bool settle(int ms = 8000) {
        return QTest::qWaitFor([this] { return loader->pending_card_downloads() == 0 &&
                                               loader->pending_backdrop_downloads() == 0; }, ms);
    }
    int deliveries_for(QListWidgetItem* item) const {
        int n = 0;
        for (const auto& d : deliveries) n += d.item == item;
        return n;
    }
    // Searches from the newest delivery back. The pointer leads into the vector, so it must not be
    // kept across another delivery or a clear().
    const Delivery* last_for(QListWidgetItem* item) const {
        for (auto it = deliveries.rbegin(); it != deliveries.rend(); ++it)
            if (it->item == item) return &*it;
        return nullptr;
    }

    static std::unique_ptr<FakeHttpServer> server;
    QTemporaryDir dir;
    std::unique_ptr<ArtworkLoader> loader;
    QListWidget list;
    std::vector<Delivery> deliveries;
};

std::unique_ptr<FakeHttpServer> ArtworkLoaderTest::server;

}  // namespace

TEST_F(ArtworkLoaderTest, EmptyAddressGivesStoredPlaceholderCardWithoutDownload) {
    QListWidgetItem* item = add_item();
    loader->load_item_card(item, QString(), QSize(150, 225), QStringLiteral("Film"), QStringLiteral("7.1"));
    ASSERT_EQ(deliveries.size(), 1u);  // synchronously
    EXPECT_EQ(deliveries[0].item, item);
    // Without an address the placeholder is the final card and is stored. A provisional card shown
    // during a download is not, as the test of failed downloads checks.
    EXPECT_EQ(loader->pixmap_cache().count(), 1);
    EXPECT_EQ(loader->pending_card_downloads(), 0);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ArtworkLoaderTest, FiveCardsOfOneAddressShareOneDownload) {
    server->set_response("/poster.png", image_response(image_bytes(600, 900, QColor(200, 20, 20)), 150));
    const QString url = address("/poster.png");
    // Three cards have the same size but different titles, so five distinct cards are needed from
    // one picture, one of them in landscape format.
    const QSize sizes[5] = {{150, 225}, {150, 225}, {252, 142}, {150, 225}, {100, 150}};
    QListWidgetItem* items[5];
    for (int i = 0; i < 5; ++i) {
        items[i] = add_item();
        loader->load_item_card(items[i], url, sizes[i], QStringLiteral("T%1").arg(i), QString(),
                               i == 2 ? QStringLiteral("episode") : QStringLiteral("vod"));
    }
    // The count goes by address, not by waiting item. The 150 ms delay keeps the download open
    // until all five have asked.
    EXPECT_EQ(loader->pending_card_downloads(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server->count("/poster.png"), 1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(deliveries_for(items[i]), 2);  // provisional, then final
        const Delivery* d = last_for(items[i]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->icon.availableSizes().value(0), sizes[i]);
        // The source has a red of 200; the lower limit leaves room for what scaling and composing
        // do to the pixel.
        EXPECT_GT(centre_of(d->icon, sizes[i]).red(), 150);
    }
    // The file is in the cache under the MD5 name.
    EXPECT_TRUE(QFile::exists(loader->disk_path_for(url)));
    EXPECT_TRUE(loader->disk_path_for(url).endsWith(image_cache_file_name(url)));
    // Requests carry the browser headers.
    const auto req = server->requests_for("/poster.png").at(0);
    EXPECT_EQ(req.header("User-Agent"), FastImageSession::user_agent());
    EXPECT_EQ(req.header("Accept"), FastImageSession::accept());
}

TEST_F(ArtworkLoaderTest, FailedDirectDownloadIsTriedOnceThroughTheProxy) {
    struct Case {
        FakeResponse direct;
        bool proxy_serves;
        bool expect_art;
    };
    const std::string good = image_bytes(300, 450, QColor(20, 200, 20));
    // Each direct answer fails for a different reason, and the first three must all lead to the
    // proxy's good picture. In the last row the proxy fails as well, so no file and no green card
    // may result.
    const Case cases[] = {
        {FakeResponse{200, std::string(200, 'x'), "image/png"}, true, true},    // short body
        {FakeResponse{404, std::string(2000, 'x'), "text/plain"}, true, true},  // other status
        {FakeResponse{200, std::string(2000, 'x'), "image/png"}, true, true},   // not a picture
        {FakeResponse{500, "", "text/plain"}, false, false},                    // proxy fails too
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string path = "/img" + std::to_string(n++) + ".png";
        server->set_response(path, c.direct);
        server->set_response("/proxy/", c.proxy_serves ? image_response(good) : FakeResponse::text("no", 502));
        // All cases share the proxy path, so without this the requests of earlier cases would be
        // counted again.
        server->clear_log();
        QListWidgetItem* item = add_item();
        // The query tests the encoding. If the address were passed on raw, the proxy would read
        // url as ending in a=1 and take b=2 for a parameter of its own.
        const QString url = base() + QString::fromStdString(path) + QStringLiteral("?a=1&b=2");
        loader->load_item_card(item, url, QSize(150, 225), QString(), QString(), QStringLiteral("vod"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(server->count(path), 1);
        const auto proxied = server->requests_for("/proxy/");
        ASSERT_EQ(proxied.size(), 1u);
        EXPECT_EQ(QString::fromStdString(proxied[0].param("url")), url);  // whole address as the value
        EXPECT_NE(proxied[0].raw_target.find("http%3A%2F%2F"), std::string::npos);
        EXPECT_EQ(QFile::exists(loader->disk_path_for(url)), c.expect_art);
        const QColor centre = centre_of(last_for(item)->icon, QSize(150, 225));
        EXPECT_EQ(centre.green() > 150, c.expect_art);
    }
}

TEST_F(ArtworkLoaderTest, ProxyAddressesAreNotProxiedAgain) {
    server->set_response("/proxy/", FakeResponse::text("no", 404));
    // The address already lies under the proxy base. A second attempt would land on the same path
    // and raise the count to 2.
    const QString url = base() + QStringLiteral("/proxy/?url=x");
    loader->load_item_card(add_item(), url, QSize(150, 225));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server->count("/proxy/"), 1);
}

TEST_F(ArtworkLoaderTest, FailureIsNotRememberedAndNonImageBodyNeverCached) {
    // Status 200 and a long body leave decoding as the check that has to reject this answer.
    server->set_response("/later.png", FakeResponse{200, std::string(5000, '<'), "text/html"});
    server->set_response("/proxy/", FakeResponse::text("no", 404));
    const QString url = address("/later.png");
    QListWidgetItem* item = add_item();
    loader->load_item_card(item, url, QSize(150, 225));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(QFile::exists(loader->disk_path_for(url)));
    // Were the provisional card stored, the next request would be answered from memory and the
    // picture would never be fetched.
    EXPECT_EQ(loader->pixmap_cache().count(), 0);

    // Once the host serves a picture, the next request downloads it.
    server->set_response("/later.png", image_response(image_bytes(300, 450, QColor(10, 10, 220))));
    loader->load_item_card(item, url, QSize(150, 225));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server->count("/later.png"), 2);
    EXPECT_TRUE(QFile::exists(loader->disk_path_for(url)));
    EXPECT_GT(centre_of(last_for(item)->icon, QSize(150, 225)).blue(), 150);
}

TEST_F(ArtworkLoaderTest, CachedFileIsReadOffTheGuiThreadWithoutRequest) {
    server->set_response("/c.png", image_response(image_bytes(300, 450, QColor(220, 220, 20))));
    const QString url = address("/c.png");
    loader->load_item_card(add_item(), url, QSize(150, 225));
    ASSERT_TRUE(settle());
    ASSERT_EQ(server->count("/c.png"), 1);

    // A fresh loader (empty memory) reads the file on its pool: nothing comes
    // before the call returns, then one final card per item and no provisional.
    ArtworkLoader second(nullptr, loader->disk_cache_dir());
    std::vector<std::pair<QListWidgetItem*, QIcon>> got;
    QObject::connect(&second, &ArtworkLoader::card_ready,
                     [&](QListWidgetItem* item, const QIcon& i) { got.emplace_back(item, i); });
    const QSize sizes[3] = {{150, 225}, {100, 150}, {252, 142}};  // the last is larger than the first read covers
    QListWidgetItem* items[3];
    QListWidgetItem* removed = add_item();
    for (int i = 0; i < 3; ++i) {
        items[i] = add_item();
        second.load_item_card(items[i], url, sizes[i], QStringLiteral("Other title"), QString(),
                              i == 2 ? QStringLiteral("episode") : QStringLiteral("vod"));
    }
    second.load_item_card(removed, url, QSize(150, 225));
    // The item is deleted while the read is still running, so of the four requests only three may
    // produce a card.
    delete list.takeItem(list.row(removed));
    EXPECT_TRUE(got.empty());
    // A read from disk counts as pending like a download, though no request is sent. The four
    // items wait for the same address.
    EXPECT_EQ(second.pending_card_downloads(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.pending_card_downloads() == 0; }, 8000));
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Looked up by item, because the order in which the cards arrive is not part of what is
        // tested.
        auto d = std::find_if(got.begin(), got.end(), [&](const auto& g) { return g.first == items[i]; });
        ASSERT_NE(d, got.end());
        EXPECT_EQ(d->second.availableSizes().value(0), sizes[i]);
        EXPECT_GT(centre_of(d->second, sizes[i]).green(), 150);
    }
    EXPECT_EQ(server->count("/c.png"), 1);

    // Now in memory: answered at once.
    got.clear();
    // Address, size and title belong to the key of a stored card, so they repeat the first request
    // for this item. The single delivery comes before the call returns.
    second.load_item_card(items[0], url, sizes[0], QStringLiteral("Other title"));
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(ArtworkLoaderTest, SmallOrUnreadableCacheFilesAreReplaced) {
    const std::string good = image_bytes(300, 450, QColor(20, 200, 200));
    // The first file is too small to be taken for a picture; the second is large enough but cannot
    // be decoded. Both must lead to a download.
    const QByteArray bad_files[] = {QByteArray(300, 'x'), QByteArray(4000, 'y')};
    int n = 0;
    for (const QByteArray& bad : bad_files) {
        SCOPED_TRACE(n);
        const std::string path = "/r" + std::to_string(n++) + ".png";
        server->set_response(path, image_response(good));
        const QString url = base() + QString::fromStdString(path);
        // The bad file is planted before the loader is asked for this address, so the folder may
        // not exist yet.
        QDir().mkpath(loader->disk_cache_dir());
        QFile f(loader->disk_path_for(url));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        QListWidgetItem* item = add_item();
        loader->load_item_card(item, url, QSize(150, 225));
        ASSERT_TRUE(settle());
        EXPECT_EQ(server->count(path), 1);
        QFile again(loader->disk_path_for(url));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        // The cache holds the downloaded body byte for byte, not a picture encoded again.
        EXPECT_EQ(again.readAll().toStdString(), good);
        EXPECT_EQ(deliveries_for(item), 2);  // provisional, then the downloaded picture
        EXPECT_GT(centre_of(last_for(item)->icon, QSize(150, 225)).blue(), 150);
    }
}

TEST_F(ArtworkLoaderTest, LateCardForRemovedItemOrListIsDropped) {
    server->set_response("/slow.png", image_response(image_bytes(300, 450, Qt::red), 300));
    const QString url = address("/slow.png");

    QListWidgetItem* kept = add_item();
    QListWidgetItem* removed = add_item();
    loader->load_item_card(kept, url, QSize(150, 225));
    loader->load_item_card(removed, url, QSize(150, 225));
    delete list.takeItem(list.row(removed));

    auto other = std::make_unique<QListWidget>();
    auto* orphan = new QListWidgetItem(QStringLiteral("o"), other.get());
    loader->load_item_card(orphan, url, QSize(100, 150));
    // Destroying the list deletes its items too, so the loader is left with a request for an item
    // that no longer exists.
    other.reset();  // the whole list goes

    // Provisional cards were delivered during the calls above. Dropping them leaves only what
    // arrives after the download.
    deliveries.clear();
    ASSERT_TRUE(settle());
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].item, kept);
}

TEST_F(ArtworkLoaderTest, NewerRequestSupersedesOlderForTheSameItem) {
    server->set_response("/old.png", image_response(image_bytes(300, 450, Qt::red), 300));
    QListWidgetItem* item = add_item();
    loader->load_item_card(item, address("/old.png"), QSize(150, 225));
    // Answered at once with a placeholder, while the older download runs for another 300 ms. Its
    // red picture must not replace the newer card when it arrives.
    loader->load_item_card(item, QString(), QSize(150, 225), QStringLiteral("now"));
    deliveries.clear();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(ArtworkLoaderTest, OnlyHttpAddressesAreFetched) {
    QListWidgetItem* item = add_item();
    loader->load_item_card(item, QStringLiteral("file:///etc/hostname"), QSize(150, 225));
    // The item still gets one card, the placeholder, as with an empty address; the local file is
    // not opened as a picture.
    EXPECT_EQ(deliveries_for(item), 1);
    EXPECT_EQ(loader->pending_card_downloads(), 0);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ArtworkLoaderTest, CardMemoryCacheIsBoundedByBytesLeastRecentlyUsedFirst) {
    const QSize size(150, 225);
    // Four bytes per pixel: 150 * 225 * 4 = 135000 bytes a card, so the limit below is 405000
    // bytes and holds exactly three.
    const qint64 card = qint64(size.width()) * size.height() * 4;
    loader->set_card_cache_limit_bytes(3 * card);
    QListWidgetItem* item = add_item();
    // Only the title differs between requests, and that is enough to make a separate card in the
    // cache.
    auto ask = [&](const char* title) { loader->load_item_card(item, QString(), size, QLatin1String(title)); };
    ask("a");
    ask("b");
    ask("c");
    EXPECT_EQ(loader->pixmap_cache().count(), 3);
    // From least to most recent the order was a, b, c and becomes b, c, a. Adding "d" then leaves
    // c, a, d.
    ask("a");  // a hit: "a" becomes the most recent
    ask("d");  // evicts "b", the least recently used
    EXPECT_EQ(loader->pixmap_cache().count(), 3);
    EXPECT_LE(loader->pixmap_cache().bytes(), 3 * card);
    // The empty rating and "vod" must equal the values load_item_card uses when they are left out;
    // otherwise these lookups would miss cards that are stored.
    auto key = [&](const char* t) { return CardPixmapCache::make_key(QString(), size, QLatin1String(t), {}, "vod"); };
    EXPECT_TRUE(loader->pixmap_cache().contains(key("a")));
    EXPECT_FALSE(loader->pixmap_cache().contains(key("b")));
    EXPECT_TRUE(loader->pixmap_cache().contains(key("d")));
}

// ---- backdrops ---------------------------------------------------------------------------

class BackdropTest : public ArtworkLoaderTest {
protected:
    void SetUp() override {
        ArtworkLoaderTest::SetUp();
        // A fixed size, so that the widget has a real area without being shown.
        hero.resize(1000, 420);
        hero.set_on_resized([this](int, int) { ++resized; });
    }
    HeroBackdrop hero;
    int resized = 0;
};

TEST_F(BackdropTest, LateBackdropIsCachedButNotShown) {
    // The first picture is delayed and the second is not, so they arrive in the reverse of the
    // order asked for.
    server->set_response("/a.jpg", image_response(image_bytes(1280, 720, Qt::red, "JPG"), 300));
    server->set_response("/b.jpg", image_response(image_bytes(1280, 720, Qt::blue, "JPG")));
    const QString a = address("/a.jpg"), b = address("/b.jpg");
    loader->load_backdrop(&hero, a);
    loader->load_backdrop(&hero, b);
    ASSERT_TRUE(settle());
    // The widget remembers the address it was last asked to show, and a picture from any other
    // address is kept in memory only.
    EXPECT_EQ(hero.expected_backdrop_url(), b);
    EXPECT_TRUE(loader->backdrop_cache_contains(a));
    ASSERT_FALSE(hero.pixmap().isNull());
    const QColor shown = hero.pixmap().toImage().pixelColor(10, 10);
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(shown.red(), 60);
}

TEST_F(BackdropTest, FailedBackdropUsesFallbackOrClears) {
    server->set_response("/fb.jpg", image_response(image_bytes(640, 360, Qt::green, "JPG")));
    loader->load_backdrop(&hero, address("/missing.jpg"), false, address("/fb.jpg"));
    ASSERT_TRUE(settle());
    // settle() looks only at the counters of pending work, so the fallback picture gets a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero.pixmap().isNull(); }, 5000));
    EXPECT_EQ(hero.expected_backdrop_url(), address("/fb.jpg"));

    // The widget still shows the earlier fallback here. With no fallback given, the failure must
    // remove that picture instead of leaving it under a new title.
    loader->load_backdrop(&hero, address("/missing2.jpg"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(hero.pixmap().isNull());
}

TEST_F(BackdropTest, EmptyAddressLoadsFallbackDirectlyOrClears) {
    server->set_response("/fb2.jpg", image_response(image_bytes(640, 360, Qt::green, "JPG")));
    loader->load_backdrop(&hero, QString(), true, address("/fb2.jpg"));
    // The fallback's address is expected as soon as the call returns, before its picture has
    // arrived.
    EXPECT_EQ(hero.expected_backdrop_url(), address("/fb2.jpg"));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(hero.pixmap().isNull());
    EXPECT_TRUE(hero.is_live_mode());

    // Clearing needs no download, so the result is checked without waiting.
    loader->load_backdrop(&hero, QString());
    EXPECT_TRUE(hero.expected_backdrop_url().isEmpty());
    EXPECT_TRUE(hero.pixmap().isNull());
}

TEST_F(BackdropTest, WideImageIsCappedFromTheNetworkAndFromDisk) {
    server->set_response("/wide.jpg", image_response(image_bytes(3840, 1600, Qt::gray, "JPG")));
    const QString url = address("/wide.jpg");
    loader->load_backdrop(&hero, url);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero.pixmap().isNull(); }, 5000));
    // The width is halved from 3840 to the limit of 1920, and the height follows in proportion
    // from 1600 to 800.
    EXPECT_EQ(hero.pixmap().width(), 1920);
    EXPECT_EQ(hero.pixmap().height(), 800);

    // The cached file holds the full downloaded picture, so a loader that reads it from disk has
    // to apply the width limit again.
    ArtworkLoader second(nullptr, loader->disk_cache_dir());
    HeroBackdrop other;
    other.resize(800, 400);
    second.load_backdrop(&other, url);
    EXPECT_TRUE(other.pixmap().isNull());  // read on the pool
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.pending_backdrop_downloads() == 0; }, 8000));
    EXPECT_EQ(other.pixmap().width(), 1920);
    EXPECT_EQ(server->count("/wide.jpg"), 1);
}

TEST_F(BackdropTest, MemoryCacheKeepsAtMost41InInsertionOrder) {
    // Varied pixels keep the PNG from compressing below the least size of a cache file, which a
    // flat picture this small would do.
    QImage noise(64, 36, QImage::Format_RGB32);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    noise.save(&buf, "PNG");
    ASSERT_GT(png.size(), IMAGE_MIN_BYTES);
    const std::string bytes = png.toStdString();
    QStringList urls;
    for (int i = 0; i < 45; ++i) {
        const QString url = base() + QStringLiteral("/bd%1.png").arg(i);
        urls << url;
        QDir().mkpath(loader->disk_cache_dir());
        QFile f(loader->disk_path_for(url));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        loader->load_backdrop(&hero, url);
        // Waiting in each round makes the order of insertion equal the order of the loop, which
        // the checks below depend on.
        ASSERT_TRUE(settle());
        EXPECT_LE(loader->backdrop_cache_count(), 41);
    }
    EXPECT_EQ(loader->backdrop_cache_count(), 41);
    // 45 pictures with room for 41 means the first four, 0 to 3, have been dropped and number 4 is
    // now the oldest.
    EXPECT_FALSE(loader->backdrop_cache_contains(urls[0]));
    EXPECT_FALSE(loader->backdrop_cache_contains(urls[3]));
    EXPECT_TRUE(loader->backdrop_cache_contains(urls[4]));
    EXPECT_EQ(loader->backdrop_cache_order().first(), urls[4]);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(BackdropTest, DeletedWidgetIsSkipped) {
    server->set_response("/gone.jpg", image_response(image_bytes(640, 360, Qt::green, "JPG"), 200));
    auto doomed = std::make_unique<HeroBackdrop>();
    loader->load_backdrop(doomed.get(), address("/gone.jpg"));
    // The widget goes while the download is still delayed. The picture is cached all the same, but
    // nothing may touch the widget when it arrives.
    doomed.reset();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(loader->backdrop_cache_contains(address("/gone.jpg")));
}

// A task reports the body it fetched unless told to release it on its own
// thread; the picture comes decoded either way, and the file is cached.
TEST_F(ArtworkLoaderTest, DownloadTaskReportsItsBodyOnlyWhenAskedTo) {
    const std::string body = image_bytes(300, 450, QColor(20, 20, 200));
    server->set_response("/body.png", image_response(body));
    for (const bool report_bytes : {true, false}) {
        SCOPED_TRACE(report_bytes);
        // Each round has its own file, so the second cannot pass on what the first one wrote.
        const QString disk_path = dir.filePath(report_bytes ? QStringLiteral("with.png") : QStringLiteral("without.png"));
        auto signals_ = DownloadSignals::create();
        int reports = 0;
        QByteArray bytes;
        QImage image;
        QObject::connect(signals_.get(), &DownloadSignals::download_finished,
                         [&](const QString& path, const QByteArray& b, const QImage& i) {
                             ++reports;
                             EXPECT_EQ(path, disk_path);
                             bytes = b;
                             image = i;
                         });
        PureDownloadTask::Options options;
        options.report_bytes = report_bytes;
        PureDownloadTask task(address("/body.png"), disk_path, signals_, options);
        // The task lives on the stack, so it must not be marked for deletion by whoever runs it.
        task.setAutoDelete(false);
        task.run();  // on this thread: the report arrives before run() returns
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(image.size(), QSize(300, 450));
        // Without the option the bytes arrive empty, yet the decoded picture above and the cached
        // file below are complete.
        EXPECT_EQ(bytes.toStdString(), report_bytes ? body : std::string());
        QFile cached(disk_path);
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
        EXPECT_EQ(cached.readAll().toStdString(), body);
    }
}

// The worker's report holds each card exactly as composed, at the pixel
// ratio asked for, in the faces' order.
TEST(CardComposeTask, ReportsTheCardsAsComposedAtTheirPixelRatio) {
    QImage art(600, 900, QImage::Format_RGB32);
    art.fill(QColor(40, 160, 90));
    const QVector<CardFace> faces = {
        {QSize(150, 225), QStringLiteral("Gece Yarısı Operasyonu (2012)"), QStringLiteral("8.4"), QStringLiteral("vod")},
        {QSize(252, 142), QStringLiteral("TR: Haber 24 HD"), QString(), QStringLiteral("live")},
    };
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        auto report_to = CardComposeSignals::create();
        int reports = 0;
        quint64 job = 0;
        QVector<QImage> cards;
        QObject::connect(report_to.get(), &CardComposeSignals::cards_composed,
                         [&](quint64 j, const QVector<QImage>& c) {
                             ++reports;
                             job = j;
                             cards = c;
                         });
        // The job number 7 only has to come back unchanged in the report, where it tells the
        // receiver which request the cards belong to.
        CardComposeTask task(7, art, faces, ratio, report_to, nullptr);
        task.setAutoDelete(false);
        task.run();  // on this thread: the report arrives before run() returns
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(job, 7u);
        // Must hold before the loop, which uses the same index for faces and cards.
        ASSERT_EQ(cards.size(), faces.size());
        for (int i = 0; i < faces.size(); ++i) {
            const CardFace& f = faces[i];
            // Comparing two images looks at their pixels and not at this ratio, so it is checked
            // separately.
            EXPECT_DOUBLE_EQ(cards[i].devicePixelRatioF(), ratio);
            EXPECT_EQ(cards[i], compose_card_image(art, f.size, f.title, f.rating, f.item_type, ratio));
        }
    }
}

TEST(ImageCacheFile, OnlyARegularFileIsReadAndAPipeIsNotWaitedFor) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("picture.png");
    const QByteArray png = QByteArray::fromStdString(image_bytes(64, 48, Qt::red));
    {
        // The inner block closes the file, so all bytes are written out before it is read.
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The zeros follow the end of the PNG data, where the decoder has already stopped, so they
        // change the size but not the picture.
        f.write(png + QByteArray(2048, '\0'));  // past the least size a cache file has
    }
    EXPECT_EQ(read_cached_image(picture).size(), QSize(64, 48));

    const QString pipe = dir.filePath("pipe.png");
    ASSERT_TRUE(test::make_fifo(pipe));
    QImage from_pipe;
    // Opening a pipe for reading normally blocks until someone opens it for writing. Reading one
    // in the cache folder must instead return at once with a null image.
    EXPECT_TRUE(test::returns_without_a_writer(pipe, [&] { from_pipe = read_cached_image(pipe); }));
    EXPECT_TRUE(from_pipe.isNull());
    EXPECT_FALSE(cache_file_present(pipe));
}

// The GUI thread's "on disk?" comes from the folder's listing once it is in
// (files larger than the least size), and from the files written since;
// a folder not listed is looked at.
TEST(ImageCacheFile, IndexAnswersFromTheListingAndTheFilesWrittenSince) {
    QTemporaryDir dir;
    auto put = [&](const char* name, int bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return f.fileName();
    };
    // The two sizes sit on either side of the limit: a file of exactly IMAGE_MIN_BYTES does not
    // count as present, one byte more does.
    const QString big = put("big.png", IMAGE_MIN_BYTES + 1), small = put("small.png", IMAGE_MIN_BYTES);
    // The index is shared by the whole process; the fresh temporary folder keeps entries from
    // other tests out of the way.
    CacheFileIndex& index = CacheFileIndex::instance();
    EXPECT_TRUE(index.present(big));  // not listed yet: looked at
    EXPECT_FALSE(index.present(small));
    QThreadPool pool;
    index.list_folder(dir.path(), &pool);
    // The folder is listed on the pool. Only after this wait do the answers come from the listing
    // and not from the disk.
    pool.waitForDone();
    EXPECT_TRUE(index.present(big));
    EXPECT_FALSE(index.present(small));
    const QString behind_its_back = put("later.png", 4000);
    EXPECT_FALSE(index.present(behind_its_back));  // listed: not looked at
    const QString written = dir.filePath(QStringLiteral("written.png"));
    // Unlike the plain write above, this function also tells the index about the new file.
    ASSERT_TRUE(write_cache_file(written, QByteArray(4000, 'y')));
    EXPECT_TRUE(index.present(written));
    // The file is still on disk, but in a listed folder the index's own record decides, so it now
    // counts as absent.
    index.forget(big);
    EXPECT_FALSE(index.present(big));
}
