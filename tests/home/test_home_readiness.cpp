// First-view readiness: visible counts, data and picture rules, the 5 s
// grace, deadlines shared by several waiters; and the feeds' refresh policy.
#include "home/home_readiness.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>
#include <vector>

using namespace orvu;

// Checks when the home page's first view counts as ready and when its feeds load again. ready_view
// builds a view that passes both rules, and the table test spoils one thing at a time. Harness
// puts a HomeReadiness over a view, a set of unsettled pictures and a hand-moved clock; tests
// change these, poll, and look at the answers given to the when_ready call-backs. Clock values are
// in seconds, but when_ready takes milliseconds. The last test drives FeedRefreshPolicy alone with
// its own clock.
TEST(HomeReadiness, VisibleCardCounts) {
    EXPECT_EQ(visible_card_count(700, 136), 6);   // ceil(868 / 152)
    EXPECT_EQ(visible_card_count(700, 224), 4);   // ceil(868 / 240)
    EXPECT_EQ(visible_card_count(3000, 184), 14);  // 15 clamped
    EXPECT_EQ(visible_card_count(900, 2000), 3);   // at least 3
    EXPECT_EQ(visible_card_count(1200, 168), 7);   // ceil(1168 / 184)
}

namespace {

// The table test indexes into these lists, for instance slides[1] and films_settled[1], so they
// must keep their lengths. The second slide has no pictures and must still count as ready.
FirstView ready_view() {
    FirstView v;
    v.refresh_started = true;
    v.slides = {{true, {QStringLiteral("a"), QStringLiteral("b")}}, {true, {}}};
    v.series_meta_loading = {false, false};
    v.continue_settled = {true};
    v.films_settled = {true, true};
    v.series_settled = {true};
    return v;
}

}  // namespace

TEST(HomeReadiness, DataAndImageRules) {
    const auto all_settled = [](const QString&) { return true; };
    EXPECT_TRUE(first_view_data_ready(ready_view()));
    EXPECT_TRUE(first_view_images_ready(ready_view(), all_settled));
    // An empty page that has loaded counts as ready.
    FirstView empty;
    empty.refresh_started = true;
    EXPECT_TRUE(first_view_data_ready(empty));
    EXPECT_TRUE(first_view_images_ready(empty, all_settled));

    // Data and pictures are judged apart: a running feed spoils only the data, an unsettled card
    // only the pictures. Missing slide details spoil both, even with all pictures settled.
    struct Case {
        const char* what;
        std::function<void(FirstView&)> change;
        bool data;
        bool images;
    } cases[] = {
        {"feeds never started", [](FirstView& v) { v.refresh_started = false; }, false, true},
        {"film feed running", [](FirstView& v) { v.loading_vod = true; }, false, true},
        {"series feed running", [](FirstView& v) { v.loading_series = true; }, false, true},
        {"slide details missing", [](FirstView& v) { v.slides[1].details_done = false; }, false, false},
        {"series label loading", [](FirstView& v) { v.series_meta_loading[1] = true; }, false, true},
        {"film card picture", [](FirstView& v) { v.films_settled[1] = false; }, true, false},
        {"continue card picture", [](FirstView& v) { v.continue_settled[0] = false; }, true, false},
        {"slide picture", [](FirstView& v) { v.slides[0].pictures << QStringLiteral("slow"); }, true, false},
    };
    const auto settled = [](const QString& url) { return url != QStringLiteral("slow"); };
    for (const Case& c : cases) {
        FirstView v = ready_view();
        c.change(v);
        EXPECT_EQ(first_view_data_ready(v), c.data) << c.what;
        EXPECT_EQ(first_view_images_ready(v, settled), c.images) << c.what;
    }
}

namespace {

// The lambdas capture this and read the fields at each call, so a test can change them between
// polls. A copied or moved Harness would still read the first one. readiness is declared last, so
// it is destroyed before the state it reads.
struct Harness {
    double now = 100.0;
    FirstView view;
    QSet<QString> unsettled;
    HomeReadiness readiness{[this] { return view; }, [this](const QString& u) { return !unsettled.contains(u); }};
    Harness() { readiness.set_clock_for_tests([this] { return now; }); }
};

}  // namespace

