#pragma once
// What the tests on the real libVLC engine share: an engine with the
// program's arguments and no sound card, a shown video page, and a playback
// host and controller playing into it. Header-only: only the player's tests
// and benchmarks link the player.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/fake_panel.h"
#include "support/fake_playback_host.h"

#include <QTest>

#include <memory>
#include <string>

namespace orvu::test {

struct RealPlayerRig {
    std::shared_ptr<VlcEngine> engine;
    std::unique_ptr<VideoPlayerContainer> page;
    std::unique_ptr<FakePlaybackHost> host;
    std::unique_ptr<PlaybackController> controller;

    // libVLC with |settings|' arguments, audio to the dummy output.
    static QStringList engine_args(const SettingsManager& settings = SettingsManager::instance()) {
        return get_vlc_args(settings) + QStringList{QStringLiteral("--aout=adummy")};
    }
    static std::shared_ptr<VlcEngine> make_engine(const SettingsManager& settings = SettingsManager::instance()) {
        return std::make_shared<VlcEngine>(engine_args(settings));
    }

    // Shows a |width| x |height| page and builds the host (on |panel| with
    // its user and password, history in |history_file|) and the controller
    // over |engine|. False when the page was not exposed.
    bool show_player(const FakePanel& panel, const std::string& user, const std::string& pass,
                     const QString& history_file, int width = 480, int height = 270) {
        return show_player_at(panel.base_url(), user, pass, history_file, width, height);
    }
    // The same for a panel at |base_url|.
    bool show_player_at(const std::string& base_url, const std::string& user, const std::string& pass,
                        const QString& history_file, int width = 480, int height = 270) {
        page = std::make_unique<VideoPlayerContainer>();
        page->resize(width, height);
        // As the main window does: the spare windows before the page is
        // shown, so the video frame starts in front of them.
        page->lend_spare_windows(*engine);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return false;
        host = std::make_unique<FakePlaybackHost>(QString::fromStdString(base_url), QString::fromStdString(user),
                                                  QString::fromStdString(pass), history_file);
        host->window = page->video_window_id();
        controller = std::make_unique<PlaybackController>(*host, engine);
        return true;
    }
};

}  // namespace orvu::test
