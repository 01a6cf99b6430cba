// The test entry (tests/support/test_main.cpp): a test program whose
// teardown hangs after every test passed fails with an exit code of its own
// and says where it stood; one that ends normally keeps its tests' result.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct ChildRun {
    bool finished = false;
    int code = -1;
    QString err;
    qint64 ms = 0;
};

ChildRun run_child(const QString& filter, int watch_ms) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVU_TEST_EXIT_WATCH_MS"), QString::number(watch_ms));
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(ORVU_TEARDOWN_HANG_CHILD), {QStringLiteral("--gtest_filter=") + filter});
    ChildRun r;
    r.finished = child.waitForFinished(60000);
    if (!r.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    r.ms = clock.elapsed();
    r.code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    r.err = QString::fromUtf8(child.readAllStandardError());
    return r;
}

}  // namespace

TEST(TestEntry, TeardownThatHangsAfterPassingTestsFailsWithItsOwnCode) {
    const ChildRun r = run_child(QStringLiteral("Teardown.Hangs"), 1500);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.code, 124) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("still in the application's teardown"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("their result: passed"))) << r.err.toStdString();
}

TEST(TestEntry, TeardownThatEndsKeepsTheTestsResult) {
    // A watch long enough for any ordinary way out, on a loaded machine too.
    const ChildRun r = run_child(QStringLiteral("Teardown.Quiet"), 30000);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("still in"))) << r.err.toStdString();
}
