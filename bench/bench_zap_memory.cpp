// Resident memory after an evening of zapping, on the real libVLC engine:
// one loopback live channel plays, then 1,000 quick switches between
// loopback channels like those of the demo panel (854 x 480 H.264 with AAC
// in MPEG-TS, made by ffmpeg with the demo's own arguments), each about
// 175 ms after the one before, as a viewer holding the channel key does.
// Ten seconds after the first channel's picture and after every 200
// switches (a channel playing, the event loop running) the process's
// resident memory, threads and open descriptors are read; the last line
// compares the end with the start: "resident after 1000 switches/after the
// first: R". The process starts as the program does (allocator set up
// first, see platform/memory.h). Needs an X server (DISPLAY); audio goes to
// libVLC's dummy output.
//
// Flags after Google Benchmark's: --switches=N (1000), --apart-ms=N (175),
// --settle-ms=N (10000), for quick looks.
#include "bench_flags.h"
#include "panel_process.h"
#include "player_bench_rig.h"

#include "core/file_writer.h"
#include "platform/memory.h"
#include "demo_media.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

using namespace orvu;

namespace {

constexpr int kChannels = 4;
constexpr int kTimeoutMs = 10000;
int g_switches = 1000;
int g_apart_ms = 175;
int g_settle_ms = 10000;

ordered_json channel(int i) {
    return {{"type", "live"}, {"id", 2001 + i}, {"name", "Kanal " + std::to_string(i + 1)}};
}

// Threads of this process.
long thread_count() {
    long n = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Threads:", 8) == 0) n = std::strtol(line + 8, nullptr, 10);
        std::fclose(f);
    }
    return n;
}

// Open descriptors of this process.
long descriptor_count() {
    long n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        --n;  // the one opendir holds
    }
    return n;
}

struct Sample {
    int switches = 0;
    double resident_mb = 0.0;
    long threads = 0;
    long descriptors = 0;
};

Sample sample(int switches) {
    return {switches, double(bench::current_rss_kb()) / 1024.0, thread_count(), descriptor_count()};
}

struct Rig : bench::PlayerBenchRig {
    int pictures = 0;
    bool ok = false;

    Rig() {
        const QString live = media.filePath(QStringLiteral("live.ts"));
        QProcess ff;
        ff.setProcessChannelMode(QProcess::MergedChannels);
        ff.start(QStringLiteral("ffmpeg"), demo::ffmpeg_arguments(demo::MEDIA_LIVE, 30, live));
        if (!ff.waitForFinished(180000) || ff.exitCode() != 0 || QFileInfo(live).size() == 0) return;
        make_panel();
        for (int i = 0; i < kChannels; ++i)
            panel->add_stream_file("live", std::to_string(2001 + i), "ts", live.toStdString(), "video/mp2t");
        if (!start_player()) return;
        host->history->set_writer(&shared_file_writer());
        QObject::connect(controller.get(), &PlaybackController::first_picture, [this] { ++pictures; });
        ok = true;
    }

    // Asks for |item| and waits for its first picture.
    bool play_and_show(const ordered_json& item) {
        const int p = pictures;
        host->item = item;
        controller->play_current_item();
        return bench::pump_until([&] { return pictures > p; }, kTimeoutMs);
    }
};

Rig* g_rig = nullptr;
double g_ratio = 0.0;

void BM_ZapMemory(benchmark::State& state) {
    if (!g_rig || !g_rig->ok) {
        state.SkipWithError("no engine, X server or ffmpeg");
        return;
    }
    std::vector<Sample> samples;
    for (auto _ : state) {
        if (!g_rig->play_and_show(channel(0))) {
            state.SkipWithError("the first channel did not show a picture within 10 s");
            return;
        }
        bench::dwell(g_settle_ms);
        samples.push_back(sample(0));
        for (int i = 1; i <= g_switches; ++i) {
            g_rig->host->item = channel(i % kChannels);
            g_rig->controller->play_current_item();
            bench::dwell(g_apart_ms);
            if (i % 200 == 0 || i == g_switches) {
                // The last channel shows its picture and plays on for a while.
                if (!bench::pump_until([&] { return g_rig->engine->state() == EngineState::Playing; }, kTimeoutMs)) {
                    state.SkipWithError("a channel did not play within 10 s");
                    return;
                }
                bench::dwell(g_settle_ms);
                samples.push_back(sample(i));
            }
        }
        g_rig->controller->stop_playback();
        bench::pump_until([&] { return !g_rig->engine->busy(); }, kTimeoutMs);
    }
    for (const Sample& s : samples)
        std::printf("after %4d switches: %7.1f MB resident, %3ld threads, %3ld descriptors\n", s.switches,
                    s.resident_mb, s.threads, s.descriptors);
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    g_ratio = last.resident_mb / first.resident_mb;
    state.counters["first_MB"] = first.resident_mb;
    state.counters["last_MB"] = last.resident_mb;
    state.counters["threads"] = double(last.threads);
    state.counters["fds"] = double(last.descriptors);
    state.counters["switches"] = double(last.switches);
    state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_ZapMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    limit_allocator_arenas();
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::read_flag(argc, argv, "switches", &g_switches);
    bench::read_flag(argc, argv, "apart-ms", &g_apart_ms);
    bench::read_flag(argc, argv, "settle-ms", &g_settle_ms);
    {
        Rig rig;
        g_rig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    if (g_ratio > 0.0) std::printf("resident after %d switches/after the first: %.2f\n", g_switches, g_ratio);
    return 0;
}
