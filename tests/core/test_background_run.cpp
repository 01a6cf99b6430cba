// The background pool of the parts without a task runner: work is counted
// until it ends, its result reaches only a receiver that still exists, and
// the quit drops what is queued, waits for what runs and lets queued saves
// land; a quit while each kind of work runs ends cleanly.
#include "core/background_run.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace orvu;
using orvu::test::wait_until;

namespace {

// Holds every piece of work that passes it until opened.
class Gate {
public:
    void pass() {
        std::unique_lock<std::mutex> lock(_m);
        ++_entered;
        _cv.notify_all();
        _cv.wait(lock, [this] { return _open; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(_m);
        _open = true;
        _cv.notify_all();
    }
    bool wait_entered(int n) {
        std::unique_lock<std::mutex> lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(30), [&] { return _entered >= n; });
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _open = false;
    int _entered = 0;
};

class BackgroundRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wait_for_background_work(30000)); }
    void TearDown() override {
        ASSERT_TRUE(wait_for_background_work(30000));
        resume_background_work_for_tests();
    }
};

}  // namespace

TEST_F(BackgroundRun, WorkIsCountedUntilItEndsAndItsResultReachesTheReceiver) {
    auto gate = std::make_shared<Gate>();
    QObject receiver;
    int got = 0;
    run_in_background(&receiver, [gate] {
        gate->pass();
        return 7;
    }, [&got](int v) { got = v; });
    ASSERT_TRUE(gate->wait_entered(1));
    EXPECT_EQ(background_work_running(), 1);
    EXPECT_FALSE(wait_for_background_work(50));
    gate->open();
    EXPECT_TRUE(wait_until([&] { return got == 7; }));
    EXPECT_TRUE(wait_for_background_work(30000));
    EXPECT_EQ(background_work_running(), 0);
}

TEST_F(BackgroundRun, AReceiverGoneBeforeTheResultGetsNothing) {
    auto gate = std::make_shared<Gate>();
    auto receiver = std::make_unique<QObject>();
    std::atomic<int> delivered{0};
    run_in_background(receiver.get(), [gate] {
        gate->pass();
        return 1;
    }, [&delivered](int) { ++delivered; });
    ASSERT_TRUE(gate->wait_entered(1));
    receiver.reset();
    gate->open();
    ASSERT_TRUE(wait_for_background_work(30000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.load(), 0);
}

// The quit while each kind of work runs or waits: running work ends and is
// waited for; queued work and tasks never run and report nothing; a queued
// save still lands (it never waits behind the work: the saves have threads
// of their own); nothing reaches a receiver afterwards.
TEST_F(BackgroundRun, QuitWhileEachKindOfWorkRunsEndsCleanly) {
    const int threads = background_pool()->maxThreadCount();
    auto gate = std::make_shared<Gate>();
    QObject receiver;
    std::atomic<int> ran{0};
    int delivered = 0;
    // Every thread of the pool busy, so that what comes next waits in the queue.
    for (int i = 0; i < threads; ++i)
        run_in_background(&receiver, [gate, &ran] {
            gate->pass();
            ++ran;
            return 1;
        }, [&delivered](int) { ++delivered; });
    ASSERT_TRUE(gate->wait_entered(threads));
    // Queued: a result for a receiver, a task; and a save, which does not queue.
    run_in_background(&receiver, [&ran] {
        ++ran;
        return 2;
    }, [&delivered](int) { ++delivered; });
    auto* task = new BackgroundTask([&ran] { ++ran; });
    int task_reports = 0;
    QObject::connect(task->task_signals(), &TaskSignals::result, &receiver, [&] { ++task_reports; });
    QObject::connect(task->task_signals(), &TaskSignals::error, &receiver, [&] { ++task_reports; });
    start_background_task(task);
    std::atomic<bool> saved{false};
    start_background_write([&saved] { saved = true; });
    EXPECT_EQ(background_work_running(), threads + 2);
    // Every thread of the pool still held by work that hangs: the save lands.
    ASSERT_TRUE(wait_for_background_writes(30000));
    EXPECT_TRUE(saved.load());
    EXPECT_EQ(background_writes_pending(), 0);

    // The quit: the running work cannot end yet, so the bounded wait says so.
    EXPECT_FALSE(stop_background_work(50));
    EXPECT_TRUE(background_work_stopped());
    gate->open();
    EXPECT_TRUE(stop_background_work(30000));
    EXPECT_EQ(background_work_running(), 0);
    EXPECT_EQ(ran.load(), threads);  // the queued work and task never ran
    EXPECT_TRUE(saved.load());
    // Nothing reaches the receiver after the quit.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(task_reports, 0);
    // Work started after the quit does not run either.
    std::atomic<bool> late{false};
    start_background([&late] { late = true; }).waitForFinished();
    EXPECT_FALSE(late.load());
}
