// An evening's use of the main window without a restart, on the real libVLC
// engine over a loopback panel (the unit tests' small catalogue, its films,
// episodes and channels served as short ffmpeg-made files): rounds of the
// home page, a film's details, playing it and leaving, a series opened, its
// first episode played, the next episode and leaving, live channels played
// and zapped, a search, the settings window opened and closed, and a heart
// set and taken back on a film.
//
// For each kind of action: the longest the GUI thread was held up (the call
// itself, or the longest single event handled until the action's effect is
// there and 300 ms more). Target: at most two frames (33 ms) each of play,
// leave, next episode, zap, details, search and home (the mode switches);
// the settings window and hearts are shown alongside. Then the
// process's resident memory after every round; the last line compares the
// last round with the tenth: "resident after the last round/after the
// tenth: R" (target <= 1.1). The process starts as the program does
// (allocator set up first). Needs an X server (DISPLAY) and ffmpeg.
//
// Flags after Google Benchmark's: --rounds=N (20).
#include "bench_flags.h"
#include "panel_process.h"
#include "window_bench_main.h"

#include "core/i18n.h"
#include "mainwindow/player_page.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "mainwindow/details_pane.h"
#include "home/home_page.h"
#include "player/playback_controller.h"
#include "player/player_widgets.h"
#include "settings/settings_dialog.h"
#include "support/fake_panel.h"
#include "support/media_fixtures.h"
#include "support/offline.h"
#include "support/temp_app_dir.h"
#include "support/when_modal.h"
#include "ui/smooth_list.h"

#include <QElapsedTimer>
#include <QListWidgetItem>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace orvu;

namespace {

constexpr int kTimeoutMs = 20000;
constexpr double kFrames2Ms = 33.0;
int g_rounds = 20;
bench::TimingApp* g_app = nullptr;

struct Kind {
    double longest_ms = 0;
    double cpu_ms = 0;  // the GUI thread's CPU time in it (-1: not known)
    int count = 0;
    std::string receiver;
};

struct Evening {
    test::ScopedAppDir dir;
    QTemporaryDir media;
    test::FakePanel panel;
    std::shared_ptr<XtreamAPI> api;
    std::unique_ptr<MainWindow> win;
    int pictures = 0;
    int searches = 0;
    bool ok = false;
    std::map<std::string, Kind> kinds;
    std::vector<double> resident_mb;

    Evening() {
        const QString film = media.filePath(QStringLiteral("film.mp4"));
        const QString live = media.filePath(QStringLiteral("live.ts"));
        if (!test::make_faststart_mp4(film, 20) || !test::make_mpegts(live, 20)) return;
        panel.set_catalogue(test::small_catalogue());
        const std::string f = film.toStdString();
        for (const char* id : {"5001", "5002", "5003"}) {
            panel.add_stream_file("movie", id, "mkv", f, "video/mp4");
            panel.add_stream_file("movie", id, "mp4", f, "video/mp4");
        }
        for (const char* id : {"1000101", "1000102", "1000103", "1000201", "1000202", "1000203"}) {
            panel.add_stream_file("series", id, "mkv", f, "video/mp4");
            panel.add_stream_file("series", id, "mp4", f, "video/mp4");
        }
        for (const char* id : {"101", "102", "201"})
            panel.add_stream_file("live", id, "ts", live.toStdString(), "video/mp2t");
        bench::open_main_window(panel.base_url(), api, win);
        if (!bench::pump_until([&] { return win->home_page() && win->home_page()->background_idle(); }, 60000))
            return;
        QObject::connect(win->search(), &SearchPanel::search_completed, [this] { ++searches; });
        // A first film, not counted, makes the player and its controller.
        double_click({{"type", "vod"}, {"id", 5003}, {"name", "Film"}, {"ext", "mp4"}});
        if (!bench::pump_until([&] { return win->player()->controller() != nullptr; }, kTimeoutMs)) return;
        QObject::connect(win->player()->controller(), &PlaybackController::first_picture, [this] { ++pictures; });
        if (!bench::pump_until([&] { return pictures > 0 || win->player()->stream_loaded(); }, kTimeoutMs)) return;
        bench::dwell(1000);
        win->player()->exit_player_to_browse();
        bench::dwell(500);
        ok = true;
    }

