// The in-category filter of the browse page on a category of 100,000 films
// in the main window over a loopback panel, sorted by name (not the panel's
// order). A word is typed into the in-category box one key at a time, each
// key 400 ms after the one before (the result of the key before is on the
// grid by then); for each key: the longest time the GUI thread was held up,
// the key's own call or the longest single event handled in those 400 ms.
// Reported: the longest over all keys and the mean of the keys' longest.
// Target: under 16 ms (one frame); the last line gives the longest over it:
// "longest block per key/16 ms: R". Needs an X server (DISPLAY).
//
// The window is driven through its widgets by object name only (the browse
// page's CardList, CatSearchInput and SortCombo, the category panel's
// CatList), so the same program measures any version of the window.
#include "window_bench_main.h"

#include "core/api.h"
#include "home/home_page.h"
#include "mainwindow/main_window.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace orvu;

namespace {

bench::TimingApp* g_app = nullptr;
constexpr int kTimeoutMs = 120000;
constexpr int kItems = 100000;
constexpr int kKeyGapMs = 400;

bool verbose() { return qEnvironmentVariableIsSet("ORVU_BENCH_VERBOSE"); }

bool pump_until(const std::function<bool()>& done, const char* what) {
    const bool ok = bench::pump_until(done, kTimeoutMs);
    if (!ok || verbose()) std::fprintf(stderr, "%s: %s\n", what, ok ? "done" : "timed out");
    return ok;
}

void pump_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

template <class T>
T* named(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

struct Window {
    test::ScopedAppDir dir;
    test::FakePanel panel;
    std::shared_ptr<XtreamAPI> api;
    std::unique_ptr<MainWindow> win;
    QListWidget* categories = nullptr;
    QListWidget* cards = nullptr;
    QLineEdit* filter = nullptr;
    QComboBox* sort = nullptr;

    Window() {
        test::PanelCatalogue catalogue = test::small_catalogue();
        for (int i = 0; i < kItems; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Film %06d", i);
            catalogue.vod_streams.push_back(
                {{"name", name}, {"stream_id", 1000000 + i}, {"category_id", "12"}, {"rating", "7.1"}});
        }
        panel.set_catalogue(catalogue);
        bench::open_main_window(panel.base_url(), api, win);
        QWidget* browse = named<QWidget>(win.get(), "BrowsePage");
        categories = named<QListWidget>(named<QWidget>(win.get(), "CatPanel"), "CatList");
        cards = named<QListWidget>(browse, "CardList");
        filter = named<QLineEdit>(browse, "CatSearchInput");
        sort = named<QComboBox>(browse, "SortCombo");
        pump_until([&] { return win->home_page() && win->home_page()->background_idle(); }, "home page");
        win->switch_mode(QStringLiteral("vod"));
        // The category of 100,000 films, from the whole-catalogue index.
        QListWidgetItem* big = nullptr;
        pump_until([&] {
            for (int i = 0; i < categories->count(); ++i)
                if (categories->item(i)->data(Qt::UserRole).toString() == QLatin1String("12") &&
                    categories->item(i)->data(Qt::UserRole + 1).toInt() >= kItems)
                    big = categories->item(i);
            return big != nullptr;
        }, "the category of 100,000");
        categories->setCurrentItem(big);
        Q_EMIT categories->itemClicked(big);
        pump_until([&] { return cards->count() > 0; }, "its cards");
        sort->setCurrentIndex(sort->findData(QStringLiteral("name_desc")));
        pump_for(1500);  // the first card's own details come and go
    }
    ~Window() {
        win->hide();
        win.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
    }

    // Types |word| key by key; the longest block of any key and the mean of
    // the keys' longest blocks.
    std::pair<double, double> type(const char* word) {
        double longest = 0.0, sum = 0.0;
        int keys = 0;
        for (const char* c = word; *c; ++c) {
            g_app->longest_ms = 0.0;
            QElapsedTimer t;
            t.start();
            QTest::keyClick(filter, *c);
            const double call_ms = t.nsecsElapsed() / 1e6;
            pump_for(kKeyGapMs);
            const double ms = std::max(call_ms, g_app->longest_ms);
            if (verbose())
                std::fprintf(stderr, "key '%c': call %.1f ms, longest event %.1f ms (type %d to %s), %d cards\n", *c,
                             call_ms, g_app->longest_ms, g_app->longest_event, g_app->longest_receiver, cards->count());
            longest = std::max(longest, ms);
            sum += ms;
            ++keys;
        }
        return {longest, keys ? sum / keys : 0.0};
    }
};

double g_key_longest_ms = -1.0;  // for the last line

void BM_InCategoryFilterKeystrokes(benchmark::State& state) {
    double longest = 0.0, mean = 0.0;
    bool filtered = true;
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        const auto [l, m] = w.type("film 01234");
        pump_until([&] { return w.cards->count() == 10; }, "filtered");  // "Film 012340".."Film 012349"
        filtered = filtered && w.cards->count() == 10;
        w.filter->clear();
        pump_for(kKeyGapMs);
        longest = std::max(longest, l);
        mean = std::max(mean, m);
    }
    if (!filtered) state.SkipWithError("the filter did not reach the grid");
    state.counters["items"] = kItems;
    state.counters["key_longest_block_ms"] = longest;
    state.counters["key_mean_block_ms"] = mean;
    if (filtered) g_key_longest_ms = longest;
}
BENCHMARK(BM_InCategoryFilterKeystrokes)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_window_benchmarks(argc, argv, g_app, [] {
        if (g_key_longest_ms >= 0) std::printf("longest block per key/16 ms: %.2f\n", g_key_longest_ms / 16.0);
    });
}
