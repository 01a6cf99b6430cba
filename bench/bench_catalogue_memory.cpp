// Memory of a whole catalogue held by the program: 60,000 channels, 20,000
// films and 20,000 series served by the fake panel (in a child process, so
// that its memory does not count), fetched through XtreamAPI the way a
// sign-in does: the three whole-catalogue index jobs on the process-wide pool
// and the home page's two feeds on a pool of three, all at once. The indexes
// are then stored in a CatalogueCache (as the main window does) and the feed
// results kept (as the home page does). The allocator's pools are capped as
// the program caps them.
//
// Printed: the answers' bytes, the wall time of the road (first pass, and the
// median of further passes, each building everything afresh), the resident
// memory before and after the first pass and, last, the growth over the
// answers' bytes (target <= 2).
#include "core/api.h"
#include "core/settings_manager.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/home_feeds.h"
#include "platform/memory.h"
#include "panel_process.h"
#include "support/temp_app_dir.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <unistd.h>

using namespace orvu;

namespace {

constexpr int kLive = 60000, kVod = 20000, kSeries = 20000;
const char* const kUser = "bench";
const char* const kPass = "b3nch/pass";

using bench::Clock;
using bench::ms_since;

using bench::current_rss_kb;

// What a signed-in program keeps of the catalogue.
struct Held {
    std::unique_ptr<CatalogueCache> cache = std::make_unique<CatalogueCache>();
    home::FilmFeed films;
    home::SeriesFeed series;
    size_t items = 0;
};

// One sign-in's catalogue work: three index jobs and two feed jobs at once.
Held build(XtreamAPI& api, QThreadPool& home_pool) {
    home::HomeFeeds feeds;
    std::vector<std::future<ModeIndex>> indexes;
    for (const char* mode : {"vod", "series", "live"}) {
        auto job = std::make_shared<std::packaged_task<ModeIndex()>>(
            [&api, mode] { return run_mode_index(api, QString::fromLatin1(mode)); });
        indexes.push_back(job->get_future());
        QThreadPool::globalInstance()->start([job] { (*job)(); });
    }
    auto film_job = std::make_shared<std::packaged_task<home::FilmFeed()>>([&] { return feeds.fetch_vod_items(api); });
    auto series_job =
        std::make_shared<std::packaged_task<home::SeriesFeed()>>([&] { return feeds.fetch_series_items(api); });
    std::future<home::FilmFeed> film_result = film_job->get_future();
    std::future<home::SeriesFeed> series_result = series_job->get_future();
    home_pool.start([film_job] { (*film_job)(); });
    home_pool.start([series_job] { (*series_job)(); });

    Held held;
    for (auto& f : indexes) {
        const ModeIndex idx = f.get();
        held.items += idx.all ? idx.all->size() : 0;
        held.cache->apply_index(idx);
    }
    held.films = film_result.get();
    held.series = series_result.get();
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    limit_allocator_arenas();  // as the program does first thing
    bench::PanelProcess panel(kUser, kPass, kLive, kVod, kSeries, 2024);
    if (!panel.ok()) {
        std::fprintf(stderr, "cannot start the fake panel\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    test::ScopedAppDir dir;
    SettingsManager::instance();
    QTemporaryDir cache_dir;
    const QString cache_file = cache_dir.filePath("cache_data.json");
    XtreamAPI api(QString::fromStdString(panel.base_url()), QString::fromUtf8(kUser), QString::fromUtf8(kPass),
                  ProviderCache::Paths{{cache_file}, cache_file});
    QThreadPool home_pool;
    home_pool.setMaxThreadCount(3);
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));

    // Warm-up: connections, threads and the categories, as before the first view.
    for (const char* mode : {"vod", "series", "live"}) fetch_categories(api, QString::fromLatin1(mode));
    (void)api.get_vod_categories();

    const long rss_before = current_rss_kb();
    const auto t0 = Clock::now();
    Held held = build(api, home_pool);
    const double first_ms = ms_since(t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rss_after = current_rss_kb();
    size_t held_bytes = 0;
    for (const char* mode : {"vod", "series", "live"}) {
        const ItemList l = held.cache->all_items(QString::fromLatin1(mode));
        if (l) held_bytes += l->memory_bytes();
    }

    std::vector<double> times;
    for (int i = 0; i < 4; ++i) {
        const auto t = Clock::now();
        Held again = build(api, home_pool);
        times.push_back(ms_since(t));
    }
    std::sort(times.begin(), times.end());

    const double bytes = double(panel.answer_bytes());
    const double growth = double(rss_after - rss_before) * 1024.0;
    std::printf("catalogue: %zu records (%d live, %d films, %d series), answers %.1f MB\n", held.items, kLive, kVod,
                kSeries, bytes / 1e6);
    std::printf("  home feeds: %zu films, %zu series (\"%s\")\n", held.films.items.size(), held.series.items.size(),
                held.series.title.toUtf8().constData());
    std::printf("  index + feeds, fetch to stored: first %.0f ms, median of %zu more %.0f ms\n", first_ms,
                times.size(), times[times.size() / 2]);
    std::printf("  stored items of the three whole lists: %.1f MB\n", held_bytes / 1048576.0);
    std::printf("  resident: %.1f MB before, %.1f MB after; growth %.1f MB\n", rss_before / 1024.0,
                rss_after / 1024.0, growth / 1048576.0);
    std::printf("memory growth/answer bytes: %.2f\n", growth / bytes);
    std::fflush(stdout);
    return 0;
}
