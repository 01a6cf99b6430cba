// The offline cache's save against the GUI thread: a cache of 40 lists of
// 1 MB (40 MB on disk) in a provider client; each round a worker stores one
// more list, which starts a save of the whole file, and while that save runs
// the main thread asks the cache what the connection popover and the details
// pane ask (get_cache_info, the time stamp, the category tree) as fast as it
// can, and a second worker stores the next category's list, as a browse
// does. Printed per round: the save's time (store to file written), the
// longest single call on the main thread and the longest store on the
// worker. Target: the longest main-thread call at most one frame (16 ms);
// the last line gives the worst round over it:
// "longest GUI wait on the cache/16 ms: R".
#include "core/api.h"
#include "core/panel_records.h"
#include "panel_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace orvu;

namespace {

constexpr int kLists = 40;
constexpr int kRecordsPerList = 4000;  // ~260 bytes each: ~1 MB a list
constexpr int kRounds = 8;
constexpr double kFrameMs = 16.0;

using bench::Clock;
using bench::ms_since;

std::shared_ptr<const PanelList> film_list(int category, int version) {
    std::string text = "[";
    for (int i = 0; i < kRecordsPerList; ++i) {
        const int id = category * kRecordsPerList + i;
        if (i) text.push_back(',');
        text += "{\"num\":" + std::to_string(id) + ",\"name\":\"Film " + std::to_string(id) + " v" +
                std::to_string(version) +
                " - Uzun Bir Başlık\",\"stream_type\":\"movie\",\"stream_id\":" + std::to_string(id) +
                ",\"stream_icon\":\"http://127.0.0.1:1/p/" + std::to_string(id) +
                ".jpg\",\"rating\":\"7.1\",\"rating_5based\":3.55,\"added\":\"1700000000\",\"category_id\":\"" +
                std::to_string(category) + "\",\"container_extension\":\"mkv\",\"custom_sid\":\"\",\"direct_source\":\"\"}";
    }
    text.push_back(']');
    return parse_panel_answer(text).list;
}

struct Round {
    double save_ms = 0;
    double longest_call_ms = 0;
    double longest_store_ms = 0;
    long calls = 0;
};

Round one_round(XtreamAPI& api, int round) {
    ProviderCache& cache = api.cache();
    Round r;
    const int before = cache.writes_for_tests();
    auto list = film_list(round % kLists, round + 1);
    auto next = film_list((round + 1) % kLists, round + 1);
    const Clock::time_point start = Clock::now();
    std::atomic<bool> saved{false};
    std::thread store([&] { cache.store_streams("vod_" + std::to_string(round % kLists), list); });
    std::thread browse([&] {
        // The next category arrives while the save is under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::time_point t = Clock::now();
        cache.store_streams("vod_" + std::to_string((round + 1) % kLists), next);
        r.longest_store_ms = ms_since(t);
    });
    while (!saved) {
        const Clock::time_point t = Clock::now();
        const CacheInfo info = api.get_cache_info();
        const QString stamp = api.cache_timestamp();
        const ordered_json tree = api.cached_categories_tree();
        benchmark::DoNotOptimize(info.stream_count + stamp.size() + static_cast<long long>(tree.size()));
        r.longest_call_ms = std::max(r.longest_call_ms, ms_since(t));
        ++r.calls;
        if (cache.writes_for_tests() > before) {
            if (r.save_ms == 0) r.save_ms = ms_since(start);
            saved = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    store.join();
    browse.join();
    cache.wait_for_saves();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("cache_data.json");
    XtreamAPI api("http://127.0.0.1:1", "user", "pass", ProviderCache::Paths{{path}, path});
    api.cache().store_categories("vod", ordered_json::parse(R"([{"category_id":"0","category_name":"Filmler"}])"));
    for (int k = 0; k < kLists; ++k) api.cache().store_streams("vod_" + std::to_string(k), film_list(k, 0));
    api.cache().wait_for_saves();
    std::printf("cache file: %.1f MB in %d lists\n", QFileInfo(path).size() / 1e6, kLists);

    double worst = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Round r = one_round(api, round);
        std::printf("round %d: save %.0f ms; longest main-thread call %.2f ms over %ld calls; "
                    "longest store on a worker %.2f ms\n",
                    round + 1, r.save_ms, r.longest_call_ms, r.calls, r.longest_store_ms);
        worst = std::max(worst, r.longest_call_ms);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_SaveOf40MB", [&api](benchmark::State& state) {
        for (auto _ : state) {
            api.cache().store_streams("vod_0", film_list(0, 99));
            api.cache().wait_for_saves();
        }
    })->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("longest GUI wait on the cache/16 ms: %.2f\n", worst / kFrameMs);
    return 0;
}
