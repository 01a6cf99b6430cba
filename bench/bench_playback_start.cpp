// Time from the play request to the first playing tick on the real libVLC
// engine, for a loopback film (faststart MP4) and a loopback live channel
// (MPEG-TS), both made by ffmpeg and served by the fake panel. Needs an X
// server (DISPLAY); audio goes to libVLC's dummy output.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/fake_panel.h"
#include "support/fake_playback_host.h"
#include "support/media_fixtures.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace orvu;

namespace {

struct Rig {
    test::ScopedAppDir dir;
    QTemporaryDir media;
    std::unique_ptr<test::FakePanel> panel;
    std::shared_ptr<VlcEngine> engine;
    std::unique_ptr<VideoPlayerContainer> page;
    std::unique_ptr<test::FakePlaybackHost> host;
    std::unique_ptr<PlaybackController> controller;
    bool ok = false;

    Rig() {
        if (!test::make_faststart_mp4(media.filePath("film.mp4"), 8) || !test::make_mpegts(media.filePath("live.ts"), 8))
            return;
        panel = std::make_unique<test::FakePanel>("bench", "bench-pass");
        panel->add_stream_file("movie", "55", "mp4", media.filePath("film.mp4").toStdString(), "video/mp4");
        panel->add_stream_file("live", "1001", "ts", media.filePath("live.ts").toStdString(), "video/mp2t");
        engine = std::make_shared<VlcEngine>(get_vlc_args(SettingsManager::instance()) + QStringList{"--aout=adummy"});
        if (!engine->is_valid()) return;
        page = std::make_unique<VideoPlayerContainer>();
        page->resize(640, 360);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return;
        host = std::make_unique<test::FakePlaybackHost>(QString::fromStdString(panel->base_url()), "bench",
                                                       "bench-pass", dir.file_path("history.json"));
        host->window = page->video_window_id();
        controller = std::make_unique<PlaybackController>(*host, engine);
        ok = true;
    }

    // Milliseconds from the request to the first playing tick; < 0 on time-out.
    double start_once(const ordered_json& item) {
        bool first = false;
        const QMetaObject::Connection c =
            QObject::connect(controller.get(), &PlaybackController::first_playing_tick, [&first] { first = true; });
        host->item = item;
        QElapsedTimer timer;
        timer.start();
        controller->play_current_item();
        while (!first && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = first ? timer.nsecsElapsed() / 1e6 : -1.0;
        QObject::disconnect(c);
        controller->_stop_playback();
        return ms;
    }
};

Rig* g_rig = nullptr;

void run(benchmark::State& state, const ordered_json& item) {
    if (!g_rig || !g_rig->ok) {
        state.SkipWithError("no engine, X server or ffmpeg");
        return;
    }
    double worst = 0.0;
    for (auto _ : state) {
        const double ms = g_rig->start_once(item);
        if (ms < 0) {
            state.SkipWithError("the stream did not play within 10 s");
            return;
        }
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}

void BM_FilmStartToFirstPlayingTick(benchmark::State& state) {
    run(state, {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mp4"}});
}
BENCHMARK(BM_FilmStartToFirstPlayingTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LiveStartToFirstPlayingTick(benchmark::State& state) {
    run(state, {{"type", "live"}, {"id", 1001}, {"name", "Kanal"}});
}
BENCHMARK(BM_LiveStartToFirstPlayingTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
