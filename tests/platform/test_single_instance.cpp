// Single-instance pieces of the platform layer: the lock file, finding and
// raising another process's window on X11, the hung-window test and the
// program-file check that guards ending a process.
#include "platform/platform.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace orvu;

namespace {

// Child sets this variable to a role name for the process it starts. In an ordinary run it is
// unset, and ChildRole.Run skips itself.
const char* const kChildEnv = "ORVU_PLATFORM_TEST_CHILD";

// A copy of this test program running one of the child roles below; its
// first line of output tells that the role is in place.
class Child {
public:
    // Only starts the process; call wait_ready() before relying on the role. The filter limits the
    // copy to ChildRole.Run, so it does not run the other tests and start children of its own.
    Child(const QString& role, const QString& arg) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), role);
        env.insert(QStringLiteral("ORVU_PLATFORM_TEST_ARG"), arg);
        _proc.setProcessEnvironment(env);
        // Only stderr is passed through. Stdout stays a pipe, because wait_ready() reads the ready
        // line from it.
        _proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _proc.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChildRole.Run")});
    }
    ~Child() {
        // The roles loop forever, so a child that is still running has to be killed here. Without
        // the state check a finished child would give process id 0, and kill() with 0 signals this
        // program's whole process group.
        if (_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(_proc.processId()), SIGCONT);
            _proc.kill();
            _proc.waitForFinished(5000);
        }
    }
    // The child's ready line ("ready <value>"), empty when it failed to start.
    QString wait_ready() {
        if (!_proc.waitForStarted(5000))
            return {};
        // Skip the test framework's own lines.
        for (;;) {
            while (!_proc.canReadLine()) {
                // The 10 seconds apply to each wait for more output, not to the whole call. The
                // wait also fails when the child exits, which gives the empty result.
                if (!_proc.waitForReadyRead(10000))
                    return {};
            }
            const QString line = QString::fromUtf8(_proc.readLine()).trimmed();
            // "ready " is six characters long, so "ready 4711" returns "4711".
            if (line.startsWith(QLatin1String("ready ")))
                return line.mid(6);
            if (line == QLatin1String("failed"))
                return {};
        }
    }
    qint64 pid() const { return _proc.processId(); }
    QProcess& process() { return _proc; }

private:
    QProcess _proc;
};

// Stacking order of the root's children, bottom first.
std::vector<xcb_window_t> root_stacking() {
    std::vector<xcb_window_t> out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return out;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        // The child list points into the reply, so it is copied into the vector before the reply
        // is freed.
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        out.assign(kids, kids + xcb_query_tree_children_length(tree));
        free(tree);
    }
    xcb_disconnect(c);
    return out;
}

// A higher index is nearer the top. Only direct children of the root are in the list; any other
// window gives -1 and so compares as below all of them.
int stack_index(const std::vector<xcb_window_t>& order, quint32 window) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == window)
            return static_cast<int>(i);
    return -1;
}

void show_and_wait(QWidget& w, const QString& title) {
    w.setWindowTitle(title);
    w.resize(320, 200);
    w.show();
    // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
    // next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

}  // namespace