TEST(HomeReadiness, ReadyAtTheCallIsAnsweredOnTheNextTurn) {
    Harness h;
    h.view = ready_view();
    std::vector<bool> answers;
    h.readiness.when_ready([&answers](bool ok) { answers.push_back(ok); }, 15000);
    // The answer must not arrive inside when_ready itself, and a view that is already ready needs
    // no polling.
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(h.readiness.polling());
    ASSERT_TRUE(test::wait_until([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST(HomeReadiness, NeverStartedGetsFalseAtTheDeadline) {
    Harness h;
    std::vector<bool> answers;
    h.readiness.when_ready([&answers](bool ok) { answers.push_back(ok); }, 15000);
    EXPECT_TRUE(h.readiness.polling());
    h.readiness.poll_ready_for_tests();
    EXPECT_TRUE(answers.empty());
    // Asked at 100.0 with 15000 ms, the deadline is 115.0, and reaching it exactly is enough.
    h.now += 15.0;
    h.readiness.poll_ready_for_tests();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(h.readiness.polling());
}

TEST(HomeReadiness, SlowPicturesStopCountingAfterTheGrace) {
    Harness h;
    h.view = ready_view();
    h.unsettled.insert(QStringLiteral("a"));
    std::vector<bool> answers;
    h.readiness.when_ready([&answers](bool ok) { answers.push_back(ok); }, 15000);
    ASSERT_TRUE(h.readiness.data_ready_at().has_value());
    EXPECT_DOUBLE_EQ(*h.readiness.data_ready_at(), 100.0);
    // The data was ready at 100.0, so the 5 s grace ends at 105.0, inclusive. The deadline is only
    // at 115.0, so the true answer comes from the grace.
    h.now = 104.99;
    h.readiness.poll_ready_for_tests();
    EXPECT_TRUE(answers.empty());
    h.now = 105.0;
    h.readiness.poll_ready_for_tests();
    EXPECT_EQ(answers, std::vector<bool>{true});
    // The grace counts from the first moment the data was ready, also later.
    h.view.loading_vod = true;
    h.readiness.when_ready([&answers](bool ok) { answers.push_back(ok); }, 1000);
    // Picture "a" is still unsettled and the clock stays at 105.0. The answer is true because the
    // grace still counts from 100.0; a restart at this point would make it last until 110.0.
    h.view.loading_vod = false;
    h.readiness.poll_ready_for_tests();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
}

TEST(HomeReadiness, WaitersShareTheEarliestDeadlineAndErrorsDoNotStopOthers) {
    Harness h;
    std::vector<int> order;
    h.readiness.when_ready(
        [&order](bool ok) {
            order.push_back(ok ? 11 : 10);
            throw std::runtime_error("callback failed");
        },
        15000);
    h.now += 1.0;
    // This deadline is 101 + 5 = 106.0, earlier than the first waiter's 115.0, and both waiters
    // are answered then.
    h.readiness.when_ready([&order](bool ok) { order.push_back(ok ? 21 : 20); }, 5000);
    EXPECT_EQ(h.readiness.waiting(), 2);
    h.now = 105.9;
    h.readiness.poll_ready_for_tests();
    EXPECT_TRUE(order.empty());
    h.now = 106.0;
    h.readiness.poll_ready_for_tests();
    // 10 and 20 are the false answers, in the order of asking. The 20 arrives although the first
    // call-back threw, and the throwing waiter is removed too.
    EXPECT_EQ(order, (std::vector<int>{10, 20}));
    EXPECT_EQ(h.readiness.waiting(), 0);
}

TEST(HomeReadiness, BecomesReadyWhilePolling) {
    Harness h;
    std::vector<bool> answers;
    h.readiness.when_ready([&answers](bool ok) { answers.push_back(ok); }, 15000);
    // The test clock stands still at 100.0, so the deadline can't pass and the answer must come
    // from the view turning ready.
    h.view = ready_view();
    ASSERT_TRUE(test::wait_until([&] { return !answers.empty(); }, 2000));  // the real 40 ms timer
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST(FeedRefreshPolicy, EntriesAndStaleness) {
    double now = 5000.0;
    FeedRefreshPolicy policy([&now] { return now; });
    EXPECT_FALSE(policy.refresh_started());
    EXPECT_TRUE(policy.begin(false));
    EXPECT_TRUE(policy.loading_vod());
    EXPECT_TRUE(policy.loading_series());
    // An entry while a feed still runs starts nothing, whatever its age.
    now += 2000;
    EXPECT_FALSE(policy.begin(true));
    policy.vod_finished(true);
    policy.series_finished(true);
    // The clock is set back from 7000. Age counts from the begin at 5000, not from the finish at
    // 7000, or 5900.5 would not be stale below.
    now = 5000 + 900;
    EXPECT_FALSE(policy.begin(false));  // exactly 900 s: not stale
    now = 5000 + 900.5;
    EXPECT_TRUE(policy.begin(false));
    policy.vod_finished(true);
    policy.series_finished(true);
    now += 10;
    EXPECT_FALSE(policy.begin(false));
    EXPECT_TRUE(policy.begin(true));
    // A failed feed makes the next entry load again.
    policy.vod_finished(false);
    policy.series_finished(true);
    EXPECT_FALSE(policy.loaded_once());
    now += 1;
    EXPECT_TRUE(policy.begin(false));
    EXPECT_TRUE(policy.refresh_started());
}
