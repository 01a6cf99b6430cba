// Whole-catalogue loading: 60,000 channels, 20,000 films and 20,000 series
// served by the fake panel (in a child process, so that its memory does not
// count), fetched through XtreamAPI, read into compact records, and the search
// key (_normalize_text) computed for every name.
//
// Figures printed before the benchmarks:
//   answer bytes, wall time of the whole road, time after the bytes arrived
//   (parse + search keys), and the peak memory growth (getrusage) against
//   the answers' byte size. Targets: <= 300 ms after the bytes arrive,
//   <= 3x the answers' size in memory. The last line gives the first of them
//   over its target: "parse and search keys/300 ms: R".
#include "core/api.h"
#include "core/http_client.h"
#include "core/item_text.h"
#include "core/panel_records.h"
#include "panel_process.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvu;

namespace {

constexpr int kLive = 60000, kVod = 20000, kSeries = 20000;
const char* const kUser = "bench";
const char* const kPass = "b3nch/pass";
const char* const kActions[] = {"get_live_streams", "get_vod_streams", "get_series"};

std::string g_base_url;
QTemporaryDir* g_dir = nullptr;

using bench::Clock;
using bench::ms_since;

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

using bench::current_rss_kb;

std::unique_ptr<XtreamAPI> make_api() {
    const QString cache = g_dir->filePath("cache_data.json");
    return std::make_unique<XtreamAPI>(QString::fromStdString(g_base_url), QString::fromUtf8(kUser),
                                       QString::fromUtf8(kPass), ProviderCache::Paths{{cache}, cache});
}

// The panel's answer to |action|, read whole (no body cap).
HttpRequest panel_request(const char* action) {
    HttpRequest r;
    r.url = g_base_url + "/player_api.php";
    r.query = {{"username", kUser}, {"password", kPass}, {"action", action}};
    r.max_body_bytes = 0;
    return r;
}

size_t normalize_all(const PanelList& list, std::vector<QString>& keys) {
    for (PanelRecord r : list) keys.push_back(_normalize_text(r.qtext("name")));
    return list.size();
}

// After the bytes arrived, for the last line.
double g_after_bytes_ms = -1.0;

// One measured pass of the whole road, printed once.
void report_figures() {
    const long rss_before = current_rss_kb();
    const long peak_before = peak_rss_kb();
    auto api = make_api();

    const auto t0 = Clock::now();
    const ItemFetch live = api->fetch_live_streams();
    const ItemFetch vod = api->fetch_vod_streams();
    const ItemFetch series = api->fetch_series();
    const double fetch_ms = ms_since(t0);
    const auto t1 = Clock::now();
    std::vector<QString> keys;
    keys.reserve(kLive + kVod + kSeries);
    size_t n = normalize_all(*live.items, keys) + normalize_all(*vod.items, keys) + normalize_all(*series.items, keys);
    const double norm_ms = ms_since(t1);
    const double total_ms = ms_since(t0);
    const long peak_after = peak_rss_kb();
    const long growth_kb = peak_after - std::max(peak_before, rss_before);
    const size_t held = live.items->memory_bytes() + vod.items->memory_bytes() + series.items->memory_bytes();

    // Afterwards (so that it does not raise the peak measured above): bytes through the client alone (the network part).
    HttpClient http;
    size_t bytes = 0;
    double net_ms = 0;
    for (const char* a : kActions) {
        const auto t = Clock::now();
        const HttpResponse res = http.get(panel_request(a));
        net_ms += ms_since(t);
        bytes += res.body.size();
    }

    // Parse alone, on bytes already in memory.
    std::vector<std::string> bodies;
    for (const char* a : kActions) {
        bodies.push_back(http.get(panel_request(a)).body);
    }
    const auto t2 = Clock::now();
    size_t parsed = 0;
    std::vector<QString> keys2;
    keys2.reserve(n);
    for (std::string& b : bodies) {
        PanelAnswer a = parse_panel_answer(std::move(b));
        parsed += normalize_all(*a.list, keys2);
    }
    const double after_bytes_ms = ms_since(t2);
    g_after_bytes_ms = after_bytes_ms;

    std::printf("catalogue: %zu records (%d live, %d films, %d series), answers %.1f MB\n", n, kLive, kVod, kSeries,
                bytes / 1e6);
    std::printf("  transfer of the three answers alone: %.0f ms\n", net_ms);
    std::printf("  XtreamAPI fetch + parse of the three answers: %.0f ms; search keys: %.0f ms; whole road %.0f ms\n",
                fetch_ms, norm_ms, total_ms);
    std::printf("  after the bytes arrived (parse + search keys of %zu records): %.0f ms (target <= 300 ms)\n", parsed,
                after_bytes_ms);
    std::printf("  records held: %.1f MB; peak memory growth (getrusage): %.1f MB = %.2fx the answers (target <= 3x)\n",
                held / 1e6, growth_kb / 1024.0, (growth_kb * 1024.0) / static_cast<double>(bytes));
    std::fflush(stdout);
}

void BM_FetchWholeCatalogue(benchmark::State& state) {
    auto api = make_api();
    for (auto _ : state) {
        const ItemFetch live = api->fetch_live_streams();
        const ItemFetch vod = api->fetch_vod_streams();
        const ItemFetch series = api->fetch_series();
        std::vector<QString> keys;
        keys.reserve(kLive + kVod + kSeries);
        normalize_all(*live.items, keys);
        normalize_all(*vod.items, keys);
        normalize_all(*series.items, keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["records"] = kLive + kVod + kSeries;
}
BENCHMARK(BM_FetchWholeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParseAndKeysAfterBytes(benchmark::State& state) {
    HttpClient http;
    std::vector<std::string> bodies;
    size_t bytes = 0;
    for (const char* a : kActions) {
        bodies.push_back(http.get(panel_request(a)).body);
        bytes += bodies.back().size();
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copies;
        for (const auto& b : bodies) {
            std::string c;
            c.reserve(b.size() + 64);
            c.append(b);
            copies.push_back(std::move(c));
        }
        state.ResumeTiming();
        std::vector<QString> keys;
        keys.reserve(kLive + kVod + kSeries);
        for (std::string& c : copies) {
            PanelAnswer a = parse_panel_answer(std::move(c));
            normalize_all(*a.list, keys);
        }
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseAndKeysAfterBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    bench::PanelProcess panel(kUser, kPass, kLive, kVod, kSeries, 2024);
    if (!panel.ok()) {
        std::fprintf(stderr, "cannot start the fake panel\n");
        return 1;
    }
    g_base_url = panel.base_url();
    QTemporaryDir dir;
    g_dir = &dir;
    report_figures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The last line: parse and search keys after the bytes arrived, over the 300 ms target.
    if (g_after_bytes_ms >= 0) std::printf("parse and search keys/300 ms: %.2f\n", g_after_bytes_ms / 300.0);
    return 0;
}
