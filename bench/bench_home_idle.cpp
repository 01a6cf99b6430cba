// Idle cost of the home widgets: a page with the showcase (five films with
// pictures), its dots and three rails is shown, then hidden as when another
// tab is chosen, and the process's CPU time is measured while the event loop
// runs for 30 s (ORVU_IDLE_SECONDS overrides). Target: under 1 s of CPU;
// the last line gives the CPU time over it: "CPU while hidden/1 s: R".
// Run under an X server (Xvfb).
#include "home/ambient_glow.h"
#include "home/hero_carousel.h"
#include "home/home_cards.h"
#include "home/home_host.h"
#include "home/page_scroll.h"
#include "home/rail.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

using namespace orvu;

namespace {

class MemoryImages final : public HomeImageSource {
public:
    QHash<QString, QPixmap> pics;
    QPixmap request(const QString& url, QObject*) override { return pics.value(url); }
    bool is_settled(const QString&) const override { return true; }
};

class IdleHost final : public HomeHost {
public:
    MemoryImages source;
    HomeImageSource* images() override { return &source; }
};

double g_cpu_s = -1.0;  // for the last line

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void run_loop_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_HomeHiddenIdleCpu(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIsSet("ORVU_IDLE_SECONDS") ? qEnvironmentVariableIntValue("ORVU_IDLE_SECONDS") : 30;
    IdleHost host;
    for (int i = 0; i < 5; ++i) {
        QPixmap pm(640, 360);
        pm.fill(QColor::fromHsv(i * 60, 200, 200));
        host.source.pics.insert(QStringLiteral("http://img/%1").arg(i), pm);
    }
    QStackedWidget stack;
    auto* page = new PageScroll;
    auto* canvas = new PageCanvas;
    auto* lay = new QVBoxLayout(canvas);
    auto* hero = new HeroCarousel(&host);
    hero->setFixedHeight(HeroCarousel::natural_height(1400));
    auto* dots = new DotIndicator;
    hero->set_on_pos_changed([dots](double p) { dots->set_pos(p); });
    lay->addWidget(hero);
    lay->addWidget(dots);
    auto* rail = new Rail(QStringLiteral("Son Eklenen Filmler"), QStringLiteral("movie"), &host);
    lay->addWidget(rail);
    lay->addStretch();
    canvas->set_glow(std::make_unique<AmbientGlow>(canvas, hero));
    page->setWidget(canvas);
    auto* other = new QWidget;
    stack.addWidget(page);
    stack.addWidget(other);
    stack.resize(1400, 1000);
    stack.show();

    QVector<ordered_json> films;
    for (int i = 0; i < 5; ++i)
        films << ordered_json{{"id", i}, {"name", "Film"}, {"backdrop_url", "http://img/" + std::to_string(i)}};
    hero->set_items(films);
    dots->set_count(5);
    QVector<CardBase*> cards;
    for (int i = 0; i < 20; ++i)
        cards << new PosterCard(ordered_json{{"id", i}, {"name", "Film"}, {"artwork_url", "http://img/1"}},
                                QStringLiteral("movie"), &host, Metrics(1400));
    rail->set_cards(cards);
    run_loop_ms(500);  // paint once while shown
    stack.setCurrentWidget(other);
    run_loop_ms(200);

    for (auto _ : state) {
        const double before = cpu_seconds();
        run_loop_ms(seconds * 1000);
        const double used = cpu_seconds() - before;
        state.counters["cpu_s"] = used;
        g_cpu_s = used;
        state.counters["timer_running"] = hero->timer()->isActive() ? 1 : 0;
    }
}

}  // namespace

BENCHMARK(BM_HomeHiddenIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_cpu_s >= 0) std::printf("CPU while hidden/1 s: %.3f\n", g_cpu_s);
    return 0;
}
