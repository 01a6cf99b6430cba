// The whole-catalogue index of 100,000 records (60k channels, 20k films,
// 20k series) and the global search over it.
//
//   BM_BuildIndex        the three answers' bytes -> long texts cut -> records
//                        read a piece at a time into the index of stored items
//                        per category (what the three index jobs do once the
//                        bytes have arrived; run one after the other here)
//   BM_DomParseFresh     the reference: a bare simdjson DOM parse of the same
//                        bytes as a one-off parse does it, with a parser made
//                        for the answers (as the index jobs make theirs)
//   BM_DomParse          the same with one parser warmed once and reused: the
//                        parse alone, its buffers already in place
//   BM_IndexBesideParse  the three above in turn within each iteration (its
//                        time is the index's), each after the allocator's free
//                        pages went back to the system, as after every index
//                        job of the program: the figures of the last line
//   BM_IndexSteps        the same in two steps, as a list held whole is indexed
//                        (the offline copy): the answers read into their record
//                        tables, the items built from them
//   BM_PlainSearch       one plain search over the 100,000 items
//   BM_PresetSearch      one quick-genre search ("Aksiyon")
//   BM_FilterSort        the grid's filter + name sort over the 60,000 channels
//   BM_AppendBatch       one 60-card batch appended to a shown card grid and
//                        painted, pictures already in the loader's memory
//                        (downloaded once from a loopback peer): GUI-thread time
//
// The last line compares the medians of the index and of the one-off DOM
// parse, measured in turn within each iteration of BM_IndexBesideParse:
// "index/dom parse: R" (the line before it gives the ratio to the warmed
// parser too).
#include "core/item_text.h"
#include "core/panel_records.h"
#include "core/panel_text.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/grid_logic.h"
#include "platform/memory.h"
#include "support/fake_panel.h"

#include "ui/artwork_loader.h"
#include "ui/card_batch.h"
#include "ui/card_delegate.h"
#include "ui/smooth_list.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace orvu;

