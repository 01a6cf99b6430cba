// Channel switching on the real libVLC engine: 20 switches between two
// loopback MPEG-TS channels made 40, 200 and 1000 ms after the channel before
// began to play (its first playing tick), and 20 switches from a film to a
// channel. For each switch: the longest time the GUI thread was blocked (the
// switch call itself, or the longest single event handled until the new
// stream's first playing tick) and the time from the request to the new
// stream's first picture (the engine's video-output event). Single starts
// (a channel started after the one before has stopped and settled) are
// measured in the same run, and the last line compares the medians:
// "first picture quick/single: R" (switches 200 ms apart over single
// starts). The same two series run once more against a loopback panel that
// allows one connection per account (a second stream request while one is
// open gets 403; tests/support/stream_panel.h), its channels live MPEG-TS
// sent at their own bit rate, and a line of their own gives that ratio:
// "one connection: first picture quick/single: R". Needs an X server
// (DISPLAY); audio goes to libVLC's dummy output.
#include "player_bench_rig.h"
#include "timing_app.h"

#include "core/file_writer.h"
#include "platform/memory.h"
#include "support/media_fixtures.h"
#include "support/stream_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace orvu;

namespace {

const ordered_json kChannelA = {{"type", "live"}, {"id", 1001}, {"name", "Kanal A"}};
const ordered_json kChannelB = {{"type", "live"}, {"id", 1002}, {"name", "Kanal B"}};
const ordered_json kFilm = {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mp4"}};
constexpr int kTimeoutMs = 10000;

using bench::TimingApp;
using bench::pump_until;

TimingApp* g_app = nullptr;

struct Rig : bench::PlayerBenchRig {
    int pictures = 0;
    int ticks = 0;
    bool ok = false;

    Rig() {
        if (!test::make_faststart_mp4(media.filePath("film.mp4"), 20) ||
            !test::make_mpegts(media.filePath("a.ts"), 20) || !test::make_mpegts(media.filePath("b.ts"), 20))
            return;
        make_panel();
        panel->add_stream_file("movie", "55", "mp4", media.filePath("film.mp4").toStdString(), "video/mp4");
        panel->add_stream_file("live", "1001", "ts", media.filePath("a.ts").toStdString(), "video/mp2t");
        panel->add_stream_file("live", "1002", "ts", media.filePath("b.ts").toStdString(), "video/mp2t");
        if (!start_player()) return;
        QObject::connect(controller.get(), &PlaybackController::first_picture, [this] { ++pictures; });
        QObject::connect(controller.get(), &PlaybackController::first_playing_tick, [this] { ++ticks; });
        ok = true;
    }

    // Starts |item| and waits for its first picture and first playing tick.
    bool start(const ordered_json& item) {
        const int p = pictures;
        const int t = ticks;
        host->item = item;
        controller->play_current_item();
        return pump_until([&] { return pictures > p && ticks > t; }, kTimeoutMs);
    }

    struct Switch {
        double blocked_ms = -1.0;
        double picture_ms = -1.0;
    };

    // Switches to |item|; the figures of that switch.
    Switch switch_to(const ordered_json& item) {
        Switch s;
        const int p = pictures;
        const int t = ticks;
        host->item = item;
        QElapsedTimer since_request;
        since_request.start();
        controller->play_current_item();
        const double call_ms = since_request.nsecsElapsed() / 1e6;
        g_app->longest_ms = 0.0;
        if (!pump_until([&] { return pictures > p; }, kTimeoutMs)) return s;
        s.picture_ms = since_request.nsecsElapsed() / 1e6;
        // The rest of the start (first playing tick) still counts.
        if (!pump_until([&] { return ticks > t; }, kTimeoutMs)) return s;
        s.blocked_ms = std::max(call_ms, g_app->longest_ms);
        return s;
    }

    // Stops and lets the engine's worker finish the stop.
    void stop_and_settle() {
        controller->stop_playback();
        pump_until([&] { return !engine->busy(); }, kTimeoutMs);
    }
};

Rig* g_rig = nullptr;

struct Figures {
    std::vector<double> blocked;
    std::vector<double> picture;

    // Keeps the figures of |s|; false when that switch timed out.
    bool add(const Rig::Switch& s) {
        if (s.picture_ms < 0 || s.blocked_ms < 0) return false;
        blocked.push_back(s.blocked_ms);
        picture.push_back(s.picture_ms);
        return true;
    }
};

double mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The medians of the last line.
double g_single_picture_ms = 0.0;
double g_quick_picture_ms = 0.0;

void report(benchmark::State& state, const Figures& f) {
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    state.counters["blocked_worst_ms"] = worst(f.blocked);
    state.counters["blocked_median_ms"] = median(f.blocked);
    state.counters["picture_worst_ms"] = worst(f.picture);
    state.counters["picture_median_ms"] = median(f.picture);
    state.counters["switches"] = static_cast<double>(f.picture.size());
}

bool ready(benchmark::State& state) {
    if (g_rig && g_rig->ok) return true;
    state.SkipWithError("no engine, X server or ffmpeg");
    return false;
}

// Switch number |i| of a series (A -> B -> A ...): false, with the benchmark
// marked skipped, when the channel showed no picture.
bool switch_once(benchmark::State& state, Figures& f, int i) {
    if (f.add(g_rig->switch_to(i % 2 == 0 ? kChannelB : kChannelA))) return true;
    state.SkipWithError("a channel did not show a picture within 10 s");
    return false;
}

// 20 single starts, B and A in turn, each after the channel before has
// stopped and the engine has settled: the reference of the switches.
void BM_SingleStart(benchmark::State& state) {
    if (!ready(state)) return;
    g_rig->host->history->set_writer(&shared_file_writer());
    Figures f;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            g_rig->stop_and_settle();
            bench::dwell(100);
            if (!switch_once(state, f, i)) return;
        }
        g_rig->stop_and_settle();
        state.SetIterationTime(mean(f.picture) / 1000.0);
    }
    report(state, f);
    g_single_picture_ms = median(f.picture);
}
BENCHMARK(BM_SingleStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20 switches A -> B -> A ..., each |after_ms| after the channel before began
// to play. The second argument: 1 writes the history on the file writer's
// thread as the program does, 0 writes it on the GUI thread (the reference).
void BM_ChannelSwitch(benchmark::State& state) {
    if (!ready(state)) return;
    const int after_ms = static_cast<int>(state.range(0));
    g_rig->host->history->set_writer(state.range(1) ? &shared_file_writer() : nullptr);
    Figures f;
    for (auto _ : state) {
        if (!g_rig->start(kChannelA)) {
            state.SkipWithError("the first channel did not play within 10 s");
            return;
        }
        for (int i = 0; i < 20; ++i) {
            bench::dwell(after_ms);
            if (!switch_once(state, f, i)) return;
        }
        g_rig->stop_and_settle();
        state.SetIterationTime(mean(f.picture) / 1000.0);
    }
    report(state, f);
    if (after_ms == 200 && state.range(1)) g_quick_picture_ms = median(f.picture);
}
BENCHMARK(BM_ChannelSwitch)
    ->ArgNames({"after_ms", "writer"})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20 times: a film plays for a second, then a channel is chosen.
void BM_FilmToChannel(benchmark::State& state) {
    if (!ready(state)) return;
    g_rig->host->history->set_writer(&shared_file_writer());
    Figures f;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            if (!g_rig->start(kFilm)) {
                state.SkipWithError("the film did not play within 10 s");
                return;
            }
            bench::dwell(1000);
            if (!f.add(g_rig->switch_to(kChannelA))) {
                state.SkipWithError("the channel did not show a picture within 10 s");
                return;
            }
        }
        g_rig->stop_and_settle();
        state.SetIterationTime(mean(f.picture) / 1000.0);
    }
    report(state, f);
}
BENCHMARK(BM_FilmToChannel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- one connection per account --------------------------------------------------------------

// A second player on a panel that allows one stream connection per account.
// It shares the first rig's app dir (one per process).
struct OneConnectionRig {
    QTemporaryDir media;
    std::unique_ptr<test::StreamPanel> panel;
    test::RealPlayerRig player;  // goes before the panel and the files
    int pictures = 0;
    int ticks = 0;
    bool ok = false;

    explicit OneConnectionRig(const QString& history_file) {
        if (!test::make_mpegts(media.filePath("a.ts"), 20) || !test::make_mpegts(media.filePath("b.ts"), 20)) return;
        panel = std::make_unique<test::StreamPanel>(bench::PlayerBenchRig::kUser, bench::PlayerBenchRig::kPass);
        panel->set_connection_limit(1);
        panel->live("1001", media.filePath("a.ts").toStdString(), 20);
        panel->live("1002", media.filePath("b.ts").toStdString(), 20);
        player.engine = test::RealPlayerRig::make_engine();
        if (!player.engine->is_valid()) return;
        if (!player.show_player_at(panel->base_url(), bench::PlayerBenchRig::kUser, bench::PlayerBenchRig::kPass,
                                   history_file, 640, 360))
            return;
        QObject::connect(player.controller.get(), &PlaybackController::first_picture, [this] { ++pictures; });
        QObject::connect(player.controller.get(), &PlaybackController::first_playing_tick, [this] { ++ticks; });
        ok = true;
    }
    ~OneConnectionRig() {
        player.controller.reset();
        player.engine.reset();
    }

    bool start(const ordered_json& item) {
        const int p = pictures;
        const int t = ticks;
        player.host->item = item;
        player.controller->play_current_item();
        return pump_until([&] { return pictures > p && ticks > t; }, kTimeoutMs);
    }
    // The time from the request to the first picture; -1 on time-out.
    double switch_to(const ordered_json& item) {
        const int p = pictures;
        const int t = ticks;
        player.host->item = item;
        QElapsedTimer since_request;
        since_request.start();
        player.controller->play_current_item();
        if (!pump_until([&] { return pictures > p; }, kTimeoutMs)) return -1.0;
        const double ms = since_request.nsecsElapsed() / 1e6;
        if (!pump_until([&] { return ticks > t; }, kTimeoutMs)) return -1.0;
        return ms;
    }
    void stop_and_settle() {
        player.controller->stop_playback();
        pump_until([&] { return !player.engine->busy(); }, kTimeoutMs);
    }
};

std::unique_ptr<OneConnectionRig> g_one_holder;  // made by the first one-connection benchmark
OneConnectionRig* g_one = nullptr;
double g_one_single_ms = 0.0;
double g_one_quick_ms = 0.0;

bool one_ready(benchmark::State& state) {
    if (!g_one && g_rig && g_rig->ok) {
        g_rig->stop_and_settle();
        g_one_holder = std::make_unique<OneConnectionRig>(g_rig->dir.file_path("history_one.json"));
        g_one = g_one_holder.get();
    }
    if (g_one && g_one->ok) return true;
    state.SkipWithError("no engine, X server or ffmpeg");
    return false;
}

// Twenty switches between the two channels on the one-connection panel,
// |dwell_ms| after the one before (stopped and settled first when |stop_first|),
// each picture's time added to |picture|.
bool one_connection_switches(benchmark::State& state, int dwell_ms, bool stop_first, std::vector<double>& picture) {
    for (int i = 0; i < 20; ++i) {
        if (stop_first) g_one->stop_and_settle();
        bench::dwell(dwell_ms);
        const double ms = g_one->switch_to(i % 2 == 0 ? kChannelB : kChannelA);
        if (ms < 0) {
            state.SkipWithError("a channel did not show a picture within 10 s");
            return false;
        }
        picture.push_back(ms);
    }
    return true;
}

// Single starts on the one-connection panel: each after the channel before
// has stopped and the engine has settled.
void BM_OneConnectionSingleStart(benchmark::State& state) {
    if (!one_ready(state)) return;
    std::vector<double> picture;
    for (auto _ : state) {
        if (!one_connection_switches(state, 100, true, picture)) return;
        g_one->stop_and_settle();
        state.SetIterationTime(mean(picture) / 1000.0);
    }
    state.counters["picture_median_ms"] = median(picture);
    state.counters["refused"] = g_one->panel->refusals();
    g_one_single_ms = median(picture);
}
BENCHMARK(BM_OneConnectionSingleStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Switches |after_ms| after the channel before began to play, on the same panel.
void BM_OneConnectionSwitch(benchmark::State& state) {
    if (!one_ready(state)) return;
    const int after_ms = static_cast<int>(state.range(0));
    std::vector<double> picture;
    const int refused_before = g_one->panel->refusals();
    for (auto _ : state) {
        if (!g_one->start(kChannelA)) {
            state.SkipWithError("the first channel did not play within 10 s");
            return;
        }
        if (!one_connection_switches(state, after_ms, false, picture)) return;
        g_one->stop_and_settle();
        state.SetIterationTime(mean(picture) / 1000.0);
    }
    state.counters["picture_median_ms"] = median(picture);
    state.counters["picture_worst_ms"] = *std::max_element(picture.begin(), picture.end());
    state.counters["refused"] = g_one->panel->refusals() - refused_before;
    if (after_ms == 200) g_one_quick_ms = median(picture);
}
BENCHMARK(BM_OneConnectionSwitch)
    ->ArgNames({"after_ms"})
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    limit_allocator_arenas();  // as the program starts
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    TimingApp app(argc, argv);
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    {
        Rig rig;
        g_rig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        g_one = nullptr;
        g_one_holder.reset();
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    if (g_single_picture_ms > 0.0 && g_quick_picture_ms > 0.0)
        std::printf("channel first picture medians: switches 200 ms apart %.1f ms, single starts %.1f ms\n"
                    "first picture quick/single: %.2f\n",
                    g_quick_picture_ms, g_single_picture_ms, g_quick_picture_ms / g_single_picture_ms);
    if (g_one_single_ms > 0.0 && g_one_quick_ms > 0.0)
        std::printf("one connection per account: switches 200 ms apart %.1f ms, single starts %.1f ms\n"
                    "one connection: first picture quick/single: %.2f\n",
                    g_one_quick_ms, g_one_single_ms, g_one_quick_ms / g_one_single_ms);
    return 0;
}
