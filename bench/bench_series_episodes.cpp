// A series of 10,000 episodes (10 seasons of 1,000, half of them given as
// maps) in the main window over a loopback panel. Three steps, each on a new
// window: selecting the series card (its details and episode lists arrive),
// then opening it (the season view of 1,000 cards), and opening it without
// selecting it first (answer, lists and season view in one go). For each
// step: the longest time the GUI thread was held up, the click call itself or
// the longest single event handled until the step is done and 300 ms more.
// Target: at most 100 ms each; the last line gives the worst of all steps
// over it: "longest GUI block/100 ms: R". Needs an X server (DISPLAY).
#include "window_bench_main.h"

#include "core/api.h"
#include "core/background_task.h"
#include "home/home_page.h"
#include "mainwindow/main_window.h"
#include "support/big_series.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"
#include "ui/smooth_list.h"

#include <QElapsedTimer>
#include <QListWidgetItem>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace orvu;

namespace {

bench::TimingApp* g_app = nullptr;
struct Window;
Window* g_window = nullptr;
constexpr int kTimeoutMs = 60000;

const ordered_json kSeries = {{"type", "series"}, {"id", "7002"}, {"name", test::BIG_SERIES_NAME}};

bool pump_until(const std::function<bool()>& done) { return bench::pump_until(done, kTimeoutMs); }

void pump_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Window {
    test::ScopedAppDir dir;
    test::FakePanel panel;
    std::shared_ptr<XtreamAPI> api;
    std::unique_ptr<MainWindow> win;

    Window() {
        g_window = this;
        test::PanelCatalogue catalogue = test::small_catalogue();
        catalogue.series_info["7002"] = test::big_series_reply(10, 1000);
        panel.set_catalogue(catalogue);
        bench::open_main_window(panel.base_url(), api, win);
        pump_until([&] { return win->home_page() && win->home_page()->background_idle(); });
        // The browse page of the series, as after a click on its sidebar button.
        win->switch_mode(QStringLiteral("series"));
        pump_until([&] { return win->grid()->card_list() && win->grid()->card_list()->count() > 0; });
        pump_for(1500);  // the first card's own details come and go
    }
    ~Window() {
        g_window = nullptr;
        win->hide();
        win.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
    }

    void click(bool twice) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(kSeries));
        if (twice)
            win->on_item_double_clicked(&row);
        else
            win->on_item_clicked(&row);
    }
    bool lists_in() const { return win->seasons()->episodes().size() == 10; }
    bool season_shown() const { return win->grid()->card_list()->count() == 1000 && win->seasons()->card_list_season() == "1"; }

    // The longest GUI block of |action| until |done| and 300 ms more; -1 on time-out.
    static double blocked_ms(const std::function<void()>& action, const std::function<bool()>& done) {
        g_app->longest_ms = 0.0;
        QElapsedTimer t;
        t.start();
        action();
        const double call_ms = t.nsecsElapsed() / 1e6;
        if (!pump_until(done)) {
            std::fprintf(stderr, "step not done: %d cards, %d seasons\n", g_window ? g_window->win->grid()->card_list()->count() : -1,
                         g_window ? int(g_window->win->seasons()->episodes().size()) : -1);
            return -1.0;
        }
        pump_for(300);
        if (qEnvironmentVariableIsSet("ORVU_BENCH_VERBOSE"))
            std::fprintf(stderr, "call %.1f ms, longest event %.1f ms (type %d to %s)\n", call_ms, g_app->longest_ms,
                         g_app->longest_event, g_app->longest_receiver);
        return std::max(call_ms, g_app->longest_ms);
    }
};

double g_worst_ms = -1.0;  // the worst step of all, for the last line

void BM_SelectThenOpen(benchmark::State& state) {
    double select = 0.0, open = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        const double s = Window::blocked_ms([&] { w.click(false); }, [&] { return w.lists_in(); });
        const double o = Window::blocked_ms([&] { w.click(true); }, [&] { return w.season_shown(); });
        if (s < 0 || o < 0) {
            state.SkipWithError("the series did not arrive");
            return;
        }
        select = std::max(select, s);
        open = std::max(open, o);
    }
    state.counters["select_longest_block_ms"] = select;
    state.counters["open_longest_block_ms"] = open;
    g_worst_ms = std::max({g_worst_ms, select, open});
}
BENCHMARK(BM_SelectThenOpen)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenDirectly(benchmark::State& state) {
    double open = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        const double o = Window::blocked_ms([&] { w.click(true); }, [&] { return w.season_shown(); });
        if (o < 0) {
            state.SkipWithError("the series did not arrive");
            return;
        }
        open = std::max(open, o);
    }
    state.counters["open_longest_block_ms"] = open;
    g_worst_ms = std::max(g_worst_ms, open);
}
BENCHMARK(BM_OpenDirectly)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_window_benchmarks(argc, argv, g_app, [] {
        if (g_worst_ms >= 0) std::printf("longest GUI block/100 ms: %.2f\n", g_worst_ms / 100.0);
    });
}
