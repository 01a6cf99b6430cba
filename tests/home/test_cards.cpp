/*
 * Drives poster and continue cards with made-up mouse events or direct calls, then checks what
 * they did through the calls a FakeHost records, through the cards' own state and through grabbed
 * pixels. The host's image source stands for both picture memory and loader: a picture put in
 * memory before a card is built is there at once, the others arrive when a test delivers them. The
 * call list is shared by all steps of a test, so it is cleared before a step whose calls are
 * compared exactly. The last tests check the text rules for ratings, titles and durations, and the
 * width limit of a chip.
 */
#include "catalogue/home_rules.h"
#include "home/card_text.h"
#include "home/episode_pill.h"
#include "home/home_cards.h"
#include "home/paint_icons.h"
#include "home_fakes.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace orvu;
using orvu::test::FakeHost;
using orvu::test::solid_pixmap;

namespace {

// The picture address ends in the id, so a test can put or deliver the picture of film("2") by its
// number.
ordered_json film(const char* id, const char* name = "Film") {
    return ordered_json{{"id", id}, {"name", name}, {"type", "vod"}, {"artwork_url", std::string("http://img/") + id}};
}

void click_at(QWidget* w, const QPoint& press, const QPoint& release) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, press);
    if (press != release) {
        // The move names no button as its cause but the left one as held, which is how Qt reports
        // a drag. sendEvent returns after the card has handled it, so the release below comes
        // second.
        QMouseEvent move(QEvent::MouseMove, QPointF(release), w->mapToGlobal(release), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, release);
}

}  // namespace

TEST(HomeCards, ClickVersusDrag) {
    FakeHost host;
    PosterCard card(film("7"), QStringLiteral("movie"), &host, Metrics(1200));
    card.show();
    // (press x, release x, opens)
    const std::vector<std::tuple<int, int, bool>> cases = {
        {60, 66, true}, {60, 54, true}, {60, 67, false}, {60, 53, false},
    };
    for (const auto& [px, rx, opens] : cases) {
        host.calls.clear();
        click_at(&card, QPoint(px, 150), QPoint(rx, 150));
        EXPECT_EQ(!host.calls.isEmpty(), opens) << px << "->" << rx;
    }
    // Vertical travel does not make a drag.
    host.calls.clear();
    click_at(&card, QPoint(60, 100), QPoint(60, 200));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("open_movie_modal:7")});
    // A press inside released outside does nothing.
    host.calls.clear();
    // The sideways travel is zero, so only the release point below the card's edge can stop the
    // opening here.
    QTest::mousePress(&card, Qt::LeftButton, Qt::NoModifier, QPoint(60, 100));
    QTest::mouseRelease(&card, Qt::LeftButton, Qt::NoModifier, QPoint(60, card.height() + 20));
    EXPECT_TRUE(host.calls.isEmpty());
    // Other buttons do nothing.
    QTest::mouseClick(&card, Qt::RightButton, Qt::NoModifier, QPoint(60, 100));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST(HomeCards, HeartHitAreaIsGrownByThreePixels) {
    FakeHost host;
    PosterCard card(film("9"), QStringLiteral("movie"), &host, Metrics(1200));  // pw 168
    card.show();
    const QRectF h = card.heart_rect();
    // The picture's right edge is at 8 + 168 = 176; the heart is 28 wide and ends 8 before that
    // edge, so it starts at 140.
    EXPECT_EQ(h, QRectF(8 + 168 - 36, 18, 28, 28));
    // (point, toggles)
    const std::vector<std::pair<QPoint, bool>> cases = {
        {h.center().toPoint(), true},
        {QPoint(int(h.left()) - 3, int(h.top()) + 5), true},
        {QPoint(int(h.right()) + 2, int(h.bottom()) + 2), true},
        {QPoint(int(h.left()) - 5, int(h.top()) + 5), false},
    };
    for (const auto& [pt, toggles] : cases) {
        host.calls.clear();
        QTest::mouseClick(&card, Qt::LeftButton, Qt::NoModifier, pt);
        // A miss still hits the card and opens it, so one call is expected in every case. The
        // check must also stop the test on an empty list, since first() needs an element.
        ASSERT_EQ(host.calls.size(), 1);
        EXPECT_EQ(host.calls.first().startsWith(QStringLiteral("toggle_favorite")), toggles) << pt.x() << "," << pt.y();
    }
    // A series card opens (plays) instead of the pop-up.
    PosterCard series(film("3"), QStringLiteral("series"), &host, Metrics(1200));
    host.calls.clear();
    QTest::mouseClick(&series, Qt::LeftButton, Qt::NoModifier, QPoint(60, 150));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("open_item:3")});
}

