// What only whole processes show: an error escaping an event handler, the
// clean-up's hooks and exit code, and the single-instance step between two
// starts. The processes are tests/bin/app_startup_child.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace orvu;

namespace {

QString child_program() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app_startup_child")); }

QString read_log(const QTemporaryDir& dir) {
    QFile f(dir.filePath(QStringLiteral("debug_crash.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Waits for the child's "ready" line.
bool wait_ready(QProcess& p) {
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        while (p.canReadLine()) {
            if (p.readLine().trimmed() == "ready")
                return true;
        }
        p.waitForReadyRead(10000);
        if (p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
    }
    return false;
}

struct Finished {
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    bool ready = true;  // the child said "ready" before it was sent the signal
};

Finished finish(QProcess& p) {
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return {p.exitCode(), p.exitStatus()};
}

// Runs the child as |role| with its data in |dir|, sends it SIGTERM once it
// is ready when |signal| is set, and waits for its end.
Finished run_role(const char* role, bool signal, const QString& dir) {
    QProcess child;
    child.start(child_program(), {QString::fromLatin1(role), dir});
    if (signal) {
        if (!wait_ready(child)) {
            Finished not_ready = finish(child);
            not_ready.ready = false;
            return not_ready;
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    }
    return finish(child);
}

}  // namespace

TEST(StartupProcess, TheWindowsClassIsTheDesktopEntrysStartupWMClass) {
    // The desktop entry (packaging/orvu-player.desktop.in) names the class
    // that the program's windows carry, so the desktop puts them under its
    // icon and name.
    QFile entry(QStringLiteral(ORVU_DESKTOP_TEMPLATE));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QString wm_class;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            wm_class = QString::fromUtf8(line.mid(int(sizeof "StartupWMClass=") - 1));
    ASSERT_FALSE(wm_class.isEmpty());

    QTemporaryDir dir;
    QProcess child;
    child.start(child_program(), {QStringLiteral("wm-class"), dir.path()});
    const Finished done = finish(child);
    EXPECT_EQ(done.code, 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(out.startsWith(QStringLiteral("wm-class "))) << out.toStdString();
    const QStringList parts = out.mid(9).split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 2) << out.toStdString();
    EXPECT_EQ(parts[1].toStdString(), wm_class.toStdString());  // the class (the instance is the program file's name)
}

TEST(StartupProcess, ErrorEscapingAnEventHandlerIsLoggedWithItsTraceAndTheLoopGoesOn) {
    QTemporaryDir dir;
    QProcess child;
    child.start(child_program(), {QStringLiteral("throw"), dir.path()});
    const Finished done = finish(child);
    EXPECT_EQ(done.status, QProcess::NormalExit);
    EXPECT_EQ(done.code, 0);

    const QString log = read_log(dir);
    const int first = log.indexOf(QStringLiteral("UNCAUGHT EXCEPTION:\nstd::runtime_error: boom from a handler\n"));
    ASSERT_GE(first, 0) << log.toStdString();
    const int second = log.indexOf(QStringLiteral("UNCAUGHT EXCEPTION:\nstd::logic_error: boom from a timer\n"));
    ASSERT_GT(second, first) << log.toStdString();
    // The trace names the function that threw.
    EXPECT_TRUE(log.mid(first, second - first).contains(QStringLiteral("throw_from_handler"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("child: still running\n"))) << log.toStdString();
    // Reported on standard error too.
    EXPECT_TRUE(child.readAllStandardError().contains("UNCAUGHT EXCEPTION:\nstd::runtime_error: boom from a handler"));
}

TEST(StartupProcess, AFatalSignalLeavesItsNumberedLineInTheLog) {
    // A stack overflow on the GUI thread and on a pool thread: the process
    // still ends by the signal, and the log says so before it does.
    for (const char* role : {"overflow", "worker-overflow"}) {
        QTemporaryDir dir;
        QProcess child;
        child.start(child_program(), {QString::fromLatin1(role), dir.path()});
        const Finished done = finish(child);
        EXPECT_EQ(done.status, QProcess::CrashExit) << role;
        const QString log = read_log(dir);
        EXPECT_TRUE(log.startsWith(QStringLiteral("FATAL SIGNAL 11 (SIGSEGV)\nTrace (innermost first):\n  #0 ")))
            << role << ": " << log.left(400).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("overflow_the_stack"))) << role;
        EXPECT_TRUE(child.readAllStandardError().contains("FATAL SIGNAL 11 (SIGSEGV)")) << role;
    }
}

TEST(StartupProcess, EveryWayOutRunsTheCleanupOnceAndEndsWithCodeZero) {
    struct Case {
        const char* role;
        bool signal;
    };
    const Case cases[] = {{"quit", false}, {"exit", false}, {"signal", true}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Finished done = run_role(c.role, c.signal, dir.path());
        ASSERT_TRUE(done.ready) << c.role;
        EXPECT_EQ(done.status, QProcess::NormalExit) << c.role;
        EXPECT_EQ(done.code, 0) << c.role;
        EXPECT_EQ(read_log(dir),
                  QStringLiteral("cleanup() cagrildi, tum kaynaklar ve surecler temizleniyor...\n"
                                 "child: resources released\n"))
            << c.role;
    }
}

TEST(StartupProcess, AQuitSignalEndsTheProcessWhileTheGuiThreadIsBusy) {
    // The GUI thread never reads its signal pipe: the watch thread ends the
    // process with the shell's code for SIGTERM. (A child that is not ended
    // gives up by itself after a minute with code 4.)
    QTemporaryDir dir;
    QProcess child;
    child.start(child_program(), {QStringLiteral("busy"), dir.path()});
    ASSERT_TRUE(wait_ready(child));
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
}

TEST(StartupProcess, SecondStartRaisesTheFirstAndEndsAtOnce) {
    QTemporaryDir dir, locks;
    QProcess first;
    first.start(child_program(), {QStringLiteral("instance"), dir.path(), locks.path()});
    ASSERT_TRUE(wait_ready(first));

    QProcess second;
    second.start(child_program(), {QStringLiteral("instance"), dir.path(), locks.path()});
    const Finished done = finish(second);
    EXPECT_EQ(done.status, QProcess::NormalExit);
    EXPECT_EQ(done.code, 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("ready"));
    EXPECT_EQ(read_log(dir),
              QStringLiteral("Zaten açık bir uygulama örneği tespit edildi. Mevcut pencere öne getiriliyor...\n"));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

TEST(StartupProcess, SecondStartEndsAHungFirstInstanceAndTakesOver) {
    QTemporaryDir dir, locks;
    QProcess first;
    first.start(child_program(), {QStringLiteral("instance"), dir.path(), locks.path()});
    ASSERT_TRUE(wait_ready(first));
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);  // its window stops answering

    QProcess second;
    second.start(child_program(), {QStringLiteral("instance"), dir.path(), locks.path()});
    ASSERT_TRUE(wait_ready(second));  // went on with start-up, holding the lock
    EXPECT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(read_log(dir),
              QStringLiteral("Zaten açık bir uygulama örneği tespit edildi. Mevcut pencere öne getiriliyor...\n"
                             "Açık olan pencere yanıt vermiyor (asılı kalmış), eski süreç sonlandırılıyor...\n"));
    InstanceLock probe(QString::fromLatin1(SINGLE_INSTANCE_NAME), locks.path());
    EXPECT_FALSE(probe.try_acquire());
    EXPECT_EQ(probe.holder_pid(), second.processId());
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    finish(second);
}

// Every way out waits for the file writer's queued saves (the stop of a
// playing film queues its record's save there): the file is whole and no
// "*.tmp" is left, on a quit, on a quit signal the GUI thread takes, and on
// one the busy GUI thread never takes; a save that never ends holds the end
// back by 3 s at most.
TEST(StartupProcess, EveryWayOutLetsTheQueuedSavesLand) {
    struct Case {
        const char* role;
        bool signal;
        int code;
    };
    const Case cases[] = {{"quit-saving", false, 0}, {"signal-saving", true, 0}, {"busy-saving", true, 128 + SIGTERM}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Finished done = run_role(c.role, c.signal, dir.path());
        ASSERT_TRUE(done.ready) << c.role;
        EXPECT_EQ(done.status, QProcess::NormalExit) << c.role;
        EXPECT_EQ(done.code, c.code) << c.role;
        QFile saved(dir.filePath(QStringLiteral("resume_state.json")));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.role;
        const QByteArray bytes = saved.readAll();
        EXPECT_EQ(bytes.size(), 256 * 1024 + 3) << c.role;
        EXPECT_TRUE(bytes.endsWith("end")) << c.role;
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty()) << c.role;
    }
}

TEST(StartupProcess, ASaveThatNeverEndsHoldsTheQuitBackThreeSecondsAtMost) {
    QTemporaryDir dir;
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(child_program(), {QStringLiteral("quit-stuck"), dir.path()});
    const Finished done = finish(child);
    EXPECT_EQ(done.status, QProcess::NormalExit);
    EXPECT_EQ(done.code, 0);
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_LT(clock.elapsed(), 15000);
}
