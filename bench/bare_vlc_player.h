#pragma once
// The reference for the start benchmarks: libVLC driven directly, as a
// program of a few lines would, with one instance made from the same
// arguments as the engine's, one media player drawing into a native window
// of its own, and the same media options. Timed from
// libvlc_media_player_play to the first video output (the picture), as
// libVLC reports it on its own thread. Header-only, benchmarks only.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>
#include <vlc/vlc.h>

namespace orvu::bench {

class BareVlcPlayer {
public:
    BareVlcPlayer(const QStringList& args, int width, int height) {
        std::vector<QByteArray> storage;
        for (const QString& a : args)
            if (!a.isEmpty()) storage.push_back(a.toUtf8());
        std::vector<const char*> argv;
        for (const QByteArray& a : storage) argv.push_back(a.constData());
        _instance = libvlc_new(static_cast<int>(argv.size()), argv.data());
        if (!_instance) return;
        _player = libvlc_media_player_new(_instance);
        if (!_player) return;
        libvlc_event_attach(libvlc_media_player_event_manager(_player), libvlc_MediaPlayerVout, &on_vout, this);
        _window = std::make_unique<QWidget>();
        _window->setAttribute(Qt::WA_NativeWindow);
        _window->resize(width, height);
        _window->show();
        _shown = QTest::qWaitForWindowExposed(_window.get());
    }
    ~BareVlcPlayer() {
        if (_player) {
            libvlc_event_detach(libvlc_media_player_event_manager(_player), libvlc_MediaPlayerVout, &on_vout, this);
            libvlc_media_player_stop(_player);
            libvlc_media_player_release(_player);
        }
        if (_instance) libvlc_release(_instance);
    }
    BareVlcPlayer(const BareVlcPlayer&) = delete;
    BareVlcPlayer& operator=(const BareVlcPlayer&) = delete;

    bool ok() const { return _player && _shown; }

    // Plays |url| with |options| until its first picture, then stops it;
    // milliseconds from the play call to the picture, or -1 after |timeout_ms|.
    double first_picture_ms(const QString& url, const QStringList& options, int timeout_ms) {
        libvlc_media_t* media = libvlc_media_new_location(_instance, url.toUtf8().constData());
        if (!media) return -1.0;
        for (const QString& option : options) libvlc_media_add_option(media, option.toUtf8().constData());
        libvlc_media_player_set_media(_player, media);
        libvlc_media_release(media);
        libvlc_media_player_set_xwindow(_player, static_cast<uint32_t>(_window->winId()));
        libvlc_video_set_mouse_input(_player, 0);
        libvlc_video_set_key_input(_player, 0);
        _picture_ns.store(-1);
        const qint64 start = now_ns();
        libvlc_media_player_play(_player);
        QElapsedTimer waited;
        waited.start();
        while (_picture_ns.load() < 0 && waited.elapsed() < timeout_ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 picture = _picture_ns.load();
        libvlc_media_player_stop(_player);
        return picture < 0 ? -1.0 : (picture - start) / 1e6;
    }

private:
    static qint64 now_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static void on_vout(const libvlc_event_t* event, void* data) {
        auto* self = static_cast<BareVlcPlayer*>(data);
        if (event->u.media_player_vout.new_count > 0 && self->_picture_ns.load() < 0) self->_picture_ns.store(now_ns());
    }

    libvlc_instance_t* _instance = nullptr;
    libvlc_media_player_t* _player = nullptr;
    std::unique_ptr<QWidget> _window;
    bool _shown = false;
    std::atomic<qint64> _picture_ns{-1};
};

}  // namespace orvu::bench