TEST(HomeCards, PicturesAndSettling) {
    FakeHost host;
    // The picture must be in memory before the card is built, as the constructor is where the card
    // finds it.
    host.image_source.memory.insert(QStringLiteral("http://img/1"), solid_pixmap(20, 30, Qt::red));
    PosterCard now(film("1"), QStringLiteral("movie"), &host, Metrics(1200));
    EXPECT_TRUE(now.settled());
    EXPECT_FALSE(now.picture().isNull());

    PosterCard later(film("2"), QStringLiteral("movie"), &host, Metrics(1200));
    EXPECT_FALSE(later.settled());
    // An empty pixmap reports a failed load. The card then counts as settled too, so one dead
    // address cannot keep a waiting page open.
    host.image_source.deliver(QStringLiteral("http://img/2"), QPixmap());
    EXPECT_TRUE(later.settled());
    EXPECT_TRUE(later.image_failed());

    // A series waits for its episode data too.
    PosterCard series(film("1"), QStringLiteral("series"), &host, Metrics(1200));
    EXPECT_TRUE(series.meta_loading());
    EXPECT_FALSE(series.settled());
    // Empty texts are an answer as well: they end the wait although there is nothing to show.
    series.set_meta(QString(), QString());
    EXPECT_TRUE(series.settled());

    // No address at all: settled at once.
    PosterCard bare(ordered_json{{"id", "5"}, {"name", "X"}}, QStringLiteral("movie"), &host, Metrics(1200));
    EXPECT_TRUE(bare.settled());

    // A continue card drops a late picture of an older address.
    ordered_json entry = film("4");
    entry["_image_url"] = "http://img/old";
    ContinueCard cc(entry, &host, Metrics(1200));
    // From here on the card waits for the new address, so the delivery for the old one must
    // neither set a picture nor settle it.
    cc.set_image_url(QStringLiteral("http://img/new"));
    host.image_source.deliver(QStringLiteral("http://img/old"), solid_pixmap(10, 10, Qt::blue));
    EXPECT_TRUE(cc.picture().isNull());
    EXPECT_FALSE(cc.settled());
    host.image_source.deliver(QStringLiteral("http://img/new"), solid_pixmap(10, 10, Qt::green));
    EXPECT_FALSE(cc.picture().isNull());
    EXPECT_TRUE(cc.settled());
}

TEST(HomeCards, MetricsResizeTheCard) {
    FakeHost host;
    PosterCard p(film("1"), QStringLiteral("movie"), &host, Metrics(1600));
    // The widget is 16 wider and 34 higher than its picture, room kept around it on both card
    // kinds: 136 x 204 gives 152 x 238 below.
    EXPECT_EQ(p.size(), QSize(184 + 16, 276 + 34));
    p.apply_metrics(136, 204);
    EXPECT_EQ(p.size(), QSize(152, 238));
    ContinueCard c(film("1"), &host, Metrics(700));
    EXPECT_EQ(c.size(), QSize(224 + 16, 126 + 34));
    EXPECT_EQ(c.image_rect(), QRectF(8, 10, 224, 126));
}

TEST(HomeCards, SeriesTooltipHoldsTheFullLabelWhenCompacted) {
    FakeHost host;
    PosterCard card(film("1"), QStringLiteral("series"), &host, Metrics(700));  // pw 136: slot 116
    card.set_meta(QStringLiteral("1. Sezon  14. Bölüm"), QStringLiteral("01.02.2024"));
    // Whether the label fits 116 pixels depends on the fonts of the machine, so the test asks the
    // fitting function and accepts either outcome, each with its own tooltip. The double space in
    // the input is expected to come out as one.
    const EpisodeFit fit = fit_episode_label(card.label(), card.pw() - 20);
    if (fit.text != QStringLiteral("1. Sezon 14. Bölüm"))
        EXPECT_EQ(card.toolTip(), QStringLiteral("1. Sezon 14. Bölüm"));
    else
        EXPECT_TRUE(card.toolTip().isEmpty());
    // A long label never fits the narrow slot in full.
    card.set_meta(QStringLiteral("12. Sezon 140. Bölüm Uzun Bir Final Bölümü"), QString());
    EXPECT_EQ(card.toolTip(), QStringLiteral("12. Sezon 140. Bölüm Uzun Bir Final Bölümü"));
}

TEST(HomeCards, ContinueRemoveButtonNeedsTheHoverShown) {
    FakeHost host;
    ContinueCard card(film("4"), &host, Metrics(1200));  // picture 292 x 164
    card.show();
    const QPoint x = card.remove_rect().center().toPoint();
    // The picture ends at x 300; the button keeps 10 from that edge and is 26 wide, so it starts
    // at 264.
    EXPECT_EQ(card.remove_rect(), QRectF(8 + 292 - 10 - 26, 20, 26, 26));

    card.set_hover_for_tests(0.2);  // still fading in: the click plays
    card.activate(x);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("open_item:4")});
    host.calls.clear();
    card.set_hover_for_tests(1.0);
    card.activate(x);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("remove_continue_item:4")});
    host.calls.clear();
    // The pill makes the same host call as the rest of the picture; the hover checks below are
    // what tell the two apart.
    card.activate(card.play_pill_rect().center().toPoint());
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("open_item:4")});

    // Hover states and the tooltip.
    card.on_hover_pos(x);
    EXPECT_TRUE(card.remove_hot());
    EXPECT_EQ(card.toolTip(), ContinueCard::REMOVE_TIP);
    card.on_hover_pos(card.play_pill_rect().center().toPoint());
    EXPECT_FALSE(card.remove_hot());
    EXPECT_TRUE(card.play_hot());
    EXPECT_TRUE(card.toolTip().isEmpty());

    // During a removal nothing reacts.
    host.calls.clear();
    card.set_removing(true);
    card.activate(x);
    card.activate(QPoint(50, 50));
    EXPECT_TRUE(host.calls.isEmpty());
    card.on_hover_pos(x);
    EXPECT_FALSE(card.remove_hot());
    // A fade below zero is held at 0.0, so an animation that overshoots cannot give a negative
    // opacity.
    card.set_fade(-3);
    EXPECT_EQ(card.fade(), 0.0);
}