    // Runs |act| and the event loop until |done| and 300 ms more; the
    // longest GUI-thread block of it counts for |kind|.
    // |call_ms|, when given, is what of the call counts (a call that runs a
    // modal window's loop counts only up to the window's showing).
    bool measure(const char* kind, const std::function<void()>& act, const std::function<bool()>& done,
                 const double* modal_open_ms = nullptr, const double* modal_open_cpu_ms = nullptr) {
        g_app->longest_ms = 0;
        g_app->longest_cpu_ms = 0;
        QElapsedTimer t;
        t.start();
        const double cpu_start = bench::TimingApp::thread_cpu_ms();
        const double delay_start = bench::TimingApp::thread_run_delay_ms();
        act();
        const double call_delay_ms = bench::TimingApp::thread_run_delay_ms() - delay_start;
        const double call_ms = modal_open_ms ? *modal_open_ms : t.nsecsElapsed() / 1e6;
        const double call_cpu_ms = bench::TimingApp::thread_cpu_ms() - cpu_start;
        const bool reached = bench::pump_until(done, kTimeoutMs);
        bench::dwell(300);
        Kind& k = kinds[kind];
        const bool in_call = call_ms >= g_app->longest_ms;
        const double ms = in_call ? call_ms : g_app->longest_ms;
        const double cpu = in_call ? (modal_open_cpu_ms ? *modal_open_cpu_ms : call_cpu_ms) : g_app->longest_cpu_ms;
        if (ms > k.longest_ms) {
            k.longest_ms = ms;
            k.cpu_ms = cpu;
            k.receiver = in_call ? std::string("the call") : g_app->longest_receiver;
        }
        ++k.count;
        if (ms > kFrames2Ms)
            std::printf("  %s: %.1f ms (%.1f ms of it on the CPU%s) in %s\n", kind, ms, cpu,
                        in_call ? (", " + std::to_string(int(call_delay_ms + 0.5)) + " ms kept off it by the scheduler")
                                      .c_str()
                                : "",
                        in_call ? "the call" : g_app->longest_receiver);
        if (!reached) std::printf("  %s: its effect did not come within %d s\n", kind, kTimeoutMs / 1000);
        return reached;
    }

