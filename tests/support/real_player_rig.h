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
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vlc/vlc.h>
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
        host->watch(*controller->player_state());
        return true;
    }

    // Plays |item| as the browse page's play does.
    void play(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
    }
    // Plays |item| and waits, at most |timeout_ms|, until its first picture
    // came and |also| holds.
    bool play_until_picture(const ordered_json& item, const std::function<bool()>& also, int timeout_ms) {
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        play(item);
        return wait_until([&] { return pictures.count() >= 1 && also(); }, timeout_ms);
    }

    // The address of the media the player holds now.
    QString playing_mrl() const {
        libvlc_media_t* media = libvlc_media_player_get_media(engine->native_player());
        if (!media) return {};
        char* mrl = libvlc_media_get_mrl(media);
        const QString text = QString::fromUtf8(mrl ? mrl : "");
        libvlc_free(mrl);
        libvlc_media_release(media);
        return text;
    }

    // Whether the video window in front shows a picture (the test pattern is
    // far from black).
    bool picture_drawn() const {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !page) return false;
        const QImage shot = screen->grabWindow(page->front_video_window()).toImage();
        if (shot.isNull()) return false;
        int lit = 0;
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8)
                if (qGray(shot.pixel(x, y)) > 60) ++lit;
        return lit > 50;
    }
};

}  // namespace orvu::test