// Child roles, run only in a child started by Child above.
TEST(ChildRole, Run) {
    const QString role = qEnvironmentVariable(kChildEnv);
    if (role.isEmpty())
        GTEST_SKIP() << "only runs as a child process";
    const QString arg = qEnvironmentVariable("ORVU_PLATFORM_TEST_ARG");
    if (role == QLatin1String("hold_lock")) {
        // The lock object lives in this block, and the endless pause() loop never leaves it, so
        // the lock is held until the process is killed.
        InstanceLock lock(QString::fromLatin1(SINGLE_INSTANCE_NAME), arg);
        if (!lock.try_acquire()) {
            // Lets wait_ready() give up at once. The flush is needed because _exit() does not
            // write out buffered stdio output.
            std::printf("failed\n");
            std::fflush(stdout);
            ::_exit(3);
        }
        std::printf("ready %lld\n", static_cast<long long>(::getpid()));
        // Stdout is a pipe here and therefore fully buffered; without the flush the ready line
        // would stay in the child while the parent waits for it.
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (role == QLatin1String("window")) {
        QWidget w;
        // The loop below keeps handling events, so this window answers until the process is
        // stopped from outside.
        show_and_wait(w, arg);
        std::printf("ready %llu\n", static_cast<unsigned long long>(w.winId()));
        std::fflush(stdout);
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ::_exit(2);
}

TEST(InstanceLock, SecondHolderInSameSessionIsRefused) {
    QTemporaryDir dir;
    // A fresh directory keeps this lock apart from one held by a player running on the same
    // machine.
    InstanceLock first(QString::fromLatin1(SINGLE_INSTANCE_NAME), dir.path());
    ASSERT_TRUE(first.try_acquire());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("OrvuPlayer_SingleInstance_Mutex.lock"))));

    InstanceLock second(QString::fromLatin1(SINGLE_INSTANCE_NAME), dir.path());
    EXPECT_FALSE(second.try_acquire());
    // A refused attempt still tells who holds the lock. Both objects belong to this process, so
    // the holder is our own id and even that must not let the second one in.
    EXPECT_EQ(second.holder_pid(), static_cast<qint64>(::getpid()));

    first.release();
    EXPECT_TRUE(second.try_acquire());
}

TEST(InstanceLock, OtherProcessHoldingItBlocksUntilKilled) {
    QTemporaryDir dir;
    Child child(QStringLiteral("hold_lock"), dir.path());
    ASSERT_EQ(child.wait_ready().toLongLong(), child.pid());

    InstanceLock lock(QString::fromLatin1(SINGLE_INSTANCE_NAME), dir.path());
    EXPECT_FALSE(lock.try_acquire());
    EXPECT_EQ(lock.holder_pid(), child.pid());

    // Killed: its lock file stays behind but no longer counts.
    child.process().kill();
    // This wait also reaps the child, so its process id is really gone before the lock is tried
    // again.
    ASSERT_TRUE(child.process().waitForFinished(5000));
    EXPECT_TRUE(QFileInfo::exists(lock.path()));
    EXPECT_TRUE(lock.try_acquire());
    EXPECT_EQ(lock.holder_pid(), static_cast<qint64>(::getpid()));
}

TEST(InstanceLock, KilledHolderNotYetReapedDoesNotBlock) {
    QTemporaryDir dir;
    Child child(QStringLiteral("hold_lock"), dir.path());
    ASSERT_FALSE(child.wait_ready().isEmpty());
    const qint64 pid = child.pid();

    // No event processing here, so the child stays a zombie for now.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // A zombie keeps its entry in the process table, so a bare check that the id exists would
    // still find it. Both the wait and the running check must count it as ended.
    ASSERT_TRUE(wait_for_process_exit(pid, 5000));
    EXPECT_FALSE(process_is_running(pid));

    InstanceLock lock(QString::fromLatin1(SINGLE_INSTANCE_NAME), dir.path());
    EXPECT_TRUE(lock.try_acquire()) << "holder " << lock.holder_pid() << " child " << pid << " running "
                                    << process_is_running(pid);
}

