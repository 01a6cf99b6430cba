#pragma once
// Where the most recent exceptions of each thread were thrown, so that the
// report of an error caught far away (at the top of event dispatch) can show
// the throw site. Recording hooks the C++ runtime's throw entry point and is
// off until enable_throw_site_recording(true).
#include <typeinfo>

namespace orvu {

struct ThrowSite {
    const void* object = nullptr;          // the thrown object
    const std::type_info* type = nullptr;  // its type
    int depth = 0;
    void* frames[48] = {};
};

void enable_throw_site_recording(bool on);

// The recorded site of |object| (the caught object's address), or, when
// |object| is null, of the latest throw of |type|. False when none is kept.
bool find_throw_site(const void* object, ThrowSite* out, const std::type_info* type = nullptr);

}  // namespace orvu
