// The error printers of two libraries that libVLC's outputs load and that
// write to stderr themselves, whoever called them:
// - alsa-lib (snd_lib_error): libVLC's ALSA output opens the device at every
//   audio block while none is there, so a first run without a sound device
//   printed tens of thousands of lines;
// - libwayland-client (wl_log): a line for each connection attempt without a
//   Wayland session.
// Each library's own hook (snd_lib_error_set_handler, wl_log_set_handler_client)
// is reached through the library as the outputs load it (the same soname, so
// the same copy in the process); the program links neither.
#include "platform/platform.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace orvu {

namespace {

// The libraries' handler types (asoundlib.h's snd_lib_error_handler_t,
// wayland-client-core.h's wl_log_func_t).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler handler);
using WaylandLogHandler = void (*)(const char* fmt, va_list args);
using WaylandSetHandler = void (*)(WaylandLogHandler handler);

using Sink = std::function<void(const QString&)>;
std::mutex g_sink_lock;
std::shared_ptr<const Sink> g_sink;  // null: the lines are dropped

std::shared_ptr<const Sink> current_sink() {
    std::lock_guard<std::mutex> guard(g_sink_lock);
    return g_sink;
}

QString formatted(const char* fmt, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    return QString::fromUtf8(text).trimmed();
}

void on_alsa_error(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    const std::shared_ptr<const Sink> sink = current_sink();
    if (!sink) return;  // dropped: not even formatted
    va_list args;
    va_start(args, fmt);
    const QString text = formatted(fmt, args);
    va_end(args);
    QString out = QStringLiteral("ALSA: %1:%2 (%3) %4")
                      .arg(QString::fromUtf8(file ? file : "?"))
                      .arg(line)
                      .arg(QString::fromUtf8(function ? function : "?"), text);
    if (err != 0) out += QStringLiteral(": error %1").arg(err);
    (*sink)(out);
}

void on_wayland_log(const char* fmt, va_list args) {
    const std::shared_ptr<const Sink> sink = current_sink();
    if (!sink) return;
    va_list copy;
    va_copy(copy, args);
    const QString text = formatted(fmt, copy);
    va_end(copy);
    (*sink)(QStringLiteral("Wayland: ") + text);
}

// A function of |library|, which stays loaded for the process (its hook must
// outlive every user); null when the library is not there.
void* library_function(const char* library, const char* name) {
    void* lib = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return lib ? ::dlsym(lib, name) : nullptr;
}

// Installs both hooks once; answers whether either library is there.
bool install_hooks() {
    static const bool any = [] {
        auto alsa = reinterpret_cast<AlsaSetHandler>(library_function("libasound.so.2", "snd_lib_error_set_handler"));
        auto wayland =
            reinterpret_cast<WaylandSetHandler>(library_function("libwayland-client.so.0", "wl_log_set_handler_client"));
        if (alsa) alsa(&on_alsa_error);
        if (wayland) wayland(&on_wayland_log);
        return alsa || wayland;
    }();
    return any;
}

}  // namespace

bool route_library_messages(std::function<void(const QString&)> sink) {
    {
        std::lock_guard<std::mutex> guard(g_sink_lock);
        g_sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    }
    return install_hooks();
}

}  // namespace orvu
