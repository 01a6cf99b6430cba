#pragma once
// The diagnostic log debug_crash.log and the report of errors that escape
// every handler. Entries are appended in UTF-8, one message and a line feed
// each, with no time stamps; the file is never truncated or rotated. Every
// entry asks get_user_data_dir() anew, and any failure to write is ignored.
#include <QByteArray>
#include <QString>

#include <exception>

namespace orvu {

inline constexpr const char* CRASH_LOG_FILE_NAME = "debug_crash.log";

// Where the next entry goes: debug_crash.log in the current data directory.
QString crash_log_path();

// Appends |message| (credentials stripped by redact()) and a line feed.
// Never fails; safe from any thread.
void log_debug(const QString& message);

// Appends |bytes| to a log file of the program's, creating it when missing.
// Only a regular file is written, and opening never waits: a pipe or a device
// in its place is left alone. False when nothing was written.
bool append_local_file(const QString& path, const QByteArray& bytes);

// The full text of an error: its kind, its message, and the trace of where it
// was thrown (the catch site's trace when the throw site is not known).
QString describe_exception(std::exception_ptr error);

// The current call stack, one frame a line, innermost first, skipping |skip| frames.
QString current_backtrace(int skip = 0);

// For an error that escaped every handler on the GUI thread: logs
// "UNCAUGHT EXCEPTION:", a line feed and describe_exception(error), and prints
// the same report on standard error. The caller goes on.
void report_uncaught_exception(std::exception_ptr error);

// Installed once at program start: std::terminate reports the error that
// caused it (as above) before the process aborts, and a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) appends "FATAL SIGNAL <n> (<name>)"
// and its numbered trace to debug_crash.log and standard error (with
// async-signal-safe calls only) before the signal's default action ends the
// process.
void install_crash_handlers();

// Gives the calling thread its own alternate signal stack (once), so that a
// stack overflow on it is still reported. Worker threads call it when they
// start their first job.
void ensure_crash_signal_stack();

}  // namespace orvu
