/*
 * Runs tasks on a local thread pool and checks what comes back through their signal carrier: one
 * result or one error, handled on the GUI thread, and a carrier that goes away afterwards. Most
 * cases go through a helper that connects both signals, starts the task and turns the event loop
 * until the carrier is destroyed, so the counters are final when the checks read them. The
 * remaining cases handle the carrier themselves to control when the receiver, the task or the
 * handlers come and go.
 */
#include "core/background_task.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

using namespace orvu;

namespace {

// The thread flag starts true and is and-ed at each delivery, so one slot on a wrong thread keeps
// it false. It also stays true when nothing arrives, so it means something only beside the counts.
struct Outcome {
    int results = 0;
    int errors = 0;
    QVariant value;
    QString text;
    bool on_gui_thread = true;
};

// Starts |task| on |pool| with |outcome| collecting both signals, and waits
// until its carrier has delivered and gone.
void run_and_wait(BackgroundTask* task, QThreadPool& pool, Outcome& outcome, QObject* context) {
    // Taken before the start, since the task pointer is not used after it. The QPointer turns null
    // when the carrier is destroyed, which is what the wait below watches.
    QPointer<TaskSignals> carrier = task->task_signals();
    QObject::connect(carrier, &TaskSignals::result, context, [&outcome](const QVariant& v) {
        ++outcome.results;
        outcome.value = v;
        outcome.on_gui_thread = outcome.on_gui_thread && QThread::currentThread() == qApp->thread();
    });
    QObject::connect(carrier, &TaskSignals::error, context, [&outcome](const QString& t) {
        ++outcome.errors;
        outcome.text = t;
        outcome.on_gui_thread = outcome.on_gui_thread && QThread::currentThread() == qApp->thread();
    });
    pool.start(task);
    // qWaitFor processes events while it waits, which lets slots queued from the pool thread run
    // here. A failed ASSERT returns from this helper only; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return carrier.isNull(); }, 10000));
}

}  // namespace

TEST(BackgroundTask, ResultCarriesJsonOnTheGuiThread) {
    QThreadPool pool;
    QObject ctx;
    Outcome out;
    run_and_wait(new BackgroundTask([] { return ordered_json{{"name", "Film"}, {"id", 7}}; }), pool, out, &ctx);
    EXPECT_EQ(out.results, 1);
    EXPECT_EQ(out.errors, 0);
    ASSERT_TRUE(out.value.canConvert<ordered_json>());
    EXPECT_EQ(out.value.value<ordered_json>(), (ordered_json{{"name", "Film"}, {"id", 7}}));
    EXPECT_TRUE(out.on_gui_thread);
}

TEST(BackgroundTask, PassesArguments) {
    QThreadPool pool;
    QObject ctx;
    Outcome out;
    // The arguments after the function are handed to it on the run: 3 and "ab" give "ababab".
    run_and_wait(new BackgroundTask([](int a, const QString& b) { return b.repeated(a); }, 3, QStringLiteral("ab")),
                 pool, out, &ctx);
    EXPECT_EQ(out.results, 1);
    EXPECT_EQ(out.value.toString(), QStringLiteral("ababab"));
}

TEST(BackgroundTask, FailureGivesErrorTextAndNeverResult) {
    struct Case { std::function<QVariant()> fn; const char* text; };
    // A standard exception passes on its message, anything else thrown gives a fixed text, and
    // credentials in a URL are masked: bob and pw each become ***, the rest of the message stays.
    const Case cases[] = {
        {[]() -> QVariant { throw std::runtime_error("Bağlantı zaman aşımı"); }, "Bağlantı zaman aşımı"},
        {[]() -> QVariant { throw 42; }, "unknown error"},
        {[]() -> QVariant {
             throw std::runtime_error("GET http://h/player_api.php?username=bob&password=pw failed");
         },
         "GET http://h/player_api.php?username=***&password=*** failed"},
    };
    QThreadPool pool;
    QObject ctx;
    for (const auto& c : cases) {
        Outcome out;
        run_and_wait(new BackgroundTask(c.fn), pool, out, &ctx);
        EXPECT_EQ(out.results, 0);
        EXPECT_EQ(out.errors, 1);
        EXPECT_EQ(out.text, QString::fromUtf8(c.text));
        EXPECT_TRUE(out.on_gui_thread);
    }
}

TEST(BackgroundTask, FunctionReturningNothingGivesEmptyResult) {
    QThreadPool pool;
    QObject ctx;
    Outcome out;
    bool ran = false;
    run_and_wait(new BackgroundTask([&ran] { ran = true; }), pool, out, &ctx);
    EXPECT_TRUE(ran);
    EXPECT_EQ(out.results, 1);
    EXPECT_EQ(out.errors, 0);
    // The result signal still comes, once, but with an invalid QVariant.
    EXPECT_FALSE(out.value.isValid());
}

TEST(BackgroundTask, ReceiverDestroyedBeforeDeliveryGetsNothing) {
    QThreadPool pool;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The gate holds the function until the receiver is deleted, so the result cannot come first.
    auto* task = new BackgroundTask([gate] {
        gate.wait();
        return QStringLiteral("late");
    });
    QPointer<TaskSignals> carrier = task->task_signals();
    int delivered = 0;
    auto* receiver = new QObject;
    QObject::connect(carrier, &TaskSignals::result, receiver, [&delivered] { ++delivered; });
    QObject::connect(carrier, &TaskSignals::error, receiver, [&delivered] { ++delivered; });
    pool.start(task);
    delete receiver;
    release.set_value();
    ASSERT_TRUE(pool.waitForDone(10000));
    // waitForDone blocks without turning the event loop, so the carrier's end is awaited
    // separately with events processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return carrier.isNull(); }, 10000));
    EXPECT_EQ(delivered, 0);
}

TEST(BackgroundTask, DroppedBeforeStartReleasesItsCarrier) {
    auto* task = new BackgroundTask([] { return 1; });
    QPointer<TaskSignals> carrier = task->task_signals();
    // The task never reached a pool, so deleting it here is the only thing that can release the
    // carrier.
    delete task;
    EXPECT_TRUE(QTest::qWaitFor([&] { return carrier.isNull(); }, 10000));
}

TEST(BackgroundTask, HolderSeesCarrierUntilDelivery) {
    // The pattern of the main window's task set: a QPointer to the carrier,
    // dropped by a slot connected after the caller's own handler.
    QThreadPool pool;
    QObject ctx;
    QList<QPointer<TaskSignals>> active;
    QStringList seen;
    auto* task = new BackgroundTask([] { return QStringLiteral("ok"); });
    TaskSignals* s = task->task_signals();
    QObject::connect(s, &TaskSignals::result, &ctx, [&](const QVariant& v) { seen << v.toString(); });
    // The carrier pointer is captured by value, the list and the log by reference.
    auto cleanup = [&, s] { active.removeAll(s); seen << QStringLiteral("cleanup"); };
    // Slots run in the order they were connected, hence "ok" before "cleanup".
    QObject::connect(s, &TaskSignals::result, &ctx, cleanup);
    QObject::connect(s, &TaskSignals::error, &ctx, cleanup);
    // Filled before the start; an empty list would end the wait below at once.
    active << s;
    pool.start(task);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active.isEmpty(); }, 10000));
    EXPECT_EQ(seen, QStringList({"ok", "cleanup"}));
}
