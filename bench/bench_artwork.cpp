// Card artwork throughput against a loopback image host serving 1,000
// distinct posters (600 x 900, a fifth PNG, the rest JPEG, made at start):
// cards delivered per second from the network, from the disk cache and from
// memory, and the GUI thread's busy time per 60-card batch.
#include "mainwindow/artwork_loader.h"
#include "mainwindow/image_fetch.h"
#include "support/fake_http.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace orvu;

namespace {

constexpr int POSTERS = 1000;
constexpr int BATCH = 60;
const QSize CARD(150, 225);

struct Host {
    std::unique_ptr<test::FakeHttpServer> server;
    std::vector<std::string> bodies;
    QString base;
    QString url(int i) const { return base + QStringLiteral("/p/%1.%2").arg(i).arg(i % 5 == 0 ? "png" : "jpg"); }
};

Host& host() {
    static Host h = [] {
        Host h;
        h.bodies.resize(POSTERS);
        for (int i = 0; i < POSTERS; ++i) {
            QImage img(600, 900, QImage::Format_RGB32);
            QPainter p(&img);
            QLinearGradient g(0, 0, 600, 900);
            g.setColorAt(0, QColor::fromHsv(i * 37 % 360, 180, 200));
            g.setColorAt(1, QColor::fromHsv(i * 91 % 360, 200, 60));
            p.fillRect(img.rect(), g);
            p.setRenderHint(QPainter::Antialiasing);
            for (int k = 0; k < 5; ++k) {
                p.setBrush(QColor::fromHsv((i * 13 + k * 70) % 360, 150, 230, 140));
                p.setPen(Qt::NoPen);
                p.drawEllipse(QPointF((i * 7 + k * 131) % 600, (i * 11 + k * 197) % 900), 90.0, 90.0);
            }
            QFont f;
            f.setPixelSize(80);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
            p.end();
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, i % 5 == 0 ? "PNG" : "JPG", i % 5 == 0 ? -1 : 85);
            h.bodies[i] = out.toStdString();
        }
        h.server = std::make_unique<test::FakeHttpServer>(32);
        const auto* bodies = &h.bodies;
        h.server->set_fallback([bodies](const test::FakeRequest& req) {
            // "/p/<n>.<ext>"
            const auto slash = req.path.rfind('/');
            const int n = std::atoi(req.path.c_str() + slash + 1);
            if (req.path.rfind("/p/", 0) != 0 || n < 0 || n >= POSTERS) return test::FakeResponse::text("no", 404);
            return test::FakeResponse{200, (*bodies)[n], "image/jpeg"};
        });
        h.base = QString::fromStdString(h.server->base_url());
        set_fallback_proxy_base(h.base + QStringLiteral("/proxy"));
        return h;
    }();
    return h;
}

// A grid of POSTERS rows and a loader on a cache folder.
struct Grid {
    explicit Grid(const QString& cache_dir) : loader(nullptr, cache_dir) {
        for (int i = 0; i < POSTERS; ++i) new QListWidgetItem(QString::number(i), &list);
        QObject::connect(&loader, &ArtworkLoader::card_ready, [this](QListWidgetItem*, const QIcon&) { ++emitted; });
    }
    QListWidget list;
    ArtworkLoader loader;
    long emitted = 0;
};

// Runs the GUI thread until |done|; returns the milliseconds it spent busy.
template <typename Pred>
double pump_until(Pred done) {
    double busy = 0;
    QElapsedTimer t;
    while (!done()) {
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        busy += t.nsecsElapsed() / 1e6;
        QThread::usleep(200);
    }
    return busy;
}

// Requests posters [first, first + count) in 60-card batches; returns GUI busy ms.
double request_batches(Grid& g, int first, int count, bool wait_downloads) {
    double busy = 0;
    QElapsedTimer t;
    for (int b = 0; b < count; b += BATCH) {
        t.start();
        for (int i = b; i < std::min(count, b + BATCH); ++i) {
            const int n = (first + i) % POSTERS;
            g.loader.load_item_card(g.list.item(n), host().url(n), CARD, QStringLiteral("Film %1").arg(n),
                                    QStringLiteral("7.%1").arg(n % 10), QStringLiteral("vod"));
        }
        busy += t.nsecsElapsed() / 1e6;
    }
    if (wait_downloads) busy += pump_until([&] { return g.loader.pending_card_downloads() == 0; });
    return busy;
}

void BM_CardsFromNetwork(benchmark::State& state) {
    host();
    const int count = static_cast<int>(state.range(0));
    double busy = 0;
    int first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto g = std::make_unique<Grid>(dir.path());
        state.ResumeTiming();
        busy += request_batches(*g, first, count, true);
        state.PauseTiming();
        if (g->emitted != 2L * count) state.SkipWithError("missing cards");
        g.reset();
        first += count;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["gui_ms_per_60"] = busy / state.iterations() / (count / double(BATCH));
}
BENCHMARK(BM_CardsFromNetwork)->Arg(300)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CardsFromDisk(benchmark::State& state) {
    QTemporaryDir dir;
    for (int i = 0; i < POSTERS; ++i) {
        QFile f(dir.filePath(image_cache_file_name(host().url(i))));
        f.open(QIODevice::WriteOnly);
        f.write(host().bodies[i].data(), qint64(host().bodies[i].size()));
    }
    double busy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Grid>(dir.path());
        state.ResumeTiming();
        busy += request_batches(*g, 0, POSTERS, false);
        state.PauseTiming();
        if (g->emitted != POSTERS || g->loader.pending_card_downloads() != 0) state.SkipWithError("not from disk");
        g.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * POSTERS);
    state.counters["gui_ms_per_60"] = busy / state.iterations() / (POSTERS / double(BATCH));
}
BENCHMARK(BM_CardsFromDisk)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CardsFromMemory(benchmark::State& state) {
    QTemporaryDir dir;
    Grid g(dir.path());
    request_batches(g, 0, POSTERS, true);  // everything downloaded and composed once
    const long before = g.emitted;
    double busy = 0;
    for (auto _ : state) busy += request_batches(g, 0, POSTERS, false);
    if (g.emitted - before != state.iterations() * POSTERS) state.SkipWithError("not from memory");
    state.SetItemsProcessed(state.iterations() * POSTERS);
    state.counters["gui_ms_per_60"] = busy / state.iterations() / (POSTERS / double(BATCH));
}
BENCHMARK(BM_CardsFromMemory)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    host();
    benchmark::RunSpecifiedBenchmarks();
    host().server.reset();
    return 0;
}
