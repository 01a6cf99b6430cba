// Renders the home widgets with sample data and checks a few pixels. With
// ORVU_SHOT_DIR set, the pictures are also written there as PNG files so
// they can be looked at.
#include "home/ambient_glow.h"
#include "home/hero_carousel.h"
#include "home/home_cards.h"
#include "home/page_scroll.h"
#include "home/rail.h"
#include "home_fakes.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;
using orvu::test::FakeHost;

namespace {

// Builds the home widgets with made-up films, series and progress values, then checks colours and
// positions in the result. sample_picture paints a labelled gradient, and the tests put such
// pictures into the FakeHost's image source under the addresses the JSON items name, before a
// widget receives those items. Each test shows its widget and lets pending events run before the
// grab. The host is declared first in both tests, so it outlives the widgets that are given its
// address.
QPixmap sample_picture(int w, int h, const QColor& a, const QColor& b, const QString& label) {
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    QFont f;
    f.setPixelSize(h / 6);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, label);
    return pm;
}

// Does nothing when ORVU_SHOT_DIR is unset or empty, so the checks don't depend on it. The result
// of writing is ignored, so a failed write doesn't fail the test.
void save(const QPixmap& pm, const char* name) {
    const QString dir = qEnvironmentVariable("ORVU_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    pm.save(dir + QLatin1Char('/') + QString::fromLatin1(name));
}

// Pairs of start and end colour. The picture loop picks them with i % 5, so that number must match
// the count of pairs, and pair 0 must stay reddish for the pixel check.
const QColor kColours[][2] = {
    {QColor(180, 40, 30), QColor(40, 10, 60)},  {QColor(20, 90, 160), QColor(10, 20, 40)},
    {QColor(30, 140, 90), QColor(10, 30, 20)},  {QColor(200, 140, 30), QColor(60, 20, 10)},
    {QColor(120, 60, 180), QColor(20, 10, 40)},
};

}  // namespace