TEST(HomeCards, RatingAndTitleTexts) {
    const std::vector<std::pair<QString, double>> ratings = {
        {QStringLiteral("7,25"), 7.25}, {QStringLiteral("0"), 0}, {QStringLiteral(""), 0},
        {QStringLiteral("abc"), 0},     {QStringLiteral(" 8.1 "), 8.1},
    };
    for (const auto& [text, want] : ratings) EXPECT_DOUBLE_EQ(card_text::rating_number(text), want);
    EXPECT_EQ(home::_title_with_year(QStringLiteral("Inception"), QStringLiteral("2010")),
              QStringLiteral("Inception (2010)"));
    // A year already in the name is not added again, and the double space shrinks to one.
    EXPECT_EQ(home::_title_with_year(QStringLiteral("Dune  2021"), QStringLiteral("2021")),
              QStringLiteral("Dune 2021"));
    EXPECT_EQ(home::_extract_quality(QStringLiteral("Film 2160p")), QStringLiteral("4K UHD"));
    EXPECT_EQ(home::_extract_quality(QStringLiteral("Film [HD]")), QStringLiteral("720p HD"));
    EXPECT_EQ(home::_extract_quality(QStringLiteral("Film")), QStringLiteral("1080p FHD"));
    EXPECT_EQ(home::_fmt_date(0), QString());
}

TEST(HomeCards, HostilePanelNumbersGiveNoDurationAndNoOversizedChip) {
    // Durations past the integer range, negative or beyond a week show nothing.
    const std::vector<std::pair<const char*, const char*>> durations = {
        {"9223372036854775807:00:00", ""}, {"99999999999999999999:00:00", ""}, {"0:9223372036854775807:0", ""},
        {"-1:00:00", ""},                  {"99999999999999999999", ""},       {"604801", ""},
        {"168:00:00", "168sa 00dk"},       {"02:05:00", "2sa 05dk"},           {"12:ab:00", "12:ab:00"},
    };
    for (const auto& [in, out] : durations) EXPECT_EQ(home::_fmt_duration(QString::fromLatin1(in)), QString::fromUtf8(out)) << in;

    // A rating that is no rating gives no text and no chip on the film card.
    const auto card_picture = [](const char* rating) {
        ordered_json item = film("9");
        if (rating) item["rating"] = rating;
        FakeHost host;
        PosterCard card(item, QStringLiteral("movie"), &host, Metrics(1200));
        card.resize(card.sizeHint());
        return card.grab().toImage();
    };
    const QImage bare = card_picture(nullptr);
    // Text and chip are separate rules: 1e400 is too large for a double and comes back as plain
    // text, yet draws no chip. The upper limit is 100, which is shown as 100.0 and not divided by
    // ten; 100.5 gives nothing.
    const std::vector<std::tuple<const char*, const char*, bool>> ratings = {
        {"1e308", "", false}, {"-3", "", false}, {"100.5", "", false}, {"1e400", "1e400", false},
        {"8,4", "8.4", true}, {"100", "100.0", true},
    };
    for (const auto& [in, text, chip] : ratings) {
        EXPECT_EQ(home::format_rating({ordered_json(in)}), QString::fromLatin1(text)) << in;
        EXPECT_EQ(card_picture(in) != bare, chip) << in;
    }

    // However long its text, a chip stays within the width it is given.
    const QFont font = font_cached(12, QFont::Bold);
    const QString long_text(300, QLatin1Char('9'));
    // The image is far wider than the 120 allowed and starts fully transparent, so anything drawn
    // past the limit shows up as alpha above zero.
    QImage img(400, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    ChipStyle st;
    st.icon = QStringLiteral("star");
    st.max_w = 120;
    EXPECT_EQ(draw_chip(&p, 0, 0, 24, long_text, font, Qt::white, QColor(255, 0, 0), st), 120.0);
    p.end();
    // White text and red ground both have a red value of 255, so the sample holds whichever of
    // them it hits.
    EXPECT_EQ(qRed(img.pixel(110, 12)), 255);
    for (int x = 121; x < img.width(); x += 7) ASSERT_EQ(qAlpha(img.pixel(x, 12)), 0) << x;
}
