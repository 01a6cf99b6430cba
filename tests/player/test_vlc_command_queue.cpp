// The command queue's worker is always joined: at once when the queue goes
// after its work, or, when a command hangs, once it has ended, while the
// owner goes on without waiting for it.
#include "player/vlc_command_queue.h"

#include "support/wait_until.h"
#include "support/test_gate.h"

#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace orvu;

namespace {

constexpr int kWait = 10000;  // upper bound for a condition; tests return as soon as it holds

using test::Gate;

class VlcCommandQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(VlcCommandQueue::live_workers(), 0);
        ASSERT_EQ(VlcCommandQueue::left_workers(), 0);
    }
    void TearDown() override {
        gate.release();
        EXPECT_TRUE(VlcCommandQueue::join_left_workers(kWait));
    }
    Gate gate;
};

}  // namespace

TEST_F(VlcCommandQueueTest, AQueueThatRanDryJoinsItsWorker) {
    std::atomic<int> ran{0};
    {
        VlcCommandQueue queue({});
        EXPECT_EQ(VlcCommandQueue::live_workers(), 1);
        for (int i = 0; i < 3; ++i) queue.push({[&ran] { ++ran; }, false});
        EXPECT_TRUE(queue.finish({[&ran] { ++ran; }, false}, kWait));
        // Joined: the thread has ended by the time finish() returns.
        EXPECT_EQ(VlcCommandQueue::live_workers(), 0);
    }
    EXPECT_EQ(ran.load(), 4);
    {
        VlcCommandQueue queue({});  // gone without a finish: the destructor does not wait
    }
    // The idle worker ends by itself and is joined.
    EXPECT_TRUE(test::wait_until([] { return VlcCommandQueue::left_workers() == 0; }, kWait));
    EXPECT_EQ(VlcCommandQueue::live_workers(), 0);
}

TEST_F(VlcCommandQueueTest, AHungCommandDoesNotHoldUpTheOwnerAndItsWorkerIsJoinedOnceItEnds) {
    auto touched = std::make_shared<std::atomic<int>>(0);  // what the late commands use, kept by them
    struct Case {
        const char* name;
        bool explicit_finish;  // finish() with a bound, or just the destructor
    };
    for (const Case& c : {Case{"finish", true}, Case{"destructor", false}}) {
        SCOPED_TRACE(c.name);
        Gate hang;
        touched->store(0);
        QElapsedTimer timer;
        {
            auto queue = std::make_unique<VlcCommandQueue>(std::function<void()>{});
            queue->push({[&hang, touched] {
                             hang.wait();
                             ++*touched;
                         },
                         false});
            queue->push({[touched] { ++*touched; }, true});
            ASSERT_TRUE(test::wait_until([&] { return hang.was_reached(); }, kWait));
            timer.start();
            if (c.explicit_finish) EXPECT_FALSE(queue->finish({[touched] { ++*touched; }, false}, 100));
            queue.reset();
        }
        EXPECT_LT(timer.elapsed(), 3000) << "the owner waited for the hung command";
        EXPECT_EQ(VlcCommandQueue::live_workers(), 1);
        EXPECT_EQ(VlcCommandQueue::left_workers(), 1) << "the running worker is held, not detached";
        // A bounded wait at exit gives up on a worker that still runs.
        timer.restart();
        EXPECT_FALSE(VlcCommandQueue::join_left_workers(50));
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(VlcCommandQueue::left_workers(), 1);

        hang.release();
        EXPECT_TRUE(VlcCommandQueue::join_left_workers(kWait));
        EXPECT_EQ(VlcCommandQueue::left_workers(), 0);
        EXPECT_EQ(VlcCommandQueue::live_workers(), 0);
        // The worker ran what was queued before the queue went, after the hang.
        EXPECT_EQ(touched->load(), c.explicit_finish ? 3 : 2);
    }
}

TEST_F(VlcCommandQueueTest, AnEndedLeftWorkerIsJoinedByTheNextLookWithoutAWaitAtExit) {
    {
        VlcCommandQueue queue({});
        queue.push({[this] { gate.wait(); }, false});
        ASSERT_TRUE(test::wait_until([&] { return gate.was_reached(); }, kWait));
    }
    ASSERT_EQ(VlcCommandQueue::left_workers(), 1);
    gate.release();
    ASSERT_TRUE(test::wait_until([] { return VlcCommandQueue::live_workers() == 0; }, kWait));
    // A new queue joins the ended one on its way.
    VlcCommandQueue next({});
    EXPECT_EQ(VlcCommandQueue::left_workers(), 0);
}
