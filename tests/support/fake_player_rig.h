#pragma once
// What the player tests on the fake engine share: a temporary app dir, a
// fake playback host keeping its history there, the fake engine, and a
// controller over both with the tests' timings. Header-only: only the
// player's tests link the player.
#include "player/playback_controller.h"
#include "support/fake_engine.h"
#include "support/fake_playback_host.h"
#include "support/temp_app_dir.h"

#include <QString>

#include <memory>

namespace orvu::test {

struct FakePlayerRig {
    ScopedAppDir dir;
    double clock = 1'700'000'000.0;  // the controller's time after use_fixed_clock()
    std::unique_ptr<FakePlaybackHost> host;
    std::shared_ptr<FakeEngine> engine;
    std::unique_ptr<PlaybackController> controller;

    // Builds the host (panel |base| with |user| and |pass|), the engine and
    // the controller: the resume offer comes |resume_delay_ms| after a
    // start, and the volume is not re-sent after it.
    void make_player(int resume_delay_ms, const QString& base = QStringLiteral("http://127.0.0.1:9"),
                     const QString& user = QStringLiteral("u"), const QString& pass = QStringLiteral("p")) {
        host = std::make_unique<FakePlaybackHost>(base, user, pass, dir.file_path("history.json"));
        engine = std::make_shared<FakeEngine>();
        controller = std::make_unique<PlaybackController>(*host, engine);
        host->watch(*controller->player_state());
        PlaybackController::Timings timings;
        timings.resume_delay_ms = resume_delay_ms;
        timings.volume_resync_ms = {};
        controller->set_timings(timings);
    }

    // The controller reads its time from |clock|.
    void use_fixed_clock() {
        controller->set_clock([this] { return clock; });
    }
};

}  // namespace orvu::test
