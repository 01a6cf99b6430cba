// Time from sign-in to the home page's first view ready (when_ready answers
// true) against a loopback panel with 10,000 films and 2,000 series and a
// loopback image host: cold (empty data directory: no home cache, no pictures
// on disk) and warm (the home cache and the pictures of an earlier run on
// disk). Each iteration signs in with a new client and builds a new page.
// The last line compares the medians: "first view warm/cold: R".
#include "core/api.h"
#include "core/stores.h"
#include "home/home_jobs.h"
#include "home/home_page.h"
#include "support/fake_http.h"
#include "support/fake_page_host.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "ui/artwork_loader.h"
#include "ui/image_fetch.h"
#include "ui/page_host.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakePanel;
using orvu::test::FakeResponse;
using orvu::test::PanelCatalogue;

namespace {

std::string picture_bytes(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor((x * 3) % 256, (y * 5) % 256, (x + y) % 256));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return out.toStdString();
}

// Every artwork address of the catalogue points at the loopback image host.
void localise_artwork(PanelCatalogue& c, const std::string& images) {
    int n = 0;
    auto local = [&](const char* kind) { return images + "/img/" + kind + std::to_string(n++) + ".jpg"; };
    for (auto& r : c.vod_streams) {
        r["stream_icon"] = local("p");
        const std::string id = r["stream_id"].is_string() ? r["stream_id"].get<std::string>()
                                                           : std::to_string(r["stream_id"].get<long long>());
        c.vod_info[id] = {{"info",
                           {{"movie_image", r["stream_icon"]},
                            {"backdrop_path", {local("b")}},
                            {"plot", "Bir adam, bir şehir ve bitmeyen bir gece."},
                            {"genre", "Aksiyon, Gerilim"},
                            {"rating", "7.4"},
                            {"releasedate", "2020-05-01"},
                            {"duration", "01:47:00"}}},
                          {"movie_data", {{"stream_id", r["stream_id"]}}}};
    }
    for (auto& r : c.series) {
        r["cover"] = local("s");
        r["backdrop_path"] = nlohmann::ordered_json::array({local("sb")});
    }
}

struct Rig {
    FakeHttpServer images{16};
    FakePanel panel{"demo", "secret", 16};
    Rig() {
        const std::string jpg = picture_bytes(600, 900);
        images.set_fallback([jpg](const orvu::test::FakeRequest&) { return FakeResponse{200, jpg, "image/jpeg"}; });
        PanelCatalogue c = orvu::test::generate_catalogue(0, 10000, 2000, 7);
        localise_artwork(c, images.base_url());
        panel.set_catalogue(std::move(c));
        set_fallback_proxy_base(QString::fromStdString(images.base_url()) + QStringLiteral("/proxy"));
    }
};

Rig* g_rig = nullptr;

// Signs in and waits for the first view; the milliseconds it took, or -1.
double sign_in_to_first_view(const QString& data_dir) {
    QElapsedTimer timer;
    timer.start();
    auto api = std::make_shared<XtreamAPI>(QString::fromStdString(g_rig->panel.base_url()), QStringLiteral("demo"),
                                           QStringLiteral("secret"),
                                           ProviderCache::Paths{{data_dir + QStringLiteral("/cache_data.json")},
                                                                data_dir + QStringLiteral("/cache_data.json")});
    if (!api->authenticate().ok) return -1;
    test::FakePageHost host(api, data_dir);
    double elapsed = -1;
    {
        HomePage page(&host);
        page.resize(1400, 900);
        page.show();
        page.refresh();
        bool answered = false;
        page.when_ready([&](bool ok) {
            answered = true;
            if (ok) elapsed = double(timer.nsecsElapsed()) / 1e6;
        });
        test::wait_until([&] { return answered; }, 20000);
    }
    // Let the page's pool work finish before the next round.
    home_pool()->waitForDone(10000);
    host.loader.img_pool()->waitForDone(10000);
    return elapsed;
}

// Every iteration's time, for the last line's medians.
std::vector<double> g_cold_ms, g_warm_ms;

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0);
}

void BM_SignInToFirstViewCold(benchmark::State& state) {
    for (auto _ : state) {
        test::ScopedAppDir dir;
        const double ms = sign_in_to_first_view(dir.path());
        if (ms < 0) {
            state.SkipWithError("first view not ready");
            return;
        }
        g_cold_ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_SignInToFirstViewCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SignInToFirstViewWarm(benchmark::State& state) {
    test::ScopedAppDir dir;
    if (sign_in_to_first_view(dir.path()) < 0) {  // fills the home cache and the pictures
        state.SkipWithError("first view not ready");
        return;
    }
    QTest::qWait(1500);  // the home cache is written after its save delay
    for (auto _ : state) {
        const double ms = sign_in_to_first_view(dir.path());
        if (ms < 0) {
            state.SkipWithError("first view not ready");
            return;
        }
        g_warm_ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_SignInToFirstViewWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig rig;
        g_rig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        g_rig = nullptr;
    }
    set_fallback_proxy_base(QString());
    benchmark::Shutdown();
    if (!g_cold_ms.empty() && !g_warm_ms.empty()) {
        const double cold = median_of(g_cold_ms), warm = median_of(g_warm_ms);
        std::printf("first view medians: cold %.0f ms, warm %.0f ms\nfirst view warm/cold: %.2f\n", cold, warm,
                    warm / cold);
    }
    return 0;
}
