/*
 * Turns errors into text and gets that text to the log by two separate routes. Ordinary code goes
 * through describe_exception(), log_debug() and append_local_file(), which allocate and lock; the
 * fatal signal handler works from fixed path buffers, raw writes and backtrace_symbols_fd. The
 * routes meet in _remember_log_path(), which log_debug() calls so that the handler finds a path
 * ready. install_crash_handlers() has to run first: it hooks terminate and the signals, and turns
 * on the throw-site recording that describe_exception() looks up.
 */
#include "core/crash_log.h"

#include "core/crash_trace.h"
#include "core/redact.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

namespace orvu {

namespace {

// Built on first use, so an entry logged while other static objects are still being constructed
// finds a ready mutex.
std::mutex& _log_mutex() {
    static std::mutex m;
    return m;
}

QString _demangle(const char* name) {
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
    // Given null buffers, __cxa_demangle allocates the result with malloc, hence std::free as the
    // deleter. A name it cannot read gives a non-zero status and is shown as it stands.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

// "binary(mangled+0x1f) [0xaddr]" -> "  at demangled+0x1f (binary) [0xaddr]"
QString _format_frame(int index, const char* raw) {
    const QString line = QString::fromLocal8Bit(raw);
    const int open = line.indexOf(QLatin1Char('('));
    const int plus = line.indexOf(QLatin1Char('+'), open);
    const int close = line.indexOf(QLatin1Char(')'), open);
    QString where = line;
    if (open > 0 && close > open) {
        const QString binary = line.left(open);
        const QString address = line.mid(close + 1).trimmed();
        QString symbol = line.mid(open + 1, (plus > open && plus < close ? plus : close) - open - 1);
        const QString offset = plus > open && plus < close ? line.mid(plus, close - plus) : QString();
        symbol = symbol.isEmpty() ? QStringLiteral("??") : _demangle(symbol.toUtf8().constData());
        where = QStringLiteral("%1%2 (%3) %4").arg(symbol, offset, binary, address);
    }
    return QStringLiteral("  #%1 %2").arg(index).arg(where);
}

QString _format_frames(void* const* frames, int count, int skip) {
    QStringList lines;
    if (count <= skip)
        return QString();
    // backtrace_symbols returns one malloc block holding the pointers and the texts, so this
    // single free releases all of it; the texts must not be freed one by one.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    if (!symbols)
        return QString();
    // Numbering restarts after the skipped frames: with |skip| 2, frame 2 is printed as #0.
    for (int i = skip; i < count; ++i)
        lines << _format_frame(i - skip, symbols.get()[i]);
    return lines.join(QLatin1Char('\n'));
}

// Kind and message of |error|; |object| gets the thrown object's address.
void _kind_and_message(std::exception_ptr error, QString* kind, QString* message, const void** object,
                       const std::type_info** type_out) {
    *object = nullptr;
    *type_out = nullptr;
    try {
        // Rethrowing gives access to the object behind the pointer. typeid on the caught reference
        // yields the dynamic type, so a std::runtime_error is named as itself and not as
        // std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *object = &e;
        *type_out = &typeid(e);
        *kind = _demangle(typeid(e).name());
        *message = QString::fromUtf8(e.what());
    } catch (...) {
        // There is no address to take for an object that is not a std::exception, so |object|
        // stays null and the throw site is later looked up by this type.
        const std::type_info* type = abi::__cxa_current_exception_type();
        *type_out = type;
        *kind = _demangle(type ? type->name() : nullptr);
        *message = QString();
    }
}

// ---- fatal signals ----------------------------------------------------------------
// The handler may only use async-signal-safe calls: the log's path is kept
// ready in one of two buffers (flipped by an atomic index whenever log_debug
// sees the path change), and the trace is written with backtrace_symbols_fd,
// which allocates nothing (backtrace() itself was loaded at install time).

constexpr size_t kPathMax = 4096;
char g_fatal_log_path[2][kPathMax];
// -1 until a path has been stored; the handler then reports on standard error alone.
std::atomic<int> g_fatal_path_index{-1};
std::mutex g_fatal_path_mutex;
// Set by the first fatal signal and not cleared again, so a second fault, even one inside the
// handler, skips the report.
std::atomic<bool> g_in_fatal{false};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalStackBytes = 64 * 1024;

void _remember_log_path(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // The terminating zero must fit too, so the longest path taken is 4095 bytes. A longer or
    // empty one leaves the former path in use.
    if (native.size() <= 0 || size_t(native.size()) >= kPathMax) return;
    std::lock_guard<std::mutex> lock(g_fatal_path_mutex);
    const int current = g_fatal_path_index.load();
    if (current >= 0 && std::strcmp(g_fatal_log_path[current], native.constData()) == 0) return;
    // From -1 or 1 the next buffer is 0, from 0 it is 1: the text is written into the buffer that
    // the index does not name at that moment.
    const int next = current == 0 ? 1 : 0;
    std::memcpy(g_fatal_log_path[next], native.constData(), size_t(native.size()) + 1);
    // Stored after the copy, so a handler that reads the new index finds the finished text.
    g_fatal_path_index.store(next);
}

// A partial write goes on with the rest; an error or a write of nothing gives up the remaining
// text.
void _put(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

// Fills the buffer from its end backwards, since the lowest digit comes out first. Negating as
// unsigned also covers the smallest long, whose positive value does not fit in a long. The do loop
// prints 0 as "0", and i > 1 keeps a place for the minus sign.
void _put_number(int fd, long value) {
    char buf[24];
    int i = sizeof(buf) - 1;
    buf[i] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        buf[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) buf[--i] = '-';
    _put(fd, buf + i);
}

const char* _signal_name(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// "FATAL SIGNAL 11 (SIGSEGV)", then the trace numbered as the error traces are.
void _write_fatal_report(int fd, int sig, void* const* frames, int count) {
    _put(fd, "FATAL SIGNAL ");
    _put_number(fd, sig);
    _put(fd, " (");
    _put(fd, _signal_name(sig));
    _put(fd, ")\nTrace (innermost first):\n");
    for (int i = 0; i < count; ++i) {
        _put(fd, "  #");
        _put_number(fd, i);
        _put(fd, " ");
        // One frame a call, so that its number can be put in front; backtrace_symbols_fd ends the
        // line itself.
        backtrace_symbols_fd(frames + i, 1, fd);
    }
}

void _on_fatal_signal(int sig, siginfo_t*, void*) {
    // exchange() returns the old value, so just one caller sees false and writes the report, even
    // when two threads fault together.
    if (!g_in_fatal.exchange(true)) {
        void* frames[48];
        const int count = backtrace(frames, 48);
        const int index = g_fatal_path_index.load();
        if (index >= 0) {
            const int fd = ::open(g_fatal_log_path[index], O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
            if (fd >= 0) {
                _write_fatal_report(fd, sig, frames, count);
                ::close(fd);
            }
        }
        _write_fatal_report(STDERR_FILENO, sig, frames, count);
    }
    // The handler was installed with SA_RESETHAND: the default action ends the process.
    ::raise(sig);
}

void _install_fatal_signal_handlers() {
    ensure_crash_signal_stack();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = &_on_fatal_signal;
    // SA_ONSTACK runs the handler on the alternate stack, which a stack overflow needs.
    // SA_RESETHAND restores the default action on entry, and SA_NODEFER leaves the signal
    // unblocked, so the raise() at the handler's end takes effect there instead of staying
    // pending.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
}

void _on_terminate() {
    // An exception that escapes the reporting itself brings control back here; the second entry
    // goes straight to abort().
    static bool in_terminate = false;
    if (!in_terminate) {
        in_terminate = true;
        // Null when terminate was called with no exception in flight, for example by destroying a
        // std::thread that is still joinable.
        if (std::exception_ptr error = std::current_exception()) {
            report_uncaught_exception(error);
        } else {
            const QString text = QStringLiteral("std::terminate called without an active exception\n") +
                                 current_backtrace(1);
            log_debug(QStringLiteral("UNCAUGHT EXCEPTION:\n") + text);
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
    }
    // abort() raises SIGABRT, so with the signal handlers installed a FATAL SIGNAL entry follows
    // the exception's entry in the log.
    std::abort();
}

}  // namespace

QString crash_log_path() {
    return QDir(get_user_data_dir()).filePath(QString::fromLatin1(CRASH_LOG_FILE_NAME));
}

bool append_local_file(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe for writing fails at once (no reader) instead
    // of waiting for one.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Checked on the open descriptor rather than on the path, so the answer is about the very file
    // that gets written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    qint64 done = 0;
    // write() may take fewer bytes than asked, so the loop continues after those done. An
    // interrupted call is repeated; another error returns false, and earlier bytes may then
    // already be in the file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

void log_debug(const QString& message) {
    try {
        // The line feed joins the message in one buffer, so nothing can come between the two when
        // a single write takes it all.
        const QByteArray bytes = redact(message).toUtf8() + '\n';
        const QString path = crash_log_path();
        _remember_log_path(path);
        // Held across the whole append, because an entry that needs several writes could otherwise
        // be mixed with another thread's.
        std::lock_guard<std::mutex> lock(_log_mutex());
        append_local_file(path, bytes);
    } catch (...) {
    }
}

QString current_backtrace(int skip) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    // The extra one drops this function's own frame, so |skip| 0 starts at the caller.
    return _format_frames(frames, count, skip + 1);
}

QString describe_exception(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("unknown error");
    QString kind, message;
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    _kind_and_message(error, &kind, &message, &object, &type);

    QString trace;
    ThrowSite site;
    if (find_throw_site(object, &site, type)) {
        // Frame 0 is the throw hook itself.
        trace = _format_frames(site.frames, site.depth, 1);
    } else {
        trace = QStringLiteral("  (where it was thrown is not known; caught at:)\n") + current_backtrace(1);
    }
    QString text = kind;
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    text += QStringLiteral("\nTrace (innermost first):\n") + trace;
    return text;
}

void report_uncaught_exception(std::exception_ptr error) {
    try {
        const QString text = describe_exception(error);
        log_debug(QStringLiteral("UNCAUGHT EXCEPTION:\n") + text);
        // log_debug() redacts its own copy; |text| is still the raw one and needs the same
        // treatment before it is printed.
        const QByteArray shown = redact(text).toLocal8Bit();
        std::fprintf(stderr, "UNCAUGHT EXCEPTION:\n%s\n", shown.constData());
        std::fflush(stderr);
    } catch (...) {
    }
}

void install_crash_handlers() {
    // The first backtrace() loads the unwinder; do it now rather than while
    // memory may be short.
    void* frames[2];
    backtrace(frames, 2);
    enable_throw_site_recording(true);
    std::set_terminate(_on_terminate);
    // Stored before the handlers are installed, so that even the first signal finds a path.
    _remember_log_path(crash_log_path());
    _install_fatal_signal_handlers();
}

void ensure_crash_signal_stack() {
    // One alternate stack per thread, so that a stack overflow can still be
    // reported; released when the thread ends.
    struct SignalStack {
        void* memory = nullptr;
        SignalStack() {
            memory = std::malloc(kSignalStackBytes);
            if (!memory) return;
            stack_t ss;
            std::memset(&ss, 0, sizeof(ss));
            ss.ss_sp = memory;
            ss.ss_size = kSignalStackBytes;
            // On failure |memory| goes back to null, which tells the destructor that there is
            // nothing to disable or free.
            if (sigaltstack(&ss, nullptr) != 0) {
                std::free(memory);
                memory = nullptr;
            }
        }
        ~SignalStack() {
            if (!memory) return;
            stack_t ss;
            std::memset(&ss, 0, sizeof(ss));
            // The stack is switched off before its memory is freed; otherwise a later signal on
            // this thread would run on freed memory.
            ss.ss_flags = SS_DISABLE;
            sigaltstack(&ss, nullptr);
            std::free(memory);
        }
    };
    // The constructor runs when a thread first passes here, so later calls on the same thread do
    // nothing.
    thread_local SignalStack stack;
    (void)stack;
}

}  // namespace orvu