namespace {

struct Answers {
    std::map<QString, std::string> bytes;  // mode -> answer text
    test::PanelCatalogue catalogue;
};

const Answers& answers() {
    static const Answers a = [] {
        Answers out;
        test::FakePanel panel;
        out.catalogue = test::generate_catalogue(60000, 20000, 20000, 1);
        panel.set_catalogue(out.catalogue);
        out.bytes["live"] = panel.answer_text("get_live_streams");
        out.bytes["vod"] = panel.answer_text("get_vod_streams");
        out.bytes["series"] = panel.answer_text("get_series");
        return out;
    }();
    return a;
}

std::vector<ModeIndex> build_all() {
    std::vector<ModeIndex> out;
    for (const char* mode : {"vod", "series", "live"}) {
        PanelAnswer a = parse_panel_answer(answers().bytes.at(mode));
        out.push_back(build_mode_index(QString::fromLatin1(mode), *a.list));
    }
    return out;  // the lists' records are views into the answers' bytes: ContentItems own copies
}

CatalogueCache& filled_cache() {
    static CatalogueCache* cache = [] {
        auto* c = new CatalogueCache;
        for (const ModeIndex& idx : build_all()) c->apply_index(idx);
        c->store_categories("vod", std::make_shared<const ordered_json>(answers().catalogue.vod_categories));
        c->store_categories("series", std::make_shared<const ordered_json>(answers().catalogue.series_categories));
        c->store_categories("live", std::make_shared<const ordered_json>(answers().catalogue.live_categories));
        return c;
    }();
    return *cache;
}

// A copy of |bytes| as the HTTP client hands a body over: exact size plus the
// parser's padding.
std::string padded_copy(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    out.append(bytes);
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Wall times of the index and of the DOM parse, for the last line.
std::vector<double> g_index_ms;
std::vector<double> g_dom_ms;        // one warmed parser
std::vector<double> g_dom_fresh_ms;  // a parser made each time

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

ItemList cache_items(const char* mode) { return filled_cache().all_items(QString::fromLatin1(mode)); }

SearchSources no_sources() {
    SearchSources s;
    s.is_adult = [](const QString&) { return false; };
    return s;
}

// One global search per iteration over the filled cache.
void search_loop(benchmark::State& state, const SearchRequest& req) {
    CatalogueCache& cache = filled_cache();
    size_t found = 0;
    for (auto _ : state) {
        const SearchResults r = run_search(cache, req, no_sources());
        found = 0;
        for (const auto& [tab, list] : r) found += list->size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

}  // namespace

namespace {

// One build of the three indexes from the answers as the HTTP client hands
// them over; the wall time of the parse and index alone (the copies are made,
// and the answers and indexes let go, outside it).
double timed_index(size_t* items) {
    std::vector<std::string> copies;
    for (const char* mode : {"vod", "series", "live"}) copies.push_back(padded_copy(answers().bytes.at(mode)));
    const char* modes[] = {"vod", "series", "live"};
    std::vector<ModeIndex> idx;
    double ms = 0.0;
    for (int m = 0; m < 3; ++m) {
        const Clock::time_point t = Clock::now();
        std::optional<ModeIndex> built = index_answer(QString::fromLatin1(modes[m]), std::move(copies[size_t(m)]));
        ms += ms_since(t);
        if (built) idx.push_back(std::move(*built));
    }
    benchmark::DoNotOptimize(idx);
    *items = 0;
    for (const ModeIndex& i : idx) *items += i.all->size();
    return ms;
}

// The reference: the same bytes through simdjson's DOM parser, nothing kept.
// With |warm| null, a parser made inside the timing, as a one-off parse makes
// it (its buffers are touched for the first time); otherwise that parser,
// warmed once and reused, so the figure is the parse alone. -1 when an answer
// is not an array.
struct DomTexts {
    std::vector<simdjson::padded_string> texts;
    DomTexts() {
        for (const char* mode : {"vod", "series", "live"}) texts.emplace_back(answers().bytes.at(mode));
    }
};
double timed_dom(const DomTexts& in, simdjson::dom::parser* warm, size_t* elements) {
    const Clock::time_point t = Clock::now();
    simdjson::dom::parser made;
    simdjson::dom::parser& parser = warm ? *warm : made;
    *elements = 0;
    for (const simdjson::padded_string& text : in.texts) {
        simdjson::dom::array arr;
        if (parser.parse(text).get_array().get(arr) != simdjson::SUCCESS) return -1.0;
        *elements += arr.size();
    }
    benchmark::DoNotOptimize(*elements);
    return ms_since(t);
}

simdjson::dom::parser& warmed_parser(const DomTexts& in) {
    static simdjson::dom::parser* p = [&] {
        auto* parser = new simdjson::dom::parser;
        for (const simdjson::padded_string& text : in.texts) (void)parser->parse(text);
        return parser;
    }();
    return *p;
}

}  // namespace

static void BM_BuildIndex(benchmark::State& state) {
    size_t bytes = 0;
    for (const auto& [m, b] : answers().bytes) bytes += b.size();
    size_t items = 0;
    for (auto _ : state) state.SetIterationTime(timed_index(&items) / 1000.0);
    state.counters["items"] = double(items);
    state.counters["MB"] = double(bytes) / 1e6;
}

void dom_parse(benchmark::State& state, bool fresh) {
    const DomTexts texts;
    simdjson::dom::parser* warm = fresh ? nullptr : &warmed_parser(texts);
    size_t elements = 0;
    for (auto _ : state) {
        const double ms = timed_dom(texts, warm, &elements);
        if (ms < 0) {
            state.SkipWithError("the answer is not a JSON array");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["items"] = double(elements);
}

static void BM_DomParse(benchmark::State& state) { dom_parse(state, false); }
static void BM_DomParseFresh(benchmark::State& state) { dom_parse(state, true); }

// The three in turn within each iteration, so that all see the same moment
// of a machine whose speed changes under them: the figures of the last line.
static void BM_IndexBesideParse(benchmark::State& state) {
    const DomTexts texts;
    simdjson::dom::parser& warm = warmed_parser(texts);
    size_t items = 0, elements = 0;
    for (auto _ : state) {
        // Each starts as the program's index jobs do: the allocator's free
        // pages handed back to the system after the work before.
        release_free_memory();
        const double index_ms = timed_index(&items);
        release_free_memory();
        const double fresh_ms = timed_dom(texts, nullptr, &elements);
        release_free_memory();
        const double warm_ms = timed_dom(texts, &warm, &elements);
        if (fresh_ms < 0 || warm_ms < 0) {
            state.SkipWithError("the answer is not a JSON array");
            return;
        }
        g_index_ms.push_back(index_ms);
        g_dom_fresh_ms.push_back(fresh_ms);
        g_dom_ms.push_back(warm_ms);
        state.SetIterationTime(index_ms / 1000.0);
    }
    state.counters["items"] = double(items);
}

BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DomParseFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_IndexBesideParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The index's two steps apart, each iteration after the allocator's free
// pages went back to the system: reading the answers into their record
// tables, and building the items from the records (counters in ms).
static void BM_IndexSteps(benchmark::State& state) {
    std::vector<double> parse_ms, build_ms;
    const char* modes[] = {"vod", "series", "live"};
    for (auto _ : state) {
        std::vector<std::string> copies;
        for (const char* mode : modes) copies.push_back(padded_copy(answers().bytes.at(mode)));
        release_free_memory();
        std::vector<PanelAnswer> parsed;
        Clock::time_point t = Clock::now();
        for (int m = 0; m < 3; ++m) parsed.push_back(parse_clipped_panel_answer(std::move(copies[size_t(m)])));
        parse_ms.push_back(ms_since(t));
        std::vector<ModeIndex> idx;
        t = Clock::now();
        for (int m = 0; m < 3; ++m) idx.push_back(build_mode_index(QString::fromLatin1(modes[m]), *parsed[size_t(m)].list));
        build_ms.push_back(ms_since(t));
        benchmark::DoNotOptimize(idx);
        state.SetIterationTime((parse_ms.back() + build_ms.back()) / 1000.0);
    }
    state.counters["parse_ms"] = median(parse_ms);
    state.counters["build_ms"] = median(build_ms);
}
BENCHMARK(BM_IndexSteps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// The parse alone, for the split of BM_BuildIndex.
static void BM_ParseAnswers(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* mode : {"vod", "series", "live"}) {
            PanelAnswer a = parse_clipped_panel_answer(answers().bytes.at(mode));
            benchmark::DoNotOptimize(a);
        }
    }
}
BENCHMARK(BM_ParseAnswers)->Unit(benchmark::kMillisecond)->Iterations(5);

// The entity and markup pass every list answer takes before it is parsed
// (a copy of each answer is made outside the timing).
static void BM_DecodeAnswers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copies;
        for (const char* mode : {"vod", "series", "live"}) {
            copies.push_back(answers().bytes.at(mode));
            // Arg 1: one entity in the first name: the whole answer is walked
            // (the pass costs nothing more on an answer without any). Arg 2:
            // the first picture address holds a query ("?w=300&h=450"),
            // which ends no reference: one look, as without any "&".
            if (state.range(0) == 1) {
                const size_t at = copies.back().find("\"name\":\"");
                if (at != std::string::npos) copies.back().insert(at + 8, "&amp;");
            } else if (state.range(0) == 2) {
                const std::string key = "\"stream_icon\":\"";
                const size_t at = copies.back().find(key);
                const size_t end = at == std::string::npos ? at : copies.back().find('"', at + key.size());
                if (end != std::string::npos) copies.back().insert(end, "?w=300&h=450");
            }
        }
        state.ResumeTiming();
        for (std::string& text : copies) decode_panel_json_text(text);
        benchmark::DoNotOptimize(copies);
    }
}
BENCHMARK(BM_DecodeAnswers)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_PlainSearch(benchmark::State& state) {
    SearchRequest req;
    req.query = _normalize_text(QStringLiteral("Kara"));
    search_loop(state, req);
}
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);

static void BM_PlainSearchBroad(benchmark::State& state) {
    SearchRequest req;
    req.query = QStringLiteral("e");  // matches most names: the result copies dominate
    search_loop(state, req);
}
BENCHMARK(BM_PlainSearchBroad)->Unit(benchmark::kMillisecond);

static void BM_PresetSearch(benchmark::State& state) {
    SearchRequest req;
    req.preset = quick_genre("genre_action")->preset;
    req.parental_active = true;
    search_loop(state, req);
}
BENCHMARK(BM_PresetSearch)->Unit(benchmark::kMillisecond);

static void BM_FilterSort(benchmark::State& state) {
    CatalogueCache& cache = filled_cache();
    const ItemList all = cache.all_items("live");
    for (auto _ : state) {
        const FilteredPool pool = filter_and_sort(all, QStringLiteral("hd"), QStringLiteral("name_asc"));
        benchmark::DoNotOptimize(pool);
    }
    state.counters["items"] = double(all->size());
}
BENCHMARK(BM_FilterSort)->Unit(benchmark::kMillisecond);

static void BM_AppendBatch(benchmark::State& state) {
    // 60 films whose pictures come from a loopback peer.
    test::FakePanel peer;
    const ItemList vod = cache_items("vod");
    ItemVector films;
    for (size_t i = 0; i < 60; ++i) films.push_back((*vod)[i]);
    for (int i = 0; i < 60; ++i) {
        QImage img(300, 450, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 6) % 360, 160, 200));
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        const std::string path = "/img/" + std::to_string(i) + ".png";
        peer.add_image(path, png.toStdString());
        films[size_t(i)].artwork_url = QString::fromStdString(peer.base_url() + path);
    }
    const ItemList film_list = make_item_list(films);
    QTemporaryDir cache_dir;
    ArtworkLoader loader(nullptr, cache_dir.path());
    SmoothListWidget list;
    list.setViewMode(QListView::IconMode);
    list.setMovement(QListView::Static);
    list.setFlow(QListView::LeftToRight);
    list.setWrapping(true);
    list.setResizeMode(QListView::Adjust);
    list.setItemDelegate(new SmoothCardDelegate(&list));
    list.setIconSize(poster_card_shape().icon);
    list.setGridSize(poster_card_shape().cell);
    list.resize(1100, 900);
    list.setAttribute(Qt::WA_DontShowOnScreen, true);
    list.show();
    QObject::connect(&loader, &ArtworkLoader::card_ready, &list,
                     [](QListWidgetItem* item, const QIcon& icon) { item->setIcon(icon); });

    // Warm-up: every picture downloaded, decoded, composed and kept in memory.
    append_cards(&list, &loader, *film_list, 0, 60, "vod");
    QElapsedTimer wait;
    wait.start();
    while (loader.pending_card_downloads() > 0 && wait.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);

    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        list.setUpdatesEnabled(false);
        append_cards(&list, &loader, *film_list, 0, 60, "vod");
        list.setUpdatesEnabled(true);
        list.doItemsLayout();        // the layout the view would do on its next pass
        list.viewport()->repaint();  // and the paint of the new cards
    }
    state.counters["cards"] = double(list.count());
    state.counters["cached"] = double(loader.pixmap_cache().count());
}
BENCHMARK(BM_AppendBatch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_index_ms.empty() && !g_dom_fresh_ms.empty()) {
        const double index_ms = median(g_index_ms), fresh_ms = median(g_dom_fresh_ms);
        const double warm_ms = g_dom_ms.empty() ? 0.0 : median(g_dom_ms);
        std::printf("medians: parse and index %.1f ms, bare DOM parse %.1f ms (one parser warmed and reused: %.1f ms, "
                    "index/warmed parse %.2f)\n"
                    "index/dom parse: %.2f\n",
                    index_ms, fresh_ms, warm_ms, warm_ms > 0 ? index_ms / warm_ms : 0.0, index_ms / fresh_ms);
    }
    return 0;
}
