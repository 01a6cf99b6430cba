// The parked open: one slot, carried out when the mode has loaded or its
// time limit runs out, dropped by any later switch.
#include "mainwindow/pending_open.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace orvu;

namespace {

// Timers that fire only when the test says so.
struct ManualTimers {
    struct Timer {
        int ms;
        std::function<void()> fire;
    };
    // Entries stay here after they fire, so an index is the order in which timers were started and
    // a test can fire an outdated one late.
    std::vector<Timer> started;
    // The returned function keeps a pointer to this object, so the tests declare the timers before
    // the slot that uses them.
    PendingOpenSlot::SingleShot single_shot() {
        return [this](int ms, std::function<void()> fire) { started.push_back({ms, std::move(fire)}); };
    }
};

PendingOpen open_of(const char* type, const char* id, const char* mode, const char* origin = "home") {
    PendingOpen p;
    p.data = {{"type", type}, {"id", id}};
    p.mode = QString::fromLatin1(mode);
    p.origin = QString::fromLatin1(origin);
    return p;
}

}  // namespace

TEST(PendingOpenRules, TargetsAndOrigins) {
    // The target mode is not always the type itself: an episode opens in series mode, while a vod
    // opens in vod.
    EXPECT_EQ(open_target_mode({{"type", "episode"}}), "series");
    EXPECT_EQ(open_target_mode({{"type", "vod"}}), "vod");
    // A default-constructed record is JSON null, with no type to read, and must give an empty
    // mode.
    EXPECT_EQ(open_target_mode(ordered_json()), "");
    for (const char* t : {"vod", "series", "episode"}) EXPECT_TRUE(home_open_accepts(t)) << t;
    EXPECT_FALSE(home_open_accepts("live"));
    EXPECT_TRUE(library_open_accepts("live"));
    EXPECT_FALSE(library_open_accepts("continue"));
    EXPECT_EQ(normalize_open_origin("history"), "history");
    EXPECT_EQ(normalize_open_origin("favorites"), "favorites");
    // An origin that is not recognised falls back to home.
    EXPECT_EQ(normalize_open_origin("elsewhere"), "home");
}

TEST(PendingOpenSlotTest, WaitsWhileLoadingThenOpensOnce) {
    ManualTimers timers;
    PendingOpenSlot slot(timers.single_shot());
    slot.park(open_of("vod", "5", "vod"), [] {});
    ASSERT_EQ(timers.started.size(), 1u);
    EXPECT_EQ(timers.started[0].ms, 10000);

    PendingOpen out;
    // The second argument forces the open and the third says the mode is still loading. Unforced
    // and loading, the record stays parked.
    EXPECT_EQ(slot.flush("vod", false, true, &out), PendingOpenSlot::FlushResult::Waiting);
    EXPECT_TRUE(slot.has_pending());
    EXPECT_EQ(slot.flush("vod", false, false, &out), PendingOpenSlot::FlushResult::Open);
    EXPECT_EQ(out.data["id"], "5");
    EXPECT_FALSE(slot.has_pending());
    // Even a forced flush finds nothing now, so one parked record cannot open twice.
    EXPECT_EQ(slot.flush("vod", true, false, &out), PendingOpenSlot::FlushResult::Nothing);
}

TEST(PendingOpenSlotTest, ForceOpensWhileStillLoading) {
    ManualTimers timers;
    PendingOpenSlot slot(timers.single_shot());
    slot.park(open_of("vod", "5", "vod"), [] {});
    PendingOpen out;
    EXPECT_EQ(slot.flush("vod", true, true, &out), PendingOpenSlot::FlushResult::Open);
}

TEST(PendingOpenSlotTest, OtherModeDropsTheRecord) {
    ManualTimers timers;
    PendingOpenSlot slot(timers.single_shot());
    slot.park(open_of("episode", "9", "series"), [] {});
    PendingOpen out;
    // The record waits for series, so a flush for vod drops it. Force does not override the
    // mismatch.
    EXPECT_EQ(slot.flush("vod", true, false, &out), PendingOpenSlot::FlushResult::Dropped);
    EXPECT_FALSE(slot.has_pending());
}

TEST(PendingOpenSlotTest, TimerActsOnlyOnItsOwnRecord) {
    struct Case {
        const char* name;
        std::function<void(PendingOpenSlot&)> between;
        std::vector<int> expected_fired;  // which parked record's expiry ran, by park order
    };
    // Each case changes the slot between the park and the expiry. Only the untouched record may
    // run its callback, giving {0}; the others expect an empty list.
    const Case cases[] = {
        {"still parked", [](PendingOpenSlot&) {}, {0}},
        {"switch clears", [](PendingOpenSlot& s) { s.clear(); }, {}},
        {"newer open replaces",
         [](PendingOpenSlot& s) { s.park(open_of("vod", "6", "vod"), nullptr); }, {}},
        {"opened meanwhile",
         [](PendingOpenSlot& s) {
             PendingOpen o;
             // The mode matches and loading is over, so this takes the record out before its timer
             // fires.
             s.flush("vod", false, false, &o);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualTimers timers;
        PendingOpenSlot slot(timers.single_shot());
        std::vector<int> fired;
        slot.park(open_of("vod", "5", "vod"), [&] { fired.push_back(0); });
        c.between(slot);
        // Index 0 is the first record's timer, even where the case has parked another since.
        timers.started[0].fire();
        EXPECT_EQ(fired, c.expected_fired);
    }
}

TEST(PendingOpenSlotTest, NewerRecordKeepsItsOwnTimer) {
    ManualTimers timers;
    PendingOpenSlot slot(timers.single_shot());
    int newer_fired = 0;
    slot.park(open_of("vod", "5", "vod"), [] { ADD_FAILURE() << "the replaced record's timer ran"; });
    slot.park(open_of("vod", "6", "vod"), [&] { ++newer_fired; });
    // Parking again starts a second timer and leaves the first in the list, so the outdated one
    // can still fire.
    ASSERT_EQ(timers.started.size(), 2u);
    // The old timer fires while the newer record is parked. Checking merely that the slot is
    // occupied would wrongly run the newer callback here.
    timers.started[0].fire();
    EXPECT_EQ(newer_fired, 0);
    timers.started[1].fire();
    EXPECT_EQ(newer_fired, 1);
}

TEST(PendingOpenSlotTest, TimerOutlivingTheSlotDoesNothing) {
    ManualTimers timers;
    int fired = 0;
    {
        PendingOpenSlot slot(timers.single_shot());
        slot.park(open_of("vod", "5", "vod"), [&] { ++fired; });
    }
    // The slot is already destroyed, but the timer still holds its function, which must notice
    // this without running the callback.
    timers.started[0].fire();
    EXPECT_EQ(fired, 0);
}
