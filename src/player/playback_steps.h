#pragma once
// Small helpers shared by the playback controller's own sources
// (playback_*.cpp, track_actions.cpp); not for other parts of the program.
#include "core/settings_manager.h"

#include <exception>

namespace orvu {

inline SettingsManager& settings() { return SettingsManager::instance(); }

// One step of a sequence whose failure must not stop the steps after it.
template <typename Fn>
void guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception&) {
    }
}

}  // namespace orvu