TEST(HomeShots, PageWithShowcaseAndRails) {
    FakeHost host;
    // Film cards get ids 200 + i, so this marks the third one as listed; the showcase films, 100
    // to 104, stay unlisted.
    host.favourites.insert(QStringLiteral("202"));
    PageScroll page;
    auto* canvas = new PageCanvas;
    auto* lay = new QVBoxLayout(canvas);
    lay->setContentsMargins(0, 6, 0, 56);
    lay->setSpacing(10);
    auto* hero = new HeroCarousel(&host);
    // 1400 is used for this height, for the page width and for Metrics; the three must change
    // together.
    hero->setFixedHeight(HeroCarousel::natural_height(1400));
    auto* dots = new DotIndicator;
    hero->set_on_pos_changed([dots](double p) { dots->set_pos(p); });
    lay->addWidget(hero);
    lay->addWidget(dots);
    lay->addSpacing(14);
    auto* cont = new Rail(QStringLiteral("İzlemeye Devam Et"), QStringLiteral("continue"), &host);
    auto* movies = new Rail(QStringLiteral("Son Eklenen Filmler"), QStringLiteral("movie"), &host);
    auto* series = new Rail(QStringLiteral("Güncel Diziler"), QStringLiteral("series"), &host);
    lay->addWidget(cont);
    lay->addWidget(movies);
    lay->addWidget(series);
    lay->addStretch();
    canvas->set_glow(std::make_unique<AmbientGlow>(canvas, hero));
    page.setWidget(canvas);
    page.resize(1400, 1500);

    // Pictures: every address answers from memory.
    for (int i = 0; i < 12; ++i) {
        const auto& c = kColours[i % 5];
        host.image_source.memory.insert(QStringLiteral("http://img/p%1").arg(i),
                                        sample_picture(300, 450, c[0], c[1], QStringLiteral("P%1").arg(i)));
        host.image_source.memory.insert(QStringLiteral("http://img/b%1").arg(i),
                                        sample_picture(1280, 720, c[0], c[1], QStringLiteral("Backdrop %1").arg(i)));
    }

    QVector<ordered_json> films;
    const char* names[] = {"Yıldızlararası Yolculuk", "Kayıp Şehir 2160p", "Sessiz Gece", "Son Durak [HD]", "Deniz"};
    // The items hold awkward input: ratings with a decimal comma, a "0" rating for the third film,
    // and quality marks such as 2160p and [HD] in names.
    for (int i = 0; i < 5; ++i)
        films << ordered_json{{"id", 100 + i},
                              {"name", names[i]},
                              {"type", "vod"},
                              {"year", "2023"},
                              {"rating", i == 2 ? "0" : "7,25"},
                              {"artwork_url", "http://img/p" + std::to_string(i)},
                              {"backdrop_url", "http://img/b" + std::to_string(i)},
                              {"plot", "Bir mühendis, ailesini geride bırakarak insanlık için yeni bir yuva bulmak "
                                       "üzere uzak bir galaksiye giden ekibe katılır."}};
    hero->set_items(films);
    dots->set_count(films.size());
    home::VodInfoSummary d;
    d.genre = QStringLiteral("Bilim Kurgu • Dram • Macera");
    d.duration = QStringLiteral("2sa 49dk");
    d.rating = QStringLiteral("8.6");
    hero->set_details(0, d);

    const Metrics m(1400);
    QVector<CardBase*> mc, sc, cc;
    for (int i = 0; i < 9; ++i) {
        // Card 3 has a long name, card 4 no picture address, and cards 0, 3 and 6 an empty rating,
        // as i % 3 is 0 there.
        ordered_json f{{"id", 200 + i},
                       {"name", i == 3 ? "Çok Uzun Bir Film Adı Olan Bir Yapım Örneği" : "Film " + std::to_string(i)},
                       {"year", "2021"},
                       {"rating", i % 3 ? "6.8" : ""},
                       {"artwork_url", i == 4 ? "" : "http://img/p" + std::to_string(i)}};
        mc << new PosterCard(f, QStringLiteral("movie"), &host, m);
        ordered_json s{{"id", 300 + i},
                       {"name", "Dizi " + std::to_string(i)},
                       {"_modified", 1718000000 + i * 86400},
                       {"artwork_url", "http://img/p" + std::to_string(i + 3)}};
        auto* card = new PosterCard(s, QStringLiteral("series"), &host, m);
        // Four label states: both texts, the first only, both empty, and for cards 3 to 8 set_meta
        // never called.
        if (i == 0) card->set_meta(QStringLiteral("1. Sezon 14. Bölüm"), QStringLiteral("12.06.2024"));
        if (i == 1) card->set_meta(QStringLiteral("12. Sezon 140. Bölüm"), QString());
        if (i == 2) card->set_meta(QString(), QString());
        sc << card;
    }
    for (int i = 0; i < 5; ++i) {
        // Progress runs 0.001, 0.2, 0.4, 0.6, 0.8, so the first card covers a value just above
        // zero.
        ordered_json e{{"id", 400 + i},
                       {"name", "Bölüm " + std::to_string(i)},
                       {"_display", i == 1 ? "Dizi Adı · S1 B3 — Uzun Bir Bölüm Başlığı Burada" : "Film " + std::to_string(i)},
                       {"_progress", i == 0 ? 0.001 : 0.2 * i},
                       {"_image_url", "http://img/b" + std::to_string(i + 5)}};
        cc << new ContinueCard(e, &host, m);
    }
    cont->set_cards(cc);
    movies->set_cards(mc);
    series->set_cards(sc);
    cont->apply_metrics(m);
    movies->apply_metrics(m);
    series->apply_metrics(m);
    page.show();
    // Layout and show events must run before the grab and the geometry checks below. isVisible is
    // true for a child only once its window is shown.
    QApplication::processEvents();
    // Hover the first continue card and the second film card fully.
    cc[0]->set_hover_for_tests(1.0);
    mc[1]->set_hover_for_tests(1.0);

    const QPixmap shot = page.grab();
    save(shot, "home_page.png");
    save(hero->grab(), "showcase.png");
    save(movies->grab(), "rail_movies.png");
    save(cc[0]->grab(), "continue_card.png");
    save(mc[0]->grab(), "poster_card.png");
    save(sc[0]->grab(), "series_card.png");

    const QImage img = shot.toImage();
    // The showcase's poster area shows the first film's picture (reddish).
    const QRectF f = hero->frame_rect();
    // The point lies 60 px inside the frame's left edge at half height. It is found in canvas
    // coordinates but read from the picture of the page; the two match while the page isn't
    // scrolled and the device pixel ratio is 1.
    const QPoint poster_pt = hero->mapTo(canvas, QPoint(int(f.x() + 60), int(f.center().y())));
    const QColor pc = img.pixelColor(poster_pt);
    // Pair 0 goes from red 180, blue 30 to red 40, blue 60, so red leads until about 88% of the
    // gradient.
    EXPECT_GT(pc.red(), pc.blue()) << pc.name().toStdString();
    // The rails are placed below the showcase and are visible.
    EXPECT_TRUE(cont->isVisible());
    EXPECT_TRUE(movies->isVisible());
    EXPECT_GT(movies->y(), hero->y() + hero->height());
    EXPECT_TRUE(movies->btn_next()->isVisible());
}

TEST(HomeShots, NarrowShowcaseWithAListedFilm) {
    FakeHost host;
    // This is the id of slide 0, the one whose button layout is checked below.
    host.favourites.insert(QStringLiteral("100"));
    host.image_source.memory.insert(QStringLiteral("http://img/b0"),
                                    sample_picture(1280, 720, kColours[1][0], kColours[1][1], QStringLiteral("B0")));
    HeroCarousel hero(&host);
    hero.resize(700, HeroCarousel::natural_height(700));
    hero.set_window_active_for_tests([] { return true; });
    hero.show();
    // The first item has a long title and plot, which make room for the buttons tight; the second
    // has only an id and a name.
    hero.set_items({ordered_json{{"id", 100},
                                 {"name", "Çok Uzun Bir Film Adı Olan Bir Yapım Örneği İki Satıra Sığmaz 4K"},
                                 {"rating", "6.4"},
                                 {"year", "2019"},
                                 {"backdrop_url", "http://img/b0"},
                                 {"plot", "Konu metni. Konu metni. Konu metni. Konu metni. Konu metni. Konu metni."}},
                    ordered_json{{"id", 101}, {"name", "İkinci"}}});
    home::VodInfoSummary d;
    d.genre = QStringLiteral("Aksiyon • Gerilim");
    d.duration = QStringLiteral("1sa 35dk");
    hero.set_details(0, d);
    hero.set_arrow_progress_for_tests(1.0);
    QApplication::processEvents();
    const QPixmap shot = hero.grab();
    save(shot, "showcase_narrow.png");
    const auto lay = hero.cta_layout(0);
    // cta_layout returns an optional, so the test stops here rather than read an empty one.
    ASSERT_TRUE(lay.has_value());
    // The buttons stay inside the 200 px frame.
    EXPECT_LE(lay->y + lay->h, 200.0);
    EXPECT_GE(lay->y, 0.0);
}
