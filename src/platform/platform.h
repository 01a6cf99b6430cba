#pragma once
// Our layer over the operating system services the program relies on.
// One header; the implementation for this platform sits in the *_linux.cpp
// files and x11_windows.cpp (the title bar colours have their own header,
// window_chrome.h).
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QWidget;

namespace orvu {

// ---------------------------------------------------------------------------
// Single instance
// ---------------------------------------------------------------------------

// Name of the lock that lets one instance run per user session.
inline constexpr const char* SINGLE_INSTANCE_NAME = "OrvuPlayer_SingleInstance_Mutex";

// The per-user runtime directory ($XDG_RUNTIME_DIR, or Qt's fallback).
QString runtime_dir();

// A named lock held by at most one process: a lock file "<name>.lock" in the
// runtime directory (or |dir|). A lock left behind by a process that no longer
// runs (killed, crashed, or a zombie not yet reaped) does not count.
// Released by release() or the destructor; a process that ends without either
// leaves a stale file that the next try_acquire() takes over.
class InstanceLock final {
public:
    explicit InstanceLock(const QString& name, const QString& dir = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock afterwards.
    bool try_acquire();
    bool is_held() const { return _held; }
    // The process id recorded by the current holder, 0 when unknown.
    qint64 holder_pid() const;
    void release();
    QString path() const { return _path; }

private:
    QString _path;
    std::unique_ptr<QLockFile> _file;
    bool _held = false;
};

// ---------------------------------------------------------------------------
// Top-level windows of other processes (X11)
// ---------------------------------------------------------------------------

using NativeWindowId = quint32;

struct ForeignWindow {
    NativeWindowId id = 0;
    QString title;   // as the window gives it (_NET_WM_NAME, else WM_NAME)
    qint64 pid = 0;  // _NET_WM_PID, 0 when the window does not say
};

// The visible, titled top-level windows of the display: the window manager's
// client list (_NET_CLIENT_LIST), or the root's children, topmost first, when
// no window manager keeps one. Visible means viewable, or minimised by the
// window manager (WM_STATE iconic). Empty when there is no display.
std::vector<ForeignWindow> list_visible_windows();

// The first window of list_visible_windows() whose lower-cased title contains
// one of |needles| (already lower-case). When |preferred_pid| is above 0, a
// matching window of that process wins over the others.
std::optional<ForeignWindow> find_window_by_title(const QStringList& needles, qint64 preferred_pid = 0);

// True when |window| announces _NET_WM_PING and does not answer a ping within
// |timeout_ms|. A window that cannot be pinged counts as responding.
bool is_window_hung(NativeWindowId window, int timeout_ms = 2000);

// Restores (when minimised), raises and activates |window|: _NET_ACTIVE_WINDOW
// to the window manager, plus a direct map, restack and focus when there is
// no window manager. False when the display or the window is gone.
bool raise_and_activate_window(NativeWindowId window);

// Gives our own X window |window| a black background of the X server's and
// clears it to that now. Whatever of the window shows before the program
// paints it (raised from behind another window, a child window of libVLC's
// gone, a compositor's copy of it) is then black at once, never what was
// on the screen or in the window before. False without an X display or
// when the server refuses (the window is not there).
bool set_window_background_black(NativeWindowId window);

// ---------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------

// True when process |pid| exists and is not a zombie.
bool process_is_running(qint64 pid);

// True when process |pid| runs this program's own file (/proc/PID/exe is the
// same file as /proc/self/exe). False for pid <= 0 and unreadable processes.
bool process_runs_our_program(qint64 pid);

// Ends process |pid| at once (SIGKILL). False when the signal could not be sent.
bool terminate_process(qint64 pid);

// Waits up to |timeout_ms| for process |pid| to be gone or a zombie.
bool wait_for_process_exit(qint64 pid, int timeout_ms);

// Ends this process at once with |code|: no exit handlers, no thread joins.
[[noreturn]] void exit_process_now(int code);

// ---------------------------------------------------------------------------
// Quit signals
// ---------------------------------------------------------------------------

// Routes SIGINT and SIGTERM to |on_signal| (given the signal number) on the
// thread that calls this, through a self-pipe read by a QSocketNotifier; the
// signal handler itself only writes one byte. Needs a QCoreApplication. A
// second call replaces the callback. False when the handlers could not be
// installed. A signal that the thread does not take within 3 s (it is busy)
// ends the process from a watch thread, with 128 + the signal's number,
// after |before_forced_exit| has run there (it must bound its own wait).
bool install_quit_signal_handlers(std::function<void(int)> on_signal,
                                  std::function<void()> before_forced_exit = {});

// Asks the watch thread to end and waits for it; the quit path calls it last,
// just before the process ends (and the end of the process does when main
// returns). Signals after it still reach |on_signal| but no longer end a busy
// process. install_quit_signal_handlers starts a new watch thread.
void stop_quit_signal_watch();

// Test seam: whether a watch thread runs (started and not yet joined).
bool quit_signal_watch_running_for_tests();

// ---------------------------------------------------------------------------
// Messages of the libraries under libVLC
// ---------------------------------------------------------------------------

// Two libraries that libVLC's outputs load print their own errors on the
// terminal: the sound library (ALSA here; with no sound device, eight lines
// at every audio block a stream decodes) and the Wayland client library (a
// line for each probe without a Wayland session). Hands each of those lines
// to |sink| instead, named after its library ("ALSA: pcm.c:2666
// (snd_pcm_open_noupdate) Unknown PCM default", "Wayland: ..."), or drops
// them with an empty sink; a later call replaces the sink. The sink runs on
// the thread that met the error (libVLC's). False when neither library is
// there (then nothing of them prints either). What the libraries do is
// unchanged: only where their messages go.
bool route_library_messages(std::function<void(const QString&)> sink);

// ---------------------------------------------------------------------------
// Windows-only identity and look calls (no-ops on Linux)
// ---------------------------------------------------------------------------

// Taskbar identity of the process. True when it was set.
bool set_app_user_model_id(const QString& id);

// Adds |dir| to the directories searched for the program's libraries. True when done.
bool add_library_search_directory(const QString& dir);

// Asks the window system for a dark title bar on |window| (attributes 20,
// then 19); creating the native window when needed. Errors are ignored.
void apply_dark_title_bar(QWidget* window);

}  // namespace orvu