    void double_click(const ordered_json& record) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(record));
        win->on_item_double_clicked(&row);
    }
    void click(const ordered_json& record) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(record));
        win->on_item_clicked(&row);
    }
    bool in_player() const { return win->main_stack_for_tests()->currentWidget() == win->player()->video_page(); }
    bool grid_filled() const { return win->grid()->card_list()->count() > 0; }

    bool play(const char* kind, const std::function<void()>& act) {
        const int p = pictures;
        return measure(kind, act, [&] { return pictures > p; });
    }
    bool leave() {
        return measure("leave", [&] { win->player()->exit_player_to_browse(); }, [&] { return !in_player(); });
    }
    bool mode(const char* key) {
        return measure("home", [&] { win->switch_mode(QString::fromLatin1(key)); },
                       [&] { return std::strcmp(key, "home") == 0 || grid_filled(); });
    }

    bool round(int n) {
        const ordered_json film{{"type", "vod"}, {"id", 5001 + n % 3}, {"name", "Film"}, {"ext", "mp4"}};
        bool fine = mode("home");
        fine = mode("vod") && fine;
        fine = measure("details", [&] { click(film); }, [&] {
                           return win->details()->details_cached(
                                      {QStringLiteral("vod"), QString::number(5001 + n % 3)}) > 0;
                       }) && fine;
        fine = play("play", [&] { double_click(film); }) && fine;
        bench::dwell(1000);
        fine = leave() && fine;

        fine = mode("series") && fine;
        fine = measure("details", [&] { double_click({{"type", "series"}, {"id", 7001}, {"name", "Uzak Şehir"}}); },
                       [&] { return win->seasons()->series_view_active() && !win->seasons()->episodes().empty(); }) &&
               fine;
        // The first season's last episode from the season view: the next
        // one is the second season's first, and leaving the player then
        // brings the second season's cards.
        ordered_json last_of_first;
        const ordered_json& lists = win->seasons()->episodes();
        if (lists.is_object() && !lists.empty() && lists.begin()->is_array() && !lists.begin()->empty())
            last_of_first = lists.begin()->back();
        fine = play("play", [&] { double_click(last_of_first); }) && fine;
        bench::pump_until([&] { return win->player()->controls().next_ep_btn->isEnabled(); }, kTimeoutMs);
        bench::dwell(1000);
        fine = play("next episode", [&] { win->player()->play_next_episode(); }) && fine;
        bench::dwell(1500);
        fine = leave() && fine;
        win->seasons()->back_to_series_list();

        fine = mode("live") && fine;
        const char* channels[] = {"101", "102", "201"};
        fine = play("play", [&] { double_click({{"type", "live"}, {"id", 101}, {"name", "TRT Spor HD"}}); }) && fine;
        for (int z = 1; z <= 4; ++z) {
            bench::dwell(400);
            const char* id = channels[z % 3];
            fine = play("zap", [&] { double_click({{"type", "live"}, {"id", std::atoi(id)}, {"name", "Kanal"}}); }) &&
                   fine;
        }
        bench::dwell(800);
        fine = leave() && fine;

        const int s = searches;
        fine = measure("search", [&] {
                   win->switch_mode(QStringLiteral("search"));
                   win->search()->popular_search_clicked_for_tests(n % 2 ? QStringLiteral("kara")
                                                                         : QString::fromUtf8("Yıldız"));
               }, [&] { return searches > s; }) && fine;

        bool closed = false;
        double open_ms = 0;
        double open_cpu_ms = 0;
        QElapsedTimer opening;
        measure("settings", [&] {
            opening.start();
            const double cpu_start = bench::TimingApp::thread_cpu_ms();
            test::when_modal<ModernSettingsDialog>([&, cpu_start](ModernSettingsDialog* d) {
                open_ms = opening.nsecsElapsed() / 1e6;
                open_cpu_ms = bench::TimingApp::thread_cpu_ms() - cpu_start;
                QTimer::singleShot(300, d, [d, &closed] {
                    d->reject();
                    closed = true;
                });
            });
            win->open_settings_dialog();
        }, [&] { return closed; }, &open_ms, &open_cpu_ms);

        const ordered_json heart{{"type", "vod"}, {"id", "5002"}, {"name", "Hızlı Takip"}, {"ext", "mp4"}};
        fine = mode("vod") && fine;
        measure("hearts", [&] { win->card_toggle_favorite(QVariant::fromValue(heart), nullptr); }, [] { return true; });
        measure("hearts", [&] { win->card_toggle_favorite(QVariant::fromValue(heart), nullptr); }, [] { return true; });
        return fine;
    }
};

double g_ratio = 0;

void BM_Evening(benchmark::State& state) {
    for (auto _ : state) {
        Evening e;
        if (!e.ok) {
            state.SkipWithError("no ffmpeg, X server or window");
            return;
        }
        for (int n = 1; n <= g_rounds; ++n) {
            const bool fine = e.round(n);
            bench::dwell(1000);
            e.resident_mb.push_back(double(bench::current_rss_kb()) / 1024.0);
            std::printf("round %2d: %7.1f MB resident%s\n", n, e.resident_mb.back(), fine ? "" : " (a step failed)");
            std::fflush(stdout);
        }
        std::printf("longest GUI-thread block per kind of action (target <= 33 ms; settings and hearts shown "
                    "alongside):\n");
        double worst = 0;
        for (const auto& [name, k] : e.kinds) {
            const bool counted = name != "settings" && name != "hearts";
            std::printf("  %-13s %7.1f ms (%5.1f ms on the CPU) over %3d (longest in %s)%s\n", name.c_str(),
                        k.longest_ms, k.cpu_ms, k.count, k.receiver.c_str(), counted ? "" : " [not in the figure]");
            if (counted) worst = std::max(worst, k.longest_ms);
        }
        std::printf("longest block of any action/33 ms: %.2f\n", worst / kFrames2Ms);
        if (e.resident_mb.size() >= 10) g_ratio = e.resident_mb.back() / e.resident_mb[9];
        state.counters["tenth_MB"] = e.resident_mb.size() >= 10 ? e.resident_mb[9] : 0;
        state.counters["last_MB"] = e.resident_mb.back();
        e.win->player()->stop_playback();
        e.win->hide();
    }
}
BENCHMARK(BM_Evening)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    test::keep_off_the_network();
    bench::read_flag(argc, argv, "rounds", &g_rounds);
    return bench::run_window_benchmarks(argc, argv, g_app, [] {
        if (g_ratio > 0) std::printf("resident after the last round/after the tenth: %.2f\n", g_ratio);
    });
}
