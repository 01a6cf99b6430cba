/*
 * Keeps the call stacks of each thread's latest throws in a small ring. The __cxa_throw defined
 * here is entered in place of the runtime's, records the stack while recording is on, and passes
 * control to the real one. find_throw_site() searches the calling thread's ring, so it has to run
 * on the thread that threw.
 */
#include "core/crash_trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>

namespace orvu {

namespace {

constexpr int KEPT_THROW_SITES = 4;

std::atomic<bool> _recording{false};

struct ThreadSites {
    ThrowSite sites[KEPT_THROW_SITES];
    int next = 0;
};

ThreadSites& _sites() {
    thread_local ThreadSites sites;
    return sites;
}

void _record(void* object, std::type_info* type) {
    ThreadSites& t = _sites();
    ThrowSite& site = t.sites[t.next];
    t.next = (t.next + 1) % KEPT_THROW_SITES;
    site.object = object;
    site.type = type;
    site.depth = backtrace(site.frames, static_cast<int>(sizeof site.frames / sizeof site.frames[0]));
}

}  // namespace

void enable_throw_site_recording(bool on) { _recording.store(on); }

bool find_throw_site(const void* object, ThrowSite* out, const std::type_info* type) {
    ThreadSites& t = _sites();
    for (int i = 1; i <= KEPT_THROW_SITES; ++i) {
        // |next| is the slot to be overwritten next, so this walks from the newest back: with next
        // 1 it visits slots 0, 3, 2 and 1.
        const ThrowSite& site = t.sites[(t.next - i + KEPT_THROW_SITES) % KEPT_THROW_SITES];
        if (site.depth <= 0)
            continue;
        // Addresses can be reused after an exception is freed; the newest match wins.
        const bool match = object ? site.object == object : (type && site.type && *site.type == *type);
        if (match) {
            *out = site;
            return true;
        }
    }
    return false;
}

}  // namespace orvu

// The runtime's throw entry point: note the call stack, then hand over to the
// real one in the C++ runtime library.
extern "C" {
using _orvu_cxa_throw_fn = void (*)(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    // RTLD_NEXT finds the definition after this one in the search order, which avoids calling
    // itself.
    static const _orvu_cxa_throw_fn real =
        reinterpret_cast<_orvu_cxa_throw_fn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (orvu::_recording.load(std::memory_order_relaxed))
        orvu::_record(object, type);
    if (!real)
        std::abort();
    real(object, type, destructor);
    __builtin_unreachable();
}
}
