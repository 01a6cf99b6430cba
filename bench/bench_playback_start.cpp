// Time from the play request to the first picture (the engine's video-output
// event) and to the first playing tick, side by side, on the real libVLC
// engine, for a loopback film (faststart MP4) and a loopback live channel
// (MPEG-TS), both made by ffmpeg and served by the fake panel. The reported
// time is the first playing tick's; the counters give both. Needs an X
// server (DISPLAY); audio goes to libVLC's dummy output.
#include "player_bench_rig.h"

#include "support/media_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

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
        ok = true;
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
        controller->_stop_playback();
        // The stop runs on the engine's worker: let it finish before the next start.
        while (engine->busy() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return out;
    }
};

Rig* g_rig = nullptr;

void run(benchmark::State& state, const ordered_json& item) {
    if (!g_rig || !g_rig->ok) {
        state.SkipWithError("no engine, X server or ffmpeg");
        return;
    }
    double tick_worst = 0.0;
    double picture_worst = 0.0;
    double picture_sum = 0.0;
    int n = 0;
    for (auto _ : state) {
        const Rig::Start s = g_rig->start_once(item);
        if (s.tick_ms < 0 || s.picture_ms < 0) {
            state.SkipWithError("the stream did not play (or show a picture) within 10 s");
            return;
        }
        tick_worst = std::max(tick_worst, s.tick_ms);
        picture_worst = std::max(picture_worst, s.picture_ms);
        picture_sum += s.picture_ms;
        ++n;
        state.SetIterationTime(s.tick_ms / 1000.0);
    }
    state.counters["tick_worst_ms"] = tick_worst;
    state.counters["picture_mean_ms"] = n ? picture_sum / n : 0.0;
    state.counters["picture_worst_ms"] = picture_worst;
}

void BM_FilmStart(benchmark::State& state) {
    run(state, {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mp4"}});
}
BENCHMARK(BM_FilmStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LiveStart(benchmark::State& state) {
    run(state, {{"type", "live"}, {"id", 1001}, {"name", "Kanal"}});
}
BENCHMARK(BM_LiveStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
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
    return 0;
}
