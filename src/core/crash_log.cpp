#include "core/crash_log.h"

#include "core/crash_trace.h"
#include "core/redact.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

namespace orvu {

namespace {

std::mutex& _log_mutex() {
    static std::mutex m;
    return m;
}

QString _demangle(const char* name) {
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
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
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    if (!symbols)
        return QString();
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
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *object = &e;
        *type_out = &typeid(e);
        *kind = _demangle(typeid(e).name());
        *message = QString::fromUtf8(e.what());
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        *type_out = type;
        *kind = _demangle(type ? type->name() : nullptr);
        *message = QString();
    }
}

void _on_terminate() {
    static bool in_terminate = false;
    if (!in_terminate) {
        in_terminate = true;
        if (std::exception_ptr error = std::current_exception()) {
            report_uncaught_exception(error);
        } else {
            const QString text = QStringLiteral("std::terminate called without an active exception\n") +
                                 current_backtrace(1);
            log_debug(QStringLiteral("UNCAUGHT EXCEPTION:\n") + text);
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
    }
    std::abort();
}

}  // namespace

QString crash_log_path() {
    return QDir(get_user_data_dir()).filePath(QString::fromLatin1(CRASH_LOG_FILE_NAME));
}

void log_debug(const QString& message) {
    try {
        const QByteArray bytes = redact(message).toUtf8() + '\n';
        std::lock_guard<std::mutex> lock(_log_mutex());
        QFile f(crash_log_path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        f.write(bytes);
        f.close();
    } catch (...) {
    }
}

QString current_backtrace(int skip) {
    void* frames[64];
    const int count = backtrace(frames, 64);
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
}

}  // namespace orvu