TEST(ProcessCheck, OnlyOurOwnProgramFileCounts) {
    QProcess foreign;
    foreign.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(foreign.waitForStarted(5000));
    Child ours(QStringLiteral("hold_lock"), QTemporaryDir().path());
    ASSERT_FALSE(ours.wait_ready().isEmpty());

    struct Case {
        const char* what;
        qint64 pid;
        bool expected;
    };
    // The last two rows matter because kill() takes 0 as the caller's process group and -1 as
    // every process it may signal; neither may pass as our program.
    const Case cases[] = {
        {"this process", static_cast<qint64>(::getpid()), true},
        {"a copy of this program", ours.pid(), true},
        {"another program", foreign.processId(), false},
        {"no process id", 0, false},
        {"a negative id", -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_runs_our_program(c.pid), c.expected) << c.what;

    // The table above accepts our own id as our program, so the refusal has to come from
    // terminate_process() itself.
    EXPECT_FALSE(terminate_process(static_cast<qint64>(::getpid())));  // never ourselves
    foreign.kill();
    foreign.waitForFinished(5000);
}

TEST(WindowLookup, FindsVisibleTitledWindowOfThisProcess) {
    // The process id makes the title unique, since the first lookup below is not limited to one
    // process and could otherwise match a stranger's window.
    const QString probe = QStringLiteral("orvu-probe-%1").arg(::getpid());
    QWidget hidden;
    hidden.setWindowTitle(probe);
    hidden.winId();  // a native window exists, but it is not mapped
    EXPECT_FALSE(find_window_by_title({probe}).has_value());

    QWidget player;
    show_and_wait(player, QStringLiteral("orvu Player"));
    // One matching text is enough: "orvu Player" contains "orvu" but not "iptv". The process id
    // keeps out a player running on the same display.
    const auto found = find_window_by_title({QStringLiteral("orvu"), QStringLiteral("iptv")}, ::getpid());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, static_cast<NativeWindowId>(player.winId()));
    EXPECT_EQ(found->title, QStringLiteral("orvu Player"));
    EXPECT_EQ(found->pid, static_cast<qint64>(::getpid()));

    // Matching is on the lower-cased title.
    QWidget shouting;
    // With process id 4711 the title is "MY IPTV ORVU-PROBE-4711", and the search text "iptv
    // orvu-probe-4711" matches the end of its lower-cased form.
    show_and_wait(shouting, QStringLiteral("MY IPTV ") + probe.toUpper());
    const auto by_lower = find_window_by_title({QStringLiteral("iptv ") + probe}, ::getpid());
    ASSERT_TRUE(by_lower.has_value());
    EXPECT_EQ(by_lower->id, static_cast<NativeWindowId>(shouting.winId()));
}

TEST(WindowLookup, RaisesTheFoundWindowAboveOthers) {
    QWidget player;
    show_and_wait(player, QStringLiteral("orvu Player"));
    QWidget cover;
    show_and_wait(cover, QStringLiteral("cover"));
    cover.raise();
    // Waits until the cover really lies above the player; otherwise the last check could pass
    // without the raise having done anything.
    EXPECT_TRUE(orvu::test::wait_until([&] { return stack_index(root_stacking(), cover.winId()) > stack_index(root_stacking(), player.winId()); }));

    const auto found = find_window_by_title({QStringLiteral("orvu")}, ::getpid());
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(raise_and_activate_window(found->id));
    // Read once, without waiting and over a separate connection, so the X server must have carried
    // out the raise by the time the call returns.
    const auto order = root_stacking();
    EXPECT_GT(stack_index(order, player.winId()), stack_index(order, cover.winId()));
}

TEST(WindowLookup, StoppedProcessWindowIsHungAndRespondingOneIsNot) {
    const QString title = QStringLiteral("orvu Player hung-test %1").arg(::getpid());
    Child child(QStringLiteral("window"), title);
    // An empty ready line converts to 0, so the next check also catches a child that failed to
    // start.
    const NativeWindowId id = child.wait_ready().toUInt();
    ASSERT_NE(id, 0u);

    const auto found = find_window_by_title({title.toLower()});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->pid, child.pid());
    EXPECT_TRUE(process_runs_our_program(found->pid));

    EXPECT_FALSE(is_window_hung(id, 2000));
    // A stopped process keeps its window on the X server but runs no event loop, so it cannot
    // answer.
    ASSERT_EQ(::kill(static_cast<pid_t>(child.pid()), SIGSTOP), 0);
    EXPECT_TRUE(is_window_hung(id, 300));
    ::kill(static_cast<pid_t>(child.pid()), SIGCONT);
    // The same window must count as responding again once its process continues, so an earlier
    // hung result must not stick.
    EXPECT_FALSE(is_window_hung(id, 2000));
}
