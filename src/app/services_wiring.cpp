/*
 * Hands the services callbacks that look up the chain's main window at the moment they run.
 * Nothing here keeps a window, so a callback that comes before sign-in finds none and does
 * nothing.
 */
#include "app/services_wiring.h"

#include "app/startup_chain.h"
#include "mainwindow/main_window.h"
#include "mainwindow/player_page.h"
#include "services/startup/orvu_startup_services.h"
#include "services/status/status_windows.h"

#include <QPointer>

#include "player/vlc_engine.h"

namespace orvu {

void wire_startup_services(OrvuStartupServices& services, StartupChain& chain) {
    // The callbacks may be kept longer than the chain lives; the guarded pointer then reads null.
    QPointer<StartupChain> guard(&chain);
    // Asked anew each time, as a logout and new sign-in replace the window. A placeholder main
    // window fails the cast and gives null.
    auto current_main = [guard]() -> MainWindow* {
        return guard ? qobject_cast<MainWindow*>(guard->main_window()) : nullptr;
    };
    services.set_announcement_sink([current_main](bool active, const ordered_json& info) {
        if (MainWindow* w = current_main())
            w->set_announcement_state(active, info);
    });
    PlaybackShutdownHooks hooks;
    hooks.pause_all = [current_main] {
        // The engine pauses its current player (a switch may have moved the
        // stream off the first one).
        if (MainWindow* w = current_main(); w && w->player() && w->player()->engine())
            w->player()->engine()->set_pause(true);
    };
    hooks.stop_all = [current_main] {
        MainWindow* w = current_main();
        if (!w || !w->player()) return;
        PlayerPage* player = w->player();
        try {
            player->stop_playback();
        } catch (...) {
        }
        // Reached even when stop_playback() threw, so the engine is stopped either way.
        if (player->engine()) player->engine()->stop();
    };
    set_playback_shutdown_hooks(std::move(hooks));
}

}  // namespace orvu
