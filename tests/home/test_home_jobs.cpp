// The home pool, run_bg and the job queue's limit, order and error handling.
#include "home/home_jobs.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace orvu;

TEST(HomeJobs, PoolHasThreeThreadsAndIsSeparate) {
    EXPECT_EQ(home_pool()->maxThreadCount(), 3);
    EXPECT_NE(home_pool(), QThreadPool::globalInstance());
    // Repeated calls return one shared pool, so the limit of three holds for all its users
    // together.
    EXPECT_EQ(home_pool(), home_pool());
}

TEST(HomeJobs, RunBgKeepsTheTaskUntilItReports) {
    QObject owner;
    std::atomic<bool> release{false};
    // The task spins until released, which holds it in the running state long enough for the count
    // of 1 to be checked.
    auto* task = new BackgroundTask([&release] {
        while (!release) QThread::msleep(1);
        return 42;
    });
    int got = 0;
    // With owner as the context the handler runs in the owner's thread, so got needs no lock
    // although the task ends on a pool thread.
    QObject::connect(task->task_signals(), &TaskSignals::result, &owner,
                     [&got](const QVariant& v) { got = v.toInt(); });
    run_bg(&owner, task);
    HomeTaskSet* set = HomeTaskSet::of(&owner);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->running(), 1);
    release = true;
    EXPECT_TRUE(test::wait_until([&] { return got == 42 && set->running() == 0; }));
}

TEST(HomeJobs, QueueRunsFourAtATimeInOrderAndSurvivesHandlerErrors) {
    QObject owner;
    JobQueue queue(&owner, 4);
    std::vector<BackgroundTask*> started;
    // Started tasks are only collected here, not given to the pool. The test runs them by hand,
    // which makes the order and the counts exact.
    queue.set_starter_for_tests([&started](BackgroundTask* t) { started.push_back(t); });
    std::vector<int> results;
    int errors = 0;
    for (int i = 0; i < 10; ++i) {
        queue.submit(
            [i]() -> QVariant {
                // Job 5 fails in the work itself and reaches the error handler, while job 2
                // succeeds and fails in its result handler. Neither may keep the queue from
                // starting the next job.
                if (i == 5) throw std::runtime_error("boom");
                return i;
            },
            [&results](const QVariant& v) {
                results.push_back(v.toInt());
                if (v.toInt() == 2) throw std::runtime_error("handler failed");
            },
            [&errors] { ++errors; });
    }
    EXPECT_EQ(started.size(), 4u);
    EXPECT_EQ(queue.running(), 4);
    EXPECT_EQ(queue.waiting(), 6);
    // Run the started tasks one at a time, in order; each report starts the next.
    for (size_t next = 0; next < 10; ++next) {
        // Only four tasks exist at first; the fifth appears once the first has reported. A queue
        // that stalled would stop the test here instead of reading past the end.
        ASSERT_LT(next, started.size());
        BackgroundTask* t = started[next];
        t->run();
        delete t;  // the pool would delete it after run()
        // Each job adds either a result or an error, so the sum counts the reports: after job 5 it
        // is 5 + 1 = 6.
        ASSERT_TRUE(test::wait_until([&] { return int(results.size()) + errors == int(next) + 1; }));
        EXPECT_LE(queue.running(), 4);
    }
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    // The exception from the handler of job 2 is not counted: its value is in the results, and
    // only job 5 calls the error handler.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(queue.running(), 0);
    EXPECT_EQ(queue.waiting(), 0);
}

TEST(HomeJobs, HandlersOfADestroyedTargetAreSkipped) {
    QObject owner;
    JobQueue queue(&owner, 4);
    auto target = std::make_unique<QObject>();
    bool called = false;
    bool other = false;
    queue.submit([] { return 1; }, [&called](const QVariant&) { called = true; }, {}, target.get());
    queue.submit([] { return 2; }, [&other](const QVariant&) { other = true; });
    // The target goes away before its report is delivered. Its handler is skipped, but the job
    // must still give back its place, which running() == 0 confirms.
    target.reset();
    EXPECT_TRUE(test::wait_until([&] { return other && queue.running() == 0; }));
    EXPECT_FALSE(called);
}

// The quit while the home pool parses: its queued tasks never run nor
// report, and the stop returns only once the running ones have ended.
TEST(HomeJobs, StopDropsQueuedTasksAndWaitsForTheRunningOnes) {
    QObject owner;
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    std::atomic<int> began{0};
    int reports = 0;
    // Two tasks more than the pool has threads, so exactly two are left queued while the others
    // wait for release.
    for (int i = 0; i < HOME_POOL_THREADS + 2; ++i) {
        auto* task = new BackgroundTask([&] {
            ++began;
            while (!release) QThread::msleep(1);
            ++ended;
        });
        QObject::connect(task->task_signals(), &TaskSignals::result, &owner, [&reports] { ++reports; });
        run_bg(&owner, task);
    }
    ASSERT_TRUE(test::wait_until([&] { return began == HOME_POOL_THREADS; }));
    // The time limit runs out and the stop reports false, but the queued tasks must already be
    // gone: once release is set, a free thread would pick them up.
    EXPECT_FALSE(stop_home_pool(20));  // the running ones cannot end yet
    release = true;
    // A limit of -1 waits until the running tasks have ended, so the count below can be read at
    // once.
    EXPECT_TRUE(stop_home_pool(-1));
    EXPECT_EQ(ended.load(), HOME_POOL_THREADS);  // the two queued never ran
    EXPECT_TRUE(test::wait_until([&] { return reports == HOME_POOL_THREADS; }));
    // Checked again after the reports have come in, to show that no dropped task started in the
    // meantime.
    EXPECT_EQ(began.load(), HOME_POOL_THREADS);
}
