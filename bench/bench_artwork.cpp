// Card artwork throughput against a loopback image host serving 1,000
// distinct posters (600 x 900, a fifth PNG, the rest JPEG, made at start):
// cards delivered per second from the network, from the disk cache and from
// memory, the GUI thread's busy time per 60-card batch (requests plus handling
// the reports) and its longest single stall (one batch of requests, or one
// turn of the event loop). The last line gives the GUI thread's time per
// batch from the disk cache (a grid scrolled over pictures seen before) over
// one frame at 60 Hz: "GUI time per 60 cards from disk/16.7 ms: R".
#include "platform/memory.h"
#include "ui/artwork_loader.h"
#include "ui/card_art.h"
#include "ui/image_fetch.h"
#include "support/fake_http.h"
#include "timing_app.h"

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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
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

using bench::TimingApp;

// Milliseconds the GUI thread spent busy (wall clock, and its own CPU time:
// the difference is time lost to other threads on a loaded machine), and
// its longest single stretch.
struct GuiTime {
    double busy = 0;
    double cpu = 0;
    double max_stall = 0;
    void add(double ms, double cpu_ms) {
        busy += ms;
        cpu += cpu_ms;
        max_stall = std::max(max_stall, ms);
    }
    void add(const GuiTime& o) {
        busy += o.busy;
        cpu += o.cpu;
        max_stall = std::max(max_stall, o.max_stall);
    }
};

// Runs the GUI thread until |done|.
template <typename Pred>
GuiTime pump_until(Pred done) {
    GuiTime gui;
    QElapsedTimer t;
    while (!done()) {
        const double cpu0 = TimingApp::thread_cpu_ms();
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        gui.add(t.nsecsElapsed() / 1e6, TimingApp::thread_cpu_ms() - cpu0);
        QThread::usleep(200);
    }
    return gui;
}

enum class Wait { None, AtEnd, EachBatch };

// Requests posters [first, first + count) in 60-card batches, waiting for the
// loader's reports after each batch or after the last.
GuiTime request_batches(Grid& g, int first, int count, Wait wait) {
    GuiTime gui;
    QElapsedTimer t;
    auto idle = [&] { return g.loader.pending_card_downloads() == 0; };
    for (int b = 0; b < count; b += BATCH) {
        const double cpu0 = TimingApp::thread_cpu_ms();
        t.start();
        for (int i = b; i < std::min(count, b + BATCH); ++i) {
            const int n = (first + i) % POSTERS;
            g.loader.load_item_card(g.list.item(n), host().url(n), CARD, QStringLiteral("Film %1").arg(n),
                                    QStringLiteral("7.%1").arg(n % 10), QStringLiteral("vod"));
        }
        gui.add(t.nsecsElapsed() / 1e6, TimingApp::thread_cpu_ms() - cpu0);
        if (wait == Wait::EachBatch) gui.add(pump_until(idle));
    }
    if (wait == Wait::AtEnd) gui.add(pump_until(idle));
    return gui;
}

double g_disk_gui_ms_per_60 = -1.0;  // for the last line

void report(benchmark::State& state, const GuiTime& gui, int cards) {
    const double batches = state.iterations() * (cards / double(BATCH));
    state.SetItemsProcessed(state.iterations() * cards);
    state.counters["gui_ms_per_60"] = gui.busy / batches;
    state.counters["gui_cpu_ms_per_60"] = gui.cpu / batches;
    state.counters["gui_max_stall_ms"] = gui.max_stall;
}

void BM_CardsFromNetwork(benchmark::State& state) {
    host();
    const int count = static_cast<int>(state.range(0));
    GuiTime gui;
    int first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto g = std::make_unique<Grid>(dir.path());
        state.ResumeTiming();
        gui.add(request_batches(*g, first, count, Wait::AtEnd));
        state.PauseTiming();
        if (g->emitted != 2L * count) state.SkipWithError("missing cards");
        g.reset();
        first += count;
        state.ResumeTiming();
    }
    report(state, gui, count);
}
BENCHMARK(BM_CardsFromNetwork)->Arg(300)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CardsFromDisk(benchmark::State& state) {
    QTemporaryDir dir;
    for (int i = 0; i < POSTERS; ++i) {
        QFile f(dir.filePath(image_cache_file_name(host().url(i))));
        f.open(QIODevice::WriteOnly);
        f.write(host().bodies[i].data(), qint64(host().bodies[i].size()));
    }
    // Each batch is waited for, as a grid asks for the next one while scrolling.
    GuiTime gui;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Grid>(dir.path());
        host().server->clear_log();
        state.ResumeTiming();
        gui.add(request_batches(*g, 0, POSTERS, Wait::EachBatch));
        state.PauseTiming();
        // One final card per poster, nothing fetched.
        if (g->emitted != POSTERS || !host().server->requests().empty()) state.SkipWithError("not from disk");
        g.reset();
        state.ResumeTiming();
    }
    report(state, gui, POSTERS);
    g_disk_gui_ms_per_60 = gui.busy / (state.iterations() * (POSTERS / double(BATCH)));
}
BENCHMARK(BM_CardsFromDisk)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CardsFromMemory(benchmark::State& state) {
    QTemporaryDir dir;
    Grid g(dir.path());
    request_batches(g, 0, POSTERS, Wait::AtEnd);  // everything downloaded and composed once
    const long before = g.emitted;
    GuiTime gui;
    for (auto _ : state) gui.add(request_batches(g, 0, POSTERS, Wait::None));
    if (g.emitted - before != state.iterations() * POSTERS) state.SkipWithError("not from memory");
    report(state, gui, POSTERS);
}
BENCHMARK(BM_CardsFromMemory)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// What remains on the GUI thread for a card read from disk: the picture made
// from the decoded image and the card composed over it, 60 cards a round.
void BM_ComposeCardsOnGuiThread(benchmark::State& state) {
    std::vector<QImage> art;
    for (int i = 0; i < BATCH; ++i) {
        art.push_back(decode_image_checked(QByteArray::fromStdString(host().bodies[i]), IMAGE_MAX_WIDTH, CARD)
                          .convertToFormat(QImage::Format_RGB32));
    }
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            benchmark::DoNotOptimize(compose_unified_pixmap(QPixmap::fromImage(art[i]), CARD,
                                                            QStringLiteral("Film %1").arg(i),
                                                            QStringLiteral("7.%1").arg(i % 10), QStringLiteral("vod")));
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_ComposeCardsOnGuiThread)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    limit_allocator_arenas();  // as the program starts
    qputenv("QT_LOGGING_RULES", "qt.gui.icc=false;*.warning=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    host();
    benchmark::RunSpecifiedBenchmarks();
    host().server.reset();
    if (g_disk_gui_ms_per_60 >= 0)
        std::printf("GUI time per 60 cards from disk/16.7 ms: %.2f\n", g_disk_gui_ms_per_60 / (1000.0 / 60.0));
    return 0;
}
