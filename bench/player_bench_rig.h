#pragma once
// What the playback benchmarks share: a temporary app dir, a folder for the
// media ffmpeg makes, the loopback panel that serves them, and the real
// libVLC player of the engine tests (tests/support/real_player_rig.h) shown
// at 640 x 360. Members go away in the reverse order: the player first, the
// panel and the files after it.
#include "event_wait.h"
#include "support/fake_panel.h"
#include "support/real_player_rig.h"
#include "support/temp_app_dir.h"

#include <QTemporaryDir>

#include <memory>

namespace orvu::bench {

// The files and the panel, held before the player so they outlive it.
struct BenchStreams {
    test::ScopedAppDir dir;
    QTemporaryDir media;
    std::unique_ptr<test::FakePanel> panel;
};

struct PlayerBenchRig : BenchStreams, test::RealPlayerRig {
    static constexpr const char* kUser = "bench";
    static constexpr const char* kPass = "bench-pass";

    // The panel, with the benchmarks' user and password.
    void make_panel() { panel = std::make_unique<test::FakePanel>(kUser, kPass); }

    // Starts the engine and shows the player on |panel|; false when libVLC
    // did not start or the page was not exposed.
    bool start_player() {
        engine = make_engine();
        if (!engine->is_valid()) return false;
        return show_player(*panel, kUser, kPass, dir.file_path("history.json"), 640, 360);
    }
};

}  // namespace orvu::bench
