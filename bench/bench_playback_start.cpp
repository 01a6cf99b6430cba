// Time from the play request to the first picture (the engine's video-output
// event) and to the first playing tick, side by side, on the real libVLC
// engine, for a loopback film (faststart MP4) and a loopback live channel
// (MPEG-TS), both made by ffmpeg and served by the fake panel. The reported
// time is the first playing tick's; the counters give both. Each start is
// followed by the same start on bare libVLC (bare_vlc_player.h: the same
// instance arguments, media options and loopback address, one player of its
// own), and the last line compares the medians of the film's first
// pictures: "first picture ours/bare: R". Needs an X server (DISPLAY); audio
// goes to libVLC's dummy output.
#include "bare_vlc_player.h"
#include "player_bench_rig.h"

#include "core/file_writer.h"
#include "core/settings_manager.h"
#include "platform/memory.h"
#include "player/vlc_options.h"

#include "support/media_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvu;

namespace {

struct Rig : bench::PlayerBenchRig {
    bool ok = false;

    Rig() {
        if (!test::make_faststart_mp4(media.filePath("film.mp4"), 8) || !test::make_mpegts(media.filePath("live.ts"), 8))
            return;
        make_panel();
        panel->add_stream_file("movie", "55", "mp4", media.filePath("film.mp4").toStdString(), "video/mp4");
        panel->add_stream_file("live", "1001", "ts", media.filePath("live.ts").toStdString(), "video/mp2t");
        if (!start_player()) return;
        // The history is written on the file writer's thread, as the program does.
        host->history->set_writer(&shared_file_writer());
        bare = std::make_unique<bench::BareVlcPlayer>(engine_args(), 640, 360);
        ok = bare->ok();
    }

    // One unmeasured start of |item| on each path (libVLC loads its modules
    // on the first use).
    void warm_up(const ordered_json& item) {
        start_once(item);
        bare_start_once(item);
    }

    std::unique_ptr<bench::BareVlcPlayer> bare;

    // The same stream on bare libVLC: play -> first picture, -1 on time-out.
    double bare_start_once(const ordered_json& item) {
        const XtreamAPI* api = host->api();
        if (!api) return -1.0;
        const QString id = QString::number(item.value("id", 0));
        const QString url = item.value("type", std::string()) == "live"
                                ? api->get_stream_url(id, QStringLiteral("ts"))
                                : api->get_vod_url(id, QStringLiteral("mp4"));
        return bare->first_picture_ms(url, get_stream_media_options(SettingsManager::instance()), 10000);
    }

    struct Start {
        double picture_ms = -1.0;  // request -> first picture
        double tick_ms = -1.0;     // request -> first playing tick
    };

    // One start; a figure stays < 0 on time-out.
    Start start_once(const ordered_json& item) {
        Start out;
        QElapsedTimer timer;
        const QMetaObject::Connection tick = QObject::connect(
            controller.get(), &PlaybackController::first_playing_tick, [&] { out.tick_ms = timer.nsecsElapsed() / 1e6; });
        const QMetaObject::Connection picture = QObject::connect(
            controller.get(), &PlaybackController::first_picture, [&] { out.picture_ms = timer.nsecsElapsed() / 1e6; });
        host->item = item;
        timer.start();
        controller->play_current_item();
        while ((out.tick_ms < 0 || out.picture_ms < 0) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(tick);
        QObject::disconnect(picture);
        controller->stop_playback();
        // The stop runs on the engine's worker: let it finish before the next start.
        while (engine->busy() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return out;
    }
};

Rig* g_rig = nullptr;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The film's medians, for the last line.
double g_film_ours_ms = 0.0;
double g_film_bare_ms = 0.0;

// Returns the medians of our first pictures and of bare libVLC's.
std::pair<double, double> run(benchmark::State& state, const ordered_json& item) {
    if (!g_rig || !g_rig->ok) {
        state.SkipWithError("no engine, X server or ffmpeg");
        return {};
    }
    double tick_worst = 0.0;
    double picture_worst = 0.0;
    double picture_sum = 0.0;
    std::vector<double> ours;
    std::vector<double> bare;
    int n = 0;
    g_rig->warm_up(item);
    for (auto _ : state) {
        const Rig::Start s = g_rig->start_once(item);
        const double b = g_rig->bare_start_once(item);
        if (s.tick_ms < 0 || s.picture_ms < 0 || b < 0) {
            state.SkipWithError("the stream did not play (or show a picture) within 10 s");
            return {};
        }
        ours.push_back(s.picture_ms);
        bare.push_back(b);
        tick_worst = std::max(tick_worst, s.tick_ms);
        picture_worst = std::max(picture_worst, s.picture_ms);
        picture_sum += s.picture_ms;
        ++n;
        state.SetIterationTime(s.tick_ms / 1000.0);
    }
    state.counters["tick_worst_ms"] = tick_worst;
    state.counters["picture_mean_ms"] = n ? picture_sum / n : 0.0;
    state.counters["picture_worst_ms"] = picture_worst;
    state.counters["picture_median_ms"] = median(ours);
    state.counters["bare_picture_median_ms"] = median(bare);
    return {median(ours), median(bare)};
}

void BM_FilmStart(benchmark::State& state) {
    const auto medians = run(state, {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mp4"}});
    g_film_ours_ms = medians.first;
    g_film_bare_ms = medians.second;
}
BENCHMARK(BM_FilmStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_LiveStart(benchmark::State& state) {
    run(state, {{"type", "live"}, {"id", 1001}, {"name", "Kanal"}});
}
BENCHMARK(BM_LiveStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    limit_allocator_arenas();  // as the program starts
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig rig;
        g_rig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    if (g_film_bare_ms > 0.0)
        std::printf("film first picture medians: ours %.1f ms, bare %.1f ms\nfirst picture ours/bare: %.2f\n",
                    g_film_ours_ms, g_film_bare_ms, g_film_ours_ms / g_film_bare_ms);
    return 0;
}
